// The desktop services that core/shellopen.h reaches through its two interfaces: opening an
// address with QDesktopServices, and its error box through showMessageBox. The program's entry
// installs both.
#pragma once

#include "core/shellopen.h"

class DesktopShellOpener : public ShellOpener {
 public:
  bool openUrl(intptr_t owner, const std::u16string& url) override;
};

class TaskDialogShellMessageBox : public ShellMessageBox {
 public:
  void showError(const std::u16string& caption, const std::u16string& text) override;
};
