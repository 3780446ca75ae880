// The main window's view settings and layout: applyViewSettings brings the window's arrangement and
// the two document views into line with the settings' flag words; the saved layout of toolbars and
// panels; the docks' answers and docked sizes; the View menu's items of other commands among the
// view commands' (the panels of the Windows submenu, Refresh Shell Windows) and its pop-ups; the
// results window's height; view titles and the quit timer.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "editor/documenttabbar.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/editorviewsettings.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/mainwindow.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/tabs/tabcommands.h"
#include "editor/view/viewcommands.h"

namespace {

bool guardsPass() {
  RuntimeState* state = appEngineState();
  return state && !state->shuttingDown.load() && !isApplicationTerminating();
}

// A panel's or toolbar's change is the user's only while the view settings are not being applied.
bool userChange() {
  RuntimeState* state = appEngineState();
  return guardsPass() && state->viewSettingsGate && appSettings();
}

void setBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// Flips a settings bit; false when there are no settings.
bool flip(uint32_t EditorSettings::*word, uint32_t bit) {
  EditorSettings* settings = appSettings();
  if (!settings) return false;
  settings->*word ^= bit;
  return true;
}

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
QTabBar* reportedCurrentTabs(MainWindow* form) {
  auto* tabs = qobject_cast<QTabBar*>(form->getCurrentTabControl());
  if (!tabs) reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
  return tabs;
}

// Holds the window's drawing and the view-settings gate while the layout changes; both come
// back however the change ends.
class LayoutChange {
 public:
  LayoutChange(QWidget* window, RuntimeState* state) : window_(window), state_(state) {
    window_->setUpdatesEnabled(false);
  }
  void closeGate() { state_->viewSettingsGate = 0; }
  ~LayoutChange() {
    window_->setUpdatesEnabled(true);
    state_->viewSettingsGate = 1;
  }

 private:
  QWidget* window_;
  RuntimeState* state_;
};

}  // namespace

// ---- View settings ----

void MainWindow::applyViewSettings(int whatWord) {
  // Nothing while the program ends, the gate is shut or there are no settings.
  RuntimeState* state = appEngineState();
  if (!state || !guardsPass() || !state->viewSettingsGate) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const unsigned what = unsigned(whatWord);
  // The file-browser panes watch their folders or not.
  fileBrowser_->applyWatchSetting();
  // The document views' switches, gutter and wrap.
  const ViewSettingSet set =
      viewSettingsFromFlags(viewSettingsOf(activeEditView_ ? activeEditView_ : primaryView), *settings);
  const ViewWrapMode wrap = wrapModeFromFlags(*settings);
  for (EditView* view : {primaryView, secondaryView}) {
    applyViewSettingSet(view, set);
    applyEditViewOption(view, 0);
    applyGutterWrapSymbol(view, settings->Flags3 & EditorSettings::kWrapBookmarks);
    applyViewWrapMode(view, wrap);
  }
  // Only the View menu's checks: the layout stays as it is.
  if (what & 0x4) {
    updateViewToggleChecks();
    return;
  }
  // A minimized window keeps its layout.
  if (isMinimized()) return;
  // Drawing stops while the layout changes.
  LayoutChange change(this, state);
  // The tab strip gets a current tab; the current document's type is decided again unless 0x10 says not.
  if (auto* tabs = reportedCurrentTabs(this); tabs && tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  if (!(what & 0x10)) {
    if (Document* document = currentDocument()) document->updateDocumentType();
  }
  // Calls made while the layout changes do nothing.
  change.closeGate();
  // The window's placement is saved unless 0x1 says not.
  if (!(what & 0x1)) updateInterface(0x800);
  // Toolbars.
  mainToolbar->setVisible(settings->Flags40 & EditorSettings::kMainToolbar);
  fileToolbar->setVisible(settings->Flags3 & EditorSettings::kFileToolbar);
  editorToolbar->setVisible(settings->Flags2V45 & EditorSettings::kEditorToolbar);
  // The Message Window; forcing it on keeps it on.
  if (settings->Flags3 & (EditorSettings::kMessageWindow | 0x800)) {
    settings->Flags3 |= EditorSettings::kMessageWindow;
    messageDock->show();
  } else {
    messageDock->hide();
  }
  // The Structure panel.
  updateInterface(0x2000000);
  updateStructurePanel();
  // A pane shown for the first time gets its tree and list.
  fileBrowserDock1->setVisible(settings->Flags4 & EditorSettings::kFirstShellPane);
  fileBrowserDock2->setVisible(settings->Flags4 & EditorSettings::kSecondShellPane);
  createSecondFileBrowser();
  // The Open Documents panel, then full screen or the normal window.
  updateOpenDocumentsPanel();
  if (settings->Flags40 & EditorSettings::kFullScreen) {
    // Full screen; the state before it is kept from the first switch only.
    if (state->fullScreenState == 0) state->savedWindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    mainStatusBar->hide();
    trySetActiveControl(this, activeEditView_);
    if (state->fullScreenState != 1) {
      state->fullScreenState = 1;
      setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    }
    const bool results = (settings->Flags40 & 0x1) && (settings->Flags40 & EditorSettings::kResultsWindow);
    showResultsArea(results ? 1 : 0, 0);
  } else {
    // The window state from before full screen comes back; the bars and panels follow their settings.
    if (state->fullScreenState == 1) {
      Qt::WindowStates restored = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
      if (state->savedWindowState == 2) restored |= Qt::WindowMaximized;
      if (state->savedWindowState == 1) restored |= Qt::WindowMinimized;
      setWindowState(restored);
    }
    LinksPanel->setVisible(settings->Flags2V45 & EditorSettings::kLinkInfoPanel);
    mainStatusBar->setVisible(settings->Flags40 & EditorSettings::kStatusBar);
    showResultsArea((settings->Flags40 & EditorSettings::kResultsWindow) ? 1 : 0, 0);
    state->fullScreenState = 0;
  }
  // The View menu's checks, the split view and the browser panel.
  updateViewToggleChecks();
  applySplitViewSetting();
  updateWebBrowserPanel(what);
  // The main page control's tabs.
  MainPageControl->tabBar()->setVisible(settings->Flags4 & EditorSettings::kEditorMainTabs);
  // A full interface refresh when asked; drawing and the gate come back when the change ends.
  if (what & 0x2) updateInterface(0x1);
}

int MainWindow::loadInterfaceSettings(int flags) {
  updateInterface(0x8400000);
  restoreInterfaceLayout();
  if (!(flags & 0x1)) updateInterface(0x400000);
  return 0;
}

// ---- Docks ----

DockBar MainWindow::dockBarOf(const QObject* bar) const {
  if (bar == mainMenu) return DockBar::MenuBar;
  if (bar == fileToolbar) return DockBar::FileToolbar;
  if (bar == mainToolbar) return DockBar::MainToolbar;
  if (bar == editorToolbar) return DockBar::EditorToolbar;
  if (bar == fileBrowserDock1) return DockBar::FileBrowser1;
  if (bar == fileBrowserDock2) return DockBar::FileBrowser2;
  if (bar == structureDock) return DockBar::Structure;
  if (bar == openDocumentsDock) return DockBar::OpenDocuments;
  if (bar == browserDock) return DockBar::WebBrowser;
  if (bar == messageDock) return DockBar::InstanceChannel;
  return qobject_cast<const QDockWidget*>(bar) ? DockBar::OtherPanel : DockBar::OtherToolbar;
}

DockGeometry MainWindow::dockGeometry() const {
  DockGeometry geometry;
  geometry.windowHeight = contentsRect().height();
  geometry.editorsWidth = MainPageControl->contentsRect().width();
  geometry.editorsHeight = MainPageControl->contentsRect().height();
  geometry.resultsWidth = ResultsPanel->contentsRect().width();
  geometry.pixelsPerInch = getScreenPixelsPerInch();
  return geometry;
}

DockAnswer MainWindow::dockRequest(DockSite site, const QObject* bar) const {
  return answerDockRequest(site, dockBarOf(bar), dockGeometry());
}

bool MainWindow::PreviewDockRequestDock(const QObject* bar) const {
  return dockRequest(DockSite::Preview, bar).accepted;
}

void MainWindow::panelDocked(QDockWidget* panel, Qt::DockWidgetArea area) {
  if (!panel || area == Qt::NoDockWidgetArea || panel->isFloating()) return;
  const bool results = panel->parentWidget() == ResultsWindow;
  const DockAnswer answer = dockRequest(dockSiteOfArea(area, results), panel);
  if (!answer.accepted || answer.dockedSize <= 0) return;
  const Qt::Orientation across =
      (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) ? Qt::Horizontal : Qt::Vertical;
  QMainWindow* host = results ? ResultsWindow : this;
  host->resizeDocks({panel}, {answer.dockedSize}, across);
}

void MainWindow::setUpDocking() {
  for (QDockWidget* panel :
       {fileBrowserDock1, fileBrowserDock2, structureDock, openDocumentsDock, browserDock}) {
    panel->setAllowedAreas(allowedDockAreas(dockBarOf(panel)));
    connect(panel, &QDockWidget::dockLocationChanged, this, [this, panel](Qt::DockWidgetArea area) {
      if (mainWindowInstance() == this) panelDocked(panel, area);
    });
  }
  messageDock->setAllowedAreas(allowedResultsDockAreas(DockBar::InstanceChannel));
  connect(messageDock, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
    if (mainWindowInstance() == this) panelDocked(messageDock, area);
  });
  for (QToolBar* bar : {fileToolbar, mainToolbar, editorToolbar})
    bar->setAllowedAreas(allowedToolBarAreas(dockBarOf(bar)));
  // What the user does to the panels and toolbars is kept in the settings. Qt still reports
  // changes while the window is destroyed: those reach no handler.
  auto on = [this](const auto* sender, auto signal, void (MainWindow::*handler)()) {
    connect(sender, signal, this, [this, handler] {
      if (mainWindowInstance() == this) (this->*handler)();
    });
  };
  on(structureDock, &QDockWidget::visibilityChanged, &MainWindow::structureDockVisibilityChanged);
  on(openDocumentsDock, &QDockWidget::visibilityChanged, &MainWindow::openDocumentsDockVisibilityChanged);
  on(messageDock, &QDockWidget::visibilityChanged, &MainWindow::messageDockVisibilityChanged);
  // Shown docked but still narrow (first shown, or shown before the results window had its
  // size): the panel takes its docked size.
  connect(messageDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (mainWindowInstance() != this || !visible || messageDock->isFloating()) return;
    const Qt::DockWidgetArea area = ResultsWindow->dockWidgetArea(messageDock);
    const int wanted = dockRequest(dockSiteOfArea(area, true), messageDock).dockedSize;
    if (messageDock->width() < wanted / 2) panelDocked(messageDock, area);
  });
  for (int pane : {1, 2})
    connect(fileBrowserDock(pane), &QDockWidget::visibilityChanged, this, [this, pane] {
      if (mainWindowInstance() == this) fileBrowser_->paneVisibilityChanged(pane);
    });
  on(editorToolbar, &QToolBar::visibilityChanged, &MainWindow::editorToolbarVisibilityChanged);
  on(fileToolbar->toggleViewAction(), &QAction::triggered, &MainWindow::fileToolbarClosed);
  on(EditorResultsSplitter, &QSplitter::splitterMoved, &MainWindow::EditorResultsSplitterMoved);
  on(quitTimer, &QTimer::timeout, &MainWindow::quitTimerTick);
  // The Open Documents list's pop-up menu.
  openDocuments_->makeColumnsMenu();
}

QMenu* MainWindow::createPopupMenu() {
  auto* popup = new QMenu(this);
  popup->setObjectName(QStringLiteral("DockPopup"));
  for (const char* name : {"ViewEditorSubmenu", "ViewInserters", "ViewMenus", "ViewWindows", "ViewToolbars"})
    if (auto* submenu = findChild<QMenu*>(QString::fromLatin1(name))) popup->addMenu(submenu);
  return popup;
}

// ---- The View menu ----

QAction* MainWindow::viewItem(QMenu* menu, const char* name, const QString& caption, bool checkable) {
  // An item another command family already placed is reused, so one command never has two items
  // (two items with one shortcut would make the shortcut ambiguous, and neither would fire).
  if (auto* existing = findChild<QAction*>(QString::fromLatin1(name))) {
    existing->setCheckable(checkable);
    return existing;
  }
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  item->setCheckable(checkable);
  return item;
}

void MainWindow::buildViewMenuItems() {
  auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
    // One submenu of a name: another part of the window may have made it already.
    if (auto* made = parent->findChild<QMenu*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return made;
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  auto on = [this](QAction* item, void (MainWindow::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  tabs_->makeFirstLastItems();
  // The Windows submenu's Message item comes before the view commands' panels.
  QMenu* windows = submenu(ViewMenu, "ViewWindows", tr("&Windows"));
  viewItem(windows, "ViewMessage", tr("&Message"), true);
  viewItem(windows, "ViewResults", tr("&Results"), true);
  view_->makeItems();
  fileBrowser_->makeRefreshItem();
  connect(ViewMenu, &QMenu::aboutToShow, this, &MainWindow::MainViewSubmenuPopup);

  fileBrowser_->makeWindowItems(windows);
  connect(windows, &QMenu::aboutToShow, this, &MainWindow::ViewWindowsPopup);

  // The drag-and-drop menu.
  dragDrop_->makeMenuItems(commandMenu("DragAndDropMenu"));
  // The File menu's Open File Location, enabled for a saved local document.
  if (!findChild<QAction*>(QStringLiteral("FileOpenFileLocation")))
    viewItem(FileMenu, "FileOpenFileLocation", tr("Open File Location"), false);
  connect(FileMenu, &QMenu::aboutToShow, this, &MainWindow::MainFileSubmenuPopup);
  // The results pop-up menu's options and copy items.
  QMenu* other = submenu(ResultsTabsPopup, "ResultsPopupOptions", tr("Other Options"));
  on(viewItem(other, "ResultsPopupOptionsSingleClickFocus", tr("Single &Click Focus"), true),
     &MainWindow::toggleMessageSingleClick);
  on(viewItem(other, "ResultsPopupOptionsSelectText", tr("&Select Text"), true),
     &MainWindow::toggleResultsSelect);
  connect(other, &QMenu::aboutToShow, this, [this] {
    if (EditorSettings* settings = appSettings()) {
      findChild<QAction*>(QStringLiteral("ResultsPopupOptionsSingleClickFocus"))
          ->setChecked(settings->Flags2V45 & 0x200);
      findChild<QAction*>(QStringLiteral("ResultsPopupOptionsSelectText"))
          ->setChecked(settings->Flags2V45 & EditorSettings::kResultsSelect);
    }
  });
}

void MainWindow::MainViewSubmenuPopup() {
  if (!guardsPass()) return;
  EditorSettings* settings = appSettings();
  if (settings)
    findChild<QAction*>(QStringLiteral("ViewFullScreen"))->setChecked(settings->Flags40 & EditorSettings::kFullScreen);
  view_->updateViewMenuChecks();
  QTabBar* tabs = reportedCurrentTabs(this);
  if (!tabs) tabs = primaryTabs;
  tabs_->updateViewMenuItems(tabs);
}

void MainWindow::ViewWindowsPopup() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [this](const char* name, bool on) { findChild<QAction*>(QString::fromLatin1(name))->setChecked(on); };
  check("ViewMessage", settings->Flags3 & EditorSettings::kMessageWindow);
  check("ViewResults", settings->Flags40 & EditorSettings::kResultsWindow);
  view_->updateWindowsMenuChecks();
  fileBrowser_->updateWindowItems();
}

void MainWindow::MainFileSubmenuPopup() {
  auto* location = findChild<QAction*>(QStringLiteral("FileOpenFileLocation"));
  QTabBar* tabs = reportedCurrentTabs(this);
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

// ---- Switches ----

void MainWindow::fileToolbarClosed() {
  if (!userChange()) return;
  setBit(appSettings()->Flags3, EditorSettings::kFileToolbar, !fileToolbar->isHidden());
  applyViewSettings(0);
}

void MainWindow::editorToolbarVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags2V45, EditorSettings::kEditorToolbar, editorToolbar))
    applyViewSettings(0);
}

void MainWindow::messageDockVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags3, EditorSettings::kMessageWindow, messageDock))
    applyViewSettings(0);
}

void MainWindow::structureDockVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags3, EditorSettings::kStructureView, structureDock))
    applyViewSettings(0);
}

void MainWindow::openDocumentsDockVisibilityChanged() {
  if (!userChange()) return;
  if (copyVisibility(appSettings()->Flags3, EditorSettings::kOpenDocumentsPane, openDocumentsDock))
    applyViewSettings(0);
}

void MainWindow::toggleMessageSingleClick() { flip(&EditorSettings::Flags2V45, 0x200); }

void MainWindow::toggleResultsSelect() {
  if (flip(&EditorSettings::Flags2V45, EditorSettings::kResultsSelect)) updateInterface(0x1000);
}

// ---- The results window's height, the browser's silent mode ----

void MainWindow::EditorResultsSplitterMoved() {
  EditorSettings* settings = appSettings();
  if (!guardsPass() || !settings || !EditorResultsSplitter->isVisible()) return;
  const int height = clampedResultsHeight(ResultsPanel->height(), EditorAndResultsPanel->height());
  settings->HorzSplit1Position = height;
  if (height != ResultsPanel->height()) {
    const QList<int> sizes = EditorResultsSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    EditorResultsSplitter->setSizes({std::max(0, total - height), height});
  }
}

int MainWindow::clampedResultsHeight(int height, int areaHeight) {
  const double most = 0.85 * areaHeight;
  if (height <= 149) return 150;
  return height > most ? int(most) : height;
}

// ---- View titles and the quit timer ----

int MainWindow::getViewTitle(EditView* view, StrStoreW& out, int flags) {
  out.setString(u"");
  RuntimeState* state = appEngineState();
  EditDocument* document = view ? view->editDocument() : nullptr;
  Document* owner =
      document && state && state->openDocuments ? findDocumentOfEditDocument(state->openDocuments, document, 1) : nullptr;
  if (owner) {
    owner->getDocumentTitle(out, 0x10a);
  } else if (view && view == scratchPadView1) {
    out.setString(u"Scratch Pad 1");
  } else if (view && view == scratchPadView2) {
    out.setString(u"Scratch Pad 2");
  } else if (Document* current = currentDocument(); current && view) {
    StrStoreW title(u"");
    current->getDocumentTitle(title, 0x10a);
    if (view == ResultsMessageEdit) {
      out.setString(u"Message(s) from ");
      out += title.c_str();
    } else if (view == structurePageView) {
      out.setString(u"Structure of ");
      out += title.c_str();
    }
  }
  if (!(flags & 0x1)) {
    if (out.length > 0) out += u" - ";
    out += u"Orvane";
  }
  return 0;
}

void MainWindow::quitTimerTick() {
  RuntimeState* state = appEngineState();
  if (state && !state->hasStateFlags(RuntimeState::kQuit)) {
    // The quit was declined or ended: the timer rests until the next quit request.
    quitTimer->stop();
    return;
  }
  if (!guardsPass()) return;
  close();
}
