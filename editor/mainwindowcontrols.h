// MainWindowControls: the main window's controls, as the window's builders make them (menus,
// toolbars, the editor area, the results window, the dockable panels, the status bar, the
// documents and image lists the window owns). The window derives from it, so that each control is
// a member of the window.
//
// How the window's controls map onto Qt: the menu bar is a QMenuBar, the toolbars QToolBars in the
// window's toolbar areas (the top area stands for the menu-bar dock, the editor toolbar starts a
// second row of it, which stands for the editor toolbar's dock); page controls are QTabWidgets,
// the document tab strips DocumentTabBars, splitters QSplitters, the dockable panels QDockWidgets,
// list and tree views QTreeWidgets, and the edit views and scratch pads EditViews. Every control
// carries its own name as its objectName. Image lists are ImageList objects (a name, an image
// size and the images); a view's small images are named by its "smallImages" property.
#pragma once

class DocumentTabBar;
class EditDocument;
class EditView;
class ImageList;
class NoticeBar;
class QAction;
class QComboBox;
class QDockWidget;
class QFileDialog;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class SpellCheckComponent;

struct MainWindowControls {
  // Menus and toolbars.
  QMenuBar* mainMenu = nullptr;
  QToolBar* mainToolbar = nullptr;
  QToolBar* fileToolbar = nullptr;
  QToolBar* editorToolbar = nullptr;
  QMenu* FileMenu = nullptr;
  QMenu* EditMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QMenu* OptionsMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QMenu* OstrelSubmenu = nullptr;
  QMenu* EditorPopupMenu = nullptr;
  QMenu* GenericEditPopup = nullptr;
  QMenu* ResultsTabsPopup = nullptr;
  QMenu* ResultsPopupMenu = nullptr;
  QStatusBar* mainStatusBar = nullptr;
  QLabel* DocLocationStatusBarLabel = nullptr;
  QLabel* EditorStatusBarInsOvrLabel = nullptr;
  QLabel* DocModifiedStatusBarLabel = nullptr;
  QLabel* StatusTextStatusBarLabel = nullptr;
  // Editor area.
  QWidget* EditorAndResultsPanel = nullptr;
  QSplitter* EditorResultsSplitter = nullptr;
  QTabWidget* MainPageControl = nullptr;
  QWidget* editorsPage = nullptr;
  QWidget* PreviewSheet = nullptr;
  QWidget* PreviewDock = nullptr;
  QWidget* BrowserSheet = nullptr;
  QWidget* BrowserDock = nullptr;
  QWidget* VertPreviewSheet = nullptr;
  QWidget* HorzPreviewSheet = nullptr;
  QSplitter* viewsSplitter = nullptr;
  QWidget* primaryTabsContainer = nullptr;
  QWidget* secondaryTabsContainer = nullptr;
  DocumentTabBar* primaryTabs = nullptr;
  DocumentTabBar* secondaryTabs = nullptr;
  QWidget* primaryViewPanel = nullptr;
  QWidget* secondaryViewPanel = nullptr;
  EditView* primaryView = nullptr;
  EditView* secondaryView = nullptr;
  QWidget* SearchPanelMain = nullptr;
  NoticeBar* LongLineNoticeBar = nullptr;
  // Results window.
  // The results window: a main window of its own inside ResultsPanel, whose left and right dock
  // areas are the results window's docks.
  QMainWindow* ResultsWindow = nullptr;
  QToolButton* ResultsCloseButton = nullptr;
  QWidget* ResultsPanel = nullptr;
  QTabWidget* ResultsPageControl = nullptr;
  QWidget* MessagesSheet = nullptr;
  QLabel* MessagesPanel = nullptr;
  QTreeWidget* ResultsListView = nullptr;
  QWidget* ErrorsSheet = nullptr;
  QTreeWidget* ResultsErrorsListView = nullptr;
  QWidget* WarningsSheet = nullptr;
  QTreeWidget* ResultsWarningsListView = nullptr;
  QWidget* LineSheet = nullptr;
  QTreeWidget* ResultsLineListView = nullptr;
  QWidget* GroupedSheet = nullptr;
  QTreeWidget* ResultsTreeViewNew = nullptr;
  QWidget* AccessibilitySheet = nullptr;
  QTreeWidget* AccessibilityTreeView = nullptr;
  QWidget* StylesSheet = nullptr;
  QTreeWidget* StyleMessagesTreeView = nullptr;
  QWidget* LinksSheet = nullptr;
  QWidget* LinksPanel = nullptr;
  QTreeWidget* LinksListView = nullptr;
  QWidget* StructureSheet = nullptr;
  QSplitter* StructureSplitter = nullptr;
  EditView* structurePageView = nullptr;
  QTreeWidget* TagCountListView = nullptr;
  QWidget* ScratchSheet = nullptr;
  QSplitter* ScratchSplitter = nullptr;
  EditView* scratchPadView1 = nullptr;
  EditView* scratchPadView2 = nullptr;
  // The Links page's toolbar and labels.
  QToolBar* ResultsLinksToolbar = nullptr;
  QLabel* LinkLabel = nullptr;
  QLabel* AbsoluteLabel = nullptr;
  // Dockable panels.
  QDockWidget* messageDock = nullptr;
  EditView* ResultsMessageEdit = nullptr;
  QDockWidget* fileBrowserDock1 = nullptr;
  QDockWidget* fileBrowserDock2 = nullptr;
  QDockWidget* openDocumentsDock = nullptr;
  QTreeWidget* OpenedListView = nullptr;
  QDockWidget* structureDock = nullptr;
  EditView* structurePanelView = nullptr;
  QDockWidget* browserDock = nullptr;
  QWidget* WBMainPanel = nullptr;
  QComboBox* WBOpenCombo = nullptr;
  QStatusBar* WBStatusBar = nullptr;
  QAction* WBStopBtn = nullptr;
  QAction* WBBackBtn = nullptr;
  QAction* WBForwardBtn = nullptr;
  QAction* WBRefreshBtn = nullptr;
  QWidget* WBAddressBarPanel = nullptr;
  QWidget* pageTitleBar = nullptr;
  // The Open Documents list's pop-up menu.
  QMenu* OpenDocsPopup = nullptr;
  // Non-visual.
  QTimer* quitTimer = nullptr;
  EditDocument* MasterEditDocument = nullptr;
  EditDocument* scratchPadDocument1 = nullptr;
  EditDocument* scratchPadDocument2 = nullptr;
  SpellCheckComponent* spellCheckComponent = nullptr;
  QFileDialog* SaveDialog = nullptr;
  ImageList* V11EditorIcons = nullptr;
  ImageList* V11EditorIcons32x32 = nullptr;
  ImageList* ResultsWindowTabImages = nullptr;
  ImageList* ResultsWindowTabImages20x20 = nullptr;
  ImageList* ResultsWindowMessageImages = nullptr;
  ImageList* ResultsWindowMessageImages24x24 = nullptr;
  ImageList* SystemImageList = nullptr;
};
