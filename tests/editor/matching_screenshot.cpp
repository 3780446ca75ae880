// Find Matching Tag in the started main window, drawn: both tags of a div pair highlighted after
// Ctrl+M with the caret on the end tag's name; and the Insert Time/Date submenu open with its
// captions showing the samples.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include "app/editorsettings.h"
#include "app/tips.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tags/tagcommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

TEST(MatchingScreenshot, CtrlMHighlightsThePair) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  appSettings()->TipFlags = 0;
  window->resize(1000, 640);
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  NewFileTabRequest request;
  request.codePage = -1;
  request.text =
      u"<div class=\"outer\">\n"
      u"  <div>\n"
      u"    <p>A paragraph (with a bracket).</p>\n"
      u"  </div>\n"
      u"</div>\n";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->primaryView;
  view->setFocus();
  view->setCursorOffset(2);
  QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
  QApplication::processEvents();
  const int lastDiv = request.newDocument->editDocument->text().rfind(u"</div>");
  EXPECT_EQ(view->cursorOffset(), lastDiv + 2);
  const std::vector<std::pair<int, int>> both{{1, 4}, {lastDiv + 1, lastDiv + 5}};
  EXPECT_EQ(view->highlightRanges(), both);
  EXPECT_FALSE(saveScreenshot(window, "matching-tag-pair").empty());

  // The submenu with its samples, drawn over the window.
  window->tagCommands().TagsInsertTimeDateSubmenu->popup(window->mapToGlobal(QPoint(200, 120)));
  QApplication::processEvents();
  QImage image = window->grab().toImage();
  {
    QPainter painter(&image);
    painter.drawPixmap(window->mapFromGlobal(window->tagCommands().TagsInsertTimeDateSubmenu->pos()),
                       window->tagCommands().TagsInsertTimeDateSubmenu->grab());
  }
  window->tagCommands().TagsInsertTimeDateSubmenu->hide();
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("TagsDateTimeDate"))->text().startsWith(u'"'));
  EXPECT_FALSE(saveScreenshotImage(image, "matching-time-date-submenu").empty());
}

}  // namespace
}  // namespace orvane::test
