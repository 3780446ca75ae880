// The window as the command families' frame: the containers their items go in, in the order the
// window lays them out, and the document, views and tabs in front.
#include <QAction>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <iterator>

#include "app/editorsettings.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/externalsave.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/help/helpcommands.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "editor/search/searchcommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/tabs/tabcommands.h"
#include "editor/troubleshooting.h"
#include "editor/updates/updatecommands.h"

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
    case Container::EditMenu:
      placeInOrder(EditMenu, item, kEditMenuOrder, std::size(kEditMenuOrder));
      return;
    case Container::SearchMenu:
      placeInOrder(containerMenu(which), item, kSearchMenuOrder, std::size(kSearchMenuOrder));
      return;
    case Container::GenericPopup:
      placeInOrder(GenericEditPopup, item, kGenericPopupOrder, std::size(kGenericPopupOrder));
      return;
    case Container::MainToolbar:
      placeInOrder(mainToolbar, item, kMainToolbarOrder, std::size(kMainToolbarOrder));
      return;
    case Container::EditorToolbar:
      placeInOrder(editorToolbar, item, kEditorToolbarOrder, std::size(kEditorToolbarOrder));
      return;
    case Container::FileToolbar:
      fileToolbar->addAction(item);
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

// ---- Asked by the tab commands ----

int MainWindow::closeDocumentTab(QTabBar* tabs, Document* document, unsigned flags) {
  return CloseFileTab(tabs, document, flags);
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

void MainWindow::updateWindowToggleChecks() { updateViewToggleChecks(); }

void MainWindow::openLinkInBrowser(QObject* item) { browserPanel_->openLinkInBrowser(item); }

int MainWindow::openNewFileTab(const NewFileTabRequest& request) { return AddNewFileTab(request); }

// The results commands as the document layer reaches them.
int MainWindow::jumpToSelectedMessage(EditorMessageRecord* message, int options) {
  return results_->jumpToSelectedMessage(message, options);
}

void MainWindow::ResultsTreeViewChange(QTreeWidget* tree) { results_->treeSelectionChanged(tree); }

void MainWindow::ResultsTreeViewClick(QTreeWidget* tree) { jumpToMessageFromView(tree, 1); }

void MainWindow::ResultsTreeViewNewDblClick(QTreeWidget* tree) { jumpToMessageFromView(tree, 2); }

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

void MainWindow::DynamicHelpItemClick() { help_->openDynamicHelpPage(); }

void MainWindow::AskQuestionItemClick() { help_->askQuestion(); }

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

void MainWindow::rememberItemForRepeatLast(QObject* item) { rememberForRepeatLast(item); }

Qt::KeyboardModifiers MainWindow::heldKeyboardModifiers() { return currentKeyboardModifiers(); }

// ---- Asked by the file commands ----

// ---- Asked by the save commands ----

// ---- Asked by the options commands ----

// ---- Asked by the view commands ----

// ---- Asked by the inserter commands ----

// ---- Asked by the tools commands ----

// ---- Asked by the file browser commands ----
