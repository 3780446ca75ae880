// The window's side of the view commands: where their Fold submenu goes among the Edit menu's
// items and the editor pop-up menu, the main toolbar's own close, the second scratch pad's least
// width and the browser items' check marks.
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/mainwindow.h"
#include "editor/view/viewcommands.h"

namespace {

// The second scratch pad keeps a least width.
class ScratchPadWidth : public QObject {
 public:
  ScratchPadWidth(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) window_->scratchPadView2Resized();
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

  // The main toolbar, the second scratch pad and the browser's check marks.
  connect(mainToolbar->toggleViewAction(), &QAction::triggered, this, &MainWindow::mainToolbarClosed);
  scratchPadView2->installEventFilter(new ScratchPadWidth(this));
  connect(MainPageControl, &QTabWidget::currentChanged, this,
          [this] { browserPreview_->updateBrowserViewChecks(); });
}

// ---- The main toolbar and the browser items ----

// The Tools commands' Drag and Drop switch flips its bit through this.
void MainWindow::mainToolbarClosed() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags40 = mainToolbar->isHidden() ? (settings->Flags40 & ~EditorSettings::kMainToolbar)
                                              : (settings->Flags40 | EditorSettings::kMainToolbar);
  applyViewSettings(0);
}

// ---- The scratch pad ----

void MainWindow::scratchPadView2Resized() {
  const int least = scaleForDpi(50);
  if (!scratchPadView2 || scratchPadView2->width() >= least || !ScratchSplitter) return;
  QList<int> sizes = ScratchSplitter->sizes();
  if (sizes.size() < 2) return;
  const int missing = least - sizes.at(1);
  if (missing <= 0) return;
  sizes[0] = std::max(0, sizes.at(0) - missing);
  sizes[1] = least;
  ScratchSplitter->setSizes(sizes);
}
