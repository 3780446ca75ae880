// The window's side of the view commands: where their Fold submenu goes among the Edit menu's
// items and the editor pop-up menu, the second scratch pad's least width and the browser items'
// check marks.
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

#include "app/windowplacement.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/mainwindow.h"
#include "editor/view/viewcommands.h"

namespace {

// The second scratch pad keeps a least width: the splitter's first pane gives up what it lacks.
void keepScratchPadWidth(MainWindow& window) {
  const int least = scaleForDpi(50);
  QSplitter* splitter = window.ScratchSplitter;
  if (!window.scratchPadView2 || window.scratchPadView2->width() >= least || !splitter) return;
  QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return;
  const int missing = least - sizes.at(1);
  if (missing <= 0) return;
  sizes[0] = std::max(0, sizes.at(0) - missing);
  sizes[1] = least;
  splitter->setSizes(sizes);
}

class ScratchPadWidth : public QObject {
 public:
  ScratchPadWidth(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) keepScratchPadWidth(*window_);
    return false;
  }

 private:
  MainWindow* window_;
};

}  // namespace

void MainWindow::setUpViewToggles() {
  // The view commands' Fold submenu and Clear Highlights go below the clipboard items; the bookmark
  // submenus stay last in the Edit menu.
  view_->makeEditMenuItems();
  for (QMenu* bookmarks : {edit_->EditToggleBookmark, edit_->EditGotoBookmark}) {
    EditMenu->removeAction(bookmarks->menuAction());
    EditMenu->addAction(bookmarks->menuAction());
  }
  if (QAction* popupFold = edit_->EditorPopupFoldSubmenu)
    popupFold->setMenu(mirrorMenu(view_->FoldSubmenu, EditorPopupMenu, this));

  // The second scratch pad and the browser's check marks.
  scratchPadView2->installEventFilter(new ScratchPadWidth(this));
  connect(MainPageControl, &QTabWidget::currentChanged, this,
          [this] { browserPreview_->updateBrowserViewChecks(); });
}
