#include "core/markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/strstorew.h"
#include "tests/core/pythonjson.h"
#include "tests/support/testsupport.h"

namespace {

std::u16string str(const StrStoreW& s) { return s.toU16String(); }

// ---- HTML special characters ---------------------------------------------------------------------

TEST(HtmlEscape, OptionsChooseTheCharacters) {
  const std::tuple<int, const char16_t*, int> cases[] = {
      {0, u"a&lt;b &amp; &quot;c&quot;&gt;", 5},
      {10, u"a&lt;b &amp; &quot;c&quot;>", 4},
      {2, u"a<b &amp; &quot;c&quot;>", 3},
      {4, u"a&lt;b &amp; \"c\"&gt;", 3},
      {6, u"a<b &amp; \"c\">", 1},
  };
  for (auto [options, out, count] : cases) {
    StrStoreW s(u"old");
    int n = -1;
    s.htmlEscape(StrStoreW(u"a<b & \"c\">"), &n, options);
    EXPECT_EQ(str(s), out) << options;
    EXPECT_EQ(n, count) << options;
  }
  StrStoreW self(u"&&");
  self.htmlEscape(self, nullptr, 0);
  EXPECT_EQ(str(self), u"&amp;&amp;");
  int n = -1;
  StrStoreW s(u"old");
  s.htmlEscape(StrStoreW(u""), &n, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(str(s), u"");
}

TEST(HtmlUnescapeTo, PassesRunInOrder) {
  StrStoreW* out = nullptr;
  StrStoreW::htmlUnescapeTo(&out, StrStoreW(u"a &amp;lt; b &quot;"), 0x17);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(str(*out), u"a < b &quot;");
  delete out;

  StrStoreW existing(u"old");
  StrStoreW* target = &existing;
  StrStoreW::htmlUnescapeTo(&target, StrStoreW(u"&lt;&gt;&quot;&amp;"), 0x0E);
  EXPECT_EQ(str(existing), u"<>\"&amp;");

  StrStoreW* none = nullptr;
  StrStoreW::htmlUnescapeTo(&none, StrStoreW(u"&amp;"), 1);
  EXPECT_EQ(none, nullptr);
}

TEST(EncodeNumericReferences, EveryUnitOrOnlyNonAscii) {
  StrStoreW s(u"old");
  int count = -1;
  s.encodeNumericReferences(StrStoreW(u"a\u00E9"), &count, 0);
  EXPECT_EQ(str(s), u"&#97;&#233;");
  EXPECT_EQ(count, 2);
  s.encodeNumericReferences(StrStoreW(u"a\u00E9\U0001F600"), &count, 1);
  EXPECT_EQ(str(s), u"a&#233;&#55357;&#56832;");
  EXPECT_EQ(count, 3);
  StrStoreW withNul;
  withNul.setStringAndStringLength_NoTerminatingNull(u"a\0b", 3);
  s.encodeNumericReferences(withNul, &count, 1);
  EXPECT_EQ(str(s), u"ab");
}

// ---- Character references ---------------------------------------------------------------------------

TEST(IsBareAmpersand, Table) {
  const std::tuple<const char16_t*, bool, int> cases[] = {
      // text, bare, index of *end when bare
      {u"&amp;", false, 0},  {u"&1;", false, 0},    {u"&#1;", false, 0}, {u"&copy 2018", false, 0},
      {u"&ampx", false, 0},  {u"& ", true, 0},      {u"&zz x", true, 2}, {u"&q x", true, 1},
      {u"&12 x", true, 2},   {u"&", true, 0},       {u"&-x", true, 0},
  };
  for (auto [text, bare, endIndex] : cases) {
    const char16_t* end = nullptr;
    EXPECT_EQ(isBareAmpersand(text, &end), bare) << testing::PrintToString(text);
    if (bare) {
      EXPECT_EQ(end, text + endIndex) << testing::PrintToString(text);
    }
  }
}

TEST(DecodeCharacterReferences, DecodesWhatItCanAndKeepsTheRest) {
  const std::u16string text = u"a &lt; &#65; &#x1F600; &bogus; & b";
  const std::u16string want = u"a < A \U0001F600 &bogus; & b";
  StrStoreW s(text);
  EXPECT_EQ(s.decodeCharacterReferences(0x10), 3);
  EXPECT_EQ(str(s), want);
  StrStoreW f(text);
  EXPECT_EQ(f.decodeCharacterReferences(2), 1);
  EXPECT_EQ(str(f), want);
  StrStoreW z(text);
  EXPECT_EQ(z.decodeCharacterReferences(0), 0);

  const std::tuple<const char16_t*, int, std::u16string> cases[] = {
      {u"&#0; &#xD800;", 0, u"&#0; \xD800"},
      {u"&#x110000; &#1114111;", 0, u"&#x110000; \U0010FFFF"},        // above U+10FFFF fails
      {u"&#99999999999999999999; x", 0, u"&#99999999999999999999; x"},  // overflow fails
      {u"&#x41g; &#12a;", 0, u"&#x41g; &#12a;"},
      {u"&nbsp;&copy;", 8, u" \u00A9"},
      {u"&nbsp;&copy;&lt;", 0x20, u"&nbsp;&copy;<"},
      {u"&NotEqualTilde;!", 0, u"\u2242\u0338!"},
      {u"x &amp y", 0, u"x &amp y"},
  };
  for (const auto& [in, options, out] : cases) {
    StrStoreW t(in);
    t.decodeCharacterReferences(options);
    EXPECT_EQ(str(t), out) << testing::PrintToString(in);
  }
  StrStoreW none(u"no references & here");
  EXPECT_EQ(none.decodeCharacterReferences(0), 1);
  EXPECT_EQ(str(none), u"no references & here");
}

TEST(DecodeCharacterReference, AppendsAndCounts) {
  StrStoreW out(u">");
  int count = 0;
  EXPECT_TRUE(decodeCharacterReference(out, u"sup2;rest", &count, 0));
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(decodeCharacterReference(out, u"emsp;", &count, 0));
  EXPECT_TRUE(decodeCharacterReference(out, u"apos;", &count, 1));
  EXPECT_FALSE(decodeCharacterReference(out, u"copy;", &count, 1));  // not a basic name
  EXPECT_FALSE(decodeCharacterReference(out, u"lt", &count, 0));     // no ';'
  EXPECT_EQ(str(out), u">\u00B2\u2003'");
}

// ---- Tags --------------------------------------------------------------------------------------------

TEST(StripTags, RemovesTagsOutsideQuotes) {
  const std::tuple<const char16_t*, const char16_t*, int> cases[] = {
      {u"a<b title=\"x>y\">c</b>d", u"acd", 2},
      {u"a<b title='>'>c", u"ac", 1},
      {u"a<b", u"a", 1},
      {u"1 < 2", u"1 ", 1},
      {u"none", u"none", 0},
  };
  for (auto [in, out, count] : cases) {
    StrStoreW s(in);
    EXPECT_EQ(s.stripTags(), count);
    EXPECT_EQ(str(s), out);
  }
}

TEST(ParseTagAttribute, ReadsQuotedAttributes) {
  const char16_t* text = u" href=\"x\" id=y>";
  const char16_t* cursor = text;
  StrStoreW name, value;
  int state = -1;
  EXPECT_TRUE(parseTagAttribute(&cursor, &name, &value, &state));
  EXPECT_EQ(str(name), u"href");
  EXPECT_EQ(str(value), u"x");
  EXPECT_FALSE(parseTagAttribute(&cursor, &name, &value, &state));
  EXPECT_EQ(str(name), u"id");
  EXPECT_EQ(*cursor, u'y');
  EXPECT_EQ(state, 0);

  const char16_t* close = u"  >";
  EXPECT_FALSE(parseTagAttribute(&close, &name, &value, &state));
  EXPECT_EQ(state, 1);
  EXPECT_EQ(*close, 0);

  const char16_t* bare = u" checked  selected='s' ";
  EXPECT_TRUE(parseTagAttribute(&bare, &name, &value, &state));
  EXPECT_EQ(str(name), u"checked");
  EXPECT_EQ(str(value), u"");
  EXPECT_TRUE(parseTagAttribute(&bare, &name, &value, &state));
  EXPECT_EQ(str(name), u"selected");
  EXPECT_EQ(str(value), u"s");

  const char16_t* open = u" a=\"unterminated";
  EXPECT_FALSE(parseTagAttribute(&open, &name, &value, &state));
  EXPECT_EQ(*open, 0);
  const char16_t* endless = u" name";
  EXPECT_FALSE(parseTagAttribute(&endless, &name, &value, &state));
  EXPECT_EQ(str(name), u"");
}

TEST(XmlNameChars, Table) {
  const std::tuple<char16_t, bool, bool> cases[] = {
      // unit, NameChar, NameStartChar (non-ASCII part)
      {u'a', true, false},    {u':', true, false},    {u'-', true, false},    {u'7', true, false},
      {u' ', false, false},   {0xB7, true, false},    {0xC0, true, true},     {0xD7, false, false},
      {0x300, true, false},   {0x37E, false, false},  {0x2040, true, false},  {0x3001, true, true},
      {0xD800, false, false}, {0xFDD0, false, false}, {0xFFFD, true, true},   {0xFFFE, false, false},
  };
  for (auto [c, nameChar, startExt] : cases) {
    EXPECT_EQ(isXmlNameChar(c), nameChar) << std::hex << int(c);
    EXPECT_EQ(isXmlNameStartCharExt(c), startExt) << std::hex << int(c);
  }
}

// ---- JSON strings ------------------------------------------------------------------------------------------

TEST(EscapeBackslashes, JsonAndCVariants) {
  StrStoreW s(u"a\"b\\c/d\n");
  s.escapeBackslashes(0);
  EXPECT_EQ(str(s), u"a\\\"b\\\\c\\/d\\n");
  StrStoreW c(u"a\"b\\c/d\n\a\x01");
  c.escapeBackslashes(1);
  EXPECT_EQ(str(c), u"a\"b\\\\c/d\\n\\a\x01");
  StrStoreW j(u"\b\f\t\r\x01\x1F\x7F");
  j.escapeBackslashes(0);
  EXPECT_EQ(str(j), u"\\b\\f\\t\\r\\u0001\\u001f\x7F");

  if (!orvane::test::pythonJsonAvailable()) GTEST_SKIP() << "python3 not available";
  std::u16string all;
  for (char16_t u = 1; u < 0x80; ++u) all.push_back(u);
  StrStoreW body(all);
  body.escapeBackslashes(0);
  std::string json = "\"";
  for (char16_t u : body.view()) json.push_back(static_cast<char>(u));
  json += "\"";
  std::string expected;
  char buf[8];
  for (char16_t u : all) {
    std::snprintf(buf, sizeof buf, "%s%04X", expected.empty() ? "" : " ", unsigned(u));
    expected += buf;
  }
  EXPECT_EQ(orvane::test::parseJsonStringWithPython(json), expected);
}

TEST(ParseJsonString, ReadsLiteralsAndReportsFaults) {
  StrStoreW out;
  const char16_t* end = nullptr;
  int state = -1;
  const char16_t* text = u"  \"a\\u0041\\n\"x";
  EXPECT_TRUE(parseJsonString(&out, text, &end, &state));
  EXPECT_EQ(str(out), u"aA\n");
  EXPECT_EQ(*end, u'x');
  EXPECT_EQ(state, 0);

  const char16_t* open = u"\"a";
  EXPECT_FALSE(parseJsonString(&out, open, &end, &state));
  EXPECT_EQ(state, 1);
  EXPECT_EQ(end, open + 2);

  const char16_t* badEscape = u"\"\\q\"";
  EXPECT_FALSE(parseJsonString(nullptr, badEscape, &end, &state));
  EXPECT_EQ(state, 2);
  EXPECT_EQ(end, badEscape + 1);
  EXPECT_TRUE(parseJsonString(&out, badEscape, &end, &state));
  EXPECT_EQ(str(out), u"\\q");

  const std::tuple<const char16_t*, bool, int, const char16_t*> cases[] = {
      {u"\"\\\"\\/\\\\\\b\\f\\r\\t\"", true, 0, u"\"/\\\b\f\r\t"},
      {u"\"x\\u00\"", false, 2, u"x"},
      {u"\"\\u0000z\"", true, 0, u"z"},          // a zero escape appends nothing
      {u"\"\\u00e9\\uD83D\\uDE00\"", true, 0, u"\u00E9\U0001F600"},
      {u"\"tab\there\"", false, 1, u"tab"},
      {u"\"c1\u0085\"", false, 1, u"c1"},
      {u"x\"a\"", false, 0, u""},
      {u"", false, 0, u""},
  };
  for (auto [in, ok, bits, value] : cases) {
    EXPECT_EQ(parseJsonString(&out, in, &end, &state), ok) << testing::PrintToString(in);
    EXPECT_EQ(state, bits) << testing::PrintToString(in);
    EXPECT_EQ(str(out), value) << testing::PrintToString(in);
  }
  EXPECT_FALSE(parseJsonString(&out, nullptr, &end, &state));

  int count = -1;
  EXPECT_TRUE(countHexDigits(u"0aFg", &count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(countHexDigits(nullptr, &count));
  EXPECT_EQ(count, 0);
}

// ---- Unicode ------------------------------------------------------------------------------------------------

TEST(NormalizeUnicode, Forms) {
  StrStoreW s(u"old");
  EXPECT_TRUE(s.normalizeUnicode(StrStoreW(u"e\u0301"), 1));
  EXPECT_EQ(str(s), u"\u00E9");
  EXPECT_TRUE(s.normalizeUnicode(StrStoreW(u"\u00E9"), 2));
  EXPECT_EQ(str(s), u"e\u0301");
  EXPECT_TRUE(s.normalizeUnicode(StrStoreW(u"\uFB01"), 5));
  EXPECT_EQ(str(s), u"fi");
  EXPECT_TRUE(s.normalizeUnicode(s, 1));  // the source may be the store itself
  EXPECT_EQ(str(s), u"fi");
  EXPECT_FALSE(s.normalizeUnicode(StrStoreW(u"x"), 3));
  EXPECT_EQ(str(s), u"");
}

}  // namespace
