// The main window's status text: the one place where short messages reach the user without a
// dialog. A flag word chooses plain, red, green or navy text, a beep, tags removed, the caption
// mirrored, or an update notice that is also shown once in a box; an emphasised text is held for
// two seconds against routine texts that follow it. The hints of what the pointer is on and the
// caret's place show in the status bar too.
#include "editor/statusbar/statustext.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include "app/debuglog.h"
#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/readablecolour.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/mainwindowcontrols.h"
#include "editor/windowframe.h"
#include "editor/windowguards.h"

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

void systemBeep() {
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

StatusText::StatusText(MainWindowControls& controls, WindowFrame& frame, DeferredCommandHandler& wizard)
    : controls_(controls), frame_(frame), wizard_(wizard) {}

uint64_t StatusText::tickCount() { return currentTick(); }

void StatusText::setTickSourceForTesting(std::function<uint64_t()> source) { tickSource = std::move(source); }
void StatusText::setBeepForTesting(std::function<void()> hook) { beepHook = std::move(hook); }
void StatusText::beep() { systemBeep(); }
void StatusText::resetHoldForTesting() {
  statusTextHeld = false;
  lastStatusFlags = 0;
}

int StatusText::setText(const char16_t* text, int flagWord) {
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
    if (double(currentTick() - holdStartTick_) / 1000.0 > kHoldSeconds) statusTextHeld = false;
    if ((flags & (kGreen | kNavy)) && !(lastStatusFlags & kRed)) statusTextHeld = false;
  }
  // A held text keeps any but a red one back.
  if (!(flags & kRed) && statusTextHeld) return 2;
  // Clear.
  if (flags & kClear) {
    setLabelText(u"");
    controls_.mainStatusBar->repaint();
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
  setSingleLine(shown, flags);
  // An update notice is remembered; a new one (or one not shown for three weeks) also opens a box.
  if (flags & kRemember) {
    EditorSettings* settings = appSettings();
    if (settings && (flags & kNoticeBox)) {
      if (todayDayNumber() - settings->QuickUpdateCheckLastMessageDays_proV180 >= kNoticeDays)
        ::stampStatusText(settings, u"");
      if (settings->QuickUpdateCheckLastMessage_proV180.view() != std::u16string_view(text)) {
        StrStoreW notice(text);
        if (flags & kStripTags) notice.stripTags();
        if (flags & kBeep) {
          systemBeep();
          flags &= ~kBeep;
        }
        showMessageBox(frame_.frameWidget(), nullptr, u"Orvane: New Update Notification", mb::kInformationBox,
                       notice.c_str(), nullptr);
      }
    }
    ::stampStatusText(settings, text);
  }
  // Colour and hold.
  colour_ = flags & (kRed | kGreen | kNavy);
  applyColour();
  if (colour_) {
    holdStartTick_ = currentTick();
    statusTextHeld = true;
  }
  // Painted at once, also while the caller keeps the main thread busy.
  controls_.mainStatusBar->repaint();
  // The beep, where the status bar shows the text or the tags were removed.
  if ((flags & kBeep) && (controls_.mainStatusBar->isVisible() || (flags & kStripTags))) systemBeep();
  // The flags the next text's end-of-hold check looks at.
  lastStatusFlags = flags;
  return 1;
}

void StatusText::applyColour() {
  QLabel* label = controls_.StatusTextStatusBarLabel;
  if (!label) return;
  QFont font = label->font();
  font.setBold(colour_ != 0);
  label->setFont(font);
  if (!colour_) {
    // Plain text takes the status bar's own colours, and follows them when the palette changes.
    label->setPalette(QPalette());
    return;
  }
  // Red, green or navy, made lighter on a dark status bar (or darker on a light one) until it reads.
  const QColor wanted = (colour_ & kRed)     ? QColor(255, 0, 0)
                        : (colour_ & kGreen) ? QColor(0, 128, 0)
                                             : QColor(0, 0, 128);
  const QColor background = QApplication::palette(controls_.mainStatusBar).color(QPalette::Window);
  QPalette palette;
  palette.setColor(QPalette::WindowText, readableOn(wanted, background));
  label->setPalette(palette);
}

void StatusText::setSingleLine(const char16_t* text, unsigned flags) {
  // Pairs of line feeds become one until none is left, then each line feed a blank: a run of line
  // feeds becomes one blank.
  std::u16string line;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p != u'\n')
      line += *p;
    else if (p[1] != u'\n')
      line += u' ';
  }
  setLabelText(line.c_str());
  if (flags & kCaption) frame_.frameWidget()->setWindowTitle(QString::fromStdU16String(line));
}

void StatusText::setLabelText(const char16_t* text) {
  // The label shows plain text and has no buddy, so "&" shows as itself.
  controls_.StatusTextStatusBarLabel->setText(QString::fromUtf16(text ? text : u""));
}

void StatusText::endProgressText(const QString& text) {
  if (hintShowing_ && textBeforeHint_ == text) {
    textBeforeHint_.clear();
    colourBeforeHint_ = 0;
  }
  QLabel* label = controls_.StatusTextStatusBarLabel;
  if (!label || label->text() != text) return;
  setLabelText(u"");
  colour_ = 0;
  applyColour();
  // The hold kept that text readable; with the text gone the next one shows at once.
  statusTextHeld = false;
  controls_.mainStatusBar->repaint();
}

// ---- Hints ----

void StatusText::showHint(const QString& hint) {
  if (!guardsPass()) return;
  const std::u16string text = hint.toStdU16String();
  hintText_.setString(text.c_str());
  // The Batch Wizard shows the hint in its own status bar once it exists.
  wizard_.showBatchWizardStatus(hintText_);
  if (controls_.WBStatusBar && controls_.WBStatusBar->isVisible()) controls_.WBStatusBar->showMessage(hint);
  if (hint.isEmpty()) {
    endHint();
    return;
  }
  QLabel* label = controls_.StatusTextStatusBarLabel;
  const QString before = label->text();
  const unsigned colourBefore = colour_;
  frame_.setStatusBarText(text.c_str(), 0);
  if (label->text() == before) return;  // held back, or the same text
  if (!hintShowing_) {
    textBeforeHint_ = before;
    colourBeforeHint_ = colourBefore;
  }
  hintShowing_ = true;
  hintShown_ = label->text();
}

void StatusText::endHint() {
  if (!hintShowing_) return;
  hintShowing_ = false;
  QLabel* label = controls_.StatusTextStatusBarLabel;
  if (!label || label->text() != hintShown_) return;
  label->setText(textBeforeHint_);
  colour_ = colourBeforeHint_;
  applyColour();
}

// ---- The caret's place ----

void StatusText::updateCaretPosition() {
  const uint64_t now = tickCount();
  if (now - caretPositionTick_ < 500) {
    // At most twice a second; the last place is shown once the half second is over, without
    // waiting for an idle pass (typing keeps the window busy, and idle passes can be seconds apart).
    if (!caretPositionPending_) {
      QTimer::singleShot(int(500 - (now - caretPositionTick_)), frame_.frameWidget(), [this] {
        if (caretPositionPending_) showCaretPosition();
      });
    }
    caretPositionPending_ = true;
    return;
  }
  showCaretPosition();
}

void StatusText::showCaretPosition() {
  caretPositionTick_ = tickCount();
  caretPositionPending_ = false;
  QString text;
  EditView* view = frame_.activeEditView();
  if (view && view->editDocument()) {
    const EditPosition position = editGetCursorPos(view);
    text = QStringLiteral("%1: %2").arg(position.line + 1).arg(position.column + 1);
  }
  controls_.DocLocationStatusBarLabel->setText(text);
  if (controls_.ResultsPageControl->currentWidget() == controls_.LineSheet)
    if (Document* document = frame_.currentDocument()) document->updateResultViews(0x80);
}
