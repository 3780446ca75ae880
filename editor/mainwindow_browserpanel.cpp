// The integrated browser's panel: its set-up, where it docks (the editor's docks, floating, or as
// the Preview or Browser page of the main page control), showing it when hidden, the pages of the
// main page control with their modes, the address history, the browser's events (status text,
// title, command state, finished page, close request) and the automatic refresh. Its commands
// are the browser panel commands'.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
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

namespace {

constexpr uint32_t kBrowserShown = 0x100000;  // Flags40

bool started() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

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

void MainWindow::setUpBrowserPanel() {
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
  // The browser toolbar: Back, Forward, the address box, Stop and Refresh are the window's; the
  // browser panel commands add Go, the source tab and the Options menu with its path mapping.
  QToolBar* bar = WBMainPanel->findChild<QToolBar*>();
  bar->setObjectName(QStringLiteral("WBToolbar"));
  bar->setWindowTitle(tr("Browser Toolbar"));
  bar->setIconSize(QSize(16, 16));
  WBOpenCombo->setInsertPolicy(QComboBox::NoInsert);
  WBOpenCombo->setMaxVisibleItems(20);
  WBOpenCombo->setMinimumContentsLength(20);
  const struct {
    QAction* action;
    const char* icon;
  } icons[] = {{WBBackBtn, "go-previous"}, {WBForwardBtn, "go-next"}, {WBStopBtn, "process-stop"},
               {WBRefreshBtn, "view-refresh"}};
  for (const auto& entry : icons)
    if (entry.action && QIcon::hasThemeIcon(QString::fromLatin1(entry.icon)))
      entry.action->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.icon)));
  browserPanel_->makeItems(bar, WBStopBtn);

  // The panel's own changes.
  connect(browserDock, &QDockWidget::visibilityChanged, this, [this] {
    if (mainWindowInstance() == this) browserDockVisibilityChanged();
  });
  connect(browserDock, &QDockWidget::dockLocationChanged, this, [this] {
    if (mainWindowInstance() == this && !redockingBrowser) updateInterface(0x100);
  });
  // A floating panel hides while the program is not the active application, when so chosen.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    const EditorSettings* settings = appSettings();
    if (mainWindowInstance() != this || !settings || !BrowserPanelCommands::browserShownSetting() ||
        !browserDock->isFloating())
      return;
    if (!(settings->Flags3 & EditorSettings::kBrowserHiddenWhileInactive)) return;
    redockingBrowser = true;  // not the user's closing: the setting stays
    browserDock->setVisible(state == Qt::ApplicationActive);
    redockingBrowser = false;
  });
  connect(browserDock, &QDockWidget::topLevelChanged, this, [this] {
    if (mainWindowInstance() == this && !redockingBrowser) updateInterface(0x100);
  });
}

// ---- Where the panel is ----

MainWindow::BrowserSite MainWindow::browserPanelSite() const {
  if (PreviewDock->isAncestorOf(browserDock)) return BrowserSite::Preview;
  if (BrowserDock->isAncestorOf(browserDock)) return BrowserSite::Browser;
  if (browserDock->isFloating()) return BrowserSite::Floating;
  switch (dockWidgetArea(browserDock)) {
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
  QDockWidget* panel = browserDock;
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
  if (!browserDock || browserTabDocked() || browserDock->isHidden()) return;
  if (browserDock->isFloating()) return;  // a floating window keeps the size it has
  // Docked: the panel takes its dock's whole length; the other panels there keep only their least.
  const Qt::DockWidgetArea area = dockWidgetArea(browserDock);
  const bool sides = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
  QList<QDockWidget*> panels;
  QList<int> sizes;
  for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (dock->isHidden() || dock->isFloating() || dockWidgetArea(dock) != area) continue;
    panels.append(dock);
    sizes.append(dock == browserDock ? (sides ? height() : width()) : 1);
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

void MainWindow::browserDockVisibilityChanged() {
  EditorSettings* settings = appSettings();
  // Hidden by its own close button: the setting follows, so F8 shows it again.
  if (redockingBrowser || !settings || !windowMayAct() || !(settings->Flags40 & kBrowserShown)) return;
  if (!browserDock->isHidden()) return;
  settings->Flags40 &= ~kBrowserShown;
  updateWebBrowserPanel(0);
  updateBrowserViewChecks();
}

bool MainWindow::showBrowserIfHidden(int flags) {
  EditorSettings* settings = appSettings();
  if (!settings || !windowMayAct() || (settings->Flags40 & kBrowserShown)) return false;
  if (flags & 0x1) BrowserPanelCommands::setPreviewMode(true);
  settings->Flags40 |= kBrowserShown;
  updateWebBrowserPanel(0);
  if (flags & 0x2) {
    setStatusBarText(BrowserPanelCommands::previewMode()
                         ? u"The browser is in preview mode; change to browse mode to browse the Internet "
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
        BrowserPanelCommands::setPreviewMode(true);
        settings->Flags40 |= kBrowserShown;
        updateWebBrowserPanel(0);
      }
    } else if (BrowserPanelCommands::previewMode()) {
      autoRefreshPreview(nullptr, 1);
    } else {
      BrowserPanelCommands::setPreviewMode(true);
      updateBrowserNavCaptions();
      updatePreview(nullptr, 0xf);
    }
  } else if (page == BrowserSheet) {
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
    if (!showed && BrowserPanelCommands::previewMode()) autoRefreshPreview(nullptr, 1);
  }
  updateBrowserViewChecks();
  // A Browser page whose panel could not be shown goes back to the editors now.
  pageComing = false;
  if (page == BrowserSheet) updateInterface(0x100);
}

// ---- The address box and its history ----

bool MainWindow::addBrowserHistoryEntry(const std::u16string& address) {
  EditorSettings* settings = appSettings();
  return settings && settings->OpenInWebBrowser.addStringEx2(address.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                                             StringArrayStoreW::kAddRemoveDuplicates);
}

// ---- The browser's events ----

void MainWindow::onBrowserStatusTextChange(const QString& text) {
  if (!windowMayAct() || !BrowserPanelCommands::browserShownSetting()) return;
  if (browserDock->isFloating())
    WBStatusBar->showMessage(text);
  else
    setStatusBarText(text.toStdU16String().c_str(), 0);
}

void MainWindow::onBrowserTitleChange(const QString& title) {
  if (!windowMayAct() || !BrowserPanelCommands::browserShownSetting()) return;
  browserDock->setWindowTitle(title.isEmpty()
                                  ? tr("Web Browser Window")
                                  : title + QStringLiteral(" - ") + QString::fromUtf16(kDefaultCaption));
}

void MainWindow::onBrowserCommandStateChange() {
  if (!webBrowser) return;
  if (BrowserPanelCommands::previewMode()) {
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
  if (!settings || !document || (document->flags & Document::kBrowserSource) ||
      !BrowserPanelCommands::browserShownSetting() || browserDock->isHidden() ||
      !BrowserPanelCommands::previewMode())
    return false;
  if (!(settings->Flags2V45 & EditorSettings::kBrowserAutoRefresh) && !(flags & 0x1)) return false;
  // As a page, the preview refreshes by itself only while its page shows.
  if (!(flags & 0x1) && browserTabDocked() && MainPageControl->currentWidget() != PreviewSheet) return false;
  if (!canPreviewDocument(document, 0x5)) return false;
  if (!programIsActiveApplication()) return false;
  const uint64_t now = StatusText::tickCount();
  if (lastAutoRefreshValid && now - lastAutoRefreshTick < 1000) return false;
  if (webBrowser && webBrowser->isBusy()) return false;
  lastAutoRefreshTick = now;
  lastAutoRefreshValid = true;
  reloadBrowserPage(sender);
  return true;
}

void MainWindow::onWebBrowserRefreshTick() {
  if (!programMayAct() || engineDialogCount_ != 0 || QApplication::activeModalWidget()) return;
  autoRefreshPreview(nullptr, 0);
}
