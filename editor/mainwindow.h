// MainWindow: the program's main window. It holds the menus and toolbars, the two document tab sets
// over the two edit views, the results window, the dockable panels and the status bar (their
// controls are MainWindowControls'), the command families that make and run the commands (each a
// class in its own folder under editor/, reaching the window through its frame, MainWindowFrame,
// which answers WindowFrame from the window's controls and members), and it is the one object that
// fills in the seams through which the lower layers reach the user: the status text and message
// boxes (MainWindowServices, DocumentWindowServices), the idle tasks' host and the exit sequence's
// host (the deferred-command queue's handler is an object it owns, DeferredCommandSide).
//
// The window's own parts are objects it owns, each in files of its own: the status text
// (StatusText), the docks (WindowDocking), the idle pass (IdlePass), the document tabs (WindowTabs),
// the results window's side (ResultsWindowSide), the browser preview (BrowserPreview), the Welcome
// dialog, the clipboard watch and the long-line notice. What is left is split over several files by
// concern: construction, start-up wiring and destruction (mainwindow.cpp), the families' frame and
// the seams they answer (mainwindowframe.cpp), message boxes (mainwindow_messages.cpp), the seams'
// members (mainwindow_host.cpp, mainwindow_seams.cpp, the Batch Wizard's in
// mainwindow_batchwizard.cpp) and the rest of the window (mainwindow_<concern>.cpp).
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/exitsequence.h"
#include "core/stringarraystorew.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "document/document.h"
#include "document/linepainting.h"
#include "document/validationjob.h"
#include "document/webrequest.h"
#include "editor/batchwizardwindowinterface.h"
#include "editor/browserpanel/browserpreview.h"
#include "editor/commandfamilies.h"
#include "editor/idle/idlepass.h"
#include "editor/idletasks.h"
#include "editor/imagelist.h"
#include "editor/mainwindowcontrols.h"
#include "editor/mainwindowframe.h"

class ClipboardWatch;
class CursorStateGuard;
class DeferredCommandSide;
class EditDocument;
class EditView;
class InserterItem;
class LongLineNotice;
class QPalette;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QTabBar;
class QKeyEvent;
class QTreeWidget;
class QTreeView;
class QModelIndex;
class StatusText;
class WindowDocking;
enum class IndentCommand : uint8_t;
class ResultsWindowSide;
class RuntimeState;
class WebBrowserControl;
class WelcomeScreen;
class WindowTabs;
struct MessageBoxRequest;

class MainWindow : public QMainWindow,
                   public MainWindowControls,
                   public CommandFamilies,
                   public DocumentWindowServices,
                   public IdleTaskHost,
                   public ExitSequenceHost {
  Q_OBJECT

 public:
  // The interface layout's registry key and value (our own; a value of another form is ignored).
  static constexpr const char16_t* kInterfaceKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Interface";
  static constexpr const char16_t* kLayoutValue = u"QtWindowState";
  // Default caption of showMessage.
  static constexpr const char16_t* kDefaultCaption = u"Orvane Ruv";

  explicit MainWindow(QWidget* owner = nullptr);
  ~MainWindow() override;

  // From the constructor, once starting up is over: loads the engine library when it is not loaded
  // and gives the engine the application window's token (16008).
  void loadEngineAtStart();
  // The engine loader loadEngineAtStart calls (tests replace it; empty: RuntimeState::loadEngineDLL).
  using EngineLoader = std::function<int(RuntimeState* state, QWidget* owner)>;
  static void setEngineLoaderForTesting(EngineLoader loader);
  // The wiring right after the window exists: the instance channel, the encoding list, the
  // caption, the results image lists, dropped files.
  void setUpMainWindowAtStart();
  void setUpResultsImageLists();
  // The id of the instance channel that the engine's link checker reports to; 0 without one.
  uint32_t instanceChannelId() const;
  // The panes' and toolbars' set-up over the window's controls (their roles and looks); does the
  // least here: the document tab strips' look.
  void setUpPanes();

  // ---- The command families' frame (MainWindowFrame, mainwindowframe.cpp) ----
  WindowFrame& frame() { return *frame_; }
  using BrowserSite = WindowFrame::BrowserSite;
  using Container = WindowFrame::Container;
  // What the frame runs through the window, which tests stand in for (validate and
  // runValidateDocument in mainwindow_resultswindow.cpp; the others forward to the families).
  virtual int validate(QObject* sender, Document* document, int configuration, int flags,
                       ValidationDone then = {});
  virtual int runValidateDocument(Document* document, int mode, int flags, ValidationDone done = {});
  virtual void jumpToMessageFromView(QObject* sender, int flags);
  virtual int saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags);
  virtual int insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item,
                             int options);
  // The idle tasks' dynamic help and question items, forwarded to the help commands.
  void setupDynamicHelpTimer() override;
  int updateDynamicHelpPane() override;
  void showDynamicHelp() override;
  void askQuestion() override;
  // The seams of the update checks, forwarded to the update commands.
  void freeUpdateCheckClients() override;
  void freeUpdateCheckTimeoutTimer() override;
  void goQuickUpdateCheck(int flags) override;
  void releaseIdleQuickUpdateCheckClient() override;
  // The exit sequence's closing of the Editor Options dialog, forwarded to the options commands.
  void destroyEditorOptionsDialog() override;
  // The seams of the file-browser panes' making, tree and double click, forwarded to the file
  // browser commands.
  void createSecondFileBrowser() override;
  void ShellTreeChange(QTreeView* tree) override;
  void openFromFileList(QTreeView* list, const QModelIndex& index) override;

  // ---- Status bar text (the status text's, editor/statusbar/statustext.h) ----
  int setStatusBarText(const char16_t* text, int flags) override;
  void endProgressText(const char16_t* text) override;
  StatusText& statusText() { return *statusText_; }

  // ---- Message boxes ----
  int showMessage(const char16_t* content, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override;

  // ---- MainWindowServices, DocumentWindowServices ----
  bool mainWindowExists() const override { return true; }
  bool isMainWindowActive() const override;
  QTreeWidget* resultView(ResultView view) override;
  QTreeWidget* openedListView() override { return OpenedListView; }
  EditView* resultsMessageEdit() override { return ResultsMessageEdit; }
  EditView* documentView(int which) override;
  EditView* activeEditView() override { return activeEditView_; }
  void queueDocumentForFree(EditDocument* document) override;
  // which 1: the box "There are no messages available." (mainwindow_seams.cpp).
  void showUnavailableMessage(int which) override;

  // ---- The deferred-command queue's handler (editor/deferredcommandside.h) ----
  DeferredCommandSide& deferredCommands() { return *deferredCommands_; }

  // ---- IdleTaskHost ----
  QMenu* toggleBookmarkMenu() override;
  QMenu* gotoBookmarkMenu() override;
  QMenuBar* mainMenuBar() override { return mainMenu; }
  // The window itself as the owner of boxes, dialogs and engine runs.
  QWidget* mainWidget() override { return this; }
  QWidget* mainWindowWidget() override { return this; }
  intptr_t ownerWindow() override { return reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)); }
  QMenu* popupMenu(PopupMenu which) override;
  int screenPixelsPerInch() const override;
  QWidget* getCurrentTabControl() override;
  QWidget* firstTabControl() override;
  int tabCount(QWidget* tabControl) override;
  int tabIndex(QWidget* tabControl) override;
  void setTabIndex(QWidget* tabControl, int index) override;
  TabDocumentFacts documentOfTab(QWidget* tabControl, int index) override;
  int AddNewFileTab(const NewFileTabRequest& request) override;
  int UpdateTabControls() override;
  int selectTabWithIndex(QWidget* tabControl, int index, int flags) override;
  EditView* editView1() override { return primaryView; }
  EditView* editView2() override { return secondaryView; }
  EditDocument* masterEditDocument() override { return MasterEditDocument; }
  void startQuitTimer() override;

  // ---- The seams' members filled by the window (mainwindow_seams.cpp) ----
  // MainWindowServices: the one count of modal work and the printer slots.
  int& engineDialogCount() override { return engineDialogCount_; }
  std::unique_ptr<PrinterComponent>& printerSlot() override { return printer_; }
  std::unique_ptr<EditViewPrintTask>& printTaskSlot() override { return printTask_; }
  // The queue's "-maximizeBrowserDock" and the Batch Wizard's start, which tests stand in for.
  virtual void maximizeWebBrowserPanel() { browserPreview_->maximizeWebBrowserPanel(); }
  virtual void showBatchWizard(int flags);
  // IdleTaskHost: the window's work in the start-up idle passes.
  QIcon helpContentsIcon() const override;
  void focusFirstEditView() override;
  void setWindowCaption(const std::u16string& caption) override;
  void minimizeApplication() override;
  int browserPanelDock() const override;
  void showPreviewSheet(int dock) override;
  void correctSplitters() override;
  void registerLiveSpelling() override;
  void useSystemSmallIcons() override;
  // BatchWizardState.
  void restoreWindow(bool restoreIfMinimized) override;
  // DocumentWindowServices: pages in front, the structure views, the documents
  // the window owns, and the edit views' and documents' events.
  MainPage mainPageShown() override;
  ResultsPage resultsPageShown() override;
  bool resultsPageTabVisible(ResultsPage page) override;
  void showEditorPage() override;
  EditView* structureView(int which) override;
  QSplitter* structureSplitter() override { return StructureSplitter; }
  bool encodingDescription(int codePage, std::u16string* description) override;
  void removeEditorMarkers(EditDocument* document) override;
  void documentChanged(EditDocument* document) override;
  void clearTypingRecord() override;
  EditDocument* createEditDocument(int setupFlags) override;
  EditDocument* scratchPadDocument(int pad) override;
  EditDocument* resultsMessageDocument() override;
  void EditEnter(EditView* view) override;
  void tabBarMousePressed(QTabBar* tabs, QMouseEvent* event) override;
  // The Message Window's document (made on first use).
  EditDocument* ResultsMessageEditDoc = nullptr;

  // ---- The Batch Wizard's seams (mainwindow_batchwizard.cpp), the menu bar's item widths
  //      (mainwindow_seams.cpp), the first pass's hints, the document views' key handlers and the
  //      deletion of Open From the Web's stored credentials ----
  void setMenuBarItemMinWidth(QAction* item, int width) override;
  bool batchWizardWindowExists() const override;
  void setFirstPassHints() override;
  QWidget* windowWidget() override;
  QWidget* createWindow(QWidget* owner) override;
  void setWindowFlagBits(uint32_t bits) override;
  int openTargetList(QObject* sender, const StrStoreW* path, int flags) override;
  void goProcess(QObject* sender, const AppOwnedList* documents, const std::vector<BatchWizardHandOff>& handOff,
                 int flags) override;
  QObject* batchWizardHelpAbout() override;
  bool viewBeforeCommand(EditView* view, QKeyEvent* event) override;
  void viewAfterCommand(EditView* view, int character) override;
  void showBatchWizard() override;
  void closeBatchWizard() override;
  void setBatchWizardEnabled(bool enabled) override;
  void destroyBatchWizard() override;
  void deleteOpenFromWebCredentials(int which, int flags) override;
  // The Batch Wizard window (made by the installed factory on first demand; null until then), and
  // its release before the main window's own members go.
  BatchWizardWindowInterface* batchWizard_ = nullptr;
  QPointer<QWidget> batchWizardWidget_;
  BatchWizardWindowInterface* batchWizardWindowObject() const;
  void releaseBatchWizardWindow();
  // Wires what the seams' members need once the controls exist (from the constructor).
  void setUpSeams();

  // ---- The document views' focus, the modified state of the active document and the Fold
  //      submenu's state (mainwindow_editing.cpp) ----
  // The numbered bookmarks' items run the edit commands' bookmarks.
  void toggleBookmark(int n) override;
  void goToBookmark(int n) override;
  // The modified state of the document in the active view: status panel, tab mark, caption.
  void editDocumentChanged(EditDocument* document);

  // ---- The view commands' Edit menu items among the window's and the second scratch pad
  //      (mainwindow_viewtoggles.cpp) ----
  void setUpViewToggles();

  // ---- BatchWizardState, ExitSequenceHost: what the Batch Wizard's state and the exit sequence
  // ask of the window ----
  // The Batch Wizard window's members forward to the window the factory made (mainwindow_batchwizard.cpp).
  bool windowExists() const override;
  bool hasJob() const override;
  bool isRunning() const override;
  StringArrayStoreW* heldCommands() override;
  bool targetListPresent() const override;
  bool targetListUnsaved() const override;
  QWidget* applicationWindow() override { return this; }
  void destroyTipWindow() override;
  bool dynamicHelpTimerExists() const override;
  bool dynamicHelpTimerEnabled() const override;
  void setDynamicHelpTimerEnabled(bool enabled) override;
  void freeDynamicHelpTimer() override;
  int promptSaveTargetList() override;
  QWidget* batchWizardWindow() override;
  QWidget* wizardPropertiesDialog() override;
  int CloseALLFiles(int flags) override;
  void saveLastOpenFiles(int flags) override;
  void saveSearchHistory(int flags) override;
  void freePendingDocuments() override;
  void freeAllMajorChangeCopies() override {}
  void saveScratchPads() override;
  SearchDialogValues searchDialogValues() const override;
  IntStoreW* searchDialogOptionList() override;
  void saveLinksColumnSettings() override;
  void savePrinterOptions() override;
  const QFont* activeEditViewFont() const override;
  void setCaption(const char16_t* caption) override;
  void setMainWindowEnabled(bool enabled) override;
  void setMainMenuEnabled(bool enabled) override;
  void clearLineAttributeHooks() override;
  void destroyWebBrowser() override {}
  void saveFileListColumns(int pane, StrStoreExW& text) override;
  bool selectedFolder(int pane, StrStoreW& out) const override;
  bool resultsPanelVisible() const override;
  int resultsPanelHeight() const override;
  int structureSplitterPercent() const override;
  int scratchSplitterPercent() const override;
  QWidget* dragDropWindow() override;
  bool isMaximized() const override { return QMainWindow::isMaximized(); }
  QRect windowBounds() const override;

  // ---- Document tabs: opening, selecting and the open dialog (the document tabs',
  //      editor/tabs/windowtabs.h) ----
  WindowTabs& windowTabs() { return *windowTabs_; }
  int updateTabCaption(Document* document, QTabBar* tabs, int flags) override;
  void documentModifiedChanged(EditDocument* text) override;

  // ---- Small handlers of the window (mainwindow_smallhandlers.cpp) ----
  // Tab, Shift+Tab and the indent commands of a document view, routed by the selection, Use Tab
  // Character, Smart Indent and the Shift key (indentcommands.h). True when the window carried the
  // command out, false when it is the view's own.
  bool runIndentCommand(EditView* view, IndentCommand command, bool shift);

  // ---- The window's parts, each in its own files: the Welcome dialog, the clipboard watch and the
  //      long-line notice (the drag-and-drop commands are a family) ----
  // The third idle pass starts the Welcome dialog's timer.
  void startWelcomeTimer() override;
  WelcomeScreen& welcomeScreen() { return *welcomeScreen_; }
  ClipboardWatch& clipboardWatch() { return *clipboardWatch_; }
  LongLineNotice& longLineNotice() { return *longLineNotice_; }

  // ---- The idle pass, the command items it enables and the window's events (idle/idlepass.h) ----
  IdlePass& idlePass() { return *idlePass_; }
  // The read-only guard before a command changes text in *control (an edit view or a memo): 1 when
  // it may go on with the control *control then holds. A writable control is left as it is; a
  // read-only one other than the active edit view is replaced by the active edit view (focused
  // unless flags has 0x1), which is tested in turn; a read-only active edit view is refused with
  // "Cannot do this with a read-only document or view." and a beep, unless flags has
  // kRefuseQuietly. 0 also when *control is none, or its replacement is neither view nor memo.
  int refuseIfReadOnly(QWidget** control, int flags);
  int refuseIfReadOnly(EditView** view, int flags);
  int updateWindowCaption(int flags);
  void TabControlChange(QTabBar* tabs) override;
  // The link-check commands follow the checker (the queue and the documents both ask for it).
  void updateLinkCheckCommands() override;
  // Gives the shown toolbars' buttons Alt letters that clash with no other reachable item's.
  void resolveMnemonics() { idlePass_->resolveMnemonics(); }
  // Theme icons on the toolbars' buttons, one button per command per toolbar, in the variant the
  // palette asks for; again whenever the palette changes.
  void applyDesktopLook();
  // The tip the pass and the advice show (tests replace it).
  using TipPresenter = std::function<bool(const char16_t* text, uint32_t* tipFlags, uint32_t bit)>;
  static void setTipPresenterForTesting(TipPresenter presenter);
  // The link commands' check of the current document (LinkCommands::runLinkCheck has the flags
  // and results); tests stand in for it.
  virtual int runLinkCheck(QObject* sender, int flags);
  virtual void refreshResultsForDocument(Document* document, int parts, int flags);
  // The results window once the last document has closed: its result goes with it, and the pages
  // read as before any validation.
  void showResultsWithoutDocument();

  // ---- Interface refresh (mainwindow_interface.cpp) ----
  int updateInterface(int mask) override;
  // The toggles' check marks, the split view and the Structure and Open Documents panels as the
  // settings say.
  void updateViewToggleChecks();
  void applySplitViewSetting();
  void updateStructurePanel();
  void updateOpenDocumentsPanel();
  void showDragDropWindow() override;

  // ---- Status panels, result counts, open documents (mainwindow_panels.cpp) ----
  int updateDocumentStatusPanels(int parts, bool unchanged, bool readOnly) override;
  void showResultCounts() override;
  Document* findOpenDocumentByPath(const StrStoreW& path, QTabBar** tabControl);
  int adviseManyOpenDocuments() override;
  void clampMessagePanelWidth() override;
  void selectAllText(QObject* sender);
  Document* currentDocument() override;
  // The Message Window's width within a client width: above 0.9 of it, 0.75 of it.
  static int clampedPanelWidth(int width, int clientWidth);
  // A "Did you know" tip with its tip-flag word and bit (through the tests' presenter when set).
  // flags: showDidYouKnowTip's (2: modal).
  void showTip(const char16_t* text, uint32_t* tipFlags, uint32_t bit, int flags = 0);
  bool openDocumentsShownForMany = false;
  bool manyDocumentsAdvised = false;

  // Applies the view settings to the window's panels, toolbars and views (mainwindow_view.cpp).
  virtual void applyViewSettings(int what);

  // ---- The quit timer's arming (the timer is MainWindowControls') ----
  // Set once the start-up's second stage has armed the quit timer; it then runs only while the
  // quit flag is set, so an idle window is not woken every two seconds.
  bool quitTimerArmed = false;
  void runQuitTimerWhileQuitting();

  // ---- Private state shared by several parts of the window ----
  EditView* activeEditView_ = nullptr;
  QWidget* lastEditorPage = nullptr;
  EditDocument* structureDocument = nullptr;
  StrStoreW mainCaptionText{0, size_t(0)};
  // ---- The find dialog's record ----
 public:
  // The one find and replace dialog record (its histories included).
  SearchOptions& searchDlgOptions();

  // ---- The window as the text inserters' host (mainwindow_inserters.cpp) ----
  // Installs the window as what the inserters ask of it.
  void installInserterHost();
  class InserterSide;
  std::unique_ptr<InserterSide, void (*)(InserterSide*)> inserterSide_{nullptr, nullptr};

  // ---- The results window's pages, captions and images as the documents reach them, forwarded
  //      to the results window's side (mainwindow_resultswindow.cpp) ----
 public:
  ResultsSheet activeResultsSheet() override;
  void setActiveResultsSheet(ResultsSheet sheet) override;
  void setResultsTabCaption(ResultsSheet sheet, const char16_t* caption) override;
  void setResultsTabImage(ResultsSheet sheet, int image) override;
  bool structurePanelVisible() override;
  void setMessagesPanelCaption(const char16_t* caption) override;
  QLabel* messagesPanel() override { return MessagesPanel; }
  QIcon listImage(QTreeWidget* view, int index) override;
  // The edit views' line colours (the results window's side gives them).
  void attachLineAttributes(EditView* view, int which) override;
  void invalidateEditViews(EditDocument* document) override;
  // The results window's side (made in the constructor, a child of the window): its pages as the
  // window wires them, the results area, and the edit views' line colours.
  ResultsWindowSide* resultsWindowSide_ = nullptr;
  ResultsWindowSide& resultsWindowSide() { return *resultsWindowSide_; }

  // Choosing and stepping messages: the document layer's seams, answered by the results commands
  // (mainwindowframe.cpp).
  int jumpToSelectedMessage(EditorMessageRecord* message, int options) override;
  void resultsTreeSelectionChanged(QTreeWidget* tree) override;
  void resultsTreeClicked(QTreeWidget* tree) override;
  void groupedTreeDoubleClicked(QTreeWidget* tree) override;
  void stepMessage(QObject* sender, int options) override;

  // Small window services (mainwindow_seams.cpp).
 public:
  void saveWindowPlacement() override;
  void saveInterfaceSettings(int flags) override;
  void viewStatusChanged(EditView* sender) override;

  // ---- The Links page's controls (the link commands make its items) ----
 public:
  QLabel* linkInfoLabel(LinkInfoLabel which) override;

  // ---- The browser preview ----
 public:
  // The integrated browser and the preview (BrowserPreview: made in the constructor, a child of the
  // window); the browser's seams forward to it. The virtual members below each do the preview's work
  // through it; they are virtual only so that tests can stand in for them on a window subclass, and
  // the preview calls them through the window for that reason.
  BrowserPreview& browserPreview() { return *browserPreview_; }
  BrowserPreview* browserPreview_ = nullptr;
  virtual Document* webBrowserDocument() { return browserPreview_->webBrowserDocument(); }
  virtual void refreshWebBrowser() { browserPreview_->refreshWebBrowser(); }
  virtual int copyPageSource(QObject* sender, int flags) { return browserPreview_->copyPageSource(sender, flags); }
  virtual int writePreviewCopy(Document* document) { return browserPreview_->writePreviewCopy(document); }
  virtual bool programIsActiveApplication() const { return browserPreview_->programIsActiveApplication(); }
  virtual WebBrowserControl* webBrowserControl() { return browserPreview_->webBrowser; }
  int updatePreview(const char16_t* text, int flags) override { return browserPreview_->updatePreview(text, flags); }
  virtual bool addBrowserHistoryEntry(const std::u16string& address) {
    return browserPreview_->addBrowserHistoryEntry(address);
  }

  // ---- View settings, docking and panels (the docks are the docking's,
  //      editor/docking/windowdocking.h) ----
 public:
  WindowDocking& docking() { return *docking_; }
  // The docks' pop-up menu, the docking's.
  QMenu* createPopupMenu() override;
  // The title of an edit view (a print job's title); flags 0x1: without " - " and the product name. 0.
  int getViewTitle(EditView* view, StrStoreW& out, int flags);
  // Closes the window while the quit flag is set; a declined close is tried again at the next tick.
  void quitTimerTick();


  // ---- Caption, dropped files, changes on disk, recent lists and Open From Web ----
 public:
  // The caption (mainwindow_caption.cpp): the current document's name and marks, the product, the
  // out-of-date mark; "[shutting down]" while the program ends. Null when document is given and is
  // not the tab strip's current document. The application's title follows it.
  const StrStoreW* updateMainCaption(QTabBar* tabs, Document* document);
  bool updateMainCaption(std::u16string* caption) override;
  // Dropped local files, in the order dropped (folders are skipped but counted).
  virtual void handleDropFiles(const QStringList& files);

  // Changes on disk and the recent files, as the lower layers reach the file commands (flags and
  // results as theirs).
  virtual int checkFilesChangedOnDisk(int flags, uint32_t* state);
  virtual void rememberRecentFile(const char16_t* path, int codePage);


 protected:
  void buildFileAndBrowserItems();

 public:
 protected:
  // Wires what needs the built controls: the information panels' clicks, the Open Documents list's
  // pop-up.
  void connectCommandControls();

 public:
  // The idle-time tasks (the five-minute timer, the pending documents, the search histories).
  std::unique_ptr<IdleTasks> idleTasks;


 private:
  void buildMenusAndToolbars();
  void buildEditorArea();
  void buildResultsWindow();
  void buildDockablePanels();
  void buildStatusBar();
  void buildImageLists();
  void buildTabSets();
  void configureSpellChecker();
  void applyDesignedSizes();
  // Lowers the minimum heights of the editor pages and the results window, in proportion, so
  // that the window's minimum height is no more than allowed (a short screen at a large scale).
  void fitMinimumHeight(int allowed);
  void freeOwnedState() noexcept;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A submenu that shows target's items in a second place (a pop-up menu, a toolbar button). A menu
  // given to a second item with QAction::setMenu would take that item as its own, and its items'
  // shortcuts would then work only while that second place is on screen.

 protected:
  // Every close of the window (its close button, Alt+F4, the window manager, the end of the
  // desktop session, File > Exit) goes through the exit sequence; a declined exit keeps it open.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The idle pass (made with the menus, as it makes the command items); its stop on the way out
  // with the clipboard's and dynamic help's connections.
  std::unique_ptr<IdlePass> idlePass_;
  void tearDownIdleHandling() noexcept;

  // The queue's handler (the status text is given it, so it is made first and goes last).
  std::unique_ptr<DeferredCommandSide> deferredCommands_;
  std::unique_ptr<StatusText> statusText_;
  std::unique_ptr<WindowTabs> windowTabs_;
  std::unique_ptr<WindowDocking> docking_;
  // The window's parts (the clipboard watch is a child of the window).
  std::unique_ptr<WelcomeScreen> welcomeScreen_;
  ClipboardWatch* clipboardWatch_ = nullptr;
  std::unique_ptr<LongLineNotice> longLineNotice_;
  std::unique_ptr<CursorStateGuard> constructionCursor_;
  int engineDialogCount_ = 0;
  std::unique_ptr<PrinterComponent> printer_;
  std::unique_ptr<EditViewPrintTask> printTask_;
  // The command families' frame (made before the families, which are given it).
  friend class MainWindowFrame;
  std::unique_ptr<MainWindowFrame> frame_;
};

// Widens a list view's column to scaled 42 when it is 41 pixels wide or narrower.
void widenNarrowColumn(QTreeWidget* view, int column);

// The main window, once it exists; null before and after.
MainWindow* mainWindowInstance();

// Toolbar icons come from the desktop's icon theme; Breeze stands in when the desktop names none.
// On a dark palette the theme's dark variant is used when installed (breeze-dark for breeze).
void useDesktopIconTheme();
// Whether the palette draws light text on dark windows.
bool paletteIsDark(const QPalette& palette);

// The factory the program's entry calls: builds MainWindow and wires it.
class MainWindowFactoryImpl : public MainWindowFactory {
 public:
  QWidget* createMainWindow() override;
  void setUpMainWindowAtStart(QWidget* window) override;
};
