// Opening a document or an address with the program the desktop associates with it. The core
// reaches the desktop and the message box through two small interfaces that the GUI layer
// installs at start-up; without them an open fails (and no message is shown). Only files, http,
// https and mailto addresses are handed on; a path becomes a percent-encoded file URL.
#pragma once

#include <cstdint>
#include <string>

// Hands a well-formed address (file, http, https or mailto URL) to the desktop.
class ShellOpener {
 public:
  virtual ~ShellOpener() = default;
  // True when the desktop accepted the address.
  virtual bool openUrl(intptr_t owner, const std::u16string& url) = 0;
};

// Shows an error message box (plain text, error icon, brought to the foreground, no owner).
class ShellMessageBox {
 public:
  virtual ~ShellMessageBox() = default;
  virtual void showError(const std::u16string& caption, const std::u16string& text) = 0;
};

// Installs the implementations (null removes one); the caller keeps them alive while installed.
void setShellOpener(ShellOpener* opener);
void setShellMessageBox(ShellMessageBox* box);

// Opens the document (trimmed; flags 1: as a file, "file://" put in front unless present). On
// failure shows "Error: Could Not Open Document" with the document as given and returns false.
// A null or empty document returns false at once.
bool openDocumentWithShell(intptr_t owner, const char16_t* document, int flags);
// As openDocumentWithShell without the message: false when nothing opened the document.
bool openWithDesktop(intptr_t owner, const char16_t* document, int flags);
