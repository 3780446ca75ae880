// KeyIndex: the hash index of an array's text keys once it has many of them: a key's text to the
// element index of the first key of that text. One table of slots with open addressing; each slot
// holds the key, its hash and its element index, 16 bytes, so a lookup reads a key's name only
// when the hash already matched (mostly: when it is the key). The keys outlive the index.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct ArrayKey;

class KeyIndex {
 public:
  // The element index of the first key of that text, or false.
  bool find(std::u16string_view key, uint32_t* elementIndex) const;
  // Adds key unless a key of that text is there already (the first one stays). A refused
  // allocation raises std::bad_alloc and leaves the index as it was.
  void add(const ArrayKey& key);
  // Makes room for count keys without growing again.
  void reserve(size_t count);
  size_t size() const { return count_; }

 private:
  struct Slot {
    const ArrayKey* key = nullptr;  // null: a free slot
    uint32_t hash = 0;
    uint32_t elementIndex = 0;
  };
  static_assert(sizeof(Slot) == 16);

  static uint32_t hashOf(std::u16string_view key);
  bool findHashed(std::u16string_view key, uint32_t hash, uint32_t* elementIndex) const;
  // The table grown to at least slots (a power of two), every key placed again.
  void rehash(size_t slots);
  void place(std::vector<Slot>& table, const Slot& slot) const;

  std::vector<Slot> slots_;  // empty, or a power of two in size, never more than 7/10 full
  size_t count_ = 0;
};
