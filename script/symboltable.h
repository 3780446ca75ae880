// SymbolValueStoreW: the table of the script's variables (all of them global), from names to
// values. A lookup first tries a cache slot chosen by a hash of the name, then a halving search in
// one of 26 sorted buckets chosen by the name's first letter. Entries never move: a pointer to an
// entry (which is also a pointer to its value) stays valid until that name is removed or the table
// is destroyed. The table has no lock; callers serialise their access.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/pointerarray.h"
#include "core/smallstrw.h"
#include "core/strstorew.h"
#include "script/variablestore.h"

// One variable. The value comes first, so a pointer to the entry is a pointer to its value.
struct SymbolEntry {
  VariableStore value;
  SmallStrW name;  // up to 15 characters without a block of their own

  explicit SymbolEntry(std::u16string_view n) { name.assign(n.empty() ? u"" : n.data(), static_cast<unsigned>(n.size())); }
};

class SymbolValueStoreW {
 public:
  static constexpr int kBucketCount = 26;
  static constexpr uint32_t kCacheSlots = 2048;
  static constexpr int kNotFound = -1000000001;

  SymbolValueStoreW();
  SymbolValueStoreW(const SymbolValueStoreW&) = delete;
  SymbolValueStoreW& operator=(const SymbolValueStoreW&) = delete;

  // The entry of name, or null (also for a null name). Length 0 measures the zero-terminated
  // name; otherwise it is the name's exact length.
  SymbolEntry* findValue(const char16_t* name, uint32_t length);
  SymbolEntry* findValueText(const StrStoreW& name) { return findValueView(name.view()); }
  SymbolEntry* findValueText(std::u16string_view name) { return findValueView(name); }
  SymbolEntry* findValueView(std::u16string_view name);
  // The entry of name, created with an undefined value when absent. A null name raises an
  // Exception.
  SymbolEntry* getOrAddValue(const char16_t* name, uint32_t length);
  SymbolEntry* getOrAddValueText(const StrStoreW& name) { return getOrAddValueText(name.view()); }
  SymbolEntry* getOrAddValueText(std::u16string_view name);
  // Whether name exists; stores its bucket and its position there (kNotFound when absent). A
  // null name gives false and stores nothing. Does not touch the cache.
  bool findPosition(const char16_t* name, int* bucket, int* index);
  // Deletes the variable; true whether or not it existed.
  bool removeValue(const char16_t* name);

  // The bucket a name belongs to, and its cache slot.
  static int bucketOf(std::u16string_view name);
  static uint32_t cacheSlotOf(std::u16string_view name);

  // Read access for callers that list the variables (and for tests).
  const PointerArrayManagerT<SymbolEntry>& bucket(int k) const { return buckets_[k]; }

 private:
  SymbolEntry* lookup(std::u16string_view name);
  SymbolEntry* getOrAdd(std::u16string_view name);
  int searchBucket(int k, std::u16string_view name) const;
  uint32_t lowerBound(int k, std::u16string_view name) const;

  std::array<PointerArrayManagerT<SymbolEntry>, kBucketCount> buckets_;
  std::array<SymbolEntry*, kCacheSlots> cache_{};
};
