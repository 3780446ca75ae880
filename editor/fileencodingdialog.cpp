#include "editor/fileencodingdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windowplacement.h"
#include "document/editadapter.h"

namespace {

const QString kPathReadOnlyText = QStringLiteral("(read only - to change use browse button or double-click)");
const QString kMultipleFilesText =
    QStringLiteral("(multiple files selected - use browse button or double-click to change)");

QString qstr(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

FileEncodingDialog::ListMode FileEncodingDialog::listBuilt_ = FileEncodingDialog::ListMode::kNone;

FileEncodingDialog::FileEncodingDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FileEncodingDlg"));
  setWindowTitle(QStringLiteral("FileEncodingDlg"));
  setSizeGripEnabled(true);

  auto* outer = new QVBoxLayout(this);
  fieldsPanel = new QFrame(this);
  fieldsPanel->setObjectName(QStringLiteral("Panel30"));
  auto* grid = new QGridLayout(fieldsPanel);
  grid->setContentsMargins(0, 0, 0, 0);

  edPath = new QLineEdit(kPathReadOnlyText, fieldsPanel);
  edPath->setObjectName(QStringLiteral("edPath"));
  edPath->setReadOnly(true);
  edPath->installEventFilter(this);
  filePathLabel = new QLabel(tr("&File path:"), fieldsPanel);
  filePathLabel->setObjectName(QStringLiteral("Label1"));
  filePathLabel->setBuddy(edPath);
  btnBrowse = new QPushButton(QStringLiteral("..."), fieldsPanel);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  btnBrowse->setAutoDefault(false);
  btnBrowse->setFixedWidth(btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);

  cbEncodings = new QComboBox(fieldsPanel);
  cbEncodings->setObjectName(QStringLiteral("cbEncodings"));
  cbEncodings->setMaxVisibleItems(20);
  encodingLabel = new QLabel(tr("&Encoding:"), fieldsPanel);
  encodingLabel->setObjectName(QStringLiteral("Label2"));
  encodingLabel->setBuddy(cbEncodings);
  cbPreamble = new QCheckBox(tr("&Use encoding signature"), fieldsPanel);
  cbPreamble->setObjectName(QStringLiteral("cbPreamble"));

  OKBtn = new QPushButton(tr("OK"), fieldsPanel);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), fieldsPanel);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAutoDefault(false);

  grid->addWidget(filePathLabel, 0, 0);
  grid->addWidget(edPath, 0, 1);
  grid->addWidget(btnBrowse, 0, 2);
  grid->addWidget(encodingLabel, 1, 0);
  grid->addWidget(cbEncodings, 1, 1, 1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cbPreamble);
  bottom->addStretch(1);
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  grid->addLayout(bottom, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  outer->addWidget(fieldsPanel);

  TipPanel = new QFrame(this);
  TipPanel->setObjectName(QStringLiteral("TipPanel"));
  TipPanel->setFrameShape(QFrame::StyledPanel);
  auto* tipLayout = new QVBoxLayout(TipPanel);
  tipLabel = new QLabel(tr("TIP: To use this dialog, hold 'Shift' while selecting most Open/Save commands."), TipPanel);
  tipLabel->setObjectName(QStringLiteral("Label3"));
  tipLabel->setAlignment(Qt::AlignCenter);
  tipLabel->setWordWrap(true);
  tipLayout->addWidget(tipLabel);
  outer->addWidget(TipPanel);

  connect(btnBrowse, &QPushButton::clicked, this, &FileEncodingDialog::btnBrowseClick);
  connect(cbEncodings, &QComboBox::activated, this, &FileEncodingDialog::cbEncodingsChange);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The height is the layout's own, at the widest the list or the signature box can make it; the
  // width grows from 500 pixels.
  setMinimumWidth(500);
  setFixedHeight(sizeHint().height());
  resize(500, height());
  // A new dialog's list is empty, whatever an earlier dialog of the run held.
  listBuilt_ = ListMode::kNone;
  resetModes();
}

void FileEncodingDialog::resetModes() { saveMode_ = false; }

void FileEncodingDialog::buildList(ListMode mode) {
  if (listBuilt_ == mode) return;
  cbEncodings->clear();
  if (encodingDescriptions().empty()) fillEncodingDescriptions();
  const std::vector<EncodingDescription>& descriptions = encodingDescriptions();
  codePages.clear();
  codePages.reserve(descriptions.size() + (mode == ListMode::kOpen ? 1 : 0));
  if (mode == ListMode::kOpen) {
    cbEncodings->addItem(tr("Unicode (autodetect)"));
    codePages.push_back(kAutodetect);
  }
  for (const EncodingDescription& entry : descriptions) {
    cbEncodings->addItem(qstr(entry.description));
    codePages.push_back(entry.codePage);
  }
  cbEncodings->setCurrentIndex(cbEncodings->count() > 0 ? 0 : -1);
  listBuilt_ = mode;
}

int FileEncodingDialog::selectedCodePage() const {
  const int index = cbEncodings->currentIndex();
  return index >= 0 && size_t(index) < codePages.size() ? codePages[size_t(index)] : 0;
}

void FileEncodingDialog::enablePreambleForSelection() {
  if (!cbPreamble->isHidden()) cbPreamble->setEnabled(isUnicodeEncoding(selectedCodePage()));
}

void FileEncodingDialog::selectCodePage(int codePage) {
  for (size_t i = 0; i < codePages.size(); ++i) {
    if (codePages[i] != codePage) continue;
    cbEncodings->setCurrentIndex(int(i));
    break;
  }
  enablePreambleForSelection();
}

void FileEncodingDialog::fillPathFromSelection() {
  const std::vector<std::u16string>& files = openDialog_->selection;
  if (files.size() >= 2) {
    edPath->setText(kMultipleFilesText);
    edPath->setReadOnly(true);
  } else {
    edPath->setText(files.empty() ? QString() : qstr(files.front()));
    edPath->setReadOnly(false);
  }
}

bool FileEncodingDialog::executeForOpen(FileDialogRun* openDialog, std::u16string* path, int* codePage,
                                      bool* autodetect) {
  saveMode_ = false;
  openDialog_ = openDialog;
  saveDialog_ = nullptr;
  cbPreamble->hide();
  buildList(ListMode::kOpen);
  selectCodePage(codePage ? *codePage : 0);
  if (openDialog_) fillPathFromSelection();
  const bool accepted = exec() == QDialog::Accepted;
  if (accepted) {
    const int chosen = selectedCodePage();
    if (path) *path = edPath->text().toStdU16String();
    if (autodetect) *autodetect = chosen == kAutodetect;
    if (codePage) *codePage = chosen == kAutodetect ? 0 : chosen;
  }
  openDialog_ = nullptr;
  return accepted;
}

bool FileEncodingDialog::executeForSave(FileDialogRun* saveDialog, int* codePage, bool* signature) {
  saveMode_ = true;
  saveDialog_ = saveDialog;
  openDialog_ = nullptr;
  cbPreamble->show();
  buildList(ListMode::kSave);
  selectCodePage(codePage ? *codePage : 0);
  cbPreamble->setChecked(signature && *signature);
  const bool accepted = exec() == QDialog::Accepted;
  if (accepted) {
    if (codePage) *codePage = selectedCodePage();
    if (signature) *signature = cbPreamble->isChecked();
  }
  saveDialog_ = nullptr;
  return accepted;
}

void FileEncodingDialog::btnBrowseClick() {
  FileDialogRun* run = saveMode_ ? saveDialog_ : openDialog_;
  if (!run || !run->chooser) return;
  FileDialogAnswer answer;
  answer.filterIndex = run->setup.filterIndex;
  const bool chosen = saveMode_ ? run->chooser->chooseSave(run->dialog, run->setup, answer)
                                : run->chooser->chooseOpen(run->dialog, run->setup, answer);
  if (!chosen) return;
  run->setup.filterIndex = answer.filterIndex;
  run->selection = answer.files;
  if (saveMode_) {
    if (!answer.files.empty()) edPath->setText(qstr(answer.files.front()));
  } else {
    fillPathFromSelection();
  }
}

void FileEncodingDialog::cbEncodingsChange() {
  const int index = cbEncodings->currentIndex();
  if (index > 0 && size_t(index) < codePages.size() && codePages[size_t(index)] == kNotChoosable)
    cbEncodings->setCurrentIndex(index - 1);
  enablePreambleForSelection();
}

bool FileEncodingDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edPath && event->type() == QEvent::MouseButtonDblClick) {
    btnBrowseClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- The chooser of the open and save commands ----

FileEncodingChooser::FileEncodingChooser(QWidget* owner, std::function<FileChooser*()> chooser,
                                         QFileDialog* openDialog, QFileDialog* saveDialog)
    : owner_(owner), chooser_(std::move(chooser)), openDialog_(openDialog), saveDialog_(saveDialog) {}

FileEncodingChooser::~FileEncodingChooser() { delete dialog_.data(); }

FileEncodingDialog* FileEncodingChooser::dialog() {
  if (!dialog_) dialog_ = new FileEncodingDialog(owner_);
  return dialog_;
}

bool FileEncodingChooser::executeForOpen(const FileDialogSetup& setup, int codePage, FileDialogAnswer& answer,
                                         int& chosenCodePage) {
  FileEncodingDialog* form = dialog();
  form->setWindowTitle(QStringLiteral("Open File with Encoding"));
  centerWindowOnOwner(StrStoreExW(), form);
  FileDialogRun run{chooser_ ? chooser_() : nullptr, openDialog_, setup, {}};
  if (!setup.fileName.empty()) run.selection.push_back(setup.fileName);
  std::u16string path;
  int page = codePage;
  bool autodetect = false;
  if (!form->executeForOpen(&run, &path, &page, &autodetect)) return false;
  // Several chosen files come back as the list; the path box then holds only a placeholder.
  answer.files = run.selection.size() >= 2 ? run.selection : std::vector<std::u16string>();
  if (answer.files.empty() && !path.empty()) answer.files.push_back(path);
  answer.filterIndex = run.setup.filterIndex;
  // The automatic choice opens the files as File > Open does: their marks and declarations are
  // read, and UTF-8 is taken before the system default.
  chosenCodePage = autodetect ? -1 : page;
  return true;
}

bool FileEncodingChooser::executeForSave(const std::u16string& caption, const FileDialogSetup& browse,
                                         std::u16string& path, int& codePage, bool& signature) {
  FileEncodingDialog* form = dialog();
  form->setWindowTitle(qstr(caption));
  centerWindowOnOwner(StrStoreExW(), form);
  form->edPath->setReadOnly(false);
  form->edPath->setText(qstr(path));
  FileDialogRun run{chooser_ ? chooser_() : nullptr, saveDialog_, browse, {}};
  int page = codePage;
  bool mark = signature;
  if (!form->executeForSave(&run, &page, &mark)) return false;
  path = form->edPath->text().toStdU16String();
  codePage = page;
  signature = mark;
  return true;
}
