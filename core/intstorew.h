// IntStoreW: a growable array of 32-bit signed integers with bounds-checked element access.
// Growth takes half the block again (three spare entries at least), so a long run of adds copies
// each value a few times only; copies are exact; assignment never gives memory back.
#pragma once

#include <cstdint>

#include "core/exceptions.h"

class IntStoreW {
 public:
  int32_t* items = nullptr;  // the block; null while the array has no storage
  uint32_t count = 0;        // entries in use
  uint32_t allocated = 0;    // entries the block holds

  IntStoreW() = default;
  IntStoreW(int n, int value);  // n entries equal to value; n <= 0 gives an empty array
  IntStoreW(const IntStoreW& other);
  IntStoreW(IntStoreW&& other) noexcept;
  ~IntStoreW();

  IntStoreW& operator=(const IntStoreW& source);
  IntStoreW& operator=(IntStoreW&& source) noexcept;

  // Raises "int &IntStoreW::operator[]: bad index" for index >= count.
  int32_t& operator[](unsigned index);
  const int32_t& operator[](unsigned index) const;

  void add(int32_t value);
  // Makes count at least n, filling new entries with fill (0 or -1); never shrinks.
  void ensureCount(unsigned n, int32_t fill);
  // Stores value at index; a gap below it is filled with -1.
  void setAt(unsigned index, int32_t value);
  void clear() { count = 0; }
  // Reallocates the block to exactly n entries.
  void qzrealloc_exact_aux(unsigned n);

 private:
  // Grows the block to hold at least n entries: n + 3, or half as much again as it holds.
  void growFor(uint64_t n);

 public:

  static bool equals(const IntStoreW& a, const IntStoreW& b);
  bool allSame() const;
};
