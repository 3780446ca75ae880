#include "core/strstoreexw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::u16string str(const StrStoreW& s) { return s.toU16String(); }

void expectLocation(const LocationRecord& r, int length, int line, int column) {
  EXPECT_EQ(r.length, length);
  EXPECT_EQ(r.line, line);
  EXPECT_EQ(r.column, column);
}

std::u16string exceptionMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return u"<no exception>";
}

// A text of n characters whose character 0 lies at line 12, column 3 and is 5 long.
StrStoreExW locatedText(size_t n) {
  StrStoreExW t;
  t = std::u16string(n, u'x');
  t.setFirstLocation({5, 12, 3});
  return t;
}

TEST(StrStoreExW, AppendPositionWritesLineColonColumn) {
  StrStoreW s(u"at ");
  appendPosition(s, {1, 12, 5});
  EXPECT_EQ(str(s), u"at 12:5");
  appendPosition(s, {-1, -1, -1});
  EXPECT_EQ(str(s), u"at 12:5-1:-1");
}

TEST(StrStoreExW, ReadLineReportsEachKindOfLineBreak) {
  StrStoreExW t;
  t = u"one\ntwo\r\nthree\rfour";
  StrStoreW line;
  int end = 99;
  std::vector<std::pair<std::u16string, int>> got;
  while (t.readLine(&line, &end)) {
    got.emplace_back(str(line), end);
    end = 99;
  }
  std::vector<std::pair<std::u16string, int>> want = {
      {u"one", StrStoreExW::kLineEndLF},
      {u"two", StrStoreExW::kLineEndCRLF},
      {u"three", StrStoreExW::kLineEndCR},
      {u"four", 99},  // the last line has no break: lineEnd is left alone
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(t.scanPos, t.text.length);
  EXPECT_TRUE(line.isEmpty());  // a failed read empties out
}

TEST(StrStoreExW, ReadLineEdgeCases) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a\n", {u"a"}},                   // no empty last line after a final break
      {u"\r\r\n", {u"", u""}},            // CR, then CRLF: two empty lines
      {u"\n\n", {u"", u""}},
      {u"a\r", {u"a"}},
      {u"x\n\ry", {u"x", u"", u"y"}},     // LF CR is two breaks
  };
  for (const auto& c : cases) {
    StrStoreExW t;
    t = c.text;
    std::vector<std::u16string> got;
    StrStoreW line;
    while (t.readLine(&line, nullptr)) got.push_back(str(line));
    EXPECT_EQ(got, c.lines) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(StrStoreExW, FindCharOutsideQuotesFollowsQuotesAcrossCalls) {
  StrStoreExW t;
  unsigned state = 0;
  t = u"<a title=\"x > y";
  EXPECT_EQ(t.findCharOutsideQuotes(u'>', &state), -1);
  EXPECT_EQ(state, StrStoreExW::kInsideDoubleQuotes);
  EXPECT_EQ(t.scanPos, t.text.length);

  t = u"still \" > here";  // closes the quote, then the real '>'
  t.scanPos = 0;
  EXPECT_EQ(t.findCharOutsideQuotes(u'>', &state), 8);
  EXPECT_EQ(state, 0u);

  t = u"a='>' b=\"'\" >";  // an apostrophe inside double quotes does not open a stretch
  t.scanPos = 0;
  state = 0;
  EXPECT_EQ(t.findCharOutsideQuotes(u'>', &state), 12);
  EXPECT_EQ(t.findCharOutsideQuotes(u'>', &state), -1);  // scanPos is past it

  t = u"";
  EXPECT_EQ(t.findCharOutsideQuotes(u'>', &state), -1);
}

TEST(StrStoreExW, IntListRoundTrip) {
  IntStoreW in;
  for (int v : {10, -2, 7}) in.add(v);
  StrStoreExW t;
  t = u"old";
  t.setSubString(0, nullptr);
  EXPECT_TRUE(t.setFromIntList(&in));
  EXPECT_EQ(str(t.text), u"1,3,10,-2,7,");
  EXPECT_EQ(t.getSubString(0), nullptr);  // the text was cleared with its sub-strings

  IntStoreW out;
  out.add(99);
  EXPECT_EQ(t.parseIntList(&out), 3);
  ASSERT_EQ(out.count, 3u);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], -2);
  EXPECT_EQ(out[2], 7);

  IntStoreW none;
  t.setFromIntList(&none);
  EXPECT_EQ(str(t.text), u"1,0,");
  EXPECT_EQ(t.parseIntList(&out), 0);
  EXPECT_EQ(out.count, 0u);
}

TEST(StrStoreExW, ParseIntListRejectsDeviations) {
  const std::u16string bad[] = {
      u"",
      u"1,3,10,-2,7",       // no trailing comma
      u"2,1,5,",            // wrong version
      u"1,-1,",             // negative count
      u"1,2,5,",            // fewer integers than counted
      u"1,1,5,6,",          // more than counted
      u"1,1,5,x",           // characters after the list
      u"1,1,,",             // an empty number
      u"1,,",               // an empty count
      u"1,1,99999999999,",  // does not fit in 32 bits
      u"1;1,5,",
  };
  for (const auto& text : bad) {
    StrStoreExW t;
    t = text;
    IntStoreW out;
    EXPECT_EQ(t.parseIntList(&out), -1) << std::string(text.begin(), text.end());
  }
  StrStoreExW t;
  t = u"1, 2, -2147483648, 2147483647,";  // white space before numbers is allowed
  IntStoreW out;
  EXPECT_EQ(t.parseIntList(&out), 2);
  EXPECT_EQ(out[0], INT32_MIN);
  EXPECT_EQ(out[1], INT32_MAX);
}

TEST(StrStoreExW, SubStringsAreIndexedAndCopied) {
  StrStoreExW t;
  StrStoreW v(u"extra");
  t.setSubString(3, &v);
  ASSERT_NE(t.subRecord, nullptr);
  ASSERT_NE(t.subRecord->subStrings, nullptr);
  EXPECT_TRUE(t.subRecord->subStrings->indexedMode);
  EXPECT_GE(t.subRecord->subStrings->allocated, 4u);
  EXPECT_EQ(std::u16string(t.getSubString(3)), u"extra");
  EXPECT_EQ(t.getSubString(0), nullptr);
  EXPECT_EQ(t.getSubString(100000), nullptr);

  StrStoreW w(u"again");
  t.setSubString(3, &w);  // replaces (and frees) the old one
  EXPECT_EQ(std::u16string(t.getSubString(3)), u"again");

  StrStoreExW copy(t);  // copies are packed from index 0
  EXPECT_EQ(std::u16string(copy.getSubString(0)), u"again");
  EXPECT_EQ(copy.getSubString(3), nullptr);

  StrStoreExW assigned;
  assigned.setSubString(0, &v);
  assigned = StrStoreExW();  // a source without a sub-record removes ours
  EXPECT_EQ(assigned.subRecord, nullptr);

  EXPECT_THROW(t.setSubString(-1, &v), Exception);
  t.deleteSubRecord();
  EXPECT_EQ(t.getSubString(3), nullptr);
}

TEST(StrStoreExW, CopiesAreDeep) {
  StrStoreExW t;
  t = u"abc";
  t.scanPos = 2;
  t.scanPos2 = 7;
  t.setFirstLocation({1, 4, 1});
  t.setLocationAt(2, {1, 5, 1});
  StrStoreW v(u"s");
  t.setSubString(1, &v);

  StrStoreExW c(&t, StrStoreW::exactSize);
  EXPECT_EQ(c.text.capacity, 4u);
  EXPECT_EQ(c.scanPos, 2u);
  EXPECT_EQ(c.scanPos2, 7);
  LocationRecord r;
  c.getLocation(&r, 2u, 0);
  expectLocation(r, 1, 5, 1);
  t.getLocation(&r, 1u, 0);
  expectLocation(r, 1, 4, 2);

  t.appendChar(u'd');  // drops t's index, not the copy's
  t.getLocation(&r, 2u, 0);
  expectLocation(r, -1, -1, -1);
  c.getLocation(&r, 2u, 0);
  expectLocation(r, 1, 5, 1);

  StrStoreExW a;
  a = c;
  a.getLocation(&r, 0u, 0);
  expectLocation(r, 1, 4, 1);
  a = t;  // a source without records drops ours
  a.getLocation(&r, 0u, 0);
  expectLocation(r, -1, -1, -1);
  a = a;
  EXPECT_EQ(str(a.text), u"abcd");
}

TEST(StrStoreExW, ChildrenAreCopiedDeeply) {
  StrStoreExW child;
  child = u"child";
  StrStoreExW parent;
  parent.subRecord = new StrStoreExW::SubRecord;
  parent.subRecord->children = new PointerArrayManagerT<StrStoreExW>(true);
  parent.subRecord->children->setAt(new StrStoreExW(child), 2, true);

  StrStoreExW copy(parent);
  ASSERT_NE(copy.subRecord, nullptr);
  ASSERT_NE(copy.subRecord->children, nullptr);
  ASSERT_EQ(copy.subRecord->children->inarray, 1u);
  EXPECT_NE(copy.subRecord->children->items[0], parent.subRecord->children->items[2]);
  EXPECT_EQ(str(copy.subRecord->children->items[0]->text), u"child");

  parent.clear(true);  // children destroyed, the array kept
  ASSERT_NE(parent.subRecord->children, nullptr);
  EXPECT_EQ(parent.subRecord->children->at(2), nullptr);
}

TEST(StrStoreExW, TextChangesDropTheLocationIndex) {
  StrStoreExW t = locatedText(10);
  t.appendChar(0);  // appends nothing, drops nothing
  LocationRecord r;
  t.getLocation(&r, 1u, 0);
  EXPECT_EQ(r.line, 12);
  EXPECT_EQ(t.text.length, 10u);

  t.appendInt(-42);
  EXPECT_EQ(str(t.text), u"xxxxxxxxxx-42");
  t.getLocation(&r, 1u, 0);
  EXPECT_EQ(r.line, -1);

  t = locatedText(10);
  t = std::u16string_view(u"short");  // keeps the block, drops the index
  t.getLocation(&r, 1u, 0);
  EXPECT_EQ(r.line, -1);

  t = locatedText(10);
  t.scanPos = 3;
  t.scanPos2 = 4;
  t.clear(true);
  EXPECT_EQ(t.text.length, 0u);
  EXPECT_EQ(t.scanPos, 0u);
  EXPECT_EQ(t.scanPos2, 0);
  t.getLocation(&r, 50u, 2);  // no records: never an error, even beyond the length
  expectLocation(r, -1, -1, -1);
}

TEST(StrStoreExW, GetLocationAdvancesColumnsAndCachesFarQueries) {
  StrStoreExW t = locatedText(400);
  LocationRecord r;
  t.getLocation(&r, 10u, 0);
  expectLocation(r, 5, 12, 13);
  t.getLocation(&r, 10u, 2);
  expectLocation(r, 390, 12, 13);  // to the end of the text

  t.getLocation(&r, 300u, 0);
  expectLocation(r, 5, 12, 303);
  ASSERT_NE(t.locationIndex, nullptr);
  ASSERT_NE(t.locationIndex->at(300), nullptr);
  EXPECT_TRUE(t.locationIndex->indexedMode);

  t.getLocation(&r, 10u, 2);
  expectLocation(r, 292, 12, 13);  // the scan now ends one past the cached record

  t.getLocation(&r, 100u, 0);  // less than 256 past its record: not cached
  EXPECT_EQ(t.locationIndex->at(100), nullptr);
}

TEST(StrStoreExW, GetLocationLineModes) {
  // "ab  \ncd": line 1 starts at 0, line 2 at 5.
  StrStoreExW t;
  t = u"ab  \ncd";
  t.setFirstLocation({-1, 1, 1});
  t.setLocationAt(5, {-1, 2, 1});
  LocationRecord r;
  t.getLocation(&r, 0u, 2);
  expectLocation(r, 5, 1, 1);  // up to the line break
  t.getLocation(&r, 0u, 1);
  expectLocation(r, 2, 1, 1);  // without the trailing white space
  t.getLocation(&r, 6u, 0);
  expectLocation(r, -1, 2, 2);
  t.getLocation(&r, 6u, 2);
  expectLocation(r, 1, 2, 2);
  t.getLocation(&r, 2u, 4);  // from the first character that is not white space: 'c'
  expectLocation(r, 2, 2, 1);
  t.getLocation(&r, 3u, 3);  // the rest of the text spans two lines: as mode 2
  expectLocation(r, 2, 1, 4);
  t.getLocation(&r, 5u, 3);  // the rest lies on one line: from column 1 to column 2
  expectLocation(r, 2, 2, 1);

  StrStoreExW one;
  one = u"x";
  one.setFirstLocation({-1, 3, 7});
  one.getLocation(&r, 0u, 2);
  expectLocation(r, 1, 3, 7);
}

TEST(StrStoreExW, GetLocationMode3SkipsToAKnownLine) {
  StrStoreExW t;
  t = u"0123456789";
  t.setFirstLocation({-1, -1, -1});
  t.setLocationAt(4, {-1, 6, 2});
  LocationRecord r;
  t.getLocation(&r, 1u, 3);  // no line at 1: starts again at 4
  expectLocation(r, 6, 6, 2);

  // Records whose line is 0 end the search instead of starting it again without end.
  StrStoreExW z;
  z = u"0123456789";
  z.setFirstLocation({-1, 0, 1});
  z.setLocationAt(4, {-1, 0, 1});
  z.getLocation(&r, 1u, 3);
  EXPECT_EQ(r.line, 0);
  z.getLocation(&r, 5u, 3);
  EXPECT_EQ(r.line, 0);
}

TEST(StrStoreExW, GetLocationErrors) {
  StrStoreExW t = locatedText(4);
  LocationRecord r;
  EXPECT_EQ(exceptionMessage([&] { t.getLocation(&r, 4u, 0); }),
            u"20110411116: Exception: 9806043: StrStoreExW::getLocation(): (index<0) || (index>=size()), "
            u"string is xxxx, index is 4");
  EXPECT_EQ(exceptionMessage([&] { t.getLocation(&r, static_cast<const char16_t*>(nullptr), 0); }),
            u"9806044: StrStoreExW::getLocation(const wchar_t *): ptr is NULL");
  EXPECT_EQ(exceptionMessage([&] { t.getLocation(&r, t.text.buffer + 6, 0); }),
            u"9806045: StrStoreExW::getLocation(const wchar_t *): (ptr<string) || (ptr>(string+size()-1)), "
            u"ptr is at offset 6, string is xxxx, stringlength is 4");
  t.getLocation(&r, t.text.buffer + 2, 0);
  expectLocation(r, 5, 12, 5);
  // A pointer at the terminator reaches the index check.
  EXPECT_THROW(t.getLocation(&r, t.text.buffer + 4, 0), Exception);
  StrStoreExW plain;
  plain = u"ab";
  plain.getLocation(&r, plain.text.buffer + 2, 0);
  expectLocation(r, -1, -1, -1);
}

}  // namespace
