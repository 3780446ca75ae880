#include "core/strstorew.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <new>

#include "core/ansicodepage.h"
#include "core/qzalloc.h"

namespace {
const char16_t kEmpty[1] = {0};
constexpr uint32_t kDefaultCapacity = 32;
constexpr uint32_t kReleaseAbove = 2048;       // a block larger than this is given back...
constexpr uint32_t kReleaseShortText = 126;    // ...when the new text has at most this many units
constexpr uint32_t kReleasedCapacity = 1024;   // ...and shrinks to this
constexpr size_t kMaxUnits = std::numeric_limits<uint32_t>::max() - 1;

// Slack added when appending, by the length before appending.
uint32_t appendSlack(uint32_t lengthBefore) {
  if (lengthBefore <= 100) return 65;
  if (lengthBefore <= 1000) return 201;
  if (lengthBefore <= 10000) return 1001;
  if (lengthBefore <= 100000) return 10001;
  // Long texts grow by half their length, so that appending to them stays linear in total.
  return lengthBefore / 2 > 100001 ? lengthBefore / 2 : 100001;
}

[[noreturn]] void throwOom(const char16_t* message) { throw EOutOfMemoryError(message); }
}  // namespace

size_t qzStrLen(const char16_t* text) {
  if (!text) return 0;
  return std::char_traits<char16_t>::length(text);
}

const char16_t* StrStoreW::emptyText() { return kEmpty; }

void StrStoreW::resetNoThrow() noexcept {
  freeBlock();
  buffer = nullptr;
  length = 0;
  capacity = 0;
}

// Allocates a fresh block for a store that has none; on failure the store stays without a block.
void StrStoreW::allocateOrThrow(size_t units, const char16_t* failureMessage) {
  if (units == 0) return;
  if (units > kMaxUnits) throwOom(failureMessage);
  auto* block = static_cast<char16_t*>(qzMalloc(units * sizeof(char16_t)));
  if (!block) {
    length = 0;
    capacity = 0;
    buffer = nullptr;
    throwOom(failureMessage);
  }
  buffer = block;
  buffer[0] = 0;
  capacity = static_cast<uint32_t>(units);
  length = 0;
}

StrStoreW* StrStoreW::newWithText(std::u16string_view text, size_t extraUnits) {
  const char16_t* msg = u"StrStoreW::newWithText()";
  if (text.size() > kMaxUnits || extraUnits > kMaxUnits - text.size()) throwOom(msg);
  const size_t bytes = bytesWithText(text.size(), extraUnits);
  // The heap's test hook refuses this request as it would a block asked of qzMalloc.
  void* place = qzRefuses(bytes) ? nullptr : ::operator new(bytes, std::nothrow);
  if (!place) throwOom(msg);
  return makeWithTextAt(place, text, extraUnits);
}

StrStoreW* StrStoreW::makeWithTextAt(void* place, std::u16string_view text, size_t extraUnits) noexcept {
  auto* store = ::new (place) StrStoreW(0, size_t(0));
  auto* units = reinterpret_cast<char16_t*>(store + 1);
  const size_t n = text.size();
  if (n > 8)
    std::memcpy(units, text.data(), n * sizeof(char16_t));
  else
    for (size_t i = 0; i < n; ++i) units[i] = text[i];  // the many short texts: no call
  units[n] = 0;
  store->buffer = units;
  store->length = static_cast<uint32_t>(n);
  store->capacity = static_cast<uint32_t>(n + 1 + extraUnits);
  return store;
}

void* StrStoreW::operator new(size_t bytes) { return ::operator new(bytes); }

void StrStoreW::operator delete(void* store) noexcept { ::operator delete(store); }

char16_t* StrStoreW::resizedBlock(size_t units) {
  if (!textIsInline()) return static_cast<char16_t*>(qzRealloc(buffer, units * sizeof(char16_t)));
  auto* block = static_cast<char16_t*>(qzMalloc(units * sizeof(char16_t)));
  if (block) std::memcpy(block, buffer, (units < capacity ? units : capacity) * sizeof(char16_t));
  return block;
}

void StrStoreW::freeBlock() noexcept {
  if (!textIsInline()) qzFree(buffer);
}

StrStoreW::StrStoreW() { allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW()"); }

StrStoreW::StrStoreW(int, size_t cap) { allocateOrThrow(cap, u"StrStoreW::StrStoreW(int, size_t)"); }

StrStoreW::StrStoreW(size_t cap, const char16_t* text) {
  const char16_t* msg = u"StrStoreW::StrStoreW(size_t, const wchar_t *)";
  size_t n = qzStrLen(text);
  if (cap == 0) cap = 1;
  allocateOrThrow(n + 1 <= cap ? cap : n + 1, msg);
  if (n) std::memcpy(buffer, text, n * sizeof(char16_t));
  buffer[n] = 0;
  length = static_cast<uint32_t>(n);
}

StrStoreW::StrStoreW(size_t cap, const std::u16string& text) {
  const char16_t* msg = u"StrStoreW::StrStoreW(size_t, const wchar_t *)";
  size_t n = std::char_traits<char16_t>::length(text.c_str());  // stops at an inner zero unit
  if (cap == 0) cap = 1;
  allocateOrThrow(n + 1 <= cap ? cap : n + 1, msg);
  if (n) std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  length = static_cast<uint32_t>(n);
}

StrStoreW::StrStoreW(const char16_t* text) {
  size_t n = qzStrLen(text);
  allocateOrThrow(n + 1 > kDefaultCapacity ? n + 1 : kDefaultCapacity, u"StrStoreW::StrStoreW(const wchar_t *)");
  if (n) std::memcpy(buffer, text, n * sizeof(char16_t));
  buffer[n] = 0;
  length = static_cast<uint32_t>(n);
}

StrStoreW::StrStoreW(const char16_t* text, flags_t flags) {
  size_t n = qzStrLen(text);
  size_t cap = (flags & exactSize) ? n + 1 : (n + 1 > kDefaultCapacity ? n + 1 : kDefaultCapacity);
  allocateOrThrow(cap, u"StrStoreW::StrStoreW(const wchar_t *, flags_t)");
  if (n) std::memcpy(buffer, text, n * sizeof(char16_t));
  buffer[n] = 0;
  length = static_cast<uint32_t>(n);
}

StrStoreW::StrStoreW(const char16_t* start, const char16_t* end, flags_t flags) {
  if (!start) return;  // empty, no block
  size_t count = end < start ? 0 : static_cast<size_t>(end - start) + 1;
  size_t cap = (count == 0 ? 1 : count + 1);
  if (!(flags & exactSize) && cap < kDefaultCapacity) cap = kDefaultCapacity;
  allocateOrThrow(cap, u"StrStoreW::StrStoreW(const wchar_t *start, const wchar_t *end, flags_t)");
  size_t n = 0;
  while (n < count && start[n] != 0) ++n;  // cut at the first zero unit
  if (n) std::memcpy(buffer, start, n * sizeof(char16_t));
  buffer[n] = 0;
  length = static_cast<uint32_t>(n);
}

StrStoreW::StrStoreW(const char* ansiText) {
  allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(const char *)");
  try {
    setStringAndStringLength(ansiText, -1);
  } catch (const EOutOfMemoryError&) {
    resetNoThrow();
    throwOom(u"StrStoreW::StrStoreW(const char *)");
  }
}

StrStoreW::StrStoreW(const std::u16string& text) : StrStoreW(std::u16string_view(text)) {}

StrStoreW::StrStoreW(std::u16string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] != 0) ++n;
  allocateOrThrow(n + 1, u"StrStoreW::StrStoreW(const UnicodeString &)");
  if (n) std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  length = static_cast<uint32_t>(n);
}

void StrStoreW::setNumberText(std::string_view ascii, const char16_t* failureMessage) {
  // A rendering longer than the default block gets a block of its own size.
  size_t cap = ascii.size() + 1 > kDefaultCapacity ? ascii.size() + 1 : kDefaultCapacity;
  allocateOrThrow(cap, failureMessage);
  for (size_t i = 0; i < ascii.size(); ++i) buffer[i] = static_cast<char16_t>(ascii[i]);
  buffer[ascii.size()] = 0;
  length = static_cast<uint32_t>(ascii.size());
}

StrStoreW::StrStoreW(double value) {
  char tmp[400];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, value, std::chars_format::fixed, 6);
  std::string_view s = r.ec == std::errc() ? std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)) : "";
  setNumberText(s, u"StrStoreW::StrStoreW(double)");
}

StrStoreW::StrStoreW(int32_t value) {
  char tmp[16];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
  setNumberText(std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)), u"StrStoreW::StrStoreW(__int32)");
}

StrStoreW::StrStoreW(uint32_t value) {
  char tmp[16];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
  setNumberText(std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)),
                u"StrStoreW::StrStoreW(unsigned __int32)");
}

StrStoreW::StrStoreW(const StrStoreW* source, flags_t flags) {
  const char16_t* msg = u"StrStoreW::StrStoreW(const StrStoreW *, flags_t)";
  if (!source) {
    allocateOrThrow(kDefaultCapacity, msg);
    return;
  }
  size_t cap;
  if (flags & exactSize)
    cap = source->length == 0 ? 0 : source->length + 1;
  else
    cap = source->capacity;
  if (cap == 0) return;
  allocateOrThrow(cap, msg);
  if (source->length) std::memcpy(buffer, source->buffer, source->length * sizeof(char16_t));
  buffer[source->length] = 0;
  length = source->length;
}

StrStoreW::StrStoreW(const StrStoreW& other) {
  if (!other.buffer) return;
  size_t cap = other.capacity > 2u * other.length ? other.length + 1 : other.capacity;
  allocateOrThrow(cap, u"StrStoreW::StrStoreW(const StrStoreW &)");
  if (other.length) std::memcpy(buffer, other.buffer, other.length * sizeof(char16_t));
  buffer[other.length] = 0;
  length = other.length;
}

StrStoreW::StrStoreW(StrStoreW&& other) noexcept
    : buffer(other.buffer), length(other.length), capacity(other.capacity) {
  if (other.textIsInline()) {
    // The units stay with the other store's allocation; this store gets a copy.
    buffer = nullptr;
    length = 0;
    capacity = 0;
    takeInlineText(other);
    return;
  }
  other.length = 0;
  other.buffer = nullptr;
  other.capacity = 0;
}

StrStoreW::~StrStoreW() { freeBlock(); }

// Copies the inline text of other into this store (its own block reused when large enough) and
// leaves other empty without a block.
void StrStoreW::takeInlineText(StrStoreW& other) {
  if (buffer && other.length < capacity) {
    if (other.length) std::memcpy(buffer, other.buffer, other.length * sizeof(char16_t));
    buffer[other.length] = 0;
    length = other.length;
  } else {
    StrStoreW copy(0, size_t(0));
    copy.allocateOrThrow(size_t(other.length) + 1, u"StrStoreW::takeFieldsFrom()");
    if (other.length) std::memcpy(copy.buffer, other.buffer, other.length * sizeof(char16_t));
    copy.buffer[other.length] = 0;
    copy.length = other.length;
    takeFieldsFrom(copy);
  }
  other.length = 0;
  other.buffer = nullptr;
  other.capacity = 0;
}

void StrStoreW::takeFieldsFrom(StrStoreW& other) {
  if (&other == this) return;
  if (other.textIsInline()) {
    takeInlineText(other);
    return;
  }
  freeBlock();
  length = other.length;
  buffer = other.buffer;
  capacity = other.capacity;
  other.length = 0;
  other.buffer = nullptr;
  other.capacity = 0;
}

void StrStoreW::copyConstructExact(const StrStoreW& source) {
  if (&source == this) return;
  StrStoreW tmp(0, size_t(0));
  if (source.buffer) {
    tmp.allocateOrThrow(size_t(source.length) + 1, u"StrStoreW::setStringAndStringLength()");
    if (source.length) std::memcpy(tmp.buffer, source.buffer, source.length * sizeof(char16_t));
    tmp.buffer[source.length] = 0;
    tmp.length = source.length;
  }
  takeFieldsFrom(tmp);
}

bool StrStoreW::pointsIntoOwnText(const char16_t* p) const {
  return buffer && p >= buffer && p <= buffer + length;
}

void StrStoreW::unAllocate() {
  if (capacity <= kReleaseAbove) return;
  auto* block = resizedBlock(kReleasedCapacity);
  if (!block) {
    // The store cannot keep its block in a known state: give it up entirely.
    resetNoThrow();
    throwOom(u"StrStoreW::unAllocate()");
  }
  buffer = block;
  capacity = kReleasedCapacity;
  length = 0;
  buffer[0] = 0;
}

// Sets the text to count units of text (which does not lie in this store's block), growing exactly.
void StrStoreW::setCounted(const char16_t* text, size_t count, const char16_t* failureMessage) {
  if (count > kMaxUnits) throwOom(failureMessage);
  if (count + 1 > capacity) {
    auto* block = resizedBlock(count + 1);
    if (!block) throwOom(failureMessage);  // old block, text and capacity stay
    buffer = block;
    capacity = static_cast<uint32_t>(count + 1);
  } else if (capacity > kReleaseAbove && count <= kReleaseShortText) {
    unAllocate();
  }
  if (count) std::memcpy(buffer, text, count * sizeof(char16_t));
  buffer[count] = 0;
  length = static_cast<uint32_t>(count);
}

void StrStoreW::setString(const char16_t* text) {
  if (buffer && text == buffer) return;
  if (!text) {
    if (!buffer) return;
    setCounted(kEmpty, 0, u"StrStoreW::setString()");
    return;
  }
  if (pointsIntoOwnText(text)) {
    StrStoreW tmp(text);
    takeFieldsFrom(tmp);
    return;
  }
  setCounted(text, qzStrLen(text), u"StrStoreW::setString()");
}

void StrStoreW::setStringAndStringLength(const char16_t* text, int len) {
  if (!text) {
    if (buffer && length != 0) {
      buffer[0] = 0;
      length = 0;
    }
    return;
  }
  if (buffer && text == buffer && (len < 0 || static_cast<uint32_t>(len) == length)) return;
  size_t n = len < 0 ? qzStrLen(text) : static_cast<size_t>(len);
  if (pointsIntoOwnText(text)) {
    // Copy the units out first: they live in the block that is about to change.
    StrStoreW tmp(0, n + 1 > kDefaultCapacity ? n + 1 : size_t(kDefaultCapacity));
    tmp.setCounted(text, n, u"StrStoreW::setStringAndStringLength()");
    takeFieldsFrom(tmp);
    return;
  }
  setCounted(text, n, u"StrStoreW::setStringAndStringLength()");
}

void StrStoreW::setStringAndStringLength(const char* ansiText, int len) {
  if (!ansiText || ansiText[0] == 0) {
    setStringAndStringLength(static_cast<const char16_t*>(nullptr), -1);
    return;
  }
  size_t bytes = len < 0 ? std::strlen(ansiText) : static_cast<size_t>(len);
  std::u16string wide = ansiToUtf16(std::string_view(ansiText, bytes));
  size_t cut = std::char_traits<char16_t>::length(wide.c_str());
  if (cut == 0) {
    setStringAndStringLength(static_cast<const char16_t*>(nullptr), -1);
    return;
  }
  setCounted(wide.c_str(), cut, u"StrStoreW::setStringAndStringLength()");
}

void StrStoreW::setString(const char16_t* start, const char16_t* end) {
  if (!start || *start == 0) {
    if (buffer && length) {
      buffer[0] = 0;
      length = 0;
    }
    return;
  }
  if (end < start) {
    if (buffer) setCounted(kEmpty, 0, u"StrStoreW::setString()");
    return;
  }
  size_t count = static_cast<size_t>(end - start) + 1;
  while (count > 0 && start[count - 1] == 0) --count;
  if (pointsIntoOwnText(start)) {
    std::u16string copy(start, count);  // read before the block changes
    setCounted(copy.data(), count, u"StrStoreW::setString()");
  } else {
    setCounted(start, count, u"StrStoreW::setString()");
  }
}

StrStoreW& StrStoreW::operator=(const StrStoreW& other) {
  if (&other == this) return *this;
  if (buffer && capacity > other.length) {
    if (other.length) std::memcpy(buffer, other.buffer, other.length * sizeof(char16_t));
    buffer[other.length] = 0;
    length = other.length;
    return *this;
  }
  setStringAndStringLength(other.c_str(), static_cast<int>(other.length));
  return *this;
}

StrStoreW& StrStoreW::operator=(StrStoreW&& other) noexcept {
  takeFieldsFrom(other);
  return *this;
}

void StrStoreW::appendOutside(const char16_t* text, uint32_t count) {
  size_t newLength = size_t(length) + count;
  if (buffer && newLength + 1 <= capacity) {
    std::memcpy(buffer + length, text, count * sizeof(char16_t));
    length = static_cast<uint32_t>(newLength);
    buffer[length] = 0;
    return;
  }
  size_t newCap = newLength + appendSlack(length);
  if (newCap > kMaxUnits) newCap = newLength + 1;  // near the limit only what the text needs
  if (newCap > kMaxUnits) throwOom(u"StrStoreW::append()");
  auto* block = resizedBlock(newCap);
  if (!block) throwOom(u"StrStoreW::append()");  // the store is unchanged
  buffer = block;
  capacity = static_cast<uint32_t>(newCap);
  std::memcpy(buffer + length, text, count * sizeof(char16_t));
  length = static_cast<uint32_t>(newLength);
  buffer[length] = 0;
}

void StrStoreW::append(const char16_t* text, int count, bool dropTrailingNuls) {
  if (!text || text[0] == 0) return;
  size_t n = count < 0 ? qzStrLen(text) : static_cast<size_t>(count);
  if (dropTrailingNuls)
    while (n > 0 && text[n - 1] == 0) --n;
  if (n == 0) return;
  if (n > kMaxUnits) throwOom(u"StrStoreW::append()");
  if (pointsIntoOwnText(text)) {
    StrStoreW tmp(this, noFlags);
    tmp.appendOutside(text, static_cast<uint32_t>(n));
    takeFieldsFrom(tmp);
    return;
  }
  appendOutside(text, static_cast<uint32_t>(n));
}

StrStoreW& StrStoreW::operator+=(const StrStoreW& other) {
  if (other.length == 0) return *this;
  append(other.buffer, static_cast<int>(other.length));
  return *this;
}

void StrStoreW::appendA(const char* ansiText, int len) {
  if (!ansiText) return;
  size_t bytes = len < 0 ? std::strlen(ansiText) : static_cast<size_t>(len);
  // The conversion stops at a zero byte.
  size_t cut = 0;
  while (cut < bytes && ansiText[cut] != 0) ++cut;
  if (cut == 0) return;
  std::u16string wide = ansiToUtf16(std::string_view(ansiText, cut));
  append(wide.c_str(), -1);
}

void StrStoreW::setStringLength(unsigned size, const char16_t*) {
  if (size == 0) return;
  if (capacity < size) {
    auto* block = resizedBlock(size);
    if (!block) throwOom(u"StrStoreW::setStringLength()");
    // New units are zeroed so that a caller reading before filling sees no stale memory.
    std::memset(block + capacity, 0, (size_t(size) - capacity) * sizeof(char16_t));
    buffer = block;
    capacity = size;
  }
  length = size - 1;
  buffer[size - 1] = 0;
}
