#include "web/downloadprogresswindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/windowplacement.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"

namespace {

constexpr uint32_t kCloseWhenDone = 0x8;      // Flags4
constexpr uint32_t kKeepOnTop = 0x200000;     // Flags4

}  // namespace

DownloadProgressWindow::DownloadProgressWindow(QWidget* owner) : QDialog(nullptr) {
  setObjectName(QStringLiteral("UpdateCheckForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own with the owner as its transient parent only, so it stays usable while a
  // waiting download keeps the main windows disabled; it goes when the owner goes.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  if (owner) {
    winId();
    if (QWindow* ownerWindow = owner->window()->windowHandle()) windowHandle()->setTransientParent(ownerWindow);
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
  }
  setWindowModality(Qt::NonModal);
  setWindowTitle(QStringLiteral("Orvane: Checking for Updates"));
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  resize(584, 461);
  setMinimumSize(500, 250);

  auto* layout = new QVBoxLayout(this);
  MainLabel = new QLabel(QStringLiteral("Checking for updates, please wait..."), this);
  MainLabel->setObjectName(QStringLiteral("MainLabel"));
  MainLabel->setTextFormat(Qt::PlainText);
  layout->addWidget(MainLabel);
  ProgressEditDocument = new EditDocument(this);
  ProgressEditDocument->setObjectName(QStringLiteral("ProgressEditDocument"));
  ProgressEdit = new EditView(this);
  ProgressEdit->setObjectName(QStringLiteral("ProgressEdit"));
  ProgressEdit->setEditDocument(ProgressEditDocument);
  ProgressEdit->setWantTabs(false);
  layout->addWidget(ProgressEdit, 1);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(50);
  auto* bottom = new QHBoxLayout(BottomPanel);
  auto* boxes = new QVBoxLayout;
  AutoCloseCheckBox = new QCheckBox(QStringLiteral("&Automatically close this dialog when done"), BottomPanel);
  AutoCloseCheckBox->setObjectName(QStringLiteral("AutoCloseCheckBox"));
  KeepOnTopCheckBox = new QCheckBox(QStringLiteral("&Keep window on top"), BottomPanel);
  KeepOnTopCheckBox->setObjectName(QStringLiteral("KeepOnTopCheckBox"));
  boxes->addWidget(AutoCloseCheckBox);
  boxes->addWidget(KeepOnTopCheckBox);
  bottom->addLayout(boxes);
  bottom->addStretch(1);
  CloseBtn = new QPushButton(QStringLiteral("Close"), BottomPanel);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), BottomPanel);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  activityIndicator = new QProgressBar(BottomPanel);
  activityIndicator->setObjectName(QStringLiteral("ActivityIndicator1"));
  activityIndicator->setRange(0, 0);  // busy
  activityIndicator->setTextVisible(false);
  activityIndicator->setMaximumWidth(48);
  bottom->addWidget(CloseBtn);
  bottom->addWidget(CancelBtn);
  bottom->addWidget(activityIndicator);
  layout->addWidget(BottomPanel);

  connect(AutoCloseCheckBox, &QCheckBox::clicked, this, [this] { AutoCloseCheckBoxClick(); });
  connect(KeepOnTopCheckBox, &QCheckBox::clicked, this, [this] { KeepOnTopCheckBoxClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });

  if (EditorSettings* settings = appSettings()) {
    centerWindowOnOwner(settings->OpenFromWebProgressFormPosition, this);
    keepOnTop = (settings->Flags4 & kKeepOnTop) != 0;
  }
  if (DocumentWindowServices* main = documentWindowServices())
    if (QMenu* popup = main->popupMenu(DocumentWindowServices::PopupMenu::GenericEdit)) {
      ProgressEdit->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(ProgressEdit, &QWidget::customContextMenuRequested, this,
              [this, popup](const QPoint& at) { popup->popup(ProgressEdit->mapToGlobal(at)); });
    }
}

DownloadProgressWindow::~DownloadProgressWindow() {
  if (request && request->progressWindow == this) request->progressWindow = nullptr;
}

void DownloadProgressWindow::setRequest(WebRequest* value) {
  request = value;
  if (request) request->progressWindow = this;
}

bool DownloadProgressWindow::waitingCaller() const {
  return request && (request->downloadFlags & WebRequest::kRequestWaitUntilDone);
}

void DownloadProgressWindow::savePlacement() {
  if (!isVisible()) return;
  if (EditorSettings* settings = appSettings()) storeWindowPlacement(settings->OpenFromWebProgressFormPosition, this);
}

void DownloadProgressWindow::enableMainWindows() { enableMainWindowsForDownload(true); }

void DownloadProgressWindow::addLine(std::u16string_view text) {
  ProgressEditDocument->setReadOnly(false);
  editScrollToEndProgress(ProgressEdit,
                          QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())), 1);
}

void DownloadProgressWindow::markDone() {
  if (done) return;
  done = true;
  ProgressEditDocument->setReadOnly(true);
  CancelBtn->setEnabled(false);
  CloseBtn->setEnabled(true);
  CloseBtn->setVisible(true);
  CloseBtn->setFocus();
  MainLabel->setText(MainLabel->text() + QStringLiteral(" DONE"));
  activityIndicator->setRange(0, 1);
  activityIndicator->setVisible(false);
}

void DownloadProgressWindow::finish() {
  markDone();
  EditorSettings* settings = appSettings();
  const bool closeWhenDone = (settings && (settings->Flags4 & kCloseWhenDone)) || waitingCaller();
  const bool failed = request && request->result < 0;
  if (closeWhenDone && !failed) {
    if (waitingCaller()) enableMainWindows();
    savePlacement();
    close();
    return;
  }
  setWindowTopmost(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), keepOnTop, true);
}

void DownloadProgressWindow::onShown() {
  CancelBtn->setEnabled(true);
  CloseBtn->setEnabled(false);
  activityIndicator->setRange(0, 0);
  activityIndicator->setVisible(true);
  applyEditViewSettings(ProgressEdit, kViewProgress);
  ProgressEditDocument->setReadOnly(true);
  if (waitingCaller()) {
    AutoCloseCheckBox->setEnabled(false);
    AutoCloseCheckBox->setVisible(false);
    KeepOnTopCheckBox->setEnabled(false);
    KeepOnTopCheckBox->setVisible(false);
  } else {
    KeepOnTopCheckBox->setChecked(keepOnTop);
  }
  EditorSettings* settings = appSettings();
  AutoCloseCheckBox->setChecked(settings && (settings->Flags4 & kCloseWhenDone));
}

void DownloadProgressWindow::onActivated() {
  EditorSettings* settings = appSettings();
  AutoCloseCheckBox->setChecked(settings && (settings->Flags4 & kCloseWhenDone));
}

void DownloadProgressWindow::AutoCloseCheckBoxClick() {
  if (EditorSettings* settings = appSettings()) {
    if (AutoCloseCheckBox->isChecked())
      settings->Flags4 |= kCloseWhenDone;
    else
      settings->Flags4 &= ~kCloseWhenDone;
  }
}

void DownloadProgressWindow::KeepOnTopCheckBoxClick() {
  keepOnTop = KeepOnTopCheckBox->isChecked();
  setWindowTopmost(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), keepOnTop, false);
}

void DownloadProgressWindow::onResized() { savePlacement(); }

void DownloadProgressWindow::CancelBtnClick() {
  if (request) request->abortRequest();
  CancelBtn->setEnabled(false);
  CloseBtn->setEnabled(false);
}

void DownloadProgressWindow::CloseBtnClick() {
  if (waitingCaller()) enableMainWindows();
  savePlacement();
  close();
}

void DownloadProgressWindow::onClosing() {
  if (CancelBtn->isEnabled()) {
    if (request) request->abortRequest();
    CancelBtn->setEnabled(false);
    CloseBtn->setEnabled(false);
  }
}

void DownloadProgressWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !done) onShown();
}

void DownloadProgressWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) onActivated();
}

void DownloadProgressWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  onResized();
}

void DownloadProgressWindow::closeEvent(QCloseEvent* event) {
  onClosing();
  QDialog::closeEvent(event);
}

void DownloadProgressWindow::keyPressEvent(QKeyEvent* event) {
  // Escape acts on Cancel while the download runs, on Close once it is done.
  if (event->key() == Qt::Key_Escape) {
    if (done)
      CloseBtnClick();
    else if (CancelBtn->isEnabled())
      CancelBtnClick();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
