// The selection tools' transforms and status texts over the edge cases of each family, the
// round trips of the reference and URL tools, and Form C against the Unicode test file.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/strstorew.h"
#include "editor/selectiontools.h"

namespace {

struct ToolRow {
  SelectionTool tool;
  std::u16string in;
  bool write;
  std::u16string out;  // the text put back (when write)
  std::u16string status;
  int flags = 4;
};

void check(const ToolRow& row) {
  const SelectionToolResult result = runSelectionTool(row.tool, row.in);
  const std::string where = "tool " + std::to_string(static_cast<int>(row.tool)) + " on row with status " +
                            std::string(row.status.begin(), row.status.end());
  EXPECT_EQ(result.write, row.write) << where;
  if (row.write) EXPECT_EQ(result.newText(), row.out) << where;
  EXPECT_EQ(result.status, row.status) << where;
  EXPECT_EQ(result.statusFlags, row.flags) << where;
}

using T = SelectionTool;

TEST(SelectionTools, CaseTools) {
  const ToolRow rows[] = {
      {T::Lowercase, u"Hello World", true, u"hello world", u"2 characters changed to lowercase."},
      {T::Lowercase, u"hEllo", true, u"hello", u"1 character changed to lowercase."},
      {T::Lowercase, u"hello", false, u"", u"No characters were changed to lowercase."},
      {T::Uppercase, u"Hello", true, u"HELLO", u"4 characters changed to uppercase."},
      {T::Uppercase, u"123 +-", false, u"", u"No characters were changed to uppercase."},
      {T::InvertCase, u"aB3", true, u"Ab3", u"2 characters inverted."},
      {T::InvertCase, u"123 +-", false, u"", u"No characters were inverted."},
      // A character outside the BMP is two units without case of their own: untouched, not counted.
      {T::InvertCase, u"\U00010400a", true, u"\U00010400A", u"1 character inverted."},
      {T::Capitalize, u"hELLO wORLD", true, u"Hello World", u"Each word of the selected text was capitalized."},
      {T::Capitalize, u"Hello World", false, u"", u"No characters were changed."},
      {T::Capitalize, u"(hello) x-RAY 3rd", true, u"(hello) X-ray 3rd",
       u"Each word of the selected text was capitalized."},
      // Words are split at the system white space, the no-break space among it.
      {T::Capitalize, u"a\u00A0b\tc", true, u"A\u00A0B\tC", u"Each word of the selected text was capitalized."},
  };
  for (const ToolRow& row : rows) check(row);
}

TEST(SelectionTools, ReferencesAndEntities) {
  const ToolRow rows[] = {
      {T::ToEntities, u"a < b && c > d", true, u"a &lt; b &amp;&amp; c &gt; d", u"4 characters changed to entities."},
      {T::ToEntities, u"\"quoted\" 'x'", false, u"", u"No characters were changed to entities."},
      {T::ToEntities, u"&amp;", true, u"&amp;amp;", u"1 character changed to entities."},
      {T::NonAsciiToReferences, u"\u00E9", true, u"&#233;", u"1 character was changed to a character reference."},
      {T::NonAsciiToReferences, u"abc", false, u"", u"No characters were changed to character references."},
      {T::AllToReferences, u"ab", true, u"&#97;&#98;", u"2 characters were changed to character references."},
      {T::AllToReferences, u"\r\n", true, u"&#13;&#10;", u"2 characters were changed to character references."},
      {T::AllToReferences, std::u16string(u"a\0b", 3), true, u"&#97;&#0;&#98;",
       u"3 characters were changed to character references."},
      {T::NonAsciiToReferences, std::u16string(u"\u00e9\0b", 3), true, u"&#233;b",
       u"1 character was changed to a character reference."},
      {T::AllToReferences, u"\U0001F600", true, u"&#55357;&#56832;",
       u"2 characters were changed to character references."},
      {T::ReferencesToChars, u"&#55357;&#56832;", true, u"\U0001F600",
       u"2 character references were changed to characters."},
      {T::ReferencesToChars, u"&#x1F600;", true, u"\U0001F600", u"1 character reference was changed to a character."},
      {T::ReferencesToChars, u"&lt;p&gt;", true, u"<p>", u"2 character references were changed to characters."},
      {T::ReferencesToChars, u"&#72;&#x69;", true, u"Hi", u"2 character references were changed to characters."},
      {T::ReferencesToChars, u"&amp;lt;", true, u"&lt;", u"1 character reference was changed to a character."},
      {T::ReferencesToChars, u"&#0; &#65 ; &bogus; &#65", false, u"",
       u"No character references were changed to characters."},
      // The first candidate runs to the ';' of "&amp;" and fails; the search goes on after its '&'.
      {T::ReferencesToChars, u"&copy &amp;", true, u"&copy &", u"1 character reference was changed to a character."},
  };
  for (const ToolRow& row : rows) check(row);
}

TEST(SelectionTools, UrlEncodingAndNormalisation) {
  const ToolRow rows[] = {
      {T::UrlEncode, u"a b/\u00FC", true, u"a%20b%2F%C3%BC", u"URL encode complete."},
      {T::UrlEncode, u"AZaz09-._~", true, u"AZaz09-._~", u"URL encode complete."},  // written all the same
      {T::UrlEncode, u"\xD800x", true, u"%EF%BF%BDx", u"URL encode complete."},      // a lone surrogate as U+FFFD
      {T::UrlDecode, u"caf%C3%A9+au+lait", true, u"caf\u00E9 au lait", u"URL decode complete."},
      {T::UrlDecode, u"%e2%82%ac", true, u"\u20AC", u"URL decode complete."},
      {T::UrlDecode, u"100%", true, u"100%", u"URL decode complete."},
      {T::UrlDecode, u"%zz", true, u"%zz", u"URL decode complete."},
      {T::UrlDecode, u"%41%zz", true, u"A%zz", u"URL decode complete."},
      {T::UrlDecode, u"%00%41", true, u"%00A", u"URL decode complete."},  // never a NUL
      {T::UrlDecode, u"%FF", true, u"\uFFFD", u"URL decode complete."},
      {T::UrlDecode, u"%EF%BB%BFabc", true, u"abc", u"URL decode complete."},
      // Characters from U+0100 up are kept, not dropped: the text stays whole.
      {T::UrlDecode, u"\u20AC%20", true, u"\u20AC ", u"URL decode complete."},
      {T::NormalizeFormC, u"e\u0301", true, u"\u00E9", u"Normalization successful."},
      {T::NormalizeFormC, u"\u00E9", false, u"", u"Already normalized; no change."},
      {T::NormalizeFormC, u"a\xDC00", false, u"", u"Failed to normalize string (unknown error).", 2},
  };
  for (const ToolRow& row : rows) check(row);
  EXPECT_EQ(std::u16string(emptySelectionText(T::UrlEncode)), u"Nothing to URL encode.");
  EXPECT_EQ(std::u16string(emptySelectionText(T::UrlDecode)), u"Nothing to URL decode.");
  EXPECT_EQ(emptySelectionText(T::NormalizeFormC), nullptr);
  EXPECT_EQ(emptySelectionText(T::Lowercase), nullptr);
}

TEST(SelectionTools, LineBreakAndBlankLineTools) {
  const ToolRow rows[] = {
      {T::RemoveLineBreaks, u"a\r\nb\r\nc\r\n", true, u"a b c\r\n", u"2 line breaks removed (changed to spaces)."},
      {T::RemoveLineBreaks, u"a\r\n", false, u"", u"No line breaks removed."},
      {T::RemoveLineBreaks, u"a\nb\nc", true, u"a b c", u"2 line breaks removed (changed to spaces)."},
      {T::RemoveLineBreaks, u"a\nb\r\nc", true, u"a\nb c", u"1 line break removed (changed to spaces)."},
      {T::RemoveDoubleLineBreaks, u"a\r\n\r\n\r\n\r\nb", true, u"a\r\n\r\nb", u"2 blank lines removed."},
      {T::RemoveDoubleLineBreaks, u"a\r\r\nb\r\n\r\nc", true, u"a\r\nb\r\n\r\nc", u"1 blank line removed."},
      {T::RemoveDoubleLineBreaks, u"a\r\nb", false, u"", u"No blank lines removed."},
      {T::RemoveAllBlankLines, u"a\r\n\r\n\r\n\r\nb", true, u"a\r\nb", u"3 blank lines removed."},
      {T::RemoveAllBlankLines, u"a\r\n  \r\nb", false, u"", u"No blank lines removed."},
      {T::RemoveAllBlankLines, u"\r\n\r\na", true, u"\r\na", u"1 blank line removed."},
      {T::RemoveAllBlankLines, u"a\n\nb", false, u"", u"No blank lines removed."},
      {T::RemoveExtraBlankLines, u"a\r\n\r\n\r\n\r\nb", true, u"a\r\n\r\nb", u"2 blank lines removed."},
      {T::RemoveExtraBlankLines, u"a\r\n\r\nb", false, u"", u"No blank lines removed."},
      {T::RemoveWhitespaceChars, u"a b\r\n\tc\u00A0d", true, u"abcd", u"Whitespace characters removed."},
      {T::RemoveWhitespaceChars, u"abc", true, u"abc", u"Whitespace characters removed."},
  };
  for (const ToolRow& row : rows) check(row);
}

TEST(SelectionTools, DuplicateLinesAndTags) {
  const ToolRow rows[] = {
      {T::RemoveDuplicateLines, u"a\r\nA\r\na\r\n\r\nb\r\n\r\na\r\n", true, u"a\r\nA\r\n\r\nb\r\n\r\n",
       u"2 duplicate lines removed."},
      {T::RemoveDuplicateLines, u"a\r\na \r\na", true, u"a\r\na ", u"1 duplicate line removed."},
      {T::RemoveDuplicateLines, u"x\r\ny", true, u"x\r\ny", u"0 duplicate lines removed."},
      {T::RemoveDuplicateLines, u"x\ny\nx\n", true, u"x\r\ny", u"1 duplicate line removed."},  // LF ends: no CR LF kept
      {T::RemoveTags, u"<p>Some <strong>bold</strong> text</p>", true, u"Some bold text", u"4 tags removed."},
      {T::RemoveTags, u"a < b and more", true, u"a ", u"1 tag removed."},
      {T::RemoveTags, u"<a title=\"x > y\">link</a>", true, u"link", u"2 tags removed."},
      {T::RemoveTags, u"<!-- a > b -->c", true, u" b -->c", u"1 tag removed."},
      {T::RemoveTags, u"no tags &amp; here", false, u"", u"No tags removed."},
  };
  for (const ToolRow& row : rows) check(row);
}

struct BlockRow {
  std::u16string in;
  std::u16string element;
  uint32_t flags;
  bool xhtml;
  int tabWidth;
  std::u16string out;
  std::u16string status;
  std::u16string_view lineBreak = u"\r\n";  // the document's own line end
};

TEST(SelectionTools, LineBlocks) {
  const BlockRow rows[] = {
      {u"a\r\n\r\nb\r\n", u"li", 0, false, 4, u"<li>a</li>\r\n\r\n<li>b</li>\r\n", u"2 out of 3 lines enclosed."},
      {u"a\r\n\r\nb", u"li", 0, false, 4, u"<li>a</li>\r\n\r\n<li>b</li>", u"2 out of 3 lines enclosed."},
      {u"  ", u"li", 0, false, 4, u"<li>  </li>", u"1 out of 1 line enclosed."},
      {u"\r\n", u"li", 0, false, 4, u"\r\n", u"0 out of 1 line enclosed."},
      {u"a\nb\rc", u" em ", 0, false, 4, u"<em>a</em>\r\n<em>b</em>\r\n<em>c</em>", u"3 out of 3 lines enclosed."},
      {u"x", u"span class=\"c\"", 0, false, 4, u"<span class=\"c\">x</span>", u"1 out of 1 line enclosed."},
      {u"x", u"", 0, false, 4, u"<>x</>", u"1 out of 1 line enclosed."},
      {u"a\r\nb\r\n", u"br", LineBlockEndOfLine, false, 4, u"a<br>\r\nb<br>\r\n", u"2 out of 2 lines affected."},
      {u"a\r\nb", u"br", LineBlockEndOfLine, true, 4, u"a<br />\r\nb<br />", u"2 out of 2 lines affected."},
      {u"\t\tx\r\n      y\r\n  z\r\nw\r\n", u"", LineBlockUnindent, false, 4, u"\tx\r\n  y\r\nz\r\nw\r\n",
       u"3 out of 4 lines affected."},
      {u"  x", u"", LineBlockUnindent, false, 0, u"  x", u"0 out of 1 line affected."},
      {u"a\r\n\r\nb", u"\t", LineBlockPrefix, false, 4, u"\ta\r\n\r\n\tb", u"2 out of 3 lines affected."},
      {u"a  \r\n  \r\nb", u"", LineBlockPrefix | LineBlockTrimEnd, false, 4, u"a\r\n\r\nb", u"2 out of 3 lines affected."},
      {u" a \r\nb", u"", LineBlockPrefix | LineBlockTrimStart, false, 4, u"a \r\nb", u"1 out of 2 lines affected."},
      {u" a \r\n\tb\t", u"", LineBlockPrefix | LineBlockTrimBoth, false, 4, u"a\r\nb", u"2 out of 2 lines affected."},
      // An LF or a CR document gets its own line ends back, never CR LF.
      {u"a\n\nb\n", u"li", 0, false, 4, u"<li>a</li>\n\n<li>b</li>\n", u"2 out of 3 lines enclosed.", u"\n"},
      {u"a\nb", u"br", LineBlockEndOfLine, false, 4, u"a<br>\nb<br>", u"2 out of 2 lines affected.", u"\n"},
      {u"a \n\tb\t\n", u"", LineBlockPrefix | LineBlockTrimBoth, false, 4, u"a\nb\n", u"2 out of 2 lines affected.",
       u"\n"},
      {u"a\r\rb\r", u"\t", LineBlockPrefix, false, 4, u"\ta\r\r\tb\r", u"2 out of 3 lines affected.", u"\r"},
      {u"\tx\r  y", u"", LineBlockUnindent, false, 4, u"x\ry", u"2 out of 2 lines affected.", u"\r"},
      {u"\r", u"li", 0, false, 4, u"\r", u"0 out of 1 line enclosed.", u"\r"},
  };
  for (const BlockRow& row : rows) {
    const LineBlockResult result =
        processLineBlockText(row.in, row.element, row.flags, row.xhtml, row.tabWidth, row.lineBreak);
    EXPECT_TRUE(result.write);
    EXPECT_EQ(result.text, row.out) << std::string(row.status.begin(), row.status.end());
    EXPECT_EQ(result.status, row.status);
  }
  EXPECT_FALSE(processLineBlockText(u"", u"li", 0, false, 4, u"\r\n").write);
}

// Random texts over ASCII, Latin, BMP and astral characters.
std::u16string randomText(std::mt19937& rng) {
  std::u16string text;
  const int n = std::uniform_int_distribution<int>(1, 40)(rng);
  for (int i = 0; i < n; ++i) {
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
      case 0: text.push_back(static_cast<char16_t>(std::uniform_int_distribution<int>(1, 127)(rng))); break;
      case 1: text.push_back(static_cast<char16_t>(std::uniform_int_distribution<int>(0xA0, 0x24F)(rng))); break;
      case 2: text.push_back(static_cast<char16_t>(std::uniform_int_distribution<int>(0x3000, 0x9FFF)(rng))); break;
      case 3: text += u"&;%+ "; break;
      default: {
        const char32_t c = static_cast<char32_t>(std::uniform_int_distribution<int>(0x10000, 0x10FFFF)(rng));
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      }
    }
  }
  if (text[0] == 0xFEFF) text[0] = u'x';
  return text;
}

std::u16string applied(SelectionTool tool, const std::u16string& text) {
  const SelectionToolResult result = runSelectionTool(tool, text);
  return result.write ? result.newText() : text;
}

TEST(SelectionTools, RoundTripsGiveTheTextBack) {
  std::mt19937 rng(77);
  for (int i = 0; i < 500; ++i) {
    const std::u16string text = randomText(rng);
    EXPECT_EQ(applied(T::ReferencesToChars, applied(T::AllToReferences, text)), text);
    EXPECT_EQ(applied(T::UrlDecode, applied(T::UrlEncode, text)), text);
  }
}

// Change All to References and Change All Non-ASCII to References write exactly what the string
// store's encoder writes, with its count in the status text: units at each boundary of the number
// of digits, NUL (written as a reference by the one, dropped by the other; the text after it
// stays), CR LF, a surrogate pair, and random page-like texts.
TEST(SelectionTools, TheReferenceToolsWriteWhatTheStoresEncoderWrites) {
  std::vector<std::u16string> texts = {
      std::u16string(1, u'\0') + u"a" + std::u16string(1, u'\0'),
      u"\t\n\r\n ~\u007F\u0080",
      std::u16string{u'\x9', u'\xA', u'\x63', u'\x64', u'\x3E7', u'\x3E8', u'\x270F', u'\x2710', u'\xFFFF'},
      u"<p class=\"x\">caf\u00e9 \U0001F600 & more</p>\r\n",
      u"\u00e9\u00e8",
  };
  std::mt19937 rng(1154);
  for (int i = 0; i < 200; ++i) texts.push_back(randomText(rng));
  for (const std::u16string& text : texts) {
    for (const int options : {0, 1}) {
      const SelectionTool tool = options == 1 ? T::NonAsciiToReferences : T::AllToReferences;
      // The whole text, NUL units included.
      StrStoreW source;
      source.setStringAndStringLength_NoTerminatingNull(text.data(), static_cast<unsigned>(text.size()));
      StrStoreW expected;
      int n = 0;
      expected.encodeNumericReferences(source, &n, options);
      const SelectionToolResult result = runSelectionTool(tool, text);
      ASSERT_EQ(result.write, n > 0) << options;
      if (n == 0) {
        EXPECT_EQ(result.status, u"No characters were changed to character references.");
        continue;
      }
      EXPECT_TRUE(result.newText() == expected.view()) << "options " << options << ", text of " << text.size();
      const std::string count = std::to_string(n);
      EXPECT_EQ(result.status, n == 1 ? u"1 character was changed to a character reference."
                                      : std::u16string(count.begin(), count.end()) +
                                            u" characters were changed to character references.");
    }
  }
}

// Reads "c1;c2;c3;c4;c5;" code point lists of NormalizationTest.txt's part 1.
std::u16string field(const std::string& hex) {
  std::u16string out;
  std::istringstream in(hex);
  std::string cp;
  while (in >> cp) {
    const char32_t c = static_cast<char32_t>(std::stoul(cp, nullptr, 16));
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

TEST(SelectionTools, FormCAgreesWithTheUnicodeTestFile) {
  // unicode-data ships the file compressed.
  FILE* pipe = popen("bzcat /usr/share/unicode/NormalizationTest.txt.bz2 2>/dev/null", "r");
  ASSERT_NE(pipe, nullptr);
  std::string all;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) all.append(buffer, n);
  pclose(pipe);
  ASSERT_FALSE(all.empty()) << "unicode-data (NormalizationTest.txt.bz2) is not installed";
  std::istringstream file(all);
  std::string line;
  bool inPart1 = false;
  int checked = 0;
  while (std::getline(file, line)) {
    if (line.rfind("@Part", 0) == 0) {
      inPart1 = line.rfind("@Part1", 0) == 0;
      continue;
    }
    if (!inPart1 || line.empty() || line[0] == '#') continue;
    std::vector<std::u16string> c;
    std::istringstream fields(line);
    std::string f;
    for (int i = 0; i < 5 && std::getline(fields, f, ';'); ++i) c.push_back(field(f));
    ASSERT_EQ(c.size(), 5u) << line;
    for (int i : {0, 1, 2}) EXPECT_EQ(applied(T::NormalizeFormC, c[i]), c[1]) << line;
    for (int i : {3, 4}) EXPECT_EQ(applied(T::NormalizeFormC, c[i]), c[3]) << line;
    ++checked;
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace

TEST(SelectionTools, NoToolLosesTheTextAfterANulCharacter) {
  // The reference tools write a NUL as any character (the rows above); the others work in the string
  // store, whose text ends at a NUL, and leave such a selection as it is, saying why.
  const std::u16string in = std::u16string(u"head \u00E9", 6) + u'\0' + u" Tail <b>END</b> %41 &#66;\r\n\r\nline\r\nline\r\n";
  for (int t = static_cast<int>(T::Capitalize); t <= static_cast<int>(T::RemoveTags); ++t) {
    const auto tool = static_cast<SelectionTool>(t);
    if (tool == T::AllToReferences || tool == T::NonAsciiToReferences) continue;
    const SelectionToolResult result = runSelectionTool(tool, in);
    EXPECT_FALSE(result.write) << "tool " << t;
    EXPECT_EQ(result.status, u"The selection holds a NUL character; nothing was changed.") << "tool " << t;
    EXPECT_EQ(result.statusFlags, 2) << "tool " << t;
  }
}
