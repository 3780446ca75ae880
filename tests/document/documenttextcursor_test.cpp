// The document text cursor over plain line lists: one table of (lines, start, operations) and the
// trace of answers and fields each operation leaves, then the two-cursor walks of the tag and
// bracket commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/documenttextcursor.h"

namespace {

class LineList : public DocumentLineSource {
 public:
  explicit LineList(std::vector<std::u16string> lines) : lines_(std::move(lines)) {}
  int linesCount() const override { return static_cast<int>(lines_.size()); }
  std::u16string lineText(int line) const override {
    return line >= 0 && line < linesCount() ? lines_[static_cast<size_t>(line)] : std::u16string();
  }

 private:
  std::vector<std::u16string> lines_;
};

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

std::string where(const DocumentTextCursor& c) {
  return " L" + std::to_string(c.lineIndex) + " p" + std::to_string(c.position);
}

// Operations: P previousLine, B findOpeningBracket, C findClosingBracket, S findTagStartBackward,
// F findTagForward, E findTagEnd (from nameEnd), M/m findMatchBackward with 1/0, "o(" and "c)" set
// the bracket pair. Each operation adds one trace entry.
std::vector<std::string> run(DocumentTextCursor& c, const std::string& ops) {
  std::vector<std::string> trace;
  for (size_t i = 0; i < ops.size(); ++i) {
    const char op = ops[i];
    if (op == 'o' || op == 'c') {
      const char16_t bracket = static_cast<char16_t>(ops[++i]);
      op == 'o' ? c.setOpenBracket(bracket) : c.setCloseBracket(bracket);
      continue;
    }
    bool ok = false;
    std::string out;
    switch (op) {
      case 'P':
        ok = c.previousLine();
        out = where(c);
        break;
      case 'B':
      case 'C':
        ok = op == 'B' ? c.findOpeningBracket() : c.findClosingBracket();
        if (ok) out = std::string(c.flags & DocumentTextCursor::openingFound ? " o" : " c") + where(c);
        break;
      case 'S':
      case 'F':
        ok = op == 'S' ? c.findTagStartBackward() : c.findTagForward();
        if (ok)
          out = std::string(c.flags & DocumentTextCursor::endTag ? " </" : " <") + narrow(c.tagName.view()) +
                (c.flags & DocumentTextCursor::selfClosing ? "/" : "") + " L" + std::to_string(c.lineIndex) + ":" +
                std::to_string(c.nameStart);
        break;
      case 'E':
        c.startColumn = c.nameEnd;
        ok = c.findTagEnd();
        out = ok ? " r=" + std::to_string(c.rightColumn) + " L" + std::to_string(c.lineIndex) +
                       (c.flags & DocumentTextCursor::selfClosing ? " sc" : "")
                 : where(c);
        break;
      case 'M':
      case 'm':
        ok = c.findMatchBackward(op == 'M' ? 1 : 0);
        if (!ok)
          out = where(c);
        else if (c.flags & DocumentTextCursor::openingFound)
          out = " " + narrow(std::u16string(1, c.openBracket)) + " r=" + std::to_string(c.rightColumn);
        else if (c.flags & DocumentTextCursor::closingFound)
          out = " " + narrow(std::u16string(1, c.closeBracket)) + " l=" + std::to_string(c.leftColumn);
        else
          out = std::string(c.flags & DocumentTextCursor::endTag ? " </" : " <") + narrow(c.tagName.view()) +
                " l=" + std::to_string(c.leftColumn) + " ne=" + std::to_string(c.nameEndColumn);
        break;
      default:
        ADD_FAILURE() << "unknown operation " << op;
    }
    trace.push_back((ok ? "1" : "0") + out);
  }
  return trace;
}

struct Case {
  const char* what;
  std::vector<std::u16string> lines;
  int line, column;
  std::string ops;
  std::vector<std::string> expected;
};

TEST(DocumentTextCursor, OperationsOverTheEdgeCases) {
  const Case cases[] = {
      {"caret between ) and (: the ( right of it", {u"f(a)(b)"}, 0, 4, "m", {"1 ( r=4"}},
      {"caret after ) with a letter right of it", {u"f(a)x"}, 0, 4, "m", {"1 ) l=3"}},
      {"// cuts a line entered from below", {u"f(a, // )", u"b)"}, 1, 0, "c)B", {"1 o L0 p0"}},
      {"a line starting with // is passed whole", {u"(", u"// )", u"x"}, 2, 0, "c)BB", {"1 o L0 p-1", "0"}},
      {"a web address is cut at its //", {u"g(", u"a = 'http://x)'", u"y"}, 2, 0, "c)B", {"1 o L0 p0"}},
      {"the start line is not cut", {u"a(b // c)"}, 0, 9, "c)B", {"1 c L0 p7"}},
      {"a commented ) is passed over", {u"(a /* ) */ b)"}, 0, 11, "c)B", {"1 o L0 p-1"}},
      {"a commented ) forward", {u"(a /* ) */ b)"}, 0, 1, "o(C", {"1 c L0 p13"}},
      {"// ends the line going forward", {u"(a // )", u")"}, 0, 1, "o(C", {"1 c L1 p1"}},
      {"a quoted > in a tag", {u"<a title=\"x>y\">text"}, 0, 19, "S", {"1 <a L0:1"}},
      {"self-closing with blanks", {u"<br />"}, 0, 6, "S", {"1 <br/ L0:1"}},
      {"self-closing without blanks", {u"<br/>"}, 0, 5, "S", {"1 <br/ L0:1"}},
      {"tag end with blanks before />", {u"<br />"}, 0, 0, "FE", {"1 <br L0:1", "1 r=5 L0 sc"}},
      {"tag end of />", {u"<br/>"}, 0, 0, "FE", {"1 <br L0:1", "1 r=4 L0 sc"}},
      {"DOCTYPE backward is no tag", {u"<!DOCTYPE html>", u"<p>"}, 1, 3, "SS", {"1 <p L1:1", "0"}},
      {"DOCTYPE forward has an empty name", {u"<!DOCTYPE html>", u"<p>"}, 0, 0, "FF", {"1 < L0:1", "1 <p L1:1"}},
      {"comment holding a tag, forward", {u"<!-- <b> -->", u"<i>"}, 0, 0, "FF", {"1 <i L1:1", "0"}},
      {"comment holding a tag, backward", {u"<!-- <b> -->", u"<i>"}, 1, 3, "SS", {"1 <i L1:1", "0"}},
      {"end tags backward", {u"<b>x</b>"}, 0, 8, "SS", {"1 </b L0:6", "1 <b L0:1"}},
      {"a tag over lines with a quoted >", {u"<a href=\"x>\"", u"  title='y'", u"  >text"}, 0, 0, "FE",
       {"1 <a L0:1", "1 r=2 L2"}},
      {"no tag end at all: the end of the last line", {u"<a href='>", u"xy"}, 0, 0, "FE", {"1 <a L0:1", "0 L1 p2"}},
      {"empty lines forward", {u"(", u"", u"", u")"}, 0, 1, "o(C", {"1 c L3 p1"}},
      {"empty lines backward", {u"<p>", u"", u"", u"x"}, 3, 1, "S", {"1 <p L0:1"}},
      {"previousLine at line 0", {u"abc"}, 0, 2, "P", {"0 L0 p0"}},
      {"previousLine from below the document", {u"a", u"bc"}, 5, 0, "P", {"1 L1 p1"}},
      {"previousLine in bracket mode skips comment lines", {u"a", u"//b", u"c"}, 2, 0, "c)PP",
       {"1 L0 p0", "0 L0 p0"}},
      {"an end tag being typed", {u"<p>x</"}, 0, 6, "M", {"1 </ l=4 ne=6"}},
      {"on the / of an end tag being typed", {u"<p>x</"}, 0, 5, "M", {"1 </ l=4 ne=6"}},
      {"after a complete start tag", {u"<b>text"}, 0, 5, "M", {"0 L0 p5"}},
      {"after a start tag without bit 1", {u"<b>text"}, 0, 5, "m", {"1 <b l=0 ne=2"}},
      {"back on the start line after a failure", {u"<b>", u"text"}, 1, 2, "M", {"0 L1 p2"}},
      {"nothing before the caret", {u"text"}, 0, 2, "M", {"0 L0 p2"}},
      {"a surrogate ends a tag name", {u"<a\U0001D400b>"}, 0, 0, "F", {"1 <a L0:1"}},
      {"a start past the line's end", {u"(ab"}, 0, 1000, "c)B", {"1 o L0 p-1"}},
      {"a start below the document", {u"(ab"}, 5, 0, "c)B", {"1 o L0 p-1"}},
      {"an empty document", {}, 0, 0, "SFMBC", {"0", "0", "0 L0 p0", "0", "0"}},
  };
  for (const Case& t : cases) {
    LineList lines(t.lines);
    DocumentTextCursor cursor(&lines, t.line, t.column);
    EXPECT_EQ(run(cursor, t.ops), t.expected) << t.what;
  }
}

// The caller's walk from a bracket found at the caret to its partner; the partner's (line, column).
std::pair<int, int> matchBracket(LineList& lines, int line, int column) {
  DocumentTextCursor caret(&lines, line, column);
  if (!caret.findMatchBackward(0)) return {-1, -1};
  const bool opening = caret.flags & DocumentTextCursor::openingFound;
  DocumentTextCursor walk(&lines, caret.lineIndex, opening ? caret.rightColumn + 1 : caret.leftColumn - 1);
  opening ? walk.setOpenBracket(caret.openBracket) : walk.setCloseBracket(caret.closeBracket);
  int depth = 0;
  const unsigned same = opening ? DocumentTextCursor::openingFound : DocumentTextCursor::closingFound;
  while (opening ? walk.findClosingBracket() : walk.findOpeningBracket()) {
    if (walk.flags & same) {
      ++depth;
    } else if (depth == 0) {
      return {walk.lineIndex, opening ? walk.position - 1 : walk.position + 1};
    } else {
      --depth;
    }
  }
  return {-1, -1};
}

TEST(DocumentTextCursor, WalksToTheMatchingBracket) {
  LineList one({u"f(a(b)c(d))x"});
  EXPECT_EQ(matchBracket(one, 0, 1), std::make_pair(0, 10));
  EXPECT_EQ(matchBracket(one, 0, 11), std::make_pair(0, 1));
  EXPECT_EQ(matchBracket(one, 0, 7), std::make_pair(0, 9));
  LineList several({u"f(a,", u"  g(b), // )", u"  c)"});
  EXPECT_EQ(matchBracket(several, 2, 4), std::make_pair(0, 1));
  EXPECT_EQ(matchBracket(several, 0, 1), std::make_pair(2, 3));
  // An unbalanced bracket has no partner, and the walk ends.
  LineList unbalanced({u"))", u"(("});
  EXPECT_EQ(matchBracket(unbalanced, 0, 2), std::make_pair(-1, -1));
  EXPECT_EQ(matchBracket(unbalanced, 1, 0), std::make_pair(-1, -1));
}

// The caller's walk from the tag at the caret to its partner; the partner's (line, name column).
std::pair<int, int> matchTag(LineList& lines, int line, int column) {
  DocumentTextCursor caret(&lines, line, column);
  if (!caret.findMatchBackward(1)) return {-1, -1};
  const std::u16string name = caret.tagName.toU16String();
  int depth = 0;
  if (caret.flags & DocumentTextCursor::endTag) {
    DocumentTextCursor walk(&lines, caret.lineIndex, caret.leftColumn - 1);
    while (walk.findTagStartBackward()) {
      if (walk.tagName.view() != name) continue;
      if (walk.flags & DocumentTextCursor::endTag)
        ++depth;
      else if (depth-- == 0)
        return {walk.lineIndex, walk.nameStart};
    }
    return {-1, -1};
  }
  caret.startColumn = caret.nameEndColumn;
  if (!caret.findTagEnd() || (caret.flags & DocumentTextCursor::selfClosing)) return {-2, -2};
  DocumentTextCursor walk(&lines, caret.lineIndex, caret.rightColumn + 1);
  while (walk.findTagForward()) {
    if (walk.tagName.view() != name) continue;
    if (!(walk.flags & DocumentTextCursor::endTag))
      ++depth;
    else if (depth-- == 0)
      return {walk.lineIndex, walk.nameStart};
  }
  return {-1, -1};
}

TEST(DocumentTextCursor, WalksFromAStartTagToItsEndTagAndBack) {
  LineList lines({u"<div class=\"a>b\">", u"  <div>x</div>", u"  <!-- </div> -->", u"</div> after"});
  EXPECT_EQ(matchTag(lines, 0, 2), std::make_pair(3, 2));
  EXPECT_EQ(matchTag(lines, 1, 4), std::make_pair(1, 10));
  EXPECT_EQ(matchTag(lines, 3, 3), std::make_pair(0, 1));
  LineList selfClosing({u"<img src='a>b'", u" />"});
  EXPECT_EQ(matchTag(selfClosing, 0, 2), std::make_pair(-2, -2));
}

}  // namespace
