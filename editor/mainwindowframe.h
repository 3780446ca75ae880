// MainWindowFrame: the main window as its command families see it. The window owns it and gives
// it to every family it makes; it answers WindowFrame from the window's controls and members: the
// containers the families' items go in, in the order the window lays them out, the document,
// views and tabs in front, the results window's and the browser panel's parts, the open and save
// dialogs, and the few commands of one family that another runs. What is the window's own work
// (its seams, the interface refresh, the status text, opening a document into a tab) stays on the
// window, and the frame forwards to it.
#pragma once

#include <cstdint>
#include <string>

#include "editor/windowframe.h"

class MainWindow;

class MainWindowFrame final : public WindowFrame {
 public:
  explicit MainWindowFrame(MainWindow& window);

  QWidget* frameWidget() override;
  QMenu* containerMenu(Container which) override;
  void place(Container which, QAction* item) override;

  Document* currentDocument() override;
  EditView* activeEditView() override;
  EditView* focusedEditView() override;
  EditView* otherEditView(EditView* view) override;
  QTabBar* currentTabs() override;
  int selectTabWithIndex(QWidget* tabControl, int index, int flags) override;
  void bringDocumentToFront(Document* document, unsigned flags) override;
  void showFirstDocument(QObject* sender) override;
  void showNextDocument(QObject* sender) override;

  int setStatusBarText(const char16_t* text, int flags) override;
  std::u16string statusBarText() override;
  int showMessage(const char16_t* content, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override;
  void showTip(const char16_t* text, uint32_t* tipFlags, uint32_t bit, int flags = 0) override;
  int refuseIfReadOnly(EditView** view, int flags) override;

  IdleTasks& idleTaskRunner() override;
  int updateInterface(int parts) override;
  void applyViewSettings(int what) override;
  QIcon editorIcon(int index, int standardPixmap) override;
  void updateViewToggleChecks() override;

  // Asked by the edit commands.
  void documentModifiedChanged(EditDocument* text) override;
  void makeSelectionToolItems(QMenu* menu) override;
  bool hasLinkAtCaret(QObject* control) override;
  void copyLinkAtCaret(QObject* control, int flags) override;
  void openLinkAtCaret(QObject* control, int flags) override;
  void updateGenericPopupToolItems(QObject* control) override;

  // Asked by the tab commands.
  int closeDocumentTab(QTabBar* tabs, Document* document, unsigned flags) override;

  // Asked by the validation commands.
  int validate(QObject* sender, Document* document, int configuration, int flags,
               ValidationDone then = {}) override;
  int runValidateDocument(Document* document, int mode, int flags, ValidationDone done = {}) override;
  void refreshResultsForDocument(Document* document, int parts, int flags) override;
  void showResultCounts() override;
  int selectTab(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state = nullptr) override;
  Document* findOpenDocumentByPath(const StrStoreW& path, QTabBar** tabControl) override;
  void openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName, int codePage,
                 unsigned flags) override;
  void resolveMnemonics() override;
  int runLinkCheck(QObject* sender, int flags) override;
  void saveBeforeOutsideProgram(QObject* sender, Document* document, const char16_t* reason) override;
  bool startOutsideProgram(const QString& program, const QStringList& arguments) override;

  // Asked by the results commands.
  ResultsPane resultsPane() override;
  uint64_t tickCount() override;
  void jumpToMessageFromView(QObject* sender, int flags) override;
  void toggleResultsWindow() override;
  void updateLinkCheckCommands() override;
  void openLinkInBrowser(QObject* item) override;

  // Asked by the link commands.
  void showLinksPage() override;
  uint32_t instanceChannelId() const override;

  // Asked by the browser panel commands.
  BrowserSite browserPanelSite() const override;
  void dockBrowserPanel(BrowserSite site, int size) override;
  void quickDock(BrowserSite site) override;
  bool browserPageInFront() override;
  void showBrowserPage(bool preview) override;
  void showLastEditorPage() override;
  QWidget* browserPanel() override;
  QComboBox* browserAddressBox() override;
  WebBrowserControl* webBrowserControl() override;
  void updateWebBrowserPanel(unsigned flags) override;
  void updateBrowserViewChecks() override;
  void updateBrowserNavCaptions() override;
  int updatePreview(const char16_t* text, int flags) override;
  bool autoRefreshPreview(QObject* sender, int flags) override;
  bool addBrowserHistoryEntry(const std::u16string& address) override;
  void showBrowserSourceTab() override;
  void refreshBrowserPage() override;

  // Asked by the spelling commands.
  DialogSpellChecker* spellChecker() override;
  void liveSpellingChanged() override;
  int& engineDialogCount() override;

  // Asked by the Pretty Print/Fix commands.
  void refreshMainCaption() override;

  // Asked by the help commands.
  std::u16string troubleshootingReport() override;
  EditView* documentView(int which) override;
  QTabBar* documentTabs(int which) override;
  void checkForUpdatesNow(QObject* sender, uint32_t flags) override;

  // Asked by the update commands.
  QWidget* updateBoxOwner(QObject* sender) override;
  void refreshCaptionAndView() override;

  // Asked by the selection commands.
  void rememberItemForRepeatLast(QObject* item) override;
  Qt::KeyboardModifiers heldKeyboardModifiers() override;

  // Asked by the file commands.
  int addNewFileTab(const NewFileTabRequest& request) override;
  int addNewFileTab(NewFileTabRequest* request) override;
  bool selectDocumentTab(Document* document, unsigned flags, uint32_t* state = nullptr) override;
  OpenDialogs openDialogs(bool withEncoding) override;
  bool fileBrowserFolder(StrStoreW& folder) override;
  void showEditorsPage() override;
  QToolBar* containerToolbar(Container which) override;
  QIcon editorImage(int index) override;
  void saveCurrentDocumentToFolder(const char16_t* folder) override;
  int updateDocumentStatusPanels(int parts, bool unchanged, bool readOnly) override;
  void updateCaption() override;
  int adviseManyOpenDocuments() override;

  // Asked by the save commands.
  int saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags) override;
  bool chooseSaveFile(FileDialogSetup& setup, FileDialogAnswer& answer) override;
  EncodingChooser* encodingDialog() override;
  QTimer* browserRefreshTimer() override;
  void showSavedDocumentInBrowser(Document* document) override;
  void setFileSaved(Document* document) override;
  void setFileChanged(Document* document) override;
  int updateTabCaption(Document* document, QTabBar* tabs, int flags) override;
  int UpdateTabControls() override;
  QTreeWidget* openedListView() override;
  void rememberRecentFile(const char16_t* path, int codePage) override;
  int checkFilesChangedOnDisk(int flags, uint32_t* state) override;
  bool dynamicHelpTimerEnabled() const override;
  void setDynamicHelpTimerEnabled(bool enabled) override;

  // Asked by the options commands.
  EditDocument* scratchPadDocument(int pad) override;
  void enableTidyMessages(bool on) override;
  void updateDefaultValidationModeMenu(QMenu* menu) override;

  // Asked by the view commands.
  ViewParts viewParts() override;
  void applySplitViewSetting() override;
  void updateStructurePanel() override;
  void updateOpenDocumentsPanel() override;
  void setupDynamicHelpTimer() override;
  void goToLineFromStatusBar() override;
  void playBeep() override;
  void saveCurrentDocument(QObject* sender) override;

  // Asked by the inserter commands.
  int insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item,
                     int options) override;

  // Asked by the tools commands.
  int printTitle(EditView* view, StrStoreW& out, int flags) override;
  bool chooseFileToOpen(FileDialogSetup& setup, FileDialogAnswer& answer) override;
  int insertAroundSelection(const char16_t* start, const char16_t* end, int options) override;
  QTreeWidget* openDocumentsList() override;
  void updateOtherToolsMenuItems(bool blank, bool readOnly) override;

  // Asked by the file browser commands.
  QDockWidget* fileBrowserDock(int pane) override;
  void openFileInNewTab(const std::u16string& fileName) override;

  // Asked by the open documents commands.
  void showListedDocument(Document* document) override;

 private:
  MainWindow& window_;
};
