#include "script/variablearraystore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "script/valuehelpers.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_POOL_POISON 1
#endif
#endif
#ifdef ORVANE_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

#include <sys/mman.h>

#include "core/qzalloc.h"

using namespace scriptvalue;

// The heap gives blocks in steps of 16 bytes, with 8 of its own: 184 bytes take a block of 192.
static_assert(sizeof(VariableArrayStore) <= 184);

ArrayKey* ArrayKey::make(std::u16string_view text, uint32_t index) {
  // The units follow the key's 12 bytes: a key of up to 13 units takes a heap block of 48 bytes.
  static_assert(sizeof(ArrayKey) == 12 && offsetof(ArrayKey, name) + sizeof(Name) == sizeof(ArrayKey));
  if (text.size() >= UINT32_MAX) throw EOutOfMemoryError(u"ArrayKey::make()");
  // A short name is followed by zeros up to the head's length, so that its head is read in place.
  const size_t room = text.size() < kHeadUnits ? kHeadUnits - text.size() : 0;
  const size_t bytes = sizeof(ArrayKey) + (text.size() + room + 1) * sizeof(char16_t);
  // The heap's test hook refuses this request as it would a block asked of qzMalloc.
  void* place = qzRefuses(bytes) ? nullptr : ::operator new(bytes, std::nothrow);
  if (!place) throw EOutOfMemoryError(u"ArrayKey::make()");
  auto* key = ::new (place) ArrayKey();
  key->elementIndex = index;
  key->name.length = static_cast<uint32_t>(text.size());
  auto* units = const_cast<char16_t*>(key->name.units());
  std::copy(text.begin(), text.end(), units);
  std::fill_n(units + text.size(), room + 1, u'\0');
  return key;
}

namespace {

// The keys made or shared lately on this thread, by a hash of their name and element index, so
// that the next array given a key of the same name at the same index shares it. Each entry holds
// a reference to its key; an entry taken by another key gives its reference up. A few thousand
// bytes a thread, and at most kSharedKeys keys kept alive past their arrays.
class SharedKeys {
 public:
  static constexpr uint32_t kSharedKeys = 512;
  // Longer names are made for each array: hashing them costs as much as copying them.
  static constexpr size_t kLongestShared = 64;

  SharedKeys() = default;
  SharedKeys(const SharedKeys&) = delete;
  SharedKeys& operator=(const SharedKeys&) = delete;
  ~SharedKeys() {
    for (ArrayKey*& k : keys_)
      if (k) k->release();
    gone = true;
  }
  static uint32_t slot(std::u16string_view text, uint32_t index) noexcept {
    uint32_t h = 2166136261u ^ index;
    for (char16_t c : text) h = (h ^ c) * 16777619u;
    return (h ^ (h >> 15)) % kSharedKeys;
  }
  ArrayKey*& at(uint32_t slot) noexcept { return keys_[slot]; }
  // Set when the thread's table is gone (at its end): keys are then made for each array.
  static thread_local bool gone;

 private:
  ArrayKey* keys_[kSharedKeys] = {};
};

thread_local bool SharedKeys::gone = false;

}  // namespace

ArrayKey* ArrayKey::shared(std::u16string_view text, uint32_t index) {
  if (text.size() > SharedKeys::kLongestShared || SharedKeys::gone) return make(text, index);
  thread_local SharedKeys table;
  ArrayKey*& entry = table.at(SharedKeys::slot(text, index));
  if (entry && entry->elementIndex == index && entry->name.view() == text) return entry->share();
  ArrayKey* key = make(text, index);
  if (entry) entry->release();
  entry = key->share();
  return key;
}

// ---- Element storage ----

struct ElementPool::Block {
  Block* next;
  uint32_t capacity;
  // capacity places for elements follow.
  VariableStore* places() { return reinterpret_cast<VariableStore*>(this + 1); }
  size_t bytes() const { return sizeof(Block) + size_t(capacity) * sizeof(VariableStore); }
};

struct ElementPool::TextBlock {
  TextBlock* next;
  size_t bytes;  // the whole block, this header included
  char* room() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// Blocks of this size and more are asked to be backed by large pages: the millions of elements of
// one split text then cost a few hundred page faults rather than one for every 4 KiB they fill.
// They come from the heap all the same, so that memory the program freed before is used again.
constexpr size_t kLargePagesFrom = size_t(4) << 20;

// Large element blocks of the sizes arrays grow by, given back, are kept by their thread for the
// next array that asks for a block of the same size, up to kKeptBlockBytes in all: a program that
// builds and drops a long array again and again (an event function run for every page of a job)
// reuses pages it has touched instead of asking the system for new ones and faulting each page in
// again. The blocks go back to the heap when the thread ends.
constexpr size_t kKeepBlocksFrom = size_t(64) << 10;
constexpr size_t kKeptBlockBytes = size_t(32) << 20;

// Set when the thread's kept blocks are gone (at its end): an array freed after that frees its
// blocks at once. Trivially destructible, so it can be read until the thread is gone.
thread_local bool keptBlocksGone = false;

class KeptBlocks {
 public:
  KeptBlocks() = default;
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;
  ~KeptBlocks() {
    for (const Kept& k : kept_) {
#ifdef ORVANE_POOL_POISON
      ASAN_UNPOISON_MEMORY_REGION(k.block, k.bytes);
#endif
      ::operator delete(k.block);
    }
    keptBlocksGone = true;
  }
  // A kept block of exactly bytes, or null.
  void* take(size_t bytes) noexcept {
    for (size_t i = kept_.size(); i-- > 0;) {
      if (kept_[i].bytes != bytes) continue;
      void* block = kept_[i].block;
      kept_[i] = kept_.back();
      kept_.pop_back();
      total_ -= bytes;
#ifdef ORVANE_POOL_POISON
      ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
      return block;
    }
    return nullptr;
  }
  // Keeps block when there is room; false when the caller is to free it.
  bool keep(void* block, size_t bytes) noexcept {
    if (bytes < kKeepBlocksFrom || total_ + bytes > kKeptBlockBytes || kept_.size() >= kMaxKept) return false;
    kept_.push_back({block, bytes});  // within the reserved capacity: no allocation
    total_ += bytes;
#ifdef ORVANE_POOL_POISON
    ASAN_POISON_MEMORY_REGION(block, bytes);  // a use through a freed array is still caught
#endif
    return true;
  }
  bool ready() noexcept {
    if (kept_.capacity() >= kMaxKept) return true;
    try {
      kept_.reserve(kMaxKept);
    } catch (...) {
      return false;
    }
    return true;
  }

 private:
  struct Kept {
    void* block;
    size_t bytes;
  };
  static constexpr size_t kMaxKept = 64;
  std::vector<Kept> kept_;
  size_t total_ = 0;
};

KeptBlocks* keptBlocks() {
  if (keptBlocksGone) return nullptr;
  thread_local KeptBlocks kept;
  return &kept;
}

// A block of bytes, null when refused (for a reserved block, the heap's test hook refuses it as it
// would a qzMalloc request).
void* takeBlock(size_t bytes, bool reserved) noexcept {
  if (reserved && qzRefuses(bytes)) return nullptr;
  if (bytes >= kKeepBlocksFrom)
    if (KeptBlocks* kept = keptBlocks())
      if (void* block = kept->take(bytes)) return block;
  void* block = ::operator new(bytes, std::nothrow);
#ifdef MADV_HUGEPAGE
  if (block && bytes >= kLargePagesFrom) {
    // The whole pages inside the block; a hint: without large pages the block works all the same.
    const size_t page = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~uintptr_t(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~uintptr_t(page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  return block;
}

// Gives a block back; keep: an element block of a growth size, which may be kept for reuse.
void giveBlock(void* block, size_t bytes, bool keep) noexcept {
  if (keep && bytes >= kKeepBlocksFrom) {
    KeptBlocks* kept = keptBlocks();
    if (kept && kept->ready() && kept->keep(block, bytes)) return;
  }
  ::operator delete(block);
}

}  // namespace

ElementPool::~ElementPool() {
  while (blocks_) {
    Block* b = blocks_;
    blocks_ = b->next;
#ifdef ORVANE_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(b->places(), size_t(b->capacity) * sizeof(VariableStore));
#endif
    giveBlock(b, b->bytes(), true);
  }
  while (textBlocks_) {
    TextBlock* b = textBlocks_;
    textBlocks_ = b->next;
#ifdef ORVANE_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(b->room(), b->bytes - sizeof(TextBlock));
#endif
    giveBlock(b, b->bytes, false);
  }
}

void ElementPool::addBlock() {
  static_assert(sizeof(Block) % alignof(VariableStore) == 0);
  const uint32_t n = nextBlockSize_;
  const size_t bytes = sizeof(Block) + size_t(n) * sizeof(VariableStore);
  auto* b = static_cast<Block*>(takeBlock(bytes, false));
  if (!b) throw std::bad_alloc();
  if (nextBlockSize_ < kLargestBlock) nextBlockSize_ *= 2;
  b->next = blocks_;
  b->capacity = n;
  blocks_ = b;
  next_ = b->places();
  end_ = next_ + n;
  poison(next_, size_t(n) * sizeof(VariableStore));
}

void ElementPool::reserveText(size_t bytes) {
  static_assert(sizeof(TextBlock) % alignof(StrStoreW) == 0);
  if (size_t(textEnd_ - textNext_) >= bytes) return;
  auto* b = static_cast<TextBlock*>(takeBlock(sizeof(TextBlock) + bytes, true));
  if (!b) throw EOutOfMemoryError(u"ElementPool::reserveText()");
  b->next = textBlocks_;
  b->bytes = sizeof(TextBlock) + bytes;
  textBlocks_ = b;
  textNext_ = b->room();
  textEnd_ = textNext_ + bytes;
  poison(textNext_, bytes);
}

void ElementPool::destroy(VariableStore* element) noexcept {
  element->~VariableStore();
  void* place = element;
  *static_cast<void**>(place) = free_;
  free_ = place;
  poison(place, sizeof(VariableStore));
}

void* ElementPool::popFree() noexcept {
  void* place = free_;
  unpoison(place);
  free_ = *static_cast<void**>(place);
  return place;
}

void ElementPool::poison(void* place, size_t bytes) noexcept {
#ifdef ORVANE_POOL_POISON
  ASAN_POISON_MEMORY_REGION(place, bytes);
#else
  (void)place;
  (void)bytes;
#endif
}

void ElementPool::unpoison(void* place) noexcept {
#ifdef ORVANE_POOL_POISON
  ASAN_UNPOISON_MEMORY_REGION(place, sizeof(VariableStore));
#else
  (void)place;
#endif
}

void ElementPool::unpoisonBytes(void* place, size_t bytes) noexcept {
#ifdef ORVANE_POOL_POISON
  ASAN_UNPOISON_MEMORY_REGION(place, bytes);
#else
  (void)place;
  (void)bytes;
#endif
}

namespace {

// A copy of an array shares its keys.
ArrayKey* cloneKey(const ArrayKey* source) { return source->share(); }

std::u16string_view measured(const char16_t* key, uint32_t keyLength) {
  return std::u16string_view(key, keyLength ? keyLength : qzStrLen(key));
}

}  // namespace

// ---- Keys ----

bool VariableArrayStore::findKeyView(uint32_t* index, std::u16string_view key) const {
  if (!keyed_) return false;
  if (keyIndex_) return keyIndex_->find(key, index);
  const ArrayKey* k = findHead(key);
  if (!k) return false;
  if (index) *index = k->elementIndex;
  return true;
}

namespace {

// The first of count keys (null ones skipped) that is named key, whose head is wanted; null when
// none is.
const ArrayKey* firstNamed(const ArrayKey* const* keys, uint32_t count, std::u16string_view key,
                           const uint64_t (&wanted)[2]) {
  const auto length = static_cast<uint32_t>(key.size());
  if (length <= ArrayKey::kHeadUnits) {
    for (uint32_t i = 0; i < count; ++i)
      if (keys[i] && keys[i]->sameShortName(length, wanted)) return keys[i];
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const ArrayKey* k = keys[i];
    if (!k || k->name.length != length || k->headWord(0) != wanted[0] || k->headWord(1) != wanted[1]) continue;
    if (std::equal(key.begin() + ArrayKey::kHeadUnits, key.end(), k->name.units() + ArrayKey::kHeadUnits)) return k;
  }
  return nullptr;
}

}  // namespace

const ArrayKey* VariableArrayStore::findHead(std::u16string_view key) const {
  uint64_t wanted[2];
  ArrayKey::fillHead(wanted, key);
  return firstNamed(keyList(), keyCount_, key, wanted);
}

VariableStore* VariableArrayStore::keyedElement(std::u16string_view key) const {
  uint32_t index;
  return findKeyView(&index, key) ? elementAt(index) : nullptr;
}

VariableStore* VariableArrayStore::keyedElementSearched(const ArrayKeyProbe& probe, std::u16string_view key) const {
  if (moreKeys_ || repeatedNames_ || probe.length - 1 >= kHeadUnits) return keyedElement(key);
  for (uint32_t i = 0; i < keyCount_; ++i) {
    const ArrayKey* k = inlineKeys_[i];
    if (k->sameShortName(probe.length, probe.head)) {
      probe.position = i;
      return elementAt(k->elementIndex);
    }
  }
  return nullptr;
}

ArrayKeyProbe::ArrayKeyProbe(std::u16string_view key) : length(static_cast<uint32_t>(key.size())) {
  if (key.empty() || key.size() > kUnits) return;
  ArrayKey::fillHead(head, key);
}

void ArrayKey::fillHead(uint64_t (&out)[2], std::u16string_view text) noexcept {
  char16_t units[kHeadUnits] = {};
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kHeadUnits), units);
  std::memcpy(out, units, sizeof units);
}

void VariableArrayStore::pushKey(ArrayKey* key) {
  if (!moreKeys_ && keyCount_ < kInlineKeys) {
    inlineKeys_[keyCount_++] = key;
    return;
  }
  // The room the list has is keyRoomFor(keyCount_) or more: it grows only when that is full.
  if (!moreKeys_ || keyCount_ + 1 > keyRoomFor(keyCount_)) {
    const size_t bytes = size_t(keyRoomFor(keyCount_ + 1)) * sizeof(ArrayKey*);
    auto** block = static_cast<ArrayKey**>(qzRealloc(moreKeys_, bytes));
    if (!block) throw EOutOfMemoryError(u"VariableArrayStore::addKey(): no room for the list of keys");
    if (!moreKeys_) {
      // The array's own slots are out of use from here (see inlineKeys_).
      std::copy_n(inlineKeys_, keyCount_, block);
      std::fill_n(inlineKeys_, kInlineKeys, nullptr);
    }
    moreKeys_ = block;
  }
  moreKeys_[keyCount_++] = key;
}

void VariableArrayStore::popKey() noexcept {
  ArrayKey** list = moreKeys_ ? moreKeys_ : inlineKeys_;
  --keyCount_;
  list[keyCount_]->release();
  list[keyCount_] = nullptr;
}

void VariableArrayStore::clearKeys() noexcept {
  ArrayKey** list = moreKeys_ ? moreKeys_ : inlineKeys_;
  for (uint32_t i = 0; i < keyCount_; ++i) list[i]->release();
  qzFree(moreKeys_);
  moreKeys_ = nullptr;
  std::fill_n(inlineKeys_, kInlineKeys, nullptr);
  keyCount_ = 0;
  repeatedNames_ = false;
}

bool VariableArrayStore::findKey(uint32_t* index, const char16_t* key, uint32_t keyLength) const {
  if (!key) return false;
  return findKeyView(index, measured(key, keyLength));
}

bool VariableArrayStore::findKeyText(uint32_t* index, std::u16string_view key) const {
  return findKeyView(index, key);
}

uint32_t VariableArrayStore::getOrAddKey(const char16_t* key, uint32_t keyLength) {
  if (!key) throw Exception(u"2012052500");
  std::u16string_view k = measured(key, keyLength);
  uint32_t index;
  if (findKeyView(&index, k)) return index;
  return addKeyView(k, false);
}

uint32_t VariableArrayStore::getOrAddKeyText(std::u16string_view key) {
  uint32_t index;
  if (findKeyView(&index, key)) return index;
  return addKeyView(key, false);
}

uint32_t VariableArrayStore::addKey(const char16_t* key, uint32_t keyLength) {
  if (!key) throw Exception(u"2012052500");
  return addKeyView(measured(key, keyLength), true);
}

uint32_t VariableArrayStore::addKeyView(std::u16string_view key, bool mayRepeat) {
  if (holdsPieces()) makePiecesElements();
  if (length == UINT32_MAX) throw EOutOfMemoryError(u"VariableArrayStore::addKey(): array is full");
  const uint32_t index = length;
  // Records, whose keys recur, have few; the keys of a large map are mostly its own.
  auto* k = keyCount_ < kIndexFrom ? ArrayKey::shared(key, index) : ArrayKey::make(key, index);
  // A second key of a name already there is found by its index only (the name finds the first).
  const bool repeated = mayRepeat && findKeyView(nullptr, key);
  try {
    pushKey(k);
  } catch (...) {
    k->release();
    throw;
  }
  keyed_ = true;
  try {
    newElementAt(index, true);
  } catch (...) {
    // Without its element the key would name nothing: take it back out.
    popKey();
    throw;
  }
  if (repeated) repeatedNames_ = true;
  if (length <= index) length = index + 1;
  if (keyIndex_) {
    indexKey(*k);
  } else if (keyCount_ >= kIndexFrom) {
    rebuildKeyIndex();
  }
  return index;
}

void VariableArrayStore::indexKey(const ArrayKey& key) { keyIndex_->add(key); }

void VariableArrayStore::rebuildKeyIndex() {
  keyIndex_.reset();
  if (!keyed_ || keyCount_ < kIndexFrom) return;
  auto index = std::make_unique<KeyIndex>();
  index->reserve(keyCount_ * 2);
  keyIndex_ = std::move(index);
  for (uint32_t i = 0; i < keyCount_; ++i) indexKey(*keyList()[i]);
}

const ArrayKey* VariableArrayStore::findKeyOfElement(uint32_t elementIndex) const {
  if (!keyed_) return nullptr;
  for (uint32_t i = 0; i < keyCount_; ++i) {
    const ArrayKey* k = keyList()[i];
    if (k->elementIndex == elementIndex) return k;
  }
  return nullptr;
}

// ---- Elements ----

namespace {

// The arrays waiting to be destroyed by the outermost array destructor running on this thread;
// null while none runs. Nested arrays are taken out of their elements onto this list and
// destroyed one after another, so that destroying an array nested any number of levels deep uses
// no more stack than destroying a flat one.
thread_local std::vector<VariableArrayStore*>* pendingTeardown = nullptr;

// The array copies still to be filled by the outermost copy running on this thread (destination,
// source); null while none runs. An element that is an array is cloned as an empty array and
// filled from this list, so that copying a value of any nesting depth uses a fixed amount of
// stack.
thread_local std::vector<std::pair<VariableArrayStore*, const VariableArrayStore*>>* pendingCopies = nullptr;
// The elements of nested arrays the outermost copy running on this thread has made so far, and
// the most it may make.
thread_local uint64_t nestedCopied = 0;
thread_local uint64_t nestedCopyLimit = VariableArrayStore::kMaxNestedCopyElements;
// Every element that copies on this thread have made.
thread_local uint64_t elementsCopied = 0;

// Calls f with each element of array that is itself an array.
template <class F>
void forEachArrayElement(const VariableArrayStore& array, F&& f) {
  if (array.holdsPieces()) return;  // texts only
  array.forEachElement([&](const VariableStore& e) {
    if (e.type == VariableStore::typeArray && e.array) f(*e.array);
  });
}

// Refuses a copy of source that would make more elements of nested arrays than the limit, before
// any is made: the walk stops once the count passes the limit, so it costs no more than the
// copy it spares.
void checkNestedCopySize(const VariableArrayStore& source) {
  uint64_t total = 0;
  std::vector<const VariableArrayStore*> arrays;
  auto push = [&](const VariableArrayStore& a) { arrays.push_back(&a); };
  forEachArrayElement(source, push);
  while (!arrays.empty()) {
    const VariableArrayStore* a = arrays.back();
    arrays.pop_back();
    total += a->heldCount();
    if (total > nestedCopyLimit) throw EOutOfMemoryError(VariableArrayStore::kNestedCopyTooLarge);
    forEachArrayElement(*a, push);
  }
}

// Counts a nested array's elements before they are copied: a refused copy stops before making
// them, and the partly filled copy is freed as the refusal unwinds.
void countNestedCopy(uint32_t elements) {
  nestedCopied += elements;
  if (nestedCopied > nestedCopyLimit) throw EOutOfMemoryError(VariableArrayStore::kNestedCopyTooLarge);
}

// Makes copy, a new element, a copy of source; an array is made empty and left to the copy in
// progress.
void cloneInto(VariableStore& copy, const VariableStore& source) {
  if (source.type == VariableStore::typeArray && pendingCopies) {
    copy.setType(VariableStore::typeArray);
    pendingCopies->emplace_back(copy.array, source.array);
  } else {
    copy = source;
  }
}

}  // namespace

VariableArrayStore::~VariableArrayStore() {
  struct FreeChunks {
    VariableArrayStore* array;
    ~FreeChunks() {
      array->freeChunks();
      array->clearKeys();
    }
  } freeChunks{this};
  if (pendingTeardown) {
    tearDownElements(*pendingTeardown);
    return;
  }
  std::vector<VariableArrayStore*> list;
  pendingTeardown = &list;
  tearDownElements(list);
  while (!list.empty()) {
    VariableArrayStore* nested = list.back();
    list.pop_back();
    delete nested;  // its own nested arrays join the list
  }
  pendingTeardown = nullptr;
}

void VariableArrayStore::tearDownElements(std::vector<VariableArrayStore*>& list) noexcept {
  // One pass over the elements: the arrays among them go onto list, the rest are destroyed in
  // place. Their places are not kept, as the chunks and the pool are freed with this array; an
  // element with neither text nor payload has nothing to release.
  auto tearDown = [&list](VariableStore* e) {
    if (e->type == VariableStore::typeArray && e->array) {
      try {
        list.push_back(e->array);
        ArrayDeathWatch::notifyDestroyed(e->array);
        e->array = nullptr;
        e->type = VariableStore::typeUndefined;
      } catch (...) {
        // No room on the list: this array is destroyed with its element.
      }
    }
    // A text still inline in the array's own text room has nothing to release either.
    if (e->type > VariableStore::DATATYPE_100 || (e->text && !(e->textIsPooled() && e->text->textIsInline())))
      e->~VariableStore();
  };
  for (uint32_t c = 0; c < chunkCount(); ++c) {
    VariableStore* chunk = chunkAt(c);
    if (!chunk) continue;
    const uint32_t n = chunkPlaces(c);
    for (uint32_t i = 0; i < n; ++i) {
      VariableStore* e = chunk + i;
      if (e->type == kHole) continue;
      tearDown(e);
      e->text = nullptr;
      e->payload = nullptr;
      e->type = kHole;
    }
  }
  if (auto* far = sparse()) {
    for (auto& entry : *far) tearDown(entry.second);
    pool_->sparse.reset();
  }
  held_ = 0;
}

VariableStore* VariableArrayStore::makeChunk(uint32_t c) {
  if (c > moreChunkCount_) {
    // The table of chunks grows to twice what it was, or to c (at most 34 chunks).
    const uint32_t count = std::max(c, std::min(std::max(uint32_t(moreChunkCount_) * 2, 4u), chunkOf(kMaxIndex)));
    auto* table = static_cast<VariableStore**>(qzRefuses(count * sizeof(VariableStore*))
                                                   ? nullptr
                                                   : ::operator new(count * sizeof(VariableStore*), std::nothrow));
    if (!table) throw EOutOfMemoryError(u"VariableArrayStore: no room for the array's elements");
    std::fill_n(table, count, nullptr);
    if (moreChunkCount_) std::copy_n(moreChunks_, moreChunkCount_, table);
    ::operator delete(moreChunks_);
    moreChunks_ = table;
    moreChunkCount_ = static_cast<uint8_t>(count);
  }
  const uint32_t n = chunkPlaces(c);
  auto* chunk = static_cast<VariableStore*>(takeBlock(size_t(n) * sizeof(VariableStore), true));
  if (!chunk) throw EOutOfMemoryError(u"VariableArrayStore: no room for the array's elements");
  markHoles(chunk, n);
  if (c == 0) {
    chunk0_ = chunk;
    chunk0Owned_ = true;
  } else {
    moreChunks_[c - 1] = chunk;
  }
  return chunk;
}

void VariableArrayStore::freeChunks() noexcept {
  if (chunk0_ && chunk0Owned_) giveBlock(chunk0_, kFirstPlaces * sizeof(VariableStore), false);
  chunk0_ = nullptr;
  chunk0Owned_ = false;
  for (uint32_t c = 1; c <= moreChunkCount_; ++c)
    if (VariableStore* chunk = moreChunks_[c - 1]) giveBlock(chunk, size_t(chunkPlaces(c)) * sizeof(VariableStore), true);
  ::operator delete(moreChunks_);
  moreChunks_ = nullptr;
  moreChunkCount_ = 0;
}

uint32_t VariableArrayStore::placesHeld() const noexcept {
  uint32_t n = 0;
  for (uint32_t c = 0; c < chunkCount(); ++c)
    if (chunkAt(c)) n += chunkPlaces(c);
  return n;
}

void VariableArrayStore::destroyElements() noexcept {
  if (pool_) pool_->pieces.reset();
  for (uint32_t c = 0; c < chunkCount(); ++c) {
    VariableStore* chunk = chunkAt(c);
    if (!chunk) continue;
    const uint32_t n = chunkPlaces(c);
    for (uint32_t i = 0; i < n; ++i)
      if (chunk[i].type != kHole) unplace(chunk + i);
  }
  if (auto* far = sparse()) {
    for (auto& entry : *far) pool_->destroy(entry.second);
    pool_->sparse.reset();
  }
  held_ = 0;
}

VariableStore* VariableArrayStore::elementBeyond(uint32_t index) const {
  if (holdsPieces()) {
    makePiecesElements();
    return storedElementAt(index);
  }
  return sparseAt(index);
}

void VariableArrayStore::holdPieces(std::unique_ptr<TextPieces> pieces) {
  if (!pieces || pieces->size() == 0) return;
  pool().pieces = std::move(pieces);
  length = pool_->pieces->size();
  held_ = length;
}

const VariableStore* VariableArrayStore::valueAt(uint32_t index, VariableStore& scratch) const {
  if (!holdsPieces()) return elementAt(index);
  if (index >= length) return nullptr;
  std::u16string buffer;
  scratch.setUnicodeStringValue(pool_->pieces->copyPiece(index, buffer));
  return &scratch;
}

void VariableArrayStore::makePiecesElements() const {
  // Made in a fresh array and swapped in at the end: a refusal part way leaves this one as it was.
  const TextPieces& pieces = *pool_->pieces;
  const uint32_t n = pieces.size();
  size_t textBytes = 0;
  for (uint32_t i = 0; i < n; ++i) textBytes += textRoomBytes(pieces.pieceLength(i));
  VariableArrayStore fresh{NoFirstPlaces{}};
  fresh.reserveTextElements(n, textBytes);
  std::u16string buffer;
  for (uint32_t i = 0; i < n; ++i) fresh.newTextElementAt(i, pieces.copyPiece(i, buffer));
  // The pieces go with the fresh array, which takes this one's empty places along.
  const_cast<VariableArrayStore*>(this)->swapContents(fresh);
}

VariableStore* VariableArrayStore::sparseAt(uint32_t index) const {
  auto* far = sparse();
  if (!far) return nullptr;
  auto it = far->find(index);
  return it == far->end() ? nullptr : it->second;
}

VariableStore* VariableArrayStore::newElementAt(uint32_t index, bool allowGrow) {
  if (holdsPieces()) makePiecesElements();
  if (index > kMaxIndex) {
    // Worded as the refusal of a table of that many places.
    std::u16string m = u"PointerArrayManagerT<T>::updateArrayLength(): failed to allocate memory, expandto: ";
    const std::string digits = std::to_string((uint64_t(index) + 1 + 10) * 3 / 2);
    m.append(digits.begin(), digits.end());
    throw EOutOfMemoryError(m);
  }
  VariableStore* place = placeOf(index);
  if (place && place->type != kHole) {
    // In place of the element there: the same address, a new undefined value.
    unplace(place);
    place->type = VariableStore::typeUndefined;
    return place;
  }
  if (auto* far = sparse()) {
    auto it = far->find(index);
    if (it != far->end()) {
      VariableStore* element = pool_->make();
      pool_->destroy(it->second);
      it->second = element;
      return element;
    }
  }
  if (!place) {
    if (!allowGrow) return nullptr;
    // In the chunks while the index stays within twice the number of elements (plus a few):
    // appending and filling from the front use them, a far index makes no places for the holes.
    if (uint64_t(index) < 2 * (uint64_t(held_) + 16)) {
      const uint32_t c = chunkOf(index);
      place = makeChunk(c) + (index - chunkStart(c));
    } else {
      ElementPool& p = pool();
      if (!p.sparse) p.sparse = std::make_unique<std::unordered_map<uint32_t, VariableStore*>>();
      VariableStore* element = p.make();
      try {
        p.sparse->emplace(index, element);
      } catch (...) {
        p.destroy(element);
        if (p.sparse->empty()) p.sparse.reset();
        throw;
      }
      ++held_;
      return element;
    }
  }
  place->type = VariableStore::typeUndefined;
  ++held_;
  return place;
}

void VariableArrayStore::reserveSlots(uint32_t count) {
  if (holdsPieces()) makePiecesElements();
  if (count > kMaxIndex + 1) count = kMaxIndex + 1;
  if (count == 0) return;
  for (uint32_t c = 0, last = chunkOf(count - 1); c <= last; ++c)
    if (!chunkAt(c)) makeChunk(c);
}

void VariableArrayStore::reserveTextElements(uint32_t count, size_t textBytes) {
  reserveSlots(count);
  if (textBytes) pool().reserveText(textBytes);
}

VariableStore* VariableArrayStore::newTextElementAt(uint32_t index, std::u16string_view text) {
  if (holdsPieces()) makePiecesElements();
  const size_t bytes = textRoomBytes(text.size());
  void* place = bytes && pool_ ? pool_->takeText(bytes) : nullptr;
  VariableStore* element = newElementAt(index, true);
  if (length <= index) length = index + 1;
  if (!place) {
    element->setUnicodeStringValue(text);
    return element;
  }
  // Laid out as StrStoreW::newWithText lays out a store, its units right after it, so that every
  // operation of the store takes the text as inline (a text that grows moves to a block of its
  // own, a move copies it).
  element->adoptPooledText(StrStoreW::makeWithTextAt(place, text));
  return element;
}

bool VariableArrayStore::removeElementAt(uint32_t index) {
  if (holdsPieces()) makePiecesElements();
  VariableStore* place = placeOf(index);
  if (place && place->type != kHole) {
    unplace(place);
  } else {
    auto* far = sparse();
    if (!far) return false;
    auto it = far->find(index);
    if (it == far->end()) return false;
    VariableStore* old = it->second;
    far->erase(it);
    if (far->empty()) pool_->sparse.reset();
    pool_->destroy(old);
  }
  --held_;
  return true;
}

void VariableArrayStore::copyFrom(const VariableArrayStore& source) {
  if (&source == this) return;
  if (pendingCopies) {
    countNestedCopy(source.held_);
    copyLevelFrom(source);
    return;
  }
  // The copy is made in a fresh array and moved in at the end: the source may hold this array
  // (an element assigned a value that contains it), and must be read as it was before.
  checkNestedCopySize(source);
  // Swapped in below: its elements must not be made in its own room, which goes with it.
  VariableArrayStore fresh{NoFirstPlaces{}};
  std::vector<std::pair<VariableArrayStore*, const VariableArrayStore*>> list;
  struct Reset {
    ~Reset() { pendingCopies = nullptr; }
  } reset;
  pendingCopies = &list;
  nestedCopied = 0;
  fresh.copyLevelFrom(source);
  while (!list.empty()) {
    auto [to, from] = list.back();
    list.pop_back();
    countNestedCopy(from->held_);
    to->copyLevelFrom(*from);
  }
  pendingCopies = nullptr;
  swapContents(fresh);
}

uint64_t VariableArrayStore::elementsCopiedOnThisThread() { return elementsCopied; }

void VariableArrayStore::setNestedCopyLimitForTesting(uint64_t limit) {
  nestedCopyLimit = limit ? limit : kMaxNestedCopyElements;
}

void VariableArrayStore::swapContents(VariableArrayStore& other) noexcept {
  // A first chunk in an array's own room stays with the elements made there: the other array
  // destroys them and leaves the room to its owner (see freeChunks).
  std::swap(chunk0_, other.chunk0_);
  std::swap(chunk0Owned_, other.chunk0Owned_);
  std::swap(moreChunks_, other.moreChunks_);
  std::swap(moreChunkCount_, other.moreChunkCount_);
  std::swap(pool_, other.pool_);
  std::swap(keyed_, other.keyed_);
  std::swap(keyCount_, other.keyCount_);
  std::swap(inlineKeys_, other.inlineKeys_);
  std::swap(moreKeys_, other.moreKeys_);
  std::swap(repeatedNames_, other.repeatedNames_);
  std::swap(length, other.length);
  std::swap(held_, other.held_);
  std::swap(keyIndex_, other.keyIndex_);
}

void VariableArrayStore::copyLevelFrom(const VariableArrayStore& source) {
  // The chunks the source has elements in, and no others: copies of copies do not grow.
  destroyElements();
  if (source.holdsPieces()) {
    // The pieces of a split text are copied as pieces.
    pool().pieces = source.pool_->pieces->clone();
    held_ = source.held_;
    elementsCopied += source.held_;
  }
  for (uint32_t c = 0; c < source.chunkCount(); ++c) {
    const VariableStore* from = source.chunkAt(c);
    if (!from) continue;
    const uint32_t n = chunkPlaces(c);
    VariableStore* to = chunkAt(c);
    for (uint32_t i = 0; i < n; ++i) {
      if (from[i].type == kHole) continue;
      if (!to) to = makeChunk(c);
      VariableStore* copy = to + i;
      copy->type = VariableStore::typeUndefined;  // destroyed with this array should the copy fail
      ++held_;
      ++elementsCopied;
      cloneInto(*copy, from[i]);
    }
  }
  if (auto* from = source.sparse()) {
    auto copy = std::make_unique<std::unordered_map<uint32_t, VariableStore*>>();
    copy->reserve(from->size());
    pool().sparse = std::move(copy);
    for (const auto& entry : *from) {
      VariableStore* element = pool_->make();
      try {
        pool_->sparse->emplace(entry.first, element);
      } catch (...) {
        pool_->destroy(element);
        throw;
      }
      ++held_;
      ++elementsCopied;
      cloneInto(*element, *entry.second);
    }
  }
  length = source.length;
  keyIndex_.reset();
  keyed_ = false;
  clearKeys();
  if (source.keyed_) {
    // A record's few keys in the array's own slots, more in a list of the room they take.
    const uint32_t n = source.keyCount_;
    if (n > kInlineKeys) {
      moreKeys_ = static_cast<ArrayKey**>(qzMalloc(size_t(keyRoomFor(n)) * sizeof(ArrayKey*)));
      if (!moreKeys_) throw EOutOfMemoryError(u"VariableArrayStore: no room for the list of keys");
    }
    ArrayKey** list = moreKeys_ ? moreKeys_ : inlineKeys_;
    for (uint32_t i = 0; i < n; ++i) list[i] = cloneKey(source.keyList()[i]);
    keyCount_ = n;
    repeatedNames_ = source.repeatedNames_;
    keyed_ = true;
  }
  rebuildKeyIndex();
}

VariableStore* VariableStore::getElementAt(int64_t index) {
  if (index < 0 || index >= int64_t(UINT32_MAX)) return nullptr;
  if (type != typeArray) setType(typeArray);
  auto i = static_cast<uint32_t>(index);
  if (VariableStore* existing = array->elementAt(i)) return existing;
  if (VariableStore* placed = array->newElementInPlace(i)) return placed;
  VariableStore* element = array->newElementAt(i, true);
  if (array->length <= i) array->length = i + 1;
  return element;
}

VariableStore* VariableStore::getElementByKey(const VariableStore& key, bool allowEmptyKey) {
  if (type != typeArray) setType(typeArray);
  if (key.type != typeString) return nullptr;
  std::u16string_view k = key.stringView();
  if (k.empty() && !allowEmptyKey) return nullptr;
  uint32_t index = key.text ? array->getOrAddKeyText(*key.text) : array->getOrAddKey(u"", 0);
  return array->elementAt(index);
}

int VariableStore::findElementIn(std::u16string_view value, uint32_t from, bool caseSensitive) const {
  if (type != typeArray || array->length == 0) return -1;
  for (uint32_t i = from; i < array->length; ++i) {
    const VariableStore* e = array->elementAt(i);
    std::u16string scratch;
    std::u16string_view t;
    if (!e || !comparableText(*e, scratch, t)) continue;
    if (caseSensitive ? t == value : equalsNoCase(t, value)) return static_cast<int>(i);
  }
  return -1;
}

int VariableStore::findElement(const char16_t* value, uint32_t from, bool caseSensitive) const {
  return guardedCall(u"2011041203: ", [&]() -> int {
    if (!value) return -1;
    return findElementIn(std::u16string_view(value), from, caseSensitive);
  });
}

int VariableStore::findElementText(std::u16string_view value, uint32_t from, bool caseSensitive) const {
  return guardedCall(u"2013010900: ", [&]() -> int { return findElementIn(value, from, caseSensitive); });
}

namespace {

void trimText(StrStoreW& t, bool (*isSpace)(char16_t)) {
  std::u16string_view v = t.view();
  size_t b = 0, e = v.size();
  while (b < e && isSpace(v[b])) ++b;
  while (e > b && isSpace(v[e - 1])) --e;
  if (b == 0 && e == v.size()) return;
  std::u16string kept(v.substr(b, e - b));
  t.setStringAndStringLength(kept.c_str(), static_cast<int>(kept.size()));
}

}  // namespace

void VariableStore::trimElements(int mode) {
  if (type != typeArray || (mode != 1 && mode != 2)) return;
  trimStringElements(mode);
}

void VariableStore::trimStringElements(int mode) {
  bool (*isSpace)(char16_t) = mode == 2 ? isAsciiTrimSpace : isWideSpace;
  // Nested arrays wait on a list rather than on the call stack: any nesting depth is trimmed.
  std::vector<VariableArrayStore*> waiting{array};
  while (!waiting.empty()) {
    VariableArrayStore* a = waiting.back();
    waiting.pop_back();
    for (uint32_t i = 0; i < a->length; ++i) {
      VariableStore* e = a->elementAt(i);
      if (!e) continue;
      if (e->type == typeString) {
        if (e->text) trimText(*e->ownText(), isSpace);
      } else if (e->type == typeArray) {
        waiting.push_back(e->array);
      }
    }
  }
}

StrStoreW& VariableStore::joinToText(StrStoreW& out, unsigned flags) const {
  if (!(flags & joinAppend)) out.setStringAndStringLength(u"", 0);
  uint32_t n = 0, count = 0, start = 0;
  if (isSet()) {
    n = count = static_cast<uint32_t>(set->size());
  } else if (type == typeArray) {
    n = count = array->length;
    if ((flags & joinSkipFirst) && n > 0) {
      count = n - 1;
      start = 1;
    }
  } else {
    return out;
  }
  const bool lastWord = (flags & (joinAnd | joinOr)) != 0;
  auto writeItem = [&](uint32_t p, const char16_t* t) {
    if (p == n - 1 && lastWord && count >= 2) out += (flags & joinAnd) ? u"and " : u"or ";
    if (flags & joinJsonStrings) {
      out.appendJsonString(t);
    } else {
      if (!(flags & joinNoQuotes)) out += u"\"";
      out.append(t);
      if (!(flags & joinNoQuotes)) out += u"\"";
    }
    if (p + 1 < n) out += (count == 2 && p == n - 2 && lastWord) ? u" " : u", ";
  };
  if (isSet()) {
    uint32_t p = 0;
    for (const std::u16string& m : set->members) writeItem(p++, m.c_str());
  } else {
    for (uint32_t p = start; p < n; ++p) {
      const VariableStore* e = array->elementAt(p);
      if (e && e->type == typeString) writeItem(p, e->text ? e->text->c_str() : u"");
    }
  }
  return out;
}

StrStoreW& VariableStore::appendDisplayText(StrStoreW& out) const {
  switch (type) {
    case typeString:
      out += u"'";
      appendView(out, stringView());
      out += u"'";
      break;
    case typeInteger: appendAscii(out, intText(intValue)); break;
    case typeFloat: appendAscii(out, fixedText(floatValue, 2)); break;
    case typeNodePointer: out += u"(nodeptr)"; break;
    case typeArray: out += u"(array)"; break;
    case typeLocation: out += u"(location)"; break;
    default: out += u"(undefined)"; break;
  }
  return out;
}
