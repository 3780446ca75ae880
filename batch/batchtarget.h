// BatchTarget: one target of the Batch Wizard (a file, a folder or a URL, or an open
// editor document handed to a job) with its settings, its list-view row record, the engine handles
// and counts of its last processing and its report section; the texts every window, log and report
// shows for it; and BatchWizardTargetList, the program's current list of targets. Also the narrow
// interfaces through which a target reaches its job, the list view and the icon table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/targetlistoptions.h"
#include "core/pointerarray.h"
#include "core/strstorew.h"
#include "document/linkrecords.h"

class BatchTarget;
class BatchWizTargetRow;
class BatchJob;
class ErrorStoreW;
class FileStoreW;
class QZNodeClassW;
class WebRequest;
struct DocumentJobSnapshot;

// What a target asks of the job it belongs to. The batch job fills it in.
class BatchTargetOwner {
 public:
  virtual ~BatchTargetOwner() = default;
  // Adds a line to the job's message log (level 1 errors to 3 details; flags as the log defines).
  virtual void addJobMessage(int level, const char16_t* text, unsigned flags) = 0;
  // out = the name under which report pages link to report page `page` (kind 1, flag 1: the
  // report's file name without its folder, the page number when above 0, and its extension).
  virtual StrStoreW& getReportPageFileName(StrStoreW& out, int page, int kind, int flags) = 0;
};

// The small icons of targets, as the list view keeps them: an index into the view's icon table,
// or -1 when there is none. The list view fills it in and installs it with setTargetIconSource.
class TargetIconSource {
 public:
  virtual ~TargetIconSource() = default;
  // The icon of a local file or folder path.
  virtual int iconIndexOfPath(const char16_t* path) = 0;
  // The icon of a kind of file named by a pattern such as "*.html", by its name only (no file or
  // network access).
  virtual int iconIndexOfFileType(const char16_t* pattern) = 0;
};
// The icon table targets ask (null: none yet, every target answers -1).
void setTargetIconSource(TargetIconSource* source);
TargetIconSource* targetIconSource();

// An item of the list view; the view defines it.
class TargetRowItem;

// The list view that shows targets, as the records see it. The list view fills it in.
class TargetRowView {
 public:
  virtual ~TargetRowView() = default;
  // The row update of one target: mode 2 deletes the row's item and clears row->item; mode 0x50
  // rewrites the item's "Proc" column; the view defines the other modes.
  virtual void updateTargetRow(BatchTarget& target, int mode) = 0;
  // Deletes item from the view when it is still one of the view's items.
  virtual void removeItem(TargetRowItem* item) = 0;
  // Hold and release the view's drawing around a change of many rows.
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
};

// Ties a target to its list-view row; made on demand.
class BatchWizTargetRow {
 public:
  TargetRowItem* item = nullptr;  // the target's item in the view; null without one
  TargetRowView* view = nullptr;  // the view the item belongs to
  BatchTarget* target = nullptr;
  // Copy of the target's "target" element as read from a list file, so that a save writes back
  // what this version does not use; null when the target was not read from one.
  std::unique_ptr<QZNodeClassW> storedElement;
  int iconIndex = -1;
  bool iconValid = false;

  explicit BatchWizTargetRow(BatchTarget* owner);
  BatchWizTargetRow(const BatchWizTargetRow&) = delete;
  BatchWizTargetRow& operator=(const BatchWizTargetRow&) = delete;
  // Asks the view to drop the item (mode 2) unless the program is ending; then frees the element.
  ~BatchWizTargetRow();
};

class BatchWizardTargetList;

class BatchTarget {
 public:
  // Bits of `flags` (stored in target-list files).
  static constexpr uint32_t kFile = 0x1;
  static constexpr uint32_t kFolder = 0x2;
  static constexpr uint32_t kUrl = 0x4;
  static constexpr uint32_t kKindMask = 0x7;
  static constexpr uint32_t kIncludeSubfolders = 0x8;  // "I flag"
  static constexpr uint32_t kProcess = 0x10;
  static constexpr uint32_t kHandled = 0x20;
  static constexpr uint32_t kNeverValidate = 0x40;  // "N flag"
  static constexpr uint32_t kFollowLinks = 0x80;    // "L flag"
  static constexpr uint32_t kDownloadStarted = 0x100;
  static constexpr uint32_t kRedirected = 0x400;
  static constexpr uint32_t kSkipSpecialFolders = 0x400000;  // "_..." and "CVS"
  static constexpr uint32_t kDefaultFlags = 0x3FC00010;
  // Bits of `flags2` (run time only).
  static constexpr uint32_t kStyleSheet = 0x1;
  static constexpr uint32_t kScript = 0x2;
  static constexpr uint32_t kRequestReleased = 0x8;
  static constexpr uint32_t kHeadingWritten = 0x10;
  static constexpr uint32_t kQueued = 0x20;
  static constexpr uint32_t kCheckMediaType = 0x40;
  static constexpr uint32_t kMediaTypeAborted = 0x80;
  static constexpr uint32_t kMediaTypeFound = 0x100;
  static constexpr uint32_t kMediaTypeAbortCounted = 0x200;
  static constexpr uint32_t kNotProcessed = 0x400;
  // Selectors of setStringAttribute.
  static constexpr int kSetText = 1;
  static constexpr int kSetUserAgent = 2;
  static constexpr int kSetUserName = 4;
  static constexpr int kSetPassword = 8;
  static constexpr int kSetLimitTo = 0x10;
  static constexpr int kSetError = 0x40;
  static constexpr int kSetAcceptLanguage = 0x80;
  // The code of the error record a failed target carries.
  static constexpr int32_t kTargetErrorCode = 2008052802;

  StrStoreW text{0, size_t(0)};
  StrStoreW anchorName{0, size_t(0)};  // "p" and a number no other target of this run has
  // Where the redirects of the target's download ended (empty: not redirected); kept when the
  // request options are released, so that every page of the report names the page where it is.
  StrStoreW reachedAddress{0, size_t(0)};
  BatchTargetOwner* owner = nullptr;   // the job; null for a target of the window's list
  BatchTarget* rootTarget = nullptr;
  std::unique_ptr<FileStoreW> reportFragment;
  std::unique_ptr<EditorLinkList> links;
  std::unique_ptr<BatchWizTargetRow> row;
  std::unique_ptr<WebRequest> requestOptions;
  std::unique_ptr<ErrorStoreW> error;
  // Caches made on first use by getNormalizedPath and getTargetFolder.
  mutable std::unique_ptr<StrStoreW> normalizedPath;
  mutable std::unique_ptr<StrStoreW> folderPart;
  // A target made from an open editor document holds a copy of what the job reads of it (never the
  // document, which may close during a job), the document's id and its title; it has no kind.
  std::shared_ptr<const DocumentJobSnapshot> document;
  uint64_t documentId = 0;
  StrStoreW documentTitle{0, size_t(0)};
  // Follow-links settings: entries of the four setting pools (never owned); null: none / the
  // job's default list.
  const StrStoreW* limitTo = nullptr;
  const StrStoreW* followExtensions = nullptr;
  const StrStoreW* noFollowExtensions = nullptr;
  const StrStoreW* mimeTypes = nullptr;
  int32_t errors = -1;
  int32_t warnings = -1;
  int32_t badLinks = 0;
  int32_t linkWarnings = 0;
  int32_t reportPage = -1;
  int32_t misspellings = -1;
  int32_t repeatedWords = -1;
  int32_t depthLimit = -1;
  uint32_t flags = kDefaultFlags;
  uint32_t flags2 = 0;
  int32_t resultHandle = -1;
  int32_t jobHandle = -1;
  double daysLimit = 0.0;
  uint8_t failedDownloads = 0;

  explicit BatchTarget(BatchTargetOwner* owner);
  // Frees, in this order: the row, the report section, the links, the request options (deleting
  // the downloaded copy they name), the normalised path, the error, the result and job handles.
  virtual ~BatchTarget();
  BatchTarget(const BatchTarget&) = delete;
  BatchTarget& operator=(const BatchTarget&) = delete;

  bool hasDocument() const { return static_cast<bool>(document); }

  // The longest target texts a job can use: a file or folder path the system can open (its UTF-8
  // bytes, one below PATH_MAX), and a web address (in characters; servers refuse far shorter ones).
  static constexpr size_t kLongestPathBytes = 4095;
  static constexpr size_t kLongestAddress = 65536;
  // An empty text when the target's text is within those limits; otherwise why it cannot be used.
  std::u16string textTooLongReason() const;

  // Sets one text attribute (selectors above; the first bit present decides). A null value
  // changes nothing, except that it clears the limit-to text.
  void setStringAttribute(const char16_t* value, int which);
  // 1: flags (list unsaved when changed; the row's Proc column when 0x10 changed); 2: the request
  // options' use-credentials bit; 4: the depth limit (below -1 taken as -1; list unsaved when
  // changed). Tested in that order.
  void setIntAttribute(BatchWizardTargetList* list, int value, int which);
  // 1: the icon index; 8: 1 when clean (errors and warnings both 0 or less); 0x20: 1 with bad
  // links; 0x80: the use-credentials bit; 0x100: the depth limit; other values -1.
  int getResultCount(int which);
  // what & 2: the days and depth limits and the four follow-links texts; what & 4: adds from's
  // follow-links and include-subfolders bits.
  void copySettingsFrom(const BatchTarget& from, int what);
  // out = the folder the target text (or the given text) lies in: for a URL with "http:" or
  // "https:" written "*:", for a file with a trailing "/", a folder's own path; a target of no kind
  // gives the text unchanged.
  void resolveTargetText(StrStoreW& out, const StrStoreW* given) const;
  // The address the request's redirects ended at, when there is one; else the text.
  const StrStoreW* getTargetOrRedirect() const;
  // Adds this copy's counts into the listed target and resets them here; true when any moved.
  bool moveResultsTo(BatchTarget& listed);
  // Gives back spare text memory and asks the engine to trim the job (5009) and result (6021).
  void trimTargetMemory();
  // The icon index, cached in the row until the text or the flags change.
  int getIconIndex(BatchWizTargetRow& row);
  // 1 or 2: counts to "no result"; 2 also clears flags 0x20 and 0x100 and flags2 0x400; 4 sets
  // flag 0x10; 8 clears flag 0x20.
  void resetState(int what);
  // The row record, made when missing (with no item and no view).
  BatchWizTargetRow& ensureRow();

  // ---- The engine run of a target (targetrun.cpp) ----
  // Runs the job's tool on the target on the engine work thread and records the results; then the
  // target is handled and counted, and every 100th validation checks the memory.
  static void ProcessJob(BatchJob* job, BatchTarget* target);
  // Turns the links the target follows into new targets of the job; the number added, or -1
  // without a link list.
  int addFLLinks();
  // Releases the per-run data: the report fragment, the link list and the request options (no
  // file they name is deleted, no flag changes).
  void releaseWorkData();

  // ---- The link-check table (batch/results/linkreport.cpp) ----
  // While the report pages are compiled and the job's link check is on: the target's heading and
  // link-check table, for a target with a link list and bad links (or always, by the options).
  // Raises when the target has no job.
  void ProcessLinkReport();
  // Appends the link-check table to the report fragment (nothing when no row is written, unless
  // the options ask for the table always); tallies the links for the Master Link Report first.
  void writeLinkCheckTable();
  // Adds the target's bad and warning links to the job's Master Link Report lists: every
  // reference counted, one record per link not already listed.
  void addMLRLinks();

  // ---- Order (targetorder.cpp) ----
  // Negative, 0 or positive as this target orders before, equal to or after other: kind (other,
  // URL, folder, file), then the folder part and text of files and folders (by UTF-16 unit: two
  // paths that differ in case are two files here), the text of URLs (options 0x1: ignoring case)
  // and, for equal URLs that both have request options, agent, credentials and POST data.
  int compareTargets(const BatchTarget& other, int options) const;
  // The normalised path without one trailing "/", cut before its last "/"; made once.
  const StrStoreW& getTargetFolder() const;
  // The letters of the list's "Flags" column: F, D[I] or U[O][P], then L and N.
  StrStoreW& formatFlags(StrStoreW& out, int mode) const;
  // Sets (on) or clears flag bits; true when any of bits was set before. Turning on exactly follow
  // links (0x80) with options bit 1 gives a target without a limit-to text its base folder as one.
  bool applyDefaultFollowSettings(uint32_t bits, bool on, int options);
  // The copy a job works on: settings, counts and text of source (a URL's text written again from
  // its parsed form), its own request options, no row; rootTarget is source.
  static BatchTarget* makeTemporaryCopy(const BatchTarget& source);

  // ---- Target-list files (targetlistfile.cpp) ----
  // Appends the target's "target" element to parent, starting from the element it was read from
  // so that what this version does not know is written back.
  void saveToNode(QZNodeClassW* parent) const;
  // Fills the target from its "target" element and keeps a copy of it; 0, or -6 when its "fiec"
  // child gives no request options.
  int loadFromNode(const QZNodeClassW* element);

  // ---- Texts (targettexts.cpp) ----
  // The name in messages, reports and the properties dialog.
  StrStoreW& getDisplayName(StrStoreW& out) const;
  // Appends "The original (root) target is "...".", after a blank when out is not empty.
  StrStoreW& getRootTargetText(StrStoreW& out) const;
  // The kind and flag words of the list's "Flags" column (mode 1).
  StrStoreW& getTypeText(StrStoreW& out, int mode) const;
  // Selectors: 1 the "Target" column, 8 the "Results" column, 0x80 user agent, 0x100 user name,
  // 0x200 password, 0x800 own limit-to text, 0x4000 accept-languages; 0x400 changes nothing.
  StrStoreW& getStringAux(StrStoreW& out, int selector) const;
  // The trimmed target text with doubled separators collapsed, made once and kept.
  StrStoreW& getNormalizedPath(StrStoreW& out) const;
  // out = the link to the target's report section from report page currentPage.
  StrStoreW& appendReportLink(StrStoreW& out, int currentPage) const;

 private:
  StrStoreW& buildStringAux(StrStoreW& out, int selector) const;
};

// Appends "ptr:" and the pointer in unsigned decimal, or "ptr:nullptr".
StrStoreW& pointerText(StrStoreW& out, const void* pointer);

// The program's current list of targets, kept in the engine state so that it outlives the Batch
// Wizard window; a job keeps a temporary one of its own.
class BatchWizardTargetList : public BatchTargetListState {
 public:
  PointerArrayManagerT<BatchTarget> targets{true};
  // A record the list may carry; emptying the list frees it.
  std::unique_ptr<AppOwned> auxiliary;

  BatchWizardTargetList() = default;
  ~BatchWizardTargetList() override;
  BatchWizardTargetList(const BatchWizardTargetList&) = delete;
  BatchWizardTargetList& operator=(const BatchWizardTargetList&) = delete;

  // Destroys every target and the auxiliary record (the view, when given, holds its drawing
  // meanwhile). The saved flag stays.
  void clearTargets(TargetRowView* view);
  // Deletes the targets' rows from their view and forgets them (the view is going away).
  void detachTargetListItems();

  // ---- Target-list files (targetlistfile.cpp) ----
  // Reads the node form into the list: 0, -1 unreadable text, -2 elements nested past the reader's
  // limit, -3 no root element (error says why).
  int readTargetListNodes(FileStoreW& text, TargetRowView* view, int& version, TargetListOptions& options,
                          ErrorStoreW* error);
  // Writes the list in the node form: 0, or -2 when the file cannot be written (reason, when
  // given, receives why).
  int writeTargetListNodes(const StrStoreW& path, std::u16string* reason = nullptr);
  // Reads a target-list file of any form: 0, or -2 to -11 (see targetlistfile.h).
  int loadTargetListFile(const StrStoreW& path, TargetRowView* view, ErrorStoreW* error);
  // The entries the last load left out, each in a sentence (a target holding a NUL character).
  std::vector<std::u16string> refusedEntries;
  // The open command's file step: 0 opened, 1 nothing opened, negative the load's failure.
  int openTargetListFile(StrStoreW& path, TargetRowView* view, int flags);
  // The save command's file step: 0 written, 1 nothing written, -1 no name, -2 write failed.
  int saveTargetListAs(StrStoreW& fileName, int flags);
};

// The order of the sorted target arrays: compareTargets with options 0.
int compareTargetEntries(const BatchTarget* a, const BatchTarget* b);

// The Batch Wizard window's target list view, where new targets get their rows (null: none).
void setBatchTargetListView(TargetRowView* view);
TargetRowView* batchTargetListView();

// The engine state's target list (null without an engine state or before one is made), and the
// same made when missing.
BatchWizardTargetList* currentBatchTargetList();
BatchWizardTargetList* ensureBatchTargetList();
