// The Batch Wizard window: construction, its items and their handlers, its life beside the main
// window, and the display of a running job.
#include "batch/ui/batchwizardwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <string>

#include "app/batchjoboptions.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/filedialogs.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "app/waits.h"
#include "batch/jobthread.h"
#include "batch/ui/batchoptionsdialog.h"
#include "batch/ui/listoptiontabs.h"
#include "batch/ui/targetlistview.h"
#include "core/exceptions.h"
#include "core/strcut.h"
#include "core/strsearch.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/linepainting.h"
#include "editor/filechooser.h"
#include "editor/help/helpcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "platform/registry.h"

BatchWizardWindow* gBatchWizardWindow = nullptr;

namespace {

constexpr const char16_t* kWindowKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard";
constexpr const char16_t* kToolbarLayoutValue = u"ToolbarLayout";
constexpr const char16_t* kDefaultChannelCaption = u"QEL Editor Message Window";

QString qs(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

uint32_t jobFlags40() {
  const BatchWizardJobOptions* options = appBatchJobOptions();
  return options ? options->Flags40.load() : 0;
}

void toggleFlags40(uint32_t bit) {
  if (BatchWizardJobOptions* options = appBatchJobOptions()) options->Flags40.fetch_xor(bit);
}

BatchWizardTargetList* wizardTargets() { return ensureBatchTargetList(); }

uint64_t steadyMilliseconds() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool containsNoCase(std::u16string_view text, std::u16string_view what) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (size_t i = 0; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == lower(what[k])) ++k;
    if (k == what.size()) return true;
  }
  return false;
}


// The percent the progress flags choose: 0x01 0, 0x02 the bar plus value, 0x04 value, 0x08 100.
int chosenPercent(int value, unsigned flags, int current) {
  if (flags & 0x01) return 0;
  if (flags & 0x02) return current + value;
  if (flags & 0x04) return value;
  if (flags & 0x08) return 100;
  return -1;
}

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// ==== Construction and destruction ====

BatchWizardWindow::BatchWizardWindow(QWidget* owner) : QMainWindow(owner, Qt::Window), owner_(owner) {
  setObjectName(QStringLiteral("BatchWizardForm"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(scaleForDpi(615), scaleForDpi(500));
  resize(scaleForDpi(684), scaleForDpi(563));
  tickCount = steadyMilliseconds;
  if (EditorSettings* settings = appSettings()) centerWindowOnOwner(settings->BatchWizardFormPosition, this);

  buildPages();
  buildMenus();
  buildToolbar();
  buildPopups();

  // Status bar: the place of the status texts, right-aligned and cut with an ellipsis.
  statusSpacer = new QLabel(QStringLiteral(" Orvane Batch Wizard"), this);
  statusSpacer->setObjectName(QStringLiteral("SpTBXRightAlignSpacerItem1"));
  statusSpacer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  statusSpacer->setMinimumWidth(1);
  statusBar()->setObjectName(QStringLiteral("BatchWizardStatusBar"));
  // A hidden "Tool" item (it opens the options on "Tool to Use") and its hidden separator.
  auto* toolItem = new QToolButton(this);
  toolItem->setObjectName(QStringLiteral("BatchWizardStatusBarToolLabel"));
  toolItem->setText(QStringLiteral("Tool"));
  toolItem->setAutoRaise(true);
  connect(toolItem, &QToolButton::clicked, this, [this] { showOptionsDialog(true); });
  auto* toolSeparator = new QFrame(this);
  toolSeparator->setObjectName(QStringLiteral("BatchWizardStatusBarToolSeparator"));
  toolSeparator->setFrameShape(QFrame::VLine);
  statusBar()->addWidget(toolItem);
  statusBar()->addWidget(toolSeparator);
  toolItem->hide();
  toolSeparator->hide();
  statusBar()->addWidget(statusSpacer, 1);

  BatchProgressEditDocument->setReadOnly(false);
  progressMarkers = BatchProgressEditDocument->createMarks(false);
  BatchProgressEditDocument->appendLine(u"When a Batch Wizard job is run, its progress is displayed here.");
  BatchProgressEditDocument->appendLine(u"Right-click to display some options, like word wrapping.");
  BatchProgressEditDocument->setReadOnly(true);
  setLineAttributesHandler(progressView, [this](EditView*, int line, LineAttributes& attributes) {
    const int kind = lineKind(line);
    if (kind != kImportantLine && kind != kHighlightedLine) return;
    attributes.background = kind == kImportantLine ? QColor(0x80, 0, 0) : QColor(0, 0, 0x80);
    attributes.text = QColor(Qt::white);
    attributes.handled = true;
  });

  updateCaption(2);
  BatchWizardPageControl->setCurrentIndex(0);
  wizardTargets();
  targetListView->refillTargetList(wizardTargets()->targets, 1);
  autoSizeColumns(4);
  setAcceptDrops(true);
  restoreToolbarLayout();
  getJobSummaryText(nullptr, 1);
  applyViewSettings(1);
  if (!currentTargetListOptions) setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
  transferTargetListOptions(0);
  setTargetListFileHost(this);
  setBatchJobWindow(this);
  connectTargetCommands();
  wireRunControl();
  gBatchWizardWindow = this;
  if (EditorApplication* app = editorApplication; app && (app->flags & EditorApplication::kDebugLogOn))
    writeDebugLog(app, u"Batch Wizard constructor finished");
}

BatchWizardWindow::~BatchWizardWindow() {
  if (gBatchWizardWindow == this) gBatchWizardWindow = nullptr;
  if (targetListFileHost() == this) setTargetListFileHost(nullptr);
  setTargetListOptionsTransfer({});
  if (batchJobWindow() == this) setBatchJobWindow(nullptr);
  if (BatchWizardTargetList* list = currentBatchTargetList()) list->detachTargetListItems();
  saveToolbarLayout();
  setLineAttributesHandler(progressView, {});
  releaseEditorMarkers(BatchProgressEditDocument, progressMarkers);
  heldCommands_.clear();
}

void BatchWizardWindow::buildPages() {
  BatchWizardPageControl = new QTabWidget(this);
  BatchWizardPageControl->setObjectName(QStringLiteral("BatchWizardPageControl"));
  setCentralWidget(new QWidget(this));
  auto* column = new QVBoxLayout(centralWidget());
  column->setContentsMargins(4, 4, 4, 0);
  column->addWidget(BatchWizardPageControl, 1);

  auto page = [this](const char* name, const QString& caption) {
    auto* sheet = new QWidget(BatchWizardPageControl);
    sheet->setObjectName(QString::fromLatin1(name));
    BatchWizardPageControl->addTab(sheet, caption);
    return sheet;
  };
  TargetSheet = page("TargetSheet", QStringLiteral("Target List"));
  targetListView = new TargetListView(TargetSheet);
  targetListView->setOwnerPage(BatchWizardPageControl, TargetSheet);
  auto* targets = new QVBoxLayout(TargetSheet);
  targets->setContentsMargins(0, 0, 0, 0);
  targets->addWidget(targetListView);

  // The three option pages are the option tabs' own; their object keeps the controls that the
  // transfer between the tabs and the list's options record works on.
  optionTabs_ = new TargetListOptionTabs(this);
  optionTabs_->hide();
  QWidget** sheets[] = {&TargetOptionsSheet, &ExclusionsSheet, &AdvancedSheet};
  for (QWidget** sheet : sheets) {
    const QString caption = optionTabs_->tabText(0);
    *sheet = optionTabs_->widget(0);
    optionTabs_->removeTab(0);
    BatchWizardPageControl->addTab(*sheet, caption);
  }
  setTargetListOptionsTransfer([this](int mode) { transferOptions(optionTabs_, mode); });

  BatchProgressSheet = page("BatchProgressSheet", QStringLiteral("Batch Progress"));
  BatchProgressEditDocument = new EditDocument(this);
  BatchProgressEditDocument->setObjectName(QStringLiteral("BatchProgressEditDocument"));
  progressView = new EditView(BatchProgressSheet);
  progressView->setObjectName(QStringLiteral("LMDBatchProgressEdit"));
  progressView->setEditDocument(BatchProgressEditDocument);
  applyEditViewSettings(progressView, 16);
  applyEditorFontAndColors(progressView, 1);
  progressView->setMarginLineNumbers(0, true);
  progressView->setMarginWidth(0, QStringLiteral("000000"));
  progressView->setReadOnly(true);
  BatchProgressBar = new QProgressBar(BatchProgressSheet);
  BatchProgressBar->setObjectName(QStringLiteral("BatchProgressBar"));
  BatchProgressBar->setRange(0, 100);
  BatchProgressBar->setValue(0);
  auto* progress = new QVBoxLayout(BatchProgressSheet);
  progress->setContentsMargins(0, 0, 0, 0);
  progress->addWidget(progressView, 1);
  progress->addWidget(BatchProgressBar);

  // No page change while a job runs: the tab bar goes back to the page in front.
  connect(BatchWizardPageControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (isBusy() && index != pageIndex_) {
      const QSignalBlocker block(BatchWizardPageControl);
      BatchWizardPageControl->setCurrentIndex(pageIndex_);
      return;
    }
    pageIndex_ = index;
    if (BatchWizardPageControl->widget(index) == TargetSheet) TargetSheetShow();
    refreshIdleState();
  });

  // Bottom panel: the Change button and the job summary.
  auto* bottom = new QWidget(centralWidget());
  bottom->setObjectName(QStringLiteral("BottomPanel"));
  bottom->setFixedHeight(scaleForDpi(35));
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 0, 0, 0);
  ChangeToolButton = new QPushButton(QStringLiteral("Change..."), bottom);
  ChangeToolButton->setObjectName(QStringLiteral("ChangeToolButton"));
  connect(ChangeToolButton, &QPushButton::clicked, this, [this] { showOptionsDialog(true); });
  ToolHTMLabel = new QLabel(bottom);
  ToolHTMLabel->setObjectName(QStringLiteral("ToolHTMLabel"));
  ToolHTMLabel->setTextFormat(Qt::RichText);
  row->addWidget(ChangeToolButton);
  row->addWidget(ToolHTMLabel, 1);
  column->addWidget(bottom);
}

QAction* BatchWizardWindow::addItem(QWidget* menu, const char* name, const QString& caption, const QString& shortcut,
                                   const QString& hint, std::function<void()> handler) {
  auto* item = new QAction(caption, menu);
  item->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) item->setShortcut(QKeySequence(shortcut));
  item->setStatusTip(hint);
  item->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
  menu->addAction(item);
  connect(item, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  items_[name] = item;
  return item;
}

void BatchWizardWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("BatchWizardMenuBar"));

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MainFileSubmenu"));
  addItem(file, "FileNew", QStringLiteral("&New List"), QStringLiteral("Ctrl+N"),
          QStringLiteral("Start a new target list in the Batch Wizard. (Ctrl+N)"), [this] { FileNewClick(); });
  file->addSeparator();
  addItem(file, "FileOpen", QStringLiteral("&Open List"), QStringLiteral("Ctrl+O"),
          QStringLiteral("Open a saved target list. (Ctrl+O)"), [this] { FileOpenClick(); });
  FileRecentLists = file->addMenu(QStringLiteral("Recent &Lists"));
  FileRecentLists->setObjectName(QStringLiteral("FileRecentLists"));
  FileRecentLists->menuAction()->setObjectName(QStringLiteral("FileRecentListsItem"));
  FileRecentLists->menuAction()->setStatusTip(QStringLiteral("Open a recently opened target list."));
  file->addSeparator();
  addItem(file, "FileSave", QStringLiteral("&Save List"), QStringLiteral("Ctrl+S"),
          QStringLiteral("Save the current target list. (Ctrl+S)"), [this] { FileSaveClick(); });
  addItem(file, "FileSaveAs", QStringLiteral("Save List &As..."), QStringLiteral("Shift+Ctrl+S"),
          QStringLiteral("Save the current target list using a new filename. (Shift+Ctrl+S)"),
          [this] { FileSaveAsClick(); });
  file->addSeparator();
  addItem(file, "FileClose", QStringLiteral("&Close List"), QStringLiteral("Ctrl+W"),
          QStringLiteral("Close the current target list. (Ctrl+W)"), [this] { FileCloseClick(); });
  file->addSeparator();
  addItem(file, "FileStartProcessing", QStringLiteral("S&tart Processing"), QStringLiteral("F6"),
          QStringLiteral("Start processing the target list. (F6)"),
          [this] { FileStartProcessingClick(StartOrigin::Menu); });
  addItem(file, "FilePauseProcessing", QStringLiteral("Pa&use Processing"), QString(),
          QStringLiteral("Pause processing the target list."), [this] { FilePauseProcessingClick(); });
  addItem(file, "FileStopProcessing", QStringLiteral("Stop &Processing"), QStringLiteral("F7"),
          QStringLiteral("Stop processing the target list. (F7)"), [this] { FileStopProcessingClick(); });
  file->addSeparator();
  addItem(file, "FileReopenLastReport", QStringLiteral("&Reopen Last Report"), QStringLiteral("Ctrl+R"),
          QStringLiteral("Reopens the last Batch Wizard report. (Ctrl+R)"), [this] { FileReopenLastReportClick(); });
  file->addSeparator();
  addItem(file, "FileExit", QStringLiteral("E&xit Batch Wizard"), QStringLiteral("Alt+F4"),
          QStringLiteral("Hides the Batch Wizard. (Alt+F4)"), [this] { exitProgram(); });

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("MainViewSubmenu"));
  ViewLargeIcons = addItem(view, "ViewLargeIcons", QStringLiteral("&Large Icons"), QString(),
                           QStringLiteral("Toggle whether large icons are used in the toolbar."), [this] {
                             toggleFlags40(kLargeIcons);
                             applyViewSettings(4);
                           });
  ViewLargeIcons->setCheckable(true);
  ViewLargeIcons->setVisible(false);
  ViewToolbar = addItem(view, "ViewToolbar", QStringLiteral("&Toolbar"), QString(), QString(), [this] {
    toggleFlags40(kToolbarVisible);
    applyViewSettings(8);
  });
  ViewToolbar->setCheckable(true);
  connect(view, &QMenu::aboutToShow, this, [this] {
    ViewToolbar->setChecked(jobFlags40() & kToolbarVisible);
    ViewLargeIcons->setChecked(jobFlags40() & kLargeIcons);
  });

  QMenu* target = bar->addMenu(QStringLiteral("&Target"));
  target->setObjectName(QStringLiteral("MainTargetSubmenu"));
  QMenu* selection = target->addMenu(QStringLiteral("Selection"));
  selection->menuAction()->setObjectName(QStringLiteral("TargetSelection"));
  addItem(selection, "SetProcesstoYes1", QStringLiteral("Set Process to &Yes"), QStringLiteral("Ctrl+P"),
          QStringLiteral("Set the target to be processed. (Ctrl+P)"), [this] { applyToSelectedTargets(kSetProcess); });
  addItem(selection, "SetProcesstoNo1", QStringLiteral("Set Process to &No"), QStringLiteral("Shift+Ctrl+P"),
          QStringLiteral("Set the target to not be processed. (Shift+Ctrl+P)"), [this] { applyToSelectedTargets(kClearProcess); });
  selection->addSeparator();
  addItem(selection, "SetIFlagIncludeSubdirectories1", QStringLiteral("&Set I Flag (Include Subfolders)"), QString(),
          QStringLiteral("Set the include subfolders flag."), [this] { applyToSelectedTargets(kSetIFlag); });
  addItem(selection, "ClearIFlagDontIncludeSubdirs1", QStringLiteral("&Clear I Flag (Don't Include Subfolders)"),
          QString(), QStringLiteral("Remove the include subfolders flag."), [this] { applyToSelectedTargets(kClearIFlag); });
  selection->addSeparator();
  addItem(selection, "SetNFlagNeverValidateTarget1", QStringLiteral("Set N Flag (Never &Validate Target)"), QString(),
          QStringLiteral("Set the never validate flag."), [this] { applyToSelectedTargets(kSetNFlag); });
  addItem(selection, "ClearNFlag1", QStringLiteral("Clear N &Flag"), QString(),
          QStringLiteral("Remove the never validate flag."), [this] { applyToSelectedTargets(kClearNFlag); });
  selection->addSeparator();
  addItem(selection, "OpeninEditorFileandURLTargets1", QStringLiteral("&Open in Editor (File and URL Targets)"),
          QString(), QStringLiteral("Open the target in the editor. File and URL targets only."),
          [this] { applyToSelectedTargets(kOpenInEditor); });
  selection->addSeparator();
  // The Delete key belongs to the Target menu's own Delete item.
  addItem(selection, "TargetSelectionDelete", QStringLiteral("Dele&te"), QString(),
          QStringLiteral("Delete currently selected target or targets."), [this] { TargetDeleteClick(); });
  target->addSeparator();
  addItem(target, "TargetAddFile", QStringLiteral("Add &File(s)"), QStringLiteral("Ctrl+F"),
          QStringLiteral("Add a file target to the target list. Example: /home/me/html/index.html (Ctrl+F)"),
          [this] { TargetAddFileClick(); });
  addItem(target, "TargetAddFolder", QStringLiteral("Add Fol&der"), QStringLiteral("Ctrl+D"),
          QStringLiteral("Add a folder target to the target list. Example: /home/me/html/ (Ctrl+D)"),
          [this] { TargetAddFolderClick(); });
  addItem(target, "TargetAddURL", QStringLiteral("Add &URL"), QStringLiteral("Ctrl+U"),
          QStringLiteral("Add a URL target to the target list. Example: https://www.example.com/index.html (Ctrl+U)"),
          [this] { TargetAddURLClick(); });
  target->addSeparator();
  addItem(target, "TargetDelete", QStringLiteral("Dele&te"), QStringLiteral("Del"),
          QStringLiteral("Delete currently selected target or targets. (Del)"), [this] { TargetDeleteClick(); });
  target->addSeparator();
  QMenu* all = target->addMenu(QStringLiteral("&All Targets"));
  all->menuAction()->setObjectName(QStringLiteral("AllTargets1"));
  addItem(all, "TargetAllProcess", QStringLiteral("Set Process to &Yes"), QString(),
          QStringLiteral("Set all targets to be processed."), [this] { setProcessForAllTargets(1); });
  addItem(all, "TargetAllNotProcess", QStringLiteral("Set Process to &No"), QString(),
          QStringLiteral("Set all targets to not be processed."), [this] { setProcessForAllTargets(2); });
  target->addSeparator();
  addItem(target, "TargetSelectAll", QStringLiteral("&Select All Targets"), QStringLiteral("Ctrl+A"),
          QStringLiteral("Select all targets in the target list. (Ctrl+A)"), [this] { TargetSelectAllClick(nullptr); });
  target->addSeparator();
  addItem(target, "TargetProperties", QStringLiteral("P&roperties"), QStringLiteral("F5"),
          QStringLiteral("Show the properties for the currently selected target. (F5)"),
          [this] { WizardPopupPropertiesClick(); });

  QMenu* options = bar->addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("MainOptionsSubmenu"));
  addItem(options, "OptionsOfflineMode", QStringLiteral("O&ffline Mode"), QString(),
          QStringLiteral("Toggle offline mode."), [this] { OptionsOfflineModeClick(); });
  options->addSeparator();
  addItem(options, "OptionsAutoSize", QStringLiteral("AutoSize &Columns"), QString(),
          QStringLiteral("Resize the columns in the Target List tab."), [this] { autoSizeColumns(1); });
  options->addSeparator();
  addItem(options, "OptionsWizard", QStringLiteral("&Batch Wizard Options..."), QStringLiteral("F4"),
          QStringLiteral("Change or view the Batch Wizard options. (F4)"), [this] { showOptionsDialog(false); });
  addItem(options, "OptionsZarerizuzEngineOptions", QStringLiteral("&Zarerizuz Engine Options..."),
          QStringLiteral("Ctrl+F4"), QStringLiteral("Change the Zarerizuz Engine Options."), [this] { OptionsZarerizuzEngineOptionsClick(); });
  addItem(options, "OptionsHTMLConfigurationEditor", QStringLiteral("C&onfiguration Editor..."),
          QStringLiteral("Ctrl+F5"), QStringLiteral("Edit the validator configuration."), [this] { OptionsHTMLConfigurationEditorClick(); });

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("MainHelpSubmenu"));
  addItem(help, "HelpWizard", QStringLiteral("&Batch Wizard Help"), QStringLiteral("F1"),
          QStringLiteral("View the main help page for the Batch Wizard. (F1)"), [this] { HelpWizardClick(); });
  // F1 reaches the first Help item only.
  addItem(help, "HelpWizardTips", QStringLiteral("Batch Wizard &Tips"), QString(),
          QStringLiteral("View the Batch Wizard tips."), [this] { HelpWizardTipsClick(); });
  help->addSeparator();
  HelpAbout = addItem(help, "HelpAbout", QStringLiteral("&About Orvane..."), QString(),
                      QStringLiteral("Information about this program."), [this] {
                        if (MainWindow* main = mainWindow()) main->helpCommands().showAbout(HelpAbout);
                      });
  // The twins in the main window lend their hints.
  if (MainWindow* main = mainWindow()) {
    if (QAction* twin = main->helpCommands().HelpAboutQEL; twin && !twin->statusTip().isEmpty()) {
      HelpAbout->setStatusTip(twin->statusTip());
      HelpAbout->setToolTip(twin->statusTip());
    }
  }
}

void BatchWizardWindow::buildToolbar() {
  BatchWizardToolbar = addToolBar(QStringLiteral("Batch Wizard Toolbar"));
  BatchWizardToolbar->setObjectName(QStringLiteral("BatchWizardToolbar"));
  BatchWizardToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Each button is its menu twin: the same command, caption, hint and state.
  auto twin = [this](const char* name, const char* buttonName, const QString& caption) {
    QAction* item = items_.at(name);
    QToolButton* button = new QToolButton(BatchWizardToolbar);
    auto* proxy = new QAction(caption, button);
    proxy->setObjectName(QString::fromLatin1(buttonName));
    proxy->setToolTip(item->toolTip());
    proxy->setStatusTip(item->statusTip());
    proxy->setEnabled(item->isEnabled());
    connect(item, &QAction::enabledChanged, proxy, &QAction::setEnabled);
    connect(proxy, &QAction::triggered, item, &QAction::trigger);
    button->setDefaultAction(proxy);
    BatchWizardToolbar->addWidget(button);
    return proxy;
  };
  // A button with a command of its own, and with a drop-down arrow when it has a menu.
  auto own = [this](const char* buttonName, const QString& caption, const QString& hint, QMenu* dropDown,
                    std::function<void()> handler) {
    QToolButton* button = new QToolButton(BatchWizardToolbar);
    auto* action = new QAction(caption, button);
    action->setObjectName(QString::fromLatin1(buttonName));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    button->setDefaultAction(action);
    if (dropDown) {
      button->setMenu(dropDown);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    BatchWizardToolbar->addWidget(button);
    return action;
  };
  twin("FileNew", "FileNewBtn", QStringLiteral("New List"));
  // The open button's arrow lists the recent lists.
  QAction* open = twin("FileOpen", "FileOpenBtn", QStringLiteral("Open List"));
  if (auto* button = qobject_cast<QToolButton*>(open->parent())) {
    button->setMenu(FileRecentLists);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  twin("FileClose", "FileCloseBtn", QStringLiteral("Close List"));
  twin("FileSave", "FileSaveBtn", QStringLiteral("Save Current List"));
  BatchWizardToolbar->addSeparator();
  twin("OptionsWizard", "OptionsBtn", QStringLiteral("Options"));
  twin("TargetProperties", "TargetPropertiesBtn", QStringLiteral("Target Properties"));
  BatchWizardToolbar->addSeparator();
  // "Add Target" shows the chooser; its arrow lists the three add commands.
  auto* addMenu = new QMenu(BatchWizardToolbar);
  addMenu->setObjectName(QStringLiteral("TargetAddBtnMenu"));
  for (const char* name : {"TargetAddFile", "TargetAddFolder", "TargetAddURL"}) {
    QAction* item = items_.at(name);
    auto* entry = addMenu->addAction(item->text());
    entry->setObjectName(QString::fromLatin1(name) + QStringLiteral("Btn"));
    entry->setToolTip(item->toolTip());
    entry->setStatusTip(item->statusTip());
    entry->setEnabled(item->isEnabled());
    connect(item, &QAction::enabledChanged, entry, &QAction::setEnabled);
    connect(entry, &QAction::triggered, item, &QAction::trigger);
  }
  TargetAddBtn = own("TargetAddBtn", QStringLiteral("Add Target"), QStringLiteral("Add a target to the target list"),
                     addMenu, [this] { TargetAddBtnClick(); });
  twin("TargetDelete", "TargetDeleteBtn", QStringLiteral("Delete"));
  BatchWizardToolbar->addSeparator();
  PlayBtn = own("PlayBtn", QStringLiteral("Start"), items_.at("FileStartProcessing")->statusTip(), nullptr,
                [this] { FileStartProcessingClick(StartOrigin::Toolbar); });
  StopBtn = twin("FileStopProcessing", "StopBtn", QStringLiteral("Stop"));
  BatchWizardToolbar->addSeparator();
  twin("HelpWizard", "HelpContentsBtn", QStringLiteral("Help Contents"));
  // The toolbar's own close hides it until View > Toolbar shows it again.
  connect(BatchWizardToolbar, &QToolBar::visibilityChanged, this, [this](bool visible) {
    if (!visible && isVisible() && !isMinimized() && (jobFlags40() & kToolbarVisible)) {
      if (BatchWizardJobOptions* options = appBatchJobOptions()) options->Flags40.fetch_and(~kToolbarVisible);
    }
  });
}

void BatchWizardWindow::buildPopups() {
  BatchProgressPopupMenu = new QMenu(progressView);
  BatchProgressPopupMenu->setObjectName(QStringLiteral("BatchProgressPopupMenu"));
  PopupAutoScroll = BatchProgressPopupMenu->addAction(QStringLiteral("&Auto Scroll"));
  PopupAutoScroll->setObjectName(QStringLiteral("BatchWizardPopupAutoScrollItem"));
  PopupAutoScroll->setCheckable(true);
  connect(PopupAutoScroll, &QAction::triggered, this, [this] { windowFlags.fetch_xor(kAutoScroll); });
  PopupWordWrap = BatchProgressPopupMenu->addAction(QStringLiteral("&Word Wrap"));
  PopupWordWrap->setObjectName(QStringLiteral("BatchWizardPopupWordWrapItem"));
  PopupWordWrap->setCheckable(true);
  connect(PopupWordWrap, &QAction::triggered, this, [this] {
    toggleFlags40(kWordWrap);
    applyViewSettings(2);
  });
  BatchProgressPopupMenu->addSeparator();
  QAction* selectAll = BatchProgressPopupMenu->addAction(QStringLiteral("&Select All"));
  selectAll->setObjectName(QStringLiteral("BatchProgressPopupSelectAll"));
  connect(selectAll, &QAction::triggered, this, [this, selectAll] { TargetSelectAllClick(selectAll); });
  connect(BatchProgressPopupMenu, &QMenu::aboutToShow, this, [this] {
    PopupAutoScroll->setChecked(windowFlags.load() & kAutoScroll);
    PopupWordWrap->setChecked(jobFlags40() & kWordWrap);
  });
  setPopupMenu(progressView, BatchProgressPopupMenu);
  progressView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(progressView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    BatchProgressPopupMenu->popup(progressView->mapToGlobal(at));
  });

  // The target list's pop-up: the File menu's and Target menu's items.
  WizardPopup = new QMenu(targetListView);
  WizardPopup->setObjectName(QStringLiteral("WizardPopup"));
  for (const char* name : {"TargetProperties", "OpeninEditorFileandURLTargets1"}) WizardPopup->addAction(items_.at(name));
  WizardPopup->addSeparator();
  for (const char* name : {"TargetAddFile", "TargetAddFolder", "TargetAddURL"}) WizardPopup->addAction(items_.at(name));
  WizardPopup->addSeparator();
  WizardPopup->addAction(items_.at("OptionsAutoSize"));
  WizardPopup->addSeparator();
  WizardPopup->addAction(items_.at("TargetDelete"));
  WizardPopup->addSeparator();
  // Its own Start and (hidden) Stop items: a start from here is a pop-up start.
  WizardPopupProcessList = WizardPopup->addAction(QStringLiteral("S&tart Processing"));
  WizardPopupProcessList->setObjectName(QStringLiteral("WizardPopupProcessList"));
  WizardPopupProcessList->setStatusTip(items_.at("FileStartProcessing")->statusTip());
  connect(WizardPopupProcessList, &QAction::triggered, this, [this] { FileStartProcessingClick(StartOrigin::Popup); });
  WizardPopupStopProcessing = WizardPopup->addAction(QStringLiteral("Stop &Processing"));
  WizardPopupStopProcessing->setObjectName(QStringLiteral("WizardPopupStopProcessing"));
  WizardPopupStopProcessing->setVisible(false);
  connect(WizardPopupStopProcessing, &QAction::triggered, this, [this] { FileStopProcessingClick(); });
  targetListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(targetListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { WizardPopup->popup(targetListView->viewport()->mapToGlobal(at)); });

  // The docks' pop-up: the toolbar toggle.
  BatchWizardDockPopupMenu = new QMenu(this);
  BatchWizardDockPopupMenu->setObjectName(QStringLiteral("BatchWizardDockPopupMenu"));
  QAction* popupToolbar = BatchWizardDockPopupMenu->addAction(QStringLiteral("&Toolbar"));
  popupToolbar->setObjectName(QStringLiteral("PopupToolbar"));
  popupToolbar->setCheckable(true);
  popupToolbar->setStatusTip(QStringLiteral("Toggle whether the toolbar is visible."));
  connect(popupToolbar, &QAction::triggered, ViewToolbar, &QAction::trigger);
  connect(BatchWizardDockPopupMenu, &QMenu::aboutToShow, this,
          [popupToolbar] { popupToolbar->setChecked(jobFlags40() & kToolbarVisible); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { BatchWizardDockPopupMenu->popup(mapToGlobal(at)); });
}

bool BatchWizardWindow::showOptionsDialog(bool toolRequest) {
  return OptionsWizardClick(this, optionsDialog_, toolRequest, [this] { getJobSummaryText(nullptr, 1); });
}

MainWindow* BatchWizardWindow::mainWindow() const { return dynamic_cast<MainWindow*>(owner_.data()); }

void BatchWizardWindow::saveToolbarLayout() {
  Registry registry;
  if (!registry.openKey(kWindowKey, true)) return;
  const QByteArray layout = saveState();
  registry.writeBinaryData(kToolbarLayoutValue, std::string_view(layout.constData(), size_t(layout.size())));
}

void BatchWizardWindow::restoreToolbarLayout() {
  Registry registry;
  if (!registry.openKeyReadOnly(kWindowKey)) return;
  if (registry.getDataType(kToolbarLayoutValue) != RegistryValueType::rdBinary) return;
  const std::string bytes = registry.readBinaryData(kToolbarLayoutValue);
  restoreState(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// ==== Caption, status and views ====

void BatchWizardWindow::updateCaption(int flags) {
  EditorApplication* app = editorApplication;
  RuntimeState* state = appEngineState();
  if (!app || !state || state->shuttingDown.load() || isApplicationTerminating()) return;
  StrStoreW text(0, size_t(256));
  const BatchWizardJobOptions* options = appBatchJobOptions();
  if (!(flags & 2) && options && !options->currentListFile.isEmpty()) {
    text += options->currentListFile;
    text += u" - ";
  }
  // The program is named as the main window names it: its name and version.
  text += u"Batch Wizard - ";
  text += product::kName;
  text += u" ";
  text += product::kVersionYear;
  setWindowCaption(this, text);
}

void BatchWizardWindow::setWindowCaption(QWidget* window, const StrStoreW& text) {
  if (!window) return;
  const RuntimeState* state = appEngineState();
  const StrStoreW* name = state ? state->instanceChannelName : nullptr;
  if (name && !name->isEmpty() && name->view() != std::u16string_view(kDefaultChannelCaption))
    window->setWindowTitle(QStringLiteral("(") + qs(name->view()) + QStringLiteral(") ") + qs(text.view()));
  else
    window->setWindowTitle(qs(text.view()));
}

void BatchWizardWindow::getJobSummaryText(const StrStoreW* text, int what) {
  if (what & 1) {
    const BatchWizardJobOptions* options = appBatchJobOptions();
    StrStoreW tool(0, size_t(0));
    const int number = options ? options->tool : 0;
    if (options) options->getToolName(tool, BatchWizardJobOptions::kToolNameWithMode);
    const char* linking = (number == 1 || number == 7 || number == 8)
                              ? ((jobFlags40() & kLinkChecking) ? "Enabled" : "Disabled")
                              : "NA";
    ToolHTMLabel->setText(QStringLiteral("<b>Tool:</b> ") + qs(tool.view()).toHtmlEscaped() +
                          QStringLiteral(", <b>Link Checking:</b> ") + QString::fromLatin1(linking));
  } else if (what & 2) {
    setStatusText(text ? text->c_str() : nullptr);
  }
}

void BatchWizardWindow::setStatusText(const char16_t* text) {
  const QString shown = text && *text ? QString::fromUtf16(text) : QStringLiteral(" ");
  statusSpacer->setToolTip(shown);
  statusSpacer->setText(statusSpacer->fontMetrics().elidedText(shown, Qt::ElideRight,
                                                               std::max(statusSpacer->width(), 200)));
}

void BatchWizardWindow::showPage(int page) {
  tagged(u"2018011512: ", [&] {
    if (page == kTargetPage) {
      BatchWizardPageControl->setCurrentWidget(TargetSheet);
      setFocusIfAllowed(targetListView);
    } else if (page == kProgressPage) {
      BatchWizardPageControl->setCurrentWidget(BatchProgressSheet);
    }
  });
}

void BatchWizardWindow::applyViewSettings(int what) {
  if (what == 1) what = 2 | 4 | 8;
  const uint32_t flags = jobFlags40();
  if (what & 2) progressView->setWrapMode((flags & kWordWrap) ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  if ((what & 8) && appBatchJobOptions()) BatchWizardToolbar->setVisible(flags & kToolbarVisible);
}

void BatchWizardWindow::autoSizeColumns(int mode) {
  const int n = targetListView->columnCount();
  if (mode & 4) {
    while (int(columnWidths.count) < n) columnWidths.add(-1);
    for (int i = 0; i < n; ++i) columnWidths[i] = targetListView->columnWidth(i);
    return;
  }
  if (mode & 2) mode = (jobFlags40() & kAutoSizeColumns) ? 1 : 8;
  for (int i = 0; i < n; ++i) {
    int& stored = columnWidths[i];
    if (targetListView->columnWidth(i) > 0) stored = targetListView->columnWidth(i);
    if (mode & 1)
      targetListView->resizeColumnToContents(i);
    else if (mode & 8)
      targetListView->setColumnWidth(i, stored);
  }
}

// ==== Life beside the main window ====

bool BatchWizardWindow::confirmClose() {
  if (isBusy()) return false;
  return promptSaveTargetList() != 1;
}

void BatchWizardWindow::closeEvent(QCloseEvent* event) {
  if (isBusy()) {
    // A close while a job runs is refused, and says why.
    event->ignore();
    showMessageBox(this,
                   u"The Batch Wizard cannot be closed while a job is running. Stop the job first (File > Stop "
                   u"Processing, F7) and close the window once it has stopped.",
                   u"Orvane: Batch Wizard Job Running", mb::kInformationBox, u"A job is running.", nullptr);
    return;
  }
  if (confirmClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void BatchWizardWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  showStatusText(0x01);
  getJobSummaryText(nullptr, 1);
}

void BatchWizardWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) applyViewSettings(8);
  // Minimising the window while a job runs takes the (disabled) main window down with it.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && isBusy())
    if (MainWindow* main = mainWindow(); main && !main->isMinimized()) main->showMinimized();
}

void BatchWizardWindow::exitProgram() { hide(); }

bool BatchWizardWindow::targetListPresent() const { return currentBatchTargetList() != nullptr; }

bool BatchWizardWindow::targetListUnsaved() const {
  const BatchWizardTargetList* list = currentBatchTargetList();
  return list && !list->saved;
}

// ==== Target-list files ====

bool BatchWizardWindow::chooseTargetListFile(bool save, const TargetListDialogSetup& setup, std::u16string& name) {
  MainWindow* main = mainWindow();
  if (!main || !main->windowTabs().fileChooser) return false;
  QFileDialog* dialog = save ? main->SaveDialog : main->windowTabs().openDialog;
  FileDialogSetup dialogSetup;
  dialogSetup.title = setup.title;
  dialogSetup.nameFilters = {QStringLiteral("Batch Wizard Target List (*.lst)"), QStringLiteral("All Files (*)")};
  dialogSetup.filterIndex = 1;
  if (!setup.path.empty()) {
    const size_t slash = setup.path.rfind(u'/');
    dialogSetup.fileName = slash == std::u16string::npos ? setup.path : setup.path.substr(slash + 1);
    dialogSetup.folder = slash == std::u16string::npos ? std::u16string() : setup.path.substr(0, slash == 0 ? 1 : slash);
    if (dialog) setupFileDialog(dialog, StrStoreW(setup.path), 0);
  } else {
    dialogSetup.folder = setup.folder;
  }
  FileDialogAnswer answer;
  // An exit while the dialog is open destroys this window: that counts as cancelled.
  const QPointer<BatchWizardWindow> alive(this);
  const bool chosen = save ? main->windowTabs().fileChooser->chooseSave(dialog, dialogSetup, answer)
                           : main->windowTabs().fileChooser->chooseOpen(dialog, dialogSetup, answer);
  if (!alive || !chosen || answer.files.empty()) return false;
  name = answer.files.front();
  return true;
}

int BatchWizardWindow::promptSaveTargetList() {
  BatchWizardTargetList* list = wizardTargets();
  if (!list || list->saved) return 0;
  show();
  raise();
  MessageBoxRequest request;
  request.setUnsavedChangesFooter(1);
  request.addButton(u"&Save");
  request.addButton(u"Do&n't Save");
  request.flags |= MessageBoxRequest::kAddCancel | MessageBoxRequest::kRemoveOk;
  // An exit while the box or the save dialog is open destroys this window: that counts as
  // cancelled.
  const QPointer<BatchWizardWindow> alive(this);
  const int answer =
      showMessageBox(this, nullptr, u"Orvane: Save Batch Wizard Target List?",
                     mb::kIconQuestion | mb::kSetForeground, u"Save the Batch Wizard target list?", &request);
  if (!alive) return 1;
  if (answer == mb::kIdFirstCustom + 1) return 0;
  if (answer != mb::kIdFirstCustom) return 1;
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options) return 1;
  const int saved = list->saveTargetListAs(options->currentListFile, 5);
  if (!alive) return 1;
  updateCaption(0);
  return saved == 0 ? 0 : 1;
}

int BatchWizardWindow::openTargetList(const StrStoreW* path, int flags) {
  if (isBusy()) return -3;
  BatchWizardJobOptions* options = appBatchJobOptions();
  BatchWizardTargetList* list = wizardTargets();
  if (!options || !list) return 1;
  if (flags & 2) {
    if (windowFlags.fetch_or(kLastListReopened) & kLastListReopened) return -2;
    options->currentListFile = options->listToReopen;
    if (options->currentListFile.isEmpty()) return 1;
  }
  if ((flags & 4) && (!path || path->isEmpty())) return 1;
  if (promptSaveTargetList() == 1) return 1;
  // An exit while the open dialog or a box is open destroys this window: nothing of it is touched
  // afterwards.
  const QPointer<BatchWizardWindow> alive(this);
  int opened, result = 0;
  if (flags & 4) {
    StrStoreW given(*path);
    opened = list->openTargetListFile(given, targetListView, 1);
    if (!alive) return 1;
    options->currentListFile.setString(opened == 0 ? given.c_str() : u"");
    if (opened != 0) result = -1;
  } else {
    opened = list->openTargetListFile(options->currentListFile, targetListView, (flags & 2) ? 1 : 2);
    if (!alive) return 1;
  }
  if (opened == 0) {
    recentListAdded(options->currentListFile);
    targetListView->refillTargetList(list->targets, 1);
    autoSizeColumns(2);
  }
  updateCaption(0);
  showStatusText(0x01);
  getJobSummaryText(nullptr, 1);
  transferTargetListOptions(0);
  return result;
}

void BatchWizardWindow::recentListAdded(const StrStoreW& name) {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options || name.isEmpty()) return;
  options->recentLists.addStringEx2(&name, StringArrayStoreW::kPtrStore, nullptr, StringArrayStoreW::kAddMostRecent);
  rebuildRecentListsMenu(&options->recentLists);
}

void BatchWizardWindow::FileNewClick() {
  if (isBusy() || promptSaveTargetList() == 1) return;
  setCurrentTargetListOptions(nullptr);
  BatchWizardTargetList* list = wizardTargets();
  list->clearTargets(targetListView);
  if (BatchWizardJobOptions* options = appBatchJobOptions()) options->currentListFile.setString(u"");
  list->saved = true;
  setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
  transferTargetListOptions(1);
  targetListView->refillTargetList(list->targets, 1);
  updateCaption(0);
  showStatusText(0x01);
}

void BatchWizardWindow::FileOpenClick() { openTargetList(nullptr, 1); }

void BatchWizardWindow::FileSaveClick() {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options || isBusy()) return;
  // An exit while the save dialog or a box is open destroys this window: nothing of it is touched
  // afterwards.
  const QPointer<BatchWizardWindow> alive(this);
  const int saved = wizardTargets()->saveTargetListAs(options->currentListFile, 5);
  if (!alive) return;
  if (saved == 0) {
    recentListAdded(options->currentListFile);
    showStatusText(0x08);
  }
  updateCaption(0);
}

void BatchWizardWindow::FileSaveAsClick() {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options || isBusy()) return;
  const QPointer<BatchWizardWindow> alive(this);  // as in FileSaveClick
  const int saved = wizardTargets()->saveTargetListAs(options->currentListFile, 6);
  if (!alive) return;
  if (saved == 0) {
    recentListAdded(options->currentListFile);
    showStatusText(0x08);
  }
  updateCaption(0);
}

// ==== The job's display ====

void BatchWizardWindow::showStatusText(unsigned flags) {
  tagged(u"2018011501: ", [&] {
    StrStoreW text(0, size_t(128));
    if (flags & 0x01) {
      const uint32_t count = wizardTargets() ? wizardTargets()->targets.inarray : 0;
      BatchWizardPageControl->setTabText(BatchWizardPageControl->indexOf(TargetSheet),
                                         QStringLiteral("Target List (%1)").arg(count));
      text += decimal(count).c_str();
      text += pluralizeWord(u" target", int(count));
      text += u".";
    } else if (flags & 0x02) {
      text += u"Processing targets... please wait...";
      BatchProgressBar->setValue(BatchProgressBar->value());
    } else if (flags & 0x04) {
      // A run that ended shows its whole bar: a bar back at 0 would read as a run that never went.
      text += u"Processing complete.";
      BatchProgressBar->setValue(100);
    } else if (flags & 0x08) {
      text += u"Target list saved.";
    } else if (flags & 0x10) {
      text += u"Aborting target list processing... please wait...";
    } else if (flags & BatchJob::kStatusStopped) {
      // The bar stays where the run stopped.
      text += u"Processing stopped.";
    } else if (flags & BatchJob::kStatusEndedWithFailure) {
      // The run's closing line, also shown in the status bar, says what failed.
      BatchProgressBar->setValue(100);
    }
    if (!text.isEmpty()) setStatusText(text.c_str());
  });
}

void BatchWizardWindow::setOverallProgress(int value, unsigned flags) {
  const int percent = chosenPercent(value, flags, BatchProgressBar->value());
  if (percent >= 0) BatchProgressBar->setValue(std::min(percent, 100));
  if (flags & 0x10) return;
  if (percent > 99) {
    updateCaption(0);
    return;
  }
  setWindowCaption(this, StrStoreW(u"Overall: " + decimal(percent) + u"% Complete"));
}

void BatchWizardWindow::showProgressCaption(int value, int count, int total, unsigned flags) {
  BatchJob* job = currentJob_.load();
  if (!job) return;
  const int percent = chosenPercent(value, flags, BatchProgressBar->value());
  if (percent >= 0) BatchProgressBar->setValue(std::min(percent, 100));
  if (flags & 0x10) return;
  std::u16string text;
  const uint32_t control = jobControlWord.load();
  if (flags & BatchJob::kProgressStopped) {
    text = u"Processing stopped after " + decimal(count) + u" of " + decimal(total) +
           (total == 1 ? u" target" : u" targets");
    progressStatusText.setString(text.c_str());
    setWindowCaption(this, progressStatusText);
    return;
  }
  if (flags & 0x80) {
    if (count == 0) return;
    text = u"Report Pages: " + decimal(static_cast<long long>(double(value) / count * 100.0)) + u"% [" +
           decimal(value) + u"<>" + decimal(count) + u"]";
    if (control & job_control::kPaused) text += u" (Paused)";
    progressStatusText.setString(text.c_str());
    setWindowCaption(this, progressStatusText);
    return;
  }
  if (percent > 99) {
    updateCaption(0);
    return;
  }
  if (!(flags & 0x40)) {
    if (flags & 0x20)
      text = u"Overall: " + decimal(percent) + u"% [" + decimal(count) + u"<>" + decimal(total) + u"]";
    else
      text = u"Overall: " + decimal(percent) + u"% Complete";
  }
  if (job->linkCheckSwitch() != 0) {
    const uint64_t now = tickCount ? tickCount() : steadyMilliseconds();
    if ((now - lastLinkPollTick) / 1000.0 > 5.0) {
      lastLinkPollTick = now;
      if (QEL.QELGetInteger3EZ) {
        const int32_t total = QEL.QELGetInteger3EZ(16001);
        const int32_t checked = QEL.QELGetInteger3EZ(16012);
        if (total >= 0) linkCheckTotal = total;
        if (checked >= 0) linksChecked = checked;
      }
    }
    if (linkCheckTotal > 0 && linksChecked >= 0) {
      if (!text.empty()) text += u"; ";
      text += u"Links: " + decimal(static_cast<long long>(double(linksChecked) / linkCheckTotal * 100.0)) + u"% [" +
              decimal(linksChecked) + u"<>" + decimal(linkCheckTotal) + u"]";
    }
  }
  if ((control & job_control::kPaused) && !(control & job_control::kLinkChecking)) text += u" (Paused)";
  progressStatusText.setString(text.c_str());
  setWindowCaption(this, progressStatusText);
}

void BatchWizardWindow::prepareProgressLine(const char16_t*& text, unsigned flags) {
  if (!text) text = u"No message.";
  if (flags & 0x0800) {
    userMessageText.setString(u"User: ");
    userMessageText += text;
    text = userMessageText.c_str();
  }
}

void BatchWizardWindow::appendProgressLine(const char16_t* text, unsigned flags) {
  if (flags & 0x0020) return;
  tagged(u"2018011505: ", [&] {
    prepareProgressLine(text, flags);
    if (flags & 0x0100) setStatusText(text);
    EditDocument& log = *BatchProgressEditDocument;
    int line = -1;
    if (flags & 0x0008) {
      for (int i = log.linesCount() - 1; i >= 0; --i) {
        const std::u16string existing = log.lineText(i);
        if (existing.empty()) continue;
        if (containsNoCase(existing, u"% complete")) line = i;
        break;
      }
    }
    log.setReadOnly(false);
    if (line >= 0) {
      int start = 0, length = 0;
      log.getLine(line, &start, &length);
      log.deleteRange(start, length);
      log.insert(start, text);
    } else {
      // A document that holds one empty line (a cleared log) takes the first line in its place.
      if (log.linesCount() == 1 && log.lineText(0).empty() && log.charsCount() == 0)
        log.insert(0, text);
      else
        log.appendLine(text);
      line = log.linesCount() - 1;
    }
    log.setReadOnly(true);
    if (flags & 0x0002) {
      markLine(line, kImportantLine);
      flags |= 0x0400;
    } else if (flags & 0x1000) {
      markLine(line, kHighlightedLine);
    }
    if ((flags & 0x0400) && !(flags & 0x0040))
      if (BatchJob* job = currentJob_.load()) job->collectImportantLine(StrStoreW(text), flags);
  });
  if ((flags & 0x0080) && !(flags & 0x0200)) {
    try {
      editScrollToEnd(progressView);
    } catch (const Exception&) {
    }
  }
}

void BatchWizardWindow::markLine(int line, int kind) {
  // One mark per line: a mark made earlier on this line gives way.
  while (EditMark* old = progressMarkers->lastLineMark(line)) progressMarkers->remove(old);
  if (EditMark* mark = progressMarkers->addLineMark(line)) mark->setData(kind);
  refreshLineAttributes(progressView);
}

int BatchWizardWindow::lineKind(int line) const {
  const EditMark* mark = progressMarkers ? progressMarkers->lastLineMark(line) : nullptr;
  return mark ? int(mark->data()) : 0;
}

void BatchWizardWindow::runOnMainThread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(this, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void BatchWizardWindow::updateFromJob(BatchJob& job) {
  if (currentJob_.load() != &job || !(windowFlags.load() & kJobRunning)) return;
  tagged(u"2018011503: ", [&] {
    if (job.jobFlags.load() & BatchJob::kPassesRunning) {
      const uint32_t running = job.temporaryTargets ? job.temporaryTargets->inarray : 0;
      uint32_t total = running + (job.pendingTargets ? job.pendingTargets->inarray : 0);
      if ((job.tool == 1 || job.tool == 7 || job.tool == 8) && total > job.targetLimit)
        total = std::max(job.targetLimit, running);
      if (total != 0) {
        const uint32_t done = job.processedTargetCount.load();
        const int percent = int(job.processingPercentRange * (double(done) / total) + 15.0);
        showProgressCaption(percent, int(done), int(total), 0x24);
      }
    } else if (job.progressChanged.exchange(false)) {
      showProgressCaption(job.progressValues[0].load(), job.progressValues[1].load(), job.progressValues[2].load(),
                          unsigned(job.progressValues[3].load()));
    }
    if (job.stageChanged.exchange(false)) setOverallProgress(job.stagePercent.load(), unsigned(job.stage.load()));
    if (job.statusTextChanged.exchange(false)) showStatusText(unsigned(job.statusText.load()));
    if (job.pendingLineCount.load() > 0) {
      tagged(u"2018011504: ", [&] {
        BatchProgressEditDocument->beginCompoundEdit();
        try {
          job.takePendingLines([this](const StrStoreW& text, uint32_t flags) { appendProgressLine(text.c_str(), flags); });
          EditDocument& log = *BatchProgressEditDocument;
          if (log.linesCount() > kMaxLogLines) {
            int start = 0;
            log.getLine(kTrimLines, &start, nullptr);
            log.setReadOnly(false);
            log.deleteRange(0, start);
            log.setReadOnly(true);
            appendProgressLine(u"Deleted first 1000 lines of progress history.", 0x01);
          }
        } catch (...) {
          BatchProgressEditDocument->endCompoundEdit();
          throw;
        }
        BatchProgressEditDocument->endCompoundEdit();
      });
      if (windowFlags.load() & kAutoScroll) {
        try {
          editScrollToEnd(progressView);
        } catch (const Exception&) {
        }
      }
    }
  });
}

void BatchWizardWindow::sortTargetList() { targetListView->sortTargetList(-1, 0); }

void BatchWizardWindow::refillTargetList() { targetListView->refillTargetList(wizardTargets()->targets, 1); }

// ==== Free functions ====

void updateWindowShowState(QWidget*) {}

void restoreWindow(QWidget* form, int flags) { restoreMinimizedWindow(form, flags & 1); }

void releaseEditorMarkers(EditDocument* document, EditMarks*& marks) {
  if (document && marks) document->destroyMarks(marks);
  marks = nullptr;
}

void installBatchWizardWindow() {
  setBatchWizardWindowFactory([](QWidget* owner) -> BatchWizardWindowInterface* {
    try {
      return new BatchWizardWindow(owner);
    } catch (const std::exception&) {
      return nullptr;
    }
  });
}

void tagged(const char16_t* tag, const std::function<void()>& body) {
  try {
    body();
  } catch (const Exception& failure) {
    StrStoreW text(tag);
    text.appendObjectText(failure);
    throw Exception(text.view());
  }
}
