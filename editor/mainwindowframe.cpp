// MainWindowFrame, the window as the command families' frame: the containers their items go in, in
// the order the window lays them out, the document, views and tabs in front, and the forwards to the
// window's own members; beside it the window's seams that the families answer.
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
#include "editor/browserpanel/browserpreview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/idle/idlepass.h"
#include "editor/mainwindowframe.h"
#include "editor/options/optionscommands.h"
#include "editor/results/resultscommands.h"
#include "editor/search/searchcommands.h"
#include "editor/selection/selectioncommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tidy/tidycommands.h"
#include "editor/tools/externalprogram.h"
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

MainWindowFrame::MainWindowFrame(MainWindow& window) : window_(window) {}

QWidget* MainWindowFrame::frameWidget() { return &window_; }

QMenu* MainWindowFrame::containerMenu(Container which) {
  switch (which) {
    case Container::FileMenu: return window_.FileMenu;
    case Container::EditMenu: return window_.EditMenu;
    case Container::SearchMenu: return window_.idlePass_->SearchMenu;
    case Container::ViewMenu: return window_.ViewMenu;
    case Container::OptionsMenu: return window_.OptionsMenu;
    case Container::ToolsMenu: return window_.ToolsMenu;
    case Container::HelpMenu: return window_.HelpMenu;
    case Container::EditorPopup: return window_.EditorPopupMenu;
    case Container::ResultsPopup: return window_.ResultsPopupMenu;
    case Container::GenericPopup: return window_.GenericEditPopup;
    case Container::StatusPopup: return window_.idlePass_->StatusBarPopupMenu;
    case Container::MainToolbar:
    case Container::FileToolbar:
    case Container::EditorToolbar:
    case Container::Window: return nullptr;
  }
  return nullptr;
}

void MainWindowFrame::place(Container which, QAction* item) {
  switch (which) {
    case Container::FileMenu:
      placeInOrder(window_.FileMenu, item, kFileMenuOrder, std::size(kFileMenuOrder));
      return;
    case Container::EditMenu:
      placeInOrder(window_.EditMenu, item, kEditMenuOrder, std::size(kEditMenuOrder));
      return;
    case Container::SearchMenu:
      placeInOrder(containerMenu(which), item, kSearchMenuOrder, std::size(kSearchMenuOrder));
      return;
    case Container::ViewMenu:
      placeInOrder(window_.ViewMenu, item, kViewMenuOrder, std::size(kViewMenuOrder));
      return;
    case Container::GenericPopup:
      placeInOrder(window_.GenericEditPopup, item, kGenericPopupOrder, std::size(kGenericPopupOrder));
      return;
    case Container::OptionsMenu:
      placeInOrder(window_.OptionsMenu, item, kOptionsMenuOrder, std::size(kOptionsMenuOrder));
      return;
    case Container::MainToolbar:
      placeInOrder(window_.mainToolbar, item, kMainToolbarOrder, std::size(kMainToolbarOrder));
      return;
    case Container::EditorToolbar:
      placeInOrder(window_.editorToolbar, item, kEditorToolbarOrder, std::size(kEditorToolbarOrder));
      return;
    case Container::FileToolbar:
      placeInOrder(window_.fileToolbar, item, kFileToolbarOrder, std::size(kFileToolbarOrder));
      return;
    case Container::Window: window_.addAction(item); return;
    default: containerMenu(which)->addAction(item); return;
  }
}

Document* MainWindowFrame::currentDocument() { return window_.currentDocument(); }

EditView* MainWindowFrame::activeEditView() { return window_.activeEditView(); }

EditView* MainWindowFrame::focusedEditView() {
  QWidget* focused = window_.focusWidget();
  if (focused == window_.primaryView || focused == window_.secondaryView)
    return static_cast<EditView*>(focused);
  return qobject_cast<EditView*>(focused);
}

EditView* MainWindowFrame::otherEditView(EditView* view) {
  if (view == window_.primaryView) return window_.secondaryView;
  if (view == window_.secondaryView) return window_.primaryView;
  return nullptr;
}

QTabBar* MainWindowFrame::currentTabs() { return qobject_cast<QTabBar*>(window_.getCurrentTabControl()); }

int MainWindowFrame::selectTabWithIndex(QWidget* tabControl, int index, int flags) {
  return window_.selectTabWithIndex(tabControl, index, flags);
}

void MainWindowFrame::bringDocumentToFront(Document* document, unsigned flags) {
  if (!window_.windowTabs().tabsReady || WindowTabs::tabSelectionDepth != 0) return;
  ++WindowTabs::tabSelectionDepth;
  window_.windowTabs().selectTabWork(nullptr, document, flags);
  --WindowTabs::tabSelectionDepth;
}

void MainWindowFrame::showFirstDocument(QObject*) { window_.tabs_->showFirstDocument(); }

void MainWindowFrame::showNextDocument(QObject* sender) { window_.tabs_->showNextDocument(sender); }

// The status text, the boxes, the idle tasks, the interface refresh and the view settings are the
// window's.
int MainWindowFrame::setStatusBarText(const char16_t* text, int flags) {
  return window_.setStatusBarText(text, flags);
}

std::u16string MainWindowFrame::statusBarText() {
  return window_.StatusTextStatusBarLabel ? window_.StatusTextStatusBarLabel->text().toStdU16String() : std::u16string();
}

int MainWindowFrame::showMessage(const char16_t* content, const char16_t* caption, int flags,
                                 const char16_t* instruction, MessageBoxRequest* request) {
  return window_.showMessage(content, caption, flags, instruction, request);
}

void MainWindowFrame::showTip(const char16_t* text, uint32_t* tipFlags, uint32_t bit, int flags) {
  window_.showTip(text, tipFlags, bit, flags);
}

int MainWindowFrame::refuseIfReadOnly(EditView** view, int flags) {
  return window_.refuseIfReadOnly(view, flags);
}

IdleTasks& MainWindowFrame::idleTaskRunner() { return *window_.idleTasks; }

int MainWindowFrame::updateInterface(int parts) { return window_.updateInterface(parts); }

void MainWindowFrame::applyViewSettings(int what) { window_.applyViewSettings(what); }

void MainWindowFrame::updateViewToggleChecks() { window_.updateViewToggleChecks(); }

SearchOptions& MainWindow::searchDlgOptions() { return idleTasks->searchDlgOptions; }

// ---- Asked by the edit commands ----

void MainWindowFrame::documentModifiedChanged(EditDocument* text) { window_.documentModifiedChanged(text); }

void MainWindowFrame::makeSelectionToolItems(QMenu* menu) {
  window_.selection_->makeItems(menu);
  window_.spelling_->makeSelectionItem(menu);
}

bool MainWindowFrame::hasLinkAtCaret(QObject* control) { return window_.tools_->hasLinkAtCaret(control); }

void MainWindowFrame::copyLinkAtCaret(QObject* control, int flags) {
  window_.tools_->copyLinkAtCaret(control, flags);
}

void MainWindowFrame::openLinkAtCaret(QObject* control, int flags) {
  window_.tools_->openLinkAtCaret(control, flags);
}

void MainWindowFrame::updateGenericPopupToolItems(QObject* control) {
  window_.tools_->updatePopupItems(control);
}

// ---- Asked by the tab commands ----

int MainWindowFrame::closeDocumentTab(QTabBar* tabs, Document* document, unsigned flags) {
  return window_.save_->closeDocument(tabs, document, flags);
}

// ---- Asked by the validation commands ----

QIcon MainWindowFrame::editorIcon(int index, int standardPixmap) {
  return imageOrStandard(window_.V11EditorIcons, index, standardPixmap);
}

// The rest the validation commands ask is the window's own (tests stand in for validate,
// runValidateDocument, refreshResultsForDocument and runLinkCheck).
int MainWindowFrame::validate(QObject* sender, Document* document, int configuration, int flags,
                              ValidationDone then) {
  return window_.validate(sender, document, configuration, flags, std::move(then));
}

int MainWindowFrame::runValidateDocument(Document* document, int mode, int flags, ValidationDone done) {
  return window_.runValidateDocument(document, mode, flags, std::move(done));
}

void MainWindowFrame::refreshResultsForDocument(Document* document, int parts, int flags) {
  window_.refreshResultsForDocument(document, parts, flags);
}

void MainWindowFrame::showResultCounts() { window_.showResultCounts(); }

int MainWindowFrame::selectTab(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state) {
  return window_.windowTabs().selectTab(tabs, document, flags, state);
}

Document* MainWindowFrame::findOpenDocumentByPath(const StrStoreW& path, QTabBar** tabControl) {
  return window_.findOpenDocumentByPath(path, tabControl);
}

void MainWindowFrame::openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName,
                                int codePage, unsigned flags) {
  window_.files_->openFiles(sender, initialFolder, fileName, codePage, flags);
}

void MainWindowFrame::resolveMnemonics() { window_.resolveMnemonics(); }

int MainWindowFrame::runLinkCheck(QObject* sender, int flags) { return window_.runLinkCheck(sender, flags); }

void MainWindowFrame::saveBeforeOutsideProgram(QObject* sender, Document* document, const char16_t* reason) {
  askSaveBeforeExternal(&window_, sender, document, reason);
}

bool MainWindowFrame::startOutsideProgram(const QString& program, const QStringList& arguments) {
  return startExternalProgram(program, arguments);
}

// ---- Asked by the results commands ----

ResultsPane MainWindowFrame::resultsPane() {
  ResultsPane pane;
  pane.pages = window_.ResultsPageControl;
  pane.messagesSheet = window_.MessagesSheet;
  pane.errorsSheet = window_.ErrorsSheet;
  pane.warningsSheet = window_.WarningsSheet;
  pane.lineSheet = window_.LineSheet;
  pane.groupedSheet = window_.GroupedSheet;
  pane.accessibilitySheet = window_.AccessibilitySheet;
  pane.stylesSheet = window_.StylesSheet;
  pane.messagesList = window_.ResultsListView;
  pane.errorsList = window_.ResultsErrorsListView;
  pane.warningsList = window_.ResultsWarningsListView;
  pane.lineList = window_.ResultsLineListView;
  pane.groupedTree = window_.ResultsTreeViewNew;
  pane.accessibilityTree = window_.AccessibilityTreeView;
  pane.stylesTree = window_.StyleMessagesTreeView;
  pane.linksSheet = window_.LinksSheet;
  pane.structureSheet = window_.StructureSheet;
  pane.scratchSheet = window_.ScratchSheet;
  pane.linksList = window_.LinksListView;
  pane.tagCountList = window_.TagCountListView;
  pane.messageWindow = window_.messageDock;
  pane.scratchPadDocuments[0] = window_.scratchPadDocument1;
  pane.scratchPadDocuments[1] = window_.scratchPadDocument2;
  pane.scratchPadViews[0] = window_.scratchPadView1;
  pane.scratchPadViews[1] = window_.scratchPadView2;
  return pane;
}

uint64_t MainWindowFrame::tickCount() { return StatusText::tickCount(); }

void MainWindowFrame::toggleResultsWindow() { window_.validationCommands().toggleResultsWindow(); }

void MainWindowFrame::jumpToMessageFromView(QObject* sender, int flags) {
  window_.jumpToMessageFromView(sender, flags);
}

void MainWindow::jumpToMessageFromView(QObject* sender, int flags) { results_->jumpToSelectedRowMessage(sender, flags); }


void MainWindowFrame::updateLinkCheckCommands() { window_.updateLinkCheckCommands(); }

void MainWindowFrame::openLinkInBrowser(QObject* item) { window_.browserPanel_->openLinkInBrowser(item); }


// The results commands as the document layer reaches them.
int MainWindow::jumpToSelectedMessage(EditorMessageRecord* message, int options) {
  return results_->jumpToSelectedMessage(message, options);
}

void MainWindow::resultsTreeSelectionChanged(QTreeWidget* tree) { results_->treeSelectionChanged(tree); }

void MainWindow::resultsTreeClicked(QTreeWidget* tree) { jumpToMessageFromView(tree, 1); }

void MainWindow::groupedTreeDoubleClicked(QTreeWidget* tree) { jumpToMessageFromView(tree, 2); }

void MainWindow::stepMessage(QObject* sender, int options) { results_->stepMessage(sender, options); }

// ---- Asked by the link commands ----

void MainWindowFrame::showLinksPage() {
  if (window_.ResultsPageControl->currentWidget() == window_.LinksSheet) return;
  EditorSettings* settings = appSettings();
  if (settings && !(settings->Flags3 & kLinksTabShown)) {
    settings->Flags3 |= kLinksTabShown;
    window_.updateInterface(0x10000);
  }
  window_.ResultsPageControl->setCurrentWidget(window_.LinksSheet);
}

uint32_t MainWindowFrame::instanceChannelId() const { return window_.instanceChannelId(); }

// The seams the lower layers and the tests reach the link commands through.
int MainWindow::runLinkCheck(QObject*, int flags) { return links_->runLinkCheck(flags); }

void MainWindow::updateLinkCheckCommands() { links_->updateItems(); }

void MainWindow::saveLinksColumnSettings() { links_->saveColumnSettings(); }

QLabel* MainWindow::linkInfoLabel(LinkInfoLabel which) {
  return which == LinkInfoLabel::Link ? LinkLabel : AbsoluteLabel;
}

// ---- Asked by the browser panel commands ----

// The browser panel's place, the browser and the preview are the window's.
WindowFrame::BrowserSite MainWindowFrame::browserPanelSite() const { return window_.browserPreview().browserPanelSite(); }

void MainWindowFrame::dockBrowserPanel(BrowserSite site, int size) { window_.browserPreview().dockBrowserPanel(site, size); }

void MainWindowFrame::quickDock(BrowserSite site) { window_.browserPreview().quickDock(site); }

bool MainWindowFrame::browserPageInFront() {
  QWidget* page = window_.MainPageControl->currentWidget();
  return page == window_.PreviewSheet || page == window_.BrowserSheet;
}

void MainWindowFrame::showBrowserPage(bool preview) {
  window_.MainPageControl->setCurrentWidget(preview ? window_.PreviewSheet : window_.BrowserSheet);
}

void MainWindowFrame::showLastEditorPage() {
  window_.MainPageControl->setCurrentWidget(window_.lastEditorPage ? window_.lastEditorPage
                                                                   : window_.editorsPage);
}

QWidget* MainWindowFrame::browserPanel() {
  return window_.browserDock;
}

QComboBox* MainWindowFrame::browserAddressBox() { return window_.WBOpenCombo; }

WebBrowserControl* MainWindowFrame::webBrowserControl() { return window_.webBrowserControl(); }

void MainWindowFrame::updateWebBrowserPanel(unsigned flags) { window_.browserPreview().updateWebBrowserPanel(flags); }

void MainWindowFrame::updateBrowserViewChecks() { window_.browserPreview().updateBrowserViewChecks(); }

void MainWindowFrame::updateBrowserNavCaptions() { window_.browserPreview().updateBrowserNavCaptions(); }

int MainWindowFrame::updatePreview(const char16_t* text, int flags) {
  return window_.updatePreview(text, flags);
}

bool MainWindowFrame::autoRefreshPreview(QObject* sender, int flags) {
  return window_.browserPreview().autoRefreshPreview(sender, flags);
}

bool MainWindowFrame::addBrowserHistoryEntry(const std::u16string& address) {
  return window_.addBrowserHistoryEntry(address);
}

void MainWindowFrame::showBrowserSourceTab() { window_.browserPreview().showSourceTab(); }

void MainWindowFrame::refreshBrowserPage() { window_.browserPreview().reloadBrowserPage(nullptr); }

// ---- Asked by the spelling commands ----

DialogSpellChecker* MainWindowFrame::spellChecker() {
  return window_.spellCheckComponent;
}

void MainWindowFrame::liveSpellingChanged() { window_.updateInterface(0x1000000); }

int& MainWindowFrame::engineDialogCount() { return window_.engineDialogCount(); }

// ---- Asked by the Pretty Print/Fix commands ----

void MainWindowFrame::refreshMainCaption() {
  std::u16string caption;
  if (window_.updateMainCaption(&caption)) window_.setCaption(caption.c_str());
}

// ---- Asked by the help commands ----

std::u16string MainWindowFrame::troubleshootingReport() {
  return buildTroubleshootingReport(
      gatherTroubleshootingSources(&window_, HelpCommands::getWebConnectionType()));
}

EditView* MainWindowFrame::documentView(int which) { return window_.documentView(which); }

QTabBar* MainWindowFrame::documentTabs(int which) {
  return which == 1 ? window_.primaryTabs : which == 2 ? window_.secondaryTabs : nullptr;
}

void MainWindow::setupDynamicHelpTimer() { help_->setupDynamicHelpTimer(); }

int MainWindow::updateDynamicHelpPane() { return help_->updateDynamicHelpPane(); }

void MainWindow::showDynamicHelp() { help_->openDynamicHelpPage(); }

void MainWindow::askQuestion() { help_->askQuestion(); }

// ---- Asked by the update commands ----

QWidget* MainWindowFrame::updateBoxOwner(QObject* sender) {
  if (sender && sender == window_.batchWizardHelpAbout() && window_.windowExists() &&
      window_.windowWidget())
    return window_.windowWidget();
  return &window_;
}

void MainWindowFrame::refreshCaptionAndView() { window_.updateWindowCaption(0); }

void MainWindowFrame::checkForUpdatesNow(QObject* sender, uint32_t flags) {
  window_.updates_->checkForUpdatesNow(sender, flags);
}

void MainWindow::freeUpdateCheckClients() { updates_->freeUpdateCheckClients(); }

void MainWindow::freeUpdateCheckTimeoutTimer() { updates_->freeUpdateCheckTimeoutTimer(); }

void MainWindow::goQuickUpdateCheck(int) { updates_->startQuickUpdateCheck(); }

void MainWindow::releaseIdleQuickUpdateCheckClient() { updates_->releaseIdleQuickUpdateCheckClient(); }

// ---- Asked by the selection commands ----

void MainWindowFrame::rememberItemForRepeatLast(QObject* item) {
  window_.inserters_->rememberForRepeatLast(item);
}

Qt::KeyboardModifiers MainWindowFrame::heldKeyboardModifiers() {
  return IdlePass::currentKeyboardModifiers();
}

// ---- Asked by the file commands ----

int MainWindowFrame::addNewFileTab(const NewFileTabRequest& request) {
  return window_.AddNewFileTab(request);
}

int MainWindowFrame::addNewFileTab(NewFileTabRequest* request) { return window_.windowTabs().addNewFileTab(request); }

bool MainWindowFrame::selectDocumentTab(Document* document, unsigned flags, uint32_t* state) {
  if (!window_.windowTabs().tabsReady || (WindowTabs::tabSelectionDepth > 0 && !(flags & 0x8000))) return false;
  ++WindowTabs::tabSelectionDepth;
  window_.windowTabs().selectTabWork(nullptr, document, flags, state);
  --WindowTabs::tabSelectionDepth;
  return true;
}

WindowFrame::OpenDialogs MainWindowFrame::openDialogs(bool withEncoding) {
  if (withEncoding && !window_.windowTabs().encodingChooser)
    window_.windowTabs().encodingChooser = createEncodingChooser(
        &window_, [window = &window_] { return window->windowTabs().fileChooser.get(); }, window_.windowTabs().openDialog,
        window_.SaveDialog);
  OpenDialogs dialogs;
  dialogs.chooser = window_.windowTabs().fileChooser.get();
  dialogs.encodingChooser = window_.windowTabs().encodingChooser.get();
  dialogs.dialog = window_.windowTabs().openDialog;
  dialogs.filterIndex = &window_.windowTabs().openFilterIndex;
  return dialogs;
}

bool MainWindowFrame::fileBrowserFolder(StrStoreW& folder) { return window_.selectedFolder(1, folder); }

void MainWindowFrame::showEditorsPage() {
  if (!window_.MainPageControl) return;
  QWidget* page = window_.MainPageControl->currentWidget();
  if (page == window_.editorsPage || page == window_.VertPreviewSheet || page == window_.HorzPreviewSheet)
    return;
  QWidget* target = window_.lastEditorPage ? window_.lastEditorPage : window_.editorsPage;
  if (target && window_.MainPageControl->indexOf(target) >= 0)
    window_.MainPageControl->setCurrentWidget(target);
}

QToolBar* MainWindowFrame::containerToolbar(Container which) {
  switch (which) {
    case Container::MainToolbar: return window_.mainToolbar;
    case Container::FileToolbar: return window_.fileToolbar;
    case Container::EditorToolbar: return window_.editorToolbar;
    default: return nullptr;
  }
}

QIcon MainWindowFrame::editorImage(int index) {
  return window_.V11EditorIcons ? window_.V11EditorIcons->images.value(index) : QIcon();
}

void MainWindowFrame::saveCurrentDocumentToFolder(const char16_t* folder) {
  auto* tabs = qobject_cast<QTabBar*>(window_.getCurrentTabControl());
  Document* document = tabs && tabs->currentIndex() >= 0 ? tabDocument(tabs, -1) : nullptr;
  window_.saveFileTab(tabs, document, folder, 1);
}

void MainWindowFrame::updateCaption() { window_.updateMainCaption(nullptr, nullptr); }

int MainWindowFrame::updateDocumentStatusPanels(int parts, bool unchanged, bool readOnly) {
  return window_.updateDocumentStatusPanels(parts, unchanged, readOnly);
}

int MainWindowFrame::adviseManyOpenDocuments() { return window_.adviseManyOpenDocuments(); }

// The seams the lower layers and the tests reach the file commands through.
int MainWindow::checkFilesChangedOnDisk(int flags, uint32_t* state) { return files_->checkFilesChangedOnDisk(flags, state); }

void MainWindow::rememberRecentFile(const char16_t* path, int codePage) { files_->rememberRecentFile(path, codePage); }

// ---- Asked by the save commands ----

// Saving runs through the window's member, which tests stand in for.
int MainWindowFrame::saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder,
                                 int flags) {
  return window_.saveFileTab(tabs, document, initialFolder, flags);
}

int MainWindow::saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags) {
  return save_->saveDocument(tabs, document, initialFolder, flags);
}

bool MainWindowFrame::chooseSaveFile(FileDialogSetup& setup, FileDialogAnswer& answer) {
  return window_.windowTabs().fileChooser && window_.windowTabs().fileChooser->chooseSave(window_.SaveDialog, setup, answer);
}

EncodingChooser* MainWindowFrame::encodingDialog() {
  if (!window_.windowTabs().encodingChooser)
    window_.windowTabs().encodingChooser = createEncodingChooser(
        &window_, [window = &window_] { return window->windowTabs().fileChooser.get(); }, window_.windowTabs().openDialog,
        window_.SaveDialog);
  return window_.windowTabs().encodingChooser.get();
}

QTimer* MainWindowFrame::browserRefreshTimer() { return window_.browserPreview().webBrowserRefreshTimer; }

void MainWindowFrame::showSavedDocumentInBrowser(Document* document) {
  EditorSettings* settings = appSettings();
  if (document != window_.webBrowserDocument() || !settings || !(settings->Flags2V45 & 0x40000) ||
      !(settings->Flags2V45 & 0x200000) || !(settings->Flags40 & 0x100000) ||
      (document->flags & Document::kBrowserSource))
    return;
  if (window_.updatePreview(nullptr, 0x10F) != 3 || !(settings->Flags40 & 0x100000)) return;
  const bool docked = window_.BrowserDock->isAncestorOf(window_.browserDock) ||
                      window_.PreviewDock->isAncestorOf(window_.browserDock);
  QWidget* page = window_.MainPageControl->currentWidget();
  if (docked && page != window_.BrowserSheet && page != window_.PreviewSheet) return;
  // The page again, with the focus given back to where it was.
  QPointer<QWidget> focused = QApplication::focusWidget();
  stopWebBrowserAndWait(window_.webBrowserControl(), kBrowserStopAndWait);
  WebBrowserControl* browser = window_.webBrowserControl();
  if (!browser) return;
  if (!browser->isBusy()) window_.refreshWebBrowser();
  window_.copyPageSource(&window_, 2);
  if (focused) focused->setFocus();
}

void MainWindowFrame::setFileSaved(Document* document) { window_.windowTabs().setFileSaved(document); }

void MainWindowFrame::setFileChanged(Document* document) { window_.windowTabs().setFileChanged(document); }

int MainWindowFrame::updateTabCaption(Document* document, QTabBar* tabs, int flags) {
  return window_.updateTabCaption(document, tabs, flags);
}

int MainWindowFrame::UpdateTabControls() { return window_.UpdateTabControls(); }

QTreeWidget* MainWindowFrame::openedListView() { return window_.openedListView(); }

void MainWindowFrame::rememberRecentFile(const char16_t* path, int codePage) {
  window_.rememberRecentFile(path, codePage);
}

int MainWindowFrame::checkFilesChangedOnDisk(int flags, uint32_t* state) {
  return window_.checkFilesChangedOnDisk(flags, state);
}

bool MainWindowFrame::dynamicHelpTimerEnabled() const { return window_.dynamicHelpTimerEnabled(); }

void MainWindowFrame::setDynamicHelpTimerEnabled(bool enabled) {
  window_.setDynamicHelpTimerEnabled(enabled);
}

// The closing of every document, as the exit sequence asks it.
int MainWindow::CloseALLFiles(int flags) { return save_->closeAllDocuments(flags); }

// ---- Asked by the options commands ----



EditDocument* MainWindowFrame::scratchPadDocument(int pad) { return window_.scratchPadDocument(pad); }

void MainWindowFrame::enableTidyMessages(bool on) { window_.tidy_->enableTidyMessages(on); }

void MainWindowFrame::updateDefaultValidationModeMenu(QMenu* menu) {
  window_.validation_->updateDefaultValidationModeMenu(menu);
}

// The exit sequence reaches the options commands through this.
void MainWindow::destroyEditorOptionsDialog() { options_->destroyEditorOptionsDialog(); }

// ---- Asked by the view commands ----

ViewParts MainWindowFrame::viewParts() {
  ViewParts parts;
  parts.caretPosition = window_.DocLocationStatusBarLabel;
  parts.insertMode = window_.EditorStatusBarInsOvrLabel;
  parts.viewsSplitter = window_.viewsSplitter;
  parts.structureSplitter = window_.StructureSplitter;
  parts.developerMenu = window_.OstrelSubmenu;
  return parts;
}

void MainWindowFrame::applySplitViewSetting() { window_.applySplitViewSetting(); }

void MainWindowFrame::updateStructurePanel() { window_.updateStructurePanel(); }

void MainWindowFrame::updateOpenDocumentsPanel() { window_.updateOpenDocumentsPanel(); }

void MainWindowFrame::setupDynamicHelpTimer() { window_.setupDynamicHelpTimer(); }

void MainWindowFrame::goToLineFromStatusBar() {
  if (QAction* goToLine = window_.findChild<QAction*>(QStringLiteral("TBXItem5"));
      goToLine && goToLine->isEnabled())
    goToLine->trigger();
}

void MainWindowFrame::playBeep() { StatusText::beep(); }

void MainWindowFrame::saveCurrentDocument(QObject* sender) { window_.save_->save(sender); }

// ---- Asked by the inserter commands ----

// Inserting runs through the window's member, which tests stand in for.
int MainWindowFrame::insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item,
                                    int options) {
  return window_.insertTextPair(start, end, item, options);
}

int MainWindow::insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item, int options) {
  return inserters_->insertText(start, end, item, options);
}


// ---- Asked by the tools commands ----

int MainWindowFrame::printTitle(EditView* view, StrStoreW& out, int flags) {
  return window_.getViewTitle(view, out, flags);
}

bool MainWindowFrame::chooseFileToOpen(FileDialogSetup& setup, FileDialogAnswer& answer) {
  if (!window_.windowTabs().fileChooser) return false;
  setup.filterIndex = window_.windowTabs().openFilterIndex;
  answer.filterIndex = window_.windowTabs().openFilterIndex;
  if (!window_.windowTabs().fileChooser->chooseOpen(window_.windowTabs().openDialog, setup, answer) || answer.files.empty())
    return false;
  window_.windowTabs().openFilterIndex = answer.filterIndex;
  return true;
}

int MainWindowFrame::insertAroundSelection(const char16_t* start, const char16_t* end, int options) {
  return window_.insertTextPair(start, end, nullptr, options);
}

QTreeWidget* MainWindowFrame::openDocumentsList() { return window_.OpenedListView; }

void MainWindowFrame::updateOtherToolsMenuItems(bool blank, bool readOnly) {
  SpellingCommands& spelling = *window_.spelling_;
  if (QAction* check = spelling.ToolsSpellCheck)
    check->setEnabled(spelling.queryEditViewState(nullptr, 2, nullptr));
  for (QAction* item :
       {window_.validation_->validateStyleSheetItem, window_.validation_->validateWithBatchWizardItem})
    if (item) item->setEnabled(!blank);
  for (const char* name : {"ToolsTidy", "ToolsTidyNoDialog"})
    if (auto* item = window_.findChild<QAction*>(QString::fromLatin1(name)))
      item->setEnabled(!blank && !readOnly);
}

// ---- Asked by the file browser commands ----

QDockWidget* MainWindowFrame::fileBrowserDock(int pane) {
  return pane == 1 ? window_.fileBrowserDock1 : pane == 2 ? window_.fileBrowserDock2 : nullptr;
}

void MainWindowFrame::openFileInNewTab(const std::u16string& fileName) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = fileName;
  window_.AddNewFileTab(static_cast<const NewFileTabRequest&>(request));
}

// The seams the lower layers and the exit sequence reach the file-browser panes through.
void MainWindow::createSecondFileBrowser() { fileBrowser_->makeShownPanes(); }

void MainWindow::ShellTreeChange(QTreeView* tree) { fileBrowser_->showSelectedFolder(tree); }

void MainWindow::openFromFileList(QTreeView* list, const QModelIndex& index) { fileBrowser_->openFromList(list, index); }

void MainWindow::saveFileListColumns(int pane, StrStoreExW& text) { fileBrowser_->saveListColumns(pane, text); }

bool MainWindow::selectedFolder(int pane, StrStoreW& out) const { return fileBrowser_->selectedFolder(pane, out); }
// ---- Asked by the tag commands ----

// ---- Asked by the open documents commands ----

void MainWindowFrame::showListedDocument(Document* document) {
  window_.windowTabs().tabSwitchInProgress = true;
  if (window_.windowTabs().tabsReady && WindowTabs::tabSelectionDepth <= 0) {
    ++WindowTabs::tabSelectionDepth;
    window_.windowTabs().selectTabWork(nullptr, document, 2);
    --WindowTabs::tabSelectionDepth;
  }
  setFocusIfAllowed(window_.activeEditView_);
  window_.windowTabs().tabSwitchInProgress = false;
}
