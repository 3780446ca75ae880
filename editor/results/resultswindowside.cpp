// The results window's pages as the window wires them (which optional pages are shown, their
// toggles, the page changes, the pop-up menus and the Message Window are the results commands'):
// the page control's close button, the other families' items handed to the results pop-up menus,
// and clicks in a structure view. Also small services placed beside it: the normal window
// placement, the saved toolbar and panel layout, the edit views' status change, Tools Options and
// the JSLint switch.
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
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/edit/editcommands.h"
#include "editor/links/linkcommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "editor/validation/validationcommands.h"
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
  ResultsCloseButton = new QToolButton(ResultsPageControl);
  ResultsCloseButton->setObjectName(QStringLiteral("ResultsCloseButton"));
  ResultsCloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  ResultsCloseButton->setAutoRaise(true);
  ResultsCloseButton->setToolTip(tr("Hide Results Window"));
  ResultsPageControl->setCornerWidget(ResultsCloseButton, Qt::TopRightCorner);
  connect(ResultsCloseButton, &QToolButton::clicked, results_, &ResultsCommands::closeResultsWindowIfShown);

  // The pages' toggles, the tabs' pop-up's items, Clear Results and the Message Window's item (made
  // in the View menu's Windows part), the page changes and the column clicks.
  results_->makePageItems(ResultsTabsPopup, findChild<QAction*>(QStringLiteral("ViewMessage")));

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
  item(&ToolsToolsOptions, "ToolsToolsOptions", tr("Tools &Options..."), ToolsMenu, [this] { openEngineToolOptions(); });
  item(&OptionsEnableJSLint, "OptionsEnableJSLint", tr("Enable &JSLint Messages"), OptionsMenu,
       [this] { toggleJavaScriptLint(); });
  OptionsEnableJSLint->setCheckable(true);
  for (EditView* view : {structurePageView, structurePanelView})
    view->viewport()->installEventFilter(new StructureClickFilter(this, view));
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

// ---- The results pop-up menus ----

void MainWindow::buildResultsPopupMenu() {
  auto existing = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
  ResultsPopupParts parts;
  parts.validate = validation_->ResultsPopupValidateHTML;
  parts.hideResultsWindow = validation_->HideResultsWindow;
  parts.checkLinks = links_->ResultsPopupCheckLinks;
  parts.stopCheckingLinks = links_->ResultsPopupStopCheckingLinks;
  parts.linksColumns = links_->LinksColumns;
  parts.resetLinkCache = existing("ResultsPopupResetLinkCache");
  parts.networkOptions = links_->ResultsPopupNetworkOptions;
  parts.exportLinksAll = save_->ResultsPopupExportLinksAll;
  parts.exportLinksBad = save_->ResultsPopupExportLinksBad;
  parts.exportLinksCsvAll = save_->ResultsPopupExportLinksCSVAll;
  parts.copyToClipboard = save_->ResultsPopupCopyToClipboard;
  parts.saveToFile = save_->ResultsPopupSaveToFile;
  parts.otherOptions = findChild<QMenu*>(QStringLiteral("ResultsPopupOptions"));
  parts.selectText = existing("ResultsPopupOptionsSelectText");
  parts.singleClickFocus = existing("ResultsPopupOptionsSingleClickFocus");
  parts.moreOptions = existing("SpTBXItem9");
  parts.refreshView = existing("ResultsListRefresh");
  parts.copy = edit_->EditCopy;
  parts.browser = browserPanel_->ViewBrowserBtn;
  results_->makePopupMenus(parts);
  // The submenu the Validate items' family made for Hide Results Window has no place now.
  if (QMenu* old = findChild<QMenu*>(QStringLiteral("ResultsPopupOtherOptions"))) {
    for (QAction* item : old->actions()) old->removeAction(item);
    old->deleteLater();
  }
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

void MainWindow::openEngineToolOptions() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(ownerWindow(), 8);
}

void MainWindow::toggleJavaScriptLint() {
  RuntimeState* state = appEngineState();
  const int32_t handle = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
  if (QEL.QELSetFlag) QEL.QELSetFlag(handle, 1037, 1, OptionsEnableJSLint->isChecked() ? 1 : 0);
}
