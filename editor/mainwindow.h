// TQELQEForm: the program's main window. It holds the menus and toolbars, the two document tab sets
// over the two edit views, the results window, the dockable panels and the status bar, and it is the
// one object that fills in the seams through which the lower layers reach the user: the status
// text and message boxes (MainWindowServices, MainFormServices), the deferred-command queue's
// handler, the idle tasks' host and the exit sequence's host.
//
// The window is split over several files by concern: construction, start-up wiring and destruction
// (mainwindow.cpp), the status-bar text (mainwindow_status.cpp), message boxes
// (mainwindow_messages.cpp), and the seams' members that later work fills in (mainwindow_host.cpp).
//
// How the designed controls map onto Qt: the menu bar is a QMenuBar, the toolbars QToolBars in the
// window's toolbar areas (the top area stands for the menu-bar dock, the editor toolbar starts a
// second row of it, which stands for the editor toolbar's dock); page controls are QTabWidgets,
// the document tab strips DocumentTabBars, splitters QSplitters, the dockable panels QDockWidgets,
// list and tree views QTreeWidgets, and the edit views and scratch pads EditViews. Every control
// carries its designed name as its objectName. Image lists are ImageList objects (a name, an image
// size and the images); a view's small images are named by its "smallImages" property.
#pragma once

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/deferredcommands.h"
#include "app/exitsequence.h"
#include "core/strstorew.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "editor/filechooser.h"
#include "editor/idletasks.h"

class CursorStateGuard;
class DocumentTabBar;
class EditDocument;
class EditView;
class EditorSettings;
class QAction;
class QComboBox;
class QDockWidget;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class SpellCheckComponent;
class volatileclass;
struct ControlPairRecord;
struct MessageBoxRequest;

// A list of images of one size (the designed image lists of the window).
class ImageList : public QObject {
  Q_OBJECT

 public:
  ImageList(const char* name, QSize imageSize, QObject* parent);
  QSize imageSize;
  QList<QIcon> images;
  // Takes another list's size and images.
  void assign(const ImageList& other);
};

// The image list named by a view's "smallImages" property, or null.
ImageList* smallImagesOf(const QObject* view);
void setSmallImages(QObject* view, ImageList* images);

class TQELQEForm : public QMainWindow,
                   public MainFormServices,
                   public IdleTaskHost,
                   public ExitSequenceHost,
                   public DeferredCommandHandler {
  Q_OBJECT

 public:
  // The engine's exception text when the loader reported success without a library.
  static constexpr const char16_t* kCannotLoadEngine = u"Cannot continue - cannot load required DLL - please try reinstalling";
  // The interface layout's registry key and value (our own; a value of another form is ignored).
  static constexpr const char16_t* kInterfaceKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Interface";
  static constexpr const char16_t* kLayoutValue = u"QtWindowState";
  // Default caption of showMessage.
  static constexpr const char16_t* kDefaultCaption = u"Orvane Ruv";

  // Bits of mainWindowFlags.
  static constexpr uint32_t kFirstIdleSetUpDone = 0x01;
  static constexpr uint32_t kTextEditorLookedFor = 0x04;
  static constexpr uint32_t kValidationModeItemsAdded = 0x08;
  static constexpr uint32_t kEngineOptionsItemsAdded = 0x10;
  static constexpr uint32_t kFindAllExplained = 0x20;
  static constexpr uint32_t kLiveSpellingSuspended = 0x40;

  explicit TQELQEForm(QWidget* owner = nullptr);
  ~TQELQEForm() override;

  // The last working step of the constructor: loads the engine library when it is not loaded and
  // gives the engine the application window's token (16008).
  void loadEngineAtStart();
  // The engine loader loadEngineAtStart calls (tests replace it; empty: volatileclass::loadEngineDLL).
  using EngineLoader = std::function<int(volatileclass* state, QWidget* owner)>;
  static void setEngineLoaderForTesting(EngineLoader loader);
  // The wiring right after the window exists: the hidden message window, the encoding list, the
  // caption, the results image lists, dropped files.
  void setUpMainWindowAtStart();
  void setUpResultsImageLists();
  // Deletes every item of a submenu, last first, with the heap text each item's data holds.
  static void clearSubmenuItems(QMenu* submenu);
  // The panes' and toolbars' set-up over the designed controls (their roles and looks); does the
  // least here: the document tab strips' look.
  void setUpPanes();

  // ---- Status bar text ----
  int setStatusBarText(const char16_t* text, int flags) override;
  static void stampStatusText(EditorSettings* settings, const char16_t* text);
  void setStatusTextSingleLine(const char16_t* text, unsigned flags);
  void setStatusLabelCaption(const char16_t* text);
  // The millisecond tick and the beep (tests replace them; empty: the application's).
  static void setTickSourceForTesting(std::function<uint64_t()> source);
  static void setBeepForTesting(std::function<void()> beep);
  static void resetStatusHoldForTesting();

  // ---- Message boxes ----
  int showMessage(const char16_t* content, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override;

  // ---- MainWindowServices, MainFormServices ----
  bool mainWindowExists() const override { return true; }
  bool isActiveForm() const override;
  QTreeWidget* resultView(ResultView view) override;
  QTreeWidget* openedListView() override { return OpenedListView; }
  EditView* resultsMessageEdit() override { return ResultsMessageEdit; }
  EditView* documentView(int which) override;
  EditView* activeEditView() override { return activeEditView_; }
  void queueDocumentForFree(EditDocument* document) override;

  // ---- DeferredCommandHandler ----
  bool mainWindowExists() override { return true; }
  void openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen) override;
  bool hasCurrentDocument() override { return getCurrentFileInfo() != nullptr; }

  // ---- IdleTaskHost ----
  QMenu* toggleBookmarkMenu() override { return EditToggleBookmark; }
  QMenu* gotoBookmarkMenu() override { return EditGotoBookmark; }
  QMenuBar* mainMenuBar() override { return EditorMainMenuSPX; }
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
  EditView* editView1() override { return LMDEdit1; }
  EditView* editView2() override { return LMDEdit2; }
  EditDocument* masterEditDocument() override { return MasterEditDocument; }
  void startQuitTimer() override;

  // ---- BatchWizardState, ExitSequenceHost (members that later work fills in) ----
  bool windowExists() const override { return false; }
  bool hasJob() const override { return false; }
  bool isRunning() const override { return false; }
  StringArrayStoreW* heldCommands() override { return nullptr; }
  bool targetListPresent() const override { return false; }
  bool targetListUnsaved() const override { return false; }
  QWidget* applicationWindow() override { return this; }
  void destroyTipWindow() override {}
  void freeUpdateCheckClients() override {}
  void freeUpdateCheckTimeoutTimer() override {}
  bool dynamicHelpTimerExists() const override { return dynamicHelpTimer != nullptr; }
  bool dynamicHelpTimerEnabled() const override;
  void setDynamicHelpTimerEnabled(bool enabled) override;
  void freeDynamicHelpTimer() override;
  void showBatchWizard() override {}
  int promptSaveTargetList() override { return 0; }
  void batchWizardFileExitClick() override {}
  QWidget* batchWizardWindow() override { return nullptr; }
  QWidget* wizardPropertiesDialog() override { return nullptr; }
  void setBatchWizardEnabled(bool) override {}
  void destroyBatchWizard() override {}
  int CloseALLFiles(int flags) override;
  void saveLastOpenFiles(int flags) override;
  void saveSearchHistory(int flags) override;
  void freePendingDocuments() override;
  void freeAllMajorChangeCopies() override {}
  void saveScratchPads() override {}
  SearchDialogValues searchDialogValues() const override;
  IntStoreW* searchDialogOptionList() override;
  void saveInterfaceSettings(int flags) override {}
  void saveLinksColumnSettings() override {}
  void savePrinterOptions() override {}
  void saveWindowPlacement() override {}
  const QFont* activeEditViewFont() const override;
  void setCaption(const char16_t* caption) override;
  void setMainWindowEnabled(bool enabled) override;
  void setMainMenuEnabled(bool enabled) override;
  void clearLineAttributeHooks() override {}
  void destroyEditorOptionsDialog() override {}
  void destroyWebBrowser() override {}
  void deleteOpenFromWebCredentials(int, int) override {}
  void saveShellListColumns(int, StrStoreExW&) override {}
  bool selectedFolder(int, StrStoreW&) const override { return false; }
  bool resultsPanelVisible() const override;
  int resultsPanelHeight() const override;
  int structureSplitterPercent() const override;
  int scratchSplitterPercent() const override;
  QWidget* dragDropWindow() override { return nullptr; }
  bool isMaximized() const override { return QMainWindow::isMaximized(); }
  QRect windowBounds() const override;

  // ---- Document tabs ----
  // Opens a document into a new tab (the request's out fields are written back).
  int AddNewFileTab(NewFileTabRequest* request);
  fileinfoclass* getCurrentFileInfo();
  fileinfoclass* currentFileInfo() override { return getCurrentFileInfo(); }
  int updateTabCaption(fileinfoclass* document, QTabBar* tabs, int flags) override;
  // Makes a document current (flags and results as the selection's table); state: the
  // changed-on-disk check's state word, or null.
  int selectTabWork(QTabBar* tabs, fileinfoclass* document, unsigned flags, uint32_t* state = nullptr);
  // The guarded selection: 6 while tabs are rebuilt, 5 inside another selection (unless 0x8000).
  int selectTab(QTabBar* tabs, fileinfoclass* document, unsigned flags);
  void updateFirstLastTabButtons(QTabBar* tabs);
  void ViewPreviousDocumentClick(QObject* sender = nullptr);
  void ViewNextDocumentClick(QObject* sender = nullptr);
  // A middle click closes the document of the tab under the mouse.
  void RzTabControl1MouseDown(QTabBar* tabs, Qt::MouseButton button, QPoint position);
  int CloseFileTab(QTabBar* tabs, fileinfoclass* document, unsigned flags);
  int CloseAllTabFiles(QTabBar* tabs, unsigned flags);
  void setFileSaved(fileinfoclass* document);
  void setFileChanged(fileinfoclass* document);
  void FileCloseClick();
  void FileCloseAllClick();
  // ---- Open command ----
  void FileOpenClick(QObject* sender = nullptr);
  // Opens the files chosen in the open dialog, or in the file-encoding dialog (flags 0x1, the
  // "Open with Encoding..." item or Shift held); flags 0x4 offers to remove a missing file from
  // the recent list. A given file name is proposed; initialFolder is the folder shown otherwise.
  void openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName, int codePage,
                 unsigned flags);
  std::unique_ptr<FileChooser> fileChooser = std::make_unique<FileChooser>();
  std::unique_ptr<EncodingChooser> encodingChooser;  // created on first use
  int openFilterIndex = 1;                           // the open dialog's filter for this session
  // Guarded selections under way (one counter for the program).
  static inline int tabSelectionDepth = 0;

  // Parts later work fills in; until then: saving answers 1 (canceled), so an unsaved document is
  // never closed by a Save answer; no file changed on disk; no caption; no preview; no validation.
  virtual int saveFileTab(QTabBar* tabs, fileinfoclass* document, const char16_t* folder, int flags) { return 1; }
  virtual int checkFilesChangedOnDisk(int flags, uint32_t* state) { return 0; }
  virtual void refreshResultsForDocument(fileinfoclass* document, int parts, int flags) {}
  virtual void showResultCounts() {}
  virtual bool canPreviewDocument(fileinfoclass* document, int flags) { return false; }
  virtual void selectWBSourceTab(int flags) {}
  virtual void rememberRecentFile(const char16_t* path, int codePage) {}
  virtual void buildRecentFilesMenu() {}
  virtual int ValidateIt(QObject* sender, fileinfoclass* document, int configuration, int flags) { return 0; }

  // Later work: dropped files (no-op until then), the view settings (the least form until then).
  virtual void handleDropFiles(const QStringList& files) {}
  virtual void applyViewSettings(int what);

  // ---- Designed controls ----
  // Menus and toolbars.
  QMenuBar* EditorMainMenuSPX = nullptr;
  QToolBar* MainToolbarSPX = nullptr;
  QToolBar* FileToolbarSPX = nullptr;
  QToolBar* EditorToolbarSPX = nullptr;
  QMenu* FileMenu = nullptr;
  QMenu* EditMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QMenu* OptionsMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QMenu* OstrelSubmenu = nullptr;
  QMenu* EditToggleBookmark = nullptr;
  QMenu* EditGotoBookmark = nullptr;
  QMenu* FileOpenFromRecentFolder = nullptr;
  QMenu* FileSaveAsToRecentFolder = nullptr;
  QMenu* EditorPopupMenu = nullptr;
  QMenu* GenericEditPopup = nullptr;
  QMenu* ResultsTabsPopup = nullptr;
  QMenu* defaultValidationModeItem = nullptr;
  QAction* HelpContents = nullptr;
  QAction* FileOpen = nullptr;
  QAction* FileOpenWithEncoding = nullptr;
  QAction* FileClose = nullptr;
  QAction* FileCloseAll = nullptr;
  QAction* ViewPreviousDocument = nullptr;
  QAction* ViewNextDocument = nullptr;
  QAction* FirstTabBtn = nullptr;
  QAction* LastTabBtn = nullptr;
  QStatusBar* TBXStatusBar = nullptr;
  QLabel* DocLocationStatusBarLabel = nullptr;
  QLabel* EditorStatusBarInsOvrLabel = nullptr;
  QLabel* DocModifiedStatusBarLabel = nullptr;
  QLabel* StatusTextStatusBarLabel = nullptr;
  // Editor area.
  QWidget* EditorAndResultsPanel = nullptr;
  QSplitter* EditorResultsSplitter = nullptr;
  QTabWidget* MainPageControl = nullptr;
  QWidget* LMDEditorsSheet = nullptr;
  QWidget* PreviewSheet = nullptr;
  QWidget* PreviewDock = nullptr;
  QWidget* BrowserSheet = nullptr;
  QWidget* BrowserDock = nullptr;
  QWidget* VertPreviewSheet = nullptr;
  QWidget* HorzPreviewSheet = nullptr;
  QSplitter* LMDEditsSplitter = nullptr;
  QWidget* TabControl1Container = nullptr;
  QWidget* TabControl2Container = nullptr;
  DocumentTabBar* LMDTabControl1 = nullptr;
  DocumentTabBar* LMDTabControl2 = nullptr;
  QWidget* TabControl1Panel = nullptr;
  QWidget* TabControl2Panel = nullptr;
  EditView* LMDEdit1 = nullptr;
  EditView* LMDEdit2 = nullptr;
  QWidget* SearchPanelMain = nullptr;
  // Results window.
  QWidget* ResultsPanel = nullptr;
  QTabWidget* ResultsPageControl = nullptr;
  QWidget* MessagesSheet = nullptr;
  QLabel* MessagesPanel = nullptr;
  QTreeWidget* ResultsListView = nullptr;
  QWidget* ErrorsSheet = nullptr;
  QTreeWidget* ResultsErrorsListView = nullptr;
  QWidget* WarningsSheet = nullptr;
  QTreeWidget* ResultsWarningsListView = nullptr;
  QWidget* LineSheet = nullptr;
  QTreeWidget* ResultsLineListView = nullptr;
  QWidget* GroupedSheet = nullptr;
  QTreeWidget* ResultsTreeViewNew = nullptr;
  QWidget* AccessibilitySheet = nullptr;
  QTreeWidget* AccessibilityTreeView = nullptr;
  QWidget* StylesSheet = nullptr;
  QTreeWidget* StyleMessagesTreeView = nullptr;
  QWidget* LinksSheet = nullptr;
  QLabel* LinksPanel = nullptr;
  QTreeWidget* LinksListView = nullptr;
  QWidget* StructureSheet = nullptr;
  QSplitter* StructureSplitter = nullptr;
  EditView* LMDStructureEdit = nullptr;
  QTreeWidget* TagCountListView = nullptr;
  QWidget* ScratchSheet = nullptr;
  QSplitter* ScratchSplitter = nullptr;
  EditView* LMDScratchPad1Edit = nullptr;
  EditView* LMDScratchPad2Edit = nullptr;
  // Dockable panels.
  QDockWidget* MessagePanelSPX = nullptr;
  EditView* ResultsMessageEdit = nullptr;
  QDockWidget* Shell1DockablePanelSPX = nullptr;
  QSplitter* Shell1Splitter = nullptr;
  QDockWidget* Shell2DockablePanelSPX = nullptr;
  QSplitter* Shell2Splitter = nullptr;
  QDockWidget* OpenDockablePanelSPX = nullptr;
  QTreeWidget* OpenedListView = nullptr;
  QDockWidget* StructureDockablePanelSPX = nullptr;
  EditView* LMDStructureEdit2 = nullptr;
  QDockWidget* WebBrowserPanelSPX = nullptr;
  QWidget* WBMainPanel = nullptr;
  QComboBox* WBOpenCombo = nullptr;
  QStatusBar* WBStatusBar = nullptr;
  QAction* WBStopBtn = nullptr;
  // Non-visual.
  QTimer* Timer1 = nullptr;
  EditDocument* MasterEditDocument = nullptr;
  EditDocument* LMDScratchPad1EditDoc = nullptr;
  EditDocument* LMDScratchPad2EditDoc = nullptr;
  SpellCheckComponent* AddictSpell = nullptr;
  QFileDialog* SaveDialog = nullptr;
  ImageList* V11EditorIcons = nullptr;
  ImageList* V11EditorIcons32x32 = nullptr;
  ImageList* ResultsWindowTabImages = nullptr;
  ImageList* ResultsWindowTabImages20x20 = nullptr;
  ImageList* ResultsWindowMessageImages = nullptr;
  ImageList* ResultsWindowMessageImages24x24 = nullptr;
  ImageList* SystemImageList = nullptr;

  // ---- Private state shared by several parts of the window ----
  EditView* activeEditView_ = nullptr;
  bool tabSwitchInProgress = false;
  bool focusEditorOnTabChange = true;
  bool tabsReady = true;
  QWidget* lastEditorPage = nullptr;
  int lastPageIndex = -1;
  QWidget* webBrowser = nullptr;
  QTimer* webBrowserRefreshTimer = nullptr;
  bool browserNavigated = false;
  QWidget* shellTree1 = nullptr;
  QWidget* shellList1 = nullptr;
  QWidget* shellTree2 = nullptr;
  QWidget* shellList2 = nullptr;
  QFileDialog* openDialog = nullptr;
  QWidget* fileEncodingDialog = nullptr;
  struct SaveAllEncoding {
    int32_t codePage = 0;
    bool signature = false;
  };
  std::unique_ptr<SaveAllEncoding> saveAllEncoding;
  bool reloadAllInProgress = false;
  EditDocument* structureDocument = nullptr;
  StrStoreW mainCaptionText{0, size_t(0)};
  StrStoreW hintText{0, size_t(0)};
  uint32_t mainWindowFlags = 0;
  bool caretStatusPending = false;
  uint64_t caretStatusTick = 0;
  int emptyPasteAttempts = 0;
  bool messageLineColouring = false;
  bool inClipboardChain = false;
  QTimer* dynamicHelpTimer = nullptr;
  int dynamicHelpKind = -1;
  StrStoreW dynamicHelpName{0, size_t(0)};
  StrStoreW dynamicHelpLine{0, size_t(512)};
  int dynamicHelpCaretLine = -1;
  int dynamicHelpCaretColumn = -1;
  StrStoreW lastReplaceAllResults{0, size_t(0)};
  int lastInsertCommandKind = -1;
  QObject* lastInsertCommandSender = nullptr;
  uint64_t statusHoldStartTick = 0;
  // Web request options of downloads started for new tabs, kept until their completion opens them.
  std::vector<std::unique_ptr<fileinfoextraclass>> pendingDownloads;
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
  void restoreInterfaceLayout();
  void applyDesignedSizes();
  void freeOwnedState() noexcept;
  bool eventFilter(QObject* watched, QEvent* event) override;
  int openDocument(NewFileTabRequest* request, bool* handled);

  std::unique_ptr<CursorStateGuard> constructionCursor_;
};

// Widens a list view's column to scaled 42 when it is 41 pixels wide or narrower.
void widenNarrowColumn(QTreeWidget* view, int column);

// The engine state of the application object, or null.
volatileclass* appEngineState();
// The program may still act: the engine state exists, it is not shutting down and the application
// is not closing down.
bool programMayAct();

// The main window, once it exists; null before and after.
TQELQEForm* mainForm();

// The factory the program's entry calls: builds TQELQEForm and wires it.
class MainWindowFactoryImpl : public MainWindowFactory {
 public:
  QWidget* createMainWindow() override;
  void setUpMainWindowAtStart(QWidget* window) override;
};
