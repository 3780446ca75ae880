// The text side of Find Matching Tag and the end-tag completions over small line lists ('|' marks
// the caret): the bracket table, the tag table, the auto end tag scan with an engine stand-in that
// answers 0 for br, the auto-typed end tag of a line; the date and time texts and captions with a
// fixed clock. Also a long nested document, where each search stays one pass.
#include "editor/matchingtags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runtimestate.h"
#include "core/pointerarray.h"
#include "document/documenttextcursor.h"
#include "document/endtagelements.h"
#include "editor/datetimestamps.h"

namespace {

// Lines of a text with '|' as the caret; counts how often lines are read.
class CaretText : public DocumentLineSource {
 public:
  explicit CaretText(std::u16string text) {
    std::u16string line;
    for (char16_t c : text) {
      if (c == u'|') {
        caretLine = static_cast<int>(lines.size());
        caretColumn = static_cast<int>(line.size());
      } else if (c == u'\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    lines.push_back(line);
  }
  int linesCount() const override { return static_cast<int>(lines.size()); }
  std::u16string lineText(int line) const override {
    ++reads;
    return line >= 0 && line < linesCount() ? lines[static_cast<size_t>(line)] : std::u16string();
  }
  std::vector<std::u16string> lines;
  int caretLine = 0;
  int caretColumn = 0;
  mutable long reads = 0;
};

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// "status | line:column+count ... | caret line:column" of a run.
std::string describe(const MatchOutcome& o) {
  std::string text = narrow(o.status) + " |";
  for (const TextSpan& s : o.highlights)
    text += " " + std::to_string(s.line) + ":" + std::to_string(s.column) + "+" + std::to_string(s.count);
  if (o.found) text += " | caret " + std::to_string(o.caret.line) + ":" + std::to_string(o.caret.column);
  return text;
}

std::string match(const std::u16string& text) {
  CaretText document(text);
  return describe(findMatchingTagAt(&document, document.caretLine, document.caretColumn));
}

struct Case {
  const char16_t* text;
  const char* expected;
};

TEST(FindMatchingCharacter, BracketCases) {
  const Case cases[] = {
      // The ')' at the caret wins over the '(' before it.
      {u"f(|)", "Found possible matching character. | 0:2+1 0:1+1 | caret 0:1"},
      // Just after a bracket, also at the end of a line.
      {u"f()|", "Found possible matching character. | 0:2+1 0:1+1 | caret 0:1"},
      {u"a{\n}|", "Found possible matching character. | 1:0+1 0:1+1 | caret 0:1"},
      // Nested calls, both ways.
      {u"f|(a(b), c)", "Found possible matching character. | 0:1+1 0:9+1 | caret 0:9"},
      {u"f(a(b), c|)", "Found possible matching character. | 0:9+1 0:1+1 | caret 0:1"},
      // Brackets of another kind do not count.
      {u"(a]b|)", "Found possible matching character. | 0:4+1 0:0+1 | caret 0:0"},
      // A ')' in a block comment is passed over both ways; one in a string counts.
      {u"(a /* ) */ b|)", "Found possible matching character. | 0:12+1 0:0+1 | caret 0:0"},
      {u"|(a /* ) */ b)", "Found possible matching character. | 0:0+1 0:12+1 | caret 0:12"},
      {u"f|(\")\", x)", "Found possible matching character. | 0:1+1 0:3+1 | caret 0:3"},
      // "//" in an address cuts its line forward; a '(' after the first "//" of a line above is
      // passed over backward, while on the caret's own line it counts.
      {u"f|(\"http://a/)\",\n x)", "Found possible matching character. | 0:1+1 1:2+1 | caret 1:2"},
      {u"g(x // (\ny|)", "Found possible matching character. | 1:1+1 0:1+1 | caret 0:1"},
      {u"a // (|)", "Found possible matching character. | 0:6+1 0:5+1 | caret 0:5"},
      // The first character of the document.
      {u"(\nx|)", "Found possible matching character. | 1:1+1 0:0+1 | caret 0:0"},
      // No partner: the bracket at the caret keeps its highlight.
      {u"f|(x\ny", "Can't find matching character for '(' - reached end of document. | 0:1+1"},
      {u"x|)", "Can't find matching character for ')'. | 0:1+1"},
      {u"|)", "Can't find matching character for ')'. | 0:0+1"},
  };
  for (const Case& c : cases) EXPECT_EQ(match(c.text), c.expected) << narrow(c.text);
}

TEST(FindMatchingTag, TagCases) {
  const char* const divFound = "Found possible matching end tag - </div> | 0:1+3 0:20+4 | caret 0:21";
  const Case cases[] = {
      // Anywhere from the '<' of the start tag to its '>', or in the text after it.
      {u"|<div class=\"a\">text</div>", divFound},
      {u"<di|v class=\"a\">text</div>", divFound},
      {u"<div cl|ass=\"a\">text</div>", divFound},
      {u"<div class=\"a\">te|xt</div>", divFound},
      // Between tags the tag before the caret counts, an end tag searching backward.
      {u"<p><b>x</b>|y</p>", "Found possible matching start tag - <b> | 0:8+2 0:4+1 | caret 0:4"},
      {u"<p>x</|p>", "Found possible matching start tag - <p> | 0:5+2 0:1+1 | caret 0:1"},
      // Same-named nesting: the deepest level, not the number passed over.
      {u"|<div>\n<div><div></div></div>\n</div>",
       "Found possible matching end tag - </div> - skipped 2 contained \"div\" elements. | 0:1+3 2:1+4 | "
       "caret 2:2"},
      {u"|<ul><li><ul></ul><ul></ul></li></ul>",
       "Found possible matching end tag - </ul> - skipped 1 contained \"ul\" element. | 0:1+2 0:32+3 | caret "
       "0:33"},
      {u"<div>\n<div><div></div></div>\n</d|iv>",
       "Found possible matching start tag - <div> - skipped 2 contained \"div\" elements. | 2:1+4 0:1+3 | "
       "caret 0:1"},
      // Case does not matter; the found texts spell the end tag's name.
      {u"|<DIV>x</div>", "Found possible matching end tag - </div> | 0:1+3 0:7+4 | caret 0:8"},
      {u"<DIV>x</d|iv>", "Found possible matching start tag - <div> | 0:7+4 0:1+3 | caret 0:1"},
      // "/>" forms; a plain br; a '/' at the end of the line before the '>' does not count.
      {u"|<br/>", "This tag has no end tag. It is in the form <br ... /> |"},
      {u"|<br />", "This tag has no end tag. It is in the form <br ... /> |"},
      {u"|<br/ >", "This tag has no end tag. It is in the form <br ... /> |"},
      {u"|<br>\n<p>", "Can't find matching </br> end tag - reached end of document. |"},
      {u"|<br /\n>", "Can't find matching </br> end tag - reached end of document. |"},
      // A quoted '>' does not end the start tag.
      {u"|<a title=\"x>y\">t</a>", "Found possible matching end tag - </a> | 0:1+1 0:17+2 | caret 0:18"},
      // Comments hide their tags both ways.
      {u"|<p><!-- </p> --></p>", "Found possible matching end tag - </p> | 0:1+1 0:17+2 | caret 0:18"},
      {u"<p><!-- <p> --></|p>", "Found possible matching start tag - <p> | 0:16+2 0:1+1 | caret 0:1"},
      // Nothing before an end tag at the document's start; no end of a tag; no end tag.
      {u"</|p>x", "Can't find matching <p> start tag - reached top of document. |"},
      {u"|<p", "Can't find end of tag to search for - reached end of document. |"},
      {u"|<p>x", "Can't find matching </p> end tag - reached end of document. |"},
      // Nothing to search for: an empty document, text before the first tag, "</" with no name.
      {u"|", "Can't find tag (or character) to search for. Check cursor location. |"},
      {u"ab|c <p>", "Can't find tag (or character) to search for. Check cursor location. |"},
      {u"</|>", "Can't find tag (or character) to search for. Check cursor location. |"},
      // A bracket at the caret wins inside a tag.
      {u"<a onclick=\"f(|)\">", "Found possible matching character. | 0:14+1 0:13+1 | caret 0:13"},
  };
  for (const Case& c : cases) EXPECT_EQ(match(c.text), c.expected) << narrow(c.text);
}

TEST(FindMatchingTag, LongNestedDocumentIsReadInOnePass) {
  // 20000 nested divs on their own lines: the outermost's end tag is found reading each line a
  // bounded number of times.
  constexpr int kDepth = 20000;
  std::u16string text = u"|";
  for (int i = 0; i < kDepth; ++i) text += u"<div>\n";
  for (int i = 0; i < kDepth; ++i) text += u"</div>\n";
  CaretText document(text);
  const MatchOutcome outcome = findMatchingTagAt(&document, 0, 0);
  EXPECT_EQ(narrow(outcome.status),
            "Found possible matching end tag - </div> - skipped 19999 contained \"div\" "
            "elements.");
  EXPECT_EQ(outcome.caret.line, 2 * kDepth - 1);
  EXPECT_LT(document.reads, 4L * document.linesCount());
}

// The engine stand-in: br takes no end tag.
int32_t takesEndTag(const std::u16string& name) {
  return name == u"br" ? 0 : 1;
}

std::string autoEndTag(const std::u16string& text, unsigned flags) {
  CaretText document(text);
  const AutoEndTagOutcome o =
      findAutoEndTag(&document, document.caretLine, document.caretColumn, flags, takesEndTag);
  switch (o.kind) {
    case AutoEndTagOutcome::kInsert:
      return narrow(o.text);
    case AutoEndTagOutcome::kCaretInTag:
      return "in tag";
    case AutoEndTagOutcome::kNoOpenElement:
      return "no open element";
  }
  return {};
}

TEST(AutoEndTag, ScanTable) {
  struct Row {
    const char16_t* text;
    unsigned flags;
    const char* expected;
  };
  const Row rows[] = {
      // "</" typed.
      {u"<div>text</|", kEndTagOpenerTyped, "div>"},
      {u"<ul><li>a</li></|", kEndTagOpenerTyped, "ul>"},
      {u"<div><br></|", kEndTagOpenerTyped, "div>"},
      {u"<div><img src=\"a.png\" /></|", kEndTagOpenerTyped, "div>"},
      {u"<div><!-- <p> --></|", kEndTagOpenerTyped, "div>"},
      {u"<div><script>if (a<b) f();</script></|", kEndTagOpenerTyped, "div>"},
      {u"<p><Div>x</DIV></|", kEndTagOpenerTyped, "p>"},
      {u"<p></p></|", kEndTagOpenerTyped, "no open element"},
      // The menu command: the whole end tag; a "</" already typed is found and only completed.
      {u"<TABLE><TR>|", 0, "</TR>"},
      {u"<div>text</|", 0, "div>"},
      {u"<a title='a<b'>x|", 0, "</a>"},
      {u"<p>f()|", 0, "</p>"},
      {u"<div>\n<p>a</p>\n|", 0, "</div>"},
      {u"<a href=\"x\"|", 0, "in tag"},
      {u"<a href=\"x|\">", 0, "in tag"},
      {u"<p></p>|", 0, "no open element"},
      {u"<br>text|", 0, "no open element"},
      {u"|", 0, "no open element"},
      // A script without its start tag before it leaves nothing open.
      {u"x</script>|", 0, "no open element"},
  };
  for (const Row& r : rows) EXPECT_EQ(autoEndTag(r.text, r.flags), r.expected) << narrow(r.text);
}

TEST(AutoEndTag, TypedCloseOfALine) {
  PointerArrayManagerT<SmallStrW> set(true);
  buildEndTagElementSet(&set);
  struct Row {
    const char16_t* line;  // the caret after its last character, the typed '>'
    const char* expected;
  };
  const Row rows[] = {
      {u"<p>", "</p>"},
      {u"<P class=\"a\">", "</P>"},
      {u"<h1 class=\"x\">", "</h1>"},
      {u"<td >", "</td>"},
      {u"<p>text>", "</p>"},
      {u"<br>", ""},
      {u"<br />", ""},
      {u"<br /  >", ""},
      {u"<my-el>", ""},
      {u"<svg:g>", ""},
      {u"<!-- x -->", ""},
      {u"a->", ""},
      {u"</p>", ""},
      {u"<p>>", ""},
      {u">", ""},
      {u"text>", ""},
  };
  for (const Row& r : rows) {
    const std::u16string line = r.line;
    EXPECT_EQ(narrow(autoTypedEndTag(line, static_cast<int>(line.size()), &set)), r.expected) << narrow(line);
  }
  // Only the text before the caret counts.
  EXPECT_EQ(narrow(autoTypedEndTag(u"<p>x</div>", 3, &set)), "</p>");
}

SYSTEMTIME fixedTime(uint16_t second) {
  SYSTEMTIME t;
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  t.wHour = 19;
  t.wMinute = 5;
  t.wSecond = second;
  return t;
}

TEST(DateTimeStamps, EveryItemWithNullValidAndRefusedPictures) {
  const LocalClock clock = [] { return fixedTime(9); };
  const char* const withoutPictures[8] = {
      "Saturday, March 7, 2026",
      "7:05:09 PM",
      "Saturday, March 7, 2026 7:05:09 PM",
      "7:05:09 PM Saturday, March 7, 2026",
      "3/7/2026",
      "Saturday, March 7, 2026",
      "3/7/2026 7:05:09 PM",
      "Saturday, March 7, 2026 7:05:09 PM",
  };
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(narrow(dateTimeStampText(kDateTimeStampItems[i], nullptr, nullptr, clock)), withoutPictures[i])
        << i;
  // The engine's pictures change only the four items that take them.
  const char* const withPictures[8] = {
      "2026-03-07",
      "19:05",
      "2026-03-07 19:05",
      "19:05 2026-03-07",
      "3/7/2026",
      "Saturday, March 7, 2026",
      "3/7/2026 7:05:09 PM",
      "Saturday, March 7, 2026 7:05:09 PM",
  };
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(narrow(dateTimeStampText(kDateTimeStampItems[i], u"yyyy'-'MM'-'dd", u"HH':'mm", clock)),
              withPictures[i])
        << i;
  // A picture the formatter refuses gives its error text in place of that part.
  EXPECT_EQ(narrow(dateTimeStampText(kDateTimeStampItems[2], u"'open", u"'open", clock)),
            "error getting date or in date format error getting time or in time format");
  StrStoreW out;
  EXPECT_EQ(narrow(formatTimeThenDate(out, u"H", u"d", clock).view()), "19 7");
  EXPECT_EQ(narrow(formatDateThenTime(out, u"d", u"H", clock).view()), "7 19");
}

TEST(DateTimeStamps, CaptionsQuoteTheSampleBeforeATabbedLabel) {
  EXPECT_EQ(narrow(dateTimeStampCaption(kDateTimeStampItems[0], u"Saturday, March 7, 2026")),
            "\"Saturday, March 7, 2026\" \t(&Date Only)");
  EXPECT_EQ(narrow(dateTimeStampCaption(kDateTimeStampItems[3], u"x")), "\"x\" \t(Ti&me then Date)");
  EXPECT_EQ(narrow(dateTimeStampCaption(kDateTimeStampItems[6], u"x")), "\"x\" \t(Month/Day/Year Time)");
  // The last item shows the sample alone.
  EXPECT_EQ(narrow(dateTimeStampCaption(kDateTimeStampItems[7], u"x")), "\"x\"");
}

}  // namespace
