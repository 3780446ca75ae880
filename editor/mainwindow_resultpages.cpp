// The results window's pages and the Message Window: which optional pages are shown (their
// toggles are the results commands'), what a change of page fills (the scratch pads are
// loaded on first use), hiding the whole window (F9 and the tab strip's close button), Clear
// Results, column clicks, clicks in a structure view, and the lock that keeps the Message Window
// open. Also small services placed beside it: the normal window placement, the saved toolbar and
// panel layout, the edit views' status change, Tools Options and the JSLint switch.
//
// The close button is a corner button of the page control: it hides the results window, never a
// page. The layout is QMainWindow::saveState under the interface key; locked toolbars are
// toolbars that cannot be moved.
#include <QAction>
#include <QDockWidget>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "platform/registry.h"

namespace {

bool startupFinished() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

bool underConstruction() {
  RuntimeState* state = appEngineState();
  return state && state->hasStateFlags(RuntimeState::kStartingUp);
}

// The optional pages and the bits of the settings that show them, in their order.
struct PageBit {
  QWidget* MainWindow::*sheet;
  uint32_t EditorSettings::*word;
  uint32_t bit;
};
const PageBit kPages[] = {
    {&MainWindow::WarningsSheet, &EditorSettings::Flags5, 0x200000},
    {&MainWindow::LineSheet, &EditorSettings::Flags4, 0x200},
    {&MainWindow::GroupedSheet, &EditorSettings::Flags3, 0x200000},
    {&MainWindow::AccessibilitySheet, &EditorSettings::Flags3, 0x100000},
    {&MainWindow::StylesSheet, &EditorSettings::Flags3, 0x80000},
    {&MainWindow::LinksSheet, &EditorSettings::Flags3, 0x40000},
    {&MainWindow::StructureSheet, &EditorSettings::Flags3, 0x20000},
    {&MainWindow::ScratchSheet, &EditorSettings::Flags3, 0x10000},
};

// Mouse-up in a structure view's text area, handed to the window with the view as sender.
class StructureClickFilter : public QObject {
 public:
  StructureClickFilter(MainWindow* form, EditView* view) : QObject(view), window_(form), view_(view) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease)
      window_->structureViewMouseUp(view_, static_cast<QMouseEvent*>(event)->modifiers());
    return false;
  }

 private:
  MainWindow* window_;
  EditView* view_;
};

}  // namespace

// ---- Wiring ----

void MainWindow::setUpResultsPages() {
  results_->makeItems();
  connect(ResultsPageControl, &QTabWidget::currentChanged, this, [this] { ResultsPageControlChange(); });
  ResultsCloseButton = new QToolButton(ResultsPageControl);
  ResultsCloseButton->setObjectName(QStringLiteral("ResultsCloseButton"));
  ResultsCloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  ResultsCloseButton->setAutoRaise(true);
  ResultsCloseButton->setToolTip(tr("Hide Results Window"));
  ResultsPageControl->setCornerWidget(ResultsCloseButton, Qt::TopRightCorner);
  connect(ResultsCloseButton, &QToolButton::clicked, this, [this] { ResultsPageControlClose(); });

  for (QTreeWidget* list : {ResultsListView, ResultsErrorsListView, ResultsWarningsListView}) {
    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this,
            [this, list](int column) { ResultsListViewColumnClick(list, column); });
  }
  TagCountListView->header()->setSectionsClickable(true);
  connect(TagCountListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { TagCountListViewColumnClick(column); });

  // The pages submenu, in the View menu's Windows part and as "&Tabs" of the tabs pop-up.
  results_->makePageItems();
  QAction* hide = ResultsTabsPopup->addAction(tr("&Hide Results Window"));
  hide->setObjectName(QStringLiteral("ResultsTabPopupHideResultsWindow"));
  hide->setShortcut(QKeySequence(Qt::Key_F9));
  hide->setShortcutContext(Qt::WidgetShortcut);
  connect(hide, &QAction::triggered, this, [this] { ResultsTabPopupHideResultsWindowClick(); });
  QMenu* tabs = ResultsTabsPopup->addMenu(tr("&Tabs"));
  tabs->setObjectName(QStringLiteral("ResultsTabPopupTabs"));
  tabs->addActions(results_->ViewWindowsResultsWindowTabs->actions());
  connect(tabs, &QMenu::aboutToShow, results_, &ResultsCommands::updatePageChecks);

  // An item another command family already placed in its menu keeps its place and gets the handler.
  auto item = [this](QAction** field, const char* name, const QString& caption, QMenu* menu, auto handler) {
    *field = findChild<QAction*>(QString::fromLatin1(name));
    if (!*field) {
      *field = new QAction(caption, this);
      (*field)->setObjectName(QString::fromLatin1(name));
      if (menu) menu->addAction(*field);
    }
    connect(*field, &QAction::triggered, this, handler);
  };
  item(&ViewMessage, "ViewMessage", tr("&Message"), ViewMenu, [this] { ViewMessageClick(); });
  item(&ResultsListClear, "ResultsListClear", tr("&Clear Results"), popupMenu(PopupMenu::Results),
       [this] { ResultsListClearClick(); });
  item(&ToolsToolsOptions, "ToolsToolsOptions", tr("Tools &Options..."), ToolsMenu, [this] { ToolsToolsOptionsClick(); });
  item(&OptionsEnableJSLint, "OptionsEnableJSLint", tr("Enable &JSLint Messages"), OptionsMenu,
       [this] { OptionsEnableJSLintClick(); });
  OptionsEnableJSLint->setCheckable(true);
  for (EditView* view : {structurePageView, structurePanelView})
    view->viewport()->installEventFilter(new StructureClickFilter(this, view));
}

// ---- Page visibility ----

void MainWindow::updateResultsTabVisibility() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  bool switchAway = false;
  for (const PageBit& page : kPages) {
    QWidget* sheet = this->*page.sheet;
    const int index = ResultsPageControl->indexOf(sheet);
    if (index < 0) continue;
    const bool shown = (settings->*page.word & page.bit) != 0;
    if (!shown && ResultsPageControl->currentWidget() == sheet) switchAway = true;
    ResultsPageControl->setTabVisible(index, shown);
  }
  if (switchAway) ResultsPageControl->setCurrentWidget(MessagesSheet);
}

// ---- Page change ----

void MainWindow::ResultsPageControlChange() {
  if (underConstruction()) return;
  RuntimeState* state = appEngineState();
  if (ResultsPageControl->currentWidget() == ScratchSheet && state &&
      !state->hasStateFlags(RuntimeState::kScratchPadsLoaded)) {
    state->setStateFlags(RuntimeState::kScratchPadsLoaded);
    const EditorOptionsRecord* options = appEditorOptions();
    if (options && (options->Flags40 & EditorOptionsRecord::kLoadScratchPads)) {
      setupEditDocument(scratchPadDocument1, kViewScratchPad1);
      setupEditDocument(scratchPadDocument2, kViewScratchPad2);
      applyEditViewSettings(scratchPadView1, kViewScratchPad1);
      applyEditViewSettings(scratchPadView2, kViewScratchPad2);
      const StrStoreW* names[] = {&options->ScratchPad1File, &options->ScratchPad2File};
      EditDocument* pads[] = {scratchPadDocument1, scratchPadDocument2};
      for (int i = 0; i < 2; ++i) {
        if (names[i]->isEmpty()) continue;  // an empty name loads nothing
        StrStoreW error(0, size_t(0));
        DocumentLoadRequest request;
        request.document = pads[i];
        request.requestedCodePage = -1;
        request.errorText = &error;
        request.fileName = names[i]->toU16String();
        loadDocumentFromFile(request);
      }
    }
    const int limit = documentSettings().EditorMaxLineLengthToParse;
    for (EditDocument* pad : {scratchPadDocument1, scratchPadDocument2}) pad->setMaxLineLengthToParse(limit);
  }
  if (Document* document = currentDocument()) document->updateResultViews(0x11);
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags2V45 & 0x200)) setFocusIfAllowed(activeEditView_);
  if (ResultsPageControl->currentWidget() == LinksSheet && ++linksPageActivations == 3 && settings)
    showTip(u"Double-click on a link in the 'Links' tab to search for the link in the document.",
            &appSettings()->TipFlags, 0x1);
}

// ---- Hiding, clearing, sorting ----

void MainWindow::ResultsTabPopupHideResultsWindowClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags40 &= ~EditorSettings::kResultsWindow;
  applyViewSettings(0);
  refreshResultsForDocument(nullptr, 0, 0);
  // Message lines may be coloured only while the results window is shown.
  updateInterface(0x80);
}

void MainWindow::ResultsPageControlClose() {
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kResultsWindow)) ResultsTabPopupHideResultsWindowClick();
}

void MainWindow::ResultsListClearClick() {
  if (Document* document = currentDocument()) document->clearResultViews(3);
  setFocusIfAllowed(activeEditView_);
}

void MainWindow::ResultsListViewColumnClick(QTreeWidget* list, int column) {
  if (Document* document = currentDocument()) document->setMessagesSortColumn(list, column, 1);
}

void MainWindow::TagCountListViewColumnClick(int column) {
  if (Document* document = currentDocument()) document->setTagCountSortColumn(column, 1);
}

// ---- Structure views ----

void MainWindow::structureViewMouseUp(QObject* sender, Qt::KeyboardModifiers modifiers) {
  auto* view = qobject_cast<EditView*>(sender);
  if (!view || !activeEditView_) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const int line = editGetCurrentLine(view);
  const int offset = view->cursorOffset();
  Document* document = currentDocument();
  if (!document || line < 0) return;
  const int sourceLine = document->getMessageValue(line, 1);
  const int sourceColumn = document->getMessageValue(line, 2);
  if (sourceLine <= 0) return;
  const EditorSettings* settings = appSettings();
  const bool plainClickFocuses = settings && (settings->Flags5 & 0x200);
  const bool ctrl = modifiers & Qt::ControlModifier;
  editGoToLine(activeEditView_, sourceLine - 1, sourceColumn - 1, plainClickFocuses != ctrl ? 1 : 5);
  addEditorPositionMarker(view, offset, 0x8000);
}

// ---- The Message Window ----

bool MainWindow::confirmCloseMessageWindow() {
  EditorSettings* settings = appSettings();
  if (!messageDock->isVisible() || !settings || !(settings->Flags3 & 0x800)) return true;
  MessageBoxRequest request;
  request.setExpandedText(
      u"The Message Window displays the full text of the currently selected validator message. Note that it can also "
      u"be docked, undocked, and moved.",
      0);
  request.verificationText = new StrStoreW(u"Disable the lock and close the Message Window");
  showMessage(u"The Message Window is important and is locked (cannot be closed) when the option to always show it "
              u"is enabled (which it is now).",
              u"Orvane: Can't Close", 2, u"Can't close the Message Window.", &request);
  const bool ticked = request.verifyState & 1;
  destroyMessageBoxRequest(&request);
  if (!ticked) return false;
  settings->Flags3 &= ~0x800u;
  return true;
}

void MainWindow::ViewMessageClick() {
  if (!startupFinished()) return;
  EditorSettings* settings = appSettings();
  if (!settings || !confirmCloseMessageWindow()) return;
  settings->Flags3 ^= EditorSettings::kMessageWindow;
  applyViewSettings(0);
}

// ---- Window services ----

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

void MainWindow::viewStatusChanged(EditView* sender) { editStatusChanged(sender, true, false); }

void MainWindow::editStatusChanged(EditView* sender, bool cursor, bool viewSettings) {
  RuntimeState* state = appEngineState();
  if (!state || !programMayAct() || underConstruction() || sender != activeEditView_) return;
  const int parts = (cursor ? 0x10 : 0) | (viewSettings ? 8 : 0);
  if (parts) updateDocumentStatusPanels(parts, false, false);
}

void MainWindow::ToolsToolsOptionsClick() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(ownerWindow(), 8);
}

void MainWindow::OptionsEnableJSLintClick() {
  RuntimeState* state = appEngineState();
  const int32_t handle = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
  if (QEL.QELSetFlag) QEL.QELSetFlag(handle, 1037, 1, OptionsEnableJSLint->isChecked() ? 1 : 0);
}
