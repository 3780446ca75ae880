// BatchWizardWindow: the Batch Wizard window beside the main window: its pages (the target list,
// the three option pages, the progress log), menus, toolbar, pop-up menus, status bar and job
// summary; its life (made once, hidden when closed, refusing to close or change pages while busy);
// and the display of a running job (status texts, the percent bar and caption, the progress log
// with its coloured important lines). It is the job's BatchJobWindow, the main window's
// BatchWizardWindowInterface and the target-list files' host.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/batchjob.h"
#include "batch/targetlistfile.h"
#include "core/intstorew.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"
#include "editor/batchwizardwindowinterface.h"

class EditDocument;
class EditMarks;
class EditView;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class MainWindow;
class TargetListOptionTabs;
class TargetListView;
class BatchOptionsDialog;
class TargetPropertiesDialog;
class QDragEnterEvent;
class QDropEvent;
class QUrl;

class BatchJobThread;

class BatchWizardWindow : public QMainWindow,
                         public BatchJobWindow,
                         public BatchWizardWindowInterface,
                         public TargetListFileHost {
 public:
  // Bits of windowFlags.
  static constexpr uint32_t kJobRunning = 0x01;
  static constexpr uint32_t kLastListReopened = 0x04;
  static constexpr uint32_t kAutoScroll = 0x10;
  static constexpr uint32_t kOpenedForTask = 0x20;
  // Bits of the job options' Flags40 that the window reads.
  static constexpr uint32_t kLinkChecking = 0x20;
  static constexpr uint32_t kAutoSizeColumns = 0x40000;
  static constexpr uint32_t kToolbarVisible = 0x800000;
  static constexpr uint32_t kWordWrap = 0x10000000;
  static constexpr uint32_t kLargeIcons = 0x20000000;
  // Pages of showPage.
  static constexpr int kTargetPage = 1;
  static constexpr int kProgressPage = 2;
  // The log is cut back by kTrimLines lines once it holds more than kMaxLogLines.
  static constexpr int kMaxLogLines = 11000;
  static constexpr int kTrimLines = 1000;
  // Marker kinds of the log's lines.
  static constexpr int kImportantLine = 1;
  static constexpr int kHighlightedLine = 3;

  // Builds the window owned by owner (the main window), places it and fills its views.
  explicit BatchWizardWindow(QWidget* owner);
  ~BatchWizardWindow() override;

  // ---- The window (caption, pages, status, view settings) ----
  // Flags bit 2 leaves the list's file name out.
  void updateCaption(int flags);
  // The caption, after "(name) " when the program runs with its own message window name.
  void setWindowCaption(QWidget* window, const StrStoreW& text);
  void getJobSummaryText(const StrStoreW* text, int what) override;
  // Null or empty shows a single blank.
  void setStatusText(const char16_t* text);
  void showPage(int page);
  // 1 all; 2 word wrap; 4 large icons (nothing to change); 8 toolbar.
  void applyViewSettings(int what);
  // 4 remember the widths; 2 the option's choice of 1 (size to contents) or 8 (restore).
  void autoSizeColumns(int mode);
  bool isBusy() const { return currentJob_.load() != nullptr || (windowFlags.load() & kJobRunning); }

  // ---- The job's display ----
  void showStatusText(unsigned flags);
  void setOverallProgress(int value, unsigned flags);
  void showProgressCaption(int value, int count, int total, unsigned flags);
  void appendProgressLine(const char16_t* text, unsigned flags);
  // A null text becomes "No message."; 0x800 shows it as "User: " and the text.
  void prepareProgressLine(const char16_t*& text, unsigned flags);

  // ---- Run control: start, pause, resume, stop (runcontrol.cpp) ----
  using StartOrigin = BatchWizardWindowInterface::StartOrigin;
  // Start while idle; while a job runs it pauses, while paused it resumes.
  void FileStartProcessingClick(StartOrigin origin);
  void FilePauseProcessingClick();
  void FileStopProcessingClick();
  // Confirms the job when asked for and starts its thread. documents: a run on the editor's
  // documents (start flag 0x01).
  void GoProcess(StartOrigin origin, const std::vector<EditorDocumentTarget>* documents, uint32_t startFlags);
  void setRunningState(bool running);
  void jobTimerTick();
  // The confirmation's three lines: the job, link checking and the report format.
  static std::u16string confirmationText(const BatchWizardJobOptions& options);
  // Starts the job thread of a run with its start flags and documents; the thread makes the job
  // current in this window and clears kJobRunning at its end. The window installs startJobThread
  // when it is built; null (left only by a test): Start stays off and starts nothing.
  using JobThreadStarter =
      std::function<void(BatchWizardWindow& window, uint32_t startFlags, std::vector<EditorDocumentTarget> documents)>;
  JobThreadStarter jobThreadStarter;
  // The program's starter: a job thread of its own for each run.
  static void startJobThread(BatchWizardWindow& window, uint32_t startFlags, std::vector<EditorDocumentTarget> documents);
  // Installs a starter in place of the program's own (tests record the runs instead).
  void setJobThreadStarter(JobThreadStarter starter) { jobThreadStarter = std::move(starter); }
  QTimer* jobTimer = nullptr;
  // Whether Shift is held down now (tests hold it themselves).
  std::function<bool()> shiftKeyDown;

  // ---- Idle refresh, the chooser and help (idlerefresh.cpp) ----
  void refreshIdleState();
  void TargetAddBtnClick();
  void TargetSheetShow();
  void HelpWizardClick();
  void HelpWizardTipsClick();
  bool wasBusy = false;
  bool firstUsePromptShown = false;
  uint64_t lastIdleRefreshTick = 0;

  // ---- Target lists (the file commands) ----
  int openTargetList(const StrStoreW* path, int flags) override;
  int promptSaveTargetList() override;
  void FileNewClick();
  void FileOpenClick();
  void FileSaveClick();
  void FileSaveAsClick();
  void exitProgram();

  // ---- BatchJobWindow ----
  std::atomic<uint32_t>& controlWord() override { return jobControlWord; }
  void setCurrentJob(BatchJob* job) override { currentJob_.store(job); }
  BatchJob* currentJob() const override { return currentJob_.load(); }
  void runOnMainThread(const std::function<void()>& work) override;
  void updateFromJob(BatchJob& job) override;
  void returnResultsToEditor(BatchJob& job) override;
  bool editTargetProperties(BatchTarget& target) override;
  void sortTargetList() override;
  void refillTargetList() override;
  QWidget* ownerWidget() override { return this; }

  // ---- BatchWizardWindowInterface ----
  QWidget* widget() override { return this; }
  bool hasJob() const override { return currentJob_.load() != nullptr; }
  bool isRunning() const override { return (windowFlags.load() & kJobRunning) != 0; }
  StringArrayStoreW* heldCommands() override { return &heldCommands_; }
  bool targetListPresent() const override;
  bool targetListUnsaved() const override;
  void setWindowFlagBits(uint32_t bits) override { windowFlags.fetch_or(bits); }
  void fileExitClick() override { exitProgram(); }
  QObject* helpAboutItem() override { return HelpAbout; }
  void openOptionsDialog() override;
  QWidget* propertiesDialogWidget() override;

  // ---- Target commands, adding targets, recent lists and drops (wizardtargetcommands.cpp) ----
  // Bit of the job options' Flags40: a double click opens the targets instead of their properties.
  static constexpr uint32_t kDoubleClickOpens = 0x200000;
  // Modes of applyToSelectedTargets.
  static constexpr int kSetProcess = 0x01, kClearProcess = 0x02, kSetIFlag = 0x04, kClearIFlag = 0x08,
                       kOpenInEditor = 0x10, kSetNFlag = 0x20, kClearNFlag = 0x40, kHasOpenable = 0x80;
  // One command over the selected rows; mode 0x80 asks whether a file or URL target is selected.
  bool applyToSelectedTargets(int mode);
  // Mode 1 Process Yes, 2 Process No, for every target.
  void setProcessForAllTargets(int mode);
  // The properties dialog for target (flags 1 a new target, 2 offer to spider it): 0 OK, 1
  // cancelled, -2 no dialog.
  int editTargetProperties(BatchTarget* target, int flags);
  void TargetDeleteClick();
  void TargetSelectAllClick(QObject* sender);
  void WizardPopupPropertiesClick();
  void TargetListViewDblClick();
  void WizardPopupPopup();
  void TargetPopup();
  void OptionsOfflineModeClick();
  void OptionsPopup();
  void OptionsZarerizuzEngineOptionsClick();
  void OptionsHTMLConfigurationEditorClick();
  void TargetAddFileClick();
  void TargetAddFolderClick();
  void TargetAddURLClick();
  void FileCloseClick();
  void FileReopenLastReportClick();
  bool rebuildRecentListsMenu(StringArrayStoreW* recent);
  // Reads the recent lists from the settings (the constructor does, once) and rebuilds the submenu.
  void loadRecentLists();
  void RecentListItemClick(int index);
  void ClearRecentListsClick();
  // Files dropped on the window: one list file opens, anything else becomes targets.
  void handleDropFiles(const QList<QUrl>& urls);
  // The Add File(s) filter text from the file types ("All Files (*.*)|*.*|CSS Documents ...").
  static StrStoreW addFilesFilterText();
  TargetPropertiesDialog* propertiesDialog = nullptr;
  void goProcess(StartOrigin origin, const AppOwnedList* documents, int flags) override;
  void refreshIdle() override { refreshIdleState(); }

  // ---- TargetListFileHost ----
  bool chooseTargetListFile(bool save, const TargetListDialogSetup& setup, std::u16string& name) override;
  QWidget* boxOwner() override { return this; }

  // ---- State shared with the job's threads ----
  std::atomic<uint32_t> windowFlags{kAutoScroll};
  std::atomic<uint32_t> jobControlWord{0};
  int32_t linksChecked = 0;
  int32_t linkCheckTotal = 0;
  uint64_t lastLinkPollTick = 0;
  // The clock of the link-checker poll (milliseconds; tests set their own).
  std::function<uint64_t()> tickCount;

  // ---- Components (named as the window's objects) ----
  QTabWidget* BatchWizardPageControl = nullptr;
  QWidget* TargetSheet = nullptr;
  QWidget* TargetOptionsSheet = nullptr;
  QWidget* ExclusionsSheet = nullptr;
  QWidget* AdvancedSheet = nullptr;
  QWidget* BatchProgressSheet = nullptr;
  TargetListView* targetListView = nullptr;
  EditDocument* BatchProgressEditDocument = nullptr;
  EditView* progressView = nullptr;
  QProgressBar* BatchProgressBar = nullptr;
  QToolBar* BatchWizardToolbar = nullptr;
  QLabel* statusSpacer = nullptr;
  QLabel* ToolHTMLabel = nullptr;
  QPushButton* ChangeToolButton = nullptr;
  QMenu* FileRecentLists = nullptr;
  QMenu* WizardPopup = nullptr;
  QMenu* BatchProgressPopupMenu = nullptr;
  QMenu* BatchWizardDockPopupMenu = nullptr;
  QAction* HelpAbout = nullptr;
  QAction* ViewToolbar = nullptr;
  QAction* ViewLargeIcons = nullptr;
  QAction* PopupAutoScroll = nullptr;
  QAction* PopupWordWrap = nullptr;
  QAction* PlayBtn = nullptr;
  QAction* StopBtn = nullptr;
  QAction* TargetAddBtn = nullptr;
  QAction* WizardPopupProcessList = nullptr;
  QAction* WizardPopupStopProcessing = nullptr;
  // Marks of the log's lines: one per marked line, its data the line's kind.
  EditMarks* progressMarkers = nullptr;
  IntStoreW columnWidths;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // An item: its object name, caption, shortcut and hint, and its handler.
  QAction* addItem(QWidget* menu, const char* name, const QString& caption, const QString& shortcut,
                   const QString& hint, std::function<void()> handler);
  void buildMenus();
  void buildToolbar();
  void buildPopups();
  void buildPages();
  bool confirmClose();
  void markLine(int line, int kind);
  int lineKind(int line) const;
  void recentListAdded(const StrStoreW& name);
  void saveToolbarLayout();
  void restoreToolbarLayout();
  MainWindow* mainWindow() const;
  // The Batch Wizard options dialog (on "Tool to Use" for the Change button); the summary follows.
  // False when the window was destroyed while the dialog was open: the caller returns at once.
  bool showOptionsDialog(bool toolRequest);
  // Wires the list view's mouse, keys and header and the menus' pop-up handlers to the target
  // commands, and reads the recent lists (the constructor's last steps).
  void connectTargetCommands();
  // Gives the run-control, chooser and help items their handlers (runcontrol.cpp).
  void wireRunControl();
  QAction* item(const char* name) const;
  // A help topic through the engine.
  void showHelpTopic(const char16_t* topic);
  // A Start command enabled or disabled by the window's state (off while there is no starter).
  void enableStart(QAction* action, bool enabled);
  // The main window's own parts enabled or disabled (not this window, which Qt counts as its child).
  void setMainWindowEnabled(bool enabled);
  // The first-use chooser and the toolbar's "Add Target" choices.
  void showTargetChooser();

  std::atomic<BatchJob*> currentJob_{nullptr};
  StringArrayStoreW heldCommands_;
  StrStoreW progressStatusText{0, size_t(0)};
  StrStoreW userMessageText{0, size_t(0)};
  std::map<std::string, QAction*> items_;
  int pageIndex_ = 0;
  QPointer<QWidget> owner_;
  TargetListOptionTabs* optionTabs_ = nullptr;
  BatchOptionsDialog* optionsDialog_ = nullptr;
  // Runs started, and whether the commands are in their running state (the job timer starts only
  // for a run that has not been reset yet).
  uint64_t runNumber_ = 0;
  // The job threads started (a finished one is let go at the next start, the rest with the window).
  std::vector<std::unique_ptr<BatchJobThread>> jobThreads_;
  bool commandsRunning_ = false;
  // Eats the main window's own keys while a run keeps it off (made on first use).
  QObject* keyGuard_ = nullptr;
};

// The one Batch Wizard window (null until it was built whole).
extern BatchWizardWindow* gBatchWizardWindow;

// Installs the window's factory in the main window (the program calls it at start-up).
void installBatchWizardWindow();
// Runs an operation of the window and raises a failure again with the operation's tag in front.
void tagged(const char16_t* tag, const std::function<void()>& body);

// The window state brought up to date (a no-op for Qt, whose state is always current), and
// a minimized window restored with flags bit 0.
void updateWindowShowState(QWidget* form);
void restoreWindow(QWidget* form, int flags);
// Frees a line-marker collection of a document and clears the reference.
void releaseEditorMarkers(EditDocument* document, EditMarks*& marks);
