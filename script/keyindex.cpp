#include "script/keyindex.h"

#include <algorithm>
#include <functional>

#include "script/variablearraystore.h"

uint32_t KeyIndex::hashOf(std::u16string_view key) {
  const size_t h = std::hash<std::u16string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool KeyIndex::find(std::u16string_view key, uint32_t* elementIndex) const {
  return findHashed(key, hashOf(key), elementIndex);
}

bool KeyIndex::findHashed(std::u16string_view key, uint32_t hash, uint32_t* elementIndex) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.key) return false;
    if (slot.hash == hash && slot.key->name.view() == key) {
      if (elementIndex) *elementIndex = slot.elementIndex;
      return true;
    }
  }
}

void KeyIndex::place(std::vector<Slot>& table, const Slot& slot) const {
  const size_t mask = table.size() - 1;
  size_t i = slot.hash & mask;
  while (table[i].key) i = (i + 1) & mask;
  table[i] = slot;
}

void KeyIndex::rehash(size_t slots) {
  size_t size = 16;
  while (size < slots) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> table(size);
  for (const Slot& slot : slots_)
    if (slot.key) place(table, slot);
  slots_.swap(table);
}

void KeyIndex::reserve(size_t count) { rehash(count + count / 2 + 1); }

void KeyIndex::add(const ArrayKey& key) {
  if ((count_ + 1) * 10 > slots_.size() * 7) rehash(slots_.size() * 2);
  const std::u16string_view name = key.name.view();
  const uint32_t hash = hashOf(name);
  if (findHashed(name, hash, nullptr)) return;
  Slot slot;
  slot.key = &key;
  slot.hash = hash;
  slot.elementIndex = key.elementIndex;
  place(slots_, slot);
  ++count_;
}
