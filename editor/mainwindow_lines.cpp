// The main window's line colours of the edit views: the line-attribute handlers of the document
// views and the structure views, and the repaint of the views that show a document after its line
// markers changed. The colouring itself is linepainting.h's.
//
// A position marker of the editor (a jump's target, a structure line clicked) wins over a message
// line while it lasts. The message colours need only the window's colouring state, not the marker
// store: a program without timed markers still colours its message lines.
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linepainting.h"
#include "editor/mainwindow.h"

namespace {

EditorMarkerStore* markerStore() {
  RuntimeState* state = appEngineState();
  return state ? dynamic_cast<EditorMarkerStore*>(state->editorMarkers) : nullptr;
}

// The view's position marker on the line, which both handlers look at first; its timer starts
// once its line is painted.
bool positionMarkerColours(EditView* view, int line, LineAttributes& attributes) {
  EditorMarkerStore* store = markerStore();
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

void MainWindow::attachLineAttributes(EditView* view, int which) {
  if (!view) return;
  if (which == 1)
    setLineAttributesHandler(view, [this](EditView* v, int line, LineAttributes& a) { documentLineAttributes(v, line, a); });
  else if (which == 2)
    setLineAttributesHandler(view, [this](EditView* v, int line, LineAttributes& a) { resultsLineAttributes(v, line, a); });
}

void MainWindow::documentLineAttributes(EditView* sender, int line, LineAttributes& attributes) {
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

void MainWindow::resultsLineAttributes(EditView* sender, int line, LineAttributes& attributes) {
  if (!sender || !sender->editDocument()) return;
  positionMarkerColours(sender, line, attributes);
}

void MainWindow::invalidateEditViews(EditDocument* document) {
  const EditorOptionsRecord* options = appEditorOptions();
  if (!options || !(options->Flags40 & EditorOptionsRecord::kLineHighlighting)) return;
  for (EditView* view : {primaryView, secondaryView}) {
    if (!view || (document && view->editDocument() != document)) continue;
    refreshLineAttributes(view);
    view->viewport()->update();
  }
}

void MainWindow::clearLineAttributeHooks() { clearAllLineAttributesHandlers(); }
