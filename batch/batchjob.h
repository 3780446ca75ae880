// BatchJob: one run of the Batch Wizard as an object: the copies of its settings, its
// target lists, its counters and progress state, its message log handed to the Batch Wizard
// window, its locks, the embedded interpreter with the job's script variable _JOB and the
// user-function events, the pause, and the records the report writers fill. The phases of a run
// are members added by the units that build them. Also BatchJobWindow, what a job asks of the
// Batch Wizard window, and BatchHttpRequest's timer.
#pragma once

#include <array>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/appservices.h"
#include "batch/batchtarget.h"
#include "batch/targetanswers.h"
#include "core/errorstorew.h"
#include "core/filestorew.h"
#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"
#include "document/linkcheckwalk.h"
#include "document/linkrecords.h"
#include "document/linkrefresh.h"
#include "script/interpreter.h"
#include "script/scripthost.h"
#include "script/variablestore.h"

class BatchDownloads;
class DownloadedTargetQueue;
class BatchJob;
class BatchWizardJobOptions;
class QWidget;
class TargetListOptions;
class Document;
class WebRequest;

// The file-name suffixes of the separate report files.
inline constexpr const char16_t* kMasterLinkReportSuffix = u"_MLR";
inline constexpr const char16_t* kImportantMessagesSuffix = u"_imsgs";
inline constexpr const char16_t* kDuplicatePageTitlesSuffix = u"_DPT";
inline constexpr const char16_t* kDuplicateMetaDescriptionsSuffix = u"_DMD";
inline constexpr const char16_t* kByMessageSuffix = u"_bymsg";

// What a job asks of the Batch Wizard window. The window fills it in; the job holds it for its life.
class BatchJobWindow {
 public:
  virtual ~BatchJobWindow() = default;
  // The control word the window shares with its job: 0x01 abort request, 0x02 write no reports,
  // 0x04 results merged, 0x08 paused, 0x10 link-checking phase.
  virtual std::atomic<uint32_t>& controlWord() = 0;
  // The window's current job (GUI thread only); null clears it.
  virtual void setCurrentJob(BatchJob* job) = 0;
  virtual BatchJob* currentJob() const = 0;
  // Runs work on the GUI thread and returns when it has run (directly when called there).
  virtual void runOnMainThread(const std::function<void()>& work) = 0;
  // Takes the job's pending log lines and status (GUI thread, inside runOnMainThread).
  virtual void updateFromJob(BatchJob& job) = 0;
  // Hands the results of a run on the editor's documents back to them.
  virtual void returnResultsToEditor(BatchJob& job) = 0;
  // Shows a target's properties dialog; true when the user accepted it.
  virtual bool editTargetProperties(BatchTarget& target) = 0;
  // Sorts and refills the window's target list view.
  virtual void sortTargetList() = 0;
  virtual void refillTargetList() = 0;
  // The window that owns the boxes the targets' admission shows (null: no owner).
  virtual QWidget* ownerWidget() = 0;
};
// The Batch Wizard window while it exists (GUI thread; null: none).
void setBatchJobWindow(BatchJobWindow* window);
BatchJobWindow* batchJobWindow();

// An open editor document handed to a job, described on the GUI thread: the job holds its copy,
// never the document, which may be closed while the job runs.
struct EditorDocumentTarget {
  uint64_t documentId = 0;
  std::shared_ptr<const DocumentJobSnapshot> snapshot;
  std::u16string sourceAddress;  // the final address, its web address or its file path
  std::u16string title;          // what messages call it
  // The credentials of a web document whose request sends them (kHasCredentials).
  bool credentialsInUse = false;
  std::u16string userName;
  std::u16string password;
};

// Bits of the control word.
namespace job_control {
inline constexpr uint32_t kAbort = 0x01;
inline constexpr uint32_t kNoReports = 0x02;
inline constexpr uint32_t kResultsMerged = 0x04;
inline constexpr uint32_t kPaused = 0x08;
inline constexpr uint32_t kLinkChecking = 0x10;
}  // namespace job_control

// A job's own list of targets, with what the job keeps beside it.
class BatchTargetArray : public PointerArrayManagerT<BatchTarget> {
 public:
  int32_t value = 0;
  bool saved = true;
  std::unique_ptr<IntStoreW> integers;
  BatchTargetArray() : PointerArrayManagerT<BatchTarget>(true) {}
  ~BatchTargetArray() {
    integers.reset();
    clear();
  }
};

// One pending log line.
struct JobLogLine {
  StrStoreW text{0, size_t(0)};
  uint8_t level = 0;
  uint32_t flags = 0;
};

// The report page being written: its buffer, path, label, title, navigation bar and page end. A
// page is written whole: its lines go to a new temporary file beside it, which replaces the page
// only when it is finished (finishReportPage), so a reader never sees half a page.
struct JobFileRecord {
  FileStoreW pageEnd;
  FileStoreW page;                 // the page buffer the report writers fill
  FileStoreW* pageBuffer = &page;  // the buffer of the page being written
  BatchJob* owner = nullptr;
  StrStoreW pageLabel{0, size_t(32)};
  StrStoreW navigationBar{0, size_t(512)};
  StrStoreW footerText{0, size_t(256)};
  StrStoreW pageTitle{0, size_t(256)};
  StrStoreW pagePath{0, size_t(256)};
  bool useExternalStyleSheet = false;
  bool pageStarted = false;
  // The page's temporary file while it is written (null: none open), and whether a write failed.
  FILE* tempFile = nullptr;
  std::string tempPath;
  bool writeFailed = false;
  // Writes the buffer's lines to the temporary file (0, or -1 on failure); null: the buffer's own
  // writer. Tests put a failing one here.
  int (*writeLines)(FileStoreW& lines, FILE* file, unsigned flags) = nullptr;
  explicit JobFileRecord(BatchJob* job) : owner(job) {}
  ~JobFileRecord();
  JobFileRecord(const JobFileRecord&) = delete;
  JobFileRecord& operator=(const JobFileRecord&) = delete;
  // Empties the label, navigation bar, title and page end, and clears pageStarted.
  void reset();
};

// One message of the By Message report and the targets that produced it.
struct ByMessageEntry {
  int32_t kind = 0;
  int32_t messageId = -1;
  StrStoreW text{0, size_t(0)};
  PointerArrayManagerT<BatchTarget> targets{false};
  BatchJob* owner = nullptr;
  BatchTarget* overflowTarget = nullptr;
  uint32_t overflowCount = 0;
};
struct ByMessageEntryList {
  PointerArrayManagerT<ByMessageEntry> entries{true};
  BatchJob* owner = nullptr;
};

// The working state of one By Message report: the kind listed (1 errors, 2 warnings), the flags
// (0x02: message identifiers appended), a section's lines and three reused texts.
struct ByMessageWork {
  int32_t kind = 1;
  uint32_t flags = 0;
  FileStoreW sectionLines;
  StrStoreW line{0, size_t(1024)};
  StrStoreW link{0, size_t(512)};
  StrStoreW name{0, size_t(512)};
};

// Cuts the password out of every address with a user name and a password in a text
// ("http://user:secret@host/" becomes "http://user@host/"), so that the job's log and its report
// never show one; true when anything was cut.
bool hideAddressPasswords(std::u16string& text);

// The two link lists of the Master Link Report.
struct MasterLinkLists {
  FileStoreW badLinks;
  FileStoreW warningLinks;
  uint32_t badLinkCount = 0;
  uint32_t warningLinkCount = 0;
  // The texts of the records added to each list (views of its lines, which stay as they are
  // added), so that a record is added once without comparing it with every line.
  std::unordered_set<std::u16string_view> badRecords;
  std::unordered_set<std::u16string_view> warningRecords;
};

// What one target contributes to the duplicate title and description reports.
struct PageTextRecord {
  std::unique_ptr<StrStoreW> metaDescription;
  std::unique_ptr<StrStoreW> title;
  BatchTarget* target = nullptr;
};

// One HTTP download of a job, as its timer sees it. The download code (batchdownloads.h) fills in
// the rest; the records are kept in the engine state's request list.
class BatchHttpClient;
struct BatchHttpRequest : public AppOwned {
  static constexpr uint32_t kTimerNotStarted = 0x01;
  static constexpr uint32_t kTimedOut = 0x04;
  static constexpr uint32_t kFinished = 0x10;

  BatchHttpClient* client = nullptr;
  // The client's address, set by the download code together with the client.
  const StrStoreW* clientUrl = nullptr;
  // The request's address as first asked for (getUrlText), kept for the request's life.
  std::unique_ptr<StrStoreW> urlText;
  // The client's reference to the download it runs; cleared when the request is finished.
  void** clientDownloadReference = nullptr;
  int64_t startTick = 0;
  uint32_t stateFlags = kTimerNotStarted;
  // The millisecond tick; null: the application's tick.
  uint64_t (*tick)() = nullptr;

  void startTimer();
  float elapsedSeconds() const;
  void markTimedOut() { stateFlags |= kTimedOut; }
  void markFinished();
  // The address of the request: the client's when it has one, taken at the first call; every
  // later call returns the same text.
  StrStoreW* getUrlText();
};

// The cached events' slots of eventFunctionIndex.
enum JobEventSlot : int {
  kEventCookieReceived = 0,
  kEventCookieSending = 1,
  kEventLinkReportAdding = 2,
  kEventTargetCanAdd = 3,
  kEventLinkCanLinkCheck = 4,
  kEventTargetExpandFolder = 5,
  kEventUnused = 6,
  kEventTargetProcessed = 7,
};

class BatchJob : public BatchTargetOwner, public ScriptJob, public LinkCheckJob {
 public:
  // Bits of jobFlags.
  static constexpr uint32_t kLinksHandedToChecker = 0x01;
  static constexpr uint32_t kDownloadsHeld = 0x02;
  static constexpr uint32_t kPassesRunning = 0x04;
  static constexpr uint32_t kAborting = 0x08;
  static constexpr uint32_t kQueueEmpty = 0x10;
  static constexpr uint32_t kWorkThreadPaused = 0x20;
  static constexpr uint32_t kCompilingReports = 0x40;
  // Bits of jobFlags2.
  static constexpr uint32_t kStyleSheetInUse = 0x01;
  static constexpr uint32_t kAllCaseInsensitive = 0x02;
  static constexpr uint32_t kNoneCaseInsensitive = 0x04;
  static constexpr uint32_t kAbortLineLogged = 0x10;
  static constexpr uint32_t kStartedLinkChecker = 0x40;
  static constexpr uint32_t kDuplicatesPrepared = 0x100;
  // The hand-over of pending lines to the window happens at this many.
  static constexpr int32_t kHandOverLines = 30;
  static constexpr const char16_t* kAbortLine = u"*** Processing aborted due to problem or by user request. ***";

  // ---- Fields, in the order of a run's use ----
  std::unique_ptr<BatchTargetArray> pendingTargets;
  int32_t tool = 1;
  std::atomic<uint32_t> reportPageCounter{0};
  std::atomic<uint32_t> optionFlags{0};
  std::atomic<uint32_t> optionFlags2{0};
  std::atomic<uint32_t> startFlags{0};
  std::atomic<bool> passPending{true};
  std::atomic<bool> targetLimitReached{false};
  std::atomic<uint32_t> jobFlags{0};
  std::unique_ptr<BatchTargetArray> temporaryTargets;
  // The addresses redirected targets ended at (keys of their requests, sorted), under
  // pendingTargetsLock: a followed link to one of them is that target, not a new one.
  std::unique_ptr<BatchTargetArray> redirectedFinalTargets = std::make_unique<BatchTargetArray>();
  // The responses of the job's downloads, by address, and the links they answer.
  TargetLinkAnswers targetLinkAnswers;
  BatchWizardTargetList* originalTargets = nullptr;
  int32_t validationMode = -1;
  StrStoreW cssFileName{0, size_t(32)};
  std::atomic<uint32_t> jobFlags2{0};
  StringArrayStoreW targetExcludeStrings;
  PointerArrayManagerT<StrStoreW> caseInsensitiveTargetStrings{true};
  StringArrayStoreW linkExcludeStrings;
  StringArrayStoreW linkLimitStrings;
  StringArrayStoreW targetLimitStrings;
  std::atomic<uint64_t> startTick{0};
  std::atomic<uint64_t> endTick{0};
  std::array<std::atomic<int32_t>, 8> eventFunctionIndex;
  int32_t duplicateTitleGroups = -1;
  int32_t duplicateDescriptionGroups = -1;
  std::atomic<uint32_t> processedTargetCount{0};
  std::atomic<uint32_t> validatedTargetCount{0}, cleanDocumentCount{0}, totalErrorCount{0}, errorDocumentCount{0},
      totalWarningCount{0}, warningDocumentCount{0}, totalBadLinkCount{0}, badLinkDocumentCount{0};
  StringArrayStoreW importantMessages;
  std::recursive_timed_mutex importantMessagesLock;
  uint32_t importantErrorCount = 0;
  int32_t currentReportPage = 0;
  int32_t reportPageCount = 0;
  std::unique_ptr<EditorLinkRecordList> linkPool;
  std::unique_ptr<LinkListsRecord> linkLists;
  std::atomic<uint32_t>* controlWord = nullptr;
  std::atomic<uint64_t> downloadedBytes{0};
  std::atomic<uint64_t> downloadByteLimit{1000000};
  std::atomic<uint64_t> queuedBytes{0};
  std::atomic<int32_t> pendingLineCount{0};
  PointerArrayManagerT<JobLogLine> pendingLines{true};
  // Whether the job runs on a thread of its own (the window is then woken through runOnMainThread).
  std::atomic<bool> jobThread{false};
  std::atomic<bool> workThread{false};
  std::atomic<bool> stageChanged{false};
  std::atomic<int32_t> stage{0};
  std::atomic<int32_t> stagePercent{0};
  std::atomic<bool> statusTextChanged{false};
  std::atomic<int32_t> statusText{0};
  // Status requests of a run that did not complete: stopped on request; ended with a failure
  // (every target failed, or report files not written), which its closing line names.
  static constexpr int32_t kStatusStopped = 0x20, kStatusEndedWithFailure = 0x40;
  std::atomic<bool> progressChanged{false};
  // Caption request: value, count, total, flags. The flag kProgressStopped: the run stopped after
  // count of total targets.
  static constexpr int32_t kProgressStopped = 0x100;
  std::array<std::atomic<int32_t>, 4> progressValues{};
  int32_t sourceContextChars = 150;
  StrStoreW reportBase{0, size_t(0)};
  StrStoreW reportBaseName{0, size_t(32)};
  uint32_t targetLimit = 0;
  StrStoreW reportNavigationTexts[3] = {StrStoreW(0, size_t(32)), StrStoreW(0, size_t(32)), StrStoreW(0, size_t(32))};
  StrStoreW scratchText{0, size_t(512)};
  StrStoreW workScratchText{0, size_t(512)};
  std::recursive_mutex queueLock;
  PointerArrayManagerT<BatchTarget> workQueue{false};
  std::atomic<int32_t> readyforDLL_q_count{0};
  StrStoreW targetListName{0, size_t(32)};
  StrStoreW targetListNameHtml{0, size_t(32)};
  std::atomic<uint64_t> linkCheckerStartTick{0};
  JobFileRecord reportPage{this};
  bool reportPageFlags[2] = {false, false};
  int32_t reportFilesWritten = 0;
  // The report files of this run that could not be written whole, each named once, in the order
  // met (the report writers run on the job thread; the lock keeps a reader on another thread safe).
  std::vector<std::u16string> failedReportFiles;
  std::mutex failedReportFilesLock;
  // Records that a report file could not be written; true the first time for the file (its
  // error line is then logged by the caller; later failures of the same file add no line).
  bool noteReportWriteFailure(std::u16string_view path);
  // A copy of failedReportFiles.
  std::vector<std::u16string> reportWriteFailures();
  uint64_t compileStartTick = 0;
  std::atomic<int32_t> engineHandle{-1};
  InterpreterW interpreter;
  std::atomic<bool> userFunctionsActive{false};
  ErrorStoreW scriptError;
  std::unique_ptr<PointerArrayManagerT<LinkCredentialEntry>> credentials;
  bool reportsEnabled = true;
  std::unique_ptr<StrStoreW> reportScriptTag;
  BatchTarget* scriptCurrentTarget = nullptr;
  std::recursive_timed_mutex statusLock;
  std::recursive_mutex pendingTargetsLock;
  std::recursive_mutex scriptLock;
  float processingPercentRange = 80.0f;
  std::atomic<int32_t> activeHttpRequests{0};
  std::unique_ptr<PointerArrayManagerT<PageTextRecord>> titleDescriptionRecords;
  std::unique_ptr<MasterLinkLists> masterLinkLists;
  std::unique_ptr<ByMessageEntryList> messageEntries;
  VariableStore eventResult;

  // window: the Batch Wizard window (its control word and current job); it outlives the job.
  explicit BatchJob(BatchJobWindow* window);
  ~BatchJob() override;
  BatchJob(const BatchJob&) = delete;
  BatchJob& operator=(const BatchJob&) = delete;

  BatchJobWindow* window() const { return window_; }
  // Makes this job the window's current job, on the GUI thread (the job thread calls it once).
  void attachToWindow();

  // ---- The message log (joblog.cpp) ----
  void addJobMessage(int level, const char16_t* text, unsigned flags) override;
  bool isJobMessageLevelShown(int level) const override;
  void reportUserFunctionError(const char16_t* functionName, const ErrorStoreW* error);
  // Logs a failure other than a script error that ended an event's run: the event, the target it
  // was fired for (when one) and the failure's text.
  void reportEventFailure(const char16_t* eventName, const BatchTarget* target, const char* what);
  // Writes the recap of the important messages to the log.
  void repeatImportantMessages();
  // Hands the pending lines to the window now (on the GUI thread), without taking statusLock.
  void syncJobMessagesToUI();
  // What the window's update does with the pending lines: each line's text and flags (with 0x200
  // added) in order, then none pending. The caller holds statusLock, or runs inside a hand-over.
  void takePendingLines(const std::function<void(const StrStoreW&, uint32_t)>& each);
  // The window's collection of one line it shows: errors and important lines (without 0x40) join
  // the recap's list. Tries the lock for at most 250 ms.
  void collectImportantLine(const StrStoreW& text, uint32_t flags);

  // ---- Events (jobevents.cpp) ----
  bool runEventFunction(const char16_t* eventName, int functionIndex, BatchTarget* currentTarget,
                        unsigned flags);
  bool fireUserEventLocked(const char16_t* eventName, int functionIndex, BatchTarget* currentTarget,
                           unsigned flags);
  bool fireTargetCanAdd(const StrStoreW& target);
  bool fireLinkCanLinkCheck(EditorLinkStore* link) override;
  const LinkCredentialEntry* findCredentialEntry(const EditorLinkStore* link) override;
  // A link to one of the job's URL targets is answered from that target's download.
  bool answersLinkItself(EditorLinkStore* link) override;
  // The key the answers know a target's address by.
  std::u16string answerKeyOf(std::u16string_view address) const;
  // A URL target the job fetches with a GET (a start target or a followed one).
  void noteUrlTarget(const BatchTarget& target);
  // The index of a cached event's function, looked up once per job (-1: none).
  int32_t cachedEventIndex(JobEventSlot slot, const char16_t* name);
  // _JOB and its members by name (under scriptLock); a script that unDefined _JOB gets it back in
  // its first shape.
  VariableStore& jobVariable();
  VariableStore& jobReportMember();
  VariableStore& jobReportFileNames();
  VariableStore* jobLinkCheckMember();
  VariableStore& jobVeoFileMember();
  StrStoreW& reportFileNameExt();
  // _JOB["linkcheck"] as a number (string: its leading decimal, float: truncated, else 0).
  int32_t linkCheckSwitch();

  // ---- ScriptJob ----
  void addJobMessage(int level, const std::u16string& text, uint32_t flags) override {
    addJobMessage(level, text.c_str(), flags);
  }
  bool currentTarget(ScriptTargetInfo& out) const override;
  bool abortRequested() const override;
  // Set when the passes and the link check ended with nothing left to do: a Stop after that comes
  // while the report is written, which is then finished whole, and the run counts as complete.
  std::atomic<bool> everyTargetDone{false};
  // A Stop that left work undone: a target not processed, or links not checked.
  bool stoppedBeforeEnd() const { return abortRequested() && !everyTargetDone.load(); }
  // The links the link check had when it was stopped, and how many of them were checked (the
  // report says so); -1 when it was not stopped.
  std::atomic<int32_t> linksWhenStopped{-1}, linksCheckedWhenStopped{-1};
  // The engine job the work thread is running (-1: none) and its target's name, so that a Stop reaches a
  // long run of one large page between its steps.
  std::atomic<int32_t> engineRunHandle{-1};
  std::mutex engineRunLock;
  std::u16string engineRunName;  // under engineRunLock; empty when no run is in progress
  // Asks the engine run in progress, if any, to stop at its next step; any thread.
  void stopEngineRun();
  // The targets whose engine run a Stop cut short: handled, but not done.
  std::atomic<uint32_t> stoppedRunCount{0};

  // ---- Pause (jobpause.cpp) ----
  void waitWhilePaused();
  // The sleep of the pause (null: a real sleep).
  void (*pauseSleep)(unsigned milliseconds) = nullptr;

  // ---- Job start (jobstart.cpp) ----
  // The run's own copies of the Batch Wizard options and of the target list's options (null: no
  // list), taken on the GUI thread when the job starts; every later read of the run uses them.
  std::unique_ptr<BatchWizardJobOptions> jobOptions;
  std::unique_ptr<TargetListOptions> listOptions;
  // Start-flag bit of a run over documents the editor handed over.
  static constexpr uint32_t kDocumentRun = 0x1;
  // Copies the options (GUI thread through the window, or directly without one).
  void takeOptionSnapshot();
  // The first phase of a run: control word, start time, banner, report file, user functions,
  // style sheet, footer, string lists and the temporary target list. documents: a document run's.
  void beginJobProcessing(const std::vector<EditorDocumentTarget>* documents, uint32_t startFlags);
  // Posts each document of _JOB["openineditor"] to the deferred-command queue as its own command.
  void openRequestedDocuments();
  // Level-3 lines are built only at verbosity "Maximum", the level-2 lines not at "Minimum".
  bool verbosityMaximum() const;
  bool verbosityMinimum() const;

  // ---- Credentials (jobcredentials.cpp) ----
  // Records a target's credentials (its request options' user name and password) for its address.
  void addCredentialRecord(BatchTarget* target);
  // An entry for the folder (or, with the whole-site setting, the site root) of the target's
  // address, unless one covers the same place; only absolute http and https addresses get one.
  void addCredentialEntry(const StrStoreW& userName, const StrStoreW& password, BatchTarget* target);
  // The first entry that covers url (credentialAddressCovers), or null.
  const LinkCredentialEntry* findCredentialEntry(const StrStoreW& url) const;
  // Gives a request the credentials of the first covering entry (kHasCredentials set); without
  // one only the bit is cleared.
  void applyCredentialsForUrl(WebRequest* requestOptions, const StrStoreW& url);

  // ---- Filter lists and records (jobfilters.cpp) ----
  // Fills list 1 to 5 (exclude, case-insensitive, link exclude, link only, process only) from a
  // ";"-separated text; text must not be null.
  void setFilterStrings(int which, const char16_t* text);
  bool isCaseInsensitiveTarget(const StrStoreW& url) const;
  // Writes a report page to path (flags bit 0: append); a failure is logged as an error line.
  void saveReportFile(const StrStoreW& path, FileStoreW* page, unsigned flags);
  // The entry of the By Message report for a message, found or appended.
  static ByMessageEntry* getMessageEntry(ByMessageEntryList* list, int messageId, int kind, const char16_t* text);

  // ---- Report file and footer (reportfile.cpp) ----
  // Whether the report file can be opened for appending (made empty when missing, content kept);
  // false: logged, abort and no-reports bits set.
  bool checkReportFile(const StrStoreW& path);
  // Records the report path: _JOB["report"] "filename", "filenameext" (and "folder" with user
  // functions), reportBase and reportBaseName.
  void setReportFilename(const StrStoreW& path);
  // Mode 1: deletes the previous run's report pages, regular files directly in the report folder.
  void deleteOldReportFiles(const StrStoreW& path, int mode);
  // Deletes the temporary page files that a run stopped while it wrote its report left in the
  // report folder: only names of this report's pages, only plain files no running job holds.
  void removeLeftReportTempFiles();
  // array[key] = text as a string value under scriptLock; the member's text, or null.
  StrStoreW* setJobArrayMember(VariableStore& array, const char16_t* text, const char16_t* key);
  // Reads the external footer file into _JOB["report"]["footer"] and fires onReportFooterLoaded.
  void loadReportFooter();
  // Copies the external style sheet beside the report (or uses it where it is); the pages then
  // link cssFileName.
  void copyStyleSheet();

  // ---- Report pages (batch/report/reportpages.cpp) ----
  // A page's file path (flags 0), its link relative to the report folder (flags 1, percent-encoded
  // as a URL), the pattern of every page (flags 2), or in a one-file report a separate report's
  // anchor (flags 4). withExtension 1 appends "." and the report's extension.
  StrStoreW& getReportPageFileName(StrStoreW& out, int page, int withExtension, int flags) override;
  // The targets on one numbered page, at least 1 (the job's copy of the options).
  int32_t reportsPerPage() const;
  // The page count for a number of page assignments: 1 without any, else the main page and the
  // numbered pages.
  int32_t reportPageCountFor(uint32_t assignments) const;
  // The navigation paragraph of a multiple page report for a page (empty for a one-file report);
  // sets reportPageCount.
  void buildNavBar(StrStoreW& out, int currentPage);
  // Appends the links at the foot of a section (flags 1 Master Link, 2 Important Messages, 4 By
  // Message report links).
  void addPageFootLinks(FileStoreW& page, unsigned flags);
  // The head of a page: document type, comments, title, style sheet and top heading.
  void writeReportPageHead(StrStoreW& out);
  // Starts reportPage's page (once per page): label, title, head, navigation bar and Grand Totals
  // into a new temporary file beside reportPage.pagePath.
  void beginReportPage();
  // Appends the page end (navigation bar, footer, second footer, scripts, end of document) to the
  // page buffer.
  void endReportPage();
  // The script elements every page ends with, built once per job.
  StrStoreW* getReportScriptElements();
  // Ends the page's file: written, it replaces the page (unless a write failed); otherwise the
  // temporary file is removed and the old page stays.
  void finishReportPage(bool written);
  // saveReportFile's way for the page being written: into its temporary file (true: handled).
  bool writeToPageInProgress(const StrStoreW& path, FileStoreW* page, unsigned flags);
  // ---- The section rule and opening the report (batch/report/reportopen.cpp) ----
  // Whether a processed target gets a section of its own on its report page.
  bool isTargetReported(const BatchTarget* target);
  // The text of _JOB["report"]["filename"] (a number's text too), or null; the caller copies it.
  const StrStoreW* getReportFileNameFromJob();
  // Lets the option and onBeforeReportOpen decide, records the last report file and asks the
  // engine to show the report (only a report file that exists).
  void openReport();
  // ---- Report compilation (batch/report/reportcompile.cpp) ----
  // The writers of the separate reports and of a target's link report.
  struct ReportWriters {
    void (*byMessage)(BatchJob& job, FileStoreW& page);
    void (*importantMessages)(BatchJob& job, FileStoreW& page);
    // mode 1 page titles, 2 meta descriptions
    void (*duplicates)(BatchJob& job, FileStoreW& page, int mode);
    void (*masterLink)(BatchJob& job, FileStoreW& page);
    // Adds the target's link report to its report fragment.
    void (*linkReport)(BatchJob& job, BatchTarget& target);
  };
  static const ReportWriters kReportWriters;
  ReportWriters reportWriters = kReportWriters;
  // Processed targets met while the pages were compiled.
  uint32_t reportedTargetCount = 0;
  // The whole compilation: the files the settings call for, the duration line, the opening.
  void compileReports();
  void prepareReportCompilation();
  void compileDuplicateReports();
  void compileReportPages();
  void compileSeparateReports();
  // Names and compiles one report file of its own; false when its compilation failed (logged).
  bool compileReportFile(int page, const char16_t* nameTag, const char16_t* failed);
  // Builds and writes the file of currentReportPage.
  void reports_Compile2();
  // ---- The detail reports (batch/report/bymessage.cpp, importantmessages.cpp, duplicates.cpp,
  // masterlinkreport.cpp), each written into the page being compiled ----
  // The run's errors and warnings, each with the targets it occurred on.
  void reports_CompileByMessage_HTML(FileStoreW& page);
  // The list items of the entries of work.kind; the number written.
  uint32_t reports_CompileByMessage_Entries(ByMessageWork& work);
  // The important lines of the run's log (those still waiting for the window included).
  void reports_CompileImportantMessages_HTML(FileStoreW& page);
  // Hands the log lines still waiting to the window now (on the GUI thread), under statusLock.
  void handPendingLinesToWindow();
  // Mode 1 documents sharing a page title, 2 sharing a meta description; sets the mode's group count.
  void reports_CompileDup_Work(FileStoreW& page, int mode);
  // One group: the count records from first on, which share the mode's value.
  void reports_CompileDup_Aux(int mode, FileStoreW& out, unsigned first, unsigned count);
  // Once per job: one record per final address.
  void prepareDupCheckRecords();
  // The bad and warning links of the run, one line per link per document.
  void reports_CompileMasterLinkReport_HTML(FileStoreW& page);
  // Sorts one list (1 bad, 2 warning) and appends its lines to the page's file in chunks.
  void reports_CompileMasterLinkList_HTML(int which);
  // ---- The summary (batch/report/summarypage.cpp) ----
  // The Other Reports list, the Summary Report heading and the document lists, appended to the page.
  void writeSummaryPage();
  void writeSummaryDocumentLists(FileStoreW& summary);
  // ---- Grand Totals (batch/report/grandtotals.cpp) ----
  // Appends the text of a _JOB member (HTML-escaped when needed; nothing when missing).
  void appendJobVariableText(const char16_t* key, StrStoreW& out);
  // The Grand Totals table of the main page (0) or a one-file report (-1); empty otherwise.
  void writeGrandTotalsTable(StrStoreW& out, int page);

  // ---- Making and admitting targets (targetmakers.cpp, targetadmission.cpp) ----
  // Flags of addTargetChecked (0x02 to 0x40 are passed to addTargetFromText as its how bits).
  static constexpr unsigned kAddNoSort = 0x01;
  static constexpr unsigned kAddFileOrFolder = 0x02;
  static constexpr unsigned kAddRequest = 0x04;
  static constexpr unsigned kAddFile = 0x08;
  static constexpr unsigned kAddFolder = 0x10;
  static constexpr unsigned kAddUrl = 0x20;
  static constexpr unsigned kAddSubfolders = 0x40;
  static constexpr unsigned kAddReturnTarget = 0x80;
  static constexpr unsigned kAddNoRow = 0x100;
  static constexpr unsigned kAddAutoIFlag = 0x200;
  static constexpr unsigned kAddTellDuplicate = 0x400;
  static constexpr unsigned kAddEditProperties = 0x800;
  static constexpr unsigned kAddNoDuplicateCheck = 0x1000;
  static constexpr int kNotFound = PointerArrayManagerT<BatchTarget>::kNotFound;

  // A new target from a text (how: 0x100 no row; 0x80 a link found in parent's document; 0x2 file
  // or folder by what exists; 0x8 file; 0x10 folder (0x40 with subfolders); 0x20 URL). Null for a
  // null text or a link without parent.
  static BatchTarget* addTargetFromText(BatchJob* owner, const char16_t* text,
                                                BatchTarget* parent, int how);
  // A new URL target that takes over the request options; their URL is its text.
  static BatchTarget* addTargetFromRequest(BatchJob* owner,
                                                   std::unique_ptr<WebRequest> request, int how);
  // Copies the listed targets the job's tool works on into the temporary list.
  static void addActiveTargetsToTemporaryList(BatchJob* job, const BatchWizardTargetList* targets);
  // One temporary target for each editor document handed to the job.
  static void addEditorDocumentsAsTargets(BatchJob* job, const std::vector<EditorDocumentTarget>& documents);
  // Describes an open document for addEditorDocumentsAsTargets (GUI thread).
  static EditorDocumentTarget describeEditorDocument(Document& document);

  // Builds a target from text and admits it to the list unless an equal one is there: -1 no list,
  // -2 no text, -3 no target, 0 added, 1 duplicate, 2 cancelled in the properties dialog; with
  // 0x80 the target or null.
  static intptr_t addTargetChecked(BatchJob* job, BatchWizardTargetList* list, const char16_t* text,
                                   unsigned flags);
  static intptr_t addTargetChecked(BatchJob* job, BatchTargetArray* list, const char16_t* text,
                                   unsigned flags);
  // The same for a URL target given as request options (flag 0x04).
  static intptr_t addTargetChecked(BatchJob* job, BatchWizardTargetList* list,
                                   std::unique_ptr<WebRequest> request, unsigned flags);
  // Sorted insert (an equal target does not stop it); the list becomes unsaved.
  static bool addTargetToList(BatchWizardTargetList* list, BatchTarget* target);
  static bool addTargetToList(BatchTargetArray* list, BatchTarget* target);
  // Index of a target equal to key, or kNotFound.
  static int findSorted(const PointerArrayManagerT<BatchTarget>& list, const BatchTarget& key);
  // The job's admission event for a target about to be copied into the temporary list.
  bool admitTemporaryTarget(BatchTarget* target);
  // Gives the target its report page when it has none.
  void assignReportPage(BatchTarget* target);

  // ---- The engine work queue and its throttle (workqueue.cpp) ----
  // Whether the target goes to the queue; a folder or a target not to be processed is marked
  // handled (and counted) instead. A URL whose download has not started is left alone.
  static bool isTargetToQueue(BatchTarget* target);
  // Puts the target into the lowest free slot; with throttle the caller then holds back while the
  // queue is too full.
  void queueDLLJob(BatchTarget* target, bool throttle);
  // Takes the target in the lowest filled slot, waiting while the queue is empty; null when the
  // work must stop (an abort request, the aborting bit, or no work thread).
  BatchTarget* dequeueWorkItem();
  // Holds the producer back while over 25,000,000 bytes or over 300 targets wait, and for a
  // second or three when over 100 or 200 wait.
  void throttleJobQueue();
  // The number of targets waiting in the queue.
  int32_t getWorkQueueCount();
  // The work thread's pause: checks the queue's count, logs what waits, and holds while the
  // window's paused bit is set.
  void waitWhileWorkThreadPaused();
  // Empties the queue (the targets stay in the working list): append mode again, counts 0.
  void emptyWorkQueue();
  // Wakes every wait of the job (a put, a take, the aborting bit, the control word, the end of
  // the work).
  void wakeWaiters();
  // Waits up to milliseconds or until done() holds, woken by wakeWaiters; true when done() holds.
  bool waitFor(unsigned milliseconds, const std::function<bool()>& done);
  // A test's stand-in for waitFor (null: the real wait on the job's condition variable).
  std::function<bool(unsigned milliseconds, const std::function<bool()>& done)> waitHook;
  // A test's stand-in for the job thread's pump (null: pumpJobThread, which lets the downloads
  // deliver their completions during the long holds of the throttle and the link-checker wait).
  std::function<void()> messagePump;
  void pumpDuringWait();
  // The work queue as the downloads hand their finished targets to it.
  DownloadedTargetQueue* workQueueForDownloads();
  // The job's millisecond tick (null: the application's).
  uint64_t (*tickSource)() = nullptr;
  uint64_t jobTick() const;

  // ---- The engine work thread (workthread.cpp) ----
  // Starts the work thread, which the job owns; it is joined by joinWorkThread or the destructor.
  void startWorkThread();
  void joinWorkThread();
  // The thread body: takes targets until the work stops, runs the job's tool on each and trims it;
  // a failed target is logged and the next one taken.
  void runWorkThread();
  // Whether memory is too low to go on: probes a small block, logs "Memory is low." and probes once
  // more when the first probe fails.
  bool handleLowMemory();
  // The probe (null: a real allocation, and at least 64 MiB available to the system).
  std::function<bool(size_t bytes)> memoryProbe;
  // How many engine validations made the memory check run (tests read it).
  std::atomic<uint32_t> memoryChecks{0};

  // ---- The engine's link checker (linkchecker.cpp) ----
  // Starts or restarts the link checker through the GUI thread; an unforced restart within 60 s
  // of this job's previous start does nothing.
  void startLinkChecker(bool force);
  void startLinkCheckerOnMainThread();
  // After the passes: waits for the link checker with progress lines, then reads the results back
  // into the targets and the grand totals.
  void waitForLinkChecker();
  // What the refresh of the links reads of the run's target-list options.
  BatchLinkJobContext linkJobContext;

  // ---- One target's engine run (targetrun.cpp) ----
  // Moves each link of the target's list into the job's pool of shared link records, or points
  // it at the equal record already there.
  void poolLinkRecords(BatchTarget* target);
  // The engine configuration the job's runs use: its own, else the editor's.
  int32_t runConfigurationHandle();

  // Control-word bits, changed atomically.
  uint32_t control() const { return controlWord ? controlWord->load() : 0; }
  void setControlBits(uint32_t bits) {
    if (controlWord) controlWord->fetch_or(bits);
  }
  void clearControlBits(uint32_t bits) {
    if (controlWord) controlWord->fetch_and(~bits);
  }

  // ---- HTTP downloads, folder expansion and the main start (batchdownloads.cpp,
  // folderexpansion.cpp, mainstart.cpp) ----
  // The job's downloads, made on first use; they go first when the job ends.
  std::unique_ptr<BatchDownloads> downloads;
  std::atomic<uint32_t> mediaTypeAbortedCount{0};
  std::atomic<uint32_t> failedDownloadCount{0};
  BatchDownloads& httpDownloads();
  void initiateHTTPDownloads();
  bool startHttpRequest(BatchTarget* target);
  // 1: requests past the download time-out; 2: every request in flight.
  void sweepHttpTimeouts(int mode);
  // The job thread's pump: runs the downloads' transfers and their handlers without waiting.
  void pumpJobThread();
  // Blocks the job thread until no download is in flight (pumping, with the time-out sweep).
  void waitForHTTPDownloads();
  void expandFolderTargets();
  // The file extensions (lower case, no dot) folder expansion takes: those the file types of the
  // documents a job works on name (HTML, CSS, JavaScript; a spell check also plain text). Taken
  // with the options at the start.
  std::vector<std::u16string> folderExtensions;
  void takeFolderExtensions(int32_t jobTool);
  // Whether folder expansion adds a file of this name.
  bool folderExpansionTakes(std::u16string_view name) const;
  void abortJob();
  void reportTargetLimitReached();
  void handleMemoryTooLow();
  // The second phase of a run: the VEO file, the downloads, the folder expansion and the wait.
  void runJobMainStart(uint32_t startFlags);
  // Moves the targets found in followed links from pendingTargets into the working list, within
  // the target limit (followtargets.cpp).
  void followNewTargets();
  // ---- The run over the targets (targetpasses.cpp) ----
  // The third phase of a run: prepares the targets, starts the work thread, makes passes over the
  // working list until the work is done or stopped, waits for the work thread, fires
  // onFinishedMainProcessing, logs the count line and waits for the link checker.
  void processTargets();
  // Resets every target for the first pass and sets _JOB["linkcheck"] and the link checker's flags.
  bool prepareTargetsForProcessing();
  void startDLLWorkThread();
  // The engine configuration the link checker's flags are set on: the job's own, else the
  // editor's (made when missing); -1 without an engine state.
  int32_t linkCheckFlagHandle();
  // Whether the work is over: the work thread found the queue empty, nothing waits in
  // pendingTargets (looked at again under its lock) and the work thread is idle.
  bool workIsDone();
  // The targets that get a section of their own in the report (handled, and shown by the section
  // rule); the end-of-run count line names it.
  uint32_t countReportSections();
  // Set by the work thread under queueLock when it takes a target, cleared once that target's
  // links were handed over; finishedTakes counts the targets it finished.
  std::atomic<bool> workThreadBusy{false};
  std::atomic<uint32_t> finishedTakes{0};
  // A test's hook, run when the stop decision has seen the empty queue and before it looks at the
  // pending targets again.
  std::function<void()> beforeStopDecision;
  // The end of a run (endofrun.cpp), on the GUI thread: the working list's results moved up their
  // parent chains into the window's list (its targets to process reset first), and targets
  // checked clean set to process 'No'.
  void updateArrayFromArray(BatchTargetArray* source, BatchWizardTargetList* destination);
  void setProcessFlag();
  // The last phase of a run: reports, the merge, the end banner and total time, the recap, and
  // the documents' results back to the editor for a run on them.
  void finishProcessing(uint32_t startFlags);

 private:
  void buildJobVariable();
  BatchJobWindow* window_ = nullptr;
  std::mutex waitLock_;
  std::condition_variable wake_;
  std::thread workThread_;
  std::unique_ptr<DownloadedTargetQueue> workQueueForDownloads_;
  std::atomic<uint32_t> ownControlWord_{0};  // used when there is no window
};

// Reads an answer variable of a user function: a string's leading decimal (white space and a sign
// allowed, clamped to 32 bits), a float truncated toward zero (clamped), an integer; else 0.
int32_t readAnswerNumber(const VariableStore& value);

// The job's events hand values to user functions and read their answers through global variables:
// a string variable, an integer variable, and an answer variable (a missing one counts as yes).
void setEventStringVariable(InterpreterW& interpreter, const char16_t* name, std::u16string_view text);
void setEventIntVariable(InterpreterW& interpreter, const char16_t* name, int32_t number);
bool readEventAnswer(InterpreterW& interpreter, const char16_t* name);
