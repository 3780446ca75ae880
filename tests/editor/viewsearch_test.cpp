// The edit views' search and replace core: literal texts with and without case and as whole words,
// patterns (lookahead, \w over accented letters, a bad pattern, a catastrophic pattern that must
// end as "not found"), both directions and both starts; replace-next and replace-all with "$1"
// substitution, confirmation, read-only refusal and one undo step.
#include <gtest/gtest.h>

#include <QtCore/qtestsupport_core.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/editdocument.h"
#include "document/editview.h"
#include "document/viewsearch.h"
#include "script/regexreplace.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// A tab and an emoji (a surrogate pair) among the words: offsets count UTF-16 units.
//                               0123 4 5678 9 0123 4 56 7 890123 4 56789
const char16_t* const kText = u"caf\u00e9 Cafe\tCAFE \U0001F600 cafe_x caf\u00e9!";

class ViewSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    setReplacementExpander([](std::u16string& out, std::u16string_view replacement, const RegexPattern& pattern,
                              std::u16string_view subject) { expandReplacement(out, replacement, pattern, subject); });
    document = std::make_unique<EditDocument>();
    view = std::make_unique<EditView>();
    document->setText(kText);
    view->setEditDocument(document.get());
  }
  void TearDown() override {
    view.reset();
    document.reset();
  }
  std::pair<int, int> selection() {
    const int from = document->offsetFromBytePos(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const int to = document->offsetFromBytePos(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    return {from, to};
  }

  std::unique_ptr<EditDocument> document;
  std::unique_ptr<EditView> view;
};

TEST_F(ViewSearchTest, FindsByOptionsDirectionAndStart) {
  using namespace search_options;
  struct Case {
    const char* name;
    const char16_t* text;
    uint8_t options;
    bool backward;
    int caret;  // -1: from the text's start (its end backward)
    int start, end;  // -1: not found
  } cases[] = {
      {"with case", u"cafe", kCaseSensitive, false, -1, 18, 22},
      {"without case", u"cafe", 0, false, -1, 5, 9},
      {"whole word, no case", u"cafe", kWholeWords, false, -1, 5, 9},
      {"whole word with case: cafe_x is one word", u"cafe", kCaseSensitive | kWholeWords, false, -1, -1, -1},
      {"whole word after the emoji", u"cafe_x", kWholeWords, false, -1, 18, 24},
      {"lookahead", u"caf(?=\u00e9)", kRegexp | kCaseSensitive, false, -1, 0, 3},
      {"\\w over an accented letter", u"\\w+(?=!)", kRegexp, false, -1, 25, 29},
      {"whole-word pattern", u"c\\w+", kRegexp | kWholeWords | kCaseSensitive, false, -1, 0, 4},
      {"the emoji", u"\U0001F600", kCaseSensitive, false, -1, 15, 17},
      {"tab in a pattern", u"e\\tC", kRegexp, false, -1, 8, 11},
      {"backward from the end", u"caf", 0, true, -1, 25, 28},
      {"backward pattern from the end", u"C\\w+", kRegexp | kCaseSensitive, true, -1, 10, 14},
      {"forward from the caret", u"caf", 0, false, 6, 10, 13},
      {"backward from the caret", u"cafe", 0, true, 14, 10, 14},
      {"backward from the caret, nothing before", u"cafe", 0, true, 3, -1, -1},
      {"absent", u"tea", 0, false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->cancelSelection();
    view->setCursorOffset(c.caret < 0 ? 0 : c.caret);
    EditView::SearchArguments a;
    a.text = c.text;
    a.options = c.options;
    a.backward = c.backward;
    a.fromCaret = c.caret >= 0;
    const bool found = view->searchFirst(a);
    EXPECT_EQ(found, c.start >= 0);
    if (found) {
      EXPECT_EQ(selection(), std::make_pair(c.start, c.end));
    }
    EXPECT_EQ(view->searchState(), EditView::SearchState::InSearch);
    EXPECT_TRUE(view->searchError().empty());
  }
}

TEST_F(ViewSearchTest, NextGoesOnAfterTheSelectionAndKeepsTheSearchAfterAMiss) {
  EditView::SearchArguments a;
  a.text = u"cafe";
  a.options = search_options::kWholeWords;
  a.fromCaret = false;
  ASSERT_TRUE(view->searchFirst(a));
  EXPECT_TRUE(view->searchNext());
  EXPECT_EQ(selection(), std::make_pair(10, 14));
  EXPECT_FALSE(view->searchNext());
  EXPECT_EQ(view->searchState(), EditView::SearchState::InSearch);
  // Backward from the selection.
  a.backward = true;
  view->assignSearchReplaceArgs(a, EditView::SearchState::InSearch);
  EXPECT_TRUE(view->searchNext());
  EXPECT_EQ(selection(), std::make_pair(5, 9));
}

// Find Next keeps the text a pattern search read while the text stays as it was: an edit, an undo,
// the sought text or another document in the view makes it read the text again. The page is long
// enough for the search to try a stretch forward first and then the pass over the whole text.
TEST_F(ViewSearchTest, FindNextSearchesTheTextAsItIsNow) {
  std::u16string page = u"alpha gamma1 ";
  page.append(40000, u'-');
  page += u" gamma2 ";
  page.append(40000, u'-');
  page += u" gamma3";
  document->setText(page);
  const int second = int(page.find(u"gamma2")), third = int(page.find(u"gamma3"));
  EditView::SearchArguments a;
  a.text = u"gamma\\d";
  a.options = search_options::kRegexp;
  a.fromCaret = false;
  ASSERT_TRUE(view->searchFirst(a));
  EXPECT_EQ(selection(), std::make_pair(6, 12));
  ASSERT_TRUE(view->searchNext());
  EXPECT_EQ(selection(), std::make_pair(second, second + 6));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::pair<int, int> next;  // from the caret at 12
  } cases[] = {
      {"nothing", [] {}, {second, second + 6}},
      {"a match typed in after the caret", [&] { document->insert(20, u"gamma9"); }, {20, 26}},
      {"that undone", [&] { document->undo(); }, {second, second + 6}},
      {"a match taken away", [&] { document->deleteRange(second, 6); }, {third - 6, third}},
      {"another sought text",
       [&] {
         document->undo();
         a.text = u"gamma[3]";
         view->assignSearchReplaceArgs(a, EditView::SearchState::InSearch);
       },
       {third, third + 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    view->setSelectionRange(6, 12);
    ASSERT_TRUE(view->searchNext());
    EXPECT_EQ(selection(), c.next);
  }

  // Another document with the same length and the same pattern: its own text is searched.
  EditDocument other;
  std::u16string shifted = page;
  shifted.replace(size_t(second), 6, u"------");
  shifted.replace(30, 6, u"gamma7");
  other.setText(shifted);
  a.text = u"gamma\\d";
  view->assignSearchReplaceArgs(a, EditView::SearchState::InSearch);
  view->setEditDocument(&other);
  view->setSelectionRange(6, 12);
  ASSERT_TRUE(view->searchNext());
  EXPECT_EQ(selection(), std::make_pair(30, 36));
  view->setEditDocument(document.get());
}

TEST_F(ViewSearchTest, BadAndCatastrophicPatternsFindNothing) {
  EditView::SearchArguments a;
  a.text = u"caf(";
  a.options = search_options::kRegexp;
  EXPECT_FALSE(view->searchFirst(a));
  EXPECT_NE(view->searchError().find(u"missing closing parenthesis"), std::u16string::npos)
      << QString::fromStdU16String(view->searchError()).toStdString();

  // A 100,000-character line that makes the pattern backtrack without end, after a first line: the
  // search says it stopped, and where; nothing found before is lost.
  document->setText(u"ab\n" + std::u16string(100000, u'a') + u"!\nab");
  a.text = u"(a+)+(?=b)";
  a.fromCaret = false;
  EXPECT_TRUE(view->searchFirst(a));
  EXPECT_EQ(view->searchStoppedAt(), -1);
  EXPECT_FALSE(view->searchNext());
  EXPECT_EQ(view->searchStoppedAt(), 3);
  TextMatcher matcher(a.text, a.options);
  const std::u16string text = document->text();
  matcher.setSubject(text);
  int s = 0, e = 0;
  EXPECT_TRUE(matcher.findForward(0, &s, &e));
  EXPECT_FALSE(matcher.findForward(e, &s, &e));
  EXPECT_TRUE(matcher.limitReached());
  EXPECT_EQ(matcher.stoppedAt(), 3);
  // Backward from the end: the last match is unknown behind the stop.
  EXPECT_FALSE(matcher.findBackward(int(text.size()), &s, &e));
  // Replace all replaces what came before the stop and says where it stopped.
  // (The place counts in the text as it is after the replacing.)
  a.replace = u"XYZ";
  EXPECT_EQ(view->replaceAll(a, false), 1);
  EXPECT_EQ(document->text().substr(0, 5), u"XYZb\n");
  EXPECT_EQ(view->searchStoppedAt(), 5);
  // Without the lookahead the pattern needs no backtracking and finds the last line.
  a.text = u"(a+)+b";
  document->setText(std::u16string(100000, u'a') + u"!\nab");
  EXPECT_TRUE(view->searchFirst(a));
  EXPECT_EQ(view->searchStoppedAt(), -1);
  EXPECT_EQ(selection(), std::make_pair(100002, 100004));
}

// A pattern search of a long text with no match near its start ends in the background: the view
// selects the match once the pass is over, drops the answer of a pass whose text changed, and may
// go while a pass runs.
TEST_F(ViewSearchTest, ALongPatternSearchEndsInTheBackground) {
  std::u16string text;
  for (int i = 0; i < 40000; ++i) text += u"<p>lorem ipsum</p>\n";
  const int far = int(text.size());
  text += u"zq42x\n";
  document->setText(text);
  std::vector<EditView::SearchEnd> ends;
  QObject::connect(view.get(), &EditView::searchEnded, [&ends](EditView::SearchEnd end) { ends.push_back(end); });
  auto ended = [this] { return QTest::qWaitFor([this] { return !view->searchPending(); }, 10 * 60 * 1000); };
  EditView::SearchArguments arguments;
  arguments.text = u"zq\\d+x";
  arguments.options = search_options::kRegexp;
  arguments.fromCaret = false;
  EXPECT_FALSE(view->searchFirst(arguments));
  ASSERT_TRUE(view->searchPending());
  ASSERT_TRUE(ended());
  EXPECT_EQ(ends, std::vector<EditView::SearchEnd>{EditView::SearchEnd::Found});
  EXPECT_EQ(selection(), std::make_pair(far, far + 5));
  // Next answers from the kept pass at once.
  EXPECT_FALSE(view->searchNext());
  EXPECT_FALSE(view->searchPending());

  // The text changes while the pass runs: its answer is dropped.
  ends.clear();
  view->setSelectionRange(0, 0);
  EditView::SearchArguments another = arguments;
  another.text = u"nowhere\\d";
  EXPECT_FALSE(view->searchFirst(another));
  ASSERT_TRUE(view->searchPending());
  document->insert(0, u"x");
  ASSERT_TRUE(ended());
  EXPECT_EQ(ends, std::vector<EditView::SearchEnd>{EditView::SearchEnd::Dropped});
  EXPECT_LE(selection().second, 1);

  // A replace calls the pass off; so does the view's end.
  ends.clear();
  EXPECT_FALSE(view->searchFirst(another));
  ASSERT_TRUE(view->searchPending());
  arguments.replace = u"y";
  EXPECT_EQ(view->replaceAll(arguments, false), 1);
  EXPECT_FALSE(view->searchPending());
  EXPECT_EQ(ends, std::vector<EditView::SearchEnd>{EditView::SearchEnd::Dropped});
  EXPECT_FALSE(view->searchFirst(another));
  ASSERT_TRUE(view->searchPending());
  view.reset();
}

TEST_F(ViewSearchTest, ReplaceNextAndReplaceAllWithSubstitution) {
  document->setText(u"a1 b22 c333 d");
  EditView::SearchArguments a;
  a.text = u"([a-z])(\\d+)";
  a.replace = u"$2$1";
  a.options = search_options::kRegexp | search_options::kRegexpSubstitute;
  a.fromCaret = false;
  view->setCursorOffset(0);
  view->assignSearchReplaceArgs(a, EditView::SearchState::InReplace);
  EXPECT_TRUE(view->replaceNext());
  EXPECT_EQ(document->text(), u"1a b22 c333 d");
  EXPECT_EQ(view->selectedText16(), u"1a");
  EXPECT_TRUE(view->replaceNext());
  EXPECT_EQ(document->text(), u"1a 22b c333 d");
  EXPECT_EQ(view->searchState(), EditView::SearchState::InReplace);

  document->setText(u"a1 b22 c333 d");
  document->clearUndo();
  EXPECT_EQ(view->replaceAll(a, false), 3);
  EXPECT_EQ(view->searchNumOfReplacements(), 3);
  EXPECT_EQ(document->text(), u"1a 22b 333c d");
  // One undo takes the whole replace back.
  document->undo();
  EXPECT_EQ(document->text(), u"a1 b22 c333 d");
  EXPECT_FALSE(document->canUndo());

  // Without substitute the replacement stands as written; in the selection only.
  a.options = search_options::kRegexp;
  view->setSelectionRange(3, 11);
  EXPECT_EQ(view->replaceAll(a, true), 2);
  EXPECT_EQ(document->text(), u"a1 $2$1 $2$1 d");
  // No match: 0, text unchanged.
  a.text = u"zz";
  EXPECT_EQ(view->replaceAll(a, false), 0);
  EXPECT_EQ(document->text(), u"a1 $2$1 $2$1 d");
}

TEST_F(ViewSearchTest, ConfirmedReplaceAskEachMatchUntilAllOrCancel) {
  struct Case {
    std::vector<int> answers;  // 0 yes, 1 no, 2 all, 3 cancel
    const char16_t* result;
    int count;
    int asked;
  } cases[] = {
      {{1, 0, 2}, u"x Y Y Y", 3, 3},
      {{0, 3}, u"Y x x x", 1, 2},
      {{1, 1, 1, 1}, u"x x x x", 0, 4},
  };
  for (const Case& c : cases) {
    document->setText(u"x x x x");
    EditView::SearchArguments a;
    a.text = u"x";
    a.replace = u"Y";
    a.options = search_options::kConfirmReplace | search_options::kCaseSensitive;
    size_t asked = 0;
    const int count = view->replaceAll(a, false, [&](int start, int end) {
      EXPECT_EQ(selection(), std::make_pair(start, end));
      return c.answers[asked++];
    });
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(document->text(), c.result);
    EXPECT_EQ(int(asked), c.asked);
  }
}

TEST_F(ViewSearchTest, ReadOnlyViewOrDocumentRefusesReplacing) {
  EditView::SearchArguments a;
  a.text = u"cafe";
  a.replace = u"tea";
  a.options = 0;
  for (int which = 0; which < 2; ++which) {
    if (which == 0) document->setReadOnly(true);
    else view->setViewReadOnly(true);
    try {
      view->replaceAll(a, false);
      ADD_FAILURE() << "no error";
    } catch (const EEditReadOnlyError& e) {
      EXPECT_EQ(e.message(), u"This View or its Document is read-only.");
    }
    view->assignSearchReplaceArgs(a, EditView::SearchState::InReplace);
    EXPECT_THROW(view->replaceNext(), EEditReadOnlyError);
    EXPECT_EQ(document->text(), kText);
    document->setReadOnly(false);
    view->setViewReadOnly(false);
  }
}

}  // namespace
}  // namespace orvane::test
