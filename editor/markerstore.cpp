#include "editor/markerstore.h"

#include <QPointer>
#include <QTimer>

#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linepainting.h"

TimedEditorMarkerStore::TimedEditorMarkerStore(std::function<int()> interval) : interval_(std::move(interval)) {}

TimedEditorMarkerStore::~TimedEditorMarkerStore() {
  // No tick runs while the store goes: the timers go at once.
  for (auto& marker : markers_) delete marker->timer;
}

void TimedEditorMarkerStore::remove(size_t index) {
  std::unique_ptr<EditorPositionMarker> marker = std::move(markers_[index]);
  markers_.erase(markers_.begin() + std::ptrdiff_t(index));
  // The timer may be the one whose tick is running: it goes once the tick has returned.
  if (marker->timer) {
    marker->timer->stop();
    marker->timer->disconnect();
    marker->timer->deleteLater();
  }
}

bool TimedEditorMarkerStore::addMarker(std::unique_ptr<EditorPositionMarker> marker) {
  if (!marker) return false;
  for (size_t i = 0; i < markers_.size();) {
    const EditorPositionMarker& m = *markers_[i];
    if (m.finished || (m.view == marker->view && m.offset == marker->offset))
      remove(i);
    else
      ++i;
  }
  markers_.push_back(std::move(marker));
  return true;
}

void TimedEditorMarkerStore::removeByDocument(EditDocument* document) {
  for (size_t i = 0; i < markers_.size();) {
    if (markers_[i]->document == document)
      remove(i);
    else
      ++i;
  }
}

bool TimedEditorMarkerStore::removeByKey(EditView* view) {
  bool removed = false;
  for (size_t i = 0; i < markers_.size();) {
    if (markers_[i]->view == view) {
      remove(i);
      removed = true;
    } else {
      ++i;
    }
  }
  return removed;
}

EditorPositionMarker* TimedEditorMarkerStore::findForView(EditView* view, int line) {
  for (size_t i = 0; i < markers_.size();) {
    EditorPositionMarker* m = markers_[i].get();
    if (m->finished) {
      remove(i);
      continue;
    }
    ++i;
    if (m->view != view || !view || !view->editDocument()) continue;
    if (m->document && m->document != view->editDocument()) continue;
    if (view->editDocument()->lineByOffset(m->offset) == line) return m;
  }
  return nullptr;
}

void TimedEditorMarkerStore::startTimer(EditorPositionMarker* marker) {
  if (!marker || marker->timer) return;
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  timer->setInterval(interval_ ? interval_() : 500);
  // A view that went meanwhile (the window closed) is not repainted.
  QObject::connect(timer, &QTimer::timeout, [this, marker, alive = QPointer<EditView>(marker->view)] {
    if (alive)
      onMarkerTimer(marker);
    else
      marker->finished = 1;
  });
  marker->timer = timer;
  timer->start();
}

void TimedEditorMarkerStore::onMarkerTimer(EditorPositionMarker* marker) {
  marker->finished = 1;
  EditView* view = marker->view;
  if (!marker->repaintWhenFinished || !view) return;
  if (marker->document && view->editDocument() != marker->document) return;
  // The repaint's scan drops the finished marker and paints the line plainly.
  refreshLineAttributes(view);
  view->viewport()->update();
}
