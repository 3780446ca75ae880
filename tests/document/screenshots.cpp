// Screenshot of an edit view showing the position fixture (a tab, "é", an emoji and the three kinds
// of line break) with a highlight and a selection-free cursor, and a second view of the same
// document beside it; and a document view with a chosen message's span highlighted beside the
// Message Window.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/fileinfoclass.h"
#include "engine/include/qelvalidator.h"
#include "tests/document/formfake.h"
#include "tests/support/fakeengine.h"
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

TEST(EditViewScreenshots, AChosenMessageBesideTheMessageWindow) {
  qtApp();
  FakeEngine fake;
  fake.answer("QELFreeHandle", FakeEngine::kAny, 0);
  fake.answer("QELGetFlag", qel::kFlagsResult, 0);
  fake.answer("QELGetIntegerEZ", qel::kResMessages, 1);
  for (auto [key, value] : {std::pair{qel::kMsgType, 1}, {qel::kMsgLine, 3}, {qel::kMsgChar, 5}, {qel::kMsgLength, 7}})
    fake.answer("QELGetInteger2EZ", key, value);
  fake.answerText("QELGetString2W", qel::kResMessageText, u"<fnord> is not recognized!");
  FakeForm form;
  fileinfoclass document(nullptr);
  for (const char16_t* line : {u"<!DOCTYPE html>", u"<html><body>", u"\t\U0001F600 <fnord>x</fnord>", u"</body></html>"})
    document.editDocument->appendLine(line);
  document.resultHandle = 9;
  document.messageStore->collected = false;
  document.collectEngineMessages(8);

  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  form.view.setParent(&window);
  form.messagePane.setParent(&window);
  layout->addWidget(&form.view, 3);
  layout->addWidget(&form.messagePane, 2);
  form.view.setEditDocument(document.editDocument);
  form.view.setMarginLineNumbers(0, true);
  form.view.setMarginWidth(0, QStringLiteral("0000"));
  window.resize(900, 200);
  document.goToMessageMarker(document.messageStore->records.at(0), 0);
  EXPECT_EQ(form.view.highlightRange().second - form.view.highlightRange().first, 7);
  EXPECT_FALSE(saveScreenshot(&window, "message-span-and-message-window").empty());
  form.view.setParent(nullptr);
  form.messagePane.setParent(nullptr);
  form.view.setEditDocument(nullptr);
  document.resultHandle = -1;
}

}  // namespace
}  // namespace orvane::test
