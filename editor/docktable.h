// Which dock of the main window takes which bar, and the size a dockable panel takes across a dock
// when it docks there: one pure function answers every dock request of the window.
//
// How the docks map onto Qt: the main window's four dock areas are the left, right, top and bottom
// multi-docks beside and around the editors; toolbars take the top toolbar area (the menu bar's
// dock) and the left one (the editor toolbar's dock). The results window is a nested main window
// whose left and right areas are the results window's two docks. The preview and browser pages
// hold the web browser panel only. A panel's allowed areas are those whose dock accepts it; Qt
// moves no panel between two main windows, so the Message Window docks in the results window or
// floats.
#pragma once

#include <Qt>

enum class DockSite {
  MenuBar,       // EditorMenuBarDock: the top of the window
  EditorToolbar, // EditorToolbarDock: left of the editor area
  Left,          // EditorLeftDock
  Right,         // EditorRightDock
  Top,           // EditorTopDock: above the editors
  Bottom,        // EditorBottomDock: below the editors
  ResultsLeft,   // ResultWindowLeftDock
  ResultsRight,  // ResultWindowRightDock
  Preview,       // PreviewDock
  Browser,       // BrowserDock
};

enum class DockBar {
  MenuBar,          // mainMenu
  FileToolbar,      // fileToolbar
  MainToolbar,      // mainToolbar
  EditorToolbar,    // editorToolbar
  OtherToolbar,     // any other toolbar (the inserters')
  FileBrowser1,     // fileBrowserDock1
  FileBrowser2,     // fileBrowserDock2
  Structure,        // structureDock
  OpenDocuments,    // openDocumentsDock
  WebBrowser,       // browserDock
  InstanceChannel,  // messageDock
  OtherPanel,       // any other dockable panel
};

// The client sizes the docked sizes are fractions of, in pixels, and the screen's density.
struct DockGeometry {
  int windowHeight = 0;   // the main window's client height
  int editorsWidth = 0;   // the editor area's client width
  int editorsHeight = 0;  // the editor area's client height
  int resultsWidth = 0;   // the results window's client width
  int pixelsPerInch = 96;
};

struct DockAnswer {
  bool accepted = false;
  int dockedSize = 0;  // across the dock; 0 = the bar keeps its size (toolbars, refused bars)
};

bool isDockablePanel(DockBar bar);
DockAnswer answerDockRequest(DockSite site, DockBar bar, const DockGeometry& geometry);

// The main window's dock areas (Left, Right, Top, Bottom) that accept the bar, and the toolbar
// areas (MenuBar: top, EditorToolbar: left) that do.
Qt::DockWidgetAreas allowedDockAreas(DockBar bar);
Qt::ToolBarAreas allowedToolBarAreas(DockBar bar);
// The results window's areas (ResultsLeft: left, ResultsRight: right) that accept the bar.
Qt::DockWidgetAreas allowedResultsDockAreas(DockBar bar);
// The site of a main window's (or, with results, the results window's) dock area.
DockSite dockSiteOfArea(Qt::DockWidgetArea area, bool results);
