#include "core/charclass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharClass, TwoNotionsOfWhiteSpace) {
  const struct {
    char16_t c;
    bool ascii;
    bool system;
  } cases[] = {
      {u' ', true, true},     {u'\t', true, true},    {u'\n', true, true},   {u'\f', true, true},
      {u'\r', true, true},    {0x0B, false, true},    {0x00A0, false, true}, {0x2003, false, true},
      {0x3000, false, true},  {0x2028, false, true},  {0x0085, false, true}, {u'a', false, false},
      {0x200B, false, false}, {0xFEFF, false, false}, {0, false, false},     {0xD800, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isAsciiWhiteSpace(c.c), c.ascii) << std::hex << int(c.c);
    EXPECT_EQ(isSystemWhiteSpace(c.c), c.system) << std::hex << int(c.c);
  }
}

TEST(CharClass, KindsOfCharacters) {
  EXPECT_TRUE(isLetterChar(U'a'));
  EXPECT_TRUE(isLetterChar(U'\u0416'));
  EXPECT_TRUE(isLetterChar(U'\U00010400'));
  EXPECT_FALSE(isLetterChar(U'1'));
  EXPECT_FALSE(isLetterChar(0xD801));  // a lone surrogate is no letter
  EXPECT_TRUE(isDigitChar(U'7'));
  EXPECT_FALSE(isDigitChar(U'\u0663'));
  EXPECT_TRUE(isPrintableChar(U' '));
  EXPECT_TRUE(isPrintableChar(U'\u00E9'));
  EXPECT_TRUE(isPrintableChar(U'\U0001F600'));
  EXPECT_FALSE(isPrintableChar(U'\t'));
  EXPECT_FALSE(isPrintableChar(0x7F));
  EXPECT_FALSE(isPrintableChar(0x202E));  // a bidirectional override
  EXPECT_FALSE(isPrintableChar(0xDC00));
}

TEST(CharClass, CaseMappingKeepsLength) {
  std::u16string t = u"abc \u00DF \u00E9 \U00010428 \u0131";
  size_t changed = upperCaseText(t.data(), t.size());
  // Sharp s has no one-unit capital in simple mapping and stays; dotless i maps to I.
  EXPECT_EQ(t, u"ABC \u00DF \u00C9 \U00010400 I");
  EXPECT_EQ(changed, 6u);
  EXPECT_EQ(lowerCaseText(t.data(), t.size()), 6u);
  EXPECT_EQ(t, u"abc \u00DF \u00E9 \U00010428 i");
  std::u16string s = u"aB\u00C9";
  EXPECT_EQ(swapCaseText(s.data(), s.size()), 3u);
  EXPECT_EQ(s, u"Ab\u00E9");
  EXPECT_EQ(toUpperCaseUnit(0xD801), 0xD801);
}

TEST(CharClass, RuleCComparison) {
  EXPECT_EQ(compareNoCase(u"Hello", u"hELLO"), 0);
  EXPECT_EQ(compareNoCase(u"\u03A3", u"\u03C2"), 0);  // capital and final sigma fold alike
  EXPECT_EQ(compareNoCase(u"\U00010400x", u"\U00010428X"), 0);
  EXPECT_LT(compareNoCase(u"abc", u"ABD"), 0);
  EXPECT_GT(compareNoCase(u"b", u"A"), 0);
  EXPECT_LT(compareNoCase(u"ab", u"ABC"), 0);  // the shorter text first
  EXPECT_EQ(compareNoCase(nullptr, u""), 0);
  EXPECT_LT(compareNoCase(u"_", u"a"), 0);  // ordered as lower case
  EXPECT_EQ(compareNoCaseN(u"abcX", u"ABCY", 3), 0);
  EXPECT_NE(compareNoCaseN(u"abcX", u"ABCY", 4), 0);
  EXPECT_EQ(compareNoCaseN(u"ab", u"AB", 10), 0);
  EXPECT_EQ(compareNoCaseN(u"x", u"y", 0), 0);
  // A surrogate pair is folded as one character; cut by the unit count, unit by unit.
  EXPECT_EQ(compareNoCaseN(u"\U00010400", u"\U00010428", 2), 0);
  EXPECT_EQ(compareNoCaseN(u"\U00010400", u"\U00010428", 1), 0);
  EXPECT_NE(compareNoCaseN(u"\U00010400", u"\U00010401", 2), 0);

  EXPECT_TRUE(firstUnitMatchesU(u'a', u'A'));
  EXPECT_TRUE(firstUnitMatchesL(u'\u00C9', u'\u00E9'));
  EXPECT_FALSE(firstUnitMatchesU(u'a', u'b'));
}

}  // namespace
