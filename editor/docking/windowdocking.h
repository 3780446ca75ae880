// WindowDocking: where the main window's panels and toolbars may dock and the size a panel takes
// there, the settings bits that follow what the user does to them, the stored layout, the results
// area's height, and the View menu's items for them: the Windows submenu's Message and Results, the
// View, Windows and File menus' check marks and enabling as they open, and the docks' own pop-up
// menu. The window owns it and makes it with its families.
#pragma once

#include <QObject>
#include <QString>

#include "editor/docktable.h"

class CommandFamilies;
struct MainWindowControls;
class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class WindowFrame;

class WindowDocking : public QObject {
 public:
  // window: the main window whose docks and toolbars these are; controls: its panels, toolbars and
  // menus; frame: what the window does when a setting changes; families: the commands whose items
  // the View menu holds and whose check marks follow it as it opens.
  WindowDocking(QMainWindow& window, MainWindowControls& controls, WindowFrame& frame,
                CommandFamilies& families);

  // The panels' and toolbars' allowed areas and the handlers of their moves and visibility (once,
  // with the panes' set-up).
  void setUp();
  // The View menu's items: the document stepping items, the Windows submenu's Message and Results
  // before the view and file browser commands' items, and the File menu's Open File Location, each
  // menu's check marks and enabling following it as it opens.
  void buildViewMenuItems();
  // An item of a menu; an item another command family already placed is reused.
  QAction* viewItem(QMenu* menu, const char* name, const QString& caption, bool checkable);
  // The docks' pop-up menu (DockPopup): the View menu's Editor, Inserters, Menus, Windows and
  // Toolbars submenus.
  QMenu* createPopupMenu();
  // As the View menu, its Windows submenu and the File menu open: check marks from the settings'
  // bits, the document navigation items and Open File Location enabled.
  void updateViewMenu();
  void updateWindowsMenu();
  void updateFileMenu();

  // The saved layout of toolbars and panels (flags 0x1: no refresh of the toolbars afterwards). 0.
  int loadLayout(int flags);
  // The stored layout of toolbars and panels put back, when one of ours is stored.
  void restoreLayout();

  // Dock requests (docktable.h): the bar's kind, the sizes now, and the answer for a site.
  DockBar dockBarOf(const QObject* bar) const;
  DockGeometry dockGeometry() const;
  DockAnswer dockRequest(DockSite site, const QObject* bar) const;
  // The web browser panel's request for the preview and browser pages: only that panel is taken.
  bool previewPageAccepts(const QObject* bar) const;
  // A panel docked in an area: it takes its docked size there.
  void panelDocked(QDockWidget* panel, Qt::DockWidgetArea area);
  // A pane shown or hidden as its setting says; a pane shown takes a least size and has the results
  // follow.
  void showPaneBySetting(QDockWidget* pane, bool wanted);

  // The user's changes to the toolbars and panels, kept in the settings.
  void fileToolbarClosed();
  void editorToolbarVisibilityChanged();
  void messageDockVisibilityChanged();
  void structureDockVisibilityChanged();
  void openDocumentsDockVisibilityChanged();
  // The results area's height kept within its bounds after the splitter moved.
  void resultsSplitterMoved();
  // The results area's height within the editor-and-results area: at least 150, at most 0.85 of it.
  static int clampedResultsHeight(int height, int areaHeight);

 private:
  QMainWindow& window_;
  MainWindowControls& controls_;
  WindowFrame& frame_;
  CommandFamilies& families_;
};
