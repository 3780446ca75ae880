// KeyIndex: the hash index of an array's text keys once it has many of them: a key's text to the
// element index of the first key of that text. One table of slots with open addressing; each slot
// holds the key's hash, length and element index beside its first two units, so a lookup reads
// the rest of a key's text only when all of that already matched (mostly: when it is the key),
// and a slot takes 24 bytes. The texts are views of the keys' own names, which outlive the index.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class KeyIndex {
 public:
  // The element index of the first key of that text, or false.
  bool find(std::u16string_view key, uint32_t* elementIndex) const;
  // Adds key -> elementIndex unless a key of that text is there already (the first one stays).
  // A refused allocation raises std::bad_alloc and leaves the index as it was.
  void add(std::u16string_view key, uint32_t elementIndex);
  // Makes room for count keys without growing again.
  void reserve(size_t count);
  size_t size() const { return count_; }

 private:
  static constexpr uint32_t kHeadUnits = 2;
  struct Slot {
    const char16_t* text = nullptr;  // null: a free slot
    uint32_t length = 0;
    uint32_t hash = 0;
    uint32_t elementIndex = 0;
    char16_t head[kHeadUnits] = {};  // the first units of the text, zero after its end
  };
  static_assert(sizeof(Slot) == 24);

  static uint32_t hashOf(std::u16string_view key);
  static bool sameKey(const Slot& slot, std::u16string_view key, uint32_t hash);
  bool findHashed(std::u16string_view key, uint32_t hash, uint32_t* elementIndex) const;
  // The table grown to at least slots (a power of two), every key placed again.
  void rehash(size_t slots);
  void place(std::vector<Slot>& table, const Slot& slot) const;

  std::vector<Slot> slots_;  // empty, or a power of two in size, never more than 7/10 full
  size_t count_ = 0;
};
