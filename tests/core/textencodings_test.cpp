#include "core/textencodings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/qzalloc.h"
#include "core/strstorew.h"
#include "tests/core/pythonjson.h"
#include "tests/support/testsupport.h"

namespace {

std::u16string str(const StrStoreW& s) { return s.toU16String(); }

// ---- Percent-encoding ---------------------------------------------------------------------------

TEST(UrlDecode, DecodesEscapesAsUtf8) {
  struct Case {
    const char16_t* in;
    int flags;
    const char16_t* out;
    int result;
  };
  const Case cases[] = {
      {u"a%20b", 0, u"a b", 0},
      {u"100%25", 0, u"100%", 0},
      {u"a%2", 0, u"a%2", 1},                    // a broken escape stays
      {u"a%2", 4, u"a%2", 0},                    // strict: failure, unchanged
      {u"a+b", 0, u"a b", 0},
      {u"a+b", 1, u"a+b", 1},
      {u"%C3%A4", 0, u"\u00E4", 0},
      {u"%E4", 0, u"\uFFFD", 0},
      {u"\u20AC%41", 0, u"\u20ACA", 0},          // a character above U+00FF is kept
      {u"\u00E9%41\U0001F600", 0, u"\u00E9A\U0001F600", 0},
      {u"\u20AC%41", 4, u"\u20AC%41", 0},        // strict refuses it
      {u"plain", 0, u"plain", 1},
      {u"a%41%42", 2, u"aAB", 2},                // count
      {u"a%41", 4, u"aA", 1},
      {u"%41%3d", 8, u"A=", 0},
      {u"%41%20", 8, u"%41%20", 0},              // a space is not a base64 byte...
      {u"%41%20", 8 | 0x10, u"A ", 0},           // ...unless white space is allowed
      {u"%41%25", 8, u"%41%25", 0},
  };
  for (const auto& c : cases) {
    StrStoreW s(c.in);
    EXPECT_EQ(s.urlDecode(c.flags), c.result) << testing::PrintToString(c.in) << " flags " << c.flags;
    EXPECT_EQ(str(s), c.out) << testing::PrintToString(c.in) << " flags " << c.flags;
  }
}

TEST(UrlEncoding, EncodeAndCountBadEscapes) {
  const std::tuple<const char16_t*, int, const char16_t*> cases[] = {
      {u"a b~", 0, u"a+b~"}, {u"a b~", 1, u"a%20b~"}, {u"\u00E4", 0, u"%C3%A4"}, {u"*", 0, u"%2A"},
      {u"A-._z0", 0, u"A-._z0"}, {u"\U0001F600/", 0, u"%F0%9F%98%80%2F"}, {u"", 0, u""}, {nullptr, 0, u""},
  };
  for (auto [in, flags, out] : cases) {
    StrStoreW s(u"old");
    s.urlEncodeUtf8(in, flags);
    EXPECT_EQ(str(s), out);
  }
  EXPECT_EQ(StrStoreW(u"50% off and %zz").countBadPercentEscapes(), 2);
  EXPECT_EQ(StrStoreW(u"%41%4").countBadPercentEscapes(), 1);
  EXPECT_EQ(StrStoreW(u"").countBadPercentEscapes(), 0);

  int extra = -1;
  EXPECT_EQ(decodePercentEscape(u"%4a", &extra), 0x4A);
  EXPECT_EQ(extra, 2);
  EXPECT_EQ(decodePercentEscape(u"+", &extra), 32);
  EXPECT_EQ(extra, 0);
  EXPECT_EQ(decodePercentEscape(u"%4", &extra), 0);
  EXPECT_EQ(extra, 0);
}

// ---- Links -----------------------------------------------------------------------------------------

TEST(MakeLinkHtml, LinksWebAndFileAddressesOnly) {
  StrStoreW out;
  StrStoreW(u"/home/me/My Docs/a.htm").makeLinkHtml(out, true, false);
  EXPECT_EQ(str(out), u"<a href=\"file:///home/me/My%20Docs/a.htm\">/home/me/My Docs/a.htm</a>");

  StrStoreW(u"https://example.com/?a=1&b=2").makeLinkHtml(out, true, false);
  EXPECT_EQ(str(out), u"<a href=\"https://example.com/?a=1&amp;b=2\">https://example.com/?a=1&amp;b=2</a>");

  StrStoreW(u"http://x/\"><script>").makeLinkHtml(out, true, false);
  EXPECT_EQ(str(out), u"<a href=\"http://x/&quot;&gt;&lt;script&gt;\">http://x/&quot;&gt;&lt;script&gt;</a>");

  StrStoreW(u"javascript:alert('<b>')").makeLinkHtml(out, true, false);
  EXPECT_EQ(str(out), u"javascript:alert('&lt;b&gt;')");

  out.setString(u"[");
  StrStoreW(u"ftp://host/f").makeLinkHtml(out, true, true);
  EXPECT_EQ(str(out), u"[<a href=\"ftp://host/f\">ftp://host/f</a>");

  StrStoreW(u"plain <text>").makeLinkHtml(out, false, false);
  EXPECT_EQ(str(out), u"plain <text>");

  StrStoreW url(u"/tmp/a b#c?.htm");
  url.makeFileUrl();
  EXPECT_EQ(str(url), u"file:///tmp/a%20b%23c%3F.htm");
}

TEST(ReportLinkTarget, LinksAbsolutePathsAndFiveSchemesOnly) {
  struct Case {
    const char16_t* address;
    bool linked;
    const char16_t* href;
  } cases[] = {
      {u"/Docs/my page#1.html", true, u"file:///Docs/my%20page%231.html"},
      {u"HTTPS://a.example/?q=\"x\"", true, u"HTTPS://a.example/?q=\"x\""},
      {u"http://a", true, u"http://a"},
      {u"ftp://h/f", true, u"ftp://h/f"},
      {u"File:///x", true, u"File:///x"},
      {u"MailTo:me@a.example", true, u"MailTo:me@a.example"},
      {u"javascript:alert(1)", false, u""},
      {u"data:text/html,x", false, u""},
      {u"[Untitled]", false, u""},
      {u"page.html", false, u""},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    StrStoreW href(u"stale");
    EXPECT_EQ(reportLinkTarget(StrStoreW(c.address), href), c.linked) << testing::PrintToString(c.address);
    EXPECT_EQ(str(href), c.href);
  }
  StrStoreW out;
  StrStoreW(u"mailto:a@b.example?subject=<x>").makeLinkHtml(out, true, false);
  EXPECT_EQ(str(out), u"<a href=\"mailto:a@b.example?subject=&lt;x&gt;\">mailto:a@b.example?subject=&lt;x&gt;</a>");
}

TEST(ExtractScriptLinkTarget, ReadsTheQuotedTarget) {
  const std::tuple<const char16_t*, int, const char16_t*> cases[] = {
      {u"javascript:openWindow('page.htm', 'x')", 1, u"page.htm"},
      {u"  JavaScript:void(OPENWINDOW(\"a b.htm\"))", 1, u"a b.htm"},
      {u"javascript:openwindow('')", 1, u""},
      {u"linkpage('a.htm')", 2, u"a.htm"},
  };
  for (auto [href, flags, target] : cases) {
    StrStoreW out;
    EXPECT_EQ(extractScriptLinkTarget(href, &out, flags), &out) << testing::PrintToString(href);
    EXPECT_EQ(str(out), target);
  }
  const std::pair<const char16_t*, int> none[] = {
      {u"javascript:openwindow()", 1}, {u"javascript:openwindow('x)", 1}, {u"http://openwindow('x')", 1},
      {u"javascript:open('x')", 1},    {u"linkpage('a.htm')", 0},         {u"linkpage('a.htm')", 1},
      {u"", 1},
  };
  for (auto [href, flags] : none) {
    StrStoreW out;
    EXPECT_EQ(extractScriptLinkTarget(href, &out, flags), nullptr) << testing::PrintToString(href);
  }
  StrStoreW out;
  EXPECT_EQ(extractScriptLinkTarget(nullptr, &out, 1), nullptr);
}

// ---- Escapes ---------------------------------------------------------------------------------------------

std::string codePoints(const std::u16string& s) {
  std::string out;
  char buf[16];
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", c);
    out += buf;
  }
  return out;
}

std::string utf8Of(const StrStoreW& s) {
  char* buffer = nullptr;
  int capacity = 0;
  int n = s.toUtf8(&buffer, &capacity, 0);
  std::string out(buffer, static_cast<size_t>(n - 1));
  delete[] buffer;
  return out;
}

TEST(AppendJsonString, OutputParsesAsJson) {
  if (!orvane::test::pythonJsonAvailable()) GTEST_SKIP() << "python3 not available";
  std::u16string text = u"tab\there \"quoted\" back\\slash /\r\n\u00E9\u20AC\U0001F600";
  for (char16_t c = 0; c < 0x20; ++c) text.push_back(c);
  text.push_back(0x7F);
  StrStoreW s(u"");
  s.appendJsonString(text.c_str());  // stops at the first zero unit
  std::u16string upToNul(text.c_str());
  EXPECT_EQ(orvane::test::parseJsonStringWithPython(utf8Of(s)), codePoints(upToNul));

  std::u16string controls;
  for (char16_t c = 1; c < 0x20; ++c) controls.push_back(c);
  StrStoreW c(u"");
  c.appendJsonString(controls.c_str());
  EXPECT_EQ(orvane::test::parseJsonStringWithPython(utf8Of(c)), codePoints(controls));
  EXPECT_EQ(c.toU16String().substr(0, 13), u"\"\\u0001\\u0002");
}

TEST(AppendJsonString, WritesTheLiteralAfterTheText) {
  StrStoreW s(u"x=");
  s.appendJsonString(u"a\tb\"c");
  EXPECT_EQ(str(s), u"x=\"a\\tb\\\"c\"");
  s.appendJsonString(nullptr);
  EXPECT_EQ(str(s), u"x=\"a\\tb\\\"c\"\"\"");
}

TEST(UnescapeBackslashes, FlagsChooseTheEscapes) {
  const std::tuple<const char16_t*, int, const char16_t*> cases[] = {
      {u"a\\nb", 0, u"a\nb"},
      {u"\\\"\\\\\\'\\a\\b\\f\\n\\r\\t", 0, u"\"\\'\a\b\f\n\r\t"},
      {u"keep \\x and end\\", 0, u"keep \\x and end\\"},
      {u"a\\nb\\\\c\\'d", 1, u"a\\nb\\c'd"},
      {u"\\\\n", 0, u"\\n"},  // an escaped backslash is not read again
  };
  for (auto [in, flags, out] : cases) {
    StrStoreW s(in);
    s.unescapeBackslashes(flags);
    EXPECT_EQ(str(s), out) << testing::PrintToString(in);
  }
}

// ---- Base64 -------------------------------------------------------------------------------------------------

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& [plain, encoded] : vectors) {
    size_t length = 99;
    char* e = base64EncodeA(plain.data(), plain.size(), &length);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e, length), encoded);
    qzFree(e);
    unsigned char* d = base64DecodeA(encoded.data(), encoded.size(), &length);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), length), plain);
    qzFree(d);
  }
}

TEST(Base64, BadLengthsAndCharactersAreSafe) {
  size_t length = 99;
  EXPECT_EQ(base64DecodeA("Zm9", 3, &length), nullptr);
  unsigned char* d = base64DecodeA("\xFF\x80!*", 4, &length);  // outside the alphabet: read as 0
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(length, 3u);
  qzFree(d);
  freeGlobalBuffer();
  d = base64DecodeA("Zm9v", 4, &length);  // the table is built again
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), length), "foo");
  qzFree(d);
}

// ---- Scrambling ---------------------------------------------------------------------------------------------

TEST(Scramble, RoundTripsAnyText) {
  const std::u16string texts[] = {u"", u"p", u"secret password", u"\u00E9\u20AC\U0001F600", std::u16string(300, u'x'),
                                  u"~!#looks*"};
  for (const auto& text : texts) {
    StrStoreW in(text), scrambled, back;
    scrambleTextW(in, scrambled);
    EXPECT_NE(str(scrambled), text);
    if (text.size() > 5) {
      EXPECT_EQ(str(scrambled).find(text), std::u16string::npos);
    }
    unscrambleTextW(scrambled, back);
    EXPECT_EQ(str(back), text);
  }
  StrStoreW once, twice;
  scrambleTextW(StrStoreW(u"same"), once);
  scrambleTextW(StrStoreW(u"same"), twice);
  EXPECT_NE(str(once), str(twice));  // random marker and filler bytes
}

TEST(Scramble, AnythingElseComesBackUnchanged) {
  StrStoreW scrambled;
  scrambleTextW(StrStoreW(u"secret"), scrambled);
  std::u16string tampered = str(scrambled);
  tampered[5] = tampered[5] == u'A' ? u'B' : u'A';
  const std::u16string inputs[] = {u"plain password", u"", u"~!#*", u"~!#Zm9v*", u"~!#\u00E9\u00E9\u00E9\u00E9*",
                                   tampered};
  for (const auto& in : inputs) {
    StrStoreW out(u"old");
    unscrambleTextW(StrStoreW(in), out);
    EXPECT_EQ(str(out), in);
  }
  StrStoreW self(u"secret");
  scrambleTextW(self, self);
  unscrambleTextW(self, self);
  EXPECT_EQ(str(self), u"secret");
}

}  // namespace
