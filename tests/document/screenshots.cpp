// Screenshot of an edit view showing the position fixture (a tab, "é", an emoji and the three kinds
// of line break) with a highlight and a selection-free cursor, and a second view of the same
// document beside it.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/sortlines.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

TEST(EditViewScreenshots, FixtureInTwoViews) {
  qtApp();
  EditDocument document;
  document.setText(u"\tcaf\u00e9 \U0001F600 x\r\nline two\nthird\rlast");
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* left = new EditView(&window);
  auto* right = new EditView(&window);
  for (EditView* view : {left, right}) {
    view->setEditDocument(&document);
    view->setMarginLineNumbers(0, true);
    view->setMarginWidth(0, QStringLiteral("0000"));
    view->setWhitespaceVisibility(QsciScintilla::WsVisible);
    view->setEolVisibility(true);
    layout->addWidget(view);
  }
  window.resize(900, 240);
  // The highlight shows in the left view only.
  editSelectAndHighlight(left, 12, 4);
  EXPECT_FALSE(saveScreenshot(&window, "editview-fixture").empty());
}

// The view after Sort Lines (without case, ascending) over the middle of the text.
TEST(EditViewScreenshots, SortedLines) {
  qtApp();
  EditDocument document;
  document.setText(u"<ul>\r\n  <li>pear</li>\r\n  <li>Zebra</li>\r\n  <li>apple</li>\r\n  <li>fig</li>\r\n</ul>");
  EditView view;
  view.setEditDocument(&document);
  view.setEolMode(QsciScintilla::EolWindows);
  view.setMarginLineNumbers(0, true);
  view.setMarginWidth(0, QStringLiteral("0000"));
  view.resize(500, 200);
  const int from = 6;  // the first "  <li>"
  const int to = static_cast<int>(document.text().find(u"</ul>"));
  view.setSelectionRange(from, to);
  sortSelectedLines(&view, 0);
  EXPECT_EQ(document.lineText(1), u"  <li>apple</li>");
  EXPECT_FALSE(saveScreenshot(&view, "editview-sorted-lines").empty());
}

}  // namespace
}  // namespace orvane::test
