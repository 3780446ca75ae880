// The main window's idle-time tasks: the one-time set-up of the first idle pass (run-time menu
// items, the search-dialog record, the documents of the last run, the histories, the status panels
// and the five-minute timer), the tasks of the second, third and tenth passes, the release of edit
// documents handed over for destruction, and the five-minute timer that saves the recent lists,
// the open documents and the histories.
//
// The main window owns one IdleTasks and reaches the window's parts through IdleTaskHost, which it
// implements. Everything here runs on the GUI thread. The idle pass calls runCountedIdlePass after
// its quit checks; the exit sequence's saveLastOpenFiles, saveSearchHistory, freePendingDocuments and
// search-dialog record are the main window's forwards to the members of the same names.
#pragma once

#include <QStyle>

#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/exitsequence.h"
#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/stringarraystorew.h"

class EditDocument;
class Document;
class WebRequest;
class EditView;
class QAction;
class QIcon;
class QMenu;
class QMenuBar;
class QWidget;

// What to open in a new document tab; fields not named by the caller stay zero or empty.
struct NewFileTabRequest {
  QWidget* targetTabControl = nullptr;  // null: the current tab set
  int32_t codePage = 0;                 // -1: detect while reading
  uint32_t flags = 0;
  bool hasFileName = false;
  std::u16string fileName;  // the file to open, when hasFileName
  std::u16string text;      // the text to load otherwise
  int32_t documentType = 0;  // 1 HTML
  std::u16string path;       // path or address given to the document (may be empty)
  int32_t afterOpening = 0;  // bit 0: validate the new document
  int32_t filterIndex = 0;   // the file-dialog filter the document keeps for its Save As
  bool hasDocumentName = false;
  std::u16string documentName;  // the name given to the new document, locked
  WebRequest* webOptions = nullptr;  // flag 0x4: attached; flag 0x20: downloaded
  Document* newDocument = nullptr;      // out: the document the call created
};

// One document tab as the idle tasks read it.
struct TabDocumentFacts {
  bool exists = false;           // the tab holds a document object
  bool hasFile = false;          // it has a file name of its own
  std::u16string path;           // its file path
  int32_t codePage = -1;         // as the document object holds it
  bool hasEditDocument = false;  // it has an editor document
  bool modified = false;         // the editor document's Modified
  bool readOnly = false;         // the editor document's ReadOnly
};

// The find and replace dialog's record that the main window hands to the dialog.
struct SearchOptions {
  // Bits of Position.
  static constexpr uint8_t spRememberPos = 0x1;
  static constexpr uint8_t spRememberWidth = 0x2;
  std::vector<std::u16string> Searches;
  std::vector<std::u16string> Replaces;
  uint8_t ReplaceAllBounds = 0;  // 0 all text, 1 selection
  uint8_t Position = 0;
  uint8_t Options = 0;  // case sensitive, regexp, regexp substitute, whole words, confirm replace
  uint8_t Direction = 0;  // 0 forward, 1 backward
  uint8_t Start = 0;      // 0 cursor, 1 text start or end
  int32_t LastNumberOfReplacements = 0;
  bool WasReplaceAllChosen = false;
  int32_t dialogWidth = 0;  // the width the dialog remembers; 0 until one is known
};

// The main window's parts that the idle tasks use; the window implements every member.
class IdleTaskHost : public MainWindowServices {
 public:
  // Menus: the two bookmark submenus of the Edit menu (the editor's pop-up menu shows them too),
  // the main menu bar, the Help item's icon, and the width a bar item must keep at least.
  virtual QMenu* toggleBookmarkMenu() = 0;
  virtual QMenu* gotoBookmarkMenu() = 0;
  virtual QMenuBar* mainMenuBar() = 0;
  virtual QIcon helpContentsIcon() const = 0;
  virtual void setMenuBarItemMinWidth(QAction* item, int width) = 0;
  virtual int screenPixelsPerInch() const = 0;
  // Handlers of the run-time items.
  virtual void toggleBookmark(int n) = 0;
  virtual void goToBookmark(int n) = 0;
  virtual void showDynamicHelp() = 0;
  virtual void askQuestion() = 0;

  // The window's work in the start-up idle passes.
  virtual void showDragDropWindow() = 0;
  virtual int updateDynamicHelpPane() = 0;
  virtual void createSecondFileBrowser() = 0;
  virtual int UpdateTabControls() = 0;
  virtual void setupDynamicHelpTimer() = 0;
  virtual void focusFirstEditView() = 0;
  // The work a progress text told of is over: the status bar no longer shows the text (when another
  // text has replaced it, that one stays).
  virtual void endProgressText(const char16_t* text) = 0;

  // Tabs and documents. getCurrentTabControl: null when there is none. Index -1: the current tab.
  virtual QWidget* getCurrentTabControl() = 0;
  virtual QWidget* firstTabControl() = 0;  // primaryTabs
  virtual int tabCount(QWidget* tabControl) = 0;
  virtual int tabIndex(QWidget* tabControl) = 0;
  virtual void setTabIndex(QWidget* tabControl, int index) = 0;
  virtual TabDocumentFacts documentOfTab(QWidget* tabControl, int index) = 0;
  virtual int updateDocumentStatusPanels(int parts, bool unchanged, bool readOnly) = 0;
  // The caption for the current document; false when none is built.
  virtual bool updateMainCaption(std::u16string* caption) = 0;
  virtual void setWindowCaption(const std::u16string& caption) = 0;
  virtual int AddNewFileTab(const NewFileTabRequest& request) = 0;
  virtual int selectTabWithIndex(QWidget* tabControl, int index, int flags) = 0;
  virtual int adviseManyOpenDocuments() = 0;
  virtual int updateInterface(int parts) = 0;

  // Timers, preview, window state.
  virtual void startQuitTimer() = 0;  // quitTimer: 2000 ms, ticking while the quit flag is set
  virtual int updatePreview(const char16_t* text, int flags) = 0;
  virtual void minimizeApplication() = 0;
  // Where the browser panel is docked: 1 the right dock, 2 the bottom dock, 0 elsewhere.
  virtual int browserPanelDock() const = 0;
  virtual void showPreviewSheet(int dock) = 0;  // the main page control takes that preview sheet
  virtual void clampMessagePanelWidth() = 0;
  virtual void correctSplitters() = 0;  // the right dock splitter's Left, the results splitter's height
  virtual void saveScratchPads() = 0;
  virtual bool batchWizardWindowExists() const = 0;
  // Registers the two edit views with the live spell checker.
  virtual void registerLiveSpelling() = 0;
  // The small file icons of the open-documents list.
  virtual void useSystemSmallIcons() = 0;

  // The edit views and the window's master document, for the release of pending documents.
  virtual EditView* editView1() = 0;
  virtual EditView* editView2() = 0;
  virtual EditDocument* masterEditDocument() = 0;

  // The hints of the first pass, the quick update check at the tenth pass and its release at every
  // hundredth, and the Welcome timer of the third pass.
  virtual void setFirstPassHints() = 0;
  virtual void goQuickUpdateCheck(int flags) = 0;
  virtual void releaseIdleQuickUpdateCheckClient() = 0;
  virtual void startWelcomeTimer() = 0;
};

// The owning list of edit documents handed over for release.
using PendingDocumentList = PointerArrayManagerT<EditDocument>;

// Destroys every element of an owning list (nulling each slot as it goes), empties it and leaves
// indexed mode; the slots stay. An exception while an element is destroyed becomes
// "20120817121: <kind>: <message>"; the elements destroyed before it are not touched again.
void deleteAll(PendingDocumentList& list);

class IdleTasks : public QObject {
 public:
  // Registry keys of the lists.
  static constexpr const char16_t* kLastOpenFilesKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\LastOpenFiles";
  static constexpr const char16_t* kSearchStringsKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\SearchStrings";
  static constexpr const char16_t* kReplaceStringsKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\ReplaceStrings";
  static constexpr const char16_t* kReopenKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Reopen";
  static constexpr const char16_t* kReopenFoldersKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\ReopenFolders";
  static constexpr const char16_t* kBatchWizardReopenKey =
      u"Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard\\Reopen";
  static constexpr int kFiveMinutes = 300000;
  // Flags of AddNewFileTab used by the reopening: no type question, no validation, no preview,
  // not made current, not a recent file, "Cancel Opening All" offered.
  static constexpr uint32_t kReopenTabFlags = 0x10748;

  explicit IdleTasks(IdleTaskHost* host, QObject* parent = nullptr);
  ~IdleTasks() override;

  // The idle pass after its quit checks: the one-time set-up while not started, the pass counter,
  // the tasks of passes 2, 3 and 10 while the count is at most 49, and on multiples of 100 the
  // release of the quick check's client and of the pending documents. The new count.
  uint64_t runCountedIdlePass();

  void goFirstTimeIdleStuff();
  void goSecondTimeIdleStuff();
  void goThirdTimeIdleStuff();
  void go10TimeIdleStuff();
  void freePendingDocuments();

  // First in the first pass: the stored search-dialog values into searchDlgOptions.
  void restoreSearchDialogValues();
  // The run-time menu items.
  void buildBookmarkItems();
  void buildDynamicHelpItem();
  void buildAskQuestionItem();
  // The documents of the last run, then an empty document for each empty tab set.
  void reopenLastOpenFiles();
  void loadSearchHistories();

  void saveLastOpenFiles(int flags);
  void saveSearchHistory(int which);
  void FiveMinuteTimerTimer();

  // The search-dialog record's five stored values, and the list read from the setting at
  // start-up, as the exit sequence takes them from the main window.
  SearchDialogValues searchDialogValues() const;
  IntStoreW* searchDialogOptionList() { return &searchDlgValues; }

  IdleTaskHost* host() const { return host_; }
  QTimer FiveMinuteTimer;
  uint64_t idlePassCount = 0;
  int32_t fiveMinuteTickCount = 0;
  bool historiesLoaded = false;
  StringArrayStoreW* lastSavedOpenFiles = nullptr;
  PendingDocumentList pendingDocuments{true};
  SearchOptions searchDlgOptions;
  IntStoreW searchDlgValues;
  std::vector<QAction*> bookmarkSetItems;
  std::vector<QAction*> bookmarkGotoItems;
  QAction* dynamicHelpSeparator = nullptr;
  QAction* askQuestionSeparator = nullptr;

 private:
  // A new item at the end of the main menu bar after a new separator, with its hint, the style's
  // icon given and its minimum width (for 96 pixels per inch).
  QAction* appendMenuBarItem(QMenuBar* bar, QAction** separator, const QString& hint, int minWidth,
                             QStyle::StandardPixmap standardIcon);
  IdleTaskHost* host_;
};
