// The main window's message boxes: the status-bar echo, the content prepared for the task dialog,
// and the window's compact flag word turned into the task dialog's type word; and the status text,
// which the window's status text shows.
#include <string>

#include "app/messagebox.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"

namespace {

// Bits of showMessage's flag word.
constexpr int kError = 0x001;
constexpr int kInformation = 0x002;
constexpr int kQuestion = 0x004;
constexpr int kWarning = 0x008;
constexpr int kNoEcho = 0x100;
constexpr int kEchoOnly = 0x200;
constexpr int kWantResult = 0x400;
constexpr int kTextAsWritten = 0x800;

unsigned messageType(int flags) {
  unsigned type = mb::kSetForeground;
  if (flags & kQuestion) return type | mb::kYesNo | ((flags & kWarning) ? mb::kIconWarning : mb::kIconQuestion);
  if (flags & kInformation) return type | ((flags & kWarning) ? 0x70u : mb::kIconInformation);
  if (flags & kWarning) return type | mb::kIconWarning;
  if (flags & kError) return type | mb::kIconError;
  return type;
}

}  // namespace

int MainWindow::setStatusBarText(const char16_t* text, int flags) {
  return statusText_->setText(text, flags);
}

void MainWindow::endProgressText(const char16_t* text) {
  if (text) statusText_->endProgressText(QString::fromUtf16(text));
}

int MainWindow::showMessage(const char16_t* content, const char16_t* caption, int flags, const char16_t* instruction,
                            MessageBoxRequest* request) {
  const std::u16string title = caption && *caption ? caption : kDefaultCaption;
  if (!(flags & kNoEcho)) {
    const char16_t* echo = content && *content ? content : instruction;
    // The echo reads as the box does: a backslash, n breaks the box's line, and the status bar's
    // one line shows a blank there; a text shown as written keeps it.
    const std::u16string line = echo && !(flags & kTextAsWritten) ? displayText(echo) : std::u16string();
    setStatusBarText(echo && !(flags & kTextAsWritten) ? line.c_str() : echo, (flags & kError) ? 2 : 0);
  }
  if (flags & kEchoOnly) return 0;
  // The task dialog breaks the line at backslash, n; doubling the backslash shows it as written.
  std::u16string body;
  const char16_t* shown = content;
  if ((flags & kTextAsWritten) && content && std::u16string_view(content).find(u"\\n") != std::u16string_view::npos) {
    for (const char16_t* p = content; *p; ++p) {
      if (p[0] == u'\\' && p[1] == u'n') body += u'\\';
      body += *p;
    }
    shown = body.c_str();
  }
  const int answer = showMessageBox(this, shown, title.c_str(), messageType(flags), instruction, request);
  if (flags & kQuestion) return answer;
  return (flags & kWantResult) ? answer : 0;
}
