#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/qzalloc.h"
#include "script/symboltable.h"

namespace {

std::vector<std::u16string> namesIn(const SymbolValueStoreW& table, int bucket) {
  std::vector<std::u16string> names;
  const auto& b = table.bucket(bucket);
  for (uint32_t i = 0; i < b.size(); ++i) names.push_back(b.items[i]->name.toU16String());
  return names;
}

// Two different names that share a cache slot.
std::pair<std::u16string, std::u16string> collidingNames() {
  std::map<uint32_t, std::u16string> seen;
  for (int i = 0;; ++i) {
    std::string n = "v" + std::to_string(i);
    std::u16string name(n.begin(), n.end());
    uint32_t slot = SymbolValueStoreW::cacheSlotOf(name);
    auto [it, added] = seen.emplace(slot, name);
    if (!added) return {it->second, name};
  }
}

}  // namespace

TEST(SymbolTable, GetOrAddReturnsTheSameEntry) {
  SymbolValueStoreW table;
  SymbolEntry* e = table.getOrAddValue(u"total", 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value.type, VariableStore::typeUndefined);
  EXPECT_EQ(e->name.view(), u"total");
  // The entry pointer is also a pointer to its value.
  EXPECT_EQ(reinterpret_cast<VariableStore*>(e), &e->value);
  e->value = VariableStore::fromInt(4);
  EXPECT_EQ(table.getOrAddValue(u"total", 0), e);
  EXPECT_EQ(table.getOrAddValue(u"total", 5), e);
  EXPECT_EQ(table.getOrAddValueText(StrStoreW(u"total")), e);
  EXPECT_EQ(e->value.intValue, 4);
  EXPECT_EQ(table.findValue(u"totalXX", 5), e);  // an explicit length cuts the name
  EXPECT_EQ(table.findValueText(StrStoreW(u"total")), e);
}

TEST(SymbolTable, BucketsAndOrder) {
  SymbolValueStoreW table;
  for (const char16_t* n : {u"total", u"Total", u"zeta", u"\u00e9t\u00e9", u"_JOB", u"Zeta", u"1st", u""})
    table.getOrAddValue(n, 0);
  EXPECT_EQ(namesIn(table, 19), (std::vector<std::u16string>{u"Total", u"total"}));
  EXPECT_EQ(namesIn(table, 25),
            (std::vector<std::u16string>{u"", u"1st", u"Zeta", u"_JOB", u"zeta", u"\u00e9t\u00e9"}));
  EXPECT_NE(table.findValue(u"Total", 0), table.findValue(u"total", 0));

  // The empty name is a variable like any other.
  SymbolEntry* empty = table.findValueText(StrStoreW(0, size_t(0)));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->name.length(), 0u);
}

TEST(SymbolTable, FindNeverCreates) {
  SymbolValueStoreW table;
  table.getOrAddValue(u"apple", 0);
  EXPECT_EQ(table.findValue(u"pear", 0), nullptr);
  EXPECT_EQ(table.findValue(nullptr, 0), nullptr);
  int bucket = -5, index = -5;
  EXPECT_FALSE(table.findPosition(u"pear", &bucket, &index));
  EXPECT_EQ(bucket, 15);
  EXPECT_EQ(index, -1000000001);
  EXPECT_EQ(table.findValue(u"pear", 0), nullptr);
  EXPECT_TRUE(table.findPosition(u"apple", &bucket, &index));
  EXPECT_EQ(bucket, 0);
  EXPECT_EQ(index, 0);
  bucket = index = 42;
  EXPECT_FALSE(table.findPosition(nullptr, &bucket, &index));
  EXPECT_EQ(bucket, 42);
  EXPECT_EQ(index, 42);
}

TEST(SymbolTable, NamesSharingACacheSlot) {
  auto [a, b] = collidingNames();
  ASSERT_EQ(SymbolValueStoreW::cacheSlotOf(a), SymbolValueStoreW::cacheSlotOf(b));
  SymbolValueStoreW table;
  SymbolEntry* ea = table.getOrAddValue(a.c_str(), 0);
  SymbolEntry* eb = table.getOrAddValue(b.c_str(), 0);
  ASSERT_NE(ea, eb);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(table.findValue(a.c_str(), 0), ea);
    EXPECT_EQ(table.findValue(b.c_str(), 0), eb);
  }
  // Removing one leaves the other findable, whichever the slot held.
  EXPECT_TRUE(table.removeValue(a.c_str()));
  EXPECT_EQ(table.findValue(a.c_str(), 0), nullptr);
  EXPECT_EQ(table.findValue(b.c_str(), 0), eb);
}

TEST(SymbolTable, RemoveValue) {
  SymbolValueStoreW table;
  for (const char16_t* n : {u"mA", u"mB", u"mC", u"mD", u"mE"}) table.getOrAddValue(n, 0)->value = VariableStore::fromInt(1);
  EXPECT_TRUE(table.removeValue(u"absent"));
  EXPECT_EQ(table.bucket(12).size(), 5u);

  ASSERT_NE(table.findValue(u"mC", 0), nullptr);  // now in its cache slot
  EXPECT_TRUE(table.removeValue(u"mC"));
  EXPECT_EQ(table.findValue(u"mC", 0), nullptr);
  EXPECT_EQ(namesIn(table, 12), (std::vector<std::u16string>{u"mA", u"mB", u"mD", u"mE"}));
  for (const char16_t* n : {u"mA", u"mB", u"mD", u"mE"}) EXPECT_NE(table.findValue(n, 0), nullptr) << char(n[1]);
  // Named again, it starts afresh.
  SymbolEntry* again = table.getOrAddValue(u"mC", 0);
  EXPECT_EQ(again->value.type, VariableStore::typeUndefined);
  EXPECT_EQ(namesIn(table, 12)[2], u"mC");
}

TEST(SymbolTable, EntriesStayPutWhileBucketsGrow) {
  SymbolValueStoreW table;
  std::vector<std::pair<std::u16string, SymbolEntry*>> entries;
  for (int i = 199; i >= 0; --i) {  // descending, so every insertion shifts the others
    std::string n = "name_with_more_than_fifteen_chars_" + std::to_string(i);
    std::u16string name(n.begin(), n.end());
    SymbolEntry* e = table.getOrAddValue(name.c_str(), 0);
    e->value = VariableStore::fromInt(i);
    entries.emplace_back(name, e);
  }
  EXPECT_EQ(table.bucket(13).size(), 200u);
  for (auto& [name, e] : entries) {
    EXPECT_EQ(table.findValue(name.c_str(), 0), e);
    EXPECT_EQ(e->name.view(), name);
  }
  std::vector<std::u16string> names = namesIn(table, 13);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(SymbolTable, FailuresCarryTheirTags) {
  SymbolValueStoreW table;
  try {
    table.getOrAddValue(nullptr, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2011041209: Exception: 2012051808");
  }

  // A bucket that cannot grow reports it through the operation's tag.
  setQzAllocFailHook([](size_t) { return true; });
  try {
    table.getOrAddValue(u"x", 0);
    setQzAllocFailHook(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    setQzAllocFailHook(nullptr);
    EXPECT_EQ(e.message().rfind(u"2011041209: Exception: 20120817124: EOutOfMemoryError: "
                                u"PointerArrayManagerT<T>::updateArrayLength(): failed to allocate memory, expandto: ",
                                0),
              0u)
        << std::string(e.message().begin(), e.message().end());
  }
  EXPECT_EQ(table.findValue(u"x", 0), nullptr);
  EXPECT_NE(table.getOrAddValue(u"x", 0), nullptr);
}
