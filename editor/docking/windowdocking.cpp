// The main window's docks: which area takes which panel or toolbar and the size a panel takes
// there, the settings bits that follow the user's changes to them, the stored layout, the results
// area's height, and the View menu's items for them with the check marks and enabling that follow
// the View, Windows and File menus as they open.
#include "editor/docking/windowdocking.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "app/windowplacement.h"
#include "document/document.h"
#include "editor/commandfamilies.h"
#include "editor/documenttabbar.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/mainwindow.h"
#include "editor/mainwindowcontrols.h"
#include "editor/tabs/tabcommands.h"
#include "editor/view/viewcommands.h"
#include "editor/windowframe.h"
#include "platform/registry.h"
#include "editor/windowguards.h"

namespace {

// A panel's or toolbar's change is the user's only while the view settings are not being applied.
bool userChange() {
  RuntimeState* state = appEngineState();
  return guardsPass() && state->viewSettingsGate && appSettings();
}

void setBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// A panel's or toolbar's visibility copied into its bit; true when the bit changed. Qt also reports
// a panel hidden with its window or behind another tab: it is still not hidden itself, and its bit
// stays.
bool copyVisibility(uint32_t& word, uint32_t bit, const QWidget* bar) {
  const bool shown = !bar->isHidden();
  if (bool(word & bit) == shown) return false;
  setBit(word, bit, shown);
  return true;
}

// The current tab strip (the active view's, else the first), reported when missing.
QTabBar* reportedCurrentTabs(WindowFrame& frame) {
  QTabBar* tabs = frame.currentTabs();
  if (!tabs) reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
  return tabs;
}

}  // namespace

WindowDocking::WindowDocking(QMainWindow& window, MainWindowControls& controls, WindowFrame& frame,
                             CommandFamilies& families)
    : window_(window), controls_(controls), frame_(frame), families_(families) {}

// ---- The stored layout ----

int WindowDocking::loadLayout(int flags) {
  frame_.updateInterface(0x8400000);
  restoreLayout();
  if (!(flags & 0x1)) frame_.updateInterface(0x400000);
  return 0;
}

void WindowDocking::restoreLayout() {
  Registry registry;
  if (!registry.openKeyReadOnly(MainWindow::kInterfaceKey)) return;
  if (registry.getDataType(MainWindow::kLayoutValue) != RegistryValueType::rdBinary) return;
  const std::string bytes = registry.readBinaryData(MainWindow::kLayoutValue);
  window_.restoreState(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// ---- Docks ----

DockBar WindowDocking::dockBarOf(const QObject* bar) const {
  const MainWindowControls& c = controls_;
  if (bar == c.mainMenu) return DockBar::MenuBar;
  if (bar == c.fileToolbar) return DockBar::FileToolbar;
  if (bar == c.mainToolbar) return DockBar::MainToolbar;
  if (bar == c.editorToolbar) return DockBar::EditorToolbar;
  if (bar == c.fileBrowserDock1) return DockBar::FileBrowser1;
  if (bar == c.fileBrowserDock2) return DockBar::FileBrowser2;
  if (bar == c.structureDock) return DockBar::Structure;
  if (bar == c.openDocumentsDock) return DockBar::OpenDocuments;
  if (bar == c.browserDock) return DockBar::WebBrowser;
  if (bar == c.messageDock) return DockBar::InstanceChannel;
  return qobject_cast<const QDockWidget*>(bar) ? DockBar::OtherPanel : DockBar::OtherToolbar;
}

DockGeometry WindowDocking::dockGeometry() const {
  DockGeometry geometry;
  geometry.windowHeight = window_.contentsRect().height();
  geometry.editorsWidth = controls_.MainPageControl->contentsRect().width();
  geometry.editorsHeight = controls_.MainPageControl->contentsRect().height();
  geometry.resultsWidth = controls_.ResultsPanel->contentsRect().width();
  geometry.pixelsPerInch = getScreenPixelsPerInch();
  return geometry;
}

DockAnswer WindowDocking::dockRequest(DockSite site, const QObject* bar) const {
  return answerDockRequest(site, dockBarOf(bar), dockGeometry());
}

bool WindowDocking::previewPageAccepts(const QObject* bar) const {
  return dockRequest(DockSite::Preview, bar).accepted;
}

void WindowDocking::panelDocked(QDockWidget* panel, Qt::DockWidgetArea area) {
  if (!panel || area == Qt::NoDockWidgetArea || panel->isFloating()) return;
  const bool results = panel->parentWidget() == controls_.ResultsWindow;
  const DockAnswer answer = dockRequest(dockSiteOfArea(area, results), panel);
  if (!answer.accepted || answer.dockedSize <= 0) return;
  const Qt::Orientation across =
      (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) ? Qt::Horizontal : Qt::Vertical;
  QMainWindow* host = results ? controls_.ResultsWindow : &window_;
  host->resizeDocks({panel}, {answer.dockedSize}, across);
}

void WindowDocking::showPaneBySetting(QDockWidget* pane, bool wanted) {
  if (!wanted) {
    pane->hide();
    return;
  }
  if (!pane->isHidden()) return;
  pane->show();
  const int least = scaleForDpi(100);
  if (pane->width() < least) window_.resizeDocks({pane}, {least}, Qt::Horizontal);
  if (pane->height() < least) window_.resizeDocks({pane}, {least}, Qt::Vertical);
  frame_.refreshResultsForDocument(nullptr, 0, 0);
}

void WindowDocking::setUp() {
  MainWindowControls& c = controls_;
  QMainWindow* window = &window_;
  for (QDockWidget* panel :
       {c.fileBrowserDock1, c.fileBrowserDock2, c.structureDock, c.openDocumentsDock, c.browserDock}) {
    panel->setAllowedAreas(allowedDockAreas(dockBarOf(panel)));
    connect(panel, &QDockWidget::dockLocationChanged, this, [this, window, panel](Qt::DockWidgetArea area) {
      if (mainWindowInstance() == window) panelDocked(panel, area);
    });
  }
  QDockWidget* messageDock = c.messageDock;
  messageDock->setAllowedAreas(allowedResultsDockAreas(DockBar::InstanceChannel));
  connect(messageDock, &QDockWidget::dockLocationChanged, this,
          [this, window, messageDock](Qt::DockWidgetArea area) {
            if (mainWindowInstance() == window) panelDocked(messageDock, area);
          });
  for (QToolBar* bar : {c.fileToolbar, c.mainToolbar, c.editorToolbar})
    bar->setAllowedAreas(allowedToolBarAreas(dockBarOf(bar)));
  // What the user does to the panels and toolbars is kept in the settings. Qt still reports
  // changes while the window is destroyed: those reach no handler.
  auto on = [this, window](const auto* sender, auto signal, void (WindowDocking::*handler)()) {
    connect(sender, signal, this, [this, window, handler] {
      if (mainWindowInstance() == window) (this->*handler)();
    });
  };
  on(c.structureDock, &QDockWidget::visibilityChanged, &WindowDocking::structureDockVisibilityChanged);
  on(c.openDocumentsDock, &QDockWidget::visibilityChanged,
     &WindowDocking::openDocumentsDockVisibilityChanged);
  on(messageDock, &QDockWidget::visibilityChanged, &WindowDocking::messageDockVisibilityChanged);
  // Shown docked but still narrow (first shown, or shown before the results window had its
  // size): the panel takes its docked size.
  connect(messageDock, &QDockWidget::visibilityChanged, this, [this, window, messageDock](bool visible) {
    if (mainWindowInstance() != window || !visible || messageDock->isFloating()) return;
    const Qt::DockWidgetArea area = controls_.ResultsWindow->dockWidgetArea(messageDock);
    const int wanted = dockRequest(dockSiteOfArea(area, true), messageDock).dockedSize;
    if (messageDock->width() < wanted / 2) panelDocked(messageDock, area);
  });
  for (int pane : {1, 2})
    connect(frame_.fileBrowserDock(pane), &QDockWidget::visibilityChanged, this, [this, window, pane] {
      if (mainWindowInstance() == window) families_.fileBrowserCommands().paneVisibilityChanged(pane);
    });
  on(c.editorToolbar, &QToolBar::visibilityChanged, &WindowDocking::editorToolbarVisibilityChanged);
  on(c.fileToolbar->toggleViewAction(), &QAction::triggered, &WindowDocking::fileToolbarClosed);
  on(c.EditorResultsSplitter, &QSplitter::splitterMoved, &WindowDocking::resultsSplitterMoved);
}

QMenu* WindowDocking::createPopupMenu() {
  auto* popup = new QMenu(&window_);
  popup->setObjectName(QStringLiteral("DockPopup"));
  for (const char* name : {"ViewEditorSubmenu", "ViewInserters", "ViewMenus", "ViewWindows", "ViewToolbars"})
    if (auto* submenu = window_.findChild<QMenu*>(QString::fromLatin1(name))) popup->addMenu(submenu);
  return popup;
}

// ---- The View menu ----

QAction* WindowDocking::viewItem(QMenu* menu, const char* name, const QString& caption, bool checkable) {
  // An item another command family already placed is reused, so one command never has two items
  // (two items with one shortcut would make the shortcut ambiguous, and neither would fire).
  if (auto* existing = window_.findChild<QAction*>(QString::fromLatin1(name))) {
    existing->setCheckable(checkable);
    return existing;
  }
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  item->setCheckable(checkable);
  return item;
}

void WindowDocking::buildViewMenuItems() {
  auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
    // One submenu of a name: another part of the window may have made it already.
    if (auto* made = parent->findChild<QMenu*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return made;
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  families_.tabCommands().makeFirstLastItems();
  // The Windows submenu's Message item comes before the view commands' panels.
  QMenu* windows = submenu(controls_.ViewMenu, "ViewWindows", tr("&Windows"));
  viewItem(windows, "ViewMessage", tr("&Message"), true);
  viewItem(windows, "ViewResults", tr("&Results"), true);
  families_.viewCommands().makeItems();
  families_.fileBrowserCommands().makeRefreshItem();
  connect(controls_.ViewMenu, &QMenu::aboutToShow, this, &WindowDocking::updateViewMenu);

  families_.fileBrowserCommands().makeWindowItems(windows);
  connect(windows, &QMenu::aboutToShow, this, &WindowDocking::updateWindowsMenu);

  // The File menu's Open File Location, enabled for a saved local document.
  if (!window_.findChild<QAction*>(QStringLiteral("FileOpenFileLocation")))
    viewItem(controls_.FileMenu, "FileOpenFileLocation", tr("Open File Location"), false);
  connect(controls_.FileMenu, &QMenu::aboutToShow, this, &WindowDocking::updateFileMenu);
}

void WindowDocking::updateViewMenu() {
  if (!guardsPass()) return;
  EditorSettings* settings = appSettings();
  if (settings)
    window_.findChild<QAction*>(QStringLiteral("ViewFullScreen"))
        ->setChecked(settings->Flags40 & EditorSettings::kFullScreen);
  families_.viewCommands().updateViewMenuChecks();
  QTabBar* tabs = reportedCurrentTabs(frame_);
  if (!tabs) tabs = controls_.primaryTabs;
  families_.tabCommands().updateViewMenuItems(tabs);
}

void WindowDocking::updateWindowsMenu() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [this](const char* name, bool on) {
    window_.findChild<QAction*>(QString::fromLatin1(name))->setChecked(on);
  };
  check("ViewMessage", settings->Flags3 & EditorSettings::kMessageWindow);
  check("ViewResults", settings->Flags40 & EditorSettings::kResultsWindow);
  families_.viewCommands().updateWindowsMenuChecks();
  families_.fileBrowserCommands().updateWindowItems();
}

void WindowDocking::updateFileMenu() {
  auto* location = window_.findChild<QAction*>(QStringLiteral("FileOpenFileLocation"));
  QTabBar* tabs = reportedCurrentTabs(frame_);
  if (!tabs) {
    if (location) location->setEnabled(false);
    return;
  }
  if (tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  Document* document = tabDocument(tabs, -1);
  if (location)
    location->setEnabled(document && document->hasFilePath && document->filePath.length > 0 &&
                         !document->isWebDocument());
}

// ---- The user's changes to the toolbars and panels ----

void WindowDocking::fileToolbarClosed() {
  if (!userChange()) return;
  setBit(appSettings()->Flags3, EditorSettings::kFileToolbar, !controls_.fileToolbar->isHidden());
  frame_.applyViewSettings(0);
}

void WindowDocking::editorToolbarVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags2V45, EditorSettings::kEditorToolbar, controls_.editorToolbar))
    frame_.applyViewSettings(0);
}

void WindowDocking::messageDockVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags3, EditorSettings::kMessageWindow, controls_.messageDock))
    frame_.applyViewSettings(0);
}

void WindowDocking::structureDockVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags3, EditorSettings::kStructureView, controls_.structureDock))
    frame_.applyViewSettings(0);
}

void WindowDocking::openDocumentsDockVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags3, EditorSettings::kOpenDocumentsPane, controls_.openDocumentsDock))
    frame_.applyViewSettings(0);
}

// ---- The results area's height ----

void WindowDocking::resultsSplitterMoved() {
  EditorSettings* settings = appSettings();
  if (!guardsPass() || !settings || !controls_.EditorResultsSplitter->isVisible()) return;
  const int height =
      clampedResultsHeight(controls_.ResultsPanel->height(), controls_.EditorAndResultsPanel->height());
  settings->HorzSplit1Position = height;
  if (height != controls_.ResultsPanel->height()) {
    const QList<int> sizes = controls_.EditorResultsSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    controls_.EditorResultsSplitter->setSizes({std::max(0, total - height), height});
  }
}

int WindowDocking::clampedResultsHeight(int height, int areaHeight) {
  const double most = 0.85 * areaHeight;
  if (height <= 149) return 150;
  return height > most ? int(most) : height;
}
