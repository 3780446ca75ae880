// The Batch Wizard window's target commands (selection commands, delete, select all, properties,
// double click and keys, the pop-up menus, the forwarded Options entries), adding file, folder and
// URL targets, the Recent Lists submenu, Close List, Reopen Last Report and files dropped on the
// window.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/cursorguard.h"
#include "app/dropcopy.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/filedialogs.h"
#include "app/filetypes.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "app/tips.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/childdialog.h"
#include "batch/ui/targetlistview.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "core/charclass.h"
#include "core/exceptions.h"
#include "core/strcut.h"
#include "core/strsearch.h"
#include "document/editview.h"
#include "document/webrequest.h"
#include "editor/filechooser.h"
#include "editor/files/filecommands.h"
#include "editor/idletasks.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/options/optionscommands.h"
#include "platform/registry.h"
#include "web/openfromwebdialog.h"

namespace {

constexpr const char16_t* kRecentListsKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard\\Reopen";
constexpr int kRecentListSlots = 15;
constexpr int32_t kOfflineSet = 1004;
constexpr uint32_t kOfflineMask = 0x20000;
constexpr uint32_t kHttpsTipBit = 0x8000;
constexpr int32_t kEngineOpenFile = 35001;
// File types whose extensions make the Add File(s) filters.
constexpr int32_t kHtmlType = 1;
constexpr int32_t kCssType = 11;
constexpr int32_t kJavaScriptType = 13;

QString qs(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

BatchWizardTargetList* targetList() { return ensureBatchTargetList(); }

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The targets of the selected rows, in the list's order.
std::vector<BatchTarget*> selectedTargets(TargetListView* view) {
  std::vector<BatchTarget*> out;
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    auto* row = static_cast<TargetRowItem*>(view->topLevelItem(i));
    if (row && row->isSelected() && row->target) out.push_back(row->target);
  }
  return out;
}

int selectedRowCount(TargetListView* view) {
  int count = 0;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (view->topLevelItem(i)->isSelected()) ++count;
  return count;
}

int firstSelectedRow(TargetListView* view) {
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (view->topLevelItem(i)->isSelected()) return i;
  return -1;
}

// The position of target in the list's array, found by identity (an equal target may be another).
int indexOfTarget(const BatchWizardTargetList& list, const BatchTarget* target) {
  for (uint32_t i = 0; i < list.targets.inarray; ++i)
    if (list.targets.items[i] == target) return int(i);
  return -1;
}

// The column the view is sorted by: the first column bit of the sort word.
uint32_t sortColumnBit() {
  const BatchWizardJobOptions* options = appBatchJobOptions();
  const uint32_t word = options ? options->sortWord : 0x21;
  for (uint32_t bit = 0x02; bit <= 0x20; bit <<= 1)
    if (word & bit) return bit;
  return 0;
}

bool fileExists(const StrStoreW& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(qs(path.view()));
  return info.exists() && info.isFile();
}

// The comma-separated extensions of the first entry of a file type, as "ext;*.ext;*.ext".
std::u16string extensionPattern(int32_t fileType) {
  RuntimeState* state = appEngineState();
  const char16_t* list = state ? findFileTypeEntryFrom(state->fileTypes, 1, fileType, 0) : nullptr;
  std::u16string out;
  for (const char16_t* c = list; c && *c; ++c) {
    if (*c == u',')
      out += u";*.";
    else
      out += *c;
  }
  return out;
}

}  // namespace

// ==== Wiring ====

void BatchWizardWindow::connectTargetCommands() {
  connect(targetListView, &QTreeWidget::itemDoubleClicked, this, [this] { TargetListViewDblClick(); });
  targetListView->installEventFilter(this);
  // The view sorts by the clicked column itself; the count follows.
  connect(targetListView->header(), &QHeaderView::sectionClicked, this, [this] { showStatusText(0x01); });

  // The list's pop-up: the Selection and All Targets submenus in front of its items.
  if (QAction* selection = findChild<QAction*>(QStringLiteral("TargetSelection"))) {
    QAction* first = WizardPopup->actions().value(0);
    WizardPopup->insertAction(first, selection);
    if (QAction* all = findChild<QAction*>(QStringLiteral("AllTargets1"))) WizardPopup->insertAction(first, all);
    WizardPopup->insertSeparator(first);
  }
  // The pop-up's enabled states follow the selection while it is open; the menu bar's items get
  // their own states back when it closes.
  auto before = std::make_shared<std::vector<std::pair<QPointer<QAction>, bool>>>();
  connect(WizardPopup, &QMenu::aboutToShow, this, [this, before] {
    before->clear();
    for (const char* name : {"TargetProperties", "TargetDelete", "OpeninEditorFileandURLTargets1", "TargetSelection"})
      if (QAction* a = item(name)) before->emplace_back(a, a->isEnabled());
    WizardPopupPopup();
  });
  connect(WizardPopup, &QMenu::aboutToHide, this, [before] {
    for (auto& [action, enabled] : *before)
      if (action) action->setEnabled(enabled);
    before->clear();
  });
  if (QMenu* target = findChild<QMenu*>(QStringLiteral("MainTargetSubmenu")))
    connect(target, &QMenu::aboutToShow, this, [this] { TargetPopup(); });
  if (QMenu* options = findChild<QMenu*>(QStringLiteral("MainOptionsSubmenu")))
    connect(options, &QMenu::aboutToShow, this, [this] { OptionsPopup(); });
  if (QAction* offline = item("OptionsOfflineMode")) offline->setCheckable(true);

  FileRecentLists->menuAction()->setEnabled(true);
  loadRecentLists();
}

bool BatchWizardWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == targetListView && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      TargetListViewDblClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ==== Selection commands ====

bool BatchWizardWindow::applyToSelectedTargets(int mode) {
  const std::vector<BatchTarget*> targets = selectedTargets(targetListView);
  if (targets.empty()) return false;
  MainWindow* main = mainWindow();
  if ((mode & kOpenInEditor) && main && main->isMinimized()) restoreWindow(main, 1);
  bool changed = false, processChanged = false, flagsChanged = false;
  for (BatchTarget* t : targets) {
    const uint32_t kind = t->flags & BatchTarget::kKindMask;
    if (mode & kHasOpenable) {
      if (kind == BatchTarget::kFile || kind == BatchTarget::kUrl) return true;
      continue;
    }
    auto setBit = [&](uint32_t bit, bool on, unsigned cell, bool& which) {
      if (bool(t->flags & bit) != on) {
        t->flags = on ? (t->flags | bit) : (t->flags & ~bit);
        changed = which = true;
      }
      targetListView->updateListItem(t, cell);
    };
    if (mode & (kSetNFlag | kClearNFlag))
      setBit(BatchTarget::kNeverValidate, mode & kSetNFlag, TargetListView::kFlagsCell, flagsChanged);
    if ((mode & kOpenInEditor) && main) {
      if (kind == BatchTarget::kFile) {
        NewFileTabRequest request;
        request.hasFileName = true;
        request.fileName = t->text.toU16String();
        main->AddNewFileTab(request);
      } else if (kind == BatchTarget::kUrl) {
        // A copy of the target's request options downloads into a file of its own.
        WebRequest fallback;
        WebRequest* request = t->requestOptions.get();
        if (!request) {
          fallback.url = t->text;
          request = &fallback;
        }
        main->fileCommands().startOpenFromWeb(request, u"QELBatchWizardOpenURL", 2);
      }
    }
    if (mode & (kSetProcess | kClearProcess))
      setBit(BatchTarget::kProcess, mode & kSetProcess, TargetListView::kProcCell, processChanged);
    if ((mode & (kSetIFlag | kClearIFlag)) && kind == BatchTarget::kFolder)
      setBit(BatchTarget::kIncludeSubfolders, mode & kSetIFlag, TargetListView::kFlagsCell, flagsChanged);
  }
  if (changed) {
    targetList()->saved = false;
    const uint32_t column = sortColumnBit();
    if ((column == 0x04 && processChanged) || (column == 0x08 && flagsChanged)) targetListView->sortTargetList(-1, 0);
  }
  return false;
}

void BatchWizardWindow::setProcessForAllTargets(int mode) {
  BatchWizardTargetList* list = targetList();
  const bool on = mode == 1;
  bool changed = false;
  for (uint32_t i = 0; i < list->targets.inarray; ++i) {
    BatchTarget* t = list->targets.items[i];
    if (!t || bool(t->flags & BatchTarget::kProcess) == on) continue;
    t->flags = on ? (t->flags | BatchTarget::kProcess) : (t->flags & ~BatchTarget::kProcess);
    targetListView->updateListItem(t, TargetListView::kProcCell);
    changed = true;
  }
  if (!changed) return;
  list->saved = false;
  if (sortColumnBit() == 0x04) targetListView->sortTargetList(-1, 0);
}

// ==== Delete, select all, properties ====

void BatchWizardWindow::TargetDeleteClick() {
  if (BatchWizardPageControl->currentWidget() != TargetSheet) return;
  const int count = selectedRowCount(targetListView);
  if (count < 1) {
    showMessageBox(this, u"You must first select the targets to delete.",
                   u"Orvane: First Select Targets to Delete", mb::kErrorBox,
                   u"Please select targets to delete.", nullptr);
    return;
  }
  MessageBoxRequest request;
  request.setFooterWarning(u"This operation cannot be undone.", 0);
  request.addButton(u"&Delete");
  request.addButton(u"Do&n't Delete");
  std::u16string content, caption, instruction;
  if (count == 1) {
    content = u"Are you sure that you want to delete the selected target?";
    caption = u"Orvane: Delete Target?";
    instruction = u"Delete the selected target?";
  } else {
    const std::u16string n = decimal(count);
    content = u"Are you sure that you want to delete the " + n + u" selected targets? This operation cannot be undone.";
    caption = u"Orvane: Delete " + n + u" Selected Targets?";
    instruction = u"Delete the " + n + u" selected targets?";
  }
  const QPointer<BatchWizardWindow> alive(this);
  const int answer = showMessageBox(this, content.c_str(), caption.c_str(),
                                    mb::kIconQuestion | mb::kSetForeground, instruction.c_str(), &request);
  if (!alive || answer != mb::kIdFirstCustom) return;

  const int first = firstSelectedRow(targetListView);
  BatchWizardTargetList* list = targetList();
  for (BatchTarget* t : selectedTargets(targetListView)) {
    list->saved = false;
    const int at = indexOfTarget(*list, t);
    if (at >= 0) list->targets.removeAt(uint32_t(at));  // destroying the target removes its row
  }
  const int rows = targetListView->topLevelItemCount();
  targetListView->clearSelection();
  if (rows > 0) {
    QTreeWidgetItem* row = targetListView->topLevelItem(first < rows ? first : rows - 1);
    row->setSelected(true);
    targetListView->setCurrentItem(row);
  }
  showStatusText(0x01);
}

void BatchWizardWindow::TargetSelectAllClick(QObject* sender) {
  if (BatchWizardPageControl->currentWidget() == BatchProgressSheet ||
      (sender && sender->objectName() == QStringLiteral("BatchProgressPopupSelectAll"))) {
    progressView->selectAll(true);
    return;
  }
  showPage(kTargetPage);
  targetListView->selectAll();
}

void BatchWizardWindow::WizardPopupPropertiesClick() {
  const std::vector<BatchTarget*> targets = selectedTargets(targetListView);
  if (targets.empty()) {
    showMessageBox(
        this, u"There are no selected targets. Please select a target before trying to view its properties.",
        u"Orvane: No Selected Targets", mb::kInformationBox, u"Please select a target.", nullptr);
    return;
  }
  editTargetProperties(targets.front(), 0);
}

void BatchWizardWindow::TargetListViewDblClick() {
  if (BatchWizardJobOptions* options = appBatchJobOptions(); options && (options->Flags40.load() & kDoubleClickOpens))
    applyToSelectedTargets(kOpenInEditor);
  else
    WizardPopupPropertiesClick();
}

int BatchWizardWindow::editTargetProperties(BatchTarget* target, int flags) {
  if (!target) return 1;
  // An exit while a box or the dialog is open destroys this window and its dialog: that counts
  // as cancelled, and nothing of theirs is touched afterwards.
  const QPointer<BatchWizardWindow> alive(this);
  bool spider = false;
  if ((flags & 3) == 3) {
    MessageBoxRequest request;
    request.setFooterInfo(
        u"NOTE: This does not affect link checking which can be disabled or enabled separately (in the Batch Wizard "
        u"Options, 'Tool to Use' page).",
        0);
    const int answer = showMessageBox(
        this,
        u"If yes then we'll automatically enable the 'Follow links' option for you in the next dialog box.",
        u"Orvane: Spider (Crawl) Target?", mb::kQuestionBox, u"Do you want to spider (crawl) this target?",
        &request);
    if (!alive || answer == mb::kIdCancel) return 1;
    spider = answer == mb::kIdYes;
  }
  if (!propertiesDialog) {
    try {
      propertiesDialog = new TargetPropertiesDialog(this);
    } catch (const std::exception&) {
      return -2;
    }
  } else if (EditorSettings* settings = appSettings()) {
    centerWindowOnOwner(settings->BatchWizardPropertiesFormPosition, propertiesDialog);
  }
  if (flags & 1) {
    propertiesDialog->showRequest |= TargetPropertiesDialog::kOpenFollowLinks;
    if (spider) propertiesDialog->showRequest |= TargetPropertiesDialog::kFollowLinksOn;
  }
  propertiesDialog->editedTarget = target;
  const int result = propertiesDialog->exec();
  if (!alive || !propertiesDialog) return 1;
  propertiesDialog->editedTarget = nullptr;
  if (result != QDialog::Accepted) return 1;
  if (propertiesDialog->targetChanged) {
    // Its text may have changed: it goes back in at its sorted place.
    BatchWizardTargetList* list = targetList();
    const int at = indexOfTarget(*list, target);
    if (at >= 0) {
      list->targets.ownsItems = false;
      list->targets.removeAt(uint32_t(at));
      list->targets.ownsItems = true;
      list->targets.add(target, compareTargetEntries);
      targetListView->updateListItem(target, TargetListView::kRefresh | TargetListView::kSort);
      list->saved = false;
    }
  }
  return 0;
}

bool BatchWizardWindow::editTargetProperties(BatchTarget& target) {
  // A new URL target being added: asked to spider, then its properties; Cancel drops it.
  return editTargetProperties(&target, 3) != 1;
}

QWidget* BatchWizardWindow::propertiesDialogWidget() { return propertiesDialog; }

void BatchWizardWindow::openOptionsDialog() { showOptionsDialog(false); }

// ==== Pop-up menus and forwarded entries ====

void BatchWizardWindow::WizardPopupPopup() {
  const bool selected = selectedRowCount(targetListView) > 0;
  for (const char* name : {"TargetProperties", "TargetDelete"})
    if (QAction* a = item(name)) a->setEnabled(selected);
  if (QAction* selection = findChild<QAction*>(QStringLiteral("TargetSelection"))) selection->setEnabled(selected);
  if (QAction* open = item("OpeninEditorFileandURLTargets1")) open->setEnabled(applyToSelectedTargets(kHasOpenable));
}

void BatchWizardWindow::TargetPopup() {
  QAction* selectAll = item("TargetSelectAll");
  if (!selectAll) return;
  const bool log = BatchWizardPageControl->currentWidget() == BatchProgressSheet;
  selectAll->setText(log ? QStringLiteral("&Select All") : QStringLiteral("&Select All Targets"));
  const QString hint = log ? QStringLiteral("Select all text. (Ctrl+A)") : QStringLiteral("Select all targets. (Ctrl+A)");
  selectAll->setStatusTip(hint);
  selectAll->setToolTip(hint);
}

void BatchWizardWindow::OptionsOfflineModeClick() {
  QAction* offline = item("OptionsOfflineMode");
  if (MainWindow* main = mainWindow()) main->optionsCommands().toggleOfflineMode();
  if (offline) offline->setChecked(engineOptionFlag(kOfflineSet, kOfflineMask) > 0);
}

void BatchWizardWindow::OptionsPopup() {
  if (MainWindow* main = mainWindow()) main->optionsCommands().updateOptionsMenu();
  if (QAction* offline = item("OptionsOfflineMode")) offline->setChecked(engineOptionFlag(kOfflineSet, kOfflineMask) > 0);
}

void BatchWizardWindow::OptionsZarerizuzEngineOptionsClick() {
  openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), 4);
}

void BatchWizardWindow::OptionsHTMLConfigurationEditorClick() {
  openConfigurationEditor(item("OptionsHTMLConfigurationEditor"), 4, 1);
}

// ==== Adding targets ====

StrStoreW BatchWizardWindow::addFilesFilterText() {
  std::u16string text = u"All Files (*.*)|*.*";
  text += u"|CSS Documents (*.css)|*." + extensionPattern(kCssType);
  text += u"|HTML Parsed Documents (*.htm,*.html,*.asp,*.php,more)|*." + extensionPattern(kHtmlType);
  text += u"|JavaScript Documents (*.js)|*." + extensionPattern(kJavaScriptType);
  return StrStoreW(text);
}

void BatchWizardWindow::TargetAddFileClick() {
  MainWindow* main = mainWindow();
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (main && main->windowTabs().fileChooser && options) {
    FileDialogSetup setup;
    setup.title = u"Select File Targets to Add";
    setup.nameFilters = fileDialogNameFilters(addFilesFilterText());
    setup.filterIndex = 3;
    setup.folder = options->lastAddFilesFolder.toU16String();
    setup.multiple = true;
    FileDialogAnswer answer;
    // An exit while the dialog is open destroys this window.
    const QPointer<BatchWizardWindow> alive(this);
    const bool chosen = main->windowTabs().fileChooser->chooseOpen(main->windowTabs().openDialog, setup, answer);
    if (!alive) return;
    if (chosen && !answer.files.empty()) {
      const std::u16string& first = answer.files.front();
      const size_t slash = first.rfind(u'/');
      if (slash != std::u16string::npos) options->lastAddFilesFolder.setString(first.substr(0, slash ? slash : 1).c_str());
      BatchWizardTargetList* list = targetList();
      targetListView->beginUpdate();
      try {
        for (const std::u16string& file : answer.files)
          BatchJob::addTargetChecked(nullptr, list, file.c_str(), 0x409);
      } catch (...) {
        targetListView->endUpdate();
        throw;
      }
      targetListView->endUpdate();
      targetListView->sortTargetList(-1, 0);
    }
  }
  showStatusText(0x01);
}

void BatchWizardWindow::TargetAddFolderClick() {
  MainWindow* main = mainWindow();
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (main && main->windowTabs().fileChooser && options) {
    FileDialogSetup setup;
    setup.title = u"Select Folder Target to Add";
    setup.folder = options->lastAddFolderFolder.toU16String();
    std::u16string folder;
    const QPointer<BatchWizardWindow> alive(this);
    const bool chosen = main->windowTabs().fileChooser->chooseFolder(this, setup, folder);
    if (!alive) return;
    if (chosen && !folder.empty()) {
      options->lastAddFolderFolder.setString(folder.c_str());
      BatchJob::addTargetChecked(nullptr, targetList(), folder.c_str(), 0x610);
    }
  }
  showStatusText(0x01);
}

void BatchWizardWindow::TargetAddURLClick() {
  // The dialog's window takes this window as its parent while it is made.
  RuntimeState* state = appEngineState();
  if (state) state->nextDialogParent = this;
  // The dialog is this window's child: an exit while it is open destroys both, so each is only
  // touched afterwards while it still exists.
  const QPointer<BatchWizardWindow> alive(this);
  QPointer<OpenFromWebDialog> dialog;
  try {
    dialog = new OpenFromWebDialog(this);
  } catch (const std::exception&) {
  }
  if (state) state->nextDialogParent = nullptr;
  if (!dialog) throw Exception(u"TBatchWizardForm::TargetAddURLClick(): can't create form");
  const DeleteChildDialogOnExit<OpenFromWebDialog> release{dialog};
  dialog->modeFlags = OpenFromWebDialog::kBatchWizardMode;
  const int result = dialog->exec();
  if (!alive || !dialog) return;
  if (result == QDialog::Accepted) {
    if (std::unique_ptr<WebRequest> request = dialog->createRequestOptions()) {
      if (request->url.length >= 5 && compareNoCaseN(request->url.c_str(), u"https", 5) == 0 && !isHttpsAvailable()) {
        EditorSettings* settings = appSettings();
        showDidYouKnowTip(this,
                          u"HTTPS is supported in the Batch Wizard with the required encryption libraries but the "
                          u"libraries do not appear to be available. See the documentation for how to obtain the "
                          u"required libraries needed for HTTPS support.",
                          settings ? &settings->TipFlags : nullptr, kHttpsTipBit, 0);
        if (!alive) return;
      }
      // May ask about spidering and show the target's properties.
      BatchJob::addTargetChecked(nullptr, targetList(), std::move(request), 0xc04);
      if (!alive) return;
    }
  }
  showStatusText(0x01);
}

// ==== Close List, Reopen Last Report ====

void BatchWizardWindow::FileCloseClick() { FileNewClick(); }

void BatchWizardWindow::FileReopenLastReportClick() {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!editorApplication || !options) return;
  auto display = [this](const StrStoreW& path) {
    if (QEL.QELDisplayHelpW)
      QEL.QELDisplayHelpW(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), kEngineOpenFile, path.c_str(), 0);
  };
  const StrStoreW last(*options->getString(BatchWizardJobOptions::kGetLastReportFile));
  if (fileExists(last)) return display(last);
  StrStoreW name(0, size_t(0));
  if (currentTargetListOptions)
    name = *options->getString(BatchWizardJobOptions::kGetReportFile | BatchWizardJobOptions::kGetPreferList);
  else
    name = *options->getString(BatchWizardJobOptions::kGetReportFile);
  if (fileExists(name)) return display(name);
  options->setString(name.c_str(), BatchWizardJobOptions::kSetLastReportFile);
  const std::u16string content = u"Can't open the report file \"" + name.toU16String() + u"\".";
  showMessageBox(this, content.c_str(), u"Orvane: Report File Does Not Exist", mb::kInformationBox,
                 u"Can't open report file.", nullptr);
}

// ==== Recent lists ====

void BatchWizardWindow::loadRecentLists() {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options || !editorApplication || !editorApplication->registry) return;
  const int32_t maxCount = options->recentLists.maxCount;
  options->recentLists.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, kRecentListsKey,
                                        kRecentListSlots, 0);
  options->recentLists.maxCount = maxCount;
  rebuildRecentListsMenu(&options->recentLists);
}

bool BatchWizardWindow::rebuildRecentListsMenu(StringArrayStoreW* recent) {
  FileRecentLists->clear();
  if (!recent) return true;
  const uint32_t slotCount = recent->indexedMode ? recent->allocated : recent->inarray;
  bool any = false;
  for (uint32_t i = 0; i < uint32_t(kRecentListSlots) && i < slotCount; ++i) {
    const StringArrayItemW* entry = recent->items[i];
    if (!entry || entry->text.isEmpty()) continue;
    const QString path = qs(entry->text.view());
    QAction* a = FileRecentLists->addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
    a->setObjectName(QStringLiteral("RecentList%1").arg(i));
    const QString hint = QStringLiteral("Open \"") + path + QStringLiteral("\".");
    a->setStatusTip(hint);
    a->setToolTip(hint);
    a->setData(int(i));
    connect(a, &QAction::triggered, this, [this, i] { RecentListItemClick(int(i)); });
    any = true;
  }
  if (any) {
    FileRecentLists->addSeparator();
    QAction* clear = FileRecentLists->addAction(QStringLiteral("Clear Recent List"));
    clear->setObjectName(QStringLiteral("ClearRecentLists"));
    clear->setStatusTip(QStringLiteral("Clear the list of recent target lists."));
    connect(clear, &QAction::triggered, this, [this] { ClearRecentListsClick(); });
  }
  return true;
}

void BatchWizardWindow::RecentListItemClick(int index) {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options || index < 0) return;
  StringArrayStoreW& recent = options->recentLists;
  const uint32_t slotCount = recent.indexedMode ? recent.allocated : recent.inarray;
  if (uint32_t(index) >= slotCount || !recent.items[index]) return;
  const StrStoreW path(recent.items[index]->text);
  openTargetList(&path, 4);
}

void BatchWizardWindow::ClearRecentListsClick() {
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (!options) return;
  options->recentLists.clear();
  options->recentLists.shrinkArrayLength();
  rebuildRecentListsMenu(&options->recentLists);
  setStatusText(u"List cleared.");
}

// ==== Dropped files ====

void BatchWizardWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) acceptDropAsCopy(event);
}

void BatchWizardWindow::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  if (acceptDropAsCopy(event)) handleDropFiles(event->mimeData()->urls());
}

void BatchWizardWindow::handleDropFiles(const QList<QUrl>& urls) {
  CursorStateGuard cursor(nullptr, CursorStateGuard::kScreenCursor);
  raise();
  activateWindow();
  // Full local paths only: addresses of other kinds are not files.
  std::vector<std::u16string> paths;
  for (const QUrl& url : urls)
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.push_back(url.toLocalFile().toStdU16String());
  if (isBusy() || paths.empty()) return;
  if (paths.size() == 1 && endsWithNoCase(paths.front().c_str(), u".lst")) {
    const StrStoreW path(paths.front());
    openTargetList(&path, 4);
    return;
  }
  const std::u16string status =
      u"Adding targets from list of " + decimal((long long)paths.size()) + u" dropped files.";
  setStatusText(status.c_str());
  BatchWizardTargetList* list = targetList();
  targetListView->beginUpdate();
  try {
    for (const std::u16string& path : paths) BatchJob::addTargetChecked(nullptr, list, path.c_str(), 0x203);
  } catch (...) {
    targetListView->endUpdate();
    throw;
  }
  targetListView->sortTargetList(-1, 0);
  targetListView->endUpdate();
  showStatusText(0x01);
}
