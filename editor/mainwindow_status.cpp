// The main window's status text: the one place where short messages reach the user without a
// dialog. A flag word chooses plain, red, green or navy text, a beep, tags removed, the caption
// mirrored, or an update notice that is also shown once in a box; an emphasised text is held for
// two seconds against routine texts that follow it.
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/readablecolour.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "editor/mainwindow.h"

namespace {

// Flag bits of setStatusBarText.
constexpr unsigned kClear = 0x1;
constexpr unsigned kRed = 0x2;
constexpr unsigned kGreen = 0x4;
constexpr unsigned kNavy = 0x8;
constexpr unsigned kBeep = 0x10;
constexpr unsigned kStripTags = 0x20;
constexpr unsigned kRemember = 0x40;
constexpr unsigned kNoticeBox = 0x80;
constexpr unsigned kCaption = 0x100;
constexpr double kHoldSeconds = 2.0;
constexpr int kNoticeDays = 21;

bool statusTextHeld = false;
unsigned lastStatusFlags = 0;
std::function<uint64_t()> tickSource;
std::function<void()> beepHook;

uint64_t currentTick() {
  if (tickSource) return tickSource();
  return editorApplication ? editorApplication->tickCount() : 0;
}

void beep() {
  if (beepHook)
    beepHook();
  else
    QApplication::beep();
}

// The debug log never carries a password: the user info of any address goes.
std::u16string withoutUserInfo(const std::u16string& text) {
  static const QRegularExpression kUserInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\\s]*@"));
  QString s = QString::fromStdU16String(text);
  s.replace(kUserInfo, QStringLiteral("\\1"));
  return s.toStdU16String();
}

}  // namespace

uint64_t MainWindow::currentTickCount() { return currentTick(); }

void MainWindow::setTickSourceForTesting(std::function<uint64_t()> source) { tickSource = std::move(source); }
void MainWindow::setBeepForTesting(std::function<void()> hook) { beepHook = std::move(hook); }
void MainWindow::systemBeep() { beep(); }
void MainWindow::resetStatusHoldForTesting() {
  statusTextHeld = false;
  lastStatusFlags = 0;
}

int MainWindow::setStatusBarText(const char16_t* text, int flagWord) {
  unsigned flags = unsigned(flagWord);
  const bool hasText = text && *text;
  // The debug log, before the hold is looked at.
  EditorApplication* app = editorApplication;
  if (app && (app->flags & EditorApplication::kDebugLogOn) && hasText && (flags & (kRed | kGreen | kNavy | kBeep))) {
    StrStoreW line(u"TQELQEForm::setStatusBarText(): ");
    line += withoutUserInfo(text).c_str();
    line += u", flags: ";
    line += QString::number(flags).toStdU16String().c_str();
    line.keepPrintable();
    writeDebugLog(app, line.c_str());
  }
  // The end of a hold: its time is up, or a green or navy text follows one that was not red.
  if (statusTextHeld) {
    if (double(currentTick() - statusHoldStartTick) / 1000.0 > kHoldSeconds) statusTextHeld = false;
    if ((flags & (kGreen | kNavy)) && !(lastStatusFlags & kRed)) statusTextHeld = false;
  }
  // A held text keeps any but a red one back.
  if (!(flags & kRed) && statusTextHeld) return 2;
  // Clear.
  if (flags & kClear) {
    setStatusLabelCaption(u"");
    mainStatusBar->repaint();
    return 1;
  }
  // Nothing more to show without a text.
  if (!hasText) return 1;
  // The tags removed when asked for.
  StrStoreW stripped(0, size_t(0));
  const char16_t* shown = text;
  if (flags & kStripTags) {
    stripped.setString(text);
    stripped.stripTags();
    shown = stripped.c_str();
  }
  // One line, mirrored in the caption when asked for.
  setStatusTextSingleLine(shown, flags);
  // An update notice is remembered; a new one (or one not shown for three weeks) also opens a box.
  if (flags & kRemember) {
    EditorSettings* settings = appSettings();
    if (settings && (flags & kNoticeBox)) {
      if (todayDayNumber() - settings->QuickUpdateCheckLastMessageDays_proV180 >= kNoticeDays)
        stampStatusText(settings, u"");
      if (settings->QuickUpdateCheckLastMessage_proV180.view() != std::u16string_view(text)) {
        StrStoreW notice(text);
        if (flags & kStripTags) notice.stripTags();
        if (flags & kBeep) {
          beep();
          flags &= ~kBeep;
        }
        showMessageBox(this, nullptr, u"Orvane: New Update Notification", mb::kInformationBox, notice.c_str(),
                       nullptr);
      }
    }
    stampStatusText(settings, text);
  }
  // Colour and hold.
  statusTextColour = flags & (kRed | kGreen | kNavy);
  applyStatusTextColour();
  if (statusTextColour) {
    statusHoldStartTick = currentTick();
    statusTextHeld = true;
  }
  // Painted at once, also while the caller keeps the main thread busy.
  mainStatusBar->repaint();
  // The beep, where the status bar shows the text or the tags were removed.
  if ((flags & kBeep) && (mainStatusBar->isVisible() || (flags & kStripTags))) beep();
  // The flags the next text's end-of-hold check looks at.
  lastStatusFlags = flags;
  return 1;
}

void MainWindow::applyStatusTextColour() {
  if (!StatusTextStatusBarLabel) return;
  QFont font = StatusTextStatusBarLabel->font();
  font.setBold(statusTextColour != 0);
  StatusTextStatusBarLabel->setFont(font);
  if (!statusTextColour) {
    // Plain text takes the status bar's own colours, and follows them when the palette changes.
    StatusTextStatusBarLabel->setPalette(QPalette());
    return;
  }
  // Red, green or navy, made lighter on a dark status bar (or darker on a light one) until it reads.
  const QColor wanted = (statusTextColour & kRed)     ? QColor(255, 0, 0)
                        : (statusTextColour & kGreen) ? QColor(0, 128, 0)
                                                      : QColor(0, 0, 128);
  const QColor background = QApplication::palette(mainStatusBar).color(QPalette::Window);
  QPalette palette;
  palette.setColor(QPalette::WindowText, readableOn(wanted, background));
  StatusTextStatusBarLabel->setPalette(palette);
}

void MainWindow::stampStatusText(EditorSettings* settings, const char16_t* text) { ::stampStatusText(settings, text); }

void MainWindow::setStatusTextSingleLine(const char16_t* text, unsigned flags) {
  // Pairs of line feeds become one until none is left, then each line feed a blank: a run of line
  // feeds becomes one blank.
  std::u16string line;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p != u'\n')
      line += *p;
    else if (p[1] != u'\n')
      line += u' ';
  }
  setStatusLabelCaption(line.c_str());
  if (flags & kCaption) setWindowTitle(QString::fromStdU16String(line));
}

void MainWindow::setStatusLabelCaption(const char16_t* text) {
  // The label shows plain text and has no buddy, so "&" shows as itself.
  StatusTextStatusBarLabel->setText(QString::fromUtf16(text ? text : u""));
}

void MainWindow::onApplicationHint(const QString& hint) {
  // Not while the program shuts down or terminates.
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating()) return;
  const std::u16string text = hint.toStdU16String();
  hintText.setString(text.c_str());
  // The Batch Wizard shows the hint in its own status bar once it exists.
  if (BatchWizardWindowInterface* wizard = batchWizardWindowObject()) wizard->getJobSummaryText(&hintText, 2);
  if (WBStatusBar && WBStatusBar->isVisible()) WBStatusBar->showMessage(hint);
  if (hint.isEmpty()) {
    endApplicationHint();
    return;
  }
  const QString before = StatusTextStatusBarLabel->text();
  const unsigned colourBefore = statusTextColour;
  setStatusBarText(text.c_str(), 0);
  if (StatusTextStatusBarLabel->text() == before) return;  // held back, or the same text
  if (!hintShowing_) {
    textBeforeHint_ = before;
    colourBeforeHint_ = colourBefore;
  }
  hintShowing_ = true;
  hintShown_ = StatusTextStatusBarLabel->text();
}

void MainWindow::endApplicationHint() {
  if (!hintShowing_) return;
  hintShowing_ = false;
  if (!StatusTextStatusBarLabel || StatusTextStatusBarLabel->text() != hintShown_) return;
  StatusTextStatusBarLabel->setText(textBeforeHint_);
  statusTextColour = colourBeforeHint_;
  applyStatusTextColour();
}
