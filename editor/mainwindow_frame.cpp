// The window as the command families' frame: the containers their items go in, in the order the
// window lays them out, and the document, views and tabs in front.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <iterator>

#include "app/editorsettings.h"
#include "app/waits.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/externalsave.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/files/filecommands.h"
#include "editor/filechooser.h"
#include "editor/files/savecommands.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/help/helpcommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindow.h"
#include "editor/options/optionscommands.h"
#include "editor/results/resultscommands.h"
#include "editor/search/searchcommands.h"
#include "editor/selection/selectioncommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tidy/tidycommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/troubleshooting.h"
#include "editor/updates/updatecommands.h"
#include "editor/validation/validationcommands.h"

namespace {

constexpr uint32_t kLinksTabShown = 0x40000;  // Flags3: the Links page is shown

// The order of the containers that several families fill, by object name (a submenu by its
// menu's name). Separators and items not named here keep the place they are given.
constexpr const char* kSearchMenuOrder[] = {
    "SearchFindAllOpen", "SearchFindAgain",       "SearchFindPrevious", "SearchFind",
    "SearchReplace",     "SearchReplaceAllOpen",  "SearchFindMatchingTag", "ViewLastReplaceAllOpenResults",
    "SearchOptions",
};
constexpr const char* kEditMenuOrder[] = {
    "SearchMenu", "EditUndo",  "EditRedo",  "EditUndoLastMajorChange", "EditRedoLastMajorChange",
    "EditCut",    "EditCopy",  "EditPaste", "EditSelectAll",           "EditGoToLine",
};
constexpr const char* kGenericPopupOrder[] = {
    "GenericMemoPopupCut",   "GenericMemoPopupCopy",     "GenericMemoPopupPaste",
    "GenericMemoPopupPrint", "GenericMemoPopupPrintSep", "GenericMemoPopupSelectAll",
};
constexpr const char* kFileMenuOrder[] = {
    "FileNew",         "FileNewFromTemplate",     "FileOpen",      "FileOpenWithEncoding",   "FileOpenFromTheWeb",
    "FileRecentFiles", "FileOpenFromRecentFolder", "FileOpenFileLocation", "FileSave",      "FileSaveAs",
    "FileSaveCopy",    "FileSaveAsToRecentFolder", "FileSaveAll",   "FileReload",             "FileReloadAll",
    "FileClose",       "FileCloseAll",            "FileCloseComplete", "FileCopyPathToClipboard", "FileSaveWithEncoding",
    "FilePrintOptionsSubmenu", "FilePrint",       "FilePrintPreview", "FileExit",
};
constexpr const char* kFileToolbarOrder[] = {
    "FileNewBtn", "FileOpenBtn", "FileOpenFromTheWebBtn", "FileCloseBtn", "FileReloadBtn", "FilePrintSubmenuBtn",
};
constexpr const char* kViewMenuOrder[] = {
    "ViewPreviousDocument",    "ViewNextDocument",        "ViewLog",
    "ViewInserters",           "ViewWindows",             "ViewFullScreen",
    "ViewExternalViewer",      "ViewStatusBar",           "ViewFirstDocument",
    "ViewLastDocument",        "ViewLinkInfoPanel",       "ViewRefreshShellWindows",
    "ViewEditorSubmenu",       "ViewMenus",               "ViewToolbars",
    "ViewNextResultsPage",     "ViewPreviousResultsPage", "ViewRefreshMainWindow",
    "ViewNextMessage",         "ViewPreviousMessage",     "ViewWindowsResultsWindowTabs",
    "ViewGutter",
};
constexpr const char* kMainToolbarOrder[] = {
    "HelpContentsBtn", "FileSaveBtn",    "FileSaveAllBtn",    "FilePrintBtn",      "EditUndoBtn",     "EditRedoBtn",
    "EditCutBtn",      "EditCopyBtn",    "EditPasteBtn",      "SearchFindBtn",     "SearchReplaceBtn", "ValidateBtn",
    "ValidateBigBtn",  "TidyBtn",        "SpellCheckBtnItem", "SpellCheckBigBtn",  "ViewExternalBtn", "OptionsBtn",
};
constexpr const char* kEditorToolbarOrder[] = {
    "FileCloseSmallBtn",  "FirstTabBtn",        "LastTabBtn",          "SpellCheckSmallBtn",
    "UnindentBtn",        "IndentBtn",          "ViewSplitViewBtn",    "ViewHorzSplitBtn",
    "ViewGutterBtn",      "ViewLineNumbersBtn", "ViewShell1Btn",       "ViewFullScreenBtn",
    "OptionsWordWrapBtn", "ViewSymbolsBtn",     "LineHighlightButton", "ViewPreviousResultsPageBtn",
    "ViewNextResultsPageBtn", "ViewBrowserBtn",
};
constexpr const char* kOptionsMenuOrder[] = {
    "OptionsLogging",     "OptionsHTMLConfigurationEditor", "OptionsZarerizuzEngineOptions",
    "OptionsOfflineMode", "OptionsEditorOptions",           "OptionsSyntaxHighlighting",
    "OptionsLiveSpell",   "OptionsSpellChecker",            "OptionsWordWrap",
    "OptionsWrapAtMargin",
};

}  // namespace

QMenu* MainWindow::containerMenu(Container which) {
  switch (which) {
    case Container::FileMenu: return FileMenu;
    case Container::EditMenu: return EditMenu;
    case Container::SearchMenu: return commandMenu("SearchMenu");
    case Container::ViewMenu: return ViewMenu;
    case Container::OptionsMenu: return OptionsMenu;
    case Container::ToolsMenu: return ToolsMenu;
    case Container::HelpMenu: return HelpMenu;
    case Container::EditorPopup: return EditorPopupMenu;
    case Container::ResultsPopup: return ResultsPopupMenu;
    case Container::GenericPopup: return GenericEditPopup;
    case Container::StatusPopup: return commandMenu("StatusBarPopupMenu");
    case Container::MainToolbar:
    case Container::FileToolbar:
    case Container::EditorToolbar:
    case Container::Window: return nullptr;
  }
  return nullptr;
}

void MainWindow::place(Container which, QAction* item) {
  switch (which) {
    case Container::FileMenu:
      placeInOrder(FileMenu, item, kFileMenuOrder, std::size(kFileMenuOrder));
      return;
    case Container::EditMenu:
      placeInOrder(EditMenu, item, kEditMenuOrder, std::size(kEditMenuOrder));
      return;
    case Container::SearchMenu:
      placeInOrder(containerMenu(which), item, kSearchMenuOrder, std::size(kSearchMenuOrder));
      return;
    case Container::ViewMenu:
      placeInOrder(ViewMenu, item, kViewMenuOrder, std::size(kViewMenuOrder));
      return;
    case Container::GenericPopup:
      placeInOrder(GenericEditPopup, item, kGenericPopupOrder, std::size(kGenericPopupOrder));
      return;
    case Container::OptionsMenu:
      placeInOrder(OptionsMenu, item, kOptionsMenuOrder, std::size(kOptionsMenuOrder));
      return;
    case Container::MainToolbar:
      placeInOrder(mainToolbar, item, kMainToolbarOrder, std::size(kMainToolbarOrder));
      return;
    case Container::EditorToolbar:
      placeInOrder(editorToolbar, item, kEditorToolbarOrder, std::size(kEditorToolbarOrder));
      return;
    case Container::FileToolbar:
      placeInOrder(fileToolbar, item, kFileToolbarOrder, std::size(kFileToolbarOrder));
      return;
    case Container::Window: addAction(item); return;
    default: containerMenu(which)->addAction(item); return;
  }
}

EditView* MainWindow::focusedEditView() {
  QWidget* focused = focusWidget();
  if (focused == primaryView || focused == secondaryView) return static_cast<EditView*>(focused);
  return qobject_cast<EditView*>(focused);
}

EditView* MainWindow::otherEditView(EditView* view) {
  if (view == primaryView) return secondaryView;
  if (view == secondaryView) return primaryView;
  return nullptr;
}

QTabBar* MainWindow::currentTabs() { return qobject_cast<QTabBar*>(getCurrentTabControl()); }

void MainWindow::bringDocumentToFront(Document* document, unsigned flags) {
  if (!tabsReady || tabSelectionDepth != 0) return;
  ++tabSelectionDepth;
  selectTabWork(nullptr, document, flags);
  --tabSelectionDepth;
}

void MainWindow::showFirstDocument(QObject*) { tabs_->showFirstDocument(); }

void MainWindow::showNextDocument(QObject* sender) { tabs_->showNextDocument(sender); }

SearchOptions& MainWindow::searchDlgOptions() { return idleTasks->searchDlgOptions; }

void MainWindow::searchFindAgain() { search_->findNext(nullptr); }

// ---- Asked by the edit commands ----

void MainWindow::makeSelectionToolItems(QMenu* menu) {
  selection_->makeItems(menu);
  spelling_->makeSelectionItem(menu);
}

bool MainWindow::hasLinkAtCaret(QObject* control) { return tools_->hasLinkAtCaret(control); }

void MainWindow::copyLinkAtCaret(QObject* control, int flags) { tools_->copyLinkAtCaret(control, flags); }

void MainWindow::openLinkAtCaret(QObject* control, int flags) { tools_->openLinkAtCaret(control, flags); }

// ---- Asked by the tab commands ----

int MainWindow::closeDocumentTab(QTabBar* tabs, Document* document, unsigned flags) {
  return save_->closeDocument(tabs, document, flags);
}

// ---- Asked by the validation commands ----

QIcon MainWindow::editorIcon(int index, int standardPixmap) {
  return imageOrStandard(V11EditorIcons, index, standardPixmap);
}

void MainWindow::saveBeforeOutsideProgram(QObject* sender, Document* document, const char16_t* reason) {
  askSaveBeforeExternal(this, sender, document, reason);
}

bool MainWindow::startOutsideProgram(const QString& program, const QStringList& arguments) {
  return startExternalProgram(program, arguments);
}

// ---- Asked by the results commands ----

ResultsPane MainWindow::resultsPane() {
  ResultsPane pane;
  pane.pages = ResultsPageControl;
  pane.messagesSheet = MessagesSheet;
  pane.errorsSheet = ErrorsSheet;
  pane.warningsSheet = WarningsSheet;
  pane.lineSheet = LineSheet;
  pane.groupedSheet = GroupedSheet;
  pane.accessibilitySheet = AccessibilitySheet;
  pane.stylesSheet = StylesSheet;
  pane.messagesList = ResultsListView;
  pane.errorsList = ResultsErrorsListView;
  pane.warningsList = ResultsWarningsListView;
  pane.lineList = ResultsLineListView;
  pane.groupedTree = ResultsTreeViewNew;
  pane.accessibilityTree = AccessibilityTreeView;
  pane.stylesTree = StyleMessagesTreeView;
  pane.linksSheet = LinksSheet;
  pane.structureSheet = StructureSheet;
  pane.scratchSheet = ScratchSheet;
  pane.linksList = LinksListView;
  pane.tagCountList = TagCountListView;
  pane.messageWindow = messageDock;
  pane.scratchPadDocuments[0] = scratchPadDocument1;
  pane.scratchPadDocuments[1] = scratchPadDocument2;
  pane.scratchPadViews[0] = scratchPadView1;
  pane.scratchPadViews[1] = scratchPadView2;
  return pane;
}

uint64_t MainWindow::tickCount() { return currentTickCount(); }

void MainWindow::jumpToMessageFromView(QObject* sender, int flags) { results_->jumpToSelectedRowMessage(sender, flags); }


void MainWindow::openLinkInBrowser(QObject* item) { browserPanel_->openLinkInBrowser(item); }


// The results commands as the document layer reaches them.
int MainWindow::jumpToSelectedMessage(EditorMessageRecord* message, int options) {
  return results_->jumpToSelectedMessage(message, options);
}

void MainWindow::resultsTreeSelectionChanged(QTreeWidget* tree) { results_->treeSelectionChanged(tree); }

void MainWindow::resultsTreeClicked(QTreeWidget* tree) { jumpToMessageFromView(tree, 1); }

void MainWindow::groupedTreeDoubleClicked(QTreeWidget* tree) { jumpToMessageFromView(tree, 2); }

void MainWindow::stepMessage(QObject* sender, int options) { results_->stepMessage(sender, options); }

// ---- Asked by the link commands ----

void MainWindow::showLinksPage() {
  if (ResultsPageControl->currentWidget() == LinksSheet) return;
  EditorSettings* settings = appSettings();
  if (settings && !(settings->Flags3 & kLinksTabShown)) {
    settings->Flags3 |= kLinksTabShown;
    updateInterface(0x10000);
  }
  ResultsPageControl->setCurrentWidget(LinksSheet);
}

// The seams the lower layers and the tests reach the link commands through.
int MainWindow::runLinkCheck(QObject*, int flags) { return links_->runLinkCheck(flags); }

void MainWindow::updateLinkCheckCommands() { links_->updateItems(); }

void MainWindow::saveLinksColumnSettings() { links_->saveColumnSettings(); }

QLabel* MainWindow::linkInfoLabel(LinkInfoLabel which) {
  return which == LinkInfoLabel::Link ? LinkLabel : AbsoluteLabel;
}

// ---- Asked by the browser panel commands ----

bool MainWindow::browserPageInFront() {
  QWidget* page = MainPageControl->currentWidget();
  return page == PreviewSheet || page == BrowserSheet;
}

void MainWindow::showBrowserPage(bool preview) { MainPageControl->setCurrentWidget(preview ? PreviewSheet : BrowserSheet); }

void MainWindow::showLastEditorPage() { MainPageControl->setCurrentWidget(lastEditorPage ? lastEditorPage : editorsPage); }

QWidget* MainWindow::browserPanel() {
  return browserDock;
}

// ---- Asked by the spelling commands ----

DialogSpellChecker* MainWindow::spellChecker() {
  return spellCheckComponent;
}

void MainWindow::liveSpellingChanged() { updateInterface(0x1000000); }

// ---- Asked by the Pretty Print/Fix commands ----

void MainWindow::refreshMainCaption() {
  std::u16string caption;
  if (updateMainCaption(&caption)) setCaption(caption.c_str());
}

// ---- Asked by the help commands ----

std::u16string MainWindow::troubleshootingReport() {
  return buildTroubleshootingReport(gatherTroubleshootingSources(this, HelpCommands::getWebConnectionType()));
}

QTabBar* MainWindow::documentTabs(int which) { return which == 1 ? primaryTabs : which == 2 ? secondaryTabs : nullptr; }

void MainWindow::setupDynamicHelpTimer() { help_->setupDynamicHelpTimer(); }

int MainWindow::updateDynamicHelpPane() { return help_->updateDynamicHelpPane(); }

void MainWindow::showDynamicHelp() { help_->openDynamicHelpPage(); }

void MainWindow::askQuestion() { help_->askQuestion(); }

// ---- Asked by the update commands ----

QWidget* MainWindow::updateBoxOwner(QObject* sender) {
  if (sender && sender == batchWizardHelpAbout() && batchWizardExists() && windowWidget()) return windowWidget();
  return this;
}

void MainWindow::refreshCaptionAndView() { updateWindowCaption(0); }

void MainWindow::checkForUpdatesNow(int flags) { updates_->checkForUpdatesNow(nullptr, uint32_t(flags)); }

void MainWindow::checkForUpdatesNow(QObject* sender, uint32_t flags) { updates_->checkForUpdatesNow(sender, flags); }

void MainWindow::freeUpdateCheckClients() { updates_->freeUpdateCheckClients(); }

void MainWindow::freeUpdateCheckTimeoutTimer() { updates_->freeUpdateCheckTimeoutTimer(); }

void MainWindow::goQuickUpdateCheck(int) { updates_->startQuickUpdateCheck(); }

void MainWindow::releaseIdleQuickUpdateCheckClient() { updates_->releaseIdleQuickUpdateCheckClient(); }

// ---- Asked by the selection commands ----

void MainWindow::rememberItemForRepeatLast(QObject* item) { inserters_->rememberForRepeatLast(item); }

Qt::KeyboardModifiers MainWindow::heldKeyboardModifiers() { return currentKeyboardModifiers(); }

// ---- Asked by the file commands ----

int MainWindow::addNewFileTab(const NewFileTabRequest& request) { return AddNewFileTab(request); }

int MainWindow::addNewFileTab(NewFileTabRequest* request) { return AddNewFileTab(request); }

bool MainWindow::selectDocumentTab(Document* document, unsigned flags, uint32_t* state) {
  if (!tabsReady || (tabSelectionDepth > 0 && !(flags & 0x8000))) return false;
  ++tabSelectionDepth;
  selectTabWork(nullptr, document, flags, state);
  --tabSelectionDepth;
  return true;
}

WindowFrame::OpenDialogs MainWindow::openDialogs(bool withEncoding) {
  if (withEncoding && !encodingChooser)
    encodingChooser = createEncodingChooser(this, [this] { return fileChooser.get(); }, openDialog, SaveDialog);
  OpenDialogs dialogs;
  dialogs.chooser = fileChooser.get();
  dialogs.encodingChooser = encodingChooser.get();
  dialogs.dialog = openDialog;
  dialogs.filterIndex = &openFilterIndex;
  return dialogs;
}

bool MainWindow::fileBrowserFolder(StrStoreW& folder) { return selectedFolder(1, folder); }

void MainWindow::showEditorsPage() {
  if (!MainPageControl) return;
  QWidget* page = MainPageControl->currentWidget();
  if (page == editorsPage || page == VertPreviewSheet || page == HorzPreviewSheet) return;
  QWidget* target = lastEditorPage ? lastEditorPage : editorsPage;
  if (target && MainPageControl->indexOf(target) >= 0) MainPageControl->setCurrentWidget(target);
}

QToolBar* MainWindow::containerToolbar(Container which) {
  switch (which) {
    case Container::MainToolbar: return mainToolbar;
    case Container::FileToolbar: return fileToolbar;
    case Container::EditorToolbar: return editorToolbar;
    default: return nullptr;
  }
}

QIcon MainWindow::editorImage(int index) { return V11EditorIcons ? V11EditorIcons->images.value(index) : QIcon(); }

void MainWindow::saveCurrentDocumentToFolder(const char16_t* folder) {
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  Document* document = tabs && tabs->currentIndex() >= 0 ? tabDocument(tabs, -1) : nullptr;
  saveFileTab(tabs, document, folder, 1);
}

void MainWindow::updateCaption() { updateMainCaption(nullptr, nullptr); }

// The seams the lower layers and the tests reach the file commands through.
void MainWindow::openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName, int codePage,
                           unsigned flags) {
  files_->openFiles(sender, initialFolder, fileName, codePage, flags);
}

int MainWindow::checkFilesChangedOnDisk(int flags, uint32_t* state) { return files_->checkFilesChangedOnDisk(flags, state); }

void MainWindow::rememberRecentFile(const char16_t* path, int codePage) { files_->rememberRecentFile(path, codePage); }

// ---- Asked by the save commands ----

int MainWindow::saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags) {
  return save_->saveDocument(tabs, document, initialFolder, flags);
}

bool MainWindow::chooseSaveFile(FileDialogSetup& setup, FileDialogAnswer& answer) {
  return fileChooser && fileChooser->chooseSave(SaveDialog, setup, answer);
}

EncodingChooser* MainWindow::encodingDialog() {
  if (!encodingChooser)
    encodingChooser = createEncodingChooser(this, [this] { return fileChooser.get(); }, openDialog, SaveDialog);
  return encodingChooser.get();
}

void MainWindow::showSavedDocumentInBrowser(Document* document) {
  EditorSettings* settings = appSettings();
  if (document != webBrowserDocument() || !settings || !(settings->Flags2V45 & 0x40000) ||
      !(settings->Flags2V45 & 0x200000) || !(settings->Flags40 & 0x100000) ||
      (document->flags & Document::kBrowserSource))
    return;
  if (updatePreview(nullptr, 0x10F) != 3 || !(settings->Flags40 & 0x100000)) return;
  const bool docked = BrowserDock->isAncestorOf(browserDock) || PreviewDock->isAncestorOf(browserDock);
  QWidget* page = MainPageControl->currentWidget();
  if (docked && page != BrowserSheet && page != PreviewSheet) return;
  // The page again, with the focus given back to where it was.
  QPointer<QWidget> focused = QApplication::focusWidget();
  stopWebBrowserAndWait(webBrowserControl(), kBrowserStopAndWait);
  WebBrowserControl* browser = webBrowserControl();
  if (!browser) return;
  if (!browser->isBusy()) refreshWebBrowser();
  copyPageSource(this, 2);
  if (focused) focused->setFocus();
}

// The closing of every document, as the exit sequence asks it.
int MainWindow::CloseALLFiles(int flags) { return save_->closeAllDocuments(flags); }

// ---- Asked by the options commands ----



void MainWindow::enableTidyMessages(bool on) { tidy_->enableTidyMessages(on); }

void MainWindow::updateDefaultValidationModeMenu(QMenu* menu) { validation_->updateDefaultValidationModeMenu(menu); }

// The deferred commands and the exit sequence reach the options commands through these.
void MainWindow::openConfigurationEditor() { options_->openConfigurationEditor(); }

void MainWindow::openEditorOptions() { options_->showEditorOptions(0); }

void MainWindow::showEditorOptions(int flags) { options_->showEditorOptions(flags); }

void MainWindow::destroyEditorOptionsDialog() { options_->destroyEditorOptionsDialog(); }

// ---- Asked by the view commands ----

ViewParts MainWindow::viewParts() {
  ViewParts parts;
  parts.caretPosition = DocLocationStatusBarLabel;
  parts.insertMode = EditorStatusBarInsOvrLabel;
  parts.viewsSplitter = viewsSplitter;
  parts.structureSplitter = StructureSplitter;
  parts.developerMenu = OstrelSubmenu;
  return parts;
}

void MainWindow::goToLineFromStatusBar() {
  if (QAction* goToLine = findChild<QAction*>(QStringLiteral("TBXItem5")); goToLine && goToLine->isEnabled())
    goToLine->trigger();
}

void MainWindow::playBeep() { systemBeep(); }

void MainWindow::saveCurrentDocument(QObject* sender) { save_->save(sender); }

// ---- Asked by the inserter commands ----

int MainWindow::insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item, int options) {
  return inserters_->insertText(start, end, item, options);
}


// ---- Asked by the tools commands ----

int MainWindow::printTitle(EditView* view, StrStoreW& out, int flags) {
  return getViewTitle(view, out, flags);
}

bool MainWindow::chooseFileToOpen(FileDialogSetup& setup, FileDialogAnswer& answer) {
  if (!fileChooser) return false;
  setup.filterIndex = openFilterIndex;
  answer.filterIndex = openFilterIndex;
  if (!fileChooser->chooseOpen(openDialog, setup, answer) || answer.files.empty()) return false;
  openFilterIndex = answer.filterIndex;
  return true;
}

int MainWindow::insertAroundSelection(const char16_t* start, const char16_t* end, int options) {
  return insertTextPair(start, end, nullptr, options);
}

// ---- Asked by the file browser commands ----

QDockWidget* MainWindow::fileBrowserDock(int pane) {
  return pane == 1 ? fileBrowserDock1 : pane == 2 ? fileBrowserDock2 : nullptr;
}

void MainWindow::openFileInNewTab(const std::u16string& fileName) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = fileName;
  AddNewFileTab(static_cast<const NewFileTabRequest&>(request));
}

// The seams the lower layers and the exit sequence reach the file-browser panes through.
void MainWindow::createSecondFileBrowser() { fileBrowser_->makeShownPanes(); }

void MainWindow::ShellTreeChange(QTreeView* tree) { fileBrowser_->showSelectedFolder(tree); }

void MainWindow::openFromFileList(QTreeView* list, const QModelIndex& index) { fileBrowser_->openFromList(list, index); }

void MainWindow::saveFileListColumns(int pane, StrStoreExW& text) { fileBrowser_->saveListColumns(pane, text); }

bool MainWindow::selectedFolder(int pane, StrStoreW& out) const { return fileBrowser_->selectedFolder(pane, out); }
// ---- Asked by the tag commands ----

// ---- Asked by the open documents commands ----

void MainWindow::showListedDocument(Document* document) {
  tabSwitchInProgress = true;
  if (tabsReady && tabSelectionDepth <= 0) {
    ++tabSelectionDepth;
    selectTabWork(nullptr, document, 2);
    --tabSelectionDepth;
  }
  setFocusIfAllowed(activeEditView_);
  tabSwitchInProgress = false;
}
