// The dock table. See docktable.h.
#include "editor/docktable.h"

#include "app/windowplacement.h"

namespace {

int fraction(double factor, int size) { return int(factor * size); }

}  // namespace

bool isDockablePanel(DockBar bar) {
  switch (bar) {
    case DockBar::MenuBar:
    case DockBar::FileToolbar:
    case DockBar::MainToolbar:
    case DockBar::EditorToolbar:
    case DockBar::OtherToolbar: return false;
    default: return true;
  }
}

DockAnswer answerDockRequest(DockSite site, DockBar bar, const DockGeometry& g) {
  DockAnswer answer;
  const bool panel = isDockablePanel(bar);
  switch (site) {
    case DockSite::EditorToolbar:
      answer.accepted = bar == DockBar::EditorToolbar;
      break;
    case DockSite::MenuBar:
      answer.accepted = bar != DockBar::WebBrowser;
      if (answer.accepted && panel) answer.dockedSize = fraction(0.25, g.windowHeight);
      break;
    case DockSite::Top:
    case DockSite::Bottom: {
      answer.accepted = bar != DockBar::FileBrowser1 && bar != DockBar::FileBrowser2;
      if (!answer.accepted || !panel) break;
      const double factor = bar == DockBar::WebBrowser ? 0.5 : bar == DockBar::InstanceChannel ? 0.15 : 0.25;
      answer.dockedSize = fraction(factor, g.editorsHeight);
      const int least = scaleForDpiAt(g.pixelsPerInch, 100);
      if (answer.dockedSize < least && g.editorsHeight >= scaleForDpiAt(g.pixelsPerInch, 200))
        answer.dockedSize = least;
      break;
    }
    case DockSite::Left:
    case DockSite::Right:
      answer.accepted = true;
      if (panel) answer.dockedSize = fraction(bar == DockBar::WebBrowser ? 0.5 : 0.25, g.editorsWidth);
      break;
    case DockSite::ResultsLeft:
    case DockSite::ResultsRight:
      answer.accepted = bar == DockBar::InstanceChannel;
      if (answer.accepted) answer.dockedSize = fraction(0.25, g.resultsWidth);
      break;
    case DockSite::Preview:
    case DockSite::Browser:
      answer.accepted = bar == DockBar::WebBrowser;
      break;
  }
  return answer;
}

Qt::DockWidgetAreas allowedDockAreas(DockBar bar) {
  const DockGeometry none;
  Qt::DockWidgetAreas areas;
  if (answerDockRequest(DockSite::Left, bar, none).accepted) areas |= Qt::LeftDockWidgetArea;
  if (answerDockRequest(DockSite::Right, bar, none).accepted) areas |= Qt::RightDockWidgetArea;
  if (answerDockRequest(DockSite::Top, bar, none).accepted) areas |= Qt::TopDockWidgetArea;
  if (answerDockRequest(DockSite::Bottom, bar, none).accepted) areas |= Qt::BottomDockWidgetArea;
  return areas;
}

Qt::ToolBarAreas allowedToolBarAreas(DockBar bar) {
  const DockGeometry none;
  Qt::ToolBarAreas areas;
  if (answerDockRequest(DockSite::MenuBar, bar, none).accepted) areas |= Qt::TopToolBarArea;
  if (answerDockRequest(DockSite::EditorToolbar, bar, none).accepted) areas |= Qt::LeftToolBarArea;
  return areas;
}

Qt::DockWidgetAreas allowedResultsDockAreas(DockBar bar) {
  const DockGeometry none;
  Qt::DockWidgetAreas areas;
  if (answerDockRequest(DockSite::ResultsLeft, bar, none).accepted) areas |= Qt::LeftDockWidgetArea;
  if (answerDockRequest(DockSite::ResultsRight, bar, none).accepted) areas |= Qt::RightDockWidgetArea;
  return areas;
}

DockSite dockSiteOfArea(Qt::DockWidgetArea area, bool results) {
  if (results) return area == Qt::LeftDockWidgetArea ? DockSite::ResultsLeft : DockSite::ResultsRight;
  switch (area) {
    case Qt::LeftDockWidgetArea: return DockSite::Left;
    case Qt::TopDockWidgetArea: return DockSite::Top;
    case Qt::BottomDockWidgetArea: return DockSite::Bottom;
    default: return DockSite::Right;
  }
}
