#include "batch/ui/listoptiontabs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/targetlistoptions.h"
#include "batch/targetlistfile.h"
#include "batch/ui/batchoptionsdialog.h"
#include "batch/ui/childdialog.h"
#include "batch/ui/listeditordialog.h"
#include "core/exceptions.h"
#include "editor/filechooser.h"

namespace {

using Options = BatchWizardJobOptions;

QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }
std::u16string utext(const QString& text) { return text.toStdU16String(); }

constexpr char16_t kHtmlFilter[] = u"HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*";
constexpr char16_t kCssFilter[] = u"CSS Files (*.css)|*.css|All Files (*.*)|*.*";
constexpr char16_t kFunctionsFilter[] = u"User Function Files (*.cfg,*.txt)|*.cfg;*.txt|All Files (*.*)|*.*";
constexpr char16_t kVeoFilter[] = u"Zarerizuz Engine Options (*.veo)|*.veo|All Files (*.*)|*.*";

// The folder and file name a dialog proposes for path.
void proposePath(FileDialogSetup& setup, const std::u16string& path, bool folderOnly) {
  const size_t slash = path.rfind(u'/');
  setup.folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 0 ? 1 : slash);
  if (!folderOnly) setup.fileName = slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The job options' text for a list-only selector (empty without a list record).
QString listText(int selector) {
  Options* options = appBatchJobOptions();
  if (!options || !currentTargetListOptions) return QString();
  return qtext(*options->getString(selector));
}

}  // namespace

TargetListOptionTabs::TargetListOptionTabs(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("TargetListOptionTabs"));
  ownChooser_ = std::make_unique<FileChooser>();
  fileChooser = ownChooser_.get();

  auto page = [this](QWidget*& member, const char* name, const QString& caption) {
    member = new QWidget(this);
    member->setObjectName(QString::fromLatin1(name));
    addTab(member, caption);
    auto* grid = new QGridLayout(member);
    grid->setColumnStretch(0, 1);
    return grid;
  };
  // A label above its edit, with up to two buttons to the right of the edit.
  auto row = [this](QGridLayout* grid, QLineEdit*& edit, const char* name, const QString& caption,
                    QList<QWidget*> buttons = {}) {
    QWidget* tab = grid->parentWidget();
    edit = new QLineEdit(tab);
    edit->setObjectName(QString::fromLatin1(name));
    auto* text = new QLabel(caption, tab);
    text->setBuddy(edit);
    const int at = grid->rowCount();
    grid->addWidget(text, at, 0, 1, 3);
    grid->addWidget(edit, at + 1, 0);
    int column = 1;
    for (QWidget* b : buttons) grid->addWidget(b, at + 1, column++);
    // Typing marks the list unsaved; text the program sets does not.
    connect(edit, &QLineEdit::textEdited, this, [] { markTargetListUnsaved(); });
  };
  auto tool = [](QWidget* tab, const char* name, QStyle::StandardPixmap icon, const QString& hint) {
    auto* b = new QToolButton(tab);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(tab->style()->standardIcon(icon));
    b->setToolTip(hint);
    return b;
  };

  QGridLayout* grid = page(TargetListOptionsTab, "TargetListOptionsTab", tr("Target List Options"));
  QWidget* tab = TargetListOptionsTab;
  const QString browse = tr("Browse...");
  const QString edit = tr("Edit the list, one string per line");
  BrowseHTMLReportFilenameSpeedBtn = tool(tab, "BrowseHTMLReportFilenameSpeedBtn", QStyle::SP_DirOpenIcon, browse);
  row(grid, HTMLReportFilenameEdit, "HTMLReportFilenameEdit",
      tr("HTML report filename (root page) (overrides the report filename in the Batch Wizard Options):"),
      {BrowseHTMLReportFilenameSpeedBtn});
  HTMLReportScriptsEditButton =
      tool(tab, "HTMLReportScriptsEditButton", QStyle::SP_FileDialogDetailedView, edit);
  row(grid, HTMLReportScriptsEdit, "HTMLReportScriptsEdit",
      tr("Scripts to add to the end of HTML report pages (separate scripts with semicolons):"),
      {HTMLReportScriptsEditButton});
  BrowseHTMLReportCSSFilenameSpeedBtn =
      tool(tab, "BrowseHTMLReportCSSFilenameSpeedBtn", QStyle::SP_DirOpenIcon, browse);
  row(grid, HTMLReportCSSFilenameEdit, "HTMLReportCSSFilenameEdit", tr("External CSS file (overrides default):"),
      {BrowseHTMLReportCSSFilenameSpeedBtn});
  BrowseFunctionsFilenameSpeedBtn = tool(tab, "BrowseFunctionsFilenameSpeedBtn", QStyle::SP_DirOpenIcon, browse);
  row(grid, FunctionsFilenameEdit, "FunctionsFilenameEdit", tr("User functions files:"),
      {BrowseFunctionsFilenameSpeedBtn});
  BrowseVEOFilenameSpeedBtn = tool(tab, "BrowseVEOFilenameSpeedBtn", QStyle::SP_DirOpenIcon, browse);
  row(grid, VEOFilenameEdit, "VEOFilenameEdit", tr("VEO file:"), {BrowseVEOFilenameSpeedBtn});
  BrowseHTMLFooterFilenameSpeedBtn = tool(tab, "BrowseHTMLFooterFilenameSpeedBtn", QStyle::SP_DirOpenIcon, browse);
  row(grid, HTMLReportFooterFilenameEdit, "HTMLReportFooterFilenameEdit", tr("Report footer (overrides default):"),
      {BrowseHTMLFooterFilenameSpeedBtn});
  ProcessOnlyTargetsEditButton =
      tool(tab, "ProcessOnlyTargetsEditButton", QStyle::SP_FileDialogDetailedView, edit);
  row(grid, ProcessOnlyTargetsEdit, "ProcessOnlyTargetsEdit",
      tr("Process ONLY these targets (separate strings with semicolons):"), {ProcessOnlyTargetsEditButton});
  CheckOnlyLinksEditButton = tool(tab, "CheckOnlyLinksEditButton", QStyle::SP_FileDialogDetailedView, edit);
  row(grid, CheckOnlyLinkStringsEdit, "CheckOnlyLinkStringsEdit",
      tr("Check ONLY these links (separate strings with semicolons):"), {CheckOnlyLinksEditButton});
  CIAllButton = new QPushButton(tr("All"), tab);
  CIAllButton->setObjectName(QStringLiteral("CIAllButton"));
  CIAllButton->setToolTip(tr("Compare all targets case insensitively"));
  row(grid, CITargetStringsEdit, "CITargetStringsEdit",
      tr("Targets matching these strings are case-insensitive (sep. strings with semicolons) (case-insensitive):"),
      {CIAllButton});
  grid->setRowStretch(grid->rowCount(), 1);

  grid = page(ExclusionsTab, "ExclusionsTab", tr("Exclusions"));
  tab = ExclusionsTab;
  ExcludeTargetsEditButton = tool(tab, "ExcludeTargetsEditButton", QStyle::SP_FileDialogDetailedView, edit);
  row(grid, ExcludeStringsEdit, "ExcludeStringsEdit",
      tr("Don't process these targets (separate strings with semicolons):"), {ExcludeTargetsEditButton});
  ExcludeLinksEditButton = tool(tab, "ExcludeLinksEditButton", QStyle::SP_FileDialogDetailedView, edit);
  row(grid, ExcludeLinkStringsEdit, "ExcludeLinkStringsEdit",
      tr("Don't check these links (separate strings with semicolons):"), {ExcludeLinksEditButton});
  grid->setRowStretch(grid->rowCount(), 1);

  grid = page(AdvancedTab, "AdvancedTab", tr("Advanced"));
  DisableLinkMediaTypeChecking =
      new QCheckBox(tr("Disable link media type checking (default: unchecked)"), AdvancedTab);
  DisableLinkMediaTypeChecking->setObjectName(QStringLiteral("DisableLinkMediaTypeChecking"));
  IgnoreQueryStringsWhenFollowingLinks =
      new QCheckBox(tr("Ignore query strings when following links (default: checked)"), AdvancedTab);
  IgnoreQueryStringsWhenFollowingLinks->setObjectName(QStringLiteral("IgnoreQueryStringsWhenFollowingLinks"));
  grid->addWidget(DisableLinkMediaTypeChecking, 0, 0);
  grid->addWidget(IgnoreQueryStringsWhenFollowingLinks, 1, 0);
  grid->setRowStretch(2, 1);

  connect(BrowseHTMLReportFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseHTMLReportFilenameSpeedBtnClick(); });
  connect(BrowseHTMLReportCSSFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseHTMLReportCSSFilenameSpeedBtnClick(); });
  connect(BrowseHTMLFooterFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseHTMLFooterFilenameSpeedBtnClick(); });
  connect(BrowseFunctionsFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseFilenameSpeedBtnClick(BrowseFunctionsFilenameSpeedBtn); });
  connect(BrowseVEOFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseFilenameSpeedBtnClick(BrowseVEOFilenameSpeedBtn); });
  connect(ExcludeTargetsEditButton, &QToolButton::clicked, this, [this] { ExcludeTargetsEditButtonClick(); });
  connect(ExcludeLinksEditButton, &QToolButton::clicked, this, [this] { ExcludeLinksEditButtonClick(); });
  connect(ProcessOnlyTargetsEditButton, &QToolButton::clicked, this, [this] { ProcessOnlyTargetsEditButtonClick(); });
  connect(CheckOnlyLinksEditButton, &QToolButton::clicked, this, [this] { CheckOnlyLinksEditButtonClick(); });
  connect(HTMLReportScriptsEditButton, &QToolButton::clicked, this, [this] { HTMLReportScriptsEditButtonClick(); });
  connect(CIAllButton, &QPushButton::clicked, this, [this] { CIAllButtonClick(); });
  // The boxes act on every change of state, also one the program makes from a record.
  connect(DisableLinkMediaTypeChecking, &QCheckBox::toggled, this, [this] { DisableLinkMediaTypeCheckingClick(); });
  connect(IgnoreQueryStringsWhenFollowingLinks, &QCheckBox::toggled, this,
          [this] { IgnoreQueryStringsWhenFollowingLinksClick(); });
  // The target-list files move the options through these tabs while they exist.
  setTargetListOptionsTransfer([this](int mode) { transferOptions(this, mode); });
}

TargetListOptionTabs::~TargetListOptionTabs() { setTargetListOptionsTransfer({}); }

void TargetListOptionTabs::browseReportFile(QLineEdit* edit, int readSelector, int storeSelector,
                                            const char16_t* title, const char16_t* filter, const char16_t* extension) {
  Options* options = appBatchJobOptions();
  if (!options || !currentTargetListOptions || !fileChooser) return;
  // The file dialog is a child of these tabs: an exit while it is open destroys both.
  const QPointer<TargetListOptionTabs> alive(this);
  const QPointer<QFileDialog> dialog = new QFileDialog(this);
  const DeleteChildDialogOnExit<QFileDialog> release{dialog};
  FileDialogSetup setup;
  setup.title = title;
  setup.nameFilters = fileDialogNameFilters(StrStoreW(filter));
  setup.defaultSuffix = extension;
  proposePath(setup, options->getString(readSelector)->toU16String(), false);
  FileDialogAnswer answer;
  const bool chosen = fileChooser->chooseOpen(dialog, setup, answer);
  if (!alive || !chosen || answer.files.empty()) return;
  // Stored at once; a different text marks the list unsaved.
  options->setString(answer.files.front().c_str(), storeSelector);
  edit->setText(qtext(*options->getString(readSelector)));
}

void TargetListOptionTabs::BrowseHTMLReportFilenameSpeedBtnClick() {
  browseReportFile(HTMLReportFilenameEdit, Options::kGetListReportFile, Options::kSetListReportFile,
                   u"Specify HTML Validation Report File", kHtmlFilter, u"html");
}

void TargetListOptionTabs::BrowseHTMLReportCSSFilenameSpeedBtnClick() {
  browseReportFile(HTMLReportCSSFilenameEdit, Options::kGetListStyleSheetFile, Options::kSetListStyleSheetFile,
                   u"Specify External CSS File", kCssFilter, u"css");
}

void TargetListOptionTabs::BrowseHTMLFooterFilenameSpeedBtnClick() {
  browseReportFile(HTMLReportFooterFilenameEdit, Options::kGetListFooterFile, Options::kSetListFooterFile,
                   u"Specify HTML Validation Report Footer File", kHtmlFilter, u"html");
}

void TargetListOptionTabs::BrowseFilenameSpeedBtnClick(QObject* sender) {
  const bool functions = sender == BrowseFunctionsFilenameSpeedBtn;
  if (!functions && sender != BrowseVEOFilenameSpeedBtn) return;
  TargetListOptions* list = currentTargetListOptions;
  if (!list || !fileChooser) return;
  const QPointer<TargetListOptionTabs> alive(this);
  const QPointer<QFileDialog> dialog = new QFileDialog(this);
  const DeleteChildDialogOnExit<QFileDialog> release{dialog};
  FileDialogSetup setup;
  setup.multiple = functions;
  setup.title = functions ? u"Specify Batch Wizard Functions Files" : u"Specify Zarerizuz Engine Options (VEO) File";
  setup.nameFilters = fileDialogNameFilters(StrStoreW(functions ? kFunctionsFilter : kVeoFilter));
  setup.defaultSuffix = functions ? u"cfg" : u"veo";
  // From the first file of the field; without one, the folder of the target-list file.
  const std::u16string field = (functions ? list->functionsFileName : list->engineOptionsFileName).toU16String();
  if (!field.empty()) {
    proposePath(setup, field.substr(0, field.find(u';')), false);
  } else if (Options* options = appBatchJobOptions(); options && options->currentListFile.length) {
    proposePath(setup, options->currentListFile.toU16String(), true);
  }
  FileDialogAnswer answer;
  const bool chosen = fileChooser->chooseOpen(dialog, setup, answer);
  if (!alive || !chosen || answer.files.empty()) return;
  if (functions) {
    std::u16string joined;
    for (const std::u16string& file : answer.files) joined += (joined.empty() ? u"" : u";") + file;
    if (list->setFunctionsFilename(joined)) markTargetListUnsaved();
    FunctionsFilenameEdit->setText(QString::fromStdU16String(joined));
  } else {
    if (list->setVeoFilename(answer.files.front())) markTargetListUnsaved();
    VEOFilenameEdit->setText(QString::fromStdU16String(answer.files.front()));
  }
}

void TargetListOptionTabs::runListEditor(QLineEdit* edit, int listMode, const char16_t* caption) {
  if (!edit) return;
  if (!listEditorDialog) listEditorDialog = new ListEditorDialog(this);
  ListEditorDialog* editor = listEditorDialog;
  editor->resetOptions();
  editor->setMode(uint32_t(listMode));
  if (caption) editor->captionText.setString(caption);
  editor->listText.setString(utext(edit->text()).c_str());
  // An exit while the editor is open destroys these tabs and the editor with them.
  const QPointer<TargetListOptionTabs> alive(this);
  const int answer = editor->exec();
  if (!alive || answer != QDialog::Accepted) return;
  StrStoreW result{0, size_t(0)};
  editor->getListText(result);
  const QString edited = qtext(result);
  if (edited == edit->text()) return;
  edit->setText(edited);
  markTargetListUnsaved();
}

void TargetListOptionTabs::ExcludeTargetsEditButtonClick() { runListEditor(ExcludeStringsEdit, 0, nullptr); }
void TargetListOptionTabs::ExcludeLinksEditButtonClick() { runListEditor(ExcludeLinkStringsEdit, 0, nullptr); }
void TargetListOptionTabs::ProcessOnlyTargetsEditButtonClick() { runListEditor(ProcessOnlyTargetsEdit, 0, nullptr); }
void TargetListOptionTabs::CheckOnlyLinksEditButtonClick() { runListEditor(CheckOnlyLinkStringsEdit, 0, nullptr); }
void TargetListOptionTabs::HTMLReportScriptsEditButtonClick() {
  runListEditor(HTMLReportScriptsEdit, 0, u"Enter full path of scripts, one per line");
}

void TargetListOptionTabs::CIAllButtonClick() {
  if (showMessageBox(
          this,
          u"All targets can be compared case insensitively by simply setting this field to \"*\".\n\n"
          u"Would you like to do this?",
          u"Orvane: Set Field to \"*\"?", 0x10024, u"Compare all targets case insensitively?",
          nullptr) != mb::kIdYes)
    return;
  if (CITargetStringsEdit->text() != QLatin1String("*")) markTargetListUnsaved();
  CITargetStringsEdit->setText(QStringLiteral("*"));
}

void TargetListOptionTabs::optionFlagClicked(QCheckBox* box, uint32_t bit) {
  TargetListOptions* list = currentTargetListOptions;
  if (!list) return;
  const uint32_t before = list->optionFlags;
  if (box->isChecked())
    list->optionFlags |= bit;
  else
    list->optionFlags &= ~bit;
  if (list->optionFlags != before) markTargetListUnsaved();
}

void TargetListOptionTabs::DisableLinkMediaTypeCheckingClick() {
  optionFlagClicked(DisableLinkMediaTypeChecking, TargetListOptions::kNoLinkMediaTypeCheck);
}

void TargetListOptionTabs::IgnoreQueryStringsWhenFollowingLinksClick() {
  optionFlagClicked(IgnoreQueryStringsWhenFollowingLinks, TargetListOptions::kIgnoreQueryStrings);
}

void transferOptions(TargetListOptionTabs* tabs, int mode) {
  if (!tabs) return;
  if (mode & kTransferNewRecord) setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
  if (mode & kTransferToRecord) {
    // A full copy of the current record (texts, flags, stored element) takes the edits' texts.
    auto working = std::make_unique<TargetListOptions>();
    if (currentTargetListOptions) *working = *currentTargetListOptions;
    auto store = [&](int number, QLineEdit* edit) { working->setString(number, utext(edit->text()).c_str()); };
    store(TargetListOptions::kReportFile, tabs->HTMLReportFilenameEdit);
    store(TargetListOptions::kReportScripts, tabs->HTMLReportScriptsEdit);
    store(TargetListOptions::kStyleSheetFile, tabs->HTMLReportCSSFilenameEdit);
    working->setFunctionsFilename(utext(tabs->FunctionsFilenameEdit->text()));
    working->setVeoFilename(utext(tabs->VEOFilenameEdit->text()));
    store(TargetListOptions::kExcludeStrings, tabs->ExcludeStringsEdit);
    store(TargetListOptions::kProcessOnlyStrings, tabs->ProcessOnlyTargetsEdit);
    store(TargetListOptions::kFooterFile, tabs->HTMLReportFooterFilenameEdit);
    store(TargetListOptions::kCaseInsensitiveStrings, tabs->CITargetStringsEdit);
    store(TargetListOptions::kExcludeLinkStrings, tabs->ExcludeLinkStringsEdit);
    store(TargetListOptions::kCheckOnlyLinkStrings, tabs->CheckOnlyLinkStringsEdit);
    setCurrentTargetListOptions(std::move(working));
    return;
  }
  TargetListOptions* list = currentTargetListOptions;
  if (!list) {
    for (QLineEdit* edit : tabs->findChildren<QLineEdit*>()) edit->clear();
    tabs->DisableLinkMediaTypeChecking->setChecked(false);
    tabs->IgnoreQueryStringsWhenFollowingLinks->setChecked(true);
    return;
  }
  tabs->HTMLReportFilenameEdit->setText(listText(Options::kGetListReportFile));
  tabs->HTMLReportScriptsEdit->setText(qtext(list->reportScripts()));
  tabs->HTMLReportCSSFilenameEdit->setText(listText(Options::kGetListStyleSheetFile));
  tabs->FunctionsFilenameEdit->setText(qtext(list->functionsFileName));
  tabs->VEOFilenameEdit->setText(qtext(list->engineOptionsFileName));
  tabs->ExcludeStringsEdit->setText(listText(Options::kGetListExcludeStrings));
  tabs->ProcessOnlyTargetsEdit->setText(listText(Options::kGetListProcessOnlyStrings));
  tabs->CheckOnlyLinkStringsEdit->setText(listText(Options::kGetListCheckOnlyLinkStrings));
  tabs->ExcludeLinkStringsEdit->setText(listText(Options::kGetListExcludeLinkStrings));
  tabs->HTMLReportFooterFilenameEdit->setText(listText(Options::kGetListFooterFile));
  tabs->CITargetStringsEdit->setText(listText(Options::kGetListCaseInsensitiveStrings));
  // Each box's handler writes its bit back, unchanged.
  tabs->DisableLinkMediaTypeChecking->setChecked(list->optionFlags &
                                                 TargetListOptions::kNoLinkMediaTypeCheck);
  tabs->IgnoreQueryStringsWhenFollowingLinks->setChecked(list->optionFlags & TargetListOptions::kIgnoreQueryStrings);
}

bool OptionsWizardClick(QWidget* window, BatchOptionsDialog*& dialog, bool fromToolControls,
                        const std::function<void()>& refreshSummary) {
  try {
    // The dialog runs its own loop, in which the exit may destroy the window (and the dialog and
    // the slot that holds it with it).
    const QPointer<QWidget> alive(window);
    const bool shown = showWizardOptions(window, dialog, fromToolControls);
    if (window && !alive) return false;
    if (shown && refreshSummary) refreshSummary();
    return true;
  } catch (const Exception& error) {
    StrStoreW text(u"2018031900: ");
    text.appendObjectText(error);
    throw Exception(text.toU16String());
  }
}
