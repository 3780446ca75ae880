// Sort Lines on an edit view (offscreen): the selection's lines sorted in place with the document's
// own line break, one undo restoring them, and the status text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/sortlines.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/recordingwindows.h"

namespace {

class StatusWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  int setStatusBarText(const char16_t* text, int flags) override {
    texts.emplace_back(text ? text : u"");
    lastFlags = flags;
    return 0;
  }
  std::vector<std::u16string> texts;
  int lastFlags = 0;
};

struct SortCase {
  const char* what;
  std::u16string text;  // the selection
  int flags;
  std::u16string lineBreak;
  std::u16string expected;
  unsigned lines;
};

TEST(SortTextLines, OrdersAndJoins) {
  const SortCase cases[] = {
      {"with case: capitals first", u"apple\nZebra\nmango", kSortWithCase, u"\n", u"Zebra\napple\nmango", 3},
      {"without case", u"apple\nZebra\nmango", 0, u"\n", u"apple\nmango\nZebra", 3},
      {"without case, descending", u"apple\nZebra\nmango", kSortDescending, u"\n", u"Zebra\nmango\napple", 3},
      {"with case, descending", u"apple\nZebra\nmango", kSortWithCase | kSortDescending, u"\n",
       u"mango\napple\nZebra", 3},
      {"numbers as text", u"9\n10\n100", kSortWithCase, u"\n", u"10\n100\n9", 3},
      {"empty lines first", u"b\n\na\n", kSortWithCase, u"\n", u"\na\nb\n", 3},
      {"a trailing break kept, none added", u"b\r\na\r\n", 0, u"\r\n", u"a\r\nb\r\n", 2},
      {"no break added", u"b\r\na", 0, u"\r\n", u"a\r\nb", 2},
      {"one line", u"only", 0, u"\r\n", u"only", 1},
      {"lone CR and LF become the document's break", u"c\rb\na\r\nd", 0, u"\r\n", u"a\r\nb\r\nc\r\nd", 4},
      {"LF CR is one break", u"b\n\ra", 0, u"\n", u"a\nb", 2},
      // Folded to upper case, '_' sorts after the letters; with case, by UTF-16 unit.
      {"underscore without case", u"_x\napple", 0, u"\n", u"apple\n_x", 2},
      {"units, not code points", u"\uFFFD\n\U0001F600", kSortWithCase, u"\n", u"\U0001F600\n\uFFFD", 2},
  };
  for (const SortCase& c : cases) {
    unsigned n = 0;
    EXPECT_EQ(sortTextLines(c.text, c.flags, c.lineBreak, &n), c.expected) << c.what;
    EXPECT_EQ(n, c.lines) << c.what;
  }
}

class SortSelectedLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    view.setEditDocument(&document);
  }
  void TearDown() override { setDocumentWindowServices(nullptr); }

  StatusWindow form;
  EditDocument document;
  EditView view;
};

TEST_F(SortSelectedLinesTest, SortsThePartSelectedAndUndoesInOneStep) {
  const std::u16string text = u"keep pear\r\nZebra\r\napple\r\nfig tail";
  document.setText(text);
  view.setEolMode(QsciScintilla::EolWindows);
  // From "pear" into "fig": the unselected parts of the first and last line stay in place.
  view.setSelectionRange(5, static_cast<int>(text.size()) - 5);
  sortSelectedLines(&view, 0);
  EXPECT_EQ(document.text(), u"keep apple\r\nfig\r\npear\r\nZebra tail");
  ASSERT_EQ(form.texts.size(), 1u);
  EXPECT_EQ(form.texts[0], u"4 lines sorted.");
  EXPECT_EQ(form.lastFlags, 4);
  document.undo();
  EXPECT_EQ(document.text(), text);
}

TEST_F(SortSelectedLinesTest, UsesTheDocumentsLineBreak) {
  document.setText(u"b\na\rc\n");
  view.setEolMode(QsciScintilla::EolUnix);
  view.selectAll(true);
  sortSelectedLines(&view, kSortWithCase);
  EXPECT_EQ(document.text(), u"a\nb\nc\n");
  EXPECT_EQ(form.texts.back(), u"3 lines sorted.");
}

TEST_F(SortSelectedLinesTest, OneLineAndNoSelection) {
  document.setText(u"single");
  view.selectAll(true);
  sortSelectedLines(&view, kSortWithCase);
  EXPECT_EQ(document.text(), u"single");
  EXPECT_EQ(form.texts.back(), u"1 line sorted.");

  form.texts.clear();
  document.setText(u"b\na");
  view.cancelSelection();
  sortSelectedLines(&view, 0);
  sortSelectedLines(nullptr, 0);
  EXPECT_EQ(document.text(), u"b\na");
  EXPECT_TRUE(form.texts.empty());
}

TEST_F(SortSelectedLinesTest, TwelveLines) {
  std::u16string text;
  for (int i = 12; i >= 1; --i) text += u"line " + std::u16string(1, char16_t(u'a' + i)) + u"\n";
  document.setText(text);
  view.selectAll(true);
  sortSelectedLines(&view, kSortDescending);
  EXPECT_EQ(document.text(), text);
  EXPECT_EQ(form.texts.back(), u"12 lines sorted.");
}

}  // namespace
