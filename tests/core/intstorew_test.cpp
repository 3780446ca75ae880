#include "core/intstorew.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/qzalloc.h"

namespace {

std::vector<int> values(const IntStoreW& a) { return std::vector<int>(a.items, a.items + a.count); }

TEST(IntStoreW, FilledConstruction) {
  IntStoreW zero(0, 7), negative(-5, 7);
  EXPECT_EQ(zero.count, 0u);
  EXPECT_EQ(zero.items, nullptr);
  EXPECT_EQ(negative.items, nullptr);
  IntStoreW three(3, -1);
  EXPECT_EQ(three.count, 3u);
  EXPECT_EQ(three.allocated, 6u);
  EXPECT_EQ(values(three), (std::vector<int>{-1, -1, -1}));
}

TEST(IntStoreW, SetAtFillsGapsWithMinusOne) {
  IntStoreW a;
  a.setAt(5, 9);
  EXPECT_EQ(a.count, 6u);
  EXPECT_EQ(a.allocated, 9u);
  EXPECT_EQ(values(a), (std::vector<int>{-1, -1, -1, -1, -1, 9}));
  IntStoreW b(5, 0);
  b.setAt(1, 4);
  EXPECT_EQ(values(b), (std::vector<int>{0, 4, 0, 0, 0}));
}

TEST(IntStoreW, IndexIsChecked) {
  IntStoreW a(3, 1);
  EXPECT_NO_THROW(a[2]);
  try {
    a[3];
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"int &IntStoreW::operator[]: bad index");
    EXPECT_EQ(std::u16string(e.className()), u"Exception");
  }
  EXPECT_THROW(a[static_cast<unsigned>(-1)], Exception);
}

TEST(IntStoreW, CopyAndAssignSizes) {
  IntStoreW src;
  src.qzrealloc_exact_aux(10);
  src.add(1);
  src.add(2);
  IntStoreW copy(src);
  EXPECT_EQ(copy.allocated, 2u);
  EXPECT_EQ(values(copy), (std::vector<int>{1, 2}));
  IntStoreW small;
  small.qzrealloc_exact_aux(4);
  small = src;
  EXPECT_EQ(small.allocated, 10u);
  IntStoreW large;
  large.qzrealloc_exact_aux(20);
  large = src;
  EXPECT_EQ(large.allocated, 20u);
  EXPECT_EQ(values(large), (std::vector<int>{1, 2}));
}

TEST(IntStoreW, AddGrowsSmallThenGeometrically) {
  IntStoreW a;
  for (int i = 0; i < 5; ++i) a.add(i);
  EXPECT_EQ(a.count, 5u);
  EXPECT_EQ(a.allocated, 8u);
  a.clear();
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.allocated, 8u);
}

// A long list is built in a few dozen reallocations, not one per four values: by add, and by
// setAt and ensureCount one position after another.
TEST(IntStoreW, LongListsGrowInFewSteps) {
  static constexpr uint32_t kValues = 200000;
  auto countGrowths = [](auto&& step) {
    IntStoreW a;
    uint32_t growths = 0, last = 0;
    for (uint32_t i = 0; i < kValues; ++i) {
      step(a, i);
      if (a.allocated != last) ++growths;
      last = a.allocated;
    }
    EXPECT_EQ(a.count, kValues);
    EXPECT_EQ(a.items[kValues - 1], int32_t(kValues - 1));
    EXPECT_EQ(a.items[kValues / 2], int32_t(kValues / 2));
    return growths;
  };
  EXPECT_LT(countGrowths([](IntStoreW& a, uint32_t i) { a.add(int32_t(i)); }), 40u);
  EXPECT_LT(countGrowths([](IntStoreW& a, uint32_t i) { a.setAt(i, int32_t(i)); }), 40u);
  EXPECT_LT(countGrowths([](IntStoreW& a, uint32_t i) {
              a.ensureCount(i + 1, 0);
              a.items[i] = int32_t(i);
            }),
            40u);
}

TEST(IntStoreW, SetAtTheLastIndexIsRefused) {
  IntStoreW a(2, 7);
  EXPECT_THROW(a.setAt(UINT32_MAX, 1), EOutOfMemoryError);
  EXPECT_EQ(values(a), (std::vector<int>{7, 7}));
}

TEST(IntStoreW, EqualsAndAllSame) {
  IntStoreW e1, e2, one(1, 5), same(3, 2), mixed;
  mixed.add(1);
  mixed.add(2);
  EXPECT_TRUE(IntStoreW::equals(e1, e2));
  EXPECT_FALSE(IntStoreW::equals(e1, one));
  EXPECT_TRUE(IntStoreW::equals(same, IntStoreW(3, 2)));
  EXPECT_FALSE(e1.allSame());
  EXPECT_TRUE(one.allSame());
  EXPECT_TRUE(same.allSame());
  EXPECT_FALSE(mixed.allSame());
}

TEST(IntStoreW, RefusedHeapKeepsValues) {
  IntStoreW a(2, 3);
  IntStoreW big;
  big.qzrealloc_exact_aux(50);
  big.add(8);
  setQzAllocFailHook([](size_t) { return true; });
  EXPECT_THROW(a.ensureCount(100, 0), Exception);
  EXPECT_THROW(a = big, Exception);
  try {
    IntStoreW copy(a);
    FAIL();
  } catch (const EOutOfMemoryError& e) {
    EXPECT_EQ(e.message(), u"IntStoreW::IntStoreW(const IntStoreW &)");
  }
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(values(a), (std::vector<int>{3, 3}));
  EXPECT_LE(a.count, a.allocated);
}

}  // namespace
