// The Tags menu open over markup it inserted into the current document of the started main window:
// Bold around a selected word, F4 repeating it at the caret, and the XHTML Basic 1.0 declaration.
// Also the Edit menu's Advanced submenu with the line commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

// The window with an open menu drawn where it stands.
QImage windowWithMenu(QWidget* window, QMenu* menu) {
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
  painter.drawPixmap(at, menu->grab());
  return image;
}

void openBelow(MainWindow* window, QMenu* menu) {
  QMenuBar* bar = window->mainMenu;
  menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

TEST(TagsMenuScreenshot, TheTagsMenuOverTheMarkupItInserted) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->resize(1100, 700);
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"\n<p>Some important text.</p>\n";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->primaryView;
  EditDocument* text = request.newDocument->editDocument;
  ASSERT_EQ(view->editDocument(), text);
  view->setFocus();
  // The declaration at the top.
  view->setCursorOffset(0);
  window->findChild<QAction*>(QStringLiteral("TagsXHTMLBasic10"))->trigger();
  // Bold around "important", then F4 at the caret after "text".
  const int word = int(text->text().find(u"important"));
  view->setSelectionRange(word, word + 9);
  window->findChild<QAction*>(QStringLiteral("TagsBold"))->trigger();
  const int after = int(text->text().find(u"text."));
  view->cancelSelection();
  view->setCursorOffset(after + 4);
  QTest::keyClick(view, Qt::Key_F4);
  QApplication::processEvents();
  const std::u16string all = text->text();
  EXPECT_EQ(all.find(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\""), 0u);
  EXPECT_NE(all.find(u"<p>Some <b>important</b> text<b></b>.</p>"), std::u16string::npos);

  QMenu* tags = window->idlePass().TagsMenu;
  ASSERT_NE(tags, nullptr);
  openBelow(window, tags);
  EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, tags), "tags-menu-over-markup").empty());
  tags->hide();

  QMenu* advanced = window->findChild<QMenu*>(QStringLiteral("EditAdvanced"));
  ASSERT_NE(advanced, nullptr);
  openBelow(window, window->EditMenu);
  window->EditMenu->setActiveAction(advanced->menuAction());
  advanced->popup(window->EditMenu->mapToGlobal(window->EditMenu->actionGeometry(advanced->menuAction()).topRight()));
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  QImage image = windowWithMenu(window, window->EditMenu);
  {
    QPainter painter(&image);
    painter.drawPixmap(advanced->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), advanced->grab());
  }
  EXPECT_FALSE(saveScreenshotImage(image, "edit-advanced-line-commands").empty());
  advanced->hide();
  window->EditMenu->hide();
}

}  // namespace
}  // namespace orvane::test
