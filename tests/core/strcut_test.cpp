#include "core/strcut.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tests/support/testsupport.h"

namespace {

std::u16string str(const StrStoreW& s) { return s.toU16String(); }

// ---- Cutting ----------------------------------------------------------------------------------------

TEST(Cutting, TrailingCharsAndSuffixes) {
  StrStoreW s(u"path/");
  EXPECT_EQ(s.removeTrailingChar(u'/'), 1);
  EXPECT_EQ(s.removeTrailingChar(u'/'), 0);
  EXPECT_EQ(str(s), u"path");
  StrStoreW empty(u"");
  EXPECT_EQ(empty.removeTrailingChar(u'x'), 0);

  const std::tuple<const char16_t*, const char16_t*, int, const char16_t*> cases[] = {
      {u"index.HTML", u".html", 5, u"index"},
      {u".html", u".HTML", 5, u""},
      {u"index.htm", u".html", 0, u"index.htm"},
      {u"abc", u"", 0, u"abc"},
      {u"ab", u"xab", 0, u"ab"},
  };
  for (auto [text, suffix, result, out] : cases) {
    StrStoreW t(text);
    EXPECT_EQ(t.removeSuffixNoCase(suffix), result) << testing::PrintToString(text);
    EXPECT_EQ(str(t), out);
    StrStoreW u(text);
    EXPECT_EQ(u.removeSuffixNoCase(StrStoreW(suffix)), result);
  }
  StrStoreW n(u"file.BAK");
  EXPECT_EQ(n.removeSuffixNoCase(u".bak", 3), 0);  // the last 3 characters against the whole suffix
  EXPECT_EQ(n.removeSuffixNoCase(u".bak", 4), 4);
  EXPECT_EQ(str(n), u"file");
  StrStoreW self(u"abc");
  EXPECT_EQ(self.removeSuffixNoCase(self), 3);
}

TEST(Cutting, CollapseSeparatorsKeepsTheSchemesPair) {
  struct Case {
    const char16_t* text;
    int which;
    const char16_t* after;
    bool changed;
  } cases[] = {
      {u"/home//ann///site/", 2, u"/home/ann/site/", true},
      {u"  /a/b  ", 2, u"/a/b", true},  // trimming alone is a change
      {u"/a/b", 2, u"/a/b", false},
      {u"http://site.example//docs//", 2, u"http://site.example/docs/", true},
      {u"HTTPS://site.example/a", 2, u"HTTPS://site.example/a", false},
      {u"file:///home//x", 2, u"file:///home/x", true},
      {u"file:////home", 2, u"file:///home", true},
      {u"svn+ssh://h//r", 2, u"svn+ssh://h/r", true},
      {u"//server/share", 2, u"/server/share", true},  // no scheme in front: a doubled separator
      {u"a:b//c", 2, u"a:b/c", true},
      {u"1http://x", 2, u"1http:/x", true},  // a scheme starts with a letter
      {u"C:\\\\dir\\\\x//y", 1, u"C:\\dir\\x//y", true},
      {u"", 2, u"", false},
      {u"/", 2, u"/", false},
      {u"a//b", 3, u"a//b", false},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    StrStoreW s(c.text);
    EXPECT_EQ(s.collapseSeparators(c.which), c.changed);
    EXPECT_EQ(str(s), c.after);
  }
}

TEST(Cutting, AtCharactersFragmentsAndQueries) {
  StrStoreW s(u"a=b=c");
  EXPECT_EQ(s.truncateAtChar(u'='), 1);
  EXPECT_EQ(str(s), u"a");
  EXPECT_EQ(s.truncateAtChar(u'='), -1);
  StrStoreW none(0, size_t(0));
  EXPECT_EQ(none.truncateAtChar(u'x'), -1);

  StrStoreW p(u"/home/me/file.htm");
  EXPECT_EQ(p.truncateAtLastBackslash(0), 1);
  EXPECT_EQ(str(p), u"/home/me/");
  EXPECT_EQ(p.truncateAtLastBackslash(1), 1);
  EXPECT_EQ(str(p), u"/home/me");
  StrStoreW flat(u"file");
  EXPECT_EQ(flat.truncateAtLastBackslash(1), 0);

  StrStoreW fragment(u"old");
  StrStoreW u(u"page.htm#a#b");
  EXPECT_EQ(u.splitFragment(&fragment), 2);
  EXPECT_EQ(str(u), u"page.htm#a");
  EXPECT_EQ(str(fragment), u"#b");
  StrStoreW whole(u"#top");
  EXPECT_EQ(whole.splitFragment(&fragment), 4);
  EXPECT_EQ(str(whole), u"");
  EXPECT_EQ(str(fragment), u"#top");
  StrStoreW plain(u"page.htm");
  EXPECT_EQ(plain.splitFragment(&fragment), 0);
  EXPECT_EQ(str(fragment), u"");

  const std::tuple<const char16_t*, int, const char16_t*> queries[] = {
      {u"http://h/p.php?a=1", 4, u"http://h/p.php"},
      {u"http://h/q?x/page.htm", 0, u"http://h/q?x/page.htm"},
      {u"p?a?b", 2, u"p?a"},
      {u"none", 0, u"none"},
  };
  for (auto [in, removed, out] : queries) {
    StrStoreW q(in);
    EXPECT_EQ(q.removeQuery(), removed) << testing::PrintToString(in);
    EXPECT_EQ(str(q), out);
  }
}

TEST(Cutting, RemoveChars) {
  const std::tuple<const char16_t*, int, int, int, const char16_t*> cases[] = {
      // text, count, flags, result, text after
      {u" | |x y", 0, 2, 4, u"x y"},
      {u" || ", 0, 2, 0, u" || "},
      {u"abcdef", 2, 4, 2, u"cdef"},
      {u"abc", 5, 4, 3, u""},
      {u"abc", 0, 4, 0, u"abc"},
      {u"abcdef", 2, 1, 2, u"abcd"},
      {u"abc", 3, 1, 3, u""},
      {u"abc", 2, 0, 0, u"abc"},
      {u"", 2, 1, 0, u""},
      {u"| abc", 9, 2 | 4, 2, u"abc"},  // the first flag that is set decides
  };
  for (auto [in, count, flags, result, out] : cases) {
    StrStoreW s(in);
    EXPECT_EQ(s.removeChars(count, flags), result) << testing::PrintToString(in) << " flags " << flags;
    EXPECT_EQ(str(s), out);
  }
}

TEST(Cutting, SubstringInPlaceAndShrink) {
  const std::tuple<int, int, const char16_t*> cases[] = {
      {0, -1, u"abcdef"}, {0, 99, u"abcdef"}, {0, 2, u"abc"}, {2, -1, u"cdef"}, {2, 3, u"cd"}, {4, 1, u""},
  };
  for (auto [first, last, out] : cases) {
    StrStoreW s(u"abcdef");
    s.substringInPlace(first, last);
    EXPECT_EQ(str(s), out) << first << ".." << last;
  }
  StrStoreW s(u"abc");
  s.shrinkToFit();
  EXPECT_EQ(s.capacity, 4u);
  EXPECT_EQ(str(s), u"abc");
  s.setString(u"");
  s.shrinkToFit();
  EXPECT_EQ(s.buffer, nullptr);
  EXPECT_EQ(s.capacity, 0u);
  s.append(u"again");
  EXPECT_EQ(str(s), u"again");
}

// ---- Words and command lines ------------------------------------------------------------------------

TEST(TakeFirstWord, Flags) {
  const std::tuple<const char16_t*, int, const char16_t*, const char16_t*> cases[] = {
      // source, flags, word, source after
      {u"  \"/opt/My App/run\" -x  ", 2 | 4 | 1, u"/opt/My App/run", u" -x"},
      {u"\"/opt/My App/run\" -x", 2, u"\"/opt/My App/run\"", u"\"/opt/My App/run\" -x"},
      {u"\"/opt/My App/run\" -x", 0, u"\"/opt/My", u"\"/opt/My App/run\" -x"},
      {u"  one\ttwo ", 1, u"one", u"\ttwo"},
      {u"\"a\tb\"", 2, u"\"a", u"\"a\tb\""},  // only U+0020 is kept inside quotes
      {u"single", 1, u"single", u""},
      {u"   ", 1, u"", u""},
  };
  for (auto [source, flags, word, after] : cases) {
    StrStoreW src(source);
    StrStoreW out(u"old");
    out.takeFirstWord(src, flags);
    EXPECT_EQ(str(out), word) << testing::PrintToString(source) << " flags " << flags;
    EXPECT_EQ(str(src), after) << testing::PrintToString(source) << " flags " << flags;
  }
}

TEST(RemoveWordAndValue, Table) {
  const std::tuple<const char16_t*, const char16_t*, int, int, const char16_t*> cases[] = {
      {u"prog -o file.htm -q", u"-o", 0, 2, u"prog -q"},
      {u"prog -O file.htm -q", u"-o", 1, 2, u"prog file.htm -q"},
      {u"-o \"a b.htm\" -q", u"-o", 0, 2, u" -q"},
      {u"-o file -q", u"-o", 0, 2, u"-q"},
      {u"prog \"-x\" -y", u"-x", 1, 2, u"prog -y"},
      {u"prog -a", u"-z", 0, 1, u"prog -a"},
      {u"prog -a", u"", 0, 1, u"prog -a"},
  };
  for (auto [text, word, flags, result, out] : cases) {
    StrStoreW s(text);
    EXPECT_EQ(s.removeWordAndValue(word, flags), result) << testing::PrintToString(text);
    EXPECT_EQ(str(s), out) << testing::PrintToString(text);
  }
}

TEST(NextCommandToken, Table) {
  struct Case {
    const char16_t* text;
    int result;
    int start;  // index of *cursor after the call
    int last;   // index of *last (-1: before the cursor)
    int next;   // index of *next
  };
  const Case cases[] = {
      {u"  abc def", 0, 2, 4, 5},
      {u"\"a b\" c", 1, 1, 3, 5},
      {u"'x", 2, 1, 1, 2},
      {u"\"\"", 1, 1, 0, 2},
      {u"word", 0, 0, 3, 4},
  };
  for (const auto& c : cases) {
    const char16_t* cursor = c.text;
    const char16_t* last = nullptr;
    const char16_t* next = nullptr;
    EXPECT_EQ(nextCommandToken(&cursor, &last, &next), c.result) << testing::PrintToString(c.text);
    EXPECT_EQ(cursor - c.text, c.start) << testing::PrintToString(c.text);
    EXPECT_EQ(last - c.text, c.last) << testing::PrintToString(c.text);
    EXPECT_EQ(next - c.text, c.next) << testing::PrintToString(c.text);
  }
  const char16_t* blank = u"   ";
  const char16_t* last = blank;
  const char16_t* next = blank;
  EXPECT_EQ(nextCommandToken(&blank, &last, &next), -1);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(nextCommandToken(nullptr, &last, &next), -1);
}

TEST(ParseDashOption, ReadsOptionAndValue) {
  const char16_t* const names[] = {u"inifile", u"b", u"quietstart", u""};
  StrStoreW line(u"  -INIFILE \"/tmp/a b.ini\"   -b3 x"), name, value;
  EXPECT_TRUE(parseDashOption(line, name, value, names, 1));
  EXPECT_EQ(str(name), u"inifile");
  EXPECT_EQ(str(value), u"/tmp/a b.ini");
  EXPECT_EQ(str(line), u"-b3 x");
  EXPECT_TRUE(parseDashOption(line, name, value, names, 0));
  EXPECT_EQ(str(name), u"b");  // compared over the entry's length
  EXPECT_EQ(str(value), u"3");
  EXPECT_EQ(str(line), u" x");

  StrStoreW atEnd(u"-quietstart");
  EXPECT_TRUE(parseDashOption(atEnd, name, value, names, 1));
  EXPECT_EQ(str(name), u"quietstart");
  EXPECT_EQ(str(value), u"");
  EXPECT_EQ(str(atEnd), u"");

  StrStoreW unknown(u"-zzz 1"), noDash(u"inifile x"), empty(u"");
  EXPECT_FALSE(parseDashOption(unknown, name, value, names, 1));
  EXPECT_EQ(str(unknown), u"-zzz 1");
  EXPECT_FALSE(parseDashOption(noDash, name, value, names, 1));
  EXPECT_FALSE(parseDashOption(empty, name, value, names, 1));
}

// ---- Building texts -----------------------------------------------------------------------------------

TEST(BuildingTexts, PrependRepeatAndCommaLists) {
  StrStoreW s(u"world");
  s.prepend(u"hello ");
  s.prepend(nullptr);
  EXPECT_EQ(str(s), u"hello world");
  s.appendRepeated(u'!', 3);
  s.appendRepeated(u'?', 0);
  EXPECT_EQ(str(s), u"hello world!!!");

  StrStoreW list(u"");
  list.appendWithComma(StrStoreW(u"a"));
  list.appendWithComma(StrStoreW(u""));
  list.appendWithComma(StrStoreW(u"b"));
  EXPECT_EQ(str(list), u"a, b");
  list.append(u", ");
  list.appendWithComma(StrStoreW(u"c"));
  EXPECT_EQ(str(list), u"a, b, c");
  list.appendWithComma(list);
  EXPECT_EQ(str(list), u"a, b, c, a, b, c");
}

TEST(FormatDoubleInto, Table) {
  const std::tuple<double, const char16_t*, const char16_t*> cases[] = {
      {0.1, u"%.15g", u"0.1"},
      {1.0 / 3.0, u"%.15g", u"0.333333333333333"},
      {1e21, u"%.15g", u"1e+21"},
      {2.5, u"%lf", u"2.500000"},
      {-2.5, u"x=%08.2f%%", u"x=-0002.50%"},
      {1.5, u"%e", u"1.500000e+00"},
      {1e300, u"%f", nullptr},  // longer than 65 characters: cut
      {1.0, u"%s", u""},         // not a floating-point conversion
      {1.0, u"%f %f", u""},
      {1.0, u"%*f", u""},
      {1.0, nullptr, u""},
  };
  for (auto [value, format, out] : cases) {
    StrStoreW s(u"old");
    formatDoubleInto(s, value, format);
    if (out) {
      EXPECT_EQ(str(s), out) << testing::PrintToString(format);
    } else {
      EXPECT_EQ(s.length, 65u);
    }
  }
  // The decimal point does not follow the locale.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    StrStoreW s;
    formatDoubleInto(s, 2.5, u"%.1f");
    EXPECT_EQ(str(s), u"2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}

TEST(BuildingTexts, Pluralize) {
  EXPECT_EQ(str(pluralizeWord(u"error", 0)), u"errors");
  EXPECT_EQ(str(pluralizeWord(u"error", 1)), u"error");
  EXPECT_EQ(str(pluralizeWord(u"error", 2)), u"errors");
  EXPECT_EQ(str(pluralizeWord(u"error", -1)), u"errors");
  EXPECT_EQ(str(pluralizeWord(nullptr, 2)), u"");
}

// ---- File extensions ------------------------------------------------------------------------------------

TEST(GetFileExtension, Table) {
  const std::tuple<const char16_t*, int, const char16_t*> cases[] = {
      {u"/site/index.html", 0, u"html"},
      {u"/site.v2/index", 0, u"v2/index"},  // the last '.' lies in a folder name
      {u"/site.v2/index", 1, u""},
      {u"http://h.com/dir.x/page", 2, u""},
      {u"page.", 0, u""},
      {u"noext", 0, u""},
      {u"index.html.de", 8, u"html"},
      {u"index.HTML.PT-BR", 8, u"HTML"},
      {u"page.de", 8, u"de"},
      {u"index.html.de", 0, u"de"},
      {u"/a.b/page.fr", 8 | 1, u"fr"},
      {u"http://h.com/dir/page.php?x=a.b#frag.c", 4, u"php"},
      {u"http://h.com/dir/page.htm.en#x", 4 | 8, u"htm"},
  };
  for (auto [path, flags, ext] : cases) {
    StrStoreW out(u"old");
    out.getFileExtension(StrStoreW(path), flags);
    EXPECT_EQ(str(out), ext) << testing::PrintToString(path) << " flags " << flags;
  }
  EXPECT_EQ(htmlLanguageSuffixCount, 23u);
}

TEST(AddDefaultExtension, AppendsOnlyWhenMissing) {
  EXPECT_EQ(str(addDefaultExtension(u"/tmp/page", u"htm", 0)), u"/tmp/page.htm");
  EXPECT_EQ(str(addDefaultExtension(u"/tmp/page.", u"htm", 0)), u"/tmp/page.htm");
  EXPECT_EQ(str(addDefaultExtension(u"/tmp/page.html", u"htm", 0)), u"/tmp/page.html");
  EXPECT_EQ(str(addDefaultExtension(u"/tmp.d/page", u"htm", 0)), u"/tmp.d/page.htm");
  EXPECT_EQ(str(addDefaultExtension(u"/tmp/page", u"", 0)), u"/tmp/page");
  EXPECT_EQ(str(addDefaultExtension(u"/tmp/page", nullptr, 0)), u"/tmp/page");

  orvane::test::TempDir dir;
  orvane::test::writeFileBytes(dir / "README", "x");
  std::u16string existing = (dir / "README").u16string();
  EXPECT_EQ(str(addDefaultExtension(existing.c_str(), u"txt", 1)), existing);
  EXPECT_EQ(str(addDefaultExtension(existing.c_str(), u"txt", 0)), existing + u".txt");
}

}  // namespace
