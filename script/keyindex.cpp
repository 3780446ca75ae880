#include "script/keyindex.h"

#include <algorithm>
#include <functional>

namespace {
const char16_t kNoUnits[1] = {0};
}  // namespace

uint32_t KeyIndex::hashOf(std::u16string_view key) {
  const size_t h = std::hash<std::u16string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool KeyIndex::sameKey(const Slot& slot, std::u16string_view key, uint32_t hash) {
  if (slot.hash != hash || slot.length != key.size()) return false;
  const size_t inHead = std::min<size_t>(key.size(), kHeadUnits);
  if (!std::equal(key.begin(), key.begin() + inHead, slot.head)) return false;
  return key.size() <= kHeadUnits || std::equal(key.begin() + kHeadUnits, key.end(), slot.text + kHeadUnits);
}

bool KeyIndex::find(std::u16string_view key, uint32_t* elementIndex) const {
  return findHashed(key, hashOf(key), elementIndex);
}

bool KeyIndex::findHashed(std::u16string_view key, uint32_t hash, uint32_t* elementIndex) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.text) return false;
    if (sameKey(slot, key, hash)) {
      if (elementIndex) *elementIndex = slot.elementIndex;
      return true;
    }
  }
}

void KeyIndex::place(std::vector<Slot>& table, const Slot& slot) const {
  const size_t mask = table.size() - 1;
  size_t i = slot.hash & mask;
  while (table[i].text) i = (i + 1) & mask;
  table[i] = slot;
}

void KeyIndex::rehash(size_t slots) {
  size_t size = 16;
  while (size < slots) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> table(size);
  for (const Slot& slot : slots_)
    if (slot.text) place(table, slot);
  slots_.swap(table);
}

void KeyIndex::reserve(size_t count) { rehash(count + count / 2 + 1); }

void KeyIndex::add(std::u16string_view key, uint32_t elementIndex) {
  if ((count_ + 1) * 10 > slots_.size() * 7) rehash(slots_.size() * 2);
  const uint32_t hash = hashOf(key);
  if (findHashed(key, hash, nullptr)) return;
  Slot slot;
  slot.text = key.data() ? key.data() : kNoUnits;
  slot.length = static_cast<uint32_t>(key.size());
  slot.hash = hash;
  slot.elementIndex = elementIndex;
  std::copy_n(key.begin(), std::min<size_t>(key.size(), kHeadUnits), slot.head);
  place(slots_, slot);
  ++count_;
}
