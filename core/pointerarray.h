// PointerArrayManagerT<T>: the program's growable array of pointers to objects of one type,
// owning its items by default (destroying them on clear, overwrite, removal and destruction) or
// borrowing them. Count mode keeps a dense list of `inarray` items; indexed mode (entered by
// setAt) is a sparse table addressed by slot. Sorted insertion and search use a caller's
// comparison function. A failed growth leaves the array as it was and raises an Exception that
// names the operation.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/exceptions.h"
#include "core/qzalloc.h"

// How an owned element is destroyed. The default deletes it; an element type that needs more
// (or less) specialises this.
template <class T>
struct PointerArrayElementTraits {
  static void destroy(T* item) { delete item; }
};

template <class T>
class PointerArrayManagerT {
 public:
  using CompareFn = int (*)(const T* a, const T* b);  // a: new item or key; b: element
  using CloneFn = T* (*)(const T* source);

  T** items = nullptr;       // slot array; null while there are no slots
  uint32_t allocated = 0;    // number of slots
  bool indexedMode = false;  // set by setAt, cleared by clear
  bool ownsItems = true;     // destroy items on release, clear, overwrite and removal
  uint32_t inarray = 0;      // number of items in count mode (slots 0 .. inarray-1)

  PointerArrayManagerT() = default;
  explicit PointerArrayManagerT(bool owns) : ownsItems(owns) {}
  PointerArrayManagerT(const PointerArrayManagerT&) = delete;
  PointerArrayManagerT& operator=(const PointerArrayManagerT&) = delete;
  PointerArrayManagerT(PointerArrayManagerT&& o) noexcept { swapWith(o); }
  PointerArrayManagerT& operator=(PointerArrayManagerT&& o) noexcept {
    if (this != &o) {
      releaseAll();
      items = nullptr;
      allocated = inarray = 0;
      indexedMode = false;
      ownsItems = true;
      swapWith(o);
    }
    return *this;
  }
  ~PointerArrayManagerT() { releaseAll(); }

  // Makes room for at least expandto slots: the slot count becomes (expandto + 10) * 1.5.
  void updateArrayLength(uint32_t expandto) {
    guardedCall(u"20120817124: ", [&] { growTo(expandto); });
  }

  // Makes room for at least n slots, exactly n when it grows: for a caller that knows how many it
  // is about to store. A refused growth raises as updateArrayLength does.
  void reserveExactly(uint32_t n) {
    guardedCall(u"20120817124: ", [&] { growExactly(n); });
  }

  bool shrinkArrayLength() {
    if (indexedMode) return false;
    if (allocated < inarray)
      throw Exception(u"PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
    if (allocated == inarray) return false;
    if (inarray == 0) {
      qzFree(items);
      items = nullptr;
      allocated = 0;
      return true;
    }
    auto** block = static_cast<T**>(qzRealloc(items, size_t(inarray) * sizeof(T*)));
    if (!block) {
      // The old block is still valid and holds every item: keep it rather than losing them.
      throw EOutOfMemoryError(u"PointerArrayManagerT<T>::shrinkArrayLength()");
    }
    items = block;
    allocated = inarray;
    return true;
  }

  // Appends (no comparison) or inserts in sorted position; returns the index, or -1 when a null
  // item was given with a comparison function.
  int add(T* item, CompareFn compare = nullptr) {
    if (inarray == allocated) updateArrayLength(inarray + 10);
    if (!compare) {
      items[inarray] = item;
      return static_cast<int>(inarray++);
    }
    int idx = findInsertIndex(item, compare);
    if (idx == -1) return -1;
    updateArrayLength(inarray + 1);
    std::memmove(items + idx + 1, items + idx, size_t(inarray - idx) * sizeof(T*));
    ++inarray;
    items[idx] = item;
    return idx;
  }

  // Appends like add(item) without a comparison, but grows the slot array in doubling steps from
  // two slots, for the many arrays that stay short (a node's children, a text block's lines).
  // A refused growth raises the same error as updateArrayLength and leaves the array as it was.
  int addCompact(T* item) {
    if (inarray == allocated) guardedCall(u"20120817124: ", [&] { growCompact(); });
    items[inarray] = item;
    return static_cast<int>(inarray++);
  }

  // Binary search for the insertion index of item; -1 for a null item, 0 on an empty array.
  int findInsertIndex(const T* item, CompareFn compare) const {
    return guardedCall(u"20120817123: ", [&]() -> int {
      if (!item) return -1;
      if (inarray == 0) return 0;
      int32_t n = static_cast<int32_t>(inarray);
      int32_t lo = 0, hi = n, mid = n / 2;
      for (;;) {
        int c = compare(item, items[mid]);
        if (c == 0) return mid;
        if (c < 0) {
          if (mid == 0) return 0;
          hi = mid - 1;
          int32_t next = (lo + hi) / 2;
          if (next == mid) return mid;
          mid = next;
        } else {
          if (mid == n - 1) return n;
          lo = mid + 1;
          int32_t next = (lo + hi) / 2;
          if (next == mid) return mid + 1;
          mid = next;
        }
      }
    });
  }

  static constexpr int kNotFound = -1000000001;

  // Index of an element equal to key, or kNotFound.
  int findSorted(const void* key, CompareFn compare) const {
    return guardedCall(u"20120817128: ", [&]() -> int {
      const T* k = static_cast<const T*>(key);
      int idx = findInsertIndex(k, compare);
      if (idx < 0 || static_cast<uint32_t>(idx) >= inarray) return kNotFound;
      return compare(k, items[idx]) == 0 ? idx : kNotFound;
    });
  }

  // Stores item at a slot (indexed mode unless flags has bit 1); grows when grow is set.
  bool setAt(T* item, uint32_t index, bool grow, int flags = 0) {
    return guardedCall(u"20120817129: ", [&]() -> bool {
      if (!(flags & 1)) indexedMode = true;
      if (index >= allocated && !grow) return false;
      if (index >= allocated) updateArrayLength(index + 1);
      T* old = items[index];
      if (ownsItems && old && old != item) PointerArrayElementTraits<T>::destroy(old);
      items[index] = item;
      return true;
    });
  }

  // Removes the item at index (count mode positions), moving the tail down.
  bool removeAt(uint32_t index) {
    if (index >= inarray) return false;
    if (ownsItems && items[index]) PointerArrayElementTraits<T>::destroy(items[index]);
    std::memmove(items + index, items + index + 1, size_t(inarray - index - 1) * sizeof(T*));
    --inarray;
    items[inarray] = nullptr;
    return true;
  }

  // Stores item in the first free slot and answers its index: in indexed mode the lowest empty
  // slot (or the next new one), in count mode the slot after the items.
  uint32_t addInFirstFreeSlot(T* item) {
    if (indexedMode) {
      uint32_t index = 0;
      while (index < allocated && items[index]) ++index;
      setAt(item, index, true);
      return index;
    }
    if (inarray == allocated) updateArrayLength(inarray + 10);
    items[inarray] = item;
    return inarray++;
  }

  // Removes every item (destroying owned ones); the slots stay.
  void clear() {
    guardedCall(u"20120817121: ", [&] {
      if (items) {
        uint32_t n = indexedMode ? allocated : inarray;
        for (uint32_t i = 0; i < n; ++i) {
          if (ownsItems && items[i]) {
            T* p = items[i];
            items[i] = nullptr;
            PointerArrayElementTraits<T>::destroy(p);
          }
          items[i] = nullptr;
        }
      }
      indexedMode = false;
      inarray = 0;
    });
  }

  // Replaces this array's contents with other's. With a clone function each item is cloned and
  // this array takes other's ownership flag; without one the items are shared, and this array
  // borrows them, so that no item ever has two owners.
  void copyFrom(const PointerArrayManagerT& other, CloneFn clone = nullptr, uint32_t maxCount = 0) {
    if (&other == this) return;
    guardedCall(u"20120817126: ", [&] {
      uint32_t n = other.indexedMode ? other.allocated : other.inarray;
      if (maxCount != 0 && maxCount < n) n = maxCount;
      updateArrayLength(n);  // before anything changes: a refusal keeps this array intact
      clear();
      inarray = other.inarray;
      if (inarray > n) inarray = n;
      ownsItems = clone ? other.ownsItems : false;
      indexedMode = other.indexedMode;
      for (uint32_t i = 0; i < allocated; ++i) {
        if (i < n && other.items[i])
          items[i] = clone ? clone(other.items[i]) : other.items[i];
        else
          items[i] = nullptr;
      }
    });
  }

  // Convenience for loops: the item count in count mode.
  uint32_t size() const { return inarray; }
  T* at(uint32_t i) const { return i < allocated ? items[i] : nullptr; }

 private:
  void growTo(uint32_t expandto) {
    if (allocated >= expandto) return;
    uint64_t n64 = (uint64_t(expandto) + 10) * 3 / 2;
    if (n64 > UINT32_MAX / sizeof(T*)) failGrowth(n64);
    auto n = static_cast<uint32_t>(n64);
    auto** block = static_cast<T**>(qzRealloc(items, size_t(n) * sizeof(T*)));
    if (!block) failGrowth(n);
    std::memset(block + allocated, 0, size_t(n - allocated) * sizeof(T*));
    items = block;
    allocated = n;
  }

  void growExactly(uint32_t n) {
    if (allocated >= n) return;
    if (uint64_t(n) > UINT32_MAX / sizeof(T*)) failGrowth(n);
    auto** block = static_cast<T**>(qzRealloc(items, size_t(n) * sizeof(T*)));
    if (!block) failGrowth(n);
    std::memset(block + allocated, 0, size_t(n - allocated) * sizeof(T*));
    items = block;
    allocated = n;
  }

  void growCompact() {
    uint64_t n64 = allocated < 2 ? 2 : uint64_t(allocated) * 2;
    if (n64 > UINT32_MAX / sizeof(T*)) failGrowth(n64);
    auto n = static_cast<uint32_t>(n64);
    auto** block = static_cast<T**>(qzRealloc(items, size_t(n) * sizeof(T*)));
    if (!block) failGrowth(n);
    std::memset(block + allocated, 0, size_t(n - allocated) * sizeof(T*));
    items = block;
    allocated = n;
  }

  [[noreturn]] static void failGrowth(uint64_t n) {
    // The array keeps its slots and items; only the request is refused.
    std::u16string m = u"PointerArrayManagerT<T>::updateArrayLength(): failed to allocate memory, expandto: ";
    std::string digits = std::to_string(n);
    m.append(digits.begin(), digits.end());
    throw EOutOfMemoryError(m);
  }

  void releaseAll() noexcept {
    if (!items) return;
    uint32_t n = indexedMode ? allocated : inarray;
    if (ownsItems)
      for (uint32_t i = 0; i < n; ++i)
        if (items[i]) PointerArrayElementTraits<T>::destroy(items[i]);
    qzFree(items);
  }

  void swapWith(PointerArrayManagerT& o) noexcept {
    std::swap(items, o.items);
    std::swap(allocated, o.allocated);
    std::swap(indexedMode, o.indexedMode);
    std::swap(ownsItems, o.ownsItems);
    std::swap(inarray, o.inarray);
  }
};
