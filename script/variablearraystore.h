// VariableArrayStore: the payload of an array value. One array is both a list indexed from 0 and
// a map from text keys: each key names one element, which is also reachable by its index. Keys
// keep the order in which they were added and their element indexes for the life of the array.
// Past a few keys a hash index beside the ordered list finds a key in constant time; it changes
// nothing a caller sees (the first key of a name still names its element).
//
// Elements live in place, addressed by index: index i has a fixed place in one of a few blocks
// (chunks) whose sizes double from 4 up to 2^20 places, made when an index in them is first
// stored, so that reading element i costs one computation and one load, with no table of pointers
// between. A place without an element is a hole (a mark in its type). An element placed far beyond
// the others (more than twice as far as there are elements) is kept in a hash table beside them
// instead, so an array's memory, and that of its copies, grows with its elements, not with its
// highest index. No element index goes beyond kMaxIndex.
//
// Every element keeps its address for its life, as chunks never move, so that a reference to an
// element stays valid while the array grows. The elements of the hash table are made in blocks
// the array owns (ElementPool). A caller storing many short texts at once has their text objects
// made in room the pool holds.
//
// The pieces of a split text are held instead as one compact copy of their units (TextPieces,
// holdPieces) until the array is first changed or one of its elements is asked for by address:
// every element is then made at once, as the pieces would have been stored from the start. Until
// then a reader that only reads takes a piece's text from there (pieceText, valueAt), and
// storedElementAt finds no element for a piece.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pointerarray.h"
#include "core/strstorew.h"
#include "script/keyindex.h"
#include "script/textpieces.h"
#include "script/variablestore.h"

// One text key of an array and the index of the element it names. A key is made by make, its
// name's units in the same allocation right after it, so that adding a key costs one allocation,
// not two, of a few bytes more than the name. A key never changes once made, so
// arrays share it: the records a program builds mostly have the same few names at the same
// element indexes, and each holds a reference to one key of each rather than a copy (arrays of
// few keys take them from a small table of the thread's recent keys; copies of an array share
// its keys too). A key is given up by release; the last reference frees it.
struct ArrayKey {
  // The units a key's head holds (see head).
  static constexpr uint32_t kHeadUnits = 8;

  // A key's name: its length, its units right after it (at least kHeadUnits of them, zero after
  // the name, then a terminating zero).
  struct Name {
    uint32_t length = 0;
    const char16_t* units() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
    std::u16string_view view() const noexcept { return {units(), length}; }
  };

  uint32_t elementIndex = 0;
  mutable std::atomic<uint32_t> references{1};  // arrays may be dropped on other threads
  Name name;  // last: its units follow it

  // The head of a name: its first kHeadUnits units, zero after its end. A name of up to
  // kHeadUnits units is told apart from another by its length and its head alone.
  static void fillHead(uint64_t (&out)[2], std::u16string_view text) noexcept;
  // Half i (0 or 1) of this key's head, read from its name's units.
  uint64_t headWord(int i) const noexcept {
    uint64_t word;
    std::memcpy(&word, name.units() + i * (kHeadUnits / 2), sizeof word);
    return word;
  }
  // Whether this is the key of the name of units units (1 to kHeadUnits) whose head is h.
  bool sameShortName(uint32_t units, const uint64_t (&h)[2]) const noexcept {
    return name.length == units && headWord(0) == h[0] && headWord(1) == h[1];
  }

  // A new key (one reference). A refusal raises EOutOfMemoryError.
  static ArrayKey* make(std::u16string_view text, uint32_t index);
  // The key of text naming element index, shared with the arrays given it lately when there is
  // one (one more reference), else a new one. A refusal raises EOutOfMemoryError.
  static ArrayKey* shared(std::u16string_view text, uint32_t index);
  // One more reference to this key.
  ArrayKey* share() const noexcept {
    references.fetch_add(1, std::memory_order_relaxed);
    return const_cast<ArrayKey*>(this);
  }
  // Gives up one reference; the last frees the key.
  void release() const noexcept {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const_cast<ArrayKey*>(this)->~ArrayKey();
      ::operator delete(const_cast<ArrayKey*>(this));
    }
  }
  static void operator delete(void* key) noexcept { ::operator delete(key); }

 private:
  ArrayKey() = default;
};

// The storage of an array's elements beyond its chunks, and of the texts of a split text (or its
// pieces, while they are held as pieces): blocks
// of growing size, owned by the array, each element
// at a fixed address from when it is made until it is destroyed; the place of a destroyed element
// is taken by the next one made. The blocks are freed with the pool, after the array has
// destroyed the elements still alive. Under AddressSanitizer a place without a live element is
// poisoned, so a use of a destroyed element is still caught.
class ElementPool {
 public:
  ElementPool() = default;
  ElementPool(const ElementPool&) = delete;
  ElementPool& operator=(const ElementPool&) = delete;
  ~ElementPool();

  // A new undefined element.
  VariableStore* make() {
    void* place;
    if (free_) {
      place = popFree();
    } else {
      if (next_ == end_) addBlock();
      place = next_++;
      unpoison(place);
    }
    return new (place) VariableStore();
  }
  // Destroys an element made by this pool and keeps its place for the next.
  void destroy(VariableStore* element) noexcept;
  // The pieces of a split text its array holds as pieces (see VariableArrayStore::holdsPieces).
  std::unique_ptr<TextPieces> pieces;
  // The array's elements at indexes beyond its chunks, each made by this pool; null until the
  // first. Kept here rather than in the array, which then takes one pointer less.
  std::unique_ptr<std::unordered_map<uint32_t, VariableStore*>> sparse;

  // Room of bytes for text objects (takeText) in one block, freed with the pool; the elements
  // holding those texts destroy them in place. A refusal raises EOutOfMemoryError.
  void reserveText(size_t bytes);
  // A place of bytes (a multiple of 8) in the text room, or null when too little room is left.
  void* takeText(size_t bytes) noexcept {
    if (size_t(textEnd_ - textNext_) < bytes) return nullptr;
    char* place = textNext_;
    textNext_ += bytes;
    unpoisonBytes(place, bytes);
    return place;
  }

 private:
  struct Block;
  struct TextBlock;
  // The first block holds this many elements, each next one twice as many up to kLargestBlock: a
  // long array takes its elements in a few large blocks (a few requests of the system), and the
  // blocks together hold at most about twice the elements made.
  static constexpr uint32_t kFirstBlock = 4;
  static constexpr uint32_t kLargestBlock = uint32_t(1) << 20;

  void addBlock();
  void* popFree() noexcept;
  static void poison(void* place, size_t bytes) noexcept;
  static void unpoison(void* place) noexcept;
  static void unpoisonBytes(void* place, size_t bytes) noexcept;

  Block* blocks_ = nullptr;  // the newest block first
  VariableStore* next_ = nullptr;  // the first place in the newest block not yet used
  VariableStore* end_ = nullptr;
  void* free_ = nullptr;  // places of destroyed elements, each holding the next one's address
  uint32_t nextBlockSize_ = kFirstBlock;
  TextBlock* textBlocks_ = nullptr;  // the newest first
  char* textNext_ = nullptr;  // the unused room of the newest text block
  char* textEnd_ = nullptr;
};

// A key written in a program, prepared once for the look-ups of the place it is written at: its
// first units, and the position among an array's own key slots at which it was found last, tried
// first at the next look-up (the records a loop visits mostly have their keys in one order).
struct ArrayKeyProbe {
  static constexpr uint32_t kUnits = ArrayKey::kHeadUnits;
  uint64_t head[2] = {0, 0};  // a key of 1 to kUnits units: its units, zero after its end
  uint32_t length = 0;
  mutable uint32_t position = 0;

  explicit ArrayKeyProbe(std::u16string_view key);
};

class VariableArrayStore {
  // The keys (see the list of keys below): up to kInlineKeys of them in the array itself, first
  // in it so that a small record's field is found in the array's first lines. A key's element is
  // found by its index.
  static constexpr uint32_t kInlineKeys = 4;
  // The small fields side by side, so that the array takes 184 bytes (a heap block of 192).
  bool chunk0Owned_ = false;  // chunk0_ is a block of its own, not an array's room
  bool keyed_ = false;  // see hasKeys
  bool repeatedNames_ = false;  // a key was added whose name an earlier key has
  uint8_t moreChunkCount_ = 0;  // see chunk0_ below
  uint32_t held_ = 0;  // how many elements the array holds
 public:
  // One more than the highest element index ever stored.
  uint32_t length = 0;

 private:
  uint32_t keyCount_ = 0;
  // The keys in the order added, each holding a reference to its key: while moreKeys_ is null,
  // in inlineKeys_ (null past keyCount_); after that every key is in moreKeys_ and the array's own
  // slots are null, so that a prepared key finds none there.
  ArrayKey* inlineKeys_[kInlineKeys] = {};
  ArrayKey** moreKeys_ = nullptr;
  // The places of elements 0 to 3 (the first chunk), beside the keys: a small record's fields
  // lie in its own memory, and the element named by the key in slot p is mostly the one at place
  // p (the keys of a record are added with their elements), so that a field's value is read while
  // its key is still being compared rather than after it.
  static constexpr uint32_t kFirstPlaces = kInlineKeys;
  alignas(VariableStore) unsigned char firstPlaces_[kFirstPlaces * sizeof(VariableStore)];
  VariableStore* firstPlace(uint32_t p) const noexcept {
    return reinterpret_cast<VariableStore*>(const_cast<unsigned char*>(firstPlaces_)) + p;
  }
  // An array whose first chunk is not made in its own room: one built to be swapped into another
  // (its elements must not live in memory that goes with it).
  struct NoFirstPlaces {};
  explicit VariableArrayStore(NoFirstPlaces) {}

  // ---- Chunks ----
  // Chunk c < kDoublingChunks holds 4 * 2^c places from index 4 * (2^c - 1); past them every
  // chunk holds kLargestChunk places.
  static constexpr uint32_t kDoublingChunks = 19;
  static constexpr uint32_t kLargestChunk = uint32_t(1) << 20;
  static constexpr uint32_t kDoublingEnd = 4 * ((uint32_t(1) << kDoublingChunks) - 1);
  static constexpr uint32_t chunkPlaces(uint32_t c) {
    return c < kDoublingChunks ? uint32_t(4) << c : kLargestChunk;
  }
  static constexpr uint32_t chunkStart(uint32_t c) {
    return c < kDoublingChunks ? 4 * ((uint32_t(1) << c) - 1) : kDoublingEnd + (c - kDoublingChunks) * kLargestChunk;
  }
  static uint32_t chunkOf(uint32_t index) noexcept {
    if (index < kDoublingEnd) return 31 - static_cast<uint32_t>(__builtin_clz(index / 4 + 1));
    return kDoublingChunks + (index - kDoublingEnd) / kLargestChunk;
  }
  // The type of a place without an element: a value of no type, with neither text nor payload,
  // so that a stale reference to it finds nothing to release.
  static constexpr uint8_t kHole = 99;
  static_assert(kHole < VariableStore::DATATYPE_100);
  // The place of index, or null while its chunk is not made.
  VariableStore* placeOf(uint32_t index) const noexcept {
    if (index < kFirstPlaces) return chunk0_ ? chunk0_ + index : nullptr;
    const uint32_t c = chunkOf(index);
    if (c > moreChunkCount_) return nullptr;
    VariableStore* chunk = moreChunks_[c - 1];
    return chunk ? chunk + (index - chunkStart(c)) : nullptr;
  }
  VariableStore* chunkAt(uint32_t c) const noexcept {
    return c == 0 ? chunk0_ : c <= moreChunkCount_ ? moreChunks_[c - 1] : nullptr;
  }
  uint32_t chunkCount() const noexcept { return moreChunkCount_ + 1u; }

 public:
  // The highest element index an array takes, whoever adds the element ($a[n], $a[], keys, the
  // built-ins that make arrays). Beyond it the request is refused with EOutOfMemoryError, as a
  // container refuses a block it cannot get.
  static constexpr uint32_t kMaxIndex = 16777215;

  // The first chunk lies in the array's own room; the array destroys its elements itself.
  VariableArrayStore() : chunk0_(firstPlace(0)) { markHoles(chunk0_, kFirstPlaces); }
  VariableArrayStore(const VariableArrayStore&) = delete;
  VariableArrayStore& operator=(const VariableArrayStore&) = delete;
  ~VariableArrayStore();

  // The element at index, or null for a hole. An array holding pieces makes its elements first
  // (and raises EOutOfMemoryError, holding its pieces still, when their memory is refused).
  VariableStore* elementAt(uint32_t index) const {
    VariableStore* e = placeOf(index);
    if (e && e->type != kHole) [[likely]]
      return e;
    return pool_ ? elementBeyond(index) : nullptr;
  }
  // The element at index when one is stored there: null for a hole, and for a piece while the
  // array holds pieces (a caller that then takes another way never makes the elements).
  VariableStore* storedElementAt(uint32_t index) const {
    VariableStore* e = placeOf(index);
    if (e && e->type != kHole) [[likely]]
      return e;
    return pool_ ? sparseAt(index) : nullptr;
  }

  // ---- Pieces of a split text ----
  // Whether the array holds the pieces of a split text as pieces (elements 0 to length - 1, all
  // texts, no keys).
  bool holdsPieces() const noexcept { return pool_ && pool_->pieces; }
  // For an empty array (no element, no key, length 0): holds pieces as its elements 0 to
  // pieces->size() - 1. Pieces of no piece are not taken.
  void holdPieces(std::unique_ptr<TextPieces> pieces);
  // The text of piece index (holdsPieces(), index below length), copied into buffer.
  std::u16string_view pieceText(uint32_t index, std::u16string& buffer) const {
    return pool_->pieces->copyPiece(index, buffer);
  }
  // The value at index for a reader that does not change it and keeps it only until its next
  // call: the element (null for a hole, as elementAt) or, while the array holds pieces, scratch
  // set to the piece's text. A piece reads as its element would.
  const VariableStore* valueAt(uint32_t index, VariableStore& scratch) const;
  // The bytes the pieces take (0 without pieces).
  size_t pieceBytes() const noexcept { return holdsPieces() ? pool_->pieces->bytes() : 0; }
  // How many places the array's chunks hold, holes included (elements beyond them not counted).
  uint32_t placesHeld() const noexcept;
  // How many elements the array holds (holes not counted).
  uint32_t heldCount() const { return held_; }
  uint32_t keyCount() const { return keyCount_; }
  const ArrayKey* keyAt(uint32_t i) const { return i < keyCount_ ? keyList()[i] : nullptr; }
  // Whether the array was given keys (by a key added or a copy of such an array): it is then
  // written as an object, not a list, even with no key left.
  bool hasKeys() const { return keyed_; }

  // Key lookups: length 0 measures the zero-terminated key.
  bool findKey(uint32_t* index, const char16_t* key, uint32_t keyLength) const;
  bool findKeyText(uint32_t* index, const StrStoreW& key) const { return findKeyText(index, key.view()); }
  bool findKeyText(uint32_t* index, std::u16string_view key) const;
  // The element key names, or null when no key of that text is there (or its element is gone).
  // In an array of few keys the key is found by its head alone, and its element by its index.
  VariableStore* keyedElement(const StrStoreW& key) const { return keyedElement(key.view()); }
  VariableStore* keyedElement(std::u16string_view key) const;
  // The same for a prepared key (probe, made from key): a record whose key sits in the slot where
  // the probe found it last is answered from that one key (not in an array where a name comes
  // twice: that slot may hold a later key of the name).
  VariableStore* keyedElement(const ArrayKeyProbe& probe, std::u16string_view key) const {
    return keyedElementOf(probe, [key] { return key; });
  }
  VariableStore* keyedElement(const ArrayKeyProbe& probe, const StrStoreW& key) const {
    return keyedElement(probe, key.view());
  }
  // The same, where keyOf() gives the key: it is read only when the probe's slot does not answer.
  template <class KeyOf>
  VariableStore* keyedElementOf(const ArrayKeyProbe& probe, const KeyOf& keyOf) const {
    if (probe.length - 1 < kHeadUnits) {
      const ArrayKey* k = inlineKeys_[probe.position];
      // Where the element mostly lies, known before the key is read: a caller reading the value
      // does not wait for the key's line first.
      VariableStore* placed = firstPlace(probe.position);
      if (k && !repeatedNames_ && k->sameShortName(probe.length, probe.head)) {
        if (k->elementIndex == probe.position && chunk0_ == firstPlace(0) && placed->type != kHole) [[likely]]
          return placed;
        return elementAt(k->elementIndex);
      }
    }
    return keyedElementSearched(probe, keyOf());
  }
  // The element index of key, adding the key with a new undefined element when absent. A null
  // key raises Exception "2012052500".
  uint32_t getOrAddKey(const char16_t* key, uint32_t keyLength);
  uint32_t getOrAddKeyText(const StrStoreW& key) { return getOrAddKeyText(key.view()); }
  uint32_t getOrAddKeyText(std::u16string_view key);
  uint32_t addKey(const char16_t* key, uint32_t keyLength);
  // The first key (in key order) naming elementIndex, or null.
  const ArrayKey* findKeyOfElement(uint32_t elementIndex) const;

  // Puts a new undefined element at index in place of the one there before (which is
  // destroyed), and returns it. Returns null and changes nothing when there is no element at index
  // and growing is not allowed. An index beyond kMaxIndex raises EOutOfMemoryError, and so does a
  // refused growth; the array is then left as it was. The array's length is the caller's
  // business.
  VariableStore* newElementAt(uint32_t index, bool allowGrow);
  // For an index elementAt found no element at: a new undefined element there (at most kMaxIndex)
  // when its place is made, as newElementAt with growing allowed would make it (the length grows
  // to take it in); null otherwise, with nothing done. The commonest new element (the next of an
  // array growing from the front) without newElementAt's other ways.
  VariableStore* newElementInPlace(uint32_t index) noexcept {
    VariableStore* place = placeOf(index);
    if (!place || place->type != kHole || index > kMaxIndex || holdsPieces()) return nullptr;
    place->type = VariableStore::typeUndefined;
    ++held_;
    if (length <= index) length = index + 1;
    return place;
  }
  // Makes the places for indexes below count at once (at most kMaxIndex + 1), for a caller about
  // to store that many elements from index 0. A refusal raises EOutOfMemoryError.
  void reserveSlots(uint32_t count);
  // For a caller about to store count texts as elements 0 to count - 1 (newTextElementAt): the
  // places and room for their short texts (textBytes, the sum of textRoomBytes over them) made at
  // once. A refusal raises EOutOfMemoryError before any element is made.
  void reserveTextElements(uint32_t count, size_t textBytes);
  // The room one text of units takes among the array's texts: the text object and its units; 0
  // for a text long enough to get a block of its own.
  static size_t textRoomBytes(size_t units) {
    return units > kPooledTextUnits ? 0 : (StrStoreW::bytesWithText(units) + 7) & ~size_t(7);
  }
  // A new element at index, in place of the one there before, holding text (as newElementAt
  // with growing allowed; the length grows to take it in). A short text is made in the room
  // reserveTextElements made while it lasts: no allocation of its own.
  VariableStore* newTextElementAt(uint32_t index, std::u16string_view text);
  // Destroys the element at index, leaving a hole; false when there was none.
  bool removeElementAt(uint32_t index);

  // The most elements of nested arrays one copy makes: the elements of the arrays among source's
  // elements, of the arrays among theirs, and so on. A value copied into two places of a new
  // array that is then copied back doubles on every pass, and small nested arrays take a few
  // hundred bytes an element, so without this a short loop takes all memory. A flat array is
  // bounded by kMaxIndex alone.
  static constexpr uint64_t kMaxNestedCopyElements = uint64_t(1) << 20;
  static constexpr char16_t kNestedCopyTooLarge[] =
      u"array too large: a copy of a value holds at most 1048576 elements in nested arrays";

  // Replaces this array's elements, keys and length with deep copies of source's: the copy holds
  // source's elements, not places for its holes beyond its chunks. Beyond the nested limit (see above) it raises
  // EOutOfMemoryError with kNestedCopyTooLarge before any element is made, and this array is left
  // as it was.
  void copyFrom(const VariableArrayStore& source);
  // How many elements the copies made on this thread so far (top level and nested), for a caller
  // that budgets a script's work by it.
  static uint64_t elementsCopiedOnThisThread();
  // Calls f with each element, the ones in the chunks by index and then those beyond them.
  template <class F>
  void forEachElement(F&& f) const {
    if (holdsPieces()) makePiecesElements();
    forEachPlaced([&](const VariableStore& e, uint32_t) { f(e); });
    forEachSparseElement(f);
  }
  // Calls f with each element held beyond the chunks.
  template <class F>
  void forEachSparseElement(F&& f) const {
    if (auto* far = sparse())
      for (const auto& entry : *far) f(static_cast<const VariableStore&>(*entry.second));
  }
  // Sets the nested limit for this thread's copies (0: kMaxNestedCopyElements again), so that a
  // test reaches it without building millions of elements.
  static void setNestedCopyLimitForTesting(uint64_t limit);

 private:
  // Keys are indexed once an array has this many.
  static constexpr uint32_t kIndexFrom = 16;
  // The room of the list of keys once they leave the array's own slots; it doubles from there.
  static constexpr uint32_t kFirstKeyRoom = 8;
  static constexpr uint32_t keyRoomFor(uint32_t count) {
    return count <= kFirstKeyRoom ? kFirstKeyRoom : std::bit_ceil(count);
  }
  // The longest text made among the array's texts (as a value's own text is made inline up to
  // this length).
  static constexpr size_t kPooledTextUnits = 256;

  VariableStore* sparseAt(uint32_t index) const;
  // elementAt past the chunks: the element beyond them, or the pieces made elements first.
  VariableStore* elementBeyond(uint32_t index) const;
  // Makes the pieces this array holds its elements (as dissect once stored them) and lets the
  // pieces go; when memory is refused the array holds its pieces still (EOutOfMemoryError).
  // Every changing call makes them first; a reader by address too (elementAt).
  void makePiecesElements() const;
  // Makes chunk c (its places all holes). A refusal raises EOutOfMemoryError.
  VariableStore* makeChunk(uint32_t c);
  static void markHoles(VariableStore* places, uint32_t count) noexcept {
    for (uint32_t i = 0; i < count; ++i) {
      new (places + i) VariableStore();
      places[i].type = kHole;
    }
  }
  // Gives back the chunks (their elements already destroyed); the first one only when it is not
  // in the array's own room.
  void freeChunks() noexcept;
  // Calls f with each element in the chunks, with its index.
  template <class F>
  void forEachPlaced(F&& f) const {
    if (holdsPieces()) makePiecesElements();
    for (uint32_t c = 0; c < chunkCount(); ++c) {
      VariableStore* chunk = chunkAt(c);
      if (!chunk) continue;
      const uint32_t n = chunkPlaces(c), start = chunkStart(c);
      for (uint32_t i = 0; i < n; ++i)
        if (chunk[i].type != kHole) f(chunk[i], start + i);
    }
  }
  // Destroys the element e in place, leaving a hole there.
  static void unplace(VariableStore* e) noexcept {
    e->~VariableStore();
    new (e) VariableStore();
    e->type = kHole;
  }
  void destroyElements() noexcept;
  // Takes the arrays held by this array's elements out of them onto list and destroys the
  // elements, for the destructor.
  void tearDownElements(std::vector<VariableArrayStore*>& list) noexcept;
  // copyFrom for one level: elements that are arrays are left to the copy in progress.
  void copyLevelFrom(const VariableArrayStore& source);
  void swapContents(VariableArrayStore& other) noexcept;

  // Chunk 0 (in firstPlaces_ or a block of its own, or null), and chunks 1 to moreChunkCount_
  // (each null until made) in a table grown as they are.
  VariableStore* chunk0_ = nullptr;
  VariableStore** moreChunks_ = nullptr;
  ArrayKey* const* keyList() const noexcept { return moreKeys_ ? moreKeys_ : inlineKeys_; }
  // Appends key, taking over its reference; a refused growth raises EOutOfMemoryError and leaves
  // the list as it was (the key's reference still the caller's).
  void pushKey(ArrayKey* key);
  // Removes the last key and gives up its reference.
  void popKey() noexcept;
  // Gives up every key and the list's block.
  void clearKeys() noexcept;
  // The elements beyond the chunks (and the map of their indexes), the texts of a split text made
  // elements and the pieces held as pieces; made with the first of them.
  std::unique_ptr<ElementPool> pool_;
  ElementPool& pool() {
    if (!pool_) pool_ = std::make_unique<ElementPool>();
    return *pool_;
  }
  // Elements at indexes beyond the chunks; null until the first.
  std::unordered_map<uint32_t, VariableStore*>* sparse() const noexcept {
    return pool_ ? pool_->sparse.get() : nullptr;
  }

  bool findKeyView(uint32_t* index, std::u16string_view key) const;
  // mayRepeat: the key may have a name already there (false: the caller looked it up).
  uint32_t addKeyView(std::u16string_view key, bool mayRepeat);
  void indexKey(const ArrayKey& key);
  void rebuildKeyIndex();

  // A key's text -> element index of the first key of that text.
  std::unique_ptr<KeyIndex> keyIndex_;

  // Below kIndexFrom keys a name is found by comparing lengths and first characters of the keys
  // in order (the first match is the first key of that name), a record's few in the array's own
  // slots; from kIndexFrom keys on the key index answers. A key's units past its head are read
  // only when its head matched.
  static constexpr uint32_t kHeadUnits = ArrayKey::kHeadUnits;
  // The first key of that name, found in the list of keys; null when none.
  const ArrayKey* findHead(std::u16string_view key) const;
  VariableStore* keyedElementSearched(const ArrayKeyProbe& probe, std::u16string_view key) const;
};
