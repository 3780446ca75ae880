#include "core/strops.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qzalloc.h"

namespace {

std::u16string text(const StrStoreW& s) {
  return s.toU16String();
}

// ---- mid, substring, formatMarkedRange, abbreviate ---------------------------------------

struct MidCase {
  const char16_t* source;
  int start;
  int count;
  int mode;
  const char16_t* expected;
};

TEST(StrOpsMid, TakesClampedRangesAndMapsLineBreaks) {
  const MidCase cases[] = {
      {u"abcdef", 2, 3, 0, u"cde"},      {u"abcdef", -1, 3, 0, u"ab"},   {u"abcdef", -5, 3, 0, u""},
      {u"abcdef", 4, 10, 0, u"ef"},      {u"abcdef", 6, 3, 0, u""},      {u"abcdef", 2, -1, 0, u"cdef"},
      {u"abcdef", -3, -1, 0, u"abcdef"}, {u"abcdef", 0, 0, 0, u""},      {u"a\r\nb\rc", 0, -1, 2, u"a b c"},
      {u"a\r\nb\rc", 0, -1, 1, u"abc"},  {u"a\n\nb", 0, -1, 2, u"a  b"}, {u"a\r\nb", 0, -1, 0, u"a\r\nb"},
  };
  for (const auto& c : cases) {
    StrStoreW src(c.source);
    StrStoreW out(u"old text");
    src.mid(&out, c.start, c.count, c.mode);
    EXPECT_EQ(text(out), c.expected) << "start " << c.start << " count " << c.count << " mode " << c.mode;
    EXPECT_EQ(text(src), c.source);
    // The same on the store itself.
    StrStoreW self(c.source);
    self.mid(&self, c.start, c.count, c.mode);
    EXPECT_EQ(text(self), c.expected) << "in place, start " << c.start << " count " << c.count;
  }
}

TEST(StrOpsMid, StoreWithoutBlockGivesEmptyText) {
  StrStoreW none(0, size_t(0));
  StrStoreW out(u"x");
  none.mid(&out, 0, 5, 2);
  EXPECT_EQ(text(out), u"");
  none.mid(&none, 0, 5, 2);
  EXPECT_EQ(none.length, 0u);
  none.mid(nullptr, 0, 1, 0);  // no target: nothing happens
}

struct SubstringCase {
  int start;
  int end;
  const char16_t* expected;
};

TEST(StrOpsSubstring, RangesBothIncludedAndClamped) {
  const SubstringCase cases[] = {
      {1, 3, u"bcd"},   {0, -1, u"abcdef"}, {2, -1, u"cdef"}, {0, 0, u"a"},
      {3, 2, u""},      {4, 1, u"ef"},  // end more than one before start: the rest
      {2, 99, u"cdef"}, {-4, 1, u"ab"},     {9, 12, u""},     {6, -1, u""},
  };
  for (const auto& c : cases) {
    StrStoreW src(u"abcdef");
    StrStoreW out(u"previous");
    src.substring(&out, c.start, c.end);
    EXPECT_EQ(text(out), c.expected) << c.start << ".." << c.end;
    StrStoreW self(u"abcdef");
    self.substring(&self, c.start, c.end);
    EXPECT_EQ(text(self), c.expected) << "in place " << c.start << ".." << c.end;
  }
}

TEST(StrOpsSubstring, FilteredDropsControlCharacters) {
  StrStoreW src(
      u"a\tb\x01"
      u"c\u200Bd");
  StrStoreW out;
  src.substringFiltered(&out, 0, -1);
  EXPECT_EQ(text(out), u"abcd");
}

TEST(StrOpsFormat, MarkedRangeShowsFortyUnitsOnEachSide) {
  std::u16string body;
  for (int i = 0; i < 100; ++i) body += static_cast<char16_t>(u'A' + i % 26);
  body[45] = u'\n';  // a line break inside the context becomes a space
  body[70] = 0x07;   // a control character is removed
  StrStoreW src(body);
  StrStoreW out;
  src.formatMarkedRange(&out, 50, 3);
  std::u16string before = body.substr(10, 40);
  before[35] = u' ';
  std::u16string after = body.substr(53, 40);
  after.erase(17, 1);
  EXPECT_EQ(text(out), before + u" [[[ " + body.substr(50, 3) + u" ]]] " + after);

  // Near the start and past the end, the context is what there is.
  StrStoreW shortText(u"0123456789");
  shortText.formatMarkedRange(&out, 2, 2);
  EXPECT_EQ(text(out), u"01 [[[ 23 ]]] 456789");
  shortText.formatMarkedRange(&out, 50, 5);
  EXPECT_EQ(text(out), u" [[[  ]]] ");
  // The store itself as target.
  shortText.formatMarkedRange(&shortText, 9, 1);
  EXPECT_EQ(text(shortText), u"012345678 [[[ 9 ]]] ");
}

TEST(StrOpsAbbreviate, TableOfLengths) {
  const struct {
    int n;
    const char16_t* expected;
  } cases[] = {
      {8, u"abcde..."},  {-8, u"...fghij"}, {3, u"abc"},         {-2, u"ab"},         {0, u""},
      {4, u"a..."},      {-4, u"...j"},     {20, u"abcdefghij"}, {10, u"abcdefghij"}, {-10, u"abcdefghij"},
      {9, u"abcdef..."},
  };
  for (const auto& c : cases) {
    StrStoreW s(u"abcdefghij");
    EXPECT_EQ(text(s.abbreviate(c.n)), c.expected) << c.n;
  }
  StrStoreW s(u"abc");
  EXPECT_EQ(text(s.abbreviate(-2147483647 - 1)), u"abc");
}

// ---- White space --------------------------------------------------------------------------

TEST(StrOpsTrim, SystemAndAsciiWhiteSpace) {
  const struct {
    const char16_t* source;
    int mode;
    const char16_t* trimmed;       // trim (system white space)
    const char16_t* asciiTrimmed;  // trimAscii
  } cases[] = {
      {u" a b ", 0, u"a b", u"a b"},
      {u" a b ", 1, u"a b ", u"a b "},
      {u" ", 0, u"", u""},
      {u"\t\r\n ", 1, u"", u""},
      {u"ab", 0, u"ab", u"ab"},
      {u"ab  ", 1, u"ab  ", u"ab  "},
      {u"\va\v", 0, u"a", u"\va\v"},                  // VT is system white space only
      {u"\u00A0x\u3000", 0, u"x", u"\u00A0x\u3000"},  // so are NBSP and the ideographic space
      {u"", 0, u"", u""},
  };
  for (const auto& c : cases) {
    StrStoreW a(c.source);
    a.trim(c.mode);
    EXPECT_EQ(text(a), c.trimmed) << "mode " << c.mode;
    StrStoreW b(c.source);
    bool changed = b.trimAscii(c.mode);
    EXPECT_EQ(text(b), c.asciiTrimmed);
    EXPECT_EQ(changed, std::u16string(c.source) != c.asciiTrimmed);
  }
}

TEST(StrOpsTrim, TrimRightAndBounds) {
  StrStoreW a(u" x \v ");
  a.trimRight();
  EXPECT_EQ(text(a), u" x");
  StrStoreW b(u" x \v ");
  EXPECT_TRUE(b.trimRightAscii());
  EXPECT_EQ(text(b), u" x \v");
  EXPECT_FALSE(b.trimRightAscii());

  const char16_t* first = nullptr;
  const char16_t* last = nullptr;
  StrStoreW c(u"  ab ");
  EXPECT_TRUE(c.getTrimBounds(0, &first, &last));
  EXPECT_EQ(first, c.buffer + 2);
  EXPECT_EQ(last, c.buffer + 3);
  EXPECT_TRUE(c.getTrimBounds(1, &first, &last));
  EXPECT_EQ(last, c.buffer + 4);
  StrStoreW d(u"ab ");
  EXPECT_FALSE(d.getTrimBounds(1, &first, &last));  // no leading white space
  EXPECT_TRUE(d.getTrimBounds(0, &first, &last));
  StrStoreW blank(u"   ");
  EXPECT_TRUE(blank.getTrimBoundsAscii(0, &first, &last));
  EXPECT_EQ(first, blank.buffer + 3);  // the terminator: nothing to keep
  StrStoreW none(0, size_t(0));
  EXPECT_FALSE(none.getTrimBounds(0, &first, &last));
  none.trim(0);
  none.trimRight();
  EXPECT_EQ(none.buffer, nullptr);
}

TEST(StrOpsWhiteSpace, CollapseAndNormalize) {
  const struct {
    const char16_t* source;
    int flags;
    const char16_t* expected;
  } collapse[] = {
      {u" a \t b ", 0, u" a b "},
      {u" a \t b ", 2, u"ab"},
      {u"x  \"a  b\"  y", 1, u"x \"a  b\" y"},
      {u"x  'a  b'  y", 1, u"x 'a  b' y"},
      {u"x  \"a  b'  y", 1, u"x \"a  b'  y"},  // no closing quote: copied to the end
      {u"x\"a  b\"  y", 3, u"x\"a  b\"y"},
      {u"x  \"a  b\"", 0, u"x \"a b\""},
      {u"a\u2003\u2003b", 0, u"a b"},
  };
  for (const auto& c : collapse) {
    StrStoreW s(c.source);
    s.collapseWhiteSpace(c.flags);
    EXPECT_EQ(text(s), c.expected) << "flags " << c.flags;
  }

  const struct {
    const char16_t* source;
    const char16_t* expected;
  } normalize[] = {
      {u" a\tb ", u"a\tb"}, {u" a\t b ", u"a b"}, {u"a \r\n b\nc", u"a b c"},
      {u"  \t ", u""},      {u"", u""},           {u" \va  b", u"a b"},
  };
  for (const auto& c : normalize) {
    StrStoreW s(c.source);
    EXPECT_EQ(text(s.normalizeWhiteSpace()), c.expected);
  }
}

// ---- Replacing ----------------------------------------------------------------------------

TEST(StrOpsReplace, AllFirstTwoAndCaseInsensitive) {
  StrStoreW a(u"aXa");
  EXPECT_EQ(a.replaceAll(u"a", u"bb"), 2);
  EXPECT_EQ(text(a), u"bbXbb");
  StrStoreW b(u"aaa");
  EXPECT_EQ(b.replaceAll(u"aa", u"b"), 1);
  EXPECT_EQ(text(b), u"ba");
  EXPECT_EQ(b.replaceAll(u"", u"x"), 0);
  EXPECT_EQ(b.replaceAll(nullptr, u"x"), 0);
  EXPECT_EQ(b.replaceAll(u"b", nullptr), 1);  // a null replacement reads as ""
  EXPECT_EQ(text(b), u"a");
  StrStoreW none(0, size_t(0));
  EXPECT_EQ(none.replaceAll(u"a", u"b"), 0);

  const struct {
    int flags;
    bool caseSensitive;
    int count;
    const char16_t* expected;
  } cases[] = {
      {0, true, 2, u"x-A-x"},  {1, true, 1, u"x-A-a"},  {2, true, 2, u"x-A-x"},
      {0, false, 3, u"x-x-x"}, {1, false, 1, u"x-A-a"}, {2, false, 2, u"x-x-a"},
  };
  for (const auto& c : cases) {
    StrStoreW s(u"a-A-a");
    EXPECT_EQ(s.replaceAllEx(u"a", u"x", c.caseSensitive, c.flags), c.count);
    EXPECT_EQ(text(s), c.expected) << "flags " << c.flags << " case " << c.caseSensitive;
  }
  StrStoreW big(200, u"abc");
  EXPECT_EQ(big.replaceAllEx(u"b", u"", true, 4), 1);
  EXPECT_EQ(text(big), u"ac");
  EXPECT_GE(big.capacity, 200u);

  // Case-insensitive beyond ASCII.
  StrStoreW greek(u"\u03A3\u03C3");
  EXPECT_EQ(greek.replaceAllEx(u"\u03C3", u"s", false, 0), 2);
  EXPECT_EQ(text(greek), u"ss");
}

TEST(StrOpsReplace, NoMatchLeavesBlockUntouched) {
  StrStoreW s(u"hello");
  const char16_t* block = s.buffer;
  EXPECT_EQ(s.replaceAll(u"z", u"y"), 0);
  EXPECT_EQ(s.buffer, block);
}

TEST(StrOpsReplace, SelfReferencingArgumentsAreSafe) {
  StrStoreW s(u"abab");
  EXPECT_EQ(s.replaceAll(s.buffer + 2, s.buffer), 2);  // find "ab", replace by "abab"
  EXPECT_EQ(text(s), u"abababab");
  StrStoreW t(u"xy");
  EXPECT_EQ(t.replaceFrom(StrStoreW(u"y"), t, true, 0, 0), 1);
  EXPECT_EQ(text(t), u"xxy");
}

TEST(StrOpsReplace, FromPosition) {
  StrStoreW s(u"a.a.a");
  EXPECT_EQ(s.replaceFrom(StrStoreW(u"a"), StrStoreW(u"b"), true, 1, 0), 2);
  EXPECT_EQ(text(s), u"a.b.b");
  EXPECT_EQ(s.replaceFrom(StrStoreW(u"B"), StrStoreW(u"c"), false, 0, 1), 1);
  EXPECT_EQ(text(s), u"a.c.b");
  EXPECT_EQ(s.replaceFrom(StrStoreW(u"b"), StrStoreW(u"c"), true, 5, 0), 0);
  EXPECT_EQ(s.replaceFrom(StrStoreW(u""), StrStoreW(u"c"), true, 0, 0), 0);
  EXPECT_EQ(s.replaceFrom(StrStoreW(u"b"), StrStoreW(0, size_t(0)), true, 0, 0), 1);  // no block: ""
  EXPECT_EQ(text(s), u"a.c.");
}

TEST(StrOpsReplace, LastAndFindLast) {
  StrStoreW s(u"abcab");
  EXPECT_EQ(s.replaceLast(u"AB", u"x"), 1);
  EXPECT_EQ(text(s), u"abcx");
  EXPECT_EQ(s.replaceLast(u"q", u"x"), 0);
  EXPECT_EQ(s.replaceLast(u"", u"x"), -1);
  EXPECT_EQ(s.replaceLast(nullptr, u"x"), -1);
  EXPECT_EQ(s.replaceLast(u"c", nullptr), 1);
  EXPECT_EQ(text(s), u"abx");
  StrStoreW empty(u"");
  EXPECT_EQ(empty.replaceLast(u"a", u"b"), 0);

  EXPECT_EQ(findLast(u"abab", u"b", 0), 3);
  EXPECT_EQ(findLast(u"abAB", u"ab", 0), 2);
  EXPECT_EQ(findLast(u"abAB", u"ab", 2), 0);
  EXPECT_EQ(findLast(u"ab", u"abc", 0), -1);
  EXPECT_EQ(findLast(nullptr, u"a", 0), -1);
  EXPECT_EQ(findLast(u"a", u"", 0), -1);
}

TEST(StrOpsReplace, CharAndCsvQuote) {
  StrStoreW s(u"a.b.c");
  EXPECT_EQ(s.replaceChar(u'.', u'/'), 2);
  EXPECT_EQ(text(s), u"a/b/c");

  StrStoreW target;
  StrStoreW plain(u"no quotes");
  EXPECT_EQ(target.csvQuote(&plain), &plain);
  EXPECT_EQ(target.csvQuote(nullptr), nullptr);
  StrStoreW quoted(u"a\"b\"");
  EXPECT_EQ(target.csvQuote(&quoted), &target);
  EXPECT_EQ(text(target), u"a\"\"b\"\"");
  EXPECT_EQ(text(quoted), u"a\"b\"");
  EXPECT_EQ(quoted.csvQuote(&quoted), &quoted);  // quoting a store into itself
  EXPECT_EQ(text(quoted), u"a\"\"b\"\"");
}

// ---- Filters and tests --------------------------------------------------------------------

TEST(StrOpsFilters, UnquoteLettersCapitalize) {
  const struct {
    const char16_t* source;
    bool result;
    const char16_t* expected;
  } unquote[] = {
      {u"\"a\"b", true, u"a"}, {u"\"ab", false, u"\"ab"},     {u"\"\"", true, u""},
      {u"\"", false, u"\""},   {u"a\"b\"", false, u"a\"b\""},
  };
  for (const auto& c : unquote) {
    StrStoreW s(c.source);
    EXPECT_EQ(s.unquote(), c.result);
    EXPECT_EQ(text(s), c.expected);
  }

  StrStoreW letters(u"a1-\u00E9\u00D7 \u0416\U0001D400!");
  EXPECT_TRUE(letters.keepLetters());
  EXPECT_EQ(text(letters), u"a\u00E9\u00D7\u0416\U0001D400");
  StrStoreW alnum(u"a1-b2 \u0663");
  EXPECT_TRUE(alnum.keepLettersAndDigits());
  EXPECT_EQ(text(alnum), u"a1b2");

  StrStoreW words(u"hELLO wORLD 1st \u00E9T\u00C9 'q");
  EXPECT_EQ(text(words.capitalizeWords()), u"Hello World 1st \u00C9t\u00E9 'q");

  StrStoreW c(u"abc");
  EXPECT_TRUE(c.containsChar(u'b'));
  EXPECT_FALSE(c.containsChar(u'z'));
  EXPECT_FALSE(c.containsChar(0));
  EXPECT_FALSE(StrStoreW(u"").containsChar(u'a'));

  EXPECT_TRUE(isDigitsOnly(u""));
  EXPECT_TRUE(isDigitsOnly(u"0123"));
  EXPECT_FALSE(isDigitsOnly(u"12a"));
  EXPECT_FALSE(isDigitsOnly(nullptr));
}

TEST(StrOpsCompare, EqualsIgnoresCase) {
  StrStoreW s(u"Stra\u00DFe");
  EXPECT_TRUE(s.equalsNoCase(u"STRA\u00DFE"));
  EXPECT_FALSE(s.equalsNoCase(u"STRASSE"));  // simple folding keeps lengths
  EXPECT_FALSE(s.equalsNoCase(nullptr));
  EXPECT_TRUE(StrStoreW(0, size_t(0)).equalsNoCase(u""));
  EXPECT_TRUE(s.equals(StrStoreW(u"sTRA\u00DFE")));
  EXPECT_FALSE(s.equals(StrStoreW(u"Strasse")));
  EXPECT_TRUE(StrStoreW(u"").equals(StrStoreW(0, size_t(0))));
}

TEST(StrOpsFormat, AppendObjectText) {
  StrStoreW s(u"caught ");
  s.appendObjectText(EOutOfMemoryError(u"StrStoreW::append()"));
  EXPECT_EQ(text(s), u"caught EOutOfMemoryError: StrStoreW::append()");
}

// ---- Allocation failures ------------------------------------------------------------------

TEST(StrOpsMemory, FailedRebuildKeepsOldText) {
  StrStoreW s(u"aXa");
  setQzAllocFailHook([](size_t) { return true; });
  EXPECT_THROW(s.replaceAll(u"a", u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), EOutOfMemoryError);
  EXPECT_THROW(s.replaceLast(u"a", u"b"), EOutOfMemoryError);
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(text(s), u"aXa");
}

}  // namespace
