// Screenshots of the selection tools: the editor pop-up's Selection submenu open over a selected
// block of a document, with its Remove submenu, and the block after Enclose Lines in <li>.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

// The window with its open menus drawn where they stand.
QImage windowWithMenus(QWidget* window, std::initializer_list<QMenu*> menus) {
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  for (QMenu* menu : menus) {
    const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    painter.drawPixmap(at, menu->grab());
  }
  return image;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(SelectionToolsScreenshot, TheSelectionSubmenuOverASelectedBlock) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  RecordingPresenter boxes;
  window->resize(1100, 720);
  window->show();
  NewFileTabRequest request;
  request.text = u"<ul>\nApples\nPears and plums\nCherries\n</ul>\n";
  static_cast<MainWindow*>(window)->AddNewFileTab(&request);
  EditView* view = window->primaryView;
  window->activeEditView_ = view;
  view->setFocus();
  const std::u16string text = view->editDocument()->text();
  const int from = static_cast<int>(text.find(u"Apples"));
  const int to = static_cast<int>(text.find(u"</ul>"));
  view->setSelectionRange(from, to);
  settle();

  QMenu* popup = window->EditorPopupMenu;
  popup->popup(view->mapToGlobal(QPoint(120, 60)));
  settle();
  QAction* selection = window->findChild<QAction*>(QStringLiteral("EditorPopupSelection"));
  ASSERT_NE(selection, nullptr);
  selection->setEnabled(true);  // the idle pass enables it while there is a selection
  QMenu* sub = selection->menu();
  ASSERT_NE(sub, nullptr);
  popup->setActiveAction(selection);
  sub->popup(popup->mapToGlobal(popup->actionGeometry(selection).topRight()));
  settle();
  QMenu* remove = window->findChild<QMenu*>(QStringLiteral("EditorPopupRemove"));
  ASSERT_NE(remove, nullptr);
  sub->setActiveAction(remove->menuAction());
  remove->popup(sub->mapToGlobal(sub->actionGeometry(remove->menuAction()).topRight()));
  settle();
  EXPECT_FALSE(saveScreenshotImage(windowWithMenus(window, {popup, sub, remove}), "selection-submenu-open").empty());
  remove->hide();
  sub->hide();
  popup->hide();
  settle();

  window->findChild<QAction*>(QStringLiteral("EditorPopupEncloseInLI"))->trigger();
  settle();
  EXPECT_EQ(view->editDocument()->text(),
            u"<ul>\n<li>Apples</li>\n<li>Pears and plums</li>\n<li>Cherries</li>\n</ul>\n");
  EXPECT_FALSE(saveScreenshot(window, "selection-enclosed-in-li").empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace orvane::test
