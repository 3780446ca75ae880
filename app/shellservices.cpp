#include "app/shellservices.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/messagebox.h"

bool DesktopShellOpener::openUrl(intptr_t, const std::u16string& url) {
  const QUrl address(QString::fromStdU16String(url), QUrl::TolerantMode);
  if (!address.isValid()) return false;
  const QString scheme = address.scheme().toLower();
  if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
      scheme != QLatin1String("mailto"))
    return false;
  return QDesktopServices::openUrl(address);
}

void TaskDialogShellMessageBox::showError(const std::u16string& caption, const std::u16string& text) {
  showMessageBox(nullptr, text.c_str(), caption.c_str(), mb::kErrorBox, nullptr, nullptr);
}
