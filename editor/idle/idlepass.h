// IdlePass: the main window's idle work and its application events. The program has one idle
// timer, which an application event filter re-arms after input, focus, activation, clipboard,
// other timers' and posted events, so that one pass follows each burst of events and an idle
// window uses no processor time. A pass closes the window when asked to, runs the start-up stages
// and the deferred commands, keeps the commands' enabled state in step with the focus, the
// clipboard and the current document, and does the periodic housekeeping. The same filter gives
// the window its activation, show, resize, hint, drop and extra mouse button events. It also
// makes the window's own command items: the Tags, Drag and Drop, Search and status bar menus and
// the Select All and Reload items that the pass enables.
#pragma once

#include <Qt>
#include <cstdint>
#include <functional>

class Document;
class EditView;
class MainWindow;
class QAction;
class QMenu;
class QObject;
class QTimer;
class QWidget;

class IdlePass {
 public:
  // Makes the command items (the window's menus exist; the validation items are in the menus they
  // share).
  explicit IdlePass(MainWindow& window);
  IdlePass(const IdlePass&) = delete;
  IdlePass& operator=(const IdlePass&) = delete;

  // Creates the idle timer and the event filter, connects the tab strips, the application's
  // activation and the Select All items; the first pass follows at once.
  void start();
  // No idle pass or window event reaches the window after this (on its way out).
  void stop() noexcept;

  // One pass: closing on request, the start-up stages, the deferred commands, command enabling,
  // the long-line notice and the periodic tasks. Runs from the idle timer.
  void run();
  // Passes run so far by the idle timer (also those that ended early).
  uint64_t timerPasses() const { return timerPasses_; }

  // The window's events, as the filter passes them on.
  void onActivated();
  void onShown();
  void onResized();
  void onApplicationActivate();
  // The extra mouse buttons (Qt::BackButton, Qt::ForwardButton); true when the press was handled.
  bool onBackOrForwardButton(Qt::MouseButton button, bool ctrl);

  // Gives the shown toolbars' buttons Alt letters that clash with no other reachable item's.
  void resolveMnemonics();

  // The keyboard modifiers as the commands and the pass read them (tests replace them; empty: the
  // application's).
  static Qt::KeyboardModifiers currentKeyboardModifiers();
  static void setKeyboardModifiersForTesting(std::function<Qt::KeyboardModifiers()> source);

  // The window's command items (their object names are their names).
  QMenu* TagsMenu = nullptr;
  QMenu* DragAndDropMenu = nullptr;
  QMenu* StatusBarPopupMenu = nullptr;
  QMenu* SearchMenu = nullptr;
  QAction* EditSelectAll = nullptr;
  QAction* EditorPopupSelectAll = nullptr;
  QAction* EditorPopupReload = nullptr;
  QAction* GenericMemoPopupSelectAll = nullptr;

 private:
  class EventFilter;

  void buildCommandItems();
  void enableCommands(EditView* view, QWidget* focused, bool elsewhere, Document* document);

  MainWindow& window_;
  QTimer* timer_ = nullptr;
  uint64_t timerPasses_ = 0;
  // The last pass found no document open and emptied the results window.
  bool resultsWithoutDocument_ = false;
  QObject* filter_ = nullptr;
};
