#include "core/stringarraystorew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qzalloc.h"

namespace {

using Texts = std::vector<std::u16string>;
using S = StringArrayStoreW;

Texts texts(const StringArrayStoreW& list) {
  Texts out;
  list.toUnicodeStringArray(out);
  return out;
}

StringArrayStoreW listOf(std::initializer_list<const char16_t*> items) {
  StringArrayStoreW list;
  for (const char16_t* t : items) list.addStringEx2(t, S::kPtrText, nullptr, S::kAddAtEnd | S::kAddEmpty);
  return list;
}

bool add(StringArrayStoreW& list, const char16_t* text, unsigned flags, int* index = nullptr) {
  return list.addStringEx2(text, S::kPtrText, index, flags);
}

TEST(StringArrayStoreW, MostRecentlyUsedOrderAndMaxCount) {
  StringArrayStoreW list;
  EXPECT_TRUE(add(list, u"b", S::kAddMostRecent));
  EXPECT_TRUE(add(list, u"a", S::kAddMostRecent));
  EXPECT_EQ(texts(list), (Texts{u"a", u"b"}));
  int index = 99;
  EXPECT_TRUE(add(list, u"b", S::kAddMostRecent, &index));
  EXPECT_EQ(texts(list), (Texts{u"b", u"a"}));
  EXPECT_EQ(index, 0);
  list.maxCount = 2;
  EXPECT_TRUE(add(list, u"c", S::kAddMostRecent));
  EXPECT_EQ(texts(list), (Texts{u"c", u"b"}));
  EXPECT_TRUE(add(list, u"d", S::kAddMostRecent | S::kAddNoMaxCount));
  EXPECT_EQ(texts(list), (Texts{u"d", u"c", u"b"}));
  // Exact duplicates only: a different case is another entry.
  EXPECT_TRUE(add(list, u"D", 0x7 | S::kAddNoMaxCount));
  EXPECT_EQ(texts(list), (Texts{u"D", u"d", u"c", u"b"}));
  // Without 0x4 the duplicate test ignores case.
  EXPECT_TRUE(add(list, u"c", 0x3 | S::kAddNoMaxCount));
  EXPECT_EQ(texts(list), (Texts{u"c", u"D", u"d", u"b"}));
  EXPECT_TRUE(add(list, u"B", 0x3 | S::kAddNoMaxCount));
  EXPECT_EQ(texts(list), (Texts{u"B", u"c", u"D", u"d"}));
}

TEST(StringArrayStoreW, DuplicatesComparedBeforeParenKeepTheOlderText) {
  StringArrayStoreW list;
  add(list, u"Firefox (C:/x/firefox)", 0x1B);
  add(list, u"Other", 0x1B);
  EXPECT_TRUE(add(list, u"FIREFOX (new)", 0x1B));
  EXPECT_EQ(texts(list), (Texts{u"Firefox (C:/x/firefox)", u"Other"}));
  // A text without "(" is compared whole.
  EXPECT_TRUE(add(list, u"firefox", 0x1B));
  EXPECT_EQ(texts(list), (Texts{u"firefox", u"Firefox (C:/x/firefox)", u"Other"}));
}

TEST(StringArrayStoreW, EmptyTexts) {
  StringArrayStoreW list;
  EXPECT_FALSE(add(list, u"", 0x7));
  EXPECT_TRUE(add(list, u"", 0x107));
  EXPECT_EQ(list.inarray, 0u);
  add(list, u"x", 0x20);
  EXPECT_TRUE(add(list, u"", 0x220));
  EXPECT_EQ(texts(list), (Texts{u"x", u""}));
  EXPECT_FALSE(list.addStringEx2(nullptr, S::kPtrText, nullptr, 0x220));
  try {
    list.addStringEx2(u"x", 3, nullptr, 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2015123100");
  }
}

TEST(StringArrayStoreW, AddFlagsShapeTheText) {
  StringArrayStoreW list;
  EXPECT_TRUE(add(list, u"  a \t  b  ", S::kAddAtEnd | S::kAddTrim | S::kAddCollapseWhiteSpace));
  EXPECT_FALSE(add(list, u"a b", S::kAddAtEnd | S::kAddUnique | S::kAddCaseSensitive));
  EXPECT_FALSE(add(list, u"A B", S::kAddAtEnd | S::kAddUnique));
  EXPECT_TRUE(add(list, u"A B", S::kAddAtEnd | S::kAddUnique | S::kAddCaseSensitive));
  EXPECT_EQ(texts(list), (Texts{u"a b", u"A B"}));

  StrStoreW source(u"taken");
  int index = -5;
  EXPECT_TRUE(list.addStringEx2(&source, S::kPtrStore, &index, S::kAddAtEnd | S::kAddTakeBuffer));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(source.buffer, nullptr);
  EXPECT_EQ(source.length, 0u);
  StrStoreW kept(u"copied");
  list.addStringEx2(&kept, S::kPtrStore, nullptr, 0);
  EXPECT_EQ(kept.toU16String(), u"copied");
  EXPECT_EQ(texts(list), (Texts{u"copied", u"a b", u"A B", u"taken"}));
}

TEST(StringArrayStoreW, OutIndexFollowsTheNewItem) {
  StringArrayStoreW list = listOf({u"a", u"b", u"c"});
  int index = -5;
  EXPECT_TRUE(add(list, u"a", S::kAddAtEnd | S::kAddRemoveDuplicates | S::kAddCaseSensitive, &index));
  EXPECT_EQ(texts(list), (Texts{u"b", u"c", u"a"}));
  EXPECT_EQ(index, 2);
  list.maxCount = 3;
  EXPECT_TRUE(add(list, u"d", S::kAddAtEnd, &index));  // cut off again by the maximum
  EXPECT_EQ(texts(list), (Texts{u"b", u"c", u"a"}));
  EXPECT_EQ(index, -1);
}

TEST(StringArrayStoreW, FailedGrowthKeepsTakenText) {
  StringArrayStoreW list;
  StrStoreW source(u"precious");
  setQzAllocFailHook([](size_t) { return true; });
  EXPECT_THROW(list.addStringEx2(&source, S::kPtrStore, nullptr, S::kAddTakeBuffer), Exception);
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(source.toU16String(), u"precious");
  EXPECT_EQ(list.inarray, 0u);
}

TEST(StringArrayStoreW, Truncate) {
  StringArrayStoreW list = listOf({u"a", u"b", u"c", u"d"});
  EXPECT_EQ(list.truncate(10), 0);
  EXPECT_EQ(list.truncate(4), 0);
  EXPECT_EQ(list.truncate(static_cast<unsigned>(-1)), 0);  // an unsigned count: -1 keeps everything
  EXPECT_EQ(texts(list), (Texts{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(list.truncate(2), 2);
  EXPECT_EQ(texts(list), (Texts{u"a", u"b"}));
  EXPECT_EQ(list.truncate(0), 2);
  EXPECT_EQ(list.inarray, 0u);

  // In indexed mode every slot counts: a slot past the items cannot be removed, and the cut says so.
  StringArrayStoreW indexed;
  ASSERT_TRUE(indexed.setAt(new StringArrayItemW, 3, true));
  EXPECT_EQ(indexed.truncate(1), -1);
}

TEST(StringArrayStoreW, Searches) {
  StringArrayStoreW list = listOf({u"alpha", u"Beta", u"", u"beta", u"*.htm", u"ab*"});
  EXPECT_EQ(list.findString(u"beta"), list.items[3]);
  EXPECT_EQ(list.findString(u"BETA"), nullptr);
  EXPECT_EQ(list.findString(nullptr), nullptr);
  EXPECT_EQ(list.findItem(StrStoreW(u"Beta")), list.items[1]);
  EXPECT_EQ(list.findItem(StrStoreW(u"")), list.items[2]);

  struct Case {
    const char16_t* key;
    unsigned flags;
    int result;
  };
  const Case cases[] = {
      {u"BETA", 0x4, 1},          // ignoring case
      {u"beta", 0x5, 3},          // exact
      {u"BETA", 0x5, -1},
      {u"BETA", 0x1, 0},
      {u"beta", 0x0, 1},
      {u"xxalphaxx", 0x6, 0},     // an item inside the key
      {u"xxBETAxx", 0x6, 1},
      {u"xxBETAxx", 0x7, -1},
      {u"xxbetaxx", 0x7, 3},
      {u"gamma", 0x4, -1},
      {u"", 0x4, 2},              // the empty item equals the empty key...
      {u"", 0x6, -1},             // ...but never lies inside a key
  };
  for (const auto& c : cases) {
    std::string name(c.key, c.key + std::char_traits<char16_t>::length(c.key));
    EXPECT_EQ(list.findStringEx(c.key, c.flags), c.result) << name << " " << c.flags;
    StrStoreW key(c.key);
    EXPECT_EQ(list.findEx(&key, c.flags), c.result) << name << " " << c.flags;
  }
  EXPECT_EQ(list.findStringEx(nullptr, 0x4), -1);
  EXPECT_EQ(list.findStringEx(nullptr, 0), 0);
  EXPECT_EQ(list.findEx(nullptr, 0x4), -1);

  EXPECT_EQ(list.countString(u"BETA"), 2);
  EXPECT_EQ(list.countString(nullptr), 0);
}

TEST(StringArrayStoreW, FindMatchingPattern) {
  StringArrayStoreW list = listOf({u"*.htm", u"ab*", u"mid"});
  struct Case {
    const char16_t* subject;
    bool found;
    unsigned index;
  };
  const Case cases[] = {
      {u"index.HTM", true, 0},
      {u"abab", true, 1},
      {u"cab", false, 0},
      {u"xMIDx", true, 2},  // no '*': the pattern occurs inside, ignoring case
  };
  for (const auto& c : cases) {
    StrStoreW subject(c.subject);
    unsigned index = 99;
    EXPECT_EQ(list.findMatchingPattern(&subject, &index), c.found);
    if (c.found) {
      EXPECT_EQ(index, c.index);
    }
  }
  EXPECT_FALSE(list.findMatchingPattern(nullptr, nullptr));
}

TEST(StringArrayStoreW, Equality) {
  StringArrayStoreW a = listOf({u"x", u"y"});
  StringArrayStoreW b = listOf({u"x", u"y"});
  EXPECT_TRUE(a.equals(b));
  EXPECT_TRUE(a.equals(a));
  b.setItemInt(1, 0, 5);
  EXPECT_FALSE(a.equals(b));
  a.setItemInt(1, 0, 5);
  EXPECT_TRUE(a.equals(b));
  a.setItemInt(1, 1, 6);
  EXPECT_FALSE(a.equals(b));

  StringArrayItemW p, q;
  p.text.setString(u"t");
  q.text.setString(u"t");
  q.values = new IntStoreW;  // an empty list counts as none
  EXPECT_TRUE(S::itemEquals(&p, &q));
  q.text.setString(u"T");
  EXPECT_FALSE(S::itemEquals(&p, &q));
  EXPECT_FALSE(S::itemEquals(&p, nullptr));
  EXPECT_FALSE(a.equals(listOf({u"x"})));
}

TEST(StringArrayStoreW, SplitAndAddWords) {
  struct Case {
    const char16_t* text;
    char16_t separator;
    unsigned flags;
    Texts pieces;
  };
  const Case cases[] = {
      {u"a,,b,", u',', 0, {u"a", u"", u"b", u""}},
      {u"a,,b,", u',', 0x3, {u"a", u"b"}},
      {u",,a", u',', 0x2, {u"a"}},
      {u" a , b ", u',', 0x4, {u"a", u"b"}},
      {u"a, ,b", u',', 0x5, {u"a", u"b"}},
      {u"x  y ", 0, 0xB, {u"x", u"y"}},
      {u"x\vy\tz", 0, 0x8, {u"x\vy", u"z"}},  // VT is not white space here
      {u"a;b", 0, 0, {u"a;b"}},               // NUL separator: the whole text
      {u"", u',', 0, {u""}},
      {u"", u',', 0x1, {}},
  };
  for (const auto& c : cases) {
    StringArrayStoreW list;
    list.maxCount = 1;  // splitting never enforces it
    list.split(c.text, c.separator, c.flags);
    EXPECT_EQ(texts(list), c.pieces) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  StringArrayStoreW list = listOf({u"old"});
  list.split(u"p.q", u'.', 0);
  EXPECT_EQ(texts(list), (Texts{u"old", u"p", u"q"}));
  list.split(u"r", u'.', 0x10);
  EXPECT_EQ(texts(list), (Texts{u"r"}));
  list.split(nullptr, u'.', 0x10);
  EXPECT_EQ(list.inarray, 0u);

  list.addWords(u"  one\ttwo \r\n three  ");
  list.addWords(u"four");
  list.addWords(u"   ");
  list.addWords(nullptr);
  EXPECT_EQ(texts(list), (Texts{u"one", u"two", u"three", u"four"}));
}

TEST(StringArrayStoreW, Join) {
  StringArrayStoreW list = listOf({u"a", u"b", u"c"});
  StrStoreW out(u"junk");
  EXPECT_EQ(list.join(&out, u';'), &out);
  EXPECT_EQ(out.toU16String(), u"a;b;c");
  list.join(&out, 0);
  EXPECT_EQ(out.toU16String(), u"abc");
  StringArrayStoreW().join(&out, u',');
  EXPECT_EQ(out.toU16String(), u"");
}

TEST(StringArrayStoreW, JoinNatural) {
  struct Case {
    std::initializer_list<const char16_t*> items;
    unsigned flags;
    std::u16string out;
  };
  const Case cases[] = {
      {{u"a", u"b", u"c"}, 0x4, u"\"a\", \"b\", and \"c\""},
      {{u"a", u"b"}, 0x4, u"\"a\" and \"b\""},
      {{u"a", u"b"}, 0x14, u"\"a\" and \"b\""},  // "and" wins over "or"
      {{u"a", u"b", u"c"}, 0x10, u"\"a\", \"b\", or \"c\""},
      {{u"a"}, 0x4, u"\"a\""},
      {{u"x", u"a", u"b"}, 0x6, u"\"a\" and \"b\""},
      {{u"x", u"a", u"b", u"c"}, 0x6, u"\"a\", \"b\", and \"c\""},
      {{u"a", u"b", u"c"}, 0x1, u"a, b, c"},
      {{u"one two", u"b"}, 0x20, u"one two, \"b\""},
      {{u"x"}, 0x2, u""},
      {{}, 0x4, u""},
  };
  for (const auto& c : cases) {
    StringArrayStoreW list = listOf(c.items);
    StrStoreW out(u"junk");
    list.joinNatural(&out, c.flags);
    EXPECT_EQ(out.toU16String(), c.out) << c.flags;
  }
  StringArrayStoreW list = listOf({u"a", u"b"});
  StrStoreW out(u"Choose ");
  list.joinNatural(&out, 0x8 | 0x10 | 0x1);
  EXPECT_EQ(out.toU16String(), u"Choose a or b");
}

TEST(StringArrayStoreW, RemoveDuplicates) {
  StringArrayStoreW list = listOf({u"A", u"a", u"b", u"A"});
  EXPECT_EQ(list.removeDuplicates(false), 2);
  EXPECT_EQ(texts(list), (Texts{u"A", u"b"}));
  EXPECT_FALSE(list.indexedMode);
  EXPECT_EQ(list.inarray, 2u);
  EXPECT_EQ(list.at(2), nullptr);

  list = listOf({u"A", u"a", u"b", u"A"});
  EXPECT_EQ(list.removeDuplicates(true), 1);
  EXPECT_EQ(texts(list), (Texts{u"A", u"a", u"b"}));

  list = listOf({u"x"});
  EXPECT_EQ(list.removeDuplicates(false), 0);
}

TEST(StringArrayStoreW, AttachedIntegers) {
  StringArrayStoreW list = listOf({u"doc"});
  EXPECT_EQ(list.getItemInt(0, 0), -1);
  list.setItemInt(0, 3, 7);
  ASSERT_NE(list.items[0]->values, nullptr);
  const IntStoreW& v = *list.items[0]->values;
  ASSERT_EQ(v.count, 4u);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[1], -1);
  EXPECT_EQ(v[2], -1);
  EXPECT_EQ(v[3], 7);
  list.setItemInt(0, 1, 2);
  EXPECT_EQ(list.getItemInt(0, 1), 2);
  EXPECT_EQ(list.getItemInt(0, 4), -1);
  EXPECT_EQ(list.getItemInt(5000, 0), -1);
  list.setItemInt(5000, 0, 1);  // no item: nothing happens

  StringArrayStoreW copy;
  copy.copyFrom(list, S::cloneItem);
  EXPECT_TRUE(copy.equals(list));
  EXPECT_NE(copy.items[0]->values, list.items[0]->values);
  EXPECT_EQ(copy.items[0]->text.capacity, 4u);
}

TEST(StringArrayStoreW, AppendAllCopiesTextsOnly) {
  StringArrayStoreW a = listOf({u"a"});
  StringArrayStoreW b = listOf({u"b", u"", u"c"});
  b.setItemInt(0, 0, 9);
  a.appendAll(b);
  EXPECT_EQ(texts(a), (Texts{u"a", u"b", u"c"}));
  EXPECT_EQ(a.getItemInt(1, 0), -1);
  a.maxCount = 4;
  a.appendAll(a);  // ends, and keeps the maximum
  EXPECT_EQ(texts(a), (Texts{u"a", u"b", u"c", u"a"}));
}

TEST(StringArrayStoreW, TrimAllAndStringVectors) {
  StringArrayStoreW list = listOf({u"  a ", u"\tb"});
  list.trimAll();
  EXPECT_EQ(texts(list), (Texts{u"a", u"b"}));

  Texts strings = {u"before"};
  list.toStrings(&strings, 0);
  EXPECT_EQ(strings, (Texts{u"before", u"a", u"b"}));
  list.toStrings(&strings, 0x1);
  EXPECT_EQ(strings, (Texts{u"a", u"b"}));
  list.toStrings(nullptr, 0x1);

  list.maxCount = 2;
  list.setFromStrings({u"x", u"", u"y", u"z"});
  EXPECT_EQ(texts(list), (Texts{u"x"}));  // the first two strings are taken; the empty one is skipped
  list.maxCount = -1;
  list.setFromStrings({u"x", u"", u"y", u"z"});
  EXPECT_EQ(texts(list), (Texts{u"x", u"y", u"z"}));
}

}  // namespace
