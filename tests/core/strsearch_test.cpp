#include "core/strsearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace {

// ---- Finding ------------------------------------------------------------------------------

TEST(StrSearchFind, CaseRulesAndStartPositions) {
  EXPECT_EQ(findNoCase(u"Hello World", u"WORLD"), 6);
  EXPECT_EQ(findNoCase(u"Hello", u""), -1);
  EXPECT_EQ(findNoCase(nullptr, u"a"), -1);
  EXPECT_EQ(findNoCase(u"a", nullptr), -1);
  EXPECT_EQ(findNoCase(u"\u00C9COLE", u"\u00E9cole"), 0);  // beyond ASCII

  EXPECT_EQ(findNoCaseFrom(u"abcABC", u"abc", 1, 0), 3);
  EXPECT_EQ(findNoCaseFrom(u"abxABC", u"abz", 1, 2), 3);  // only two units compared
  EXPECT_EQ(findNoCaseFrom(u"abc", u"a", -5, 0), 0);      // negative start reads as 0
  EXPECT_EQ(findNoCaseFrom(u"abc", u"a", 99, 0), -1);     // start beyond the text finds nothing
  EXPECT_EQ(findNoCaseFrom(u"abc", u"c", 3, 0), -1);

  EXPECT_EQ(findNoCaseStr(u"xyXY", StrStoreW(u"xy"), 1), 2);
  EXPECT_EQ(findNoCaseStr(u"xy", StrStoreW(0, size_t(0)), 0), -1);

  EXPECT_EQ(findFrom(u"abcABC", u"ABC", 0, 0), 3);
  EXPECT_EQ(findFrom(u"abcABC", u"abc", 1, 0), -1);
  EXPECT_EQ(findFrom(u"abcabd", u"abd", 0, 2), 0);
  EXPECT_EQ(findFrom(u"ab", u"b", 1000, 0), -1);
}

TEST(StrSearchFind, FindTextExFlags) {
  const struct {
    const char16_t* text;
    const char16_t* what;
    int flags;
    int expected;
  } cases[] = {
      {u"README.TXT", u".txt", 6, 6}, {u"README.TXT", u".txt", 2, -1},
      {u"README.TXT", u".TXT", 2, 6}, {u"a.txt.bak", u".TXT", 6, -1},
      {u"a.txt.bak", u".TXT", 4, 1},  {u"a.txt.bak", u".TXT", 0, -1},
      {u"ab", u"abc", 4, -1},         {u"", u"a", 0, -1},
      {u"abab", u"ab", 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findTextEx(c.text, c.what, c.flags), c.expected) << "flags " << c.flags;
    StrStoreW s(c.text);
    EXPECT_EQ(s.findEx(c.what, c.flags), c.expected);
  }
  EXPECT_EQ(StrStoreW(0, size_t(0)).findEx(u"a", 0), -1);
}

TEST(StrSearchFind, CharsAndNarrowTexts) {
  const char16_t* t = u"a/b/c";
  EXPECT_EQ(findChar(t, u'/'), t + 1);
  EXPECT_EQ(findChar(t, u'x'), nullptr);
  EXPECT_EQ(findChar(nullptr, u'a'), nullptr);
  EXPECT_EQ(findLastChar(t, u'/'), t + 3);
  EXPECT_EQ(findLastChar(t, u'x'), nullptr);
  EXPECT_EQ(findCharFrom(t, u'/', 2), 3);
  EXPECT_EQ(findCharFrom(t, u'/', -3), 1);
  EXPECT_EQ(findCharFrom(t, u'/', 50), -1);
  EXPECT_EQ(findNoCaseA("Content-Type: x", "content-type"), 0);
  EXPECT_EQ(findNoCaseA("a; Charset=utf-8", "CHARSET"), 3);
  EXPECT_EQ(findNoCaseA("abc", ""), -1);
}

TEST(StrSearchCount, CharsAndWords) {
  EXPECT_EQ(countChar(u"a,b,,c", u','), 3);
  EXPECT_EQ(countChar(nullptr, u','), 0);
  EXPECT_EQ(countWords(u"  one two\t\tthree \u3000four\v"), 4);
  EXPECT_EQ(countWords(u""), 0);
  EXPECT_EQ(countWords(u" \t "), 0);
  EXPECT_EQ(countWords(nullptr), 0);
}

// ---- Ends, starts and lists ---------------------------------------------------------------

TEST(StrSearchLists, EndsStartsAndMembership) {
  StrStoreW name(u"Index.HTML");
  EXPECT_EQ(name.endsWith(u".HTML"), 1);
  EXPECT_EQ(name.endsWith(u".html"), 0);
  EXPECT_EQ(name.endsWithNoCase(u".html"), 1);
  EXPECT_EQ(name.endsWith(nullptr), 0);
  EXPECT_EQ(endsWithNoCase(u"a.HTM", u".htm"), 1);
  EXPECT_EQ(endsWithNoCase(u"htm", u".htm"), 0);
  EXPECT_TRUE(startsWithLowerAscii(u"HTTPS://x", u"https:"));
  EXPECT_TRUE(startsWithLowerAscii(u"http:", u"http:"));
  EXPECT_FALSE(startsWithLowerAscii(u"http", u"http:"));
  EXPECT_FALSE(startsWithLowerAscii(u"\u0130ttp:", u"http:"));  // only ASCII letters fold
  EXPECT_EQ(endsWithNoCase(nullptr, u".htm"), 0);

  const char16_t* const suffixes[] = {u".htm", u".html", u".php", u""};
  int index = 99;
  EXPECT_EQ(endsWithAnyNoCase(u"page.PHP", suffixes, &index), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(endsWithAnyNoCase(u"page.css", suffixes, &index), 0);
  EXPECT_EQ(endsWithAnyNoCase(u"page.html", suffixes, nullptr), 1);

  const char16_t* const prefixes[] = {u"http://", u"https://", nullptr};
  EXPECT_EQ(startsWithAnyNoCase(u"HTTPS://example.org", prefixes), 1);
  EXPECT_EQ(startsWithAnyNoCase(u"ftp://example.org", prefixes), 0);
  EXPECT_EQ(startsWithAnyNoCase(u"http:/", prefixes), 0);

  const char16_t* const list[] = {u"utf-8", u"windows-1252", u""};
  EXPECT_EQ(isInListNoCase(u"UTF-8", list), 1);
  EXPECT_EQ(isInListNoCase(u"utf-", list), 0);
  EXPECT_EQ(isInListNoCase(u"", list), 0);  // the empty text ends the list, it is no entry
  EXPECT_EQ(StrStoreW(u"Windows-1252").isOneOf(list), 1);
  EXPECT_EQ(StrStoreW(0, size_t(0)).isOneOf(list), 0);
}

TEST(StrSearchLists, CommaListAndWholeWords) {
  EXPECT_EQ(StrStoreW(u"b").findInCommaList(u"a,b,c", 1), 2);
  EXPECT_EQ(StrStoreW(u"B").findInCommaList(u"a,b,c", 1), 2);
  EXPECT_EQ(StrStoreW(u"b").findInCommaList(u"a, b, c", 1), -1);
  EXPECT_EQ(StrStoreW(u"a").findInCommaList(u"a", 1), 0);
  EXPECT_EQ(StrStoreW(u"a").findInCommaList(u"ab,ca", 1), -1);
  EXPECT_EQ(StrStoreW(u"b").findInCommaList(u"a,b,c", 0), -1);
  EXPECT_EQ(StrStoreW(u"").findInCommaList(u"a,,b", 1), -1);

  const struct {
    const char16_t* text;
    int expected;
  } words[] = {
      {u"prog -debuglog", 1},       {u"-DEBUGLOG", 1},       {u"prog \"-debuglog\" x", 1},
      {u"prog x-debuglog", 0},      {u"prog -debuglogs", 0}, {u"x-debuglog \"-debuglog\"", 1},
      {u"x-debuglog -debuglog", 0},  // only the first occurrence may stand between white space
      {u"a\t-debuglog\n", 1},
  };
  for (size_t i = 0; i < std::size(words); ++i)
    EXPECT_EQ(containsWordNoCase(words[i].text, u"-debuglog"), words[i].expected) << "case " << i;
  EXPECT_EQ(containsWordNoCase(u"abc", u""), 0);
  EXPECT_EQ(containsWordNoCase(nullptr, u"a"), 0);
}

// ---- Wildcards ----------------------------------------------------------------------------

TEST(StrSearchWildcards, MatchesEx) {
  const struct {
    const char16_t* text;
    const char16_t* pattern;
    int flags;
    bool expected;
  } cases[] = {
      {u"index.HTM", u"*.htm", 0, true},
      {u"index.HTM", u"*.htm", 1, false},
      {u"abab", u"ab*", 0, true},
      {u"cab", u"ab*", 0, false},
      {u"", u"", 0, true},
      {u"a", u"", 0, false},
      {u"", u"*", 0, true},
      {u"xyz", u"**", 0, true},
      {u"my-Page.txt", u"*page*", 0, true},
      {u"my-Page.txt", u"*page*", 1, false},
      {u"ab", u"*abc*", 0, false},
      {u"ABC", u"b", 0, true},
      {u"ABC", u"b", 1, false},
      {u"ABC", u"abc", 2, true},
      {u"ABC", u"abc", 3, false},
      {u"abcd", u"abc", 2, false},
      {u"a*b", u"a*b", 1, true},
      {u"axb", u"a*b", 0, false},
  };
  for (const auto& c : cases) {
    StrStoreW t(c.text);
    EXPECT_EQ(t.matchesEx(c.pattern, 0, c.flags), c.expected)
        << "pattern length " << std::u16string(c.pattern).size() << " flags " << c.flags;
  }
  StrStoreW t(u"index.HTM");
  EXPECT_TRUE(t.matchesEx(u"*.htmXXX", 5, 0));  // only the first five units of the pattern
  EXPECT_TRUE(StrStoreW(0, size_t(0)).matchesEx(nullptr, 0, 0));
}

// ---- Regular expressions ------------------------------------------------------------------

TEST(StrSearchRegex, OptionsAndFailures) {
  RegexOutcome outcome;
  EXPECT_TRUE(regexMatch(StrStoreW(u"<a href=x>"), StrStoreW(u"href\\s*="), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::matched);
  EXPECT_FALSE(regexMatch(StrStoreW(u"ABC"), StrStoreW(u"abc"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::noMatch);
  RegexOptions ignoreCase = regexIgnoreCase;
  EXPECT_TRUE(regexMatch(StrStoreW(u"ABC"), StrStoreW(u"abc"), &ignoreCase));
  RegexOptions multiLine = regexMultiLine;
  EXPECT_FALSE(regexMatch(StrStoreW(u"a\nb"), StrStoreW(u"^b"), nullptr));
  EXPECT_TRUE(regexMatch(StrStoreW(u"a\nb"), StrStoreW(u"^b"), &multiLine));
  RegexOptions singleLine = regexSingleLine;
  EXPECT_FALSE(regexMatch(StrStoreW(u"a\nb"), StrStoreW(u"a.b"), nullptr));
  EXPECT_TRUE(regexMatch(StrStoreW(u"a\nb"), StrStoreW(u"a.b"), &singleLine));
  RegexOptions notEmpty = regexNotEmpty;
  EXPECT_TRUE(regexMatch(StrStoreW(u"xyz"), StrStoreW(u"a*"), nullptr));
  EXPECT_FALSE(regexMatch(StrStoreW(u"xyz"), StrStoreW(u"a*"), &notEmpty));
  RegexOptions spaced = regexIgnorePatternSpace;
  EXPECT_TRUE(regexMatch(StrStoreW(u"ab"), StrStoreW(u"a b # comment"), &spaced));
  // Unicode-aware classes and a character outside the basic plane as one character.
  EXPECT_TRUE(regexMatch(StrStoreW(u"caf\u00E9"), StrStoreW(u"^\\w{4}$"), nullptr));
  EXPECT_TRUE(regexMatch(StrStoreW(u"x\U0001F600y"), StrStoreW(u"^x.y$"), nullptr));
  // A lone surrogate in the text does not stop the search.
  EXPECT_TRUE(regexMatch(StrStoreW(u"\xD800 abc"), StrStoreW(u"abc"), nullptr));

  EXPECT_FALSE(regexMatch(StrStoreW(u"abc"), StrStoreW(u"(abc"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::badPattern);
}

TEST(StrSearchRegex, CatastrophicPatternFailsInsteadOfHanging) {
  // Nested repeats that fail only at the very end: exponential backtracking at every start. With a
  // lookahead the search backtracks and stops at its limit; without one it is answered in one pass.
  std::u16string longText(20000, u'a');
  longText += u'!';
  RegexOutcome outcome;
  EXPECT_FALSE(regexMatch(StrStoreW(longText), StrStoreW(u"(a+)+(?=b)"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::limitReached);
  EXPECT_FALSE(regexMatch(StrStoreW(longText), StrStoreW(u"(a+)+$"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::noMatch);

  // Many short runs: each start stays below the per-attempt limit, the whole search does not.
  std::u16string runs;
  for (int i = 0; i < 3000; ++i) runs += u"aaaaaaaaaaaaaaaa!";
  EXPECT_FALSE(regexMatch(StrStoreW(runs), StrStoreW(u"(a+)+(?=b)"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::limitReached);
  EXPECT_FALSE(regexMatch(StrStoreW(runs), StrStoreW(u"(a+)+$"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::noMatch);

  // A plain pattern over a long text still works under the same limits.
  std::u16string doc(100000, u'a');
  doc += u'!';
  EXPECT_TRUE(regexMatch(StrStoreW(doc), StrStoreW(u"(?:a|b)*!$"), nullptr, &outcome));
}

TEST(StrSearchRegex, TheWorkBudgetGrowsWithTheText) {
  // An ordinary pattern does a few steps per character (every start inside a word tries the rest
  // of the word); after 8 million characters that is more work than a budget of fixed size allows.
  std::u16string text;
  while (text.size() < 8'000'000) text += u"abcdefghijklmnopqrs ";
  text += u"write to someone@example.com";
  RegexOutcome outcome = RegexOutcome::noMatch;
  EXPECT_TRUE(regexMatch(StrStoreW(text), StrStoreW(u"(\\w+)@example\\.com"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::matched);
  // A pattern that backtracks without end on such a text stops, or is answered in one pass.
  text.resize(200'000);
  text += u"!b";
  EXPECT_FALSE(regexMatch(StrStoreW(text), StrStoreW(u"^(\\w+\\s?)*(?=$)"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::limitReached);
  EXPECT_FALSE(regexMatch(StrStoreW(text), StrStoreW(u"^(\\w+\\s?)*$"), nullptr, &outcome));
  EXPECT_EQ(outcome, RegexOutcome::noMatch);
}

TEST(StrSearchRegex, LongRunsStopOnTheClockAndOrdinaryWordsGetTheirAnswer) {
  // Each start of "(?=a)a+b" scans the whole run of "a" in one step of the work budget, and the
  // lookahead keeps any start from being ruled out by an earlier one; the "b" at the end keeps
  // PCRE2 from ruling the match out before searching. Without a time limit the 300,000 units below
  // take minutes.
  struct Case {
    const char16_t* pattern;
    size_t run;            // units of "a"
    const char16_t* tail;  // after the run
    RegexOutcome expected;
  };
  const Case cases[] = {
      {u"(?=a)a+b", 300000, u"cb", RegexOutcome::limitReached},
      {u"(?<!x)a++b", 300000, u"cb", RegexOutcome::limitReached},
      {u"a*(?>a+)b", 300000, u"cb", RegexOutcome::limitReached},
      {u"(?=[a-z])[a-z]+b", 300000, u"!b", RegexOutcome::limitReached},
      {u"a++b", 300000, u"cb", RegexOutcome::limitReached},
      {u"(?>a+)b", 300000, u"cb", RegexOutcome::limitReached},
      // A pattern with no lookaround, backreference or atomic part is answered in one pass over
      // the text, however long the run.
      {u"a+b", 300000, u"cb", RegexOutcome::noMatch},
      {u"[a-z]+b", 300000, u"!b", RegexOutcome::noMatch},
      // A lookaround inside a repeat: the work inside the lookahead counts against the clock too.
      {u"(?:aa(?=[a-z]*z))+\\d", 8000, u"z", RegexOutcome::limitReached},
      {u"(?:aa(?=[a-z]*z))+\\d", 17000, u"z", RegexOutcome::limitReached},
      {u"(?:aa(?=[a-z]*z))+\\d", 100, u"z", RegexOutcome::noMatch},
      {u"(?:aa(?=[a-z]*z))+\\d", 100, u"aa2z", RegexOutcome::noMatch},
      {u"(?:a(?=[a-z]*\\d))+\\d", 100, u"7", RegexOutcome::matched},
      // A long word before the match of an ordinary pattern, below and above the span of the first
      // pass and far beyond it.
      {u"[a-z]+\\d", 16384, u" x9", RegexOutcome::matched},
      {u"[a-z]+\\d", 17000, u" x9", RegexOutcome::matched},
      {u"[a-z]+\\d", 1000000, u" x9", RegexOutcome::matched},
      {u"[a-z]+\\d", 1000000, u"", RegexOutcome::noMatch},
      {u"(?i)[a-z]+\\d", 17000, u" x9", RegexOutcome::matched},
      {u".+\\d", 1000000, u"!7", RegexOutcome::matched},
      {u"(\\w+)@example\\.com", 1000000, u"@example.org x@example.com", RegexOutcome::matched},
      // A hostile pattern over a long text with a real match later: found, or the stop said.
      {u"(a+)+b", 10000, u"!\nab", RegexOutcome::matched},
      {u"(a|aa)+b", 100000, u"!\nab", RegexOutcome::matched},
      {u"(a+)+(?=b)", 10000, u"!\nab", RegexOutcome::limitReached},
      // Backtracking without end stops over a word of any length.
      {u"(a+)+(?=$)", 10000, u"!", RegexOutcome::limitReached},
      {u"(a|aa)+(?=$)", 10000, u"!", RegexOutcome::limitReached},
      // Without the lookahead it needs no backtracking to answer.
      {u"(a+)+$", 10000, u"!", RegexOutcome::noMatch},
      {u"(a|aa)+$", 10000, u"!", RegexOutcome::noMatch},
      // An ordinary pattern over a 10,000-letter word: no match is an answer, not a limit, also where
      // every start backtracks over the rest of the word.
      {u"a+b", 10000, u"cb", RegexOutcome::noMatch},
      {u"a+b", 10000, u"", RegexOutcome::noMatch},
      {u"a+b", 10000, u"b", RegexOutcome::matched},
      {u"[a-z]+@", 10000, u"!@", RegexOutcome::noMatch},
      {u"[a-z]+\\d", 10000, u"", RegexOutcome::noMatch},
      {u"[a-z]+\\d", 10000, u"!7", RegexOutcome::noMatch},
      {u"[a-z]+\\d", 10000, u"7", RegexOutcome::matched},
      {u"\\w+\\s", 10000, u"", RegexOutcome::noMatch},
      {u"[a-z]+[0-9]", 10000, u"", RegexOutcome::noMatch},
      {u"(?i)[a-z]+\\d", 10000, u"", RegexOutcome::noMatch},
      {u".+\\d", 10000, u"", RegexOutcome::noMatch},
      {u"(?=a)a+b", 10000, u"cb", RegexOutcome::noMatch},
      {u"^\\w+$", 10000, u"", RegexOutcome::matched},
      {u"\\b\\w+ing\\b", 10000, u"ing", RegexOutcome::matched},
      {u"(\\w+)@example\\.com", 10000, u"@example.org", RegexOutcome::noMatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)) +
                 " over " + std::to_string(c.run));
    const StrStoreW text(std::u16string(c.run, u'a') + c.tail);
    RegexOutcome outcome = RegexOutcome::badPattern;
    EXPECT_EQ(regexMatch(text, StrStoreW(c.pattern), nullptr, &outcome), c.expected == RegexOutcome::matched);
    EXPECT_EQ(outcome, c.expected);
    // A compiled pattern searched from a later start obeys the same limit.
    RegexPattern compiled(StrStoreW(c.pattern), 0);
    RegexBudget budget(text.length);
    if (c.expected == RegexOutcome::limitReached) {
      EXPECT_EQ(compiled.match(text.c_str(), text.length, 5, 0, budget), c.expected);
    }
  }
}

// ---- Numbers ------------------------------------------------------------------------------

TEST(StrSearchNumbers, ParseIntEx) {
  int value = -1;
  int status = -1;
  const char16_t* end = nullptr;
  EXPECT_EQ(parseIntEx(&value, u"+5", nullptr, nullptr), 0);
  EXPECT_EQ(parseIntEx(&value, u"+5", &status, nullptr), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(status, 1);
  const char16_t* t = u"  12abc";
  EXPECT_EQ(parseIntEx(&value, t, &status, &end), 1);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(end, t + 4);
  EXPECT_EQ(parseIntEx(&value, u"12abc", nullptr, nullptr), 0);  // no pointer: the digits must end the text
  EXPECT_EQ(parseIntEx(&value, u"12abc", nullptr, &end), 1);
  EXPECT_EQ(parseIntEx(&value, u"\t 7", nullptr, nullptr), 1);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(parseIntEx(&value, u"-3", &status, nullptr), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(parseIntEx(&value, u"   ", &status, nullptr), 0);
  EXPECT_EQ(parseIntEx(&value, u"+", &status, nullptr), 0);
  EXPECT_EQ(parseIntEx(&value, nullptr, &status, nullptr), 0);
  EXPECT_EQ(parseIntEx(nullptr, u"42", nullptr, nullptr), 1);
  EXPECT_EQ(parseIntEx(&value, u"99999999999", nullptr, nullptr), 1);
  EXPECT_EQ(value, 2147483647);
}

TEST(StrSearchNumbers, ParseLeadingInt) {
  const char16_t* end = nullptr;
  const char16_t* t = u"\v -42px";
  EXPECT_EQ(parseLeadingInt(t, &end), -42);
  EXPECT_EQ(end, t + 5);
  EXPECT_EQ(parseLeadingInt(u"+7", nullptr), 7);
  EXPECT_EQ(parseLeadingInt(u"-99999999999", nullptr), -2147483647 - 1);
  EXPECT_EQ(parseLeadingInt(u"x", &end), 0);
  EXPECT_EQ(parseLeadingInt(nullptr, &end), 0);
}

TEST(StrSearchNumbers, CheckNumberTextCodes) {
  const struct {
    const char16_t* text;
    int flags;
    int expected;
  } cases[] = {
      {u"-1.5", 0x014, 1}, {u"-1.5", 0x010, 0},  {u"-1.5", 0x110, -7}, {u"1..2", 0x110, -3},
      {u" 42 ", 0x103, 0}, {u" 42 ", 0x100, -7}, {u"150%", 0x3C0, 1},  {u"100%", 0x3C0, 0},
      {u"150%", 0x1C0, 0}, {u"99.5%", 0x3D0, 0}, {u"1-", 0x104, -2},   {u"--1", 0x104, -2},
      {u".-1", 0x114, -2}, {u"5", 0x108, -4},    {u"5", 0x120, -5},    {u"5", 0x180, -6},
      {u"", 0x100, -8},    {u"-", 0x104, -8},    {u"5px", 0x100, -7},  {u"5px", 0x500, 0},
      {u"5%", 0x100, -7},  {u"5%", 0x140, 0},    {u".5", 0x110, 0},    {u"5", 0x000, 1},
      {u"x", 0x400, 0},    {u"", 0x000, 0},      {u"7 %", 0x142, -7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkNumberText(c.text, c.flags, nullptr), c.expected)
        << "flags 0x" << std::hex << c.flags << " length " << std::u16string(c.text).size();

  EXPECT_EQ(checkNumberText(nullptr, 0x100, nullptr), -9);
  EXPECT_EQ(checkNumberText(nullptr, 0, nullptr), 0);

  const char16_t* end = reinterpret_cast<const char16_t*>(1);
  const char16_t* t = u" 12% rest";
  EXPECT_EQ(checkNumberText(t, 0x443, &end), 1);
  EXPECT_EQ(end, t + 5);  // after the number, its '%' and white space
  EXPECT_EQ(checkNumberText(u"1..2", 0x010, &end), 0);
  EXPECT_EQ(end, nullptr);
}

TEST(StrSearchNumbers, PercentZeroAndDigits) {
  const struct {
    const char16_t* text;
    int flags;
    bool expected;
    uint8_t firstByte;
  } cases[] = {
      {u"0%", 0, true, 0},    {u"007%", 0, true, 0}, {u"1000%", 0, true, 2}, {u"0999%", 0, true, 0},
      {u"2.5%", 0, false, 1}, {u"2.5%", 1, true, 1}, {u"50", 0, false, 0},   {u"%", 0, false, 0},
      {u"", 0, false, 0},     {u"-5%", 1, false, 0}, {u"5x%", 1, false, 0},  {u"12.%", 1, true, 1},
  };
  for (const auto& c : cases) {
    uint8_t result[4] = {9, 9, 9, 9};
    EXPECT_EQ(checkPercentText(c.text, result, c.flags), c.expected) << "flags " << c.flags;
    EXPECT_EQ(result[0], c.firstByte);
    EXPECT_EQ(result[1] | result[2] | result[3], 0);
  }
  EXPECT_FALSE(checkPercentText(nullptr, nullptr, 0));

  EXPECT_TRUE(isNonZeroDigitText(u"0012"));
  EXPECT_FALSE(isNonZeroDigitText(u"00"));
  EXPECT_FALSE(isNonZeroDigitText(u""));
  EXPECT_FALSE(isNonZeroDigitText(u"12a"));

  EXPECT_TRUE(isZeroText(u"000", 1));
  EXPECT_FALSE(isZeroText(u"000", 0));
  EXPECT_TRUE(isZeroText(u"0", 0));
  EXPECT_TRUE(isZeroText(u"-0", 2));
  EXPECT_FALSE(isZeroText(u"-0", 0));
  EXPECT_TRUE(isZeroText(u"+00", 3));
  EXPECT_FALSE(isZeroText(u"", 1));
  EXPECT_FALSE(isZeroText(nullptr, 1));

  EXPECT_TRUE(isCharOfType(u"123", 2));
  EXPECT_TRUE(isCharOfType(u"", 2));
  EXPECT_FALSE(isCharOfType(u"12.5", 2));
  EXPECT_FALSE(isCharOfType(u"\u0661", 2));  // digits the number readers cannot convert
}

// ---- Kinds of characters and case ---------------------------------------------------------

TEST(StrSearchKinds, WhiteSpaceAndMarkupTests) {
  const struct {
    const char16_t* text;
    int flags;
    int expected;
  } spaces[] = {
      {u" a", 1, 1},   {u"a ", 1, 0},       {u"a\n", 2, 1},  {u"a b", 3, 0}, {u"a b", 4, 1},
      {u"a\tb", 4, 0}, {u"a\u00A0b", 8, 1}, {u"a\vb", 8, 1}, {u"ab", 15, 0}, {u"", 15, 0},
  };
  for (const auto& c : spaces) EXPECT_EQ(StrStoreW(c.text).hasWhiteSpace(c.flags), c.expected) << c.flags;

  EXPECT_EQ(StrStoreW(u"a\tb").hasWhiteSpaceOfKind(4), 1);
  EXPECT_EQ(StrStoreW(u"a\vb").hasWhiteSpaceOfKind(4), 0);
  EXPECT_EQ(StrStoreW(u" ab ").hasWhiteSpaceOfKind(5), 0);
  EXPECT_EQ(StrStoreW(u" a b ").hasWhiteSpaceOfKind(5), 1);
  EXPECT_EQ(StrStoreW(u"   ").hasWhiteSpaceOfKind(5), 0);
  EXPECT_EQ(StrStoreW(u"").hasWhiteSpaceOfKind(4), 0);

  EXPECT_EQ(StrStoreW(u"abC").hasUpperAscii(), 1);
  EXPECT_EQ(StrStoreW(u"ab\u00C9").hasUpperAscii(), 0);
  EXPECT_EQ(StrStoreW(u"a&b").needsHtmlEscape(), 1);
  EXPECT_EQ(StrStoreW(u"a'b").needsHtmlEscape(), 0);
  EXPECT_EQ(StrStoreW(u"ab \u3000\t").lastNonSpaceChar(), u'b');
  EXPECT_EQ(StrStoreW(u" \n").lastNonSpaceChar(), 0);
  EXPECT_EQ(StrStoreW(0, size_t(0)).lastNonSpaceChar(), 0);
}

TEST(StrSearchCase, CountedConversions) {
  // Unit by unit: a character outside the BMP (Deseret capital long I) is two units without case.
  StrStoreW a(u"Hello \u00C9T\u00C9 \U00010400");
  EXPECT_EQ(a.toLowerCounted(), 4);
  EXPECT_EQ(a.toU16String(), u"hello \u00E9t\u00E9 \U00010400");
  EXPECT_EQ(a.toUpperCounted(), 8);
  EXPECT_EQ(a.toU16String(), u"HELLO \u00C9T\u00C9 \U00010400");
  StrStoreW b(u"aB1\u00E9");
  EXPECT_EQ(b.swapCase(), 3);
  EXPECT_EQ(b.toU16String(), u"Ab1\u00C9");
  StrStoreW digits(u"123 !");
  EXPECT_EQ(digits.swapCase(), 0);
  StrStoreW empty(0, size_t(0));
  EXPECT_EQ(empty.toLowerCounted(), 0);
  EXPECT_EQ(empty.buffer, nullptr);
}

}  // namespace

namespace {

// Patterns the one-pass search takes, compared with the backtracking search.
const char16_t* const kComparedPatterns[] = {
    u"[a-z]+\\d", u"(\\w+)@(\\w+)\\.com", u"ab+c|b", u"(a|ab)(c|bcd)", u"x*", u"(?:ab){2,3}",
    u"a{2}b?", u"[]a]+", u"[^]a]+", u"[[:digit:]]+[[:alpha:]]", u"\\x{41}\\x42", u"\\bfoo\\b", u"\\Bo+",
    u"^\\w+", u"\\w+$", u"^$", u"\\Aab", u"ab\\z", u"ab\\Z", u"(?i:ABC)d", u"(?i)abc", u"(?<n>b)(?P<m>c)",
    u"a.*?b", u"a.+b", u"\\p{Lu}\\p{Ll}+", u"\\N+", u"\U0001F600+.", u".\\x{1F600}", u"\\d+(?:\\.\\d+)?",
    u"[\\d.]+", u"(a)|b", u"(a|b)*c", u"\\s+\\S", u"\\t|\\n", u"[\\x{400}-\\x{4FF}]+",
};

// Ignoring pattern space leaves the compared patterns' meaning as it is (they hold no white space
// or "#") but keeps them from the one-pass search, so the two searches can be compared match by
// match: every match left to right, with and without empty ones, with the offsets of group 1.
void expectSameMatches(const char16_t* pattern, RegexOptions base, const std::u16string& text) {
  RegexPattern onePass(StrStoreW(pattern), base);
  RegexPattern plain(StrStoreW(pattern), base | regexIgnorePatternSpace);
  ASSERT_TRUE(onePass.valid());
  for (const RegexOptions searchOptions : {RegexOptions(0), RegexOptions(regexNotEmpty)}) {
    RegexBudget onePassBudget(text.size());
    RegexBudget plainBudget(text.size());
    for (size_t from = 0; from <= text.size();) {
      const RegexOutcome a = onePass.match(text.data(), text.size(), from, searchOptions, onePassBudget);
      const RegexOutcome b = plain.match(text.data(), text.size(), from, searchOptions, plainBudget);
      ASSERT_EQ(a, b) << "from " << from;
      if (a != RegexOutcome::matched) break;
      size_t ab = 0, ae = 0, bb = 0, be = 0;
      onePass.group(0, &ab, &ae);
      plain.group(0, &bb, &be);
      ASSERT_EQ(ab, bb) << "from " << from;
      ASSERT_EQ(ae, be) << "from " << from;
      size_t g1a = 0, g1e = 0, g2a = 0, g2e = 0;
      const bool ga = onePass.group(1, &g1a, &g1e);
      ASSERT_EQ(ga, plain.group(1, &g2a, &g2e));
      if (ga) {
        EXPECT_EQ(std::make_pair(g1a, g1e), std::make_pair(g2a, g2e));
      }
      from = std::max(ae, ab + ((ab < text.size() && text[ab] >= 0xD800 && text[ab] < 0xDC00) ? 2 : 1));
    }
  }
}

std::string traceOf(const char16_t* pattern, RegexOptions base, const std::u16string& text) {
  return std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern)) + " options " +
         std::to_string(base) + " text " + std::string(text.begin(), text.begin() + std::min<size_t>(text.size(), 60));
}

}  // namespace

TEST(StrSearchRegex, OnePassSearchFindsWhatBacktrackingFinds) {
  const char16_t* const texts[] = {
      u"",
      u"abc123 x9",
      u"abbbc abd b",
      u"Mail bob@example.com or eve@mail.com\n",
      u"foo food foo\nboo ooo\n",
      u"abab ababab abababab",
      u"]a]b^^ aab abbb\n\n",
      u"ABCd abcd Abc\nxyz\n",
      u"12.5 and 7 or 3.14.15x",
      u"\U0001F600\U0001F600 x\U0001F600 Grand Hall",
      u"a\tb\nc  d \u0416\u0417 end",
  };
  for (const char16_t* pattern : kComparedPatterns) {
    for (const RegexOptions base : {RegexOptions(0), RegexOptions(regexMultiLine)}) {
      for (const char16_t* t : texts) {
        const std::u16string text(t);
        SCOPED_TRACE(traceOf(pattern, base, text));
        expectSameMatches(pattern, base, text);
      }
    }
  }
}

// A search is first tried forward over a stretch of the text cut off after 1,024 and then 4,096
// units from its start: matches, word and line ends and surrogate pairs that lie across a cut (or
// beyond the last, where the pass over the whole text answers) are found as the backtracking
// search over the whole text finds them.
// A search that only the whole-text pass could answer is put off when asked, and answered at once
// once a search has made the pass; a flag set by another thread calls the pass off.
TEST(StrSearchRegex, TheWholeTextPassCanBeDeferredAndCalledOff) {
  std::u16string text;
  for (int i = 0; i < 20000; ++i) text += u"lorem ipsum ";
  const size_t far = text.size();
  text += u"zq42x end ";
  for (int i = 0; i < 1000; ++i) text += u"lorem ipsum ";
  RegexPattern pattern(StrStoreW(u"zq\\d+x"), regexValidSubjects);
  ASSERT_TRUE(pattern.valid());
  size_t b = 0, e = 0;
  {
    RegexBudget budget(text.size());
    EXPECT_EQ(pattern.match(text.data(), text.size(), 0, regexDeferWholeTextPass, budget), RegexOutcome::deferred);
    // Near the start the forward stretch answers, deferral or not.
    EXPECT_EQ(pattern.match(text.data(), text.size(), far - 100, regexDeferWholeTextPass, budget),
              RegexOutcome::matched);
    EXPECT_EQ(pattern.match(text.data(), text.size(), 0, 0, budget), RegexOutcome::matched);
    ASSERT_TRUE(pattern.group(0, &b, &e));
    EXPECT_EQ(b, far);
    // The pass is made: a deferred search is answered from it.
    EXPECT_EQ(pattern.match(text.data(), text.size(), 0, regexDeferWholeTextPass, budget), RegexOutcome::matched);
    EXPECT_EQ(pattern.match(text.data(), text.size(), far + 1, regexDeferWholeTextPass, budget),
              RegexOutcome::noMatch);
  }
  {
    std::atomic<bool> cancel{true};
    RegexBudget budget(text.size());
    budget.cancel = &cancel;
    EXPECT_EQ(pattern.match(text.data(), text.size(), 0, 0, budget), RegexOutcome::limitReached);
    // A pattern the pass cannot take, searched the counted way, is called off too.
    RegexPattern clocked(StrStoreW(u"(\\w+)\\s+\\1x"), regexValidSubjects);
    EXPECT_EQ(clocked.match(text.data(), text.size(), 0, 0, budget), RegexOutcome::limitReached);
    cancel = false;
    EXPECT_EQ(pattern.match(text.data(), text.size(), 0, 0, budget), RegexOutcome::matched);
  }
}

TEST(StrSearchRegex, TheForwardStretchesFindWhatTheWholeTextGives) {
  const char16_t* const pieces[] = {
      u"abc123 x9 foo food\nab",
      u"Mail bob@example.com or eve@mail.com\nABCd abcd",
      u"\U0001F600\U0001F600 x\U0001F600 Grand 12.5\n\n",
      u"abab ababab\tb\nc \u0416\u0417 end aab",
  };
  for (const char16_t* piece : pieces) {
    // The piece begins a few units before each cut of a search from the start, and the text ends
    // with it.
    std::u16string text;
    for (const size_t cut : {size_t(1024), size_t(4096), size_t(16384)}) {
      text.resize(cut - 5, u'-');
      text += piece;
    }
    for (const char16_t* pattern : kComparedPatterns) {
      for (const RegexOptions base : {RegexOptions(0), RegexOptions(regexMultiLine)}) {
        SCOPED_TRACE(traceOf(pattern, base, std::u16string(piece)));
        expectSameMatches(pattern, base, text);
      }
    }
  }
}
