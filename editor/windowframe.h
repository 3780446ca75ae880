// The main window as its command families see it. A family of commands (find and replace, the
// tabs, validation...) is a class of its own that makes its items, connects each to its own member
// and keeps its own state; it reaches the window only through WindowFrame, which MainWindow fills
// in: the document and views in front, the tab sets, the status text and boxes, the containers the
// items go in, and the few commands of one family that another runs. A family never calls another
// family's members.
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
class IdleTasks;
class QAction;
class QComboBox;
class QIcon;
class QMenu;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QWidget;
class WebBrowserControl;
class StrStoreW;
struct MessageBoxRequest;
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

  // ---- Asked by the edit commands ----
  // A document's modified state changed (a major change swapped in): its tab and list marks
  // follow, and for the current document the status panel, caption and save commands.
  virtual void documentModifiedChanged(EditDocument* text) = 0;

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
  // The check marks of the window's view toggles follow the settings.
  virtual void updateWindowToggleChecks() = 0;
  // Opens a link in the integrated browser (the item carries the link) and a document in a new tab.
  virtual void openLinkInBrowser(QObject* item) = 0;
  virtual int openNewFileTab(const NewFileTabRequest& request) = 0;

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

  // ---- Asked by the save commands ----

  // ---- Asked by the options commands ----

  // ---- Asked by the view commands ----

  // ---- Asked by the inserter commands ----

  // ---- Asked by the tools commands ----

  // ---- Asked by the file browser commands ----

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

  WindowFrame& frame_;
};

// The program may still act: the engine state exists, it is not shutting down and the application
// is not closing down.
bool programMayAct();

// Runs a command; what the edit layer raises is reported in the error box of the program's guarded
// blocks instead of unwinding through Qt.
void runCommandGuarded(const std::function<void()>& command);

// The order of the items of the containers that several families fill, by object name (a submenu
// by its menu's name); an item not named there goes at the end. Puts item at its place in the
// container.
void placeInOrder(QWidget* container, QAction* item, const char* const* order, size_t count);
