// Screenshot of an edit view showing the position fixture (a tab, "é", an emoji and the three kinds
// of line break) with a highlight and a selection-free cursor, and a second view of the same
// document beside it; and a structure view showing the structure document built from a real
// validation of a fixture page.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

#include "app/enginebinding.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/fileinfoclass.h"
#include "tests/app/appfakes.h"
#include "tests/engine/run_support.h"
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

TEST(EditViewScreenshots, StructureDocumentOfAValidatedPage) {
  qtApp();
  ScopedXdgHome xdg;
  const Engine& e = engine();
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  ASSERT_EQ(e.SetString3W(qel::kEngEditorVersionText, qel::kEditorVersionText), 0);
  QEL = engineBinder().table();
  const int32_t cfg = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_EQ(e.HTMLConfiguration(0, cfg, qel::kOpLoad), 0);
  const std::vector<std::u16string> page = {
      u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>Structure</title></head>",
      u"<body><h1>Title</h1><ul><li>one</li><li>two</li></ul>", u"<p>Text with <em>stress</em>.</p></body></html>"};
  const int32_t res = runOk(e, cfg, documentJob(e, page));
  {
    fileinfoclass document(nullptr);
    document.resultHandle = res;
    ASSERT_EQ(document.applyEngineOutputText(res, 6), 0);
    ASSERT_NE(document.structureDocument, nullptr);
    EXPECT_GT(document.structureDocument->linesCount(), 3);
    EditView view;
    view.setEditDocument(document.structureDocument);
    view.setReadOnly(true);
    view.resize(600, 300);
    EXPECT_FALSE(saveScreenshot(&view, "structure-document").empty());
    view.setEditDocument(nullptr);
    document.resultHandle = -1;
  }
  EXPECT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  clearEngineEntryPoints(QEL);
}

}  // namespace
}  // namespace orvane::test
