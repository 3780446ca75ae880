#include "core/intstorew.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/qzalloc.h"

static const char16_t kAllocFailed[] = u"IntStoreW::qzrealloc_exact_aux(): can't allocate memory";

void IntStoreW::qzrealloc_exact_aux(unsigned n) {
  auto* block = static_cast<int32_t*>(qzRealloc(items, size_t(n) * sizeof(int32_t)));
  if (!block && n != 0) throw Exception(kAllocFailed);  // old block, allocated and values stay
  items = block;
  allocated = n;
  if (count > allocated) count = allocated;
}

void IntStoreW::growFor(uint64_t n) {
  const uint64_t want = std::max<uint64_t>(n + 3, uint64_t(allocated) + allocated / 2);
  constexpr uint64_t kMaxEntries = UINT32_MAX / sizeof(int32_t);
  if (n > kMaxEntries) throw EOutOfMemoryError(kAllocFailed);
  qzrealloc_exact_aux(static_cast<unsigned>(std::min(want, kMaxEntries)));
}

IntStoreW::IntStoreW(int n, int value) {
  if (n <= 0) return;
  size_t want = size_t(n) + 3;
  auto* block = static_cast<int32_t*>(qzMalloc(want * sizeof(int32_t)));
  if (!block) throw Exception(kAllocFailed);
  items = block;
  allocated = static_cast<uint32_t>(want);
  for (int i = 0; i < n; ++i) items[i] = value;
  count = static_cast<uint32_t>(n);
}

IntStoreW::IntStoreW(const IntStoreW& other) : count(other.count) {
  if (count == 0) return;
  auto* block = static_cast<int32_t*>(qzMalloc(size_t(count) * sizeof(int32_t)));
  if (!block) {
    count = 0;
    throw EOutOfMemoryError(u"IntStoreW::IntStoreW(const IntStoreW &)");
  }
  items = block;
  std::memcpy(items, other.items, size_t(count) * sizeof(int32_t));
  allocated = count;
}

IntStoreW::IntStoreW(IntStoreW&& other) noexcept
    : items(std::exchange(other.items, nullptr)),
      count(std::exchange(other.count, 0)),
      allocated(std::exchange(other.allocated, 0)) {}

IntStoreW::~IntStoreW() { qzFree(items); }

IntStoreW& IntStoreW::operator=(const IntStoreW& source) {
  if (&source == this) return *this;
  if (allocated < source.allocated) {
    // Grow first, so that a refusal leaves the old block, count and values intact.
    qzrealloc_exact_aux(source.allocated);
  }
  count = source.count;
  if (count) std::memcpy(items, source.items, size_t(count) * sizeof(int32_t));
  return *this;
}

IntStoreW& IntStoreW::operator=(IntStoreW&& source) noexcept {
  if (&source == this) return *this;
  qzFree(items);
  items = std::exchange(source.items, nullptr);
  count = std::exchange(source.count, 0);
  allocated = std::exchange(source.allocated, 0);
  return *this;
}

int32_t& IntStoreW::operator[](unsigned index) {
  if (index >= count) throw Exception(u"int &IntStoreW::operator[]: bad index");
  return items[index];
}

const int32_t& IntStoreW::operator[](unsigned index) const {
  if (index >= count) throw Exception(u"int &IntStoreW::operator[]: bad index");
  return items[index];
}

void IntStoreW::add(int32_t value) {
  if (allocated <= count) growFor(uint64_t(count) + 1);
  items[count++] = value;
}

void IntStoreW::ensureCount(unsigned n, int32_t fill) {
  if (allocated < n) growFor(n);
  if (count < n) {
    for (unsigned i = count; i < n; ++i) items[i] = fill;
    count = n;
  }
}

void IntStoreW::setAt(unsigned index, int32_t value) {
  if (count <= index) {
    if (index == UINT32_MAX) throw EOutOfMemoryError(kAllocFailed);
    ensureCount(index + 1, -1);
  }
  items[index] = value;
}

bool IntStoreW::equals(const IntStoreW& a, const IntStoreW& b) {
  if (a.count != b.count) return false;
  if (&a == &b || a.count == 0) return true;
  return std::memcmp(a.items, b.items, size_t(a.count) * sizeof(int32_t)) == 0;
}

bool IntStoreW::allSame() const {
  if (count == 0) return false;
  for (uint32_t i = 1; i < count; ++i)
    if (items[i] != items[0]) return false;
  return true;
}
