// The main window as its command families see it. A family of commands (find and replace, the
// tabs, validation...) is a class of its own that makes its items, connects each to its own member
// and keeps its own state; it reaches the window only through WindowFrame, which MainWindowFrame
// fills in: the document and views in front, the tab sets, the status text and boxes, the
// containers the items go in, and the few commands of one family that another runs. A family never
// calls another family's members.
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

class DialogSpellChecker;
#include "document/validationjob.h"

class Document;
class EditDocument;
class EditView;
class EncodingChooser;
class FileChooser;
class IdleTasks;
class InserterItem;
class QAction;
class QComboBox;
class QDockWidget;
class QFileDialog;
class QIcon;
class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTimer;
class QTreeWidget;
class QWidget;
class WebBrowserControl;
class StrStoreW;
struct FileDialogAnswer;
struct FileDialogSetup;
struct MessageBoxRequest;
struct FileDialogAnswer;
struct FileDialogSetup;
struct NewFileTabRequest;

// The results window's page control, its pages and their message lists and trees.
struct ResultsPane {
  QTabWidget* pages = nullptr;
  QWidget* messagesSheet = nullptr;
  QWidget* errorsSheet = nullptr;
  QWidget* warningsSheet = nullptr;
  QWidget* lineSheet = nullptr;
  QWidget* groupedSheet = nullptr;
  QWidget* accessibilitySheet = nullptr;
  QWidget* stylesSheet = nullptr;
  QTreeWidget* messagesList = nullptr;
  QTreeWidget* errorsList = nullptr;
  QTreeWidget* warningsList = nullptr;
  QTreeWidget* lineList = nullptr;
  QTreeWidget* groupedTree = nullptr;
  QTreeWidget* accessibilityTree = nullptr;
  QTreeWidget* stylesTree = nullptr;
  QWidget* linksSheet = nullptr;
  QWidget* structureSheet = nullptr;
  QWidget* scratchSheet = nullptr;
  QTreeWidget* linksList = nullptr;
  QTreeWidget* tagCountList = nullptr;
  // The Message Window (a dock), and the Scratch page's two pads.
  QWidget* messageWindow = nullptr;
  EditDocument* scratchPadDocuments[2] = {};
  EditView* scratchPadViews[2] = {};
};

// The window's parts the view commands watch: the status bar's caret position and INS fields, the
// splitters of the document views and of the structure panel, and the developer submenu.
struct ViewParts {
  QLabel* caretPosition = nullptr;
  QLabel* insertMode = nullptr;
  QSplitter* viewsSplitter = nullptr;
  QSplitter* structureSplitter = nullptr;
  QMenu* developerMenu = nullptr;
};

class WindowFrame {
 public:
  // The containers the families put items in. Window holds items that have only a key.
  enum class Container : uint8_t {
    FileMenu,
    EditMenu,
    SearchMenu,
    ViewMenu,
    OptionsMenu,
    ToolsMenu,
    HelpMenu,
    MainToolbar,
    FileToolbar,
    EditorToolbar,
    EditorPopup,
    ResultsPopup,
    GenericPopup,
    StatusPopup,
    Window,
  };

  // The window: the owner of boxes and dialogs, and where the focus is looked for.
  virtual QWidget* frameWidget() = 0;
  // The menu of a container that is a menu; null for a toolbar or the window.
  virtual QMenu* containerMenu(Container which) = 0;
  // Puts an item in a container at its place in the window's layout: the menus and toolbars that
  // several families fill keep one order, whichever family makes its items first.
  virtual void place(Container which, QAction* item) = 0;

  // The document and views in front.
  virtual Document* currentDocument() = 0;
  virtual EditView* activeEditView() = 0;
  // The edit view that has the focus, or null.
  virtual EditView* focusedEditView() = 0;
  // The other of the two document views (null when the view is neither).
  virtual EditView* otherEditView(EditView* view) = 0;
  // The tab strip in front (null when there is none) and a tab selected by index.
  virtual QTabBar* currentTabs() = 0;
  virtual int selectTabWithIndex(QWidget* tabControl, int index, int flags) = 0;
  // Brings a document's tab to the front (flags as the tab selection's) unless a tab selection is
  // under way or the tabs are not ready.
  virtual void bringDocumentToFront(Document* document, unsigned flags) = 0;
  // The first and the next document tab, as the View menu's items select them.
  virtual void showFirstDocument(QObject* sender) = 0;
  virtual void showNextDocument(QObject* sender) = 0;

  // The status text (flags as MainWindowServices's) and the program's boxes.
  virtual int setStatusBarText(const char16_t* text, int flags) = 0;
  // The status text the status bar shows now (on its one line).
  virtual std::u16string statusBarText() = 0;
  virtual int showMessage(const char16_t* content, const char16_t* caption, int flags, const char16_t* instruction,
                          MessageBoxRequest* request) = 0;
  // A "did you know" tip with its tick box (the bit of *tipFlags that offers it).
  virtual void showTip(const char16_t* text, uint32_t* tipFlags, uint32_t bit, int flags = 0) = 0;
  // 1 when the control (an edit view or a text box) may be written; else 0, with the refusal told
  // in the status bar unless kRefuseQuietly is among the flags. A read-only control other than the
  // active edit view is replaced by the active edit view.
  static constexpr int kRefuseQuietly = 0x100;
  virtual int refuseIfReadOnly(EditView** view, int flags) = 0;

  // The window's idle-time tasks (the search histories among them).
  virtual IdleTasks& idleTaskRunner() = 0;

  // Refreshes parts of the interface (the parts' bits as the interface refresh takes them) and
  // applies the view settings (what: as the view settings take it).
  virtual int updateInterface(int parts) = 0;
  virtual void applyViewSettings(int what) = 0;
  // An image of the editor's image list, or the style's standard pixmap (a QStyle::StandardPixmap)
  // where it has none.
  virtual QIcon editorIcon(int index, int standardPixmap) = 0;
  // The editor toolbar's and the View menu's check marks from the settings (after a switch they
  // show changed, or a toolbar shown or hidden).
  virtual void updateViewToggleChecks() = 0;

  // ---- Asked by the edit commands ----
  // A document's modified state changed (a major change swapped in): its tab and list marks
  // follow, and for the current document the status panel, caption and save commands.
  virtual void documentModifiedChanged(EditDocument* text) = 0;
  // Puts the selection tools' items in the editor pop-up's Selection submenu: the selection
  // commands', then the spelling commands' item.
  virtual void makeSelectionToolItems(QMenu* menu) = 0;
  // The web link under a control's caret: whether there is one; copied to the clipboard (told in
  // the status bar) or opened (flags 1: character references left as they are).
  virtual bool hasLinkAtCaret(QObject* control) = 0;
  virtual void copyLinkAtCaret(QObject* control, int flags) = 0;
  virtual void openLinkAtCaret(QObject* control, int flags) = 0;
  // The generic pop-up menu opens on a control: the tools commands' link and Print items in it
  // follow the control.
  virtual void updateGenericPopupToolItems(QObject* control) = 0;

  // ---- Asked by the tab commands ----
  // Closes a document's tab (flags as the window's closing of a file's tab).
  virtual int closeDocumentTab(QTabBar* tabs, Document* document, unsigned flags) = 0;

  // ---- Asked by the validation commands ----

  // Validates the current document (flags 0x01) or a given one (0x02): -2 not ready, 1 the
  // current document was empty (a box was shown), 0 otherwise. A large document is validated on
  // a worker thread; `then` (unless empty) follows the validation, with its code, once its result
  // is in (at once when there was nothing to validate).
  virtual int validate(QObject* sender, Document* document, int configuration, int flags,
                       ValidationDone then = {}) = 0;
  // The document layer's validation job (validateDocument) as the commands run it.
  virtual int runValidateDocument(Document* document, int mode, int flags, ValidationDone done = {}) = 0;
  // Refreshes the results window's parts of a document (null: the current one) while it is shown.
  virtual void refreshResultsForDocument(Document* document, int parts, int flags) = 0;
  // The status bar's error and warning counts of the current document.
  virtual void showResultCounts() = 0;
  // Selects a document's tab (flags and results as the tab selection's); state: its flag word, or null.
  virtual int selectTab(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state = nullptr) = 0;
  // The open document of a path (its tab strip in *tabControl unless null), or null.
  virtual Document* findOpenDocumentByPath(const StrStoreW& path, QTabBar** tabControl) = 0;
  // The open dialog (flags as the File menu's Open: 0x1 with the encoding, 0x4 offer to drop a
  // missing recent file).
  virtual void openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName, int codePage,
                         unsigned flags) = 0;
  // The toolbars' buttons take Alt letters that clash with no other reachable item's.
  virtual void resolveMnemonics() = 0;
  // The link check of the current document (flags as the Links page's).
  virtual int runLinkCheck(QObject* sender, int flags) = 0;
  // The save question asked before an outside program gets a document (reason: " before ...").
  virtual void saveBeforeOutsideProgram(QObject* sender, Document* document, const char16_t* reason) = 0;
  // Starts an outside program with an argument list, no shell; true when it started.
  virtual bool startOutsideProgram(const QString& program, const QStringList& arguments) = 0;

  // ---- Asked by the results commands ----

  // The results window's controls the commands work on.
  virtual ResultsPane resultsPane() = 0;
  // The millisecond tick of the window's timed commands.
  virtual uint64_t tickCount() = 0;
  // A click (flags 1) or double-click (2) in a results list or tree: its selected row's message.
  virtual void jumpToMessageFromView(QObject* sender, int flags) = 0;
  // The Links page's items follow the link checker's state.
  virtual void updateLinkCheckCommands() = 0;
  // Opens a link in the integrated browser (the item carries the link).
  virtual void openLinkInBrowser(QObject* item) = 0;
  // Shows or hides the results window (the Validate menu's Results Window switch).
  virtual void toggleResultsWindow() = 0;

  // ---- Asked by the link commands ----
  // Brings the results window's Links page to the front (showing its tab first when it is hidden).
  virtual void showLinksPage() = 0;
  // The id of the instance channel that the engine's link checker reports to; 0 without one.
  virtual uint32_t instanceChannelId() const = 0;

  // ---- Asked by the browser panel commands ----
  // Where the browser panel is: docked at an edge of the window, floating, or the Preview or
  // Browser page of the main page control.
  enum class BrowserSite { Floating, Left, Right, Top, Bottom, Preview, Browser };
  virtual BrowserSite browserPanelSite() const = 0;
  // Docks the panel at a site (size across the dock, 0: as it is), keeping whether it is shown;
  // quickDock gives it half the window there and its dock's whole length.
  virtual void dockBrowserPanel(BrowserSite site, int size) = 0;
  virtual void quickDock(BrowserSite site) = 0;
  // The main page control: whether the Preview or the Browser page is in front; brings one of
  // them, or the editors' page last shown, to the front.
  virtual bool browserPageInFront() = 0;
  virtual void showBrowserPage(bool preview) = 0;
  virtual void showLastEditorPage() = 0;
  // The panel (the owner of its boxes), its address box and its browser control (null until the
  // panel was first shown).
  virtual QWidget* browserPanel() = 0;
  virtual QComboBox* browserAddressBox() = 0;
  virtual WebBrowserControl* webBrowserControl() = 0;
  // The panel shown or hidden as the settings say (flags as the panel's update takes them), the
  // F8 items' and pages' check marks, and Back and Forward as the mode names them.
  virtual void updateWebBrowserPanel(unsigned flags) = 0;
  virtual void updateBrowserViewChecks() = 0;
  virtual void updateBrowserNavCaptions() = 0;
  // The preview of the current document or of an address (flags as the preview's update takes
  // them), and its automatic refresh (flags 0x1: whatever the option says).
  virtual int updatePreview(const char16_t* text, int flags) = 0;
  virtual bool autoRefreshPreview(QObject* sender, int flags) = 0;
  // Adds an address at the front of the browser's history (a duplicate in other letter case moves
  // up); false when the list refused it.
  virtual bool addBrowserHistoryEntry(const std::u16string& address) = 0;
  // Brings the browser's page-source document to the front, and reloads the browser's page (the
  // preview again from the document in preview mode).
  virtual void showBrowserSourceTab() = 0;
  virtual void refreshBrowserPage() = 0;

  // ---- Asked by the spelling commands ----
  // The window's spell checker (null when it could not be made).
  virtual DialogSpellChecker* spellChecker() = 0;
  // The live-spelling setting changed: the checker and the views follow it.
  virtual void liveSpellingChanged() = 0;
  // The engine's modal windows open now (counted while one is shown).
  virtual int& engineDialogCount() = 0;

  // ---- Asked by the Pretty Print/Fix commands ----
  // The window's caption again, after a tool changed the document in front.
  virtual void refreshMainCaption() = 0;

  // ---- Asked by the help commands ----
  // The troubleshooting report of the program and the computer.
  virtual std::u16string troubleshootingReport() = 0;
  // The document views and their tab strips: 1 the first, 2 the second (null when absent).
  virtual EditView* documentView(int which) = 0;
  virtual QTabBar* documentTabs(int which) = 0;
  // A full update check, the item used as its sender (the Help item and the About box add their
  // own marks to the request).
  virtual void checkForUpdatesNow(QObject* sender, uint32_t flags) = 0;

  // ---- Asked by the update commands ----
  // The owner of the update check's boxes: the Batch Wizard's window for a check from its About
  // item while it exists, else the main window.
  virtual QWidget* updateBoxOwner(QObject* sender) = 0;
  // The caption and the view settings again, after an update check changed what they show.
  virtual void refreshCaptionAndView() = 0;

  // ---- Asked by the selection commands ----
  // The item used becomes the command that Repeat Last (F4) runs again (a document view as item:
  // Repeat Last itself ran the command).
  virtual void rememberItemForRepeatLast(QObject* item) = 0;
  // The keyboard modifiers held now.
  virtual Qt::KeyboardModifiers heldKeyboardModifiers() = 0;

  // ---- Asked by the file commands ----
  // Opens a document into a new tab, the road every opening takes (results as the opening's); the
  // second writes the request's out fields back.
  virtual int addNewFileTab(const NewFileTabRequest& request) = 0;
  virtual int addNewFileTab(NewFileTabRequest* request) = 0;
  // Brings a document's tab to the front while the tabs are ready; a tab selection already under
  // way lets it through only with 0x8000 among the flags (flags as the tab selection's; state: the
  // changed-on-disk check's word, or null). False when no tab was selected.
  virtual bool selectDocumentTab(Document* document, unsigned flags, uint32_t* state = nullptr) = 0;
  // The window's open dialog with its chooser, the encoding dialog (made on first use, when asked
  // for) and the filter the open dialog keeps for the session.
  struct OpenDialogs {
    FileChooser* chooser = nullptr;
    EncodingChooser* encodingChooser = nullptr;
    QFileDialog* dialog = nullptr;
    int* filterIndex = nullptr;
  };
  virtual OpenDialogs openDialogs(bool withEncoding) = 0;
  // The folder selected in the first file browser's tree; false without one.
  virtual bool fileBrowserFolder(StrStoreW& folder) = 0;
  // The editors' page last shown comes to the front unless an editors' or a preview page is there.
  virtual void showEditorsPage() = 0;
  // The toolbar of a container that is a toolbar; null for a menu or the window.
  virtual QToolBar* containerToolbar(Container which) = 0;
  // An image of the editor's image list; null where it has none.
  virtual QIcon editorImage(int index) = 0;
  // Save As of the document in front, the dialog opening in a folder.
  virtual void saveCurrentDocumentToFolder(const char16_t* folder) = 0;
  // The status bar's document panels (parts as the panels' update takes them), the window's
  // caption after the document in front, and the advice when many documents are open.
  virtual int updateDocumentStatusPanels(int parts, bool unchanged, bool readOnly) = 0;
  virtual void updateCaption() = 0;
  virtual int adviseManyOpenDocuments() = 0;

  // ---- Asked by the save commands ----
  // Saves a document (flags and results as SaveCommands::saveDocument's, which it runs): the seam
  // every save and close goes through.
  virtual int saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags) = 0;
  // The save dialog (false when cancelled) and the encoding chooser that the open and save dialogs
  // share (made on first use; null when it cannot be made); the save commands also ask
  // fileBrowserFolder, addNewFileTab and updateDocumentStatusPanels of the file commands' section.
  virtual bool chooseSaveFile(FileDialogSetup& setup, FileDialogAnswer& answer) = 0;
  virtual EncodingChooser* encodingDialog() = 0;
  // The browser's timed refresh (null without one), which rests while a save runs, and the browser
  // showing a document again once it was saved, when the browser shows it and the options ask it.
  virtual QTimer* browserRefreshTimer() = 0;
  virtual void showSavedDocumentInBrowser(Document* document) = 0;
  // A document's saved or changed mark (null: the current document), with the status panel.
  virtual void setFileSaved(Document* document) = 0;
  virtual void setFileChanged(Document* document) = 0;
  // A document's tab caption (flags as the tab layer's) and the tab strips after tabs came or went.
  virtual int updateTabCaption(Document* document, QTabBar* tabs, int flags) = 0;
  virtual int UpdateTabControls() = 0;
  // The open-documents list, the recent files list, and the check of the open files' times on
  // disk (flags and results as the window's check).
  virtual QTreeWidget* openedListView() = 0;
  virtual void rememberRecentFile(const char16_t* path, int codePage) = 0;
  virtual int checkFilesChangedOnDisk(int flags, uint32_t* state) = 0;
  // Dynamic help's timer, which rests while every document closes.
  virtual bool dynamicHelpTimerEnabled() const = 0;
  virtual void setDynamicHelpTimerEnabled(bool enabled) = 0;

  // ---- Asked by the options commands ----
  // The scratch pads' documents: pad 1 or 2.
  virtual EditDocument* scratchPadDocument(int pad) = 0;
  // The validator's Tidy messages on or off (the Pretty Print/Fix commands' switch).
  virtual void enableTidyMessages(bool on) = 0;
  // Fills the Default Validation Mode submenu with the validation modes the engine offers.
  virtual void updateDefaultValidationModeMenu(QMenu* menu) = 0;

  // ---- Asked by the view commands ----
  virtual ViewParts viewParts() = 0;
  // The split view, the Structure panel and the Open Documents panel as the settings say.
  virtual void applySplitViewSetting() = 0;
  virtual void updateStructurePanel() = 0;
  virtual void updateOpenDocumentsPanel() = 0;
  // Dynamic help's timer follows its setting.
  virtual void setupDynamicHelpTimer() = 0;
  // Go to Line/Char from the status bar's caret position, when it may be used now.
  virtual void goToLineFromStatusBar() = 0;
  // The system beep.
  virtual void playBeep() = 0;
  // Saves the current document as the File menu's Save does (sender: the item used).
  virtual void saveCurrentDocument(QObject* sender) = 0;

  // ---- Asked by the inserter commands ----
  // Puts start before and end after the selection of the focused edit view (options as
  // insert_options, textinsertion.h; item: the inserter item whose line texts apply, or null); the
  // inserter commands' insertText does it. 0.
  virtual int insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item, int options) = 0;

  // ---- Asked by the tools commands ----
  // The title of an edit view as a print job names it (flags 0x1: without " - " and the product
  // name); returns 0.
  virtual int printTitle(EditView* view, StrStoreW& out, int flags) = 0;
  // One file chosen in the window's open dialog, starting at the Open command's last filter,
  // which the chosen filter then becomes; false when none was chosen.
  virtual bool chooseFileToOpen(FileDialogSetup& setup, FileDialogAnswer& answer) = 0;
  // Puts start before and end after the selection of the focused edit view (options as the text
  // insertion's).
  virtual int insertAroundSelection(const char16_t* start, const char16_t* end, int options) = 0;
  // The Open Documents list.
  virtual QTreeWidget* openDocumentsList() = 0;
  // The Tools menu opens: the other families' document commands in it follow the active document
  // (blank: it holds no text; readOnly: it may not be written).
  virtual void updateOtherToolsMenuItems(bool blank, bool readOnly) = 0;

  // ---- Asked by the file browser commands ----
  // A file-browser pane's dockable panel (pane 1 or 2); its widget is the pane's splitter.
  virtual QDockWidget* fileBrowserDock(int pane) = 0;
  // Opens a file in a new document tab (as the double click in a file list opens it; the inserter
  // commands open an inserter's configuration file so).
  virtual void openFileInNewTab(const std::u16string& fileName) = 0;

  // ---- Asked by the tag commands ----

  // ---- Asked by the open documents commands ----
  // Brings a document clicked in the Open Documents list to the front (unless a tab selection is
  // under way or the tabs are not ready) and gives the focus to the document view.
  virtual void showListedDocument(Document* document) = 0;

 protected:
  ~WindowFrame() = default;
};

// A family of the window's commands: the base gives it the frame and the making of its items.
class CommandFamily : public QObject {
 public:
  using Container = WindowFrame::Container;

  // The family is a child of the window: it goes with the window's controls.
  CommandFamily(WindowFrame& frame, const char* name);

 protected:
  // An item named for stored layouts and tests, with its text, its hint (as tool tip and status
  // tip) and its keys (for the whole window), put in a container at its place.
  QAction* makeItem(Container where, const char* name, const QString& text, const QString& hint = QString(),
                    const QKeySequence& keys = QKeySequence());
  // An item added at the end of a menu of the family's own.
  QAction* makeMenuItem(QMenu* menu, const char* name, const QString& text, const QString& hint = QString(),
                        const QKeySequence& keys = QKeySequence());
  // A second item for source (a toolbar's button for a menu's command), owned by owner: it runs
  // source and is enabled with it, and takes its icon.
  QAction* makeCopyItem(QObject* owner, const char* name, QAction* source, const QString& text);

  WindowFrame& frame_;
};

// The program may still act: the engine state exists, it is not shutting down and the application
// is not closing down.
bool programMayAct();

// Runs a command; what the edit layer raises is reported in the error box of the program's guarded
// blocks instead of unwinding through Qt.
void runCommandGuarded(const std::function<void()>& command);

// A submenu that shows target's items in a second place (a toolbar button's drop-down, another
// menu), taken when it opens so that they are the current ones with their current state; the
// target's own preparation runs first. A menu given to a second item with QAction::setMenu would
// take that item as its own, and its items' shortcuts would then work only while that second
// place is on screen. context: the object whose life the connection follows.
QMenu* mirrorMenu(QMenu* target, QWidget* parent, QObject* context);

// The order of the items of the containers that several families fill, by object name (a submenu
// by its menu's name); an item not named there goes at the end. Puts item at its place in the
// container.
void placeInOrder(QWidget* container, QAction* item, const char* const* order, size_t count);
