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

#include "document/validationjob.h"

class Document;
class EditView;
class IdleTasks;
class QAction;
class QMenu;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QWidget;
class StrStoreW;
struct MessageBoxRequest;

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

  // ---- Asked by the edit commands ----

  // ---- Asked by the tab commands ----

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
  // The view settings applied to the window's panels, and the interface refreshed by parts.
  virtual void applyViewSettings(int what) = 0;
  virtual int updateInterface(int mask) = 0;
  // The toolbars' buttons take Alt letters that clash with no other reachable item's.
  virtual void resolveMnemonics() = 0;
  // The link check of the current document (flags as the Links page's).
  virtual int runLinkCheck(QObject* sender, int flags) = 0;
  // The editor icons' image of an index, or the style's standard icon (a QStyle::StandardPixmap).
  virtual QIcon editorIcon(int index, int standardPixmap) = 0;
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

  // ---- Asked by the link commands ----

  // ---- Asked by the browser panel commands ----

  // ---- Asked by the spelling commands ----

  // ---- Asked by the Pretty Print/Fix commands ----

  // ---- Asked by the help commands ----

  // ---- Asked by the update commands ----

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

// The order of the items of the containers that several families fill, by object name (a submenu
// by its menu's name); an item not named there goes at the end. Puts item at its place in the
// container.
void placeInOrder(QWidget* container, QAction* item, const char* const* order, size_t count);
