// The inserters' toolbars and menus on the main window: a QToolBar per inserter (on a row of its
// own in the top area, movable and floatable in all four), one instant pop-up tool button per
// level-1 menu, submenus below, items as actions that hold their InserterItem. The toolbar is
// built when its inserter's bit in TextInserterFlags is set, then only shown and hidden; a
// reload destroys it first. The main window hands over what the toolbars need through
// InserterHost; what an item does when chosen is handed to the inserter item runner.
#pragma once

#include <functional>

class QAction;
class QMainWindow;
class QToolBar;
class InserterItem;
class TextInserter;

// The main window's share in the inserters.
class InserterHost {
 public:
  virtual ~InserterHost() = default;
  // The window that owns the toolbars (and their menus); null: no toolbar can be built.
  virtual QMainWindow* inserterWindow() = 0;
  // The action whose icon an item's "image" number names (1 File > Exit, 2 File > New from
  // Template, 3 File > Reload, 21 View > Editor, 41 Tags > Comment); null for none.
  virtual QAction* inserterIconSource(int image) = 0;
  // Applies, and saves, the toolbar and dock layout (called after a build and before a toolbar
  // is destroyed).
  virtual void loadInterfaceSettings(int flags) = 0;
  virtual void saveInterfaceSettings(int flags) = 0;
  // Refreshes the View menu's check marks.
  virtual void updateViewToggleChecks() = 0;
  // The main window's openOrReloadInserter (flags 16: the toolbar was closed by the user).
  virtual int openOrReloadInserter(int id, int flags) = 0;
};

// Installs the host (null removes it); the caller keeps it alive while installed.
void setInserterHost(InserterHost* host);
InserterHost* inserterHost();

// The item a menu action holds; null for another action.
InserterItem* inserterItemOf(const QAction* action);
// The inserter a toolbar belongs to; null for another toolbar.
TextInserter* inserterOfToolbar(const QToolBar* toolbar);

// What choosing an item does (the main window's inserter item handling), given the chosen action
// and its item; until one is installed nothing is done beyond putting the toolbar's caption back.
using InserterItemRunner = std::function<void(QAction* action, InserterItem* item)>;
void setInserterItemRunner(InserterItemRunner runner);
// A chosen item's action: the caption of the visible toolbar that holds it goes back to its
// inserter's caption, then the item goes to the runner.
void runInserterItem(QAction* action);
// While an item is selected its toolbar's caption shows the item's hint; deselected, the
// inserter's caption again.
void inserterItemSelect(QAction* action, bool selected);
// The toolbar's close button and toggle action: the main window closes the inserter (flags 16).
void inserterToolbarClose(QToolBar* toolbar);
