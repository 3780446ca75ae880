#include "app/tips.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"

namespace {

constexpr uint32_t kShowStartupTipsBit = 0x2;

QPointer<TipWindow> gTipWindow;

// The placement text when there is no settings record (tests, early start-up).
StrStoreExW& tipWindowPosition() {
  static StrStoreExW withoutSettings;
  EditorSettings* settings = appSettings();
  return settings ? settings->TipFormPosition : withoutSettings;
}

// "TIPS", written bottom to top.
class TurnedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override {
    const QSize s = QLabel::sizeHint();
    return {s.height(), s.width()};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Mid));
    painter.translate(0, height());
    painter.rotate(-90);
    const QRect turned(0, 0, height(), width());
    painter.drawText(turned.translated(1, 1), Qt::AlignRight | Qt::AlignVCenter, text());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(turned, Qt::AlignRight | Qt::AlignVCenter, text());
  }
};

// The frame around the text: its border takes the highlight colour while the text has the focus.
class FocusFrame : public QObject {
 public:
  FocusFrame(QFrame* frame, QWidget* watched) : QObject(frame), frame_(frame) {
    watched->installEventFilter(this);
    setBorder(false);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) setBorder(true);
    if (event->type() == QEvent::FocusOut) setBorder(false);
    return false;
  }

 private:
  void setBorder(bool focused) {
    QPalette p = frame_->palette();
    const QColor colour = focused ? p.color(QPalette::Highlight) : p.color(QPalette::Mid);
    frame_->setStyleSheet(QStringLiteral("QFrame#Panel1 { border: 1px solid %1; background: palette(base); }")
                              .arg(colour.name()));
  }
  QFrame* frame_;
};

}  // namespace

bool isDidYouKnowTipDue(int flags, bool started, const uint32_t* tipFlags, uint32_t tipBit) {
  if (flags & 0x1) return true;
  return started && (!tipFlags || (*tipFlags & tipBit) != 0);
}

bool isStartupTipDue(int flags, uint32_t tipFlags, bool quietRun) {
  if (flags & 0x1) return true;
  return (tipFlags & kShowStartupTipsBit) && !quietRun;
}

int firstStartupTipIndex(int storedIndex, int count) {
  if (count <= 0) return 0;
  int index = storedIndex >= count ? count - 1 : storedIndex;
  return nextTipIndex(index, count);
}

int nextTipIndex(int index, int count) {
  if (count <= 0) return 0;
  ++index;
  return (index >= count || index < 0) ? 0 : index;
}

int previousTipIndex(int index, int count) {
  if (count <= 0) return 0;
  --index;
  return (index < 0 || index >= count) ? count - 1 : index;
}

uint32_t applyTipBit(uint32_t word, uint32_t tipBit, bool notAgain) { return notAgain ? word & ~tipBit : word | tipBit; }

int startupTipCount() {
  int count = 0;
  for (const char16_t* const* t = startupTips(); *t && **t; ++t) ++count;
  return count;
}

TipWindow::TipWindow(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Tip"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setMinimumSize(500, 200);
  setFont(QApplication::font());

  TipImage = new QLabel(this);
  TipImage->setObjectName(QStringLiteral("TipImage"));
  TipImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  TipImage->setFixedSize(32, 32);
  TipImage->setAlignment(Qt::AlignCenter);

  tipsHeading = new TurnedLabel(QStringLiteral("TIPS"), this);
  tipsHeading->setObjectName(QStringLiteral("RzLabel1"));
  QFont big = desktopFont(QStringLiteral("Verdana"), QFontDatabase::GeneralFont);
  big.setPixelSize(24);
  big.setBold(true);
  tipsHeading->setFont(big);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  TipTextBox = new QPlainTextEdit(panel);
  TipTextBox->setObjectName(QStringLiteral("TipTextBox"));
  TipTextBox->setReadOnly(true);
  TipTextBox->setFrameShape(QFrame::NoFrame);
  TipTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TipTextBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(5, 10, 4, 5);
  panelLayout->addWidget(TipTextBox);
  new FocusFrame(panel, TipTextBox);

  NotAgainCheckBox = new QCheckBox(QStringLiteral("&Do not show this again"), this);
  NotAgainCheckBox->setObjectName(QStringLiteral("NotAgainCheckBox"));
  PreviousTipButton = new QPushButton(QStringLiteral("&Previous Tip"), this);
  PreviousTipButton->setObjectName(QStringLiteral("PreviousTipButton"));
  NextTipButton = new QPushButton(QStringLiteral("&Next Tip"), this);
  NextTipButton->setObjectName(QStringLiteral("NextTipButton"));
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  for (QPushButton* b : {PreviousTipButton, NextTipButton}) b->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(3, 8, 10, 10);
  auto* side = new QVBoxLayout;
  side->addWidget(TipImage, 0, Qt::AlignHCenter);
  side->addWidget(tipsHeading, 0, Qt::AlignHCenter);
  side->addStretch(1);
  grid->addLayout(side, 0, 0);
  grid->addWidget(panel, 0, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(NotAgainCheckBox);
  buttons->addStretch(1);
  buttons->addWidget(PreviousTipButton);
  buttons->addWidget(NextTipButton);
  buttons->addWidget(OKBtn);
  grid->addLayout(buttons, 1, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  connect(NextTipButton, &QPushButton::clicked, this, &TipWindow::NextTipButtonClick);
  connect(PreviousTipButton, &QPushButton::clicked, this, &TipWindow::PreviousTipButtonClick);
  connect(OKBtn, &QPushButton::clicked, this, &TipWindow::OKBtnClick);

  resize(scaleForDpi(534), scaleForDpi(325));
  centerWindowOnOwner(tipWindowPosition(), this);
}

TipWindow::~TipWindow() { applyChoices(); }

void TipWindow::prepareDisplay() {
  if (tipList) {
    tipCount = 0;
    while (tipList[tipCount] && tipList[tipCount][0]) ++tipCount;
    currentIndex = firstStartupTipIndex(currentIndex, tipCount);
    showCurrentTip();
    NextTipButton->setVisible(true);
    PreviousTipButton->setVisible(true);
    NotAgainCheckBox->setText(QStringLiteral("&Show tips at startup"));
    NotAgainCheckBox->setChecked(showAtStartup);
  } else {
    NextTipButton->setVisible(false);
    PreviousTipButton->setVisible(false);
    NotAgainCheckBox->setChecked(false);
  }
  if (centreOn) {
    const QRect owner = centreOn->window()->geometry();
    move(owner.left() + (owner.width() - width()) / 2, owner.top() + (owner.height() - height()) / 2);
  }
}

void TipWindow::setTipText(const char16_t* text) {
  // Lines end at CR, LF or CR LF.
  QString lines = QString::fromUtf16(text ? text : u"");
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  TipTextBox->setPlainText(lines);
  QTextCursor cursor = TipTextBox->textCursor();
  cursor.movePosition(QTextCursor::Start);
  TipTextBox->setTextCursor(cursor);
  TipTextBox->ensureCursorVisible();
}

void TipWindow::showCurrentTip() {
  if (!tipList || tipCount <= 0 || currentIndex < 0 || currentIndex >= tipCount) return;
  setTipText(tipList[currentIndex]);
  setWindowTitle(QStringLiteral("Tip #%1 of %2").arg(currentIndex + 1).arg(tipCount));
}

void TipWindow::NextTipButtonClick() {
  if (!tipList) return;
  currentIndex = nextTipIndex(currentIndex, tipCount);
  showCurrentTip();
}

void TipWindow::PreviousTipButtonClick() {
  if (!tipList) return;
  currentIndex = previousTipIndex(currentIndex, tipCount);
  showCurrentTip();
}

void TipWindow::OKBtnClick() { accept(); }

void TipWindow::applyChoices() {
  const bool ticked = NotAgainCheckBox->isChecked();
  if (tipFlagWord) *tipFlagWord = applyTipBit(*tipFlagWord, tipBit, ticked);
  storeWindowPlacement(tipWindowPosition(), this, centreOn ? kPlacementSizeOnly : 0);
  if (tipList) {
    showAtStartup = ticked;
    if (EditorSettings* settings = appSettings()) {
      settings->TipCurrentIndex = currentIndex;
      settings->TipFlags = ticked ? settings->TipFlags | kShowStartupTipsBit : settings->TipFlags & ~kShowStartupTipsBit;
    }
  }
}

void TipWindow::showEvent(QShowEvent* event) {
  TipTextBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  TipTextBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QDialog::showEvent(event);
}

void TipWindow::done(int result) {
  applyChoices();
  QDialog::done(result);
}

TipWindow* tipWindow() { return gTipWindow; }

void destroyTipWindow() {
  delete gTipWindow.data();
  gTipWindow = nullptr;
}

bool showDidYouKnowTip(QWidget* owner, const char16_t* text, uint32_t* tipFlags, uint32_t tipBit, int flags) {
  RuntimeState* state = appEngineState();
  const bool started = state && state->startupFinished.load() != 0;
  if (!isDidYouKnowTipDue(flags, started, tipFlags, tipBit)) return false;
  destroyTipWindow();
  if (owner) flags |= 0x2;
  auto* form = new TipWindow(owner);
  gTipWindow = form;
  form->tipFlagWord = tipFlags;
  form->tipBit = tipBit;
  form->setTipText(text);
  form->centreOn = owner;
  form->prepareDisplay();
  if (flags & 0x2) {
    QPointer<TipWindow> guard(form);
    form->exec();
    if (owner && guard) destroyTipWindow();
  } else {
    // The tip comes in front with the keyboard: Return and Escape answer it, and are not left to
    // the window behind (a page in the browser panel would take them).
    form->show();
    form->raise();
    form->activateWindow();
    form->OKBtn->setFocus();
  }
  return true;
}

namespace {

// Asks for the start-up tip again once the modal dialog that stood in its way is hidden or gone:
// no polling, so a window waiting on a dialog stays idle meanwhile.
class StartupTipRetry : public QObject {
 public:
  StartupTipRetry(QWidget* modal, int flags) : QObject(modal), flags_(flags) { modal->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      watched->removeEventFilter(this);
      const int flags = flags_;
      QTimer::singleShot(0, QApplication::instance(), [flags] {
        if (RuntimeState* now = appEngineState(); now && !now->shuttingDown.load()) showStartupTip(flags);
      });
      deleteLater();
    }
    return false;
  }

 private:
  int flags_;
};

void retryStartupTipAfter(QWidget* modal, int flags) {
  for (QObject* child : modal->children())
    if (dynamic_cast<StartupTipRetry*>(child)) return;  // one retry per dialog
  new StartupTipRetry(modal, flags);
}

}  // namespace

bool showStartupTip(int flags) {
  auto present = [flags](TipWindow* form) {
    if (flags & 0x2) {
      form->setAttribute(Qt::WA_ShowWithoutActivating, false);
      form->show();
      form->raise();
      form->activateWindow();
    } else {
      showWindowNoActivate(form);
    }
  };
  if (TipWindow* existing = gTipWindow; existing && existing->tipList) {
    // Not brought up again over a modal dialog by the start-up command.
    if (!(flags & 0x3) && QApplication::activeModalWidget()) return false;
    present(existing);
    return true;
  }
  EditorSettings* settings = appSettings();
  const uint32_t tipFlags = settings ? settings->TipFlags : 0x3FFFFFFF;
  RuntimeState* state = appEngineState();
  if (!isStartupTipDue(flags, tipFlags, state && state->hasStateFlags(RuntimeState::kQuietRun))) return false;
  // The start-up tip never stands over a modal dialog (the Welcome dialog), whose loop would keep
  // the tip's buttons from working: it comes once the dialog has closed.
  if (QWidget* modal = !(flags & 0x3) ? QApplication::activeModalWidget() : nullptr) {
    retryStartupTipAfter(modal, flags);
    return false;
  }
  destroyTipWindow();
  MainWindowServices* window = mainWindowServices();
  auto* form = new TipWindow(window ? window->mainWidget() : nullptr);
  gTipWindow = form;
  form->tipList = startupTips();
  form->currentIndex = settings ? settings->TipCurrentIndex : -1;
  form->showAtStartup = (tipFlags & kShowStartupTipsBit) != 0;
  form->prepareDisplay();
  present(form);
  return true;
}
