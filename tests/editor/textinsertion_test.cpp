// Text pairs around the selection of a real edit view: where the texts go, what stays selected and
// where the caret ends, the typed line break, unindent and separating space, line texts of an
// inserter item, UTF-16 offsets past a tab and an emoji, and one undo step restoring each case.
#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>

#include <memory>
#include <string>
#include <vector>

#include "document/editdocument.h"
#include "document/editview.h"
#include "document/inserters.h"
#include "editor/textinsertion.h"
#include "tests/app/appfakes.h"

namespace orvane::test {
namespace {

// A tab and an emoji (two UTF-16 units) stand before "abc", which runs from offset 5 to 8.
constexpr const char16_t* kLine = u"x\t\U0001F600 abc def";

std::u16string withLineFeeds(std::u16string text) {
  for (size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) text.erase(at, 1);
  return text;
}

struct InsertionCase {
  const char* what;
  const char16_t* text;
  int anchor, caret;  // the selection before (equal: the caret only)
  const char16_t* start;
  const char16_t* end;
  int options;
  bool lineTexts;  // an inserter item with "<li>" and "</li>" around each line
  const char16_t* expected;
  int expectedAnchor, expectedCaret;  // equal: nothing selected
};

const InsertionCase kCases[] = {
    {"no selection", kLine, 5, 5, u"<b>", u"</b>", 0, false, u"x\t\U0001F600 <b></b>abc def", 8, 8},
    {"abc selected left to right", kLine, 5, 8, u"<b>", u"</b>", 0, false, u"x\t\U0001F600 <b>abc</b> def", 8, 11},
    {"abc selected right to left", kLine, 8, 5, u"<b>", u"</b>", 0, false, u"x\t\U0001F600 <b>abc</b> def", 11, 8},
    {"break replaces the selection", kLine, 5, 8, u"<br>", u"", 0, false, u"x\t\U0001F600 <br> def", 9, 9},
    {"line break after", u"abc", 3, 3, u"<br>", u"", insert_options::kLineBreakAfter, false, u"abc<br>\n", 8, 8},
    {"line break and unindent", u"    <ul>", 8, 8, u"<li>", u"", 5, false, u"    <ul><li>\n  ", 15, 15},
    {"separating space after a word", kLine, 8, 8, u"&nbsp;", u"", insert_options::kSeparatingSpace, false,
     u"x\t\U0001F600 abc &nbsp; def", 15, 15},
    {"no separating space after a blank", kLine, 9, 9, u"&nbsp;", u"", insert_options::kSeparatingSpace, false,
     u"x\t\U0001F600 abc &nbsp;def", 15, 15},
    {"separating space not with a taken selection", kLine, 5, 8, u"<b>", u"</b>", insert_options::kSeparatingSpace,
     false, u"x\t\U0001F600 <b>abc</b> def", 8, 11},
    {"li items: blanks trimmed, the empty line bare", u"a\r\n\r\n  b  ", 0, 10, u"", u"", 0, true,
     u"<li>a</li>\n\n<li>b</li>", 22, 22},
    {"li items: a final line break is not written twice", u"a\r\nb\r\nrest", 0, 6, u"", u"", 0, true,
     u"<li>a</li>\n<li>b</li>rest", 21, 21},
    {"li items backward: the caret at their start", u"a\r\nb\r\n", 6, 0, u"", u"", 0, true,
     u"<li>a</li>\n<li>b</li>", 0, 0},
    {"an end text with a line break keeps the final break after it", u"a\r\nb\r\nrest", 0, 6, u"<ul>\r",
     u"\r</ul>", 0, true, u"<ul>\n<li>a</li>\n<li>b</li>\n</ul>\nrest", 26, 26},
    {"leading blanks stay before a start text that ends a line", u"  abc\r\n", 0, 7, u"<div>\r", u"\r</div>", 0,
     false, u"  <div>\n  abc\n  </div>\n", 10, 13},
};

class TextInsertionTest : public ::testing::TestWithParam<InsertionCase> {
 protected:
  void SetUp() override {
    qtApp();
    document = std::make_unique<EditDocument>();
    view = std::make_unique<EditView>();
    view->setEditDocument(document.get());
    view->setAutoIndent(true);
    view->setIndentationsUseTabs(false);
    view->setIndentationWidth(2);
    view->setTabWidth(2);
  }
  void TearDown() override {
    view->setEditDocument(nullptr);
    view.reset();
    document.reset();
  }
  int anchor() const {
    return document->offsetFromBytePos(view->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
  }
  std::unique_ptr<EditDocument> document;
  std::unique_ptr<EditView> view;
};

TEST_P(TextInsertionTest, TextsSelectionCaretAndOneUndoStep) {
  const InsertionCase& c = GetParam();
  document->setText(c.text);
  document->clearUndo();
  view->setSelectionRange(c.anchor, c.caret);
  InserterItem item;
  if (c.lineTexts) {
    item.extra = new InserterItemExtra;
    item.extra->prependEachLine.setString(u"<li>");
    item.extra->appendEachLine.setString(u"</li>");
  }
  view->SendScintilla(QsciScintillaBase::SCI_SETBACKSPACEUNINDENTS, 0UL);
  insertTextPairInView(view.get(), c.start, c.end, &item, c.options);
  EXPECT_EQ(withLineFeeds(document->text()), std::u16string(c.expected)) << c.what;
  // The newline command writes the document's own line break: offsets are compared as if every
  // break were one line feed.
  const std::u16string after = document->text();
  auto lineFeedOffset = [&](int offset) { return int(withLineFeeds(after.substr(0, size_t(offset))).size()); };
  EXPECT_EQ(lineFeedOffset(anchor()), c.expectedAnchor) << c.what;
  EXPECT_EQ(lineFeedOffset(view->cursorOffset()), c.expectedCaret) << c.what;
  EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS), 0) << c.what;
  document->undo();
  EXPECT_EQ(document->text(), std::u16string(c.text)) << c.what;
  EXPECT_FALSE(document->canUndo()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextInsertionTest, ::testing::ValuesIn(kCases));

TEST(TakenSelection, LineTextsOnlyWithAProgramRecordThatHasThem) {
  InserterItem none;
  EXPECT_FALSE(hasLineTexts(nullptr));
  EXPECT_FALSE(hasLineTexts(&none));
  none.extra = new InserterItemExtra;
  EXPECT_FALSE(hasLineTexts(&none));
  none.extra->appendEachLine.setString(u"<br>");
  EXPECT_TRUE(hasLineTexts(&none));
}

TEST(TakenSelection, WithoutLineTextsTheTextGoesBackUnchangedWithoutIndent) {
  qtApp();
  EditDocument document;
  EditView view;
  view.setEditDocument(&document);
  view.setAutoIndent(true);
  document.setText(u"    x");
  view.setCursorOffset(5);
  uint32_t result = 7;
  insertTakenSelection(&view, u"\r\na", nullptr, &result);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(document.text(), u"    x\r\na");
  EXPECT_EQ(view.cursorOffset(), 8);
  view.setEditDocument(nullptr);
}

}  // namespace
}  // namespace orvane::test
