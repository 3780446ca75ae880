// The integrated browser's panel and commands: showing and hiding it (F8), where it docks (the
// editor's docks, floating, or as the Preview or Browser page of the main page control), the pages
// of the main page control with their modes, the browser toolbar's Go, Stop and Options menu (modes,
// automatic refresh and validation, Quick Dock, find, print, history, help), the browser's events
// (status text, title, command state, finished page, close request), the automatic refresh and
// the results pop-up's Open Link in Browser.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/stringarraystorew.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "platform/registry.h"

namespace {

constexpr const char16_t* kAddressListKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenInWebBrowser";
constexpr uint32_t kBrowserShown = 0x100000;  // Flags40

bool started() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

bool windowMayAct() { return editorApplication && programMayAct(); }

bool previewMode() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
}

void setPreviewMode(bool on) {
  if (EditorSettings* settings = appSettings())
    settings->Flags2V45 = on ? (settings->Flags2V45 | EditorSettings::kBrowserPreviewMode)
                             : (settings->Flags2V45 & ~EditorSettings::kBrowserPreviewMode);
}

bool browserShownSetting() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags40 & kBrowserShown);
}

// Moves a widget from the layout it is in to another, keeping whether it was hidden.
void moveIntoLayout(QWidget* widget, QWidget* page) {
  if (!widget || !page || !page->layout() || widget->parentWidget() == page) return;
  const bool hidden = widget->isHidden();
  if (QWidget* old = widget->parentWidget(); old && old->layout()) old->layout()->removeWidget(widget);
  page->layout()->addWidget(widget);
  widget->setVisible(!hidden);
}

}  // namespace

// ---- Set-up ----

void MainWindow::setUpBrowserPanel() {
  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QString& hint, bool checkable) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setCheckable(checkable);
    return action;
  };
  auto on = [this](QAction* action, void (MainWindow::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  // The page docks hold the panel as their one child.
  for (QWidget* dock : {PreviewDock, BrowserDock}) {
    if (dock->layout()) continue;
    auto* layout = new QVBoxLayout(dock);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  previousPageIndex = MainPageControl->currentIndex();
  connect(MainPageControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (mainWindowInstance() == this) MainPageControlChange(index);
  });

  // The theme's icons are looked up below.
  useDesktopIconTheme();
  // F8: View > Windows and the editor toolbar.
  QMenu* windows = findChild<QMenu*>(QStringLiteral("ViewWindows"));
  ViewWebBrowser = item(windows ? windows : ViewMenu, "ViewWebBrowser", tr("&Web Browser"),
                        tr("Show or hide the integrated web browser. (F8)"), true);
  ViewWebBrowser->setShortcut(QKeySequence(Qt::Key_F8));
  on(ViewWebBrowser, &MainWindow::ViewWebBrowserClick);
  ViewBrowserBtn = new QAction(tr("Show/Hide Web Browser (F8)"), this);
  ViewBrowserBtn->setObjectName(QStringLiteral("ViewBrowserBtn"));
  ViewBrowserBtn->setCheckable(true);
  ViewBrowserBtn->setStatusTip(ViewBrowserBtn->text());
  ViewBrowserBtn->setToolTip(ViewBrowserBtn->text());
  for (const char* icon : {"globe", "applications-internet", "internet-web-browser"})
    if (QIcon::hasThemeIcon(QString::fromLatin1(icon))) {
      ViewBrowserBtn->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
      break;
    }
  EditorToolbarSPX->addAction(ViewBrowserBtn);
  on(ViewBrowserBtn, &MainWindow::ViewWebBrowserClick);

  // The browser toolbar: Back, Forward, the address box with Go, Stop, Refresh, the source tab and
  // the Options menu.
  QToolBar* bar = WBMainPanel->findChild<QToolBar*>();
  bar->setObjectName(QStringLiteral("WBToolbar"));
  bar->setWindowTitle(tr("Browser Toolbar"));
  bar->setIconSize(QSize(16, 16));
  WBOpenCombo->setInsertPolicy(QComboBox::NoInsert);
  WBOpenCombo->setMaxVisibleItems(20);
  WBOpenCombo->setMinimumContentsLength(20);
  WBGoButton = new QAction(tr("Go"), bar);
  WBGoButton->setObjectName(QStringLiteral("WBGoButton"));
  WBGoButton->setToolTip(tr("Go to the address in the address box."));
  bar->insertAction(WBStopBtn, WBGoButton);
  connect(WBGoButton, &QAction::triggered, this, [this] { WBGoClick(); });
  connect(WBStopBtn, &QAction::triggered, this, [this] { WBStopButtonClick(); });
  const struct {
    QAction* action;
    const char* icon;
  } icons[] = {{WBBackBtn, "go-previous"}, {WBForwardBtn, "go-next"}, {WBStopBtn, "process-stop"},
               {WBRefreshBtn, "view-refresh"}, {WBGoButton, "go-jump"}};
  for (const auto& entry : icons)
    if (entry.action && QIcon::hasThemeIcon(QString::fromLatin1(entry.icon)))
      entry.action->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.icon)));
  if (QAction* mapping = findChild<QAction*>(QStringLiteral("WBOptionsPathMappingBtn"))) bar->removeAction(mapping);
  if (WBOptionsSilentMode) bar->removeAction(WBOptionsSilentMode);
  bar->addSeparator();
  browserSourceAction = bar->addAction(tr("Goto Web Browser Source Tab in Editor"));
  browserSourceAction->setObjectName(QStringLiteral("TBItem9"));
  browserSourceAction->setToolTip(browserSourceAction->text());
  if (QIcon::hasThemeIcon(QStringLiteral("text-html"))) browserSourceAction->setIcon(QIcon::fromTheme(QStringLiteral("text-html")));
  on(browserSourceAction, &MainWindow::ViewWBSourceBtnClick);

  WBOptions = new QMenu(tr("Options"), bar);
  WBOptions->setObjectName(QStringLiteral("WBOptions"));
  auto* modes = new QActionGroup(WBOptions);
  modes->addAction(item(WBOptions, "WBOptionsBrowse", tr("&Browse Mode"),
                        tr("In browse mode, the web browser can be used to browse the web while validating the "
                           "HTML source."),
                        true));
  modes->addAction(item(WBOptions, "WBOptionsPreview", tr("&Preview Mode"),
                        tr("In preview mode, the web browser shows a preview of the document being edited."), true));
  on(findChild<QAction*>(QStringLiteral("WBOptionsBrowse")), &MainWindow::WBOptionsBrowseClick);
  on(findChild<QAction*>(QStringLiteral("WBOptionsPreview")), &MainWindow::WBOptionsPreviewClick);
  WBOptions->addSeparator();
  on(item(WBOptions, "WBOptionsAutoRefresh", tr("Auto &Refresh in Preview Mode"),
          tr("Automatically refresh the browser view when in preview mode."), true),
     &MainWindow::WBOptionsAutoRefreshClick);
  on(item(WBOptions, "WBOptionsAutoValidate", tr("Auto &Validate in Browse Mode"),
          tr("Automatically validate the page source as you browse the web when in browse mode."), true),
     &MainWindow::WBOptionsAutoValidateClick);
  if (WBOptionsPathMappingSubmenu) WBOptions->addMenu(WBOptionsPathMappingSubmenu);
  QMenu* quickDock = WBOptions->addMenu(tr("&Quick Dock"));
  quickDock->setObjectName(QStringLiteral("WBOptionsQuickDockSubmenu"));
  auto* docks = new QActionGroup(quickDock);
  const struct {
    const char* name;
    const char* caption;
    void (MainWindow::*handler)();
  } dockItems[] = {{"WBOptionsQuickDockBottom", "&Bottom", &MainWindow::WBOptionsQuickDockBottomClick},
                   {"WBOptionsQuickDockLeft", "&Left", &MainWindow::WBOptionsQuickDockLeftClick},
                   {"WBOptionsQuickDockRight", "&Right", &MainWindow::WBOptionsQuickDockRightClick},
                   {"WBOptionsQuickDockTab", "&Tab", &MainWindow::WBOptionsQuickDockTabClick},
                   {"WBOptionsQuickDockUndock", "&Undock", &MainWindow::WBOptionsQuickDockUndockClick}};
  for (const auto& entry : dockItems) {
    QAction* action = item(quickDock, entry.name, tr(entry.caption), QString(), true);
    docks->addAction(action);
    on(action, entry.handler);
  }
  connect(quickDock, &QMenu::aboutToShow, this, &MainWindow::WBOptionsQuickDockSubmenuPopup);
  WBOptions->addSeparator();
  on(item(WBOptions, "WBOptionsHideWhenInactive", tr("Hide When Inactive"),
          tr("Hide the browser window when not active and not docked."), true),
     &MainWindow::WBOptionsHideWhenInactiveClick);
  if (WBOptionsSilentMode) WBOptions->addAction(WBOptionsSilentMode);
  on(item(WBOptions, "WBOptionsStatusBar", tr("View S&tatus Bar"), tr("View the browser status bar when not docked."),
          true),
     &MainWindow::WBOptionsStatusBarClick);
  WBOptions->addSeparator();
  on(item(WBOptions, "WBOptionsFind", tr("&Find (on This Page)..."), tr("Searches for text on this page."), false),
     &MainWindow::WBOptionsFindClick);
  on(item(WBOptions, "WBOptionsPrint", tr("Pri&nt"), tr("Prints this page."), false), &MainWindow::WBOptionsPrintClick);
  WBOptions->addSeparator();
  on(item(WBOptions, "WBOptionsClearHistory", tr("Reset Browser History"),
          tr("Clear all entries in the integrated web browser history."), false),
     &MainWindow::WBOptionsClearHistoryClick);
  WBOptions->addSeparator();
  on(item(WBOptions, "WBOptionsHelp", tr("&Help with Integrated Web Browser"),
          tr("Help with the integrated web browser."), false),
     &MainWindow::WBHelpBtnClick);
  on(item(WBOptions, "WBOptionsQuickHelp", tr("Q&uick Help"), tr("Help with the integrated web browser options."),
          false),
     &MainWindow::WBOptionsQuickHelpClick);
  on(item(WBOptions, "WBOptionsAbout", tr("&About the Browser"), tr("Which browser engine shows the pages."), false),
     &MainWindow::WBOptionsAboutClick);
  connect(WBOptions, &QMenu::aboutToShow, this, &MainWindow::WBOptionsPopup);
  auto* optionsButton = new QToolButton(bar);
  optionsButton->setObjectName(QStringLiteral("WBOptionsBtn"));
  optionsButton->setText(tr("Options"));
  optionsButton->setToolTip(tr("Options"));
  optionsButton->setMenu(WBOptions);
  optionsButton->setPopupMode(QToolButton::InstantPopup);
  if (QIcon::hasThemeIcon(QStringLiteral("configure"))) optionsButton->setIcon(QIcon::fromTheme(QStringLiteral("configure")));
  bar->addWidget(optionsButton);

  // The panel's own changes.
  connect(WebBrowserPanelSPX, &QDockWidget::visibilityChanged, this, [this] {
    if (mainWindowInstance() == this) WebBrowserPanelSPXVisibleChanged();
  });
  connect(WebBrowserPanelSPX, &QDockWidget::dockLocationChanged, this, [this] {
    if (mainWindowInstance() == this && !redockingBrowser) updateInterface(0x100);
  });
  // A floating panel hides while the program is not the active application, when so chosen.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    const EditorSettings* settings = appSettings();
    if (mainWindowInstance() != this || !settings || !browserShownSetting() || !WebBrowserPanelSPX->isFloating()) return;
    if (!(settings->Flags3 & EditorSettings::kBrowserHiddenWhileInactive)) return;
    redockingBrowser = true;  // not the user's closing: the setting stays
    WebBrowserPanelSPX->setVisible(state == Qt::ApplicationActive);
    redockingBrowser = false;
  });
  connect(WebBrowserPanelSPX, &QDockWidget::topLevelChanged, this, [this] {
    if (mainWindowInstance() == this && !redockingBrowser) updateInterface(0x100);
  });
}

// ---- Where the panel is ----

MainWindow::BrowserSite MainWindow::browserPanelSite() const {
  if (PreviewDock->isAncestorOf(WebBrowserPanelSPX)) return BrowserSite::Preview;
  if (BrowserDock->isAncestorOf(WebBrowserPanelSPX)) return BrowserSite::Browser;
  if (WebBrowserPanelSPX->isFloating()) return BrowserSite::Floating;
  switch (dockWidgetArea(WebBrowserPanelSPX)) {
    case Qt::LeftDockWidgetArea: return BrowserSite::Left;
    case Qt::RightDockWidgetArea: return BrowserSite::Right;
    case Qt::TopDockWidgetArea: return BrowserSite::Top;
    case Qt::BottomDockWidgetArea: return BrowserSite::Bottom;
    default: return BrowserSite::Floating;
  }
}

bool MainWindow::browserTabDocked() const {
  const BrowserSite site = browserPanelSite();
  return site == BrowserSite::Preview || site == BrowserSite::Browser;
}

void MainWindow::dockBrowserPanel(BrowserSite site, int size) {
  QDockWidget* panel = WebBrowserPanelSPX;
  const bool hidden = panel->isHidden();
  redockingBrowser = true;
  QWidget* page = site == BrowserSite::Preview ? PreviewDock : site == BrowserSite::Browser ? BrowserDock : nullptr;
  const bool inPage = browserTabDocked();
  if (page) {
    if (!page->isAncestorOf(panel)) {
      if (!inPage) removeDockWidget(panel);
      // As a page the panel has no title bar of its own: the page's tab names it.
      if (!pageTitleBar) pageTitleBar = new QWidget(panel);
      panel->setTitleBarWidget(pageTitleBar);
      panel->setFeatures(QDockWidget::NoDockWidgetFeatures);
      moveIntoLayout(panel, page);
    }
  } else {
    if (inPage) {
      if (QWidget* old = panel->parentWidget(); old && old->layout()) old->layout()->removeWidget(panel);
      panel->setTitleBarWidget(nullptr);
      panel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
    }
    if (site == BrowserSite::Floating) {
      if (inPage) addDockWidget(Qt::RightDockWidgetArea, panel);
      panel->setFloating(true);
    } else {
      const Qt::DockWidgetArea area = site == BrowserSite::Left    ? Qt::LeftDockWidgetArea
                                      : site == BrowserSite::Right ? Qt::RightDockWidgetArea
                                      : site == BrowserSite::Top   ? Qt::TopDockWidgetArea
                                                                   : Qt::BottomDockWidgetArea;
      panel->setFloating(false);
      addDockWidget(area, panel);
      panel->setVisible(!hidden);
      if (size > 0) {
        const bool sides = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        resizeDocks({panel}, {size}, sides ? Qt::Horizontal : Qt::Vertical);
      }
    }
  }
  panel->setVisible(!hidden);
  redockingBrowser = false;
  updateInterface(0x100);
}

void MainWindow::maximizeWebBrowserPanel() {
  if (!WebBrowserPanelSPX || browserTabDocked() || WebBrowserPanelSPX->isHidden()) return;
  if (WebBrowserPanelSPX->isFloating()) return;  // a floating window keeps the size it has
  // Docked: the panel takes its dock's whole length; the other panels there keep only their least.
  const Qt::DockWidgetArea area = dockWidgetArea(WebBrowserPanelSPX);
  const bool sides = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
  QList<QDockWidget*> panels;
  QList<int> sizes;
  for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (dock->isHidden() || dock->isFloating() || dockWidgetArea(dock) != area) continue;
    panels.append(dock);
    sizes.append(dock == WebBrowserPanelSPX ? (sides ? height() : width()) : 1);
  }
  if (panels.size() > 1) resizeDocks(panels, sizes, sides ? Qt::Vertical : Qt::Horizontal);
}

void MainWindow::quickDock(BrowserSite site) {
  const QRect client = contentsRect();
  int size = 0;
  if (site == BrowserSite::Bottom) size = int((client.height() - ResultsPanel->height()) * 0.5);
  if (site == BrowserSite::Left || site == BrowserSite::Right) size = int(client.width() * 0.45);
  dockBrowserPanel(site, size);
  maximizeWebBrowserPanel();
  RuntimeState::postCommand(appEngineState(), u"-MaximizeWebBrowserPanelSPX", 0);
}

// ---- Showing and hiding ----

void MainWindow::ViewWebBrowserClick() {
  if (!started()) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  if ((settings->Flags40 & kBrowserShown) && browserTabDocked()) {
    QWidget* page = MainPageControl->currentWidget();
    if (page != PreviewSheet && page != BrowserSheet) {
      autoRefreshPreview(nullptr, 1);
      if (RuntimeState* state = appEngineState()) state->setStateFlags(RuntimeState::kSkipPreviewRefresh);
      MainPageControl->setCurrentWidget(previewMode() ? PreviewSheet : BrowserSheet);
    } else {
      MainPageControl->setCurrentWidget(lastEditorPage ? lastEditorPage : editorsPage);
    }
  } else if (windowMayAct()) {
    settings->Flags40 ^= kBrowserShown;
    updateWebBrowserPanel(0);
  }
  updateBrowserViewChecks();
}

void MainWindow::WebBrowserPanelSPXVisibleChanged() {
  EditorSettings* settings = appSettings();
  // Hidden by its own close button: the setting follows, so F8 shows it again.
  if (redockingBrowser || !settings || !windowMayAct() || !(settings->Flags40 & kBrowserShown)) return;
  if (!WebBrowserPanelSPX->isHidden()) return;
  settings->Flags40 &= ~kBrowserShown;
  updateWebBrowserPanel(0);
  updateBrowserViewChecks();
}

bool MainWindow::showBrowserIfHidden(int flags) {
  EditorSettings* settings = appSettings();
  if (!settings || !windowMayAct() || (settings->Flags40 & kBrowserShown)) return false;
  if (flags & 0x1) setPreviewMode(true);
  settings->Flags40 |= kBrowserShown;
  updateWebBrowserPanel(0);
  if (flags & 0x2) {
    setStatusBarText(previewMode() ? u"The browser is in preview mode; change to browse mode to browse the Internet "
                                     u"while checking the source."
                                   : u"The browser is in browse mode; change to preview mode to preview the current "
                                     u"document.",
                     8);
  }
  return true;
}

// ---- The main page control's pages ----

void MainWindow::moveEditorsTo(QWidget* page) {
  for (QWidget* widget : {static_cast<QWidget*>(viewsSplitter), SearchPanelMain}) moveIntoLayout(widget, page);
}

void MainWindow::MainPageControlChange(int index) {
  QWidget* page = MainPageControl->widget(index);
  QWidget* previous = MainPageControl->widget(previousPageIndex);
  previousPageIndex = index;
  EditorSettings* settings = appSettings();
  if (!started() || !settings || !page) {
    updateBrowserViewChecks();
    return;
  }
  // The Preview and Browser pages take the panel as they come forward; the interface refresh the
  // docking starts must not send the page back before the panel is marked shown below.
  QScopedValueRollback<bool> coming(pageComing, true);
  if (page == PreviewSheet) dockBrowserPanel(BrowserSite::Preview, 0);
  if (page == BrowserSheet) dockBrowserPanel(BrowserSite::Browser, 0);
  const bool shown = settings->Flags40 & kBrowserShown;
  if (page == editorsPage) {
    const BrowserSite site = browserPanelSite();
    if (shown && ((previous == HorzPreviewSheet && site == BrowserSite::Bottom) ||
                  (previous == VertPreviewSheet && site == BrowserSite::Right)) &&
        windowMayAct()) {
      settings->Flags40 &= ~kBrowserShown;
      updateWebBrowserPanel(0);
    }
    moveEditorsTo(editorsPage);
    setFocusIfAllowed(activeEditView_);
    lastEditorPage = editorsPage;
  } else if (page == PreviewSheet) {
    if (!shown) {
      if (windowMayAct()) {
        setPreviewMode(true);
        settings->Flags40 |= kBrowserShown;
        updateWebBrowserPanel(0);
      }
    } else if (previewMode()) {
      autoRefreshPreview(nullptr, 1);
    } else {
      setPreviewMode(true);
      updateBrowserNavCaptions();
      updatePreview(nullptr, 0xf);
    }
  } else if (page == BrowserSheet) {
    if (!shown) {
      setPreviewMode(false);
      if (windowMayAct()) {
        settings->Flags40 |= kBrowserShown;
        updateWebBrowserPanel(0);
      }
    } else if (!previewMode()) {
      autoRefreshPreview(nullptr, 1);
    } else {
      setPreviewMode(false);
      updateBrowserNavCaptions();
    }
  } else if (page == VertPreviewSheet || page == HorzPreviewSheet) {
    lastEditorPage = page;
    moveEditorsTo(page);
    const QRect client = contentsRect();
    if (page == VertPreviewSheet)
      dockBrowserPanel(BrowserSite::Right, int(client.width() * 0.45));
    else
      dockBrowserPanel(BrowserSite::Bottom, int((client.height() - ResultsPanel->height()) * 0.5));
    maximizeWebBrowserPanel();
    RuntimeState::postCommand(appEngineState(), u"-MaximizeWebBrowserPanelSPX", 0);
    const bool showed = showBrowserIfHidden(3);
    setFocusIfAllowed(activeEditView_);
    if (!showed && previewMode()) autoRefreshPreview(nullptr, 1);
  }
  updateBrowserViewChecks();
  // A Browser page whose panel could not be shown goes back to the editors now.
  pageComing = false;
  if (page == BrowserSheet) updateInterface(0x100);
}

// ---- The Options menu ----

void MainWindow::WBOptionsPopup() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [this](const char* name, bool on) {
    if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) action->setChecked(on);
  };
  check("WBOptionsPreview", settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  check("WBOptionsBrowse", !(settings->Flags2V45 & EditorSettings::kBrowserPreviewMode));
  check("WBOptionsAutoRefresh", settings->Flags2V45 & EditorSettings::kBrowserAutoRefresh);
  check("WBOptionsAutoValidate", settings->Flags2V45 & EditorSettings::kBrowserAutoValidate);
  check("WBOptionsHideWhenInactive", settings->Flags3 & EditorSettings::kBrowserHiddenWhileInactive);
  check("WBOptionsStatusBar", settings->Flags3 & EditorSettings::kBrowserStatusBar);
  check("WBOptionsSilentMode", settings->Flags5 & 0x1);
}

void MainWindow::WBOptionsPreviewClick() {
  if (!started()) return;
  if (browserPanelSite() == BrowserSite::Browser) {
    MainPageControl->setCurrentWidget(PreviewSheet);
    return;
  }
  setPreviewMode(true);
  updateBrowserNavCaptions();
  updatePreview(nullptr, 0xf);
}

void MainWindow::WBOptionsBrowseClick() {
  if (!started()) return;
  if (browserPanelSite() == BrowserSite::Preview) {
    MainPageControl->setCurrentWidget(BrowserSheet);
    return;
  }
  setPreviewMode(false);
  updateBrowserNavCaptions();
}

void MainWindow::WBOptionsAutoRefreshClick() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= EditorSettings::kBrowserAutoRefresh;
}

void MainWindow::WBOptionsAutoValidateClick() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= EditorSettings::kBrowserAutoValidate;
}

void MainWindow::WBOptionsHideWhenInactiveClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 ^= EditorSettings::kBrowserHiddenWhileInactive;
  updateInterface(0x100);
}

void MainWindow::WBOptionsStatusBarClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 ^= EditorSettings::kBrowserStatusBar;
  updateInterface(0x100);
}

void MainWindow::WBOptionsQuickDockSubmenuPopup() {
  const BrowserSite site = browserPanelSite();
  auto check = [this](const char* name, bool on) {
    if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) action->setChecked(on);
  };
  check("WBOptionsQuickDockBottom", site == BrowserSite::Bottom);
  check("WBOptionsQuickDockLeft", site == BrowserSite::Left);
  check("WBOptionsQuickDockRight", site == BrowserSite::Right);
  check("WBOptionsQuickDockTab", site == BrowserSite::Preview || site == BrowserSite::Browser);
  check("WBOptionsQuickDockUndock", site == BrowserSite::Floating);
}

void MainWindow::WBOptionsQuickDockBottomClick() { quickDock(BrowserSite::Bottom); }
void MainWindow::WBOptionsQuickDockLeftClick() { quickDock(BrowserSite::Left); }
void MainWindow::WBOptionsQuickDockRightClick() { quickDock(BrowserSite::Right); }

void MainWindow::WBOptionsQuickDockTabClick() {
  MainPageControl->setCurrentWidget(previewMode() ? PreviewSheet : BrowserSheet);
}

void MainWindow::WBOptionsQuickDockUndockClick() {
  const bool wasPage = browserTabDocked();
  dockBrowserPanel(BrowserSite::Floating, 0);
  QWidget* page = MainPageControl->currentWidget();
  // The user is not left on an empty page.
  if (wasPage && browserShownSetting() && (page == PreviewSheet || page == BrowserSheet))
    MainPageControl->setCurrentWidget(lastEditorPage ? lastEditorPage : editorsPage);
}

void MainWindow::WBOptionsFindClick() {
  if (!started() || !webBrowser || webBrowser->isBusy() || webBrowser->location().isEmpty()) return;
  MessageBoxRequest request;
  request.inputType = MessageBoxRequest::kInputEdit;
  request.inputText = new StrStoreW(lastBrowserFind.c_str());
  const int answer = QZTaskDialogMBW(this, u"Find on this page:", u"Orvane: Find on Page",
                                     mb::kOkCancel | mb::kIconQuestion, u"Find (on This Page)", &request);
  if (answer != mb::kIdOk || !request.inputText || !webBrowser) return;
  lastBrowserFind = request.inputText->toU16String();
  if (!lastBrowserFind.empty()) webBrowser->findText(QString::fromStdU16String(lastBrowserFind));
}

void MainWindow::WBOptionsPrintClick() {
  bool printed = false;
  try {
    printed = webBrowser && webBrowser->printPage(this);
  } catch (const std::exception&) {
    printed = false;
  }
  if (!printed)
    setStatusBarText(u"Print failed. Is printing supported and enabled? Is the page fully loaded?", 0x12);
}

void MainWindow::WBOptionsClearHistoryClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->OpenInWebBrowser.clear();
  if (editorApplication && editorApplication->registry)
    settings->OpenInWebBrowser.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kAddressListKey, -1, 0);
  // The drop-down empties; the text in the box stays.
  const QString text = WBOpenCombo->currentText();
  WBOpenCombo->clear();
  WBOpenCombo->setEditText(text);
  setStatusBarText(u"Cleared integrated web browser history.", 4);
}

void MainWindow::WBOptionsQuickHelpClick() {
  MessageBoxRequest request;
  request.ownerWindow = WebBrowserPanelSPX;
  request.useOwnerWindow = 1;
  QZTaskDialogMBW(
      nullptr,
      u"Browse Mode: When in browse mode, you can use the integrated web browser as a normal browser, and the HTML "
      u"source is shown in a \"WB Source\" tab in the editor. This lets you easily validate HTML as you browse the web "
      u"and is great for checking the HTML output of dynamic pages made with languages like ASP and PHP.\\n\\n"
      u"Preview Mode: When in preview mode, the browser will change to show the currently selected document being "
      u"edited. This allows you see how your documents look in a browser while you work on them.\\n\\n"
      u"Auto Refresh in Preview Mode: Check this option to automatically refresh the browser view every few seconds "
      u"when in preview mode. This allows you to see the effect of your changes as you edit the source document in "
      u"the editor. The web browser must be in preview mode for this option to have an effect.\\n\\n"
      u"Auto Validate in Browse Mode: Check this option to automatically validate the page source as you browse the "
      u"web in the integrated web browser. The web browser must be in browse mode for this option to have an effect.",
      u"Orvane: Web Browser Quick Help", mb::kIconInformation, u"Web Browser Quick Help", &request);
}

void MainWindow::WBOptionsAboutClick() {
  if (!webBrowser) return;
  const QString about = webBrowser->aboutText();
  if (about.isEmpty()) return;
  const std::u16string text = u"The integrated web browser shows pages with " + about.toStdU16String() + u".";
  QZTaskDialogMBW(this, text.c_str(), u"Orvane: About the Web Browser", mb::kInformationBox, u"About the Web Browser",
                  nullptr);
}

void MainWindow::WBStopButtonClick() {
  if (webBrowser) webBrowser->stop();
}

// ---- The address box and its history ----

bool MainWindow::addBrowserHistoryEntry(const std::u16string& address) {
  EditorSettings* settings = appSettings();
  return settings && settings->OpenInWebBrowser.addStringEx2(address.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                                             StringArrayStoreW::kAddRemoveDuplicates);
}

void MainWindow::WBGoClick() {
  EditorSettings* settings = appSettings();
  const std::u16string address = WBOpenCombo->currentText().trimmed().toStdU16String();
  if (address.empty() || !settings) return;
  if (!addBrowserHistoryEntry(address))
    QZTaskDialogMBW(this, u"addString() Error", u"Orvane: Error", 0, u"Error", nullptr);
  StringArrayStoreW& list = settings->OpenInWebBrowser;
  if (editorApplication && editorApplication->registry)
    list.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kAddressListKey, -1, 0);
  WBOpenCombo->clear();
  for (uint32_t i = 0; i < list.inarray; ++i)
    if (list.items[i]) WBOpenCombo->addItem(QString::fromStdU16String(list.items[i]->text.toU16String()));
  WBOpenCombo->setEditText(QString::fromStdU16String(address));
  const std::u16string status = u"Navigating to: " + address;
  setStatusBarText(status.c_str(), 8);
  updatePreview(address.c_str(), 0);
}

void MainWindow::openLinkInWebBrowserClick(QObject* sender) {
  const QString address = sender ? sender->property("linkAddress").toString() : QString();
  if (address.isEmpty()) return;
  // Only pages: a javascript: address would run in the page shown.
  const QString scheme = QUrl(address).scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file")) {
    setStatusBarText(u"The integrated web browser opens only http, https and file addresses.", 0x12);
    return;
  }
  setPreviewMode(false);
  WBOpenCombo->setEditText(address);
  WBGoClick();
}

// ---- The browser's events ----

void MainWindow::onBrowserStatusTextChange(const QString& text) {
  if (!windowMayAct() || !browserShownSetting()) return;
  if (WebBrowserPanelSPX->isFloating())
    WBStatusBar->showMessage(text);
  else
    setStatusBarText(text.toStdU16String().c_str(), 0);
}

void MainWindow::onBrowserTitleChange(const QString& title) {
  if (!windowMayAct() || !browserShownSetting()) return;
  WebBrowserPanelSPX->setWindowTitle(title.isEmpty() ? tr("Web Browser Window")
                                                     : title + QStringLiteral(" - ") + QString::fromUtf16(kDefaultCaption));
}

void MainWindow::onBrowserCommandStateChange() {
  if (!webBrowser) return;
  if (previewMode()) {
    // Preview mode steps through the documents, whatever the browser's own history says.
    if (WBBackBtn) WBBackBtn->setEnabled(true);
    if (WBForwardBtn) WBForwardBtn->setEnabled(true);
  } else {
    if (WBBackBtn) WBBackBtn->setEnabled(webBrowser->canGoBack());
    if (WBForwardBtn) WBForwardBtn->setEnabled(webBrowser->canGoForward());
  }
  if (WBStopBtn) WBStopBtn->setEnabled(webBrowser->isBusy());
}

void MainWindow::onBrowserDocumentComplete() {
  // Loading a page does not take the focus from where the user works.
  QPointer<QWidget> focused = QApplication::focusWidget();
  QZWBDocumentComplete(webBrowser, 1);
  if (focused && focused != QApplication::focusWidget()) focused->setFocus();
}

void MainWindow::onBrowserCloseRequested() {
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || QCoreApplication::closingDown()) {
    // Ending: the browser goes.
    if (webBrowser) webBrowser->view() ? webBrowser->view()->deleteLater() : webBrowser->deleteLater();
    return;
  }
  showMessage(u"The integrated web browser is attempting to close but this is not allowed.",
              u"Orvane: Trying To Close Browser", 2, u"Browser is not allowed to close.", nullptr);
}

// ---- The automatic refresh ----

bool MainWindow::programIsActiveApplication() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool MainWindow::autoRefreshPreview(QObject* sender, int flags) {
  if (!browserNavigated || engineDialogCount_ != 0 || QApplication::activeModalWidget()) return false;
  RuntimeState* state = appEngineState();
  if (state && state->hasStateFlags(RuntimeState::kSkipPreviewRefresh)) {
    state->clearStateFlags(RuntimeState::kSkipPreviewRefresh);
    return false;
  }
  const EditorSettings* settings = appSettings();
  Document* document = currentDocument();
  if (!settings || !document || (document->flags & Document::kBrowserSource) || !browserShownSetting() ||
      WebBrowserPanelSPX->isHidden() || !previewMode())
    return false;
  if (!(settings->Flags2V45 & EditorSettings::kBrowserAutoRefresh) && !(flags & 0x1)) return false;
  // As a page, the preview refreshes by itself only while its page shows.
  if (!(flags & 0x1) && browserTabDocked() && MainPageControl->currentWidget() != PreviewSheet) return false;
  if (!canPreviewDocument(document, 0x5)) return false;
  if (!programIsActiveApplication()) return false;
  const uint64_t now = currentTickCount();
  if (lastAutoRefreshValid && now - lastAutoRefreshTick < 1000) return false;
  if (webBrowser && webBrowser->isBusy()) return false;
  lastAutoRefreshTick = now;
  lastAutoRefreshValid = true;
  WBRefreshBtnClick(sender);
  return true;
}

void MainWindow::onWebBrowserRefreshTick() {
  if (!programMayAct() || engineDialogCount_ != 0 || QApplication::activeModalWidget()) return;
  autoRefreshPreview(nullptr, 0);
}
