// The results window as the main window holds it: its pages as the window wires them (which
// optional pages are shown, their toggles, the page changes, the pop-up menus and the Message
// Window are the results commands'): the page control's close button, the other families' items
// handed to the results pop-up menus, and clicks in a structure view; the pages, captions and
// images as the documents reach them; the results area's showing; and the edit views' line colours.
//
// The close button is a corner button of the page control: it hides the results window, never a
// page.
//
// A position marker of the editor (a jump's target, a structure line clicked) wins over a message
// line while it lasts. The message colours need only the colouring state, not the marker store: a
// program without timed markers still colours its message lines.
#include "editor/results/resultswindowside.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/linepainting.h"
#include "document/messagelists.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/commandfamilies.h"
#include "editor/docking/windowdocking.h"
#include "editor/edit/editcommands.h"
#include "editor/files/savecommands.h"
#include "editor/idletasks.h"
#include "editor/imagelist.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindowcontrols.h"
#include "editor/panesetup.h"
#include "editor/results/resultscommands.h"
#include "editor/validation/validationcommands.h"
#include "editor/windowframe.h"

static_assert(kRichTextItemRole == kResultTreeRichText, "the trees' delegate draws the markup the fillers write");

namespace {

// Mouse-up in a structure view's text area, handed to the results window's side with the view as
// sender.
class StructureClickFilter : public QObject {
 public:
  StructureClickFilter(ResultsWindowSide* side, EditView* view) : QObject(view), side_(side), view_(view) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease)
      side_->structureViewMouseUp(view_, static_cast<QMouseEvent*>(event)->modifiers());
    return false;
  }

 private:
  ResultsWindowSide* side_;
  EditView* view_;
};

bool resultsAreaFrozen() {
  RuntimeState* state = appEngineState();
  return !state || state->shuttingDown.load() || isApplicationTerminating();
}

EditorMarkerStore* lineMarkerStore() {
  RuntimeState* state = appEngineState();
  return state ? dynamic_cast<EditorMarkerStore*>(state->editorMarkers) : nullptr;
}

// The view's position marker on the line, which both handlers look at first; its timer starts
// once its line is painted.
bool positionMarkerColours(EditView* view, int line, LineAttributes& attributes) {
  EditorMarkerStore* store = lineMarkerStore();
  if (!store) return false;
  EditorPositionMarker* marker = store->findForView(view, line);
  if (!marker) return false;
  attributes.background = marker->lineBackground;
  attributes.text = marker->lineText;
  attributes.handled = true;
  store->startTimer(marker);
  return true;
}

}  // namespace

ResultsWindowSide::ResultsWindowSide(QObject* window, MainWindowControls& controls, WindowFrame& frame,
                                     CommandFamilies& families, IdleTaskHost& host)
    : QObject(window), controls_(controls), frame_(frame), families_(families), host_(host) {
  setObjectName(QStringLiteral("ResultsWindowSide"));
}

// ---- Wiring ----

void ResultsWindowSide::setUpMessageTrees() {
  const EditorSettings* settings = appSettings();
  const int itemHeight = settings ? settings->getInterfaceStyleFlags(host_.screenPixelsPerInch()) : 0;
  setupTreeViews(nullptr, 0x10, itemHeight);
}

void ResultsWindowSide::setUpPages() {
  ResultsCommands& results = families_.resultsCommands();
  results.makeItems();
  QTabWidget* pages = controls_.ResultsPageControl;
  controls_.ResultsCloseButton = new QToolButton(pages);
  QToolButton* close = controls_.ResultsCloseButton;
  close->setObjectName(QStringLiteral("ResultsCloseButton"));
  close->setIcon(frame_.frameWidget()->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setAutoRaise(true);
  close->setToolTip(tr("Hide Results Window"));
  pages->setCornerWidget(close, Qt::TopRightCorner);
  connect(close, &QToolButton::clicked, &results, &ResultsCommands::closeResultsWindowIfShown);

  // The pages' toggles, the tabs' pop-up's items, Clear Results and the Message Window's item (made
  // in the View menu's Windows part), the page changes and the column clicks.
  results.makePageItems(controls_.ResultsTabsPopup,
                        frame_.frameWidget()->findChild<QAction*>(QStringLiteral("ViewMessage")));
  for (EditView* view : {controls_.structurePageView, controls_.structurePanelView})
    view->viewport()->installEventFilter(new StructureClickFilter(this, view));
}

// ---- Structure views ----

void ResultsWindowSide::structureViewMouseUp(QObject* sender, Qt::KeyboardModifiers modifiers) {
  auto* view = qobject_cast<EditView*>(sender);
  EditView* active = frame_.activeEditView();
  if (!view || !active) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const int line = editGetCurrentLine(view);
  const int offset = view->cursorOffset();
  Document* document = frame_.currentDocument();
  if (!document || line < 0) return;
  const int sourceLine = document->getMessageValue(line, 1);
  const int sourceColumn = document->getMessageValue(line, 2);
  if (sourceLine <= 0) return;
  const EditorSettings* settings = appSettings();
  const bool plainClickFocuses = settings && (settings->Flags5 & 0x200);
  const bool ctrl = modifiers & Qt::ControlModifier;
  editGoToLine(active, sourceLine - 1, sourceColumn - 1, plainClickFocuses != ctrl ? 1 : 5);
  addEditorPositionMarker(view, offset, 0x8000);
}

// ---- The results pop-up menus ----

void ResultsWindowSide::setUpPopupMenus() {
  QWidget* window = frame_.frameWidget();
  auto existing = [window](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); };
  ValidationCommands& validation = families_.validationCommands();
  LinkCommands& links = families_.linkCommands();
  SaveCommands& save = families_.saveCommands();
  ResultsPopupParts parts;
  parts.validate = validation.ResultsPopupValidateHTML;
  parts.hideResultsWindow = validation.HideResultsWindow;
  parts.checkLinks = links.ResultsPopupCheckLinks;
  parts.stopCheckingLinks = links.ResultsPopupStopCheckingLinks;
  parts.linksColumns = links.LinksColumns;
  parts.resetLinkCache = links.ResultsPopupResetLinkCache;
  parts.networkOptions = links.ResultsPopupNetworkOptions;
  parts.exportLinksAll = save.ResultsPopupExportLinksAll;
  parts.exportLinksBad = save.ResultsPopupExportLinksBad;
  parts.exportLinksCsvAll = save.ResultsPopupExportLinksCSVAll;
  parts.copyToClipboard = save.ResultsPopupCopyToClipboard;
  parts.saveToFile = save.ResultsPopupSaveToFile;
  parts.moreOptions = existing("SpTBXItem9");
  parts.refreshView = existing("ResultsListRefresh");
  parts.copy = families_.editCommands().EditCopy;
  parts.browser = families_.browserPanelCommands().ViewBrowserBtn;
  families_.resultsCommands().makePopupMenus(parts);
  // The submenu the Validate items' family made for Hide Results Window has no place now.
  if (QMenu* old = window->findChild<QMenu*>(QStringLiteral("ResultsPopupOtherOptions"))) {
    for (QAction* item : old->actions()) old->removeAction(item);
    old->deleteLater();
  }
}

// ---- The results window as the documents reach it ----

QWidget* ResultsWindowSide::sheet(ResultsSheet which) const {
  switch (which) {
    case ResultsSheet::Messages: return controls_.MessagesSheet;
    case ResultsSheet::Errors: return controls_.ErrorsSheet;
    case ResultsSheet::Warnings: return controls_.WarningsSheet;
    case ResultsSheet::Line: return controls_.LineSheet;
    case ResultsSheet::Grouped: return controls_.GroupedSheet;
    case ResultsSheet::Accessibility: return controls_.AccessibilitySheet;
    case ResultsSheet::Styles: return controls_.StylesSheet;
    case ResultsSheet::Links: return controls_.LinksSheet;
    case ResultsSheet::Structure: return controls_.StructureSheet;
    case ResultsSheet::Scratch: return controls_.ScratchSheet;
    case ResultsSheet::None: break;
  }
  return nullptr;
}

ResultsWindowSide::ResultsSheet ResultsWindowSide::activeSheet() const {
  QTabWidget* pages = controls_.ResultsPageControl;
  QWidget* page = pages ? pages->currentWidget() : nullptr;
  for (int i = 0; page && i <= int(ResultsSheet::Scratch); ++i)
    if (sheet(ResultsSheet(i)) == page) return ResultsSheet(i);
  return ResultsSheet::None;
}

void ResultsWindowSide::setActiveSheet(ResultsSheet which) {
  QTabWidget* pages = controls_.ResultsPageControl;
  QWidget* page = sheet(which);
  if (page && pages && pages->indexOf(page) >= 0) pages->setCurrentWidget(page);
}

void ResultsWindowSide::setTabCaption(ResultsSheet which, const char16_t* caption) {
  QTabWidget* pages = controls_.ResultsPageControl;
  const int index = pages ? pages->indexOf(sheet(which)) : -1;
  if (index >= 0) pages->setTabText(index, QString::fromUtf16(caption ? caption : u""));
}

void ResultsWindowSide::setTabImage(ResultsSheet which, int image) {
  QTabWidget* pages = controls_.ResultsPageControl;
  const int index = pages ? pages->indexOf(sheet(which)) : -1;
  if (index < 0) return;
  pages->tabBar()->setTabData(index, image);
  const ImageList* images = smallImagesOf(pages);
  pages->setTabIcon(index, images && image >= 0 ? images->images.value(image) : QIcon());
}

bool ResultsWindowSide::structurePanelVisible() const {
  return controls_.structureDock && controls_.structureDock->isVisible();
}

void ResultsWindowSide::setMessagesPanelCaption(const char16_t* caption) {
  QLabel* panel = controls_.MessagesPanel;
  if (!panel) return;
  panel->setText(QString::fromUtf16(caption ? caption : u""));
  panel->repaint();
}

QIcon ResultsWindowSide::listImage(QTreeWidget* view, int index) const {
  const ImageList* images = smallImagesOf(view);
  if (!images) images = controls_.ResultsWindowMessageImages;
  return images && index >= 0 ? images->images.value(index) : QIcon();
}

// ---- The results area ----

void ResultsWindowSide::showResultsArea(int request, unsigned flags) {
  if (resultsAreaFrozen()) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  QWidget* panel = controls_.ResultsPanel;
  const bool shown = !panel->isHidden();
  if (request == -1) request = shown ? 1 : 0;
  if (request == 0 && (shown || (flags & 0x1))) {
    if (shown) settings->HorzSplit1Position = panel->height();
    panel->hide();
    return;
  }
  if (request == 1 && (!shown || (flags & 0x1))) {
    panel->show();
    const int height =
        WindowDocking::clampedResultsHeight(settings->HorzSplit1Position, controls_.EditorAndResultsPanel->height());
    settings->HorzSplit1Position = height;
    const int total = std::max(controls_.EditorResultsSplitter->height(), height + 1);
    controls_.EditorResultsSplitter->setSizes({total - height, height});
    if (!shown && appEngineState()->startupFinished.load())
      RuntimeState::postCommand(appEngineState(), u"-IFACETIPFLAGRESULTSMESSAGETAB", RuntimeState::kPostUnique);
  }
}

// ---- Line colours ----

void ResultsWindowSide::attachLineAttributes(EditView* view, int which) {
  if (!view) return;
  if (which == 1)
    setLineAttributesHandler(view, [this](EditView* v, int line, LineAttributes& a) { documentLineAttributes(v, line, a); });
  else if (which == 2)
    setLineAttributesHandler(view, [this](EditView* v, int line, LineAttributes& a) { resultsLineAttributes(v, line, a); });
}

void ResultsWindowSide::documentLineAttributes(EditView* sender, int line, LineAttributes& attributes) {
  if (!sender || !sender->editDocument()) return;
  if (positionMarkerColours(sender, line, attributes)) return;
  if (!messageLineColouring) return;
  auto* document = reinterpret_cast<Document*>(sender->editDocument()->tag);
  if (!document) return;
  switch (document->findMarker(line)) {
    case 1: attributes.background = QColor(128, 0, 0); attributes.text = Qt::white; break;
    case 2: attributes.background = QColor(255, 255, 0); attributes.text = Qt::black; break;
    case 3: attributes.background = QColor(0, 0, 128); attributes.text = Qt::white; break;
    default: return;  // no marker, or a kind this window does not colour
  }
  attributes.handled = true;
}

void ResultsWindowSide::resultsLineAttributes(EditView* sender, int line, LineAttributes& attributes) {
  if (!sender || !sender->editDocument()) return;
  positionMarkerColours(sender, line, attributes);
}

void ResultsWindowSide::invalidateEditViews(EditDocument* document) {
  const EditorOptionsRecord* options = appEditorOptions();
  if (!options || !(options->Flags40 & EditorOptionsRecord::kLineHighlighting)) return;
  for (EditView* view : {controls_.primaryView, controls_.secondaryView}) {
    if (!view || (document && view->editDocument() != document)) continue;
    refreshLineAttributes(view);
    view->viewport()->update();
  }
}
