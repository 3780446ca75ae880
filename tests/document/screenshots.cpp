// Screenshot of an edit view showing the position fixture (a tab, "é", an emoji and the three kinds
// of line break) with a highlight and a selection-free cursor, and a second view of the same
// document beside it.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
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

}  // namespace
}  // namespace orvane::test
