// The integrated browser's panel: its set-up, where it docks (the editor's docks, floating, or as
// the Preview or Browser page of the main page control), showing it when hidden, the F8 items'
// check marks, the pages of the main page control with their modes, the address history, the
// browser's events (status text, title, command state, finished page, close request) and the
// automatic refresh. Its commands are the browser panel commands'.
#include "editor/browserpanel/browserpreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/stringarraystorew.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/windowguards.h"

namespace {

constexpr uint32_t kBrowserShown = 0x100000;  // Flags40

bool windowMayAct() { return editorApplication && programMayAct(); }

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

void BrowserPreview::setUp() {
  MainWindow& w = window_;
  // The page docks hold the panel as their one child.
  for (QWidget* dock : {w.PreviewDock, w.BrowserDock}) {
    if (dock->layout()) continue;
    auto* layout = new QVBoxLayout(dock);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  previousPageIndex = w.MainPageControl->currentIndex();
  connect(w.MainPageControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (mainWindowInstance() == &window_) mainPageChanged(index);
  });

  // The theme's icons are looked up below.
  useDesktopIconTheme();
  // The browser toolbar: Back, Forward, the address box, Stop and Refresh are the window's; the
  // browser panel commands add Go, the source tab and the Options menu with its path mapping.
  QToolBar* bar = w.WBMainPanel->findChild<QToolBar*>();
  bar->setObjectName(QStringLiteral("WBToolbar"));
  bar->setWindowTitle(MainWindow::tr("Browser Toolbar"));
  bar->setIconSize(QSize(16, 16));
  w.WBOpenCombo->setInsertPolicy(QComboBox::NoInsert);
  w.WBOpenCombo->setMaxVisibleItems(20);
  w.WBOpenCombo->setMinimumContentsLength(20);
  const struct {
    QAction* action;
    const char* icon;
  } icons[] = {{w.WBBackBtn, "go-previous"}, {w.WBForwardBtn, "go-next"}, {w.WBStopBtn, "process-stop"},
               {w.WBRefreshBtn, "view-refresh"}};
  for (const auto& entry : icons)
    if (entry.action && QIcon::hasThemeIcon(QString::fromLatin1(entry.icon)))
      entry.action->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.icon)));
  w.browserPanelCommands().makeItems(bar, w.WBStopBtn);

  // The panel's own changes.
  connect(w.browserDock, &QDockWidget::visibilityChanged, this, [this] {
    if (mainWindowInstance() == &window_) browserDockVisibilityChanged();
  });
  connect(w.browserDock, &QDockWidget::dockLocationChanged, this, [this] {
    if (mainWindowInstance() == &window_ && !redockingBrowser) window_.updateInterface(0x100);
  });
  // A floating panel hides while the program is not the active application, when so chosen.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    const EditorSettings* settings = appSettings();
    if (mainWindowInstance() != &window_ || !settings || !BrowserPanelCommands::browserShownSetting() ||
        !window_.browserDock->isFloating())
      return;
    if (!(settings->Flags3 & EditorSettings::kBrowserHiddenWhileInactive)) return;
    redockingBrowser = true;  // not the user's closing: the setting stays
    window_.browserDock->setVisible(state == Qt::ApplicationActive);
    redockingBrowser = false;
  });
  connect(w.browserDock, &QDockWidget::topLevelChanged, this, [this] {
    if (mainWindowInstance() == &window_ && !redockingBrowser) window_.updateInterface(0x100);
  });
}

// ---- Where the panel is ----

BrowserPreview::BrowserSite BrowserPreview::browserPanelSite() const {
  const MainWindow& w = window_;
  if (w.PreviewDock->isAncestorOf(w.browserDock)) return BrowserSite::Preview;
  if (w.BrowserDock->isAncestorOf(w.browserDock)) return BrowserSite::Browser;
  if (w.browserDock->isFloating()) return BrowserSite::Floating;
  switch (w.dockWidgetArea(w.browserDock)) {
    case Qt::LeftDockWidgetArea: return BrowserSite::Left;
    case Qt::RightDockWidgetArea: return BrowserSite::Right;
    case Qt::TopDockWidgetArea: return BrowserSite::Top;
    case Qt::BottomDockWidgetArea: return BrowserSite::Bottom;
    default: return BrowserSite::Floating;
  }
}

bool BrowserPreview::browserTabDocked() const {
  const BrowserSite site = browserPanelSite();
  return site == BrowserSite::Preview || site == BrowserSite::Browser;
}

void BrowserPreview::dockBrowserPanel(BrowserSite site, int size) {
  MainWindow& w = window_;
  QDockWidget* panel = w.browserDock;
  const bool hidden = panel->isHidden();
  redockingBrowser = true;
  QWidget* page = site == BrowserSite::Preview ? w.PreviewDock : site == BrowserSite::Browser ? w.BrowserDock : nullptr;
  const bool inPage = browserTabDocked();
  if (page) {
    if (!page->isAncestorOf(panel)) {
      if (!inPage) w.removeDockWidget(panel);
      // As a page the panel has no title bar of its own: the page's tab names it.
      if (!w.pageTitleBar) w.pageTitleBar = new QWidget(panel);
      panel->setTitleBarWidget(w.pageTitleBar);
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
      if (inPage) w.addDockWidget(Qt::RightDockWidgetArea, panel);
      panel->setFloating(true);
    } else {
      const Qt::DockWidgetArea area = site == BrowserSite::Left    ? Qt::LeftDockWidgetArea
                                      : site == BrowserSite::Right ? Qt::RightDockWidgetArea
                                      : site == BrowserSite::Top   ? Qt::TopDockWidgetArea
                                                                   : Qt::BottomDockWidgetArea;
      panel->setFloating(false);
      w.addDockWidget(area, panel);
      panel->setVisible(!hidden);
      if (size > 0) {
        const bool sides = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        w.resizeDocks({panel}, {size}, sides ? Qt::Horizontal : Qt::Vertical);
      }
    }
  }
  panel->setVisible(!hidden);
  redockingBrowser = false;
  w.updateInterface(0x100);
}

void BrowserPreview::maximizeWebBrowserPanel() {
  MainWindow& w = window_;
  QDockWidget* browserDock = w.browserDock;
  if (!browserDock || browserTabDocked() || browserDock->isHidden()) return;
  if (browserDock->isFloating()) return;  // a floating window keeps the size it has
  // Docked: the panel takes its dock's whole length; the other panels there keep only their least.
  const Qt::DockWidgetArea area = w.dockWidgetArea(browserDock);
  const bool sides = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
  QList<QDockWidget*> panels;
  QList<int> sizes;
  for (QDockWidget* dock : w.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (dock->isHidden() || dock->isFloating() || w.dockWidgetArea(dock) != area) continue;
    panels.append(dock);
    sizes.append(dock == browserDock ? (sides ? w.height() : w.width()) : 1);
  }
  if (panels.size() > 1) w.resizeDocks(panels, sizes, sides ? Qt::Vertical : Qt::Horizontal);
}

void BrowserPreview::quickDock(BrowserSite site) {
  const QRect client = window_.contentsRect();
  int size = 0;
  if (site == BrowserSite::Bottom) size = int((client.height() - window_.ResultsPanel->height()) * 0.5);
  if (site == BrowserSite::Left || site == BrowserSite::Right) size = int(client.width() * 0.45);
  dockBrowserPanel(site, size);
  window_.maximizeWebBrowserPanel();
  RuntimeState::postCommand(appEngineState(), u"-MaximizeWebBrowserPanelSPX", 0);
}

// ---- Showing and hiding ----

void BrowserPreview::updateBrowserViewChecks() {
  MainWindow& w = window_;
  EditorSettings* settings = appSettings();
  if (!settings || !w.browserDock) return;
  bool shown = settings->Flags40 & 0x100000;
  if (shown) {
    const bool inBrowserSheet = w.BrowserDock && w.BrowserDock->isAncestorOf(w.browserDock);
    const bool inPreviewSheet = w.PreviewDock && w.PreviewDock->isAncestorOf(w.browserDock);
    QWidget* page = w.MainPageControl->currentWidget();
    if (inBrowserSheet) shown = page == w.BrowserSheet;
    else if (inPreviewSheet) shown = page == w.PreviewSheet;
  }
  for (QAction* item : {w.browserPanelCommands().ViewWebBrowser, w.browserPanelCommands().ViewBrowserBtn})
    if (item) {
      item->setCheckable(true);
      item->setChecked(shown);
    }
}

void BrowserPreview::browserDockVisibilityChanged() {
  EditorSettings* settings = appSettings();
  // Hidden by its own close button: the setting follows, so F8 shows it again.
  if (redockingBrowser || !settings || !windowMayAct() || !(settings->Flags40 & kBrowserShown)) return;
  if (!window_.browserDock->isHidden()) return;
  settings->Flags40 &= ~kBrowserShown;
  updateWebBrowserPanel(0);
  updateBrowserViewChecks();
}

bool BrowserPreview::showBrowserIfHidden(int flags) {
  EditorSettings* settings = appSettings();
  if (!settings || !windowMayAct() || (settings->Flags40 & kBrowserShown)) return false;
  if (flags & 0x1) BrowserPanelCommands::setPreviewMode(true);
  settings->Flags40 |= kBrowserShown;
  updateWebBrowserPanel(0);
  if (flags & 0x2) {
    window_.setStatusBarText(BrowserPanelCommands::previewMode()
                                 ? u"The browser is in preview mode; change to browse mode to browse the Internet "
                                   u"while checking the source."
                                 : u"The browser is in browse mode; change to preview mode to preview the current "
                                   u"document.",
                             8);
  }
  return true;
}

// ---- The main page control's pages ----

void BrowserPreview::moveEditorsTo(QWidget* page) {
  for (QWidget* widget : {static_cast<QWidget*>(window_.viewsSplitter), window_.SearchPanelMain})
    moveIntoLayout(widget, page);
}

void BrowserPreview::mainPageChanged(int index) {
  MainWindow& w = window_;
  QWidget* page = w.MainPageControl->widget(index);
  QWidget* previous = w.MainPageControl->widget(previousPageIndex);
  previousPageIndex = index;
  EditorSettings* settings = appSettings();
  if (!started() || !settings || !page) {
    updateBrowserViewChecks();
    return;
  }
  // The Preview and Browser pages take the panel as they come forward; the interface refresh the
  // docking starts must not send the page back before the panel is marked shown below.
  QScopedValueRollback<bool> coming(pageComing, true);
  if (page == w.PreviewSheet) dockBrowserPanel(BrowserSite::Preview, 0);
  if (page == w.BrowserSheet) dockBrowserPanel(BrowserSite::Browser, 0);
  const bool shown = settings->Flags40 & kBrowserShown;
  if (page == w.editorsPage) {
    const BrowserSite site = browserPanelSite();
    if (shown && ((previous == w.HorzPreviewSheet && site == BrowserSite::Bottom) ||
                  (previous == w.VertPreviewSheet && site == BrowserSite::Right)) &&
        windowMayAct()) {
      settings->Flags40 &= ~kBrowserShown;
      updateWebBrowserPanel(0);
    }
    moveEditorsTo(w.editorsPage);
    setFocusIfAllowed(w.activeEditView_);
    w.lastEditorPage = w.editorsPage;
  } else if (page == w.PreviewSheet) {
    if (!shown) {
      if (windowMayAct()) {
        BrowserPanelCommands::setPreviewMode(true);
        settings->Flags40 |= kBrowserShown;
        updateWebBrowserPanel(0);
      }
    } else if (BrowserPanelCommands::previewMode()) {
      autoRefreshPreview(nullptr, 1);
    } else {
      BrowserPanelCommands::setPreviewMode(true);
      updateBrowserNavCaptions();
      w.updatePreview(nullptr, 0xf);
    }
  } else if (page == w.BrowserSheet) {
    if (!shown) {
      BrowserPanelCommands::setPreviewMode(false);
      if (windowMayAct()) {
        settings->Flags40 |= kBrowserShown;
        updateWebBrowserPanel(0);
      }
    } else if (!BrowserPanelCommands::previewMode()) {
      autoRefreshPreview(nullptr, 1);
    } else {
      BrowserPanelCommands::setPreviewMode(false);
      updateBrowserNavCaptions();
    }
  } else if (page == w.VertPreviewSheet || page == w.HorzPreviewSheet) {
    w.lastEditorPage = page;
    moveEditorsTo(page);
    const QRect client = w.contentsRect();
    if (page == w.VertPreviewSheet)
      dockBrowserPanel(BrowserSite::Right, int(client.width() * 0.45));
    else
      dockBrowserPanel(BrowserSite::Bottom, int((client.height() - w.ResultsPanel->height()) * 0.5));
    w.maximizeWebBrowserPanel();
    RuntimeState::postCommand(appEngineState(), u"-MaximizeWebBrowserPanelSPX", 0);
    const bool showed = showBrowserIfHidden(3);
    setFocusIfAllowed(w.activeEditView_);
    if (!showed && BrowserPanelCommands::previewMode()) autoRefreshPreview(nullptr, 1);
  }
  updateBrowserViewChecks();
  // A Browser page whose panel could not be shown goes back to the editors now.
  pageComing = false;
  if (page == w.BrowserSheet) w.updateInterface(0x100);
}

// ---- The address box and its history ----

bool BrowserPreview::addBrowserHistoryEntry(const std::u16string& address) {
  EditorSettings* settings = appSettings();
  return settings && settings->OpenInWebBrowser.addStringEx2(address.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                                             StringArrayStoreW::kAddRemoveDuplicates);
}

// ---- The browser's events ----

void BrowserPreview::onBrowserStatusTextChange(const QString& text) {
  if (!windowMayAct() || !BrowserPanelCommands::browserShownSetting()) return;
  if (window_.browserDock->isFloating())
    window_.WBStatusBar->showMessage(text);
  else
    window_.setStatusBarText(text.toStdU16String().c_str(), 0);
}

void BrowserPreview::onBrowserTitleChange(const QString& title) {
  if (!windowMayAct() || !BrowserPanelCommands::browserShownSetting()) return;
  window_.browserDock->setWindowTitle(title.isEmpty() ? MainWindow::tr("Web Browser Window")
                                                      : title + QStringLiteral(" - ") +
                                                            QString::fromUtf16(MainWindow::kDefaultCaption));
}

void BrowserPreview::onBrowserCommandStateChange() {
  if (!webBrowser) return;
  QAction* back = window_.WBBackBtn;
  QAction* forward = window_.WBForwardBtn;
  if (BrowserPanelCommands::previewMode()) {
    // Preview mode steps through the documents, whatever the browser's own history says.
    if (back) back->setEnabled(true);
    if (forward) forward->setEnabled(true);
  } else {
    if (back) back->setEnabled(webBrowser->canGoBack());
    if (forward) forward->setEnabled(webBrowser->canGoForward());
  }
  if (QAction* stop = window_.WBStopBtn) stop->setEnabled(webBrowser->isBusy());
  // A page that was busy when it reported its end (or that ended without reporting it, as a stopped
  // load does) has its source taken now that the browser is idle, after this signal's handlers.
  if (sourcePending && !webBrowser->isBusy() && webBrowser->isPageComplete()) {
    QTimer::singleShot(0, this, [this] {
      if (sourcePending && webBrowser) window_.copyPageSource(webBrowser, 1);
    });
  }
  // A preview asked for while the browser was busy goes to its address now that it is idle.
  if (previewPending && !webBrowser->isBusy() && webBrowser->isPageComplete()) showPendingPreviewLater();
}

void BrowserPreview::onBrowserDocumentComplete() {
  // Loading a page does not take the focus from where the user works.
  QPointer<QWidget> focused = QApplication::focusWidget();
  window_.copyPageSource(webBrowser, 1);
  if (focused && focused != QApplication::focusWidget()) focused->setFocus();
  if (previewPending) showPendingPreviewLater();
}

void BrowserPreview::onBrowserCloseRequested() {
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || QCoreApplication::closingDown()) {
    // Ending: the browser goes.
    if (webBrowser) webBrowser->view() ? webBrowser->view()->deleteLater() : webBrowser->deleteLater();
    return;
  }
  window_.showMessage(u"The integrated web browser is attempting to close but this is not allowed.",
                      u"Orvane: Trying To Close Browser", 2, u"Browser is not allowed to close.", nullptr);
}

// ---- The automatic refresh ----

bool BrowserPreview::programIsActiveApplication() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool BrowserPreview::autoRefreshPreview(QObject* sender, int flags) {
  if (!browserNavigated || window_.engineDialogCount() != 0 || QApplication::activeModalWidget()) return false;
  RuntimeState* state = appEngineState();
  if (state && state->hasStateFlags(RuntimeState::kSkipPreviewRefresh)) {
    state->clearStateFlags(RuntimeState::kSkipPreviewRefresh);
    return false;
  }
  const EditorSettings* settings = appSettings();
  Document* document = window_.currentDocument();
  if (!settings || !document || (document->flags & Document::kBrowserSource) ||
      !BrowserPanelCommands::browserShownSetting() || window_.browserDock->isHidden() ||
      !BrowserPanelCommands::previewMode())
    return false;
  if (!(settings->Flags2V45 & EditorSettings::kBrowserAutoRefresh) && !(flags & 0x1)) return false;
  // As a page, the preview refreshes by itself only while its page shows.
  if (!(flags & 0x1) && browserTabDocked() && window_.MainPageControl->currentWidget() != window_.PreviewSheet)
    return false;
  if (!canPreviewDocument(document, 0x5)) return false;
  if (!window_.programIsActiveApplication()) return false;
  const uint64_t now = StatusText::tickCount();
  if (lastAutoRefreshValid && now - lastAutoRefreshTick < 1000) return false;
  if (webBrowser && webBrowser->isBusy()) return false;
  lastAutoRefreshTick = now;
  lastAutoRefreshValid = true;
  reloadBrowserPage(sender);
  return true;
}

void BrowserPreview::onWebBrowserRefreshTick() {
  if (!programMayAct() || window_.engineDialogCount() != 0 || QApplication::activeModalWidget()) return;
  autoRefreshPreview(nullptr, 0);
}
