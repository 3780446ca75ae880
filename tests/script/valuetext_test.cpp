#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "script/valuehelpers.h"
#include "script/valuetext.h"
#include "script/variablearraystore.h"

namespace {

using V = VariableStore;

std::u16string textForm(const V& v) {
  StrStoreW out(u"[");
  appendValueText(out, v);
  return out.toU16String();
}

}  // namespace

TEST(ValueText, TextFormsByType) {
  V arr;
  *arr.getElementAt(0) = V::fromInt(1);
  *arr.getElementAt(1) = V::fromDouble(3.25);
  V gaps;
  *gaps.getElementAt(0) = V::fromString(u"say \"hi\"\t");
  *gaps.getElementAt(2)->getElementAt(0) = V::fromInt(2);
  gaps.array->elementAt(2)->setType(V::typeSetCase);
  gaps.array->elementAt(2)->set->add(u"b\"");
  gaps.array->elementAt(2)->set->add(u"a");
  V emptyArr;
  emptyArr.setType(V::typeArray);
  V noTextElement;
  noTextElement.getElementAt(0)->setType(V::typeString);
  V setNoCase;
  setNoCase.setType(V::typeSetNoCase);
  setNoCase.set->add(u"x");
  V emptySet;
  emptySet.setType(V::typeSetCase);
  V loc;
  loc.setType(V::typeLocation);
  loc.location->line = 12;
  loc.location->column = 4;
  V noText;
  noText.setType(V::typeString);
  V node;
  node.type = V::typeNodePointer;
  V expr;
  expr.setType(V::typeExpression);

  struct Case {
    const V& value;
    std::u16string expected;
  };
  V i = V::fromInt(7), f = V::fromDouble(2.5), one = V::fromDouble(1), s = V::fromString(u"bare \"text\""), undef;
  const Case cases[] = {
      {i, u"[7"},
      {f, u"[2.50"},
      {one, u"[1.00"},
      {s, u"[bare \"text\""},
      {noText, u"["},
      {undef, u"["},
      {node, u"["},
      {expr, u"["},
      {arr, u"[array(1, 3.25)"},
      {emptyArr, u"[array()"},
      {gaps, u"[array(\"say \\\"hi\\\"\\t\", , set_case(\"a\", \"b\\\"\"))"},
      {noTextElement, u"[array(\"\")"},
      {setNoCase, u"[set_nocase(\"x\")"},
      {emptySet, u"[set_case()"},
      {loc, u"[12:4"},
  };
  for (const Case& c : cases) EXPECT_EQ(textForm(c.value), c.expected);
}

TEST(ValueText, SetStringValue) {
  V v = V::fromInt(5);
  v.setStringValue(nullptr);
  EXPECT_EQ(v.type, V::typeString);
  ASSERT_NE(v.text, nullptr);
  EXPECT_EQ(v.text->length, 0u);

  StrStoreW source(u"copied");
  v.setStringValue(&source);
  EXPECT_EQ(v.stringView(), u"copied");
  EXPECT_NE(v.text, &source);
  source.setString(u"changed");
  EXPECT_EQ(v.stringView(), u"copied");

  V arr;
  *arr.getElementAt(0) = V::fromInt(1);
  arr.setStringValue(&source);  // the array is released
  EXPECT_EQ(arr.type, V::typeString);
  EXPECT_EQ(arr.stringView(), u"changed");
  arr.setStringValue(nullptr);
  EXPECT_EQ(arr.stringView(), u"");

  V u;
  u.setUnicodeStringValue(u"wide \u00e9");
  EXPECT_EQ(u.stringView(), u"wide \u00e9");
  u.setUnicodeStringValue(std::u16string(5000, u'x'));
  EXPECT_EQ(u.text->length, 5000u);
  u.setUnicodeStringValue(u"");
  EXPECT_EQ(u.stringView(), u"");
}

TEST(ValueText, ArraySetString) {
  V v = V::fromString(u"was a string");
  StrStoreW* s = v.arraySetString(u"value", u"key", 0);
  ASSERT_EQ(v.type, V::typeArray);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->view(), u"value");
  EXPECT_EQ(v.array->length, 1u);
  uint32_t index = 9;
  ASSERT_TRUE(v.array->findKey(&index, u"key", 0));
  EXPECT_EQ(v.array->elementAt(index)->text, s);

  // The same key again overwrites; an explicit key length cuts the key.
  EXPECT_EQ(v.arraySetString(u"second", u"keyXX", 3), s);
  EXPECT_EQ(s->view(), u"second");
  EXPECT_EQ(v.array->keyCount(), 1u);

  // An element of another type becomes a string.
  *v.array->elementAt(0) = V::fromInt(3);
  StrStoreW* t = v.arraySetString(nullptr, u"key", 0);
  EXPECT_EQ(v.array->elementAt(0)->type, V::typeString);
  EXPECT_EQ(t->view(), u"");

  try {
    v.arraySetString(u"x", nullptr, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2012052500");
  }
}

TEST(ValueText, CompareNoCaseFoldsEveryCharacterAlike) {
  // ASCII pairs take a short way; the order and the matches must be those of full case folding,
  // where characters beyond ASCII fold into it (the Kelvin sign to "k", the long s to "s").
  struct Case {
    std::u16string a, b;
    int sign;
  };
  const Case cases[] = {
      {u"abc", u"ABC", 0},       {u"abc", u"abd", -1},        {u"B", u"a", 1},
      {u"[", u"a", -1},          {u"[", u"A", -1},            {u"_", u"Z", -1},
      {u"k", u"\u212a", 0},      {u"\u212a", u"K", 0},        {u"\u212a", u"l", -1},
      {u"s\u017f", u"SS", 0},    {u"\u00e9", u"\u00c9", 0},   {u"e", u"\u00e9", -1},
      {u"ab", u"abc", -1},       {u"", u"", 0},               {u"a\U0001F600", u"A\U0001F600", 0},
      {u"a\U0001F600", u"ab", 1},
  };
  for (const Case& c : cases) {
    const int got = scriptvalue::compareNoCase(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << std::string(c.a.begin(), c.a.end()) << " / "
                                             << std::string(c.b.begin(), c.b.end());
    const int back = scriptvalue::compareNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(ValueText, CompareStringItemsNoCaseSortsWithQsort) {
  StrStoreW b(u"banana"), a(u"Apple"), c(u"cherry"), a2(u"apple"), empty(0, size_t(0));
  std::vector<StrStoreW*> items = {&b, &a, &c, nullptr, &empty};
  std::qsort(items.data(), items.size(), sizeof(StrStoreW*), compareStringItemsNoCase);
  EXPECT_TRUE(items[0] == nullptr || items[0] == &empty);
  EXPECT_TRUE(items[1] == nullptr || items[1] == &empty);
  EXPECT_EQ(items[2], &a);
  EXPECT_EQ(items[3], &b);
  EXPECT_EQ(items[4], &c);
  StrStoreW* pa = &a;
  StrStoreW* pa2 = &a2;
  EXPECT_EQ(compareStringItemsNoCase(&pa, &pa2), 0);
}
