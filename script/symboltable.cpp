#include "script/symboltable.h"

#include <bit>
#include <cstring>
#include <string>

#include "core/exceptions.h"
#include "core/hash.h"

namespace {

std::u16string_view measured(const char16_t* name, uint32_t length) {
  return std::u16string_view(name, length ? length : qzStrLen(name));
}

int compareEntries(const SymbolEntry* a, const SymbolEntry* b) { return a->name.view().compare(b->name.view()); }

}  // namespace

SymbolValueStoreW::SymbolValueStoreW() = default;

int SymbolValueStoreW::bucketOf(std::u16string_view name) {
  char16_t c = name.empty() ? char16_t(0) : name[0];
  if (c >= u'a' && c <= u'z') return c - u'a';
  if (c >= u'A' && c <= u'Z') return c - u'A';
  return kBucketCount - 1;
}

uint32_t SymbolValueStoreW::cacheSlotOf(std::u16string_view name) {
  uint32_t h;
  if constexpr (std::endian::native == std::endian::little) {
    h = hashlittle(name.data(), name.size() * sizeof(char16_t), 0);
  } else {
    std::string bytes;
    for (char16_t c : name) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    h = hashlittle(bytes.data(), bytes.size(), 0);
  }
  return h & (kCacheSlots - 1);
}

uint32_t SymbolValueStoreW::lowerBound(int k, std::u16string_view name) const {
  return guardedCall(u"20120817123: ", [&]() -> uint32_t {
    const PointerArrayManagerT<SymbolEntry>& b = buckets_[k];
    uint32_t lo = 0, hi = b.size();
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      int c = b.items[mid]->name.view().compare(name);
      if (c == 0) return mid;
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  });
}

int SymbolValueStoreW::searchBucket(int k, std::u16string_view name) const {
  return guardedCall(u"20120817128: ", [&]() -> int {
    const PointerArrayManagerT<SymbolEntry>& b = buckets_[k];
    if (b.size() == 0) return kNotFound;
    uint32_t p = lowerBound(k, name);
    if (p < b.size() && b.items[p]->name.view() == name) return static_cast<int>(p);
    return kNotFound;
  });
}

SymbolEntry* SymbolValueStoreW::lookup(std::u16string_view name) {
  uint32_t slot = cacheSlotOf(name);
  SymbolEntry* cached = cache_[slot];
  if (cached && cached->name.view() == name) return cached;
  int k = bucketOf(name);
  int p = searchBucket(k, name);
  if (p < 0) return nullptr;
  SymbolEntry* found = buckets_[k].items[p];
  cache_[slot] = found;
  return found;
}

SymbolEntry* SymbolValueStoreW::getOrAdd(std::u16string_view name) {
  if (SymbolEntry* found = lookup(name)) return found;
  int k = bucketOf(name);
  auto* entry = new SymbolEntry(name);
  try {
    buckets_[k].add(entry, compareEntries);
  } catch (...) {
    delete entry;
    throw;
  }
  cache_[cacheSlotOf(name)] = entry;
  return entry;
}

SymbolEntry* SymbolValueStoreW::findValue(const char16_t* name, uint32_t length) {
  return guardedCall(u"2012051604: ", [&]() -> SymbolEntry* {
    if (!name) return nullptr;
    return lookup(measured(name, length));
  });
}

SymbolEntry* SymbolValueStoreW::findValueView(std::u16string_view name) {
  return guardedCall(u"2011041209: ", [&]() -> SymbolEntry* { return lookup(name); });
}

SymbolEntry* SymbolValueStoreW::getOrAddValue(const char16_t* name, uint32_t length) {
  return guardedCall(u"2011041209: ", [&]() -> SymbolEntry* {
    if (!name) throw Exception(u"2012051808");
    return getOrAdd(measured(name, length));
  });
}

SymbolEntry* SymbolValueStoreW::getOrAddValueText(std::u16string_view name) {
  return guardedCall(u"2011041209: ", [&]() -> SymbolEntry* { return getOrAdd(name); });
}

bool SymbolValueStoreW::findPosition(const char16_t* name, int* bucket, int* index) {
  return guardedCall(u"2011041205: ", [&]() -> bool {
    if (!name) return false;
    std::u16string_view n(name);
    int k = bucketOf(n);
    int p = searchBucket(k, n);
    if (bucket) *bucket = k;
    if (index) *index = p;
    return p >= 0;
  });
}

bool SymbolValueStoreW::removeValue(const char16_t* name) {
  return guardedCall(u"2011041218: ", [&]() -> bool {
    if (!name) return true;
    std::u16string_view n(name);
    int k = bucketOf(n);
    int p = searchBucket(k, n);
    if (p < 0) return true;
    uint32_t slot = cacheSlotOf(n);
    if (cache_[slot] && cache_[slot]->name.view() == n) cache_[slot] = nullptr;
    buckets_[k].removeAt(static_cast<uint32_t>(p));
    return true;
  });
}
