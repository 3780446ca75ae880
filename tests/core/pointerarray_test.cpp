#include "core/pointerarray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts how many elements are alive, so ownership mistakes show as leaks or double frees.
struct Counted {
  static int alive;
  int value;
  explicit Counted(int v) : value(v) { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

int compareCounted(const Counted* a, const Counted* b) { return a->value - b->value; }
Counted* cloneCounted(const Counted* c) { return new Counted(c->value); }

std::vector<int> values(const PointerArrayManagerT<Counted>& a) {
  std::vector<int> v;
  for (uint32_t i = 0; i < a.inarray; ++i) v.push_back(a.items[i] ? a.items[i]->value : -1);
  return v;
}

struct PointerArrayTest : ::testing::Test {
  void SetUp() override { Counted::alive = 0; }
  void TearDown() override {
    setQzAllocFailHook(nullptr);
    EXPECT_EQ(Counted::alive, 0);
  }
};

TEST_F(PointerArrayTest, GrowthSteps) {
  PointerArrayManagerT<Counted> a;
  a.add(new Counted(1));
  EXPECT_EQ(a.allocated, 30u);
  PointerArrayManagerT<Counted> b;
  b.updateArrayLength(1);
  EXPECT_EQ(b.allocated, 16u);
  b.updateArrayLength(10);
  EXPECT_EQ(b.allocated, 16u);
  PointerArrayManagerT<Counted> c;
  for (int i = 0; i < 31; ++i) c.add(new Counted(i));
  EXPECT_EQ(c.allocated, 75u);
}

TEST_F(PointerArrayTest, AddCompactDoublesFromTwoSlots) {
  PointerArrayManagerT<Counted> a;
  std::vector<uint32_t> slots;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a.addCompact(new Counted(i)), i);
    slots.push_back(a.allocated);
  }
  EXPECT_EQ(slots, (std::vector<uint32_t>{2, 2, 4, 4, 8}));
  EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3, 4}));
  for (uint32_t i = a.inarray; i < a.allocated; ++i) EXPECT_EQ(a.items[i], nullptr);
  // The array works as any other afterwards.
  EXPECT_TRUE(a.removeAt(0));
  a.add(new Counted(5));
  EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3, 4, 5}));

  // A refused growth keeps the items and raises the usual growth error.
  PointerArrayManagerT<Counted> full;
  full.addCompact(new Counted(0));
  full.addCompact(new Counted(1));
  Counted* extra = new Counted(2);
  setQzAllocFailHook([](size_t) { return true; });
  try {
    full.addCompact(extra);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(),
              u"20120817124: EOutOfMemoryError: PointerArrayManagerT<T>::updateArrayLength(): failed to "
              u"allocate memory, expandto: 4");
  }
  setQzAllocFailHook(nullptr);
  delete extra;
  EXPECT_EQ(values(full), (std::vector<int>{0, 1}));
  EXPECT_EQ(full.allocated, 2u);
}

TEST_F(PointerArrayTest, SortedInsertAndSearch) {
  PointerArrayManagerT<Counted> a;
  Counted probe(0);
  EXPECT_EQ(a.findInsertIndex(&probe, [](const Counted*, const Counted*) -> int {
    ADD_FAILURE() << "no comparison on an empty array";
    return 0;
  }), 0);
  for (int v : {30, 10, 20}) a.add(new Counted(v), compareCounted);
  EXPECT_EQ(values(a), (std::vector<int>{10, 20, 30}));
  struct Case {
    int key, index;
  } cases[] = {{5, 0}, {25, 2}, {35, 3}, {20, 1}};
  for (auto c : cases) {
    Counted k(c.key);
    EXPECT_EQ(a.findInsertIndex(&k, compareCounted), c.index) << c.key;
  }
  Counted k20(20), k21(21);
  EXPECT_EQ(a.findSorted(&k20, compareCounted), 1);
  EXPECT_EQ(a.findSorted(&k21, compareCounted), -1000000001);
  PointerArrayManagerT<Counted> empty;
  EXPECT_EQ(empty.findSorted(&k20, compareCounted), -1000000001);
  EXPECT_EQ(a.add(nullptr, compareCounted), -1);
  EXPECT_EQ(a.inarray, 3u);
  // Larger random-order insertions stay sorted.
  PointerArrayManagerT<Counted> big;
  for (int i = 0; i < 200; ++i) big.add(new Counted((i * 7919) % 211), compareCounted);
  for (uint32_t i = 1; i < big.inarray; ++i) EXPECT_LE(big.items[i - 1]->value, big.items[i]->value);
}

TEST_F(PointerArrayTest, SetAtIndexedModeAndGrowth) {
  PointerArrayManagerT<Counted> a;
  a.updateArrayLength(20);  // 45 slots
  PointerArrayManagerT<Counted> b;
  b.add(new Counted(0));  // 30 slots
  Counted* c = new Counted(5);
  EXPECT_FALSE(b.setAt(c, 50, false));
  EXPECT_TRUE(b.indexedMode);
  EXPECT_EQ(b.allocated, 30u);
  EXPECT_TRUE(b.setAt(c, 50, true));
  EXPECT_EQ(b.allocated, 91u);
  // Overwriting an owned item destroys the old one.
  EXPECT_TRUE(b.setAt(new Counted(6), 50, false));
  EXPECT_EQ(Counted::alive, 2);
  PointerArrayManagerT<Counted> c2;
  c2.add(new Counted(1));
  c2.setAt(new Counted(2), 0, false, 1);  // flag 1 keeps count mode
  EXPECT_FALSE(c2.indexedMode);
}

TEST_F(PointerArrayTest, RemoveAtAndClear) {
  PointerArrayManagerT<Counted> a;
  for (int v : {1, 2, 3}) a.add(new Counted(v));
  EXPECT_TRUE(a.removeAt(2));
  EXPECT_EQ(a.items[2], nullptr);
  EXPECT_TRUE(a.removeAt(0));
  EXPECT_EQ(values(a), (std::vector<int>{2}));
  EXPECT_FALSE(a.removeAt(1));
  EXPECT_EQ(Counted::alive, 1);
  // Indexed mode: clear reaches items beyond inarray.
  a.setAt(new Counted(9), 20, false);
  a.clear();
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_FALSE(a.indexedMode);
  EXPECT_EQ(a.allocated, 30u);
  // A borrowing array only forgets its items.
  Counted kept(4);
  PointerArrayManagerT<Counted> borrow(false);
  borrow.add(&kept);
  borrow.clear();
  EXPECT_EQ(Counted::alive, 1);
}

TEST_F(PointerArrayTest, ShrinkArrayLength) {
  PointerArrayManagerT<Counted> a;
  a.add(new Counted(1));
  EXPECT_TRUE(a.shrinkArrayLength());
  EXPECT_EQ(a.allocated, 1u);
  EXPECT_FALSE(a.shrinkArrayLength());
  a.inarray = 2;  // broken state on purpose
  try {
    a.shrinkArrayLength();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
  }
  a.inarray = 1;
  a.setAt(a.items[0], 0, false);
  EXPECT_FALSE(a.shrinkArrayLength());  // indexed mode
}

TEST_F(PointerArrayTest, CopyFromWithAndWithoutClone) {
  PointerArrayManagerT<Counted> src;
  for (int v : {1, 2, 3}) src.add(new Counted(v));
  {
    PointerArrayManagerT<Counted> cloned;
    cloned.add(new Counted(99));
    cloned.copyFrom(src, cloneCounted);
    EXPECT_EQ(values(cloned), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(cloned.ownsItems);
    EXPECT_EQ(Counted::alive, 6);
  }
  EXPECT_EQ(Counted::alive, 3);
  {
    // Without a clone function the copy borrows: destroying both frees each item once.
    PointerArrayManagerT<Counted> shared;
    shared.copyFrom(src);
    EXPECT_FALSE(shared.ownsItems);
    EXPECT_EQ(shared.items[1], src.items[1]);
  }
  EXPECT_EQ(Counted::alive, 3);
}

TEST_F(PointerArrayTest, RefusedGrowthKeepsItemsAndNamesTheSize) {
  PointerArrayManagerT<Counted> a;
  for (int i = 0; i < 30; ++i) a.add(new Counted(i));
  Counted* extra = new Counted(30);
  setQzAllocFailHook([](size_t) { return true; });
  try {
    a.add(extra);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(),
              u"20120817124: EOutOfMemoryError: PointerArrayManagerT<T>::updateArrayLength(): failed to "
              u"allocate memory, expandto: 75");
  }
  setQzAllocFailHook(nullptr);
  delete extra;  // not taken by the array
  EXPECT_EQ(a.inarray, 30u);
  EXPECT_EQ(a.allocated, 30u);
  EXPECT_EQ(a.items[29]->value, 29);
}

TEST_F(PointerArrayTest, NestedGuardsInCopyFrom) {
  PointerArrayManagerT<Counted> src;
  for (int i = 0; i < 3; ++i) src.add(new Counted(i));
  PointerArrayManagerT<Counted> dst;
  dst.add(new Counted(7));
  setQzAllocFailHook([](size_t) { return true; });
  PointerArrayManagerT<Counted> fresh;
  try {
    fresh.copyFrom(src, cloneCounted);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(),
              u"20120817126: Exception: 20120817124: EOutOfMemoryError: PointerArrayManagerT<T>::"
              u"updateArrayLength(): failed to allocate memory, expandto: 19");
  }
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(values(dst), (std::vector<int>{7}));
}

}  // namespace
