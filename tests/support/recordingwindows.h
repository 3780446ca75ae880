// Recording bases of the document and editor layers' seams (DocumentWindowServices, IdleTaskHost): every
// member answers as if that part of the window did not exist and notes its name in seamCalls; a
// test's fake overrides what its test needs. The application layer's are in recordingseams.h.
#pragma once

#include <QIcon>

#include <string>

#include "app/windowplacement.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/idletasks.h"
#include "tests/support/recordingseams.h"

namespace orvane::test {

// DocumentWindowServices: no views, panes or pages; new edit documents are real and owned by nobody; a
// document handed over for release is freed at once.
class RecordingDocumentWindowServices : public RecordingWindowServicesT<WithCallLog<DocumentWindowServices>> {
 public:
  QTreeWidget* resultView(ResultView) override { return nullptr; }
  QTreeWidget* openedListView() override { return nullptr; }
  EditView* resultsMessageEdit() override { return nullptr; }
  EditView* documentView(int) override { return nullptr; }
  EditView* activeEditView() override { return nullptr; }
  Document* currentDocument() override { return nullptr; }
  void queueDocumentForFree(EditDocument* document) override {
    noteCall("queueDocumentForFree");
    delete document;
  }
  int updateTabCaption(Document*, QTabBar*, int) override {
    noteCall("updateTabCaption");
    return -1;
  }
  bool encodingDescription(int, std::u16string*) override { return false; }
  void removeEditorMarkers(EditDocument*) override { noteCall("removeEditorMarkers"); }
  void documentChanged(EditDocument*) override { noteCall("documentChanged"); }
  void documentModifiedChanged(EditDocument* document) override {
    noteCall("documentModifiedChanged");
    markDocumentModifiedState(document);
  }
  MainPage mainPageShown() override { return MainPage::Other; }
  ResultsPage resultsPageShown() override { return ResultsPage::Other; }
  bool resultsPageTabVisible(ResultsPage) override { return false; }
  void stepMessage(QObject*, int) override { noteCall("stepMessage"); }
  EditDocument* createEditDocument(int setupFlags) override { return newEditDocument(nullptr, setupFlags); }
  QWidget* mainWindowWidget() override { return nullptr; }
  QWidget* batchWizardWindow() override { return nullptr; }
  QObject* batchWizardHelpAbout() override { return nullptr; }
  QMenu* popupMenu(PopupMenu) override { return nullptr; }
  EditDocument* scratchPadDocument(int) override { return nullptr; }
  EditDocument* resultsMessageDocument() override { return nullptr; }
  int updateInterface(int) override {
    noteCall("updateInterface");
    return 2;
  }
  void clearTypingRecord() override { noteCall("clearTypingRecord"); }
  void attachLineAttributes(EditView*, int) override { noteCall("attachLineAttributes"); }
  void EditEnter(EditView*) override { noteCall("EditEnter"); }
  void viewStatusChanged(EditView*) override { noteCall("LMDEditStatusChanged"); }
  bool viewBeforeCommand(EditView*, QKeyEvent*) override { return false; }
  void viewAfterCommand(EditView*, int) override { noteCall("LMDEdit1AfterCommand"); }
  void TabControlChange(QTabBar*) override { noteCall("TabControlChange"); }
  void tabBarMousePressed(QTabBar*, QMouseEvent*) override { noteCall("RzTabControl1MouseDown"); }
  void openFromFileList(QTreeView*, const QModelIndex&) override { noteCall("ShellListDblClickOpen"); }
  void ShellTreeChange(QTreeView*) override { noteCall("ShellTreeChange"); }
  void resultsTreeSelectionChanged(QTreeWidget*) override { noteCall("resultsTreeSelectionChanged"); }
  void resultsTreeClicked(QTreeWidget*) override { noteCall("resultsTreeClicked"); }
  void groupedTreeDoubleClicked(QTreeWidget*) override { noteCall("groupedTreeDoubleClicked"); }
  intptr_t ownerWindow() override { return 0; }
  void showResultCounts() override { noteCall("showResultCounts"); }
  void setMessagesPanelCaption(const char16_t*) override { noteCall("setMessagesPanelCaption"); }
  void showEditorPage() override { noteCall("showEditorPage"); }
  void showUnavailableMessage(int) override { noteCall("showUnavailableMessage"); }
  QLabel* messagesPanel() override { return nullptr; }
  QLabel* linkInfoLabel(LinkInfoLabel) override { return nullptr; }
  EditView* structureView(int) override { return nullptr; }
  QSplitter* structureSplitter() override { return nullptr; }
  QIcon listImage(QTreeWidget*, int) override { return QIcon(); }
  void updateLinkCheckCommands() override { noteCall("updateLinkCheckCommands"); }
  ResultsSheet activeResultsSheet() override { return ResultsSheet::None; }
  void setActiveResultsSheet(ResultsSheet) override { noteCall("setActiveResultsSheet"); }
  void setResultsTabCaption(ResultsSheet, const char16_t*) override { noteCall("setResultsTabCaption"); }
  void setResultsTabImage(ResultsSheet, int) override { noteCall("setResultsTabImage"); }
  bool structurePanelVisible() override { return false; }
  int jumpToSelectedMessage(EditorMessageRecord*, int) override {
    noteCall("jumpToSelectedMessage");
    return 0;
  }
  void invalidateEditViews(EditDocument*) override { noteCall("invalidateEditViews"); }
};

// IdleTaskHost: a window without menus, tabs or views; every step is noted.
class RecordingIdleTaskHost : public RecordingWindowServicesT<WithCallLog<IdleTaskHost>> {
 public:
  QMenu* toggleBookmarkMenu() override { return nullptr; }
  QMenu* gotoBookmarkMenu() override { return nullptr; }
  QMenuBar* mainMenuBar() override { return nullptr; }
  QIcon helpContentsIcon() const override { return {}; }
  void setMenuBarItemMinWidth(QAction*, int) override { noteCall("setMenuBarItemMinWidth"); }
  int screenPixelsPerInch() const override { return getScreenPixelsPerInch(); }
  void toggleBookmark(int) override { noteCall("toggleBookmark"); }
  void goToBookmark(int) override { noteCall("goToBookmark"); }
  void showDynamicHelp() override { noteCall("showDynamicHelp"); }
  void askQuestion() override { noteCall("askQuestion"); }
  void showDragDropWindow() override { noteCall("showDragDropWindow"); }
  int updateDynamicHelpPane() override {
    noteCall("updateDynamicHelpPane");
    return 0;
  }
  void createSecondFileBrowser() override { noteCall("createShell2Objects"); }
  int UpdateTabControls() override {
    noteCall("UpdateTabControls");
    return 0;
  }
  void setupDynamicHelpTimer() override { noteCall("setupDynamicHelpTimer"); }
  void focusFirstEditView() override { noteCall("focusFirstEditView"); }
  QWidget* getCurrentTabControl() override { return nullptr; }
  QWidget* firstTabControl() override { return nullptr; }
  int tabCount(QWidget*) override { return 0; }
  int tabIndex(QWidget*) override { return -1; }
  void setTabIndex(QWidget*, int) override { noteCall("setTabIndex"); }
  TabDocumentFacts documentOfTab(QWidget*, int) override { return {}; }
  int updateDocumentStatusPanels(int, bool, bool) override {
    noteCall("updateDocumentStatusPanels");
    return 0;
  }
  bool updateMainCaption(std::u16string*) override { return false; }
  void setWindowCaption(const std::u16string&) override { noteCall("setWindowCaption"); }
  int AddNewFileTab(const NewFileTabRequest&) override {
    noteCall("AddNewFileTab");
    return 0;
  }
  int selectTabWithIndex(QWidget*, int, int) override {
    noteCall("selectTabWithIndex");
    return 0;
  }
  int adviseManyOpenDocuments() override { return 0; }
  int updateInterface(int) override {
    noteCall("updateInterface");
    return 0;
  }
  void startQuitTimer() override { noteCall("startQuitTimer"); }
  int updatePreview(const char16_t*, int) override {
    noteCall("updatePreview");
    return 0;
  }
  void minimizeApplication() override { noteCall("minimizeApplication"); }
  int browserPanelDock() const override { return 0; }
  void showPreviewSheet(int) override { noteCall("showPreviewSheet"); }
  void clampMessagePanelWidth() override { noteCall("clampMessagePanelWidth"); }
  void correctSplitters() override { noteCall("correctSplitters"); }
  void saveScratchPads() override { noteCall("saveScratchPads"); }
  bool batchWizardWindowExists() const override { return false; }
  void registerLiveSpelling() override { noteCall("registerLiveSpelling"); }
  void useSystemSmallIcons() override { noteCall("useSystemSmallIcons"); }
  EditView* editView1() override { return nullptr; }
  EditView* editView2() override { return nullptr; }
  EditDocument* masterEditDocument() override { return nullptr; }
  void setFirstPassHints() override { noteCall("setFirstPassHints"); }
  void endProgressText(const char16_t*) override { noteCall("endProgressText"); }
  void goQuickUpdateCheck(int) override { noteCall("goQuickUpdateCheck"); }
  void releaseIdleQuickUpdateCheckClient() override { noteCall("releaseIdleQuickUpdateCheckClient"); }
  void startWelcomeTimer() override { noteCall("startWelcomeTimer"); }
};

}  // namespace orvane::test
