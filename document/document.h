// Document: the document behind one editor tab: its text (an EditDocument it owns), where it
// came from (file, web address and request options), how it is encoded, its file's time and size,
// the engine result of its last validation with what was read from it, the result views that show
// it, and the undo copies of major changes. Also the seams to the main window and the result views
// that the document reaches upwards, its titles and captions, the tab lookups, and loading a file
// into an edit document.
//
// Tabs are QTabBar tabs whose data holds the document; result views and the document list are
// QTreeWidgets whose "tag" property holds the document they show (a list row keeps it as its
// Qt::UserRole data). Colours are 0x00BBGGRR words. File times are modification times in
// nanoseconds beside a 64-bit size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/smallstrw.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "document/linkrecords.h"
#include "document/webrequest.h"

class EditDocument;
class EditMarks;
class LinkCheckJob;
struct BatchLinkJobContext;
class QObject;
class EditView;
class FileStoreW;
class QIcon;
class QKeyEvent;
class QLabel;
class QSplitter;
class QMenu;
class QModelIndex;
class QMouseEvent;
class QObject;
class LinkCheckJob;
class QTabBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class MemoryStream;
class Document;
struct FileDialogSetup;
struct FileTypeEntry;

// ---- Messages read from a result (filled by the message collection) ----

// One message of a result. Texts from the engine are plain text wherever they are shown.
struct EditorMessageRecord {
  int32_t character = 0;       // character on its line, from 1; 0 or less: none
  int32_t spanLength = 0;      // characters the message covers
  int32_t index = 0;           // its number in the result, from 1
  int32_t bookmarkNumber = -1; // N of its bookmark "mark" + N; -1: none
  StrStoreW text{0, size_t(0)};
  int32_t type = 0;            // 1 error, 2 warning, 3 comment, 4 message
  int32_t iconIndex = -1;      // 0 error, 1 warning, 2 message, 3 comment, -1 other types
  int32_t inMainTab = 0;       // listed on the results window's main page
  int32_t line = 0;            // from 1; 0 or less: none
  SmallStrW typeName;
  SmallStrW lineNumberText;    // the line in decimal, empty without one
  Document* owner = nullptr;
  int32_t flags = 0;           // bit 0: a style message; bit 1: an accessibility message
  int32_t messageId = 0;
  StrStoreW category{0, size_t(0)};
  int32_t flagNumber = 0;
  int32_t secondFlagNumber = 0;
  std::unique_ptr<StrStoreW> matchText;  // the text by which it can be disabled; null: none given
  bool canDisableByText = false;

  EditorMessageRecord() = default;
  EditorMessageRecord(const EditorMessageRecord&) = delete;
  EditorMessageRecord& operator=(const EditorMessageRecord&) = delete;
  // Removes the message's bookmark from its document.
  ~EditorMessageRecord();

  // 4 a style message, 2 an accessibility message, 1 any other.
  int getKind() const;
  // "(" + prefix + ") " (Styles, Accessibility, Grouped, each with "->" + category) and the text;
  // without append, out is emptied first.
  void getCategoryText(StrStoreW& out, bool append) const;
};

struct EditorMessageStore {
  PointerArrayManagerT<EditorMessageRecord> records{true};
  bool collected = true;             // the messages of the current result have been read
  std::unique_ptr<IntStoreW> counts;  // entry 0 the result's message count; 1 to 22 the counts

  // Destroys the records (when owned) and empties the list.
  static void clear(EditorMessageStore* store);
};

// One message category: the category text, whose sub-string 0 is the caption of the results trees
// ("<b>" + the category with "&", "<", ">" escaped + "</b>"); kinds entry 3 is the OR of the kinds
// of its messages (entries 0 to 2 belong to the trees, -1 until they fill them).
struct EditorMessageGroup {
  StrStoreExW categoryText;
  IntStoreW kinds{4, -1};
};

// The name of a message's bookmark: "mark" + its number in decimal.
std::u16string messageBookmarkName(int number);

// Orders groups by their category text without regard to case.
int compareMessageGroups(const EditorMessageGroup* a, const EditorMessageGroup* b);

using EditorMessageGroupList = PointerArrayManagerT<EditorMessageGroup>;

// Empties a group list (destroying the groups when owned). Any failure comes back as an Exception
// "20120817121: " + class name + ": " + message.
void clearMessageGroups(EditorMessageGroupList* groups);

// ---- Settings the document reads ----

struct DocumentSettings {
  uint32_t Flags2V45 = 0;  // bit 0x20: messages sorted by column 7 at first
  uint32_t Flags5 = 0;     // bit 0x20000: document tabs coloured by their results
  int32_t OpenedFilesSortBy = 3;
  int32_t EditorMaxLineLengthToParse = 4096;
  uint32_t Flags4 = 0x3EFFFF00;          // bit 0x40000: only the bad links of a list over 500
  uint32_t TipFlags = 0x3FFFFFFF;        // bit 0x10000: the tip about lists over 500 links is due
  int32_t StructureSplitPositionV16 = 40;  // the structure splitter's percentage
};
// The tip-flag word the documents' tips clear: the settings record's, else the one kept without it.
uint32_t* documentTipFlags();
// The settings as they stand: from the application object's settings record when there is one,
// else the values kept for documents without it (below).
DocumentSettings documentSettings();
// What documents read while the application object has no settings record.
DocumentSettings& documentSettingsWithoutRecord();

// ---- The main window as the documents see it ----

enum class ResultView { Messages, Errors, Warnings, Line, Grouped, Styles, Accessibility, TagCount, Links };
// The page the main page control shows, and the results window's page.
enum class MainPage { Editors, Preview, Other };
enum class ResultsPage { Other, Messages, Errors, Warnings, Grouped, Styles, Accessibility };

class DocumentWindowServices : public MainWindowServices {
 public:
  // The shared result views of the results window and the list of open documents.
  virtual QTreeWidget* resultView(ResultView) = 0;
  virtual QTreeWidget* openedListView() = 0;
  // The Message Window's pane.
  virtual EditView* resultsMessageEdit() = 0;
  // The document views (1 and 2) and the one that has the focus.
  virtual EditView* documentView(int) = 0;
  virtual EditView* activeEditView() = 0;
  virtual Document* currentDocument() = 0;
  // The waiting list of edit documents freed later (after any view showing one is switched away).
  virtual void queueDocumentForFree(EditDocument* document) = 0;
  // Redraws a document's tab (caption, hint, modified mark); negative when something is missing.
  virtual int updateTabCaption(Document*, QTabBar*, int) = 0;
  // The description of a code page in the program's encoding list; false when it is not listed.
  virtual bool encodingDescription(int, std::u16string*) = 0;
  // Removes the editor's timed position markers of a document before its text is replaced.
  virtual void removeEditorMarkers(EditDocument*) = 0;
  // The main window's handling of a change in a document's text.
  virtual void documentChanged(EditDocument*) = 0;
  // A document's modified state changed (an edit, an undo to the save point, a save): its tab and
  // list marks follow, and for the current document the status panel, caption and save commands.
  virtual void documentModifiedChanged(EditDocument* document) = 0;
  // The page of the main page control on screen, the results page shown, and whether a results
  // page's tab is visible.
  virtual MainPage mainPageShown() = 0;
  virtual ResultsPage resultsPageShown() = 0;
  virtual bool resultsPageTabVisible(ResultsPage) = 0;
  // Selects the first, next or previous message of a results page and moves the caret to it.
  virtual void stepMessage(QObject*, int) = 0;
  // A new edit document owned by the main window, set up for its role (1: the HTML syntax scheme and
  // the "default" colour scheme); null when none can be made.
  virtual EditDocument* createEditDocument(int setupFlags) = 0;

  // What the view and pane set-up (editviewsetup.h, panesetup.h) gives the controls: the main
  // window and the Batch Wizard window (null when missing) with its About menu item, the pop-up
  // menus, the scratch pads' and the Message Window's documents, and the window's handlers. A key
  // press that viewBeforeCommand answers true for is not handed on to the view.
  enum class PopupMenu { GenericEdit, Editor, ShellList, Results };
  virtual QWidget* mainWindowWidget() = 0;
  virtual QWidget* batchWizardWindow() = 0;
  virtual QObject* batchWizardHelpAbout() = 0;
  virtual QMenu* popupMenu(PopupMenu) = 0;
  virtual EditDocument* scratchPadDocument(int) = 0;  // pad 1 or 2
  virtual EditDocument* resultsMessageDocument() = 0;
  // Refreshes menus, panes and fonts (bit 1 the editor font and colours; bit 4 after tab and
  // indent widths were reset).
  virtual int updateInterface(int) = 0;
  // A view shows another document: the record of recently typed characters (end-tag completion)
  // is emptied and the Dynamic Help pane's remembered caret is reset, so that it refreshes.
  virtual void clearTypingRecord() = 0;
  // Attaches a line-colouring handler to a view: 1 the document views' (position markers and the
  // line scrolled to), 2 the results views' (lines that hold a position marker).
  virtual void attachLineAttributes(EditView*, int) = 0;
  virtual void EditEnter(EditView*) = 0;
  virtual void viewStatusChanged(EditView*) = 0;
  virtual bool viewBeforeCommand(EditView*, QKeyEvent*) = 0;
  virtual void viewAfterCommand(EditView*, int) = 0;
  virtual void TabControlChange(QTabBar*) = 0;
  virtual void tabBarMousePressed(QTabBar*, QMouseEvent*) = 0;
  virtual void openFromFileList(QTreeView*, const QModelIndex&) = 0;
  virtual void ShellTreeChange(QTreeView*) = 0;
  virtual void resultsTreeSelectionChanged(QTreeWidget*) = 0;
  virtual void resultsTreeClicked(QTreeWidget*) = 0;
  virtual void groupedTreeDoubleClicked(QTreeWidget*) = 0;

  // The owner handed to engine runs and the engine's dialogs: the main window as a QWidget*, 0
  // without one.
  virtual intptr_t ownerWindow() = 0;
  // Puts the current document's error, warning, message and comment counts into the status bar.
  virtual void showResultCounts() = 0;
  // The caption of the panel on the results window's main page, drawn at once.
  virtual void setMessagesPanelCaption(const char16_t*) = 0;
  // Brings the editor page last shown (or the editors page) to the front when another page of the
  // main page control is in front.
  virtual void showEditorPage() = 0;
  // "There are no messages available." (flag 1: as a box).
  virtual void showUnavailableMessage(int) = 0;

  // What the result pages reach (linkspage.h, structurepage.h): the hint panel shown in place of a
  // view without results, the Links page's two labels, the structure views (1 on the Structure
  // page, 2 in the Document Structure panel) and the page's splitter, a list view's small image
  // of an index (a null icon when there is none), and the Links page's Check and Stop commands.
  enum class LinkInfoLabel { Link, Absolute };
  virtual QLabel* messagesPanel() = 0;
  virtual QLabel* linkInfoLabel(LinkInfoLabel) = 0;
  virtual EditView* structureView(int) = 0;
  virtual QSplitter* structureSplitter() = 0;
  virtual QIcon listImage(QTreeWidget* view, int index) = 0;
  virtual void updateLinkCheckCommands() = 0;

  // ---- Validation and the results window's lists and trees ----

  // The pages of the results window. None: no page (no window, or no page in front).
  enum class ResultsSheet { Messages, Errors, Warnings, Line, Grouped, Accessibility, Styles, Links, Structure, Scratch, None };
  virtual ResultsSheet activeResultsSheet() = 0;
  virtual void setActiveResultsSheet(ResultsSheet) = 0;
  // A page's tab caption and tab image (an index of the results window's tab images; -1 none).
  virtual void setResultsTabCaption(ResultsSheet, const char16_t*) = 0;
  virtual void setResultsTabImage(ResultsSheet, int) = 0;
  // The dockable Document Structure panel is on screen.
  virtual bool structurePanelVisible() = 0;
  // Makes a message the document's current message: the given one, or (null) the one selected in
  // the view of the page in front; the option word of the message stepping.
  virtual int jumpToSelectedMessage(EditorMessageRecord*, int) = 0;

  // ---- Sorting, message marks, stepping and the results pages ----
  // Repaints the document views that show the edit document (null: both) while message lines
  // are coloured.
  virtual void invalidateEditViews(EditDocument*) = 0;

  // ---- Saving documents and exporting results ----

  // ---- View settings, docking, panels, file panes and the editor pop-up menu ----

  // ---- Caption, dropped files, changes on disk, recent lists, the browser preview and Open From Web ----

  // ---- Options, engine switches, paths and Close Complete ----
};

// Installs the main window (also as the application layer's MainWindowServices); null removes it.
void setDocumentWindowServices(DocumentWindowServices* services);
// The installed main window, or, while none is installed, the program without windows: no views,
// pages or panes to fill, status texts and markers go nowhere, an edit document handed over for
// release is freed at once and message boxes have no owner.
DocumentWindowServices* documentWindowServices();
// A new edit document set up for its role (setupFlags 1: the HTML syntax scheme and the "default"
// colour scheme), owned by owner (may be null); null when none can be made. createEditDocument's
// common part.
EditDocument* newEditDocument(QObject* owner, int setupFlags);
// Brings the marks of a document's owner (its tab and its open-documents row) in line with its
// modified state; documentModifiedChanged's common part.
void markDocumentModifiedState(EditDocument* document);

// ---- The result views' share of the document (the result views fill it in: message lists, Links page, Structure page) ----

class DocumentResultViews {
 public:
  virtual ~DocumentResultViews() = default;
  virtual void updateResultViews(Document* document, int what);
  // Adds a row for the document to the list of open documents; null without a list.
  virtual QTreeWidgetItem* addDocumentListEntry(Document* document, int flags);
  virtual void fillDocumentListItem(Document* document, QTreeWidgetItem* item);
  // Order of two rows of the list of open documents for a sort value; negative, 0 or positive.
  virtual int compareOpenedDocumentItems(QTreeWidgetItem* a, QTreeWidgetItem* b, int sortBy);
  // Redraws the tab and list row when the modified state differs from the one last shown.
  virtual void updateModifiedMark(Document* document);
  // Order of two rows of the Links list and of the element statistics for a sort value; negative,
  // 0 or positive (resultsorting.h).
  virtual int compareLinkItems(QTreeWidgetItem* a, QTreeWidgetItem* b, int sortBy);
  virtual int compareTagCountItems(QTreeWidgetItem* a, QTreeWidgetItem* b, int sortBy);
};
void setDocumentResultViews(DocumentResultViews* views);
DocumentResultViews* documentResultViews();

// ---- Downloads and the clock ----

// Downloads options->url into options->downloadFile: 0 on success, negative on failure; the
// Open From Web subsystem registers it. Unregistered it answers -1 (nothing started).
using WebDocumentDownloader = std::function<int(WebRequest* options)>;
void setWebDocumentDownloader(WebDocumentDownloader downloader);
int downloadDocumentFromWeb(WebRequest* options);

// The millisecond tick of the changed-on-disk throttle (the application's tick count by default).
void setDocumentTickSource(std::function<uint64_t()> source);

// Installs the document layer into the layers below, once where the program sets up: every edit
// document shows the lexer that the engine state's loaded scheme document makes for its scheme
// names, and the application's "are all documents saved" check asks the open documents.
void installDocumentLayer();

// ---- Loading ----

struct DocumentLoadRequest {
  EditDocument* document = nullptr;
  int requestedCodePage = -1;       // -1: the detected one
  StrStoreW* errorText = nullptr;   // receives the message of a failed load
  Document* owner = nullptr;   // may be null (scratch pads)
  std::u16string fileName;          // empty when reading the stream
  MemoryStream* sourceStream = nullptr;
};

// 0 loaded (or nothing to load); -1 the load failed (message in errorText); -2 no document;
// -3 the file does not exist; -4 the encoding check refused the bytes; kLoadTooLarge the file is
// larger than the loader takes (nothing of it was read; errorText names the limit).
constexpr int kLoadTooLarge = -5;
int loadDocumentFromFile(DocumentLoadRequest& request);
// The explanation of a file that is too large to open, with its size and the limit.
std::u16string fileTooLargeText(uint64_t size);
// True when the first line, or the second, starts with "<!doctype" and holds "xhtml" (any case).
bool isXhtmlDoctype(EditDocument* document);
// areAllDocumentsSaved (the application layer's) answers through the document layer once it is
// installed: false for a null list or as soon as one document is modified.

// ---- Tab lookups ----

// The document of a tab (-1: the current tab), or null.
Document* tabDocument(QTabBar* tabs, int index);
// The tab of a document (null: the current tab index), or -1.
int tabIndexOfDocument(QTabBar* tabs, Document* document);
// Stores the document in a tab's data (its id: a tab never answers a document that is gone).
void setTabDocument(QTabBar* tabs, int index, Document* document);
// Every tab of every tab set that holds from holds to instead.
void repointDocumentTabs(Document* from, Document* to);
// The live document with this id, or null once it is destroyed.
Document* documentById(uint64_t id);
// The document in a list of open documents that owns the edit document (flag 1 must be given).
Document* findDocumentOfEditDocument(const AppOwnedList* documents, EditDocument* document, int flags);
// The document a result view shows ("tag" property), and setting it.
Document* resultViewTag(QTreeWidget* view);
void setResultViewTag(QTreeWidget* view, Document* document);
// The document of a row of the list of open documents.
Document* documentOfListItem(QTreeWidgetItem* item);

// ---- A document as a job on another thread sees it ----

// A copy of what an engine job reads of an open document, taken on the GUI thread: the Batch
// Wizard's engine work thread hands only this to the engine, never the live document, which the
// user may be editing at the same time.
struct DocumentJobSnapshot {
  std::vector<std::u16string> lines;  // without line ends
  int32_t editCodePage = -1;          // the edit document's code page; -1 without an edit document
  int32_t saveCodePage = -1;
  int32_t bomLength = 0;
  bool https = false;
  bool hasWebOptions = false;
  std::u16string responseCharset;
  std::u16string responseMediaType;
  std::vector<std::u16string> responseHeaders;
  std::u16string name;          // the name a validation sends (key 8000)
  int32_t textFormatCode = 3;   // key 5011
  int32_t documentType = 0;     // the effective type, which chooses the validation job's kind
};

// The snapshot forms: the same calls as Document::setEngineOptions and
// sendDocumentLinesToEngine, from the copy.
void setEngineOptions(const DocumentJobSnapshot& snapshot, int32_t job);
void sendDocumentLinesToEngine(const DocumentJobSnapshot& snapshot, int32_t job);

// ---- Document types ----

// The type a file name (flag 2: a web address) gives through the file-type table; *entry (when
// given) receives the table entry that matched. Flag 1: a name without an extension takes the type
// named by the NoExtensionFileTypeID option (-1 when there is none); otherwise 10.
int getDocumentTypeFromFileName(const StrStoreW& name, FileTypeEntry** entry, int flags);
// The type the first lines of the document's text suggest (1, 11, 38, 13), or -1.
int guessDocumentTypeFromText(Document* document);
// The line-end code of key 5011 from the SaveFileFormat option: 2 LF, 1 CR, else 3 (CR LF).
int getEngineTextFormatCode(Document* document);

// Shows a text in the Message Window followed by "---" (flag 1: the caller brackets the update).
void showResultsText(const char16_t* text, int flags);

// ---- The document ----

class Document : public AppOwned {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kPlaceholder = 0x1;
  static constexpr uint32_t kBrowserSource = 0x2;
  static constexpr uint32_t kFormerBrowserSource = 0x8;
  static constexpr uint32_t kDetectCodePage = 0x10;
  static constexpr uint32_t kNewLinks = 0x20;
  static constexpr uint32_t kLoadFailed = 0x40;
  static constexpr uint32_t kReadFromFile = 0x80;
  static constexpr uint32_t kNameLocked = 0x100;
  static constexpr uint32_t kHttps = 0x200;
  // Bits of `stateFlags`.
  static constexpr uint32_t kXhtmlDoctype = 0x1;
  static constexpr uint32_t kStructureBuilt = 0x2;

  static constexpr uint32_t kButtonFace = 0xFF00000F;
  static constexpr uint32_t kBrowserSourceColor = 0xFFE5CC;

  StrStoreW fileName{0, size_t(0)};
  StrStoreW tempCopyPath{0, size_t(0)};
  StrStoreW returnText{0, size_t(0)};
  StrStoreW copyPath{0, size_t(0)};
  int32_t codePage = 0;
  bool usePreamble = false;
  bool hasFilePath = false;
  EditMarks* bookmarkMarkers = nullptr;
  EditMarks* lineMarkers = nullptr;
  std::u16string markerName;
  QTreeWidget* messagesView = nullptr;
  EditDocument* structureDocument = nullptr;
  QTreeWidget* tagCountView = nullptr;
  QTreeWidget* linksView = nullptr;
  QTreeWidget* lineMessagesView = nullptr;
  int32_t lineMessagesLine = -1;
  int32_t documentType = 0;
  uint32_t stateFlags = 0;
  uint32_t flags = 0;
  std::unique_ptr<EditorMessageStore> messageStore;
  QTabBar* tabControl = nullptr;
  std::unique_ptr<EditorLinkList> linkList;
  std::unique_ptr<LinkListsRecord> linkLists;
  int32_t secondaryType = 0;
  int32_t messagesSortColumn = 0;
  int32_t tagCountSortColumn = 3;
  int32_t linksSortColumn = 33;
  std::unique_ptr<EditorMessageGroupList> messageGroups;
  Document* undoCopy = nullptr;  // owned
  Document* redoCopy = nullptr;  // owned
  StrStoreW majorChangeName{0, size_t(0)};
  int32_t layoutLineCount = -1;
  int32_t resultFlags = 0;
  int32_t saveCodePage = -1;
  bool saveUsePreamble = false;
  int32_t bomLength = 0;  // the byte-order mark kind found at load: 1, 2, 4, 8 (none), 0 (no file read)
  EditorMessageRecord* currentMessage = nullptr;
  StrStoreW fileErrorText{0, size_t(0)};
  StrStoreW previewCopyPath{0, size_t(0)};
  int32_t linkCount = 0;
  int32_t resultHandle = -1;
  std::unique_ptr<WebRequest> webOptions;
  int64_t fileTime = 0;  // modification time in nanoseconds
  bool fileTimeValid = false;
  uint64_t fileSize = 0;
  int32_t configNumber = -1;
  bool resultsStale = true;
  int32_t shownModified = -1;
  int32_t saveFilterIndex = 0;
  StrStoreW filePath{0, size_t(0)};
  int32_t overlongLines = -1;
  uint32_t tabColor = kButtonFace;
  EditDocument* editDocument = nullptr;  // owned; released through the main window's waiting list
  uint64_t lastDiskCheck = 0;
  StrStoreW baseAddress{0, size_t(0)};
  // Names the document to work on other threads, whose results come back after the document may
  // have been closed; unique in the run, never 0.
  const uint64_t documentId;

  explicit Document(QTabBar* tabs);
  ~Document() override;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Predicates.
  bool canReload() const;
  bool isEditable() const;
  bool acceptsTextTools() const;
  bool isValidatable() const;
  bool hasText() const;

  // Copies another document's state (flags 2: keep no result; 4: no tab control); -2 without one.
  int assignFrom(Document* source, int flags);

  // Document list row: 1 add, 2 remove, 4 refresh, 8 (with 4) sort.
  void updateDocumentListEntry(int what);
  // Detaches from the result views: 1 detach and drop the result, 2 refresh afterwards, 8 (with 1)
  // forget the handle without freeing it, 0x10 (with 2) refresh only when the messages list shows
  // this document.
  void clearResultViews(int flags);

  // The result views' share (delegated to the installed DocumentResultViews).
  void updateResultViews(int what);
  QTreeWidgetItem* addDocumentListEntry(int flags);
  void fillDocumentListItem(QTreeWidgetItem* item);
  void updateModifiedMark();

  // Result pages (linkspage.cpp, structurepage.cpp). The fillers answer 0 filled, 1 no result (the
  // hint shows in the view's place), 2 the view shows this document already, negative when they
  // cannot fill. updateLinksResults: bit 2 refills. fillStructurePage: flag 2 refills.
  int updateLinksResults(int what);
  // The link check's numbers in the status bar; nothing before the links were read.
  void showLinkSummary();
  // The view, or without a result the first-validate hint in its place; the list form ends the
  // list's open update when it shows the hint.
  void showResultListOrHint(QTreeWidget* view);
  void showResultViewOrHint(QWidget* view);
  int fillStructurePage(int flags);
  void showStructureViewOrHint(QWidget* view);

  // Exports of the results (documentexports.h). Links: flags 1 export (required), 2 bad links
  // only, 0x20 CSV; appended to the target. Messages: flags 2 XML, 0x20 CSV, 8 the current message
  // alone, none the plain text; into the target (replacing its text) or, without one, onto the
  // clipboard. buildMessageExport is false when there is nothing to export.
  void exportLinksText(Document* target, uint32_t flags);
  void exportLinksCsv(Document* target, uint32_t flags);
  void exportMessages(Document* target, int flags);
  bool buildMessageExport(FileStoreW& out, int flags);

  // Titles and captions.
  StrStoreW& getDocumentTitle(StrStoreW& out, int flags);
  StrStoreW& getQuotedTitle(StrStoreW& out, int flags);
  const StrStoreW* getPathOrUrl() const;
  const StrStoreW* getSourceAddress() const;
  bool isWebDocument() const;
  // Flags 1 counts ("%02de,%02dw"), 4 user name, 8 password, 0x10 address, 0x20 base address,
  // 2 never null. The user name and password are for requests only, never for display.
  const char16_t* getCountsCaption(int flags);
  const StrStoreW* getLinkBaseAddress();
  uint32_t getTabColor() const;
  int getInfo(int code);
  int getConfigNumber() const { return configNumber; }
  void setConfigNumber(int number) { configNumber = number; }
  int getMessageValue(int index, int flags) const;
  StrStoreW& getEncodingName(StrStoreW& out, int flags) const;

  // File state and loading.
  // 0 loaded; the load's negative result otherwise (-4: the encoding check refused the bytes).
  int loadFromFile(DocumentLoadRequest& request);
  // The name the document was opened as: nothing once locked (lock sets the lock and still names);
  // empty or "res:..." empties it; a "file:" address becomes the local path it names.
  void setFileName(const char16_t* text, bool lock);
  void setFileTime(const char16_t* path);
  // 0 unchanged or not tested now, 1 changed, 2 gone, -1 cannot tell; flag 1: a vanished file
  // makes the document modified; kTestNow: test even within 500 ms of the last test.
  static constexpr int kTestNow = 0x100;
  int hasFileChangedOnDisk(int flags);
  // 1 from the file, -1 that failed, 2 from the web address, -2 that failed, 0 nothing to reload.
  int reloadFromFile();
  void markSaved(bool saved);
  bool hasOverlongLines(bool* computedNow, unsigned* longestLength, int* longestLine);
  bool detectCodePage(int* codePage) const;

  // The link-check walk: queues the list's links that are not queued yet in the engine's link
  // checker. Without a job (the editor) it starts a new progress span first; with one (a batch
  // target on the engine work thread) the job's user function may refuse each link and the job's
  // credential list gives the credentials.
  static void linkCheckWalk(EditorLinkList* list, LinkCheckJob* job);

  // Link arrays from the link checker. updateLinkArray refreshes the links (unless flag 8) and
  // counts them by status into the list's count table: forced with flag 2, otherwise only once
  // after the list was filled from a result. The batch forms work on a job's pooled links with the
  // job's context. A null slot or link raises.
  static void updateLinkArray(EditorLinkList* list, int flags);
  static void updateLinkArray(EditorLinkRecordList* list, const BatchLinkJobContext* job, int flags);
  static void updateLinkArrayFromDLL(EditorLinkList* list);
  static void updateLinkArrayFromDLL(EditorLinkRecordList* list, const BatchLinkJobContext* job);

  // Engine output. Flags: 1 mark modified, 2 build the structure document from the handle, 4 leave
  // the text alone. 0; -1 a structure line missing; -2 no structure line count; -3 the output text
  // could not be loaded (the text is left as it was).
  int applyEngineOutputText(int32_t handle, int flags);
  // After a validation, steps to the first message of the results page that has one, when the
  // editors or a preview are on screen (then the new-results mark is cleared).
  void updateResultsPageIfShown(QObject* sender, int stepFlags);
  // Redraws the document's tab; flag 2 is passed on to the tab list.
  void updateTabCaption(int flags);
  // Sets the current, edit document's and save code page: with force always, otherwise only while
  // the document has none.
  void setCodePage(int newCodePage, bool force);
  // Type and media type (documenttype.cpp).
  // Decides `documentType` and applies its scheme, word separators and parse limit to the edit
  // document; nothing without an edit document.
  void updateDocumentType();
  // The requested type in place of 7 ("not recognised") when one was requested, else the type.
  int getDocumentType() const;
  // Flag 1: decide the type first while it is 0; flag 2: while it is 7.
  int getEffectiveType(int flags);
  // The extension (without the dot) proposed for a name typed without one.
  std::u16string getTypeExtension();
  // Whether the first line with text starts with one of the style sheet's at-rules.
  bool startsWithCssAtRule() const;

  // Engine options and result (engineoptions.cpp).
  // Hands the document's code page, Unicode state, byte-order mark and web response data to a job.
  void setEngineOptions(int32_t job);
  // Takes the web request options (null: none). Flag 1: the base address becomes their address;
  // flag 2: the save code page stays.
  void setWebOptions(std::unique_ptr<WebRequest> options, int flags);
  // Takes the result of a run (a negative handle changes nothing). Flag 2: keep an attached
  // result and free the new one.
  void setResultHandle(int32_t handle, int flags);
  // What a job needs of this document, copied now (on the GUI thread); flag 1: with its lines.
  DocumentJobSnapshot takeJobSnapshot(int flags);

  // Messages and counts of the result (messages.cpp).
  // Bits: 1 read the links (0x10: only when not read yet; 0x20: recount them), 2 read the links and
  // queue them for checking, 8 collect the messages. 0 (or the link reader's answer), 1 no result
  // for bit 2, 3 collected already, 4 no result for bit 8, -1 a record could not be made, -2 no
  // link list to check.
  int collectEngineMessages(int what);
  // The line (from 1) of bookmark "mark" + number in the document, or -1; flag 1 removes it.
  int getMessageBookmarkLine(EditDocument* document, int number, int flags);
  // Main-page errors plus warnings of the collected messages (0 without a result, -2 without
  // counts); the messages are not collected first.
  int getErrorWarningMessageCount();
  // The document's numbered counts and states; a bad code is shown to the user and answers -1.
  int getInteger(int getwhat);
  // Puts bookmark "mark" + N at each message with a line (numbering from 0, at most 10001).
  int setMessageBookmarks();

  // Message markers and the Message Window (messagemarkers.cpp).
  // Makes the message current and shows it; unless flag 1, moves the active view's caret to it and
  // selects or highlights what it covers.
  void goToMessageMarker(EditorMessageRecord* message, int flags);
  // The kind of the line marker on a line (0-based), or 0.
  int findMarker(int line);
  // Fills the Message Window with the message (and the other messages of its line, when the
  // setting asks for them).
  void showMessageDetails(EditorMessageRecord* message);

  // ---- Validation and the results window's lists and trees ----

  // Message lists and trees (messagelists.cpp). fillMessagesList fills a flat list: flags 0x100
  // the errors only, 0x200 the warnings only, neither the messages listed on the main page; 2
  // refills; 1 first brings the messages' lines up to date from their bookmarks. fillMessageTree
  // fills tree 0 (Grouped), 1 (Accessibility) or 2 (Styles) with the same flags. Both answer 0
  // filled, 1 no result (the hint shows), 2 the view shows this document already, -1 no view (or,
  // for the list, no edit document), -7 (tree) an unknown kind.
  int fillMessagesList(QTreeWidget* list, int flags);
  int fillMessageTree(int kind, int flags);
  // The Links page's tab image from the links' states: nothing without flag 1; flag 2 recounts
  // the links first.
  void updateStatusIcon(int flags);

  // Document state (documentstate.cpp). The major-change chain: the copy becomes this document's
  // undo (redo) copy and hands it its tab; the chain keeps three undo levels. The label names the
  // change and stays on the object the next undo or redo would bring back.
  void setMajorChangeUndoCopy(Document* copy, const char16_t* label);
  void setMajorChangeRedoCopy(Document* copy);
  // With flags bit 0 sets the results-stale flag; 0.
  int setNeedsResultsRefresh(bool stale, int flags);
  // Empties the web request options (made when missing) and gives them the address.
  void setWebBrowserSource(const char16_t* address);
  // Frees the groups of the document's group array (the array object stays for its owner).
  void freeMessageGroups();

  // ---- Sorting, message marks, stepping and the results pages ----
  // Sort codes (resultsorting.h): with flags bit 0 and a column the column's click rule, then a
  // re-sort of the view; without bit 0 only the re-sort; bit 0 without a column (negative) does
  // nothing. The messages code is shared by the four messages lists; setLinksSortColumn answers -1
  // without a Links list or for a click without a column, else 0.
  void setMessagesSortColumn(QTreeWidget* view, int column, int flags);
  int setLinksSortColumn(int column, int flags);
  void setTagCountSortColumn(int column, int flags);
  // Marks from messages (messagelines.cpp). refreshMarkers rebuilds the line markers ("line" + L,
  // the kind 1 error, 2 warning, 3 message as value): 0, or 3 when the messages were not collected
  // yet (the markers are then only cleared). setLineMarker puts one marker on a line (0-based).
  int refreshMarkers();
  void setLineMarker(int line, int kind);
  // Reads each message's bookmark back into its line (and the engine's line, key 15001); the line
  // markers are rebuilt when a line moved.
  void updateMessageLinesFromBookmarks();
  // The Line page: the messages of the caret's line. -1 without the list or an edit document, 2
  // when it shows this document's caret line already (bit 2 forces the refill), 1 no result, 0
  // filled.
  int updateLineMessagesList(int what);

  // ---- Saving documents and exporting results ----
  // Writing the document (documentfiles.cpp). Modes: 0 save to path (the document counts as saved;
  // a failure leaves its message in fileErrorText and shows nothing), 2 a copy to path, 4 the
  // browser's preview copy under a new name beside its file (or in the temporary folder), kept in
  // previewCopyPath. A copy that fails shows the "Save Failed" box. Every write ends its lines
  // with the break the document was loaded with, or (a new document, or one without a break) the
  // SaveFileFormat option's. Code page -1: the one detected from the text, else
  // (save) the edit document's own, (copies) UTF-8 with a mark. 0 written; -1 the write failed;
  // -2 no edit document; -3 a copy without a path.
  static constexpr int kWriteSave = 0;
  static constexpr int kWriteCopy = 2;
  static constexpr int kWritePreview = 4;
  int writeToFile(const char16_t* path, int codePage, bool preamble, int mode);
  // Writes to filePath with the save encoding; a save in a known code page makes it the current one
  // while the document has none.
  int saveToFile();
  // The code page the text declares or suggests into *out (when found); a document without any
  // code page takes it as its own.
  void detectSaveCodePage(int* out);
  void appendSaveError(const char16_t* text);
  // flags bit 0: the current code page and preamble; otherwise the ones the next save writes.
  void setSaveEncoding(int codePage, bool preamble, int flags);
  // Marks (or unmarks) the document as the browser's page source, with its light-blue tab.
  void setWBSourceMark(bool on);
  // The save dialog's filters from the settings and the filter to preselect: the remembered one, else
  // the default for the document's type and file. Nothing for a null dialog.
  void prepareSaveDialog(FileDialogSetup* dialog);

  // ---- View settings, docking, panels, file panes and the editor pop-up menu ----

  // ---- Caption, dropped files, changes on disk, recent lists, the browser preview and Open From Web ----

  // ---- Options, engine switches, paths and Close Complete ----

 private:
  void releaseEditDocument(EditDocument*& document);
  // Removes whatever tab still holds this document and its slot in the open documents.
  void leaveTabsAndOpenList();
};

// Clears the queued mark of the unfinished links of every open document, so that the next link
// check queues them again.
void resetLinkQueuedFlags(const AppOwnedList* documents);

// Runs a document's destructor (closing a tab, the tab list, the exit).
void deleteDocument(Document* document);
// Destroys the undo and redo copies of every document of the list.
void freeAllMajorChangeCopies(const AppOwnedList* documents);
