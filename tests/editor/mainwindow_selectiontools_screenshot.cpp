// Screenshots of the selection tools: the editor pop-up's Selection submenu open over a selected
// block of a document, with its Remove submenu, and the block after Enclose Lines in <li>; Change
// All to References over a page of one long line under word wrap, drawn.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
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
  static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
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

// Change All to References over a page of one long line in the shown window under word wrap: the
// view is drawn with the written text, selected.
TEST(SelectionToolsScreenshot, ReferencesOverALongLineAreDrawn) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  RecordingPresenter boxes;
  window->resize(1100, 720);
  window->show();
  std::u16string line;
  while (line.size() < 30000) line += u"<p class=\"x\">caf\u00e9 & more</p> ";
  NewFileTabRequest request;
  request.text = line.c_str();
  static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
  EditView* view = window->primaryView;
  window->activeEditView_ = view;
  view->setWrapMode(QsciScintilla::WrapWord);
  view->setFocus();
  view->setSelectionRange(0, int(line.size()));
  settle();
  window->findChild<QAction*>(QStringLiteral("ConvertToReferences"))->trigger();
  settle();
  const std::u16string now = view->editDocument()->text();
  ASSERT_EQ(now.substr(0, 10), u"&#60;&#112");
  ASSERT_EQ(view->cursorOffset(), int(now.size()));
  // The wrapped line fills the view with the written text, selected: its rows are drawn in the
  // selection's colour, not left blank.
  const QImage shown = view->viewport()->grab().toImage();
  const QColor paper = view->paper();
  int drawn = 0;
  int coloured = 0;
  int looked = 0;
  for (int row = 0; row < shown.height(); row += 4)
    for (int column = 0; column < shown.width(); column += 4, ++looked) {
      const QColor pixel = shown.pixelColor(column, row);
      if (pixel != paper) ++drawn;
      if (pixel.hsvSaturation() > 100) ++coloured;
    }
  EXPECT_GT(drawn, looked / 2);
  // Drawn as the focused selection (coloured), not as one the view does not own (grey).
  EXPECT_GT(coloured, looked / 2);
  EXPECT_FALSE(saveScreenshot(window, "references-over-a-long-line").empty());
  view->setWrapMode(QsciScintilla::WrapNone);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace orvane::test
