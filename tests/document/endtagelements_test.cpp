// The end-tag element set: the names found without regard to case, none of the void elements, the
// set built twice, and the clear's failure text.
#include <gtest/gtest.h>

#include <string>

#include "core/exceptions.h"
#include "core/pointerarray.h"
#include "document/endtagelements.h"

// An entry whose release fails, to show what a clear of the set reports.
struct FailingEntry {};
template <>
struct PointerArrayElementTraits<FailingEntry> {
  static void destroy(FailingEntry* item) {
    delete item;
    throw EOutOfMemoryError(u"release refused");
  }
};

namespace {

struct Lookup {
  const char16_t* name;
  const char16_t* found;  // the entry's text, or null for none
};

TEST(EndTagElementSet, LooksUpNamesWithoutCase) {
  PointerArrayManagerT<SmallStrW> set(true);
  buildEndTagElementSet(&set);
  const Lookup table[] = {
      {u"DIV", u"div"},       {u"h1", u"h1"},   {u"H6", u"h6"},     {u"head", u"head"}, {u"header", u"header"},
      {u"hea", nullptr},      {u"br", nullptr}, {u"img", nullptr},  {u"input", nullptr}, {u"hr", nullptr},
      {u"meta", nullptr},     {u"link", nullptr}, {u"area", nullptr}, {u"base", nullptr}, {u"col", nullptr},
      {u"wbr", nullptr},      {u"", nullptr},   {u"colgroup", u"colgroup"}, {u"BlockQuote", u"blockquote"},
  };
  for (const Lookup& row : table) {
    const SmallStrW* entry = findElementNameEntry(&set, StrStoreW(row.name));
    if (row.found) {
      ASSERT_NE(entry, nullptr) << std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name));
      EXPECT_EQ(entry->view(), std::u16string_view(row.found));
    } else {
      EXPECT_EQ(entry, nullptr) << std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name));
    }
  }
  EXPECT_EQ(findElementNameEntry(nullptr, StrStoreW(u"div")), nullptr);
}

TEST(EndTagElementSet, HoldsNoVoidElementAndBuildsOnce) {
  PointerArrayManagerT<SmallStrW> set(true);
  buildEndTagElementSet(&set);
  buildEndTagElementSet(&set);
  ASSERT_EQ(set.inarray, kEndTagElementCount);
  // The void elements of the HTML standard, and a few older ones without an end tag.
  for (const char16_t* name : {u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta",
                               u"source", u"track", u"wbr", u"param", u"keygen", u"basefont", u"frame", u"isindex"}) {
    EXPECT_EQ(findElementNameEntry(&set, StrStoreW(name)), nullptr);
  }
  // In order, without duplicates; every name fits the inline buffer.
  for (uint32_t i = 0; i < set.inarray; ++i) {
    EXPECT_TRUE(set.items[i]->isInline());
    if (i > 0) EXPECT_LT(set.items[i - 1]->view(), set.items[i]->view());
  }
  EXPECT_EQ(set.items[0]->view(), u"a");
  EXPECT_EQ(set.items[kEndTagElementCount - 1]->view(), u"xmp");
}

TEST(EndTagElementSet, AddedEntryKeepsALongName) {
  PointerArrayManagerT<SmallStrW> set(true);
  SmallStrW* entry = addElementNameEntry(&set, u"a-custom-element-name");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->isInline());
  EXPECT_EQ(findElementNameEntry(&set, StrStoreW(u"A-CUSTOM-ELEMENT-NAME")), entry);
  EXPECT_EQ(addElementNameEntry(nullptr, u"x"), nullptr);
}

TEST(EndTagElementSet, AClearThatMeetsAnExceptionNamesIt) {
  PointerArrayManagerT<FailingEntry> set(true);
  set.add(new FailingEntry);
  try {
    set.clear();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"20120817121: EOutOfMemoryError: release refused");
  }
}

}  // namespace
