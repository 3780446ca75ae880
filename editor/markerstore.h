// The timed store of editor position markers: a marker colours the line of its offset in its view
// until a single-shot timer of "EditorFocusTime" milliseconds, started when the line is first
// painted, has run; then the line is repainted plainly and the marker is released on the next scan
// (or after its tick). The engine state holds the store; the window installs it with the focus-line
// source of the editor settings.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "document/editadapter.h"

class TimedEditorMarkerStore : public EditorMarkerStore {
 public:
  // interval: the timer's milliseconds, read when a timer starts.
  explicit TimedEditorMarkerStore(std::function<int()> interval);
  ~TimedEditorMarkerStore() override;

  bool addMarker(std::unique_ptr<EditorPositionMarker> marker) override;
  void removeByDocument(EditDocument* document) override;
  EditorPositionMarker* findForView(EditView* view, int line) override;
  void startTimer(EditorPositionMarker* marker) override;
  // Removes the markers of a view (its document is about to change); true when one went.
  bool removeByKey(EditView* view);
  // The timer's tick: the marker is finished and its line repainted while the view still shows
  // its document.
  void onMarkerTimer(EditorPositionMarker* marker);
  size_t count() const { return markers_.size(); }
  const std::vector<std::unique_ptr<EditorPositionMarker>>& markers() const { return markers_; }

 private:
  void remove(size_t index);  // the marker and, after the running tick, its timer
  std::function<int()> interval_;
  std::vector<std::unique_ptr<EditorPositionMarker>> markers_;
};

// Drops a view's markers before it shows another document (nothing while the store is empty).
void dropPositionMarkers(EditView* view);
