// The main window's answers to the seams the lower layers call up through: the Batch Wizard's
// start, the start-up passes' window steps, and what the documents ask of the
// window (the pages in front, the structure views, the Links page's labels, the documents the
// window owns, the edit views' focus and the documents' change events). Also the wiring these need
// once the controls exist: the Links page's information labels, the remembered editor page and
// the Message Window's close question.
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileIconProvider>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSplitter>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/windowplacement.h"
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/help/helpcommands.h"
#include "editor/tags/tagcommands.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/tabs/tabcommands.h"
#include "platform/registry.h"

namespace {

bool windowMayAct() { return editorApplication && programMayAct(); }

// The least width, in pixels, of a menu-bar item that has one.
constexpr const char* kMenuBarMinWidthProperty = "orvaneMenuBarItemMinWidth";

// The main menu bar's style: an item that has a least width is measured at least that wide. The
// bar measures an item from its text and icon, so the item is found by those among the bar's own.
class MenuBarItemWidths : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* bar = qobject_cast<const QMenuBar*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuBarItem || !bar || !item) return result;
    for (const QAction* action : bar->actions()) {
      const int least = action->property(kMenuBarMinWidthProperty).toInt();
      if (least > 0 && action->text() == item->text && action->icon().cacheKey() == item->icon.cacheKey())
        result.setWidth(std::max(result.width(), least));
    }
    return result;
  }
};

// Asks before the Message Window's own close button closes it while it is locked.
class MessageWindowCloseQuery : public QObject {
 public:
  explicit MessageWindowCloseQuery(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == window_->messageDock &&
        !window_->resultsCommands().confirmCloseMessageWindow()) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  MainWindow* window_;
};

}  // namespace

void MainWindow::setUpSeams() {
  // The editor page last shown is the one a jump to a message brings back.
  connect(MainPageControl, &QTabWidget::currentChanged, this, [this] {
    QWidget* page = MainPageControl->currentWidget();
    if (page == editorsPage || page == VertPreviewSheet || page == HorzPreviewSheet) lastEditorPage = page;
  });
  messageDock->installEventFilter(new MessageWindowCloseQuery(this));
  edit_->connectViews(primaryView, secondaryView);
  setUpViewToggles();
  // The main window answers for the Batch Wizard window it owns.
  setBatchWizardState(this);
}

// ---- The Batch Wizard's start (the queue's and the Welcome dialog's) ----
void MainWindow::showBatchWizard(int flags) { ShowBatchWizard(nullptr, uint8_t(flags)); }

// ---- The start-up passes ----

QIcon MainWindow::helpContentsIcon() const { return help_->HelpContents ? help_->HelpContents->icon() : QIcon(); }

void MainWindow::setMenuBarItemMinWidth(QAction* item, int width) {
  if (!item || !mainMenu) return;
  item->setProperty(kMenuBarMinWidthProperty, width);
  if (!dynamic_cast<MenuBarItemWidths*>(mainMenu->style())) {
    // Owned by the window, which outlives its menu bar.
    auto* style = new MenuBarItemWidths;
    style->setParent(this);
    mainMenu->setStyle(style);
  }
  // The bar measures its items again.
  QActionEvent change(QEvent::ActionChanged, item);
  QCoreApplication::sendEvent(mainMenu, &change);
}

void MainWindow::focusFirstEditView() { setFocusIfAllowed(primaryView); }

void MainWindow::setWindowCaption(const std::u16string& caption) { setCaption(caption.c_str()); }

void MainWindow::minimizeApplication() { showMinimized(); }

int MainWindow::browserPanelDock() const {
  if (!browserDock || browserDock->isFloating()) return 0;
  // In the main page control's own docks the panel is no dock widget of the window.
  if ((BrowserDock && BrowserDock->isAncestorOf(browserDock)) ||
      (PreviewDock && PreviewDock->isAncestorOf(browserDock)))
    return 0;
  switch (dockWidgetArea(browserDock)) {
    case Qt::RightDockWidgetArea: return 1;
    case Qt::BottomDockWidgetArea: return 2;
    default: return 0;
  }
}

void MainWindow::showPreviewSheet(int dock) {
  QWidget* sheet = dock == 1 ? VertPreviewSheet : dock == 2 ? HorzPreviewSheet : nullptr;
  if (sheet && MainPageControl->indexOf(sheet) >= 0) MainPageControl->setCurrentWidget(sheet);
}

void MainWindow::correctSplitters() {
  // The separators between docked panels are Qt's own and keep their width; the bar between the
  // editors and the results window gets its standard thickness.
  if (EditorResultsSplitter) EditorResultsSplitter->setHandleWidth(scaleForDpi(6));
}

void MainWindow::registerLiveSpelling() {
  if (!spellCheckComponent) return;
  for (EditView* view : {primaryView, secondaryView})
    if (view) spellCheckComponent->AddControl(view);
}

void MainWindow::useSystemSmallIcons() {
  if (!SystemImageList || !OpenedListView) return;
  // The desktop's small file icons stand for the system's image list.
  QFileIconProvider provider;
  QList<QIcon> icons;
  for (QAbstractFileIconProvider::IconType type :
       {QAbstractFileIconProvider::File, QAbstractFileIconProvider::Folder, QAbstractFileIconProvider::Drive,
        QAbstractFileIconProvider::Network, QAbstractFileIconProvider::Computer, QAbstractFileIconProvider::Desktop,
        QAbstractFileIconProvider::Trashcan}) {
    const QIcon icon = provider.icon(type);
    if (!icon.isNull()) icons.append(icon);
  }
  if (icons.isEmpty()) return;  // nothing from the desktop: the list stays as it is
  SystemImageList->images = icons;
  setSmallImages(OpenedListView, SystemImageList);
  OpenedListView->setIconSize(SystemImageList->imageSize);
}

// ---- Batch Wizard state ----

void MainWindow::restoreWindow(bool restoreIfMinimized) { restoreMinimizedWindow(windowWidget(), restoreIfMinimized); }

// ---- What the documents ask of the window ----

MainPage MainWindow::mainPageShown() {
  QWidget* page = MainPageControl ? MainPageControl->currentWidget() : nullptr;
  if (page && page == editorsPage) return MainPage::Editors;
  if (page && (page == VertPreviewSheet || page == HorzPreviewSheet)) return MainPage::Preview;
  return MainPage::Other;
}

ResultsPage MainWindow::resultsPageShown() {
  QWidget* page = ResultsPageControl ? ResultsPageControl->currentWidget() : nullptr;
  if (!page) return ResultsPage::Other;
  if (page == MessagesSheet) return ResultsPage::Messages;
  if (page == ErrorsSheet) return ResultsPage::Errors;
  if (page == WarningsSheet) return ResultsPage::Warnings;
  if (page == GroupedSheet) return ResultsPage::Grouped;
  if (page == StylesSheet) return ResultsPage::Styles;
  if (page == AccessibilitySheet) return ResultsPage::Accessibility;
  return ResultsPage::Other;
}

bool MainWindow::resultsPageTabVisible(ResultsPage page) {
  QWidget* sheet = nullptr;
  switch (page) {
    case ResultsPage::Messages: sheet = MessagesSheet; break;
    case ResultsPage::Errors: sheet = ErrorsSheet; break;
    case ResultsPage::Warnings: sheet = WarningsSheet; break;
    case ResultsPage::Grouped: sheet = GroupedSheet; break;
    case ResultsPage::Styles: sheet = StylesSheet; break;
    case ResultsPage::Accessibility: sheet = AccessibilitySheet; break;
    case ResultsPage::Other: return false;
  }
  const int index = ResultsPageControl && sheet ? ResultsPageControl->indexOf(sheet) : -1;
  return index >= 0 && ResultsPageControl->isTabVisible(index);
}

void MainWindow::showEditorPage() {
  if (!MainPageControl) return;
  QWidget* page = MainPageControl->currentWidget();
  if (page == editorsPage || page == VertPreviewSheet || page == HorzPreviewSheet) return;
  QWidget* target = lastEditorPage && MainPageControl->indexOf(lastEditorPage) >= 0 ? lastEditorPage : editorsPage;
  MainPageControl->setCurrentWidget(target);
}

EditView* MainWindow::structureView(int which) {
  return which == 1 ? structurePageView : which == 2 ? structurePanelView : nullptr;
}

bool MainWindow::encodingDescription(int codePage, std::u16string* description) {
  // The list is built on first use.
  if (encodingDescriptions().empty()) fillEncodingDescriptions();
  for (const EncodingDescription& entry : encodingDescriptions()) {
    if (entry.codePage != codePage) continue;
    if (description) *description = entry.description;
    return true;
  }
  return false;
}

void MainWindow::removeEditorMarkers(EditDocument* document) {
  RuntimeState* state = appEngineState();
  if (auto* store = state ? dynamic_cast<EditorMarkerStore*>(state->editorMarkers) : nullptr)
    store->removeByDocument(document);
}

void MainWindow::documentChanged(EditDocument* document) {
  if (!windowMayAct() || !activeEditView_ || !document || activeEditView_->editDocument() != document) return;
  auto* tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  if (tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  Document* current = tabDocument(tabs, -1);
  if (!current) return;
  EditDocument* text = current->editDocument;
  const bool unchanged = !text || !text->modified();
  // Only a change of the modified state concerns the window: the one shown last is the mark.
  if (current->shownModified == (unchanged ? 1 : 0)) return;
  updateDocumentStatusPanels(4, unchanged, text && text->readOnly());
  current->updateModifiedMark();
  updateWindowCaption(0);
  // A placeholder document that gets modified is kept when another one opens beside it.
  if ((current->flags & Document::kPlaceholder) && text && text->modified())
    current->flags &= ~Document::kPlaceholder;
}

void MainWindow::clearTypingRecord() {
  tags_->forgetTyping();
  // The Dynamic Help pane refreshes at its next look, which is asked for now.
  help_->forgetDynamicHelpCaret();
  help_->scheduleDynamicHelp();
}

void MainWindow::viewAfterCommand(EditView* view, int character) { tags_->afterViewCommand(view, character); }

EditDocument* MainWindow::createEditDocument(int setupFlags) { return newEditDocument(nullptr, setupFlags); }

EditDocument* MainWindow::scratchPadDocument(int pad) {
  return pad == 1 ? scratchPadDocument1 : pad == 2 ? scratchPadDocument2 : nullptr;
}

void MainWindow::showUnavailableMessage(int which) {
  if (which != 1) return;
  showMessage(u"There are no messages available.", u"Orvane: No Messages", 2, u"No messages available.", nullptr);
}

EditDocument* MainWindow::resultsMessageDocument() {
  if (!ResultsMessageEditDoc) {
    ResultsMessageEditDoc = new EditDocument(this);
    ResultsMessageEditDoc->setObjectName(QStringLiteral("ResultsMessageEditDoc"));
  }
  return ResultsMessageEditDoc;
}

void MainWindow::tabBarMousePressed(QTabBar* tabs, QMouseEvent* event) {
  if (event) tabs_->closeTabOnMiddleClick(tabs, event->button(), event->position().toPoint());
}

// ---- Window services: the normal window placement, the saved toolbar and panel layout, the edit
//      views' status change ----
// The layout is QMainWindow::saveState under the interface key; locked toolbars are toolbars that
// cannot be moved.

void MainWindow::saveWindowPlacement() {
  RuntimeState* state = appEngineState();
  if (!state || QCoreApplication::closingDown() || !state->startupFinished.load() || !isVisible()) return;
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kFullScreen)) return;
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect bounds = geometry();
  state->normalLeft = bounds.left();
  state->normalTop = bounds.top();
  state->normalWidth = bounds.width();
  state->normalHeight = bounds.height();
  state->normalPlacementValid = 1;
}

void MainWindow::saveInterfaceSettings(int flags) {
  const QList<QToolBar*> bars = findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
  for (QToolBar* bar : bars) bar->setMovable(true);
  Registry registry;
  if (registry.openKey(kInterfaceKey, true)) {
    const QByteArray layout = saveState();
    registry.writeBinaryData(kLayoutValue, std::string_view(layout.constData(), size_t(layout.size())));
  }
  if (flags & 1) return;
  const EditorSettings* settings = appSettings();
  const bool locked = settings && (settings->Flags4 & EditorSettings::kToolbarsLocked);
  for (QToolBar* bar : bars) bar->setMovable(!locked);
}

// The caret moved in the active edit view: the status bar's caret panels follow (not while the
// window is built).
void MainWindow::viewStatusChanged(EditView* sender) {
  RuntimeState* state = appEngineState();
  if (!state || !programMayAct() || state->hasStateFlags(RuntimeState::kStartingUp) || sender != activeEditView_) return;
  updateDocumentStatusPanels(0x10, false, false);
}
