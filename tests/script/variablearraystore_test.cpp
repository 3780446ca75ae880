#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "core/qzalloc.h"
#include "script/valuetext.h"
#include "script/variablearraystore.h"
#include "script/variablestore.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

using V = VariableStore;

V str(const char16_t* s) { return V::fromString(s); }

V arrayOf(std::initializer_list<V> items) {
  V a;
  a.setType(V::typeArray);
  uint32_t i = 0;
  for (const V& item : items) *a.getElementAt(i++) = item;
  return a;
}

std::u16string join(const V& v, unsigned flags) {
  StrStoreW out(u"<old>");
  v.joinToText(out, flags);
  return out.toU16String();
}

}  // namespace

// ---- Keys ----

TEST(ArrayKeys, KeysAndIndexesShareOneNumbering) {
  V v;
  v.setType(V::typeArray);
  VariableArrayStore& a = *v.array;
  EXPECT_EQ(a.getOrAddKey(u"first", 0), 0u);
  EXPECT_EQ(a.getOrAddKey(u"second", 0), 1u);
  EXPECT_EQ(a.length, 2u);
  EXPECT_EQ(a.getOrAddKey(u"first", 0), 0u);  // found, nothing added
  EXPECT_EQ(a.keyCount(), 2u);
  EXPECT_EQ(a.length, 2u);
  ASSERT_NE(a.elementAt(1), nullptr);
  EXPECT_EQ(a.elementAt(1)->type, V::typeUndefined);
  // Index 0 reaches the element of the first key.
  EXPECT_EQ(v.getElementAt(0), a.elementAt(0));

  // Keys are case-sensitive, compared by length and units; a length limits the key.
  EXPECT_EQ(a.getOrAddKey(u"First", 0), 2u);
  EXPECT_EQ(a.getOrAddKey(u"firstXYZ", 5), 0u);
  uint32_t index = 77;
  EXPECT_FALSE(a.findKey(&index, u"fir", 0));
  EXPECT_EQ(index, 77u);
  EXPECT_TRUE(a.findKeyText(&index, StrStoreW(u"second")));
  EXPECT_EQ(index, 1u);
  EXPECT_TRUE(a.findKey(nullptr, u"First", 0));

  // The empty key matches only an existing empty key.
  EXPECT_FALSE(a.findKey(&index, u"", 0));
  EXPECT_EQ(a.getOrAddKeyText(StrStoreW(0, size_t(0))), 3u);
  EXPECT_TRUE(a.findKey(&index, u"", 0));
  EXPECT_EQ(index, 3u);

  try {
    a.getOrAddKey(nullptr, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2012052500");
  }
}

TEST(ArrayKeys, AKeyFindsItsCurrentElementHoweverTheSlotsChange) {
  // Up to 20 keys (the first few held in the array itself, then beside it, then indexed), some
  // longer than a key's head: each key gives the element its index holds now, after the element
  // was replaced, removed and made again, and in a copy.
  // The prepared keys are shared by all the arrays below, so that each is tried first where an
  // array of another shape held its key; they must answer as the plain look-up does.
  std::vector<std::u16string> probeNames;
  std::deque<ArrayKeyProbe> probes;
  const auto probeFor = [&](const std::u16string& name) -> const ArrayKeyProbe& {
    for (size_t i = 0; i < probeNames.size(); ++i)
      if (probeNames[i] == name) return probes[i];
    probeNames.push_back(name);
    return probes.emplace_back(name);
  };
  for (uint32_t count : {1u, 3u, 4u, 5u, 15u, 16u, 20u, 2u}) {
    V v;
    v.setType(V::typeArray);
    VariableArrayStore& a = *v.array;
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < count; ++i) {
      const std::string n = (i % 2 ? "a_rather_long_field_" : "f") + std::to_string(i);
      names.emplace_back(n.begin(), n.end());
      a.getOrAddKey(names.back().c_str(), 0);
    }
    const auto keyed = [&](const VariableArrayStore& x, uint32_t i) {
      const StrStoreW key(names[i].c_str());
      VariableStore* e = x.keyedElement(key);
      EXPECT_EQ(x.keyedElement(probeFor(names[i]), key), e) << count << " " << i;
      return e;
    };
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(keyed(a, i), a.elementAt(i)) << count << " " << i;
    const uint32_t last = count - 1;
    VariableStore* fresh = a.newElementAt(last, false);
    EXPECT_EQ(keyed(a, last), fresh);
    EXPECT_TRUE(a.removeElementAt(0));
    EXPECT_EQ(keyed(a, 0), nullptr);
    uint32_t index = 99;
    EXPECT_TRUE(a.findKey(&index, names[0].c_str(), 0));  // the key stays, naming a hole
    EXPECT_EQ(index, 0u);
    fresh = a.newElementAt(0, true);
    fresh->setInteger(7);
    EXPECT_EQ(keyed(a, 0), fresh);
    EXPECT_EQ(a.keyedElement(StrStoreW(u"f0x")), nullptr);
    EXPECT_EQ(a.keyedElement(StrStoreW(u"a_rather_long_field_99")), nullptr);
    V copy = v;
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(keyed(*copy.array, i), copy.array->elementAt(i));
    ASSERT_NE(keyed(*copy.array, 0), nullptr);
    EXPECT_EQ(keyed(*copy.array, 0)->intValue, 7);
    // Copied into an array that had keys of its own.
    V other;
    other.setType(V::typeArray);
    other.array->getOrAddKey(u"zz", 0);
    other = v;
    EXPECT_EQ(other.array->keyedElement(StrStoreW(u"zz")), nullptr);
    EXPECT_EQ(keyed(*other.array, last), other.array->elementAt(last));
  }
}

TEST(ArrayKeys, APreparedKeyFindsTheFirstKeyOfItsName) {
  // The probe learns position 1 from the first record; in the second the key at position 1 has
  // the same name as the one at 0, which is the one the name finds.
  const ArrayKeyProbe probe(u"score");
  const StrStoreW key(u"score");
  V first;
  first.setType(V::typeArray);
  first.array->getOrAddKey(u"id", 0);
  first.array->getOrAddKey(u"score", 0);
  EXPECT_EQ(first.array->keyedElement(probe, key), first.array->elementAt(1));
  V second;
  second.setType(V::typeArray);
  second.array->addKey(u"score", 0);
  second.array->addKey(u"score", 0);
  EXPECT_EQ(second.array->keyedElement(probe, key), second.array->elementAt(0));
  EXPECT_EQ(first.array->keyedElement(probe, key), first.array->elementAt(1));
  // An empty key and a key longer than a head are looked up the plain way.
  V third;
  third.setType(V::typeArray);
  third.array->getOrAddKey(u"", 0);
  third.array->getOrAddKey(u"a_longer_key", 0);
  EXPECT_EQ(third.array->keyedElement(ArrayKeyProbe(u""), StrStoreW(u"")), third.array->elementAt(0));
  EXPECT_EQ(third.array->keyedElement(ArrayKeyProbe(u"a_longer_key"), StrStoreW(u"a_longer_key")),
            third.array->elementAt(1));
  EXPECT_EQ(third.array->keyedElement(probe, key), nullptr);
  // Where the key's element is not the one at the place of its head (an element stored by index
  // before the keys, an element replaced, a copy), the key still gives its own element.
  const ArrayKeyProbe first0(u"id");
  V byIndex;
  byIndex.getElementAt(0)->setInteger(-1);
  byIndex.array->getOrAddKey(u"id", 0);
  byIndex.array->getOrAddKey(u"score", 0);
  byIndex.array->elementAt(1)->setInteger(1);
  byIndex.array->elementAt(2)->setInteger(2);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(byIndex.array->keyedElement(first0, StrStoreW(u"id"))->intValue, 1);
    EXPECT_EQ(byIndex.array->keyedElement(probe, key)->intValue, 2);
  }
  VariableStore* replaced = byIndex.array->newElementAt(1, false);
  replaced->setInteger(11);
  EXPECT_EQ(byIndex.array->keyedElement(first0, StrStoreW(u"id")), replaced);
  V copied = byIndex;
  byIndex = V::fromInt(0);
  EXPECT_EQ(copied.array->keyedElement(first0, StrStoreW(u"id"))->intValue, 11);
  EXPECT_EQ(copied.array->keyedElement(probe, key)->intValue, 2);
  EXPECT_EQ(copied.array->elementAt(0)->intValue, -1);
}

// Records with the same names at the same element indexes hold one key object each name; a name
// at another index is a key of its own. Names that take over entries of the thread's table of
// keys (more names than it holds) change no record: each finds its own element by each name.
TEST(ArrayKeys, RecordsShareTheirKeysAndEachFindsItsOwnElements) {
  std::vector<V> records(300);
  for (size_t i = 0; i < records.size(); ++i) {
    V& r = records[i];
    r.setType(V::typeArray);
    // Every third record has its names in another order: the same names at other indexes.
    const bool turned = i % 3 == 2;
    static const char16_t* const kInOrder[] = {u"id", u"name", u"score"};
    static const char16_t* const kTurned[] = {u"score", u"id", u"name"};
    for (const char16_t* k : turned ? kTurned : kInOrder) r.array->getOrAddKey(k, 0);
    r.array->keyedElement(StrStoreW(u"id"))->setInteger(int32_t(i));
    r.array->keyedElement(StrStoreW(u"score"))->setInteger(int32_t(1000 + i));
  }
  for (size_t i = 0; i < records.size(); ++i) {
    V& r = records[i];
    // A name of its own per record (more names than the table holds, so entries are taken over),
    // a long name and a name written twice.
    const std::u16string own = u"own" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(i / 26 + 1, u'x');
    *r.array->elementAt(r.array->getOrAddKey(own.data(), uint32_t(own.size()))) = V::fromInt(int32_t(i));
    r.array->getOrAddKey(u"a name longer than the head of a key", 0);
    r.array->addKey(u"id", 0);
  }
  const V copy = records[0];
  for (size_t i = 0; i < records.size(); ++i) {
    const VariableArrayStore& a = *records[i].array;
    const VariableArrayStore& like = *records[i % 3 == 2 ? 2 : 0].array;
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(a.keyAt(k), like.keyAt(k)) << i << " " << k;  // one object
      EXPECT_EQ(a.keyAt(k)->elementIndex, k);
    }
    EXPECT_NE(a.keyAt(3), i ? records[0].array->keyAt(3) : nullptr);
    EXPECT_EQ(a.keyedElement(StrStoreW(u"id"))->intValue, int32_t(i)) << i;
    EXPECT_EQ(a.keyedElement(ArrayKeyProbe(u"score"), StrStoreW(u"score"))->intValue, int32_t(1000 + i)) << i;
    EXPECT_EQ(a.elementAt(3)->intValue, int32_t(i));
    uint32_t index = 0;
    EXPECT_TRUE(a.findKey(&index, u"a name longer than the head of a key", 0));
    EXPECT_EQ(index, 4u);
    EXPECT_TRUE(a.findKey(&index, u"id", 0));  // the first key of the name
    EXPECT_EQ(index, i % 3 == 2 ? 1u : 0u);
    EXPECT_EQ(a.keyAt(5)->name.view(), u"id");
    EXPECT_EQ(a.keyAt(5)->elementIndex, 5u);
  }
  // Each array gives its keys back as it goes; the copy keeps the ones it shares.
  records.clear();
  EXPECT_EQ(copy.array->keyCount(), 6u);
  EXPECT_EQ(copy.array->keyAt(1)->name.view(), u"name");
  EXPECT_EQ(copy.array->keyedElement(StrStoreW(u"score"))->intValue, 1000);
}

// However many keys a record has (its own heads up to four names, the list of keys searched up
// to sixteen, the key index from there), every name finds the element of its first key, by a
// prepared key and by a plain one: after the elements are replaced or emptied, when a name comes
// twice, in a copy and once the original is gone.
TEST(ArrayKeys, EveryNameFindsItsFirstKeysElementAtAnyNumberOfKeys) {
  for (uint32_t count = 1; count <= 20; ++count) {
    SCOPED_TRACE(count);
    std::vector<std::u16string> names;
    for (uint32_t k = 0; k < count; ++k)
      names.push_back(k % 3 == 2 ? u"a name longer than a head " + std::u16string(1, char16_t(u'a' + k))
                                 : u"f" + std::u16string(1, char16_t(u'a' + k)));
    auto find = [&](const V& r, uint32_t k) {
      const StrStoreW key(names[k]);
      const VariableStore* plain = r.array->keyedElement(key);
      EXPECT_EQ(r.array->keyedElement(ArrayKeyProbe(names[k]), key), plain);
      return plain;
    };
    V r;
    *r.getElementAt(0) = str(u"by index");  // the keys' elements start at 1
    for (uint32_t k = 0; k < count; ++k) r.array->elementAt(r.array->getOrAddKey(names[k].data(), 0))->setInteger(k);
    // A name written again is a key of its own, found by index only.
    r.array->addKey(names[0].data(), 0);
    r.array->elementAt(count + 1)->setInteger(-1);
    auto holds = [&](const V& a, uint32_t k, int32_t value) {
      const VariableStore* e = find(a, k);
      return e && e->intValue == value;
    };
    for (uint32_t k = 0; k < count; ++k) ASSERT_TRUE(holds(r, k, int32_t(k))) << k;
    // Replaced and emptied elements.
    r.array->newElementAt(1, false)->setInteger(100);
    if (count > 1) {
      ASSERT_TRUE(r.array->removeElementAt(count));
      EXPECT_EQ(find(r, count - 1), nullptr);
    }
    EXPECT_TRUE(holds(r, 0, 100));
    V copy = r;
    r = V::fromInt(0);
    for (uint32_t k = 0; k + 1 < count; ++k) ASSERT_TRUE(holds(copy, k, k ? int32_t(k) : 100)) << k;
    if (count > 1) {
      EXPECT_EQ(find(copy, count - 1), nullptr);
    }
    EXPECT_EQ(copy.array->elementAt(0)->stringView(), u"by index");
    EXPECT_EQ(copy.array->elementAt(count + 1)->intValue, -1);
    EXPECT_EQ(copy.array->keyedElement(StrStoreW(u"absent")), nullptr);
  }
}

// A key may be shared by arrays made on several threads and given up on any of them, also after
// the thread that made it has ended.
TEST(ArrayKeys, SharedKeysOutliveTheThreadThatMadeThem) {
  auto build = [](int base) {
    V r;
    r.setType(V::typeArray);
    for (const char16_t* k : {u"id", u"name"}) r.array->getOrAddKey(k, 0);
    r.array->elementAt(0)->setInteger(base);
    return r;
  };
  std::vector<V> made(4);
  std::thread worker([&] {
    for (int i = 0; i < 4; ++i) made[size_t(i)] = build(i);
  });
  worker.join();
  std::vector<V> here;
  for (int i = 0; i < 4; ++i) here.push_back(build(10 + i));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(made[size_t(i)].array->keyedElement(StrStoreW(u"id"))->intValue, i);
    V copy = made[size_t(i)];
    made[size_t(i)] = V::fromInt(0);
    EXPECT_EQ(copy.array->keyedElement(ArrayKeyProbe(u"id"), StrStoreW(u"id"))->intValue, i);
    std::thread([moved = std::move(copy)]() mutable { moved = V::fromInt(0); }).join();
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(here[size_t(i)].array->keyedElement(StrStoreW(u"id"))->intValue, 10 + i);
}

TEST(ArrayKeys, ACopyKeepsItsElementsAfterTheCopyingEnds) {
  // An array that held elements is given copies of other arrays: the copies' elements stay
  // valid once the copying has returned (and after the call stack was used for other work), the
  // elements the array held before are gone, and new elements made after are found by key.
  V target;
  target.setType(V::typeArray);
  for (const char16_t* k : {u"a", u"b", u"c"}) target.array->getOrAddKey(k, 0);
  for (int round = 0; round < 3; ++round) {
    V source;
    source.setType(V::typeArray);
    for (int i = 0; i < 6; ++i) source.getElementAt(i)->setInteger(round * 10 + i);
    source.array->getOrAddKey(u"k", 0);
    source.array->keyedElement(StrStoreW(u"k"))->setInteger(round);
    target = source;
    source = V::fromInt(0);
    // Work that uses the stack where a copy in progress had its own memory.
    V scratch;
    for (int i = 0; i < 40; ++i) scratch.getElementAt(i)->setInteger(-i);
    V scratchCopy = scratch;
    ASSERT_EQ(scratchCopy.array->elementAt(39)->intValue, -39);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(target.array->elementAt(i)->intValue, round * 10 + i) << round;
    EXPECT_EQ(target.array->keyedElement(StrStoreW(u"a")), nullptr);
    EXPECT_EQ(target.array->keyedElement(ArrayKeyProbe(u"k"), StrStoreW(u"k"))->intValue, round);
    target.array->getOrAddKey(u"n", 0);
    target.array->keyedElement(StrStoreW(u"n"))->setInteger(100 + round);
    EXPECT_EQ(target.array->keyedElement(ArrayKeyProbe(u"n"), StrStoreW(u"n"))->intValue, 100 + round);
  }
}

TEST(ArrayKeys, KeyAfterIndexedElementTakesNextIndex) {
  V v;
  ASSERT_NE(v.getElementAt(5), nullptr);
  EXPECT_EQ(v.type, V::typeArray);
  EXPECT_EQ(v.array->length, 6u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(v.array->elementAt(i), nullptr);
  EXPECT_EQ(v.array->getOrAddKey(u"k", 0), 6u);
  EXPECT_EQ(v.array->length, 7u);
  EXPECT_EQ(v.array->findKeyOfElement(6)->name.view(), u"k");
  EXPECT_EQ(v.array->findKeyOfElement(5), nullptr);  // stored by index only
  EXPECT_EQ(v.getElementAt(-1), nullptr);
}

TEST(ArrayKeys, ElementByKeyValue) {
  V v = V::fromInt(3);  // not an array yet: becomes an empty one
  V* e = v.getElementByKey(str(u"name"), false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(v.type, V::typeArray);
  EXPECT_EQ(v.getElementByKey(str(u"name"), false), e);
  EXPECT_EQ(v.getElementByKey(V::fromInt(1), false), nullptr);
  EXPECT_EQ(v.getElementByKey(str(u""), false), nullptr);
  EXPECT_NE(v.getElementByKey(str(u""), true), nullptr);
  EXPECT_EQ(v.array->keyCount(), 2u);
}

// Past the first few keys an array finds them through its hash index, which compares the first
// units of a key beside its hash and length and reads the rest only then: keys that share their
// first units, keys that differ only in length, the empty key and keys with zero units inside are
// told apart as the array grows, and in a copy of it.
TEST(ArrayKeys, ManyKeysAreToldApartThroughTheIndex) {
  std::vector<std::u16string> names = {u"", u"a", u"aa", u"aaaaaa", u"aaaaaaa", u"aaaaab", u"aaaaaab",
                                       std::u16string(u"ab\0cd", 5), std::u16string(u"ab\0ce", 5)};
  for (int i = 0; i < 3000; ++i) {
    const std::u16string n = u"shared-prefix-" + std::u16string(1, char16_t(u'A' + i % 26)) + u"-";
    std::string digits = std::to_string(i);
    names.push_back(n + std::u16string(digits.begin(), digits.end()));
  }
  for (int i = 0; i < 40; ++i) names.push_back(std::u16string(size_t(i) + 8, u'z'));
  V v;
  v.setType(V::typeArray);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(v.array->getOrAddKey(names[i].data(), uint32_t(names[i].size())), i) << i;
    // The keys added so far are still found as the index grows.
    if (i % 257 == 0)
      for (size_t k = 0; k <= i; ++k) ASSERT_TRUE(v.array->findKey(nullptr, names[k].data(), uint32_t(names[k].size())));
  }
  V copy = v;
  for (const VariableArrayStore* a : {v.array, copy.array}) {
    for (size_t i = 0; i < names.size(); ++i) {
      uint32_t index = 0;
      ASSERT_TRUE(a->findKey(&index, names[i].data(), uint32_t(names[i].size()))) << i;
      EXPECT_EQ(index, i);
    }
    const char16_t* missing[] = {u"aaa", u"aaaaaaaa", u"shared-prefix-A-", u"shared-prefix-A-00", u"shared-prefix-B-0",
                                 u"ab"};
    for (const char16_t* m : missing) EXPECT_FALSE(a->findKey(nullptr, m, 0));
    EXPECT_FALSE(a->findKey(nullptr, u"ab\0cf", 5));
    EXPECT_EQ(a->keyCount(), names.size());
  }
  // Adding a present key finds the first one.
  EXPECT_EQ(v.array->getOrAddKey(u"aaaaab", 0), 5u);
  EXPECT_EQ(v.array->addKey(u"aaaaab", 6), names.size());
  uint32_t index = 0;
  EXPECT_TRUE(v.array->findKey(&index, u"aaaaab", 0));
  EXPECT_EQ(index, 5u);
}

// A key's name is made in one block with the key: a refusal of that block raises the memory error
// before anything changes, and the array's keys, elements and length stay as they were.
TEST(ArrayKeys, ARefusedKeyLeavesTheArrayAsItWas) {
  // A name whose block has a size nothing else here asks for.
  const std::u16string refused(1021, u'r');
  static size_t refusedBytes;
  refusedBytes = sizeof(ArrayKey) + (refused.size() + 1) * sizeof(char16_t);
  V v;
  v.setType(V::typeArray);
  const std::u16string names[] = {u"id", u"a name longer than a key's head holds", u"score"};
  for (const auto& n : names) *v.getElementByKey(V::fromString(n), false) = str(n.c_str());
  setQzAllocFailHook([](size_t bytes) { return bytes == refusedBytes; });
  EXPECT_THROW(v.array->getOrAddKey(refused.data(), uint32_t(refused.size())), EOutOfMemoryError);
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(v.array->keyCount(), 3u);
  EXPECT_EQ(v.array->length, 3u);
  EXPECT_FALSE(v.array->findKey(nullptr, refused.data(), uint32_t(refused.size())));
  for (uint32_t i = 0; i < 3; ++i) {
    const VariableStore* e = v.array->keyedElement(StrStoreW(names[i]));
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->stringView(), names[i]);
    EXPECT_EQ(v.array->keyAt(i)->name.view(), names[i]);
  }
  // Once the heap gives the block, the same key is added, and read back from a copy.
  EXPECT_EQ(v.array->getOrAddKey(refused.data(), uint32_t(refused.size())), 3u);
  V copy = v;
  uint32_t index = 0;
  EXPECT_TRUE(copy.array->findKey(&index, refused.data(), uint32_t(refused.size())));
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(copy.array->keyAt(1)->name.view(), names[1]);
}

// ---- Element search ----

TEST(ArrayElements, FindElement) {
  V a = arrayOf({str(u"x"), V::fromInt(5), V::fromDouble(5.0), str(u"Hello"), str(u"5")});
  *a.getElementAt(7) = str(u"hello");  // holes at 5 and 6
  struct Case {
    const char16_t* value;
    uint32_t from;
    bool caseSensitive;
    int expected;
  };
  const Case cases[] = {
      {u"5", 0, true, 1},        // an integer element matches its text
      {u"5", 2, true, 4},        // a float's text has six decimals
      {u"5.000000", 0, true, 2},
      {u"hello", 0, true, 7},
      {u"hello", 0, false, 3},
      {u"HELLO", 4, false, 7},
      {u"x", 8, true, -1},       // from == length
      {u"missing", 0, false, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(a.findElement(c.value, c.from, c.caseSensitive), c.expected) << c.from;
  EXPECT_EQ(a.findElementText(u"Hello", 0, true), 3);
  EXPECT_EQ(a.findElement(nullptr, 0, true), -1);

  V set;
  set.setType(V::typeSetCase);
  set.set->add(u"5");
  EXPECT_EQ(set.findElement(u"5", 0, true), -1);
  EXPECT_EQ(str(u"5").findElement(u"5", 0, true), -1);
}

// ---- Trimming ----

TEST(ArrayElements, TrimModes) {
  V a = arrayOf({str(u" a "), V::fromInt(7), arrayOf({str(u"\tb\n")}), str(u"\u00a0c\u00a0"), str(u"\vd ")});
  V mode2 = a;
  mode2.trimElements(2);
  EXPECT_EQ(mode2.array->elementAt(0)->stringView(), u"a");
  EXPECT_EQ(mode2.array->elementAt(1)->intValue, 7);
  EXPECT_EQ(mode2.array->elementAt(2)->array->elementAt(0)->stringView(), u"b");
  EXPECT_EQ(mode2.array->elementAt(3)->stringView(), u"\u00a0c\u00a0");  // no-break space stays
  EXPECT_EQ(mode2.array->elementAt(4)->stringView(), u"\vd");              // so does vertical tab

  V mode1 = a;
  mode1.trimElements(1);
  EXPECT_EQ(mode1.array->elementAt(2)->array->elementAt(0)->stringView(), u"b");
  EXPECT_EQ(mode1.array->elementAt(3)->stringView(), u"c");
  EXPECT_EQ(mode1.array->elementAt(4)->stringView(), u"d");

  V other = a;
  other.trimElements(3);
  EXPECT_EQ(other.array->elementAt(0)->stringView(), u" a ");
  V s = str(u" s ");
  s.trimElements(2);
  EXPECT_EQ(s.stringView(), u" s ");
}

// ---- Joining ----

TEST(ArrayElements, JoinToText) {
  V abc = arrayOf({str(u"a"), str(u"b"), str(u"c")});
  V ab = arrayOf({str(u"a"), str(u"b")});
  V xab = arrayOf({str(u"x"), str(u"a"), str(u"b")});
  V aInt = arrayOf({str(u"a"), V::fromInt(5)});
  V one = arrayOf({str(u"a")});
  V empty;
  empty.setType(V::typeArray);
  V quoted = arrayOf({str(u"q\"t\tl\x01")});
  V set;
  set.setType(V::typeSetNoCase);
  set.set->add(u"b");
  set.set->add(u"A");
  struct Case {
    const V& value;
    unsigned flags;
    std::u16string expected;
  };
  const Case cases[] = {
      {abc, 4, u"\"a\", \"b\", and \"c\""},
      {ab, 4, u"\"a\" and \"b\""},
      {ab, 0x10, u"\"a\" or \"b\""},
      {one, 4, u"\"a\""},
      {xab, 6, u"\"a\" and \"b\""},
      {aInt, 4, u"\"a\" "},
      {abc, 1, u"a, b, c"},
      {empty, 4, u""},
      {empty, 8, u"<old>"},
      {ab, 8 | 1, u"<old>a, b"},
      {quoted, 0x28, u"<old>\"q\\\"t\\tl\\u0001\""},
      {set, 4, u"\"A\" and \"b\""},
      {set, 6, u"\"A\" and \"b\""},  // leaving out element 0 is for arrays only
      {str(u"s"), 0, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(join(c.value, c.flags), c.expected) << c.flags;
}

// ---- Display form ----

TEST(ArrayElements, DisplayText) {
  V node;
  node.type = V::typeNodePointer;
  V arr;
  arr.setType(V::typeArray);
  V loc;
  loc.setType(V::typeLocation);
  V set;
  set.setType(V::typeSetCase);
  V expr;
  expr.setType(V::typeExpression);
  struct Case {
    const V& value;
    std::u16string expected;
  };
  V s = str(u"it's");
  V i = V::fromInt(-3);
  V f = V::fromDouble(2.5);
  V undef;
  const Case cases[] = {
      {s, u"x='it's'"},      {i, u"x=-3"},          {f, u"x=2.50"},
      {node, u"x=(nodeptr)"}, {arr, u"x=(array)"},   {loc, u"x=(location)"},
      {undef, u"x=(undefined)"}, {set, u"x=(undefined)"}, {expr, u"x=(undefined)"},
  };
  for (const Case& c : cases) {
    StrStoreW out(u"x=");
    EXPECT_EQ(c.value.appendDisplayText(out).toU16String(), c.expected);
  }
}

// ---- Storing elements ----

TEST(ArrayElements, NewElementAtReplacesAndRespectsGrowth) {
  V v;
  v.setType(V::typeArray);
  *v.array->newElementAt(2, true) = V::fromInt(1);
  EXPECT_EQ(v.array->length, 0u);  // the caller keeps the length
  V* second = v.array->newElementAt(2, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->type, V::typeUndefined);
  *second = V::fromInt(2);
  EXPECT_EQ(v.array->elementAt(2)->intValue, 2);
  EXPECT_EQ(v.array->heldCount(), 1u);
  EXPECT_EQ(v.array->newElementAt(100000, false), nullptr);
  EXPECT_EQ(v.array->heldCount(), 1u);
  EXPECT_TRUE(v.array->removeElementAt(2));
  EXPECT_FALSE(v.array->removeElementAt(2));
  EXPECT_EQ(v.array->elementAt(2), nullptr);
  EXPECT_EQ(v.array->heldCount(), 0u);
}

namespace {

// An element far beyond the others takes no slots for the holes before it, and neither does a copy.
TEST(ArrayElements, FarElementsKeepNoHolesInTheArrayOrItsCopies) {
  V v;
  *v.getElementAt(16777215) = V::fromInt(1);
  *v.getElementAt(3) = str(u"x");
  *v.getElementAt(9000000) = V::fromInt(2);
  EXPECT_EQ(v.array->length, 16777216u);
  EXPECT_EQ(v.array->heldCount(), 3u);
  EXPECT_LT(v.array->placesHeld(), 1000u);
  EXPECT_EQ(v.array->elementAt(16777214), nullptr);
  V copy;
  copy = v;
  EXPECT_EQ(copy.array->length, 16777216u);
  EXPECT_EQ(copy.array->heldCount(), 3u);
  EXPECT_LT(copy.array->placesHeld(), 1000u);
  EXPECT_EQ(copy.array->elementAt(16777215)->intValue, 1);
  EXPECT_EQ(copy.array->elementAt(9000000)->intValue, 2);
  EXPECT_EQ(copy.array->elementAt(3)->stringView(), u"x");
  copy.array->elementAt(9000000)->intValue = 5;
  EXPECT_EQ(v.array->elementAt(9000000)->intValue, 2);
  // Replacing and emptying a far element.
  *copy.array->newElementAt(9000000, false) = V::fromInt(6);
  EXPECT_EQ(copy.array->elementAt(9000000)->intValue, 6);
  EXPECT_TRUE(copy.array->removeElementAt(9000000));
  EXPECT_EQ(copy.array->elementAt(9000000), nullptr);
  EXPECT_EQ(copy.array->heldCount(), 2u);
}

// Elements keep their addresses while the array grows through many blocks of storage, and the
// place of a removed element serves a new one without touching its neighbours; a copy made then
// is independent of the source.
TEST(ArrayElements, ElementsKeepTheirPlacesAsTheArrayGrowsAndRefills) {
  V v;
  V* first = v.getElementAt(0);
  *first = str(u"first");
  std::vector<V*> places;
  // Into element blocks of 8192 and 16384 places.
  for (uint32_t i = 0; i < 40000; ++i) {
    places.push_back(v.getElementAt(i));
    if (i) *places.back() = V::fromInt(int32_t(i));
  }
  EXPECT_EQ(v.getElementAt(0), first);
  EXPECT_EQ(first->stringView(), u"first");
  for (uint32_t i = 100; i < 200; ++i) EXPECT_TRUE(v.array->removeElementAt(i));
  EXPECT_EQ(v.array->heldCount(), 39900u);
  for (uint32_t i = 100; i < 200; ++i) {
    V* e = v.getElementAt(i);
    EXPECT_EQ(e->type, V::typeUndefined);
    *e = V::fromInt(-int32_t(i));
  }
  V copy;
  copy = v;
  for (uint32_t i = 0; i < 40000; ++i) {
    if (i >= 100 && i < 200) {
      ASSERT_EQ(v.array->elementAt(i)->intValue, -int32_t(i));
    } else {
      ASSERT_EQ(v.array->elementAt(i), places[i]);
      if (i) ASSERT_EQ(places[i]->intValue, int32_t(i));
    }
  }
  copy.array->elementAt(150)->intValue = 1;
  EXPECT_EQ(v.array->elementAt(150)->intValue, -150);
  EXPECT_EQ(copy.array->heldCount(), 40000u);
  EXPECT_EQ(copy.array->elementAt(0)->stringView(), u"first");
}

// The large element blocks of an array that is gone serve the next array that grows the same way
// (its elements where the old ones were), and its values are its own.
TEST(ArrayElements, ANewArrayTakesTheLargeBlocksOfOneThatIsGone) {
  // A thread of its own: the blocks a thread keeps are its own.
  std::thread([] {
    constexpr uint32_t kCount = 20000;  // into a block of 8192 elements
    const V* oldPlace = nullptr;
    {
      V a;
      for (uint32_t i = 0; i < kCount; ++i) *a.getElementAt(i) = V::fromInt(int32_t(i));
      oldPlace = a.array->elementAt(10000);
    }
    V b;
    for (uint32_t i = 0; i < kCount; ++i) *b.getElementAt(i) = V::fromInt(-int32_t(i));
    EXPECT_EQ(b.array->elementAt(10000), oldPlace);
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(b.array->elementAt(i)->intValue, -int32_t(i));
  }).join();
}

// Filling an array from the front makes places as it goes; an element placed ahead of them stays
// the same object once they reach it.
TEST(ArrayElements, SlotsGrowWithTheElementsAndTakeInFarOnes) {
  V v;
  V* ahead = v.getElementAt(100);
  *ahead = V::fromInt(100);
  for (uint32_t i = 0; i < 1000; ++i) v.getElementAt(i);
  EXPECT_EQ(v.array->heldCount(), 1000u);
  EXPECT_GE(v.array->placesHeld(), 1000u);
  EXPECT_LT(v.array->placesHeld(), 4000u);
  EXPECT_EQ(v.array->elementAt(100), ahead);
  EXPECT_EQ(ahead->intValue, 100);
}

// No element, key or append goes past the cap that "$a[n]" has; the refusal is the out-of-memory
// error and the array stays as it was.
TEST(ArrayElements, NoElementBeyondTheCap) {
  V v;
  *v.getElementAt(VariableArrayStore::kMaxIndex) = V::fromInt(1);
  try {
    v.getElementAt(v.array->length);
    FAIL() << "no exception";
  } catch (const EOutOfMemoryError& e) {
    EXPECT_NE(e.message().find(u"failed to allocate memory, expandto: 25165840"), std::u16string::npos);
  }
  EXPECT_THROW(v.array->getOrAddKey(u"k", 0), EOutOfMemoryError);
  EXPECT_EQ(v.array->keyCount(), 0u);
  EXPECT_EQ(v.array->length, VariableArrayStore::kMaxIndex + 1);
  EXPECT_EQ(v.array->heldCount(), 1u);
}

}  // namespace

// ---- Element memory ----

// The place of a far element that is removed serves the next far element made, and the elements
// beside it keep their values; an array given another's value holds only that value's elements,
// and is filled again from there.
TEST(ArrayMemory, PlacesOfRemovedElementsServeNewOnesAndTheOthersKeepTheirValues) {
  auto text = [](uint32_t i) { return u"text " + std::u16string(i % 7 + 1, char16_t(u'a' + i % 26)); };
  V v;
  *v.getElementAt(0) = str(u"near");
  std::vector<V*> far;
  for (uint32_t i = 0; i < 40; ++i) {
    far.push_back(v.getElementAt(1000000 + i * 1000));
    *far.back() = V::fromString(text(i));
  }
  EXPECT_LT(v.array->placesHeld(), 100u);  // far elements take no places for the holes between
  std::vector<V*> freed;
  for (uint32_t i = 0; i < 40; i += 2) {
    ASSERT_TRUE(v.array->removeElementAt(1000000 + i * 1000));
    freed.push_back(far[i]);
  }
  for (uint32_t j = 0; j < 20; ++j) {
    V* e = v.getElementAt(5000000 + j);
    EXPECT_NE(std::find(freed.begin(), freed.end(), e), freed.end()) << j;
    *e = V::fromInt(int32_t(j));
  }
  EXPECT_EQ(v.array->heldCount(), 41u);
  for (uint32_t i = 0; i < 40; ++i) {
    const V* e = v.array->elementAt(1000000 + i * 1000);
    if (i % 2) {
      ASSERT_EQ(e, far[i]);
      EXPECT_EQ(e->stringView(), text(i));
    } else {
      EXPECT_EQ(e, nullptr);
    }
  }
  for (uint32_t j = 0; j < 20; ++j) EXPECT_EQ(v.array->elementAt(5000000 + j)->intValue, int32_t(j));

  v = arrayOf({str(u"x")});
  EXPECT_EQ(v.array->heldCount(), 1u);
  EXPECT_EQ(v.array->length, 1u);
  EXPECT_EQ(v.array->elementAt(1001000), nullptr);
  for (uint32_t i = 0; i < 3000; ++i) *v.getElementAt(i * 3) = V::fromInt(int32_t(i));
  *v.getElementAt(2000000) = str(u"far again");
  EXPECT_EQ(v.array->heldCount(), 3001u);
  EXPECT_EQ(v.array->elementAt(0)->intValue, 0);
  EXPECT_EQ(v.array->elementAt(1), nullptr);
  EXPECT_EQ(v.array->elementAt(8997)->intValue, 2999);
  EXPECT_EQ(v.array->elementAt(2000000)->stringView(), u"far again");
}

// Texts made in a split array's room for its texts, moved, copied or assigned into other arrays,
// are the other arrays' own: they outlive the split array, and a change to one changes no other.
TEST(ArrayMemory, TextsTakenFromASplitArrayOutliveIt) {
  V moved, copied, appended;
  {
    V split;
    split.setType(V::typeArray);
    const std::u16string long300(300, u'L');  // longer than the room takes: a block of its own
    split.array->reserveTextElements(4, 3 * VariableArrayStore::textRoomBytes(5));
    split.array->newTextElementAt(0, u"alpha");
    split.array->newTextElementAt(1, u"bravo");
    split.array->newTextElementAt(2, long300);
    split.array->newTextElementAt(3, u"delta");
    ASSERT_TRUE(split.array->elementAt(0)->textIsPooled());
    ASSERT_FALSE(split.array->elementAt(2)->textIsPooled());
    V whole = split;  // a copy of the whole array, then one of its texts grown in place
    *moved.getElementAt(0) = std::move(*split.array->elementAt(0));
    *copied.getElementAt(0) = *split.array->elementAt(1);
    *copied.getElementAt(1) = *split.array->elementAt(2);
    whole.array->elementAt(3)->appendText(std::u16string_view(u" and more"));
    *appended.getElementAt(0) = std::move(whole);
    split.array->elementAt(1)->appendText(std::u16string_view(u"!"));
    EXPECT_EQ(split.array->elementAt(1)->stringView(), u"bravo!");
  }
  EXPECT_EQ(moved.array->elementAt(0)->stringView(), u"alpha");
  EXPECT_FALSE(moved.array->elementAt(0)->textIsPooled());
  EXPECT_EQ(copied.array->elementAt(0)->stringView(), u"bravo");
  EXPECT_EQ(copied.array->elementAt(1)->stringView().size(), 300u);
  const VariableArrayStore& whole = *appended.array->elementAt(0)->array;
  EXPECT_EQ(whole.elementAt(3)->stringView(), u"delta and more");
  EXPECT_EQ(whole.elementAt(0)->stringView(), u"alpha");
}

#if defined(__SANITIZE_ADDRESS__)
#define ARRAY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARRAY_TEST_ASAN 1
#endif
#endif

// Under AddressSanitizer a read of an element that is gone is caught however it went: a far
// element removed (its place kept for the next), the far elements and the large blocks of an
// array destroyed (blocks kept for the next array), the array's own first places, a nested array
// given up by its element, the text of a split piece made an element once its array is gone.
TEST(ArrayMemoryDeathTest, AReadOfAnElementThatIsGoneIsCaught) {
#ifndef ARRAY_TEST_ASAN
  GTEST_SKIP() << "only AddressSanitizer sees a read of memory that was given back";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    const V* (*gone)();
  };
  static const Case cases[] = {
      {"a far element removed",
       [] {
         static V v;
         V* e = v.getElementAt(1000000);
         *v.getElementAt(2000000) = V::fromInt(2);
         v.array->removeElementAt(1000000);
         return static_cast<const V*>(e);
       }},
      {"a far element of an array destroyed",
       [] {
         V v;
         *v.getElementAt(0) = V::fromInt(0);
         return static_cast<const V*>(v.getElementAt(3000000));
       }},
      {"an element of a large block of an array destroyed",
       [] {
         V v;
         for (uint32_t i = 0; i < 100000; ++i) v.getElementAt(i)->setInteger(int32_t(i));
         return static_cast<const V*>(v.array->elementAt(70000));
       }},
      {"an element in the array's own first places",
       [] {
         V v;
         *v.getElementAt(1) = str(u"x");
         return static_cast<const V*>(v.array->elementAt(1));
       }},
      {"an element of a nested array given up",
       [] {
         static V outer;
         *outer.getElementAt(0)->getElementAt(5) = V::fromInt(5);
         const V* inner = outer.array->elementAt(0)->array->elementAt(5);
         *outer.array->elementAt(0) = V::fromInt(0);
         return inner;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          const V* e = c.gone();
          volatile uint8_t type = e->type;
          (void)type;
        },
        "AddressSanitizer: (use-after-poison|heap-use-after-free)");
  }
  // A text made in the array's room for the texts of a split text, read once the array is gone.
  EXPECT_DEATH(
      {
        const StrStoreW* t = nullptr;
        {
          V split;
          split.setType(V::typeArray);
          split.array->reserveTextElements(2, 2 * VariableArrayStore::textRoomBytes(5));
          split.array->newTextElementAt(0, u"piece");
          split.array->newTextElementAt(1, u"other");
          t = split.array->elementAt(0)->text;
        }
        volatile uint32_t n = t->length;
        (void)n;
      },
      "AddressSanitizer: (use-after-poison|heap-use-after-free)");
#endif
}

// Values nested far deeper than the call stack could follow one level per call: copying,
// comparing, writing as text and as JSON, trimming and destroying them each finish.
TEST(DeepArrays, EveryWalkFinishesAtAnyDepth) {
  constexpr int kDepth = 200000;
  V root;
  V* v = &root;
  for (int i = 0; i < kDepth; ++i) v = v->getElementAt(0);
  *v = str(u" x ");

  V copy = root;
  const V* a = &root;
  const V* b = &copy;
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_TRUE(b->isArray()) << i;
    ASSERT_NE(a->array, b->array) << i;  // a copy, not a share
    a = a->array->elementAt(0);
    b = b->array->elementAt(0);
  }
  EXPECT_EQ(b->stringView(), u" x ");

  StrStoreW json(0, 0);
  root.toJson(json, false);
  EXPECT_EQ(json.toU16String(), std::u16string(kDepth, u'[') + u"\" x \"" + std::u16string(kDepth, u']'));

  StrStoreW text(0, 0);
  appendValueText(text, root);
  std::u16string expected;
  for (int i = 0; i < kDepth; ++i) expected += u"array(";
  expected += u"\" x \"" + std::u16string(kDepth, u')');
  EXPECT_EQ(text.toU16String(), expected);

  copy.trimElements(2);
  b = &copy;
  for (int i = 0; i < kDepth; ++i) b = b->array->elementAt(0);
  EXPECT_EQ(b->stringView(), u"x");
  EXPECT_EQ(v->stringView(), u" x ");  // the original keeps its text

  root.setUndefined();
  copy = V::fromInt(1);
}

// A copy's places are those the elements it holds need: copies of copies of a one-element array
// stay as small as the first.
TEST(DeepArrays, CopiesOfCopiesDoNotGrow) {
  V a = arrayOf({V::fromInt(1)});
  const uint32_t slots = a.array->placesHeld();
  for (int i = 0; i < 50; ++i) {
    V b = a;
    a = b;
  }
  EXPECT_LE(a.array->placesHeld(), slots);
  EXPECT_EQ(a.array->elementAt(0)->intValue, 1);
}

// One copy makes at most so many elements of nested arrays (lowered here from its 1,048,576): up to
// the limit a copy is whole; beyond it the copy is refused before it is made and its destination
// keeps what it held. A flat array is not limited by it.
TEST(DeepArrays, ACopyOfNestedArraysStopsAtTheLimit) {
  struct Limit {
    Limit() { VariableArrayStore::setNestedCopyLimitForTesting(1000); }
    ~Limit() { VariableArrayStore::setNestedCopyLimitForTesting(0); }
  } limit;
  V inner;
  for (int i = 0; i < 500; ++i) *inner.getElementAt(i) = V::fromInt(i);
  V two = arrayOf({inner, inner});  // two copies of 500: exactly the limit
  V copy = two;
  ASSERT_TRUE(copy.isArray());
  EXPECT_EQ(copy.array->elementAt(1)->array->elementAt(499)->intValue, 499);

  *inner.getElementAt(500) = V::fromInt(500);
  V three;
  *three.getElementAt(0) = inner;
  *three.getElementAt(1) = inner;  // 501 + 501 nested elements
  V kept = arrayOf({str(u"before")});
  const uint64_t copiedBefore = VariableArrayStore::elementsCopiedOnThisThread();
  try {
    kept = three;
    FAIL() << "no exception";
  } catch (const EOutOfMemoryError& e) {
    EXPECT_EQ(e.message(), std::u16string(VariableArrayStore::kNestedCopyTooLarge));
  }
  EXPECT_EQ(kept.array->heldCount(), 1u);
  EXPECT_EQ(kept.array->elementAt(0)->stringView(), u"before");
  EXPECT_EQ(VariableArrayStore::elementsCopiedOnThisThread(), copiedBefore);  // not one element was made

  V flat;
  for (int i = 0; i < 5000; ++i) *flat.getElementAt(i) = V::fromInt(i);
  V flatCopy = flat;
  EXPECT_EQ(flatCopy.array->heldCount(), 5000u);
}

// A script that doubles a nested value on every pass stops with the limit's message, and the job
// goes on to the next statements.
TEST(DeepArrays, AScriptDoublingANestedValueStops) {
  struct Limit {
    Limit() { VariableArrayStore::setNestedCopyLimitForTesting(100000); }
    ~Limit() { VariableArrayStore::setNestedCopyLimitForTesting(0); }
  } limit;
  std::string out;
  runScriptCommand({"-e", "$a[0] = 1; for ($i = 0; $i < 60; $i++) { $b[0] = $a; $b[1] = $a; $a = $b; }", "-e",
                    "$ok = 1;", "--dump", "i", "--dump", "ok"},
                   out);
  EXPECT_NE(out.find("error 2026121306: array too large: a copy of a value holds at most 1048576 elements in "
                     "nested arrays"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("$i = 15"), std::string::npos) << out;
  EXPECT_NE(out.find("$ok = 1"), std::string::npos) << out;
}
