// StrStoreW: the program's growable UTF-16 string. One heap block owned by the store; a null
// block reads as the empty text. Appending grows with slack, setting grows exactly, and a large
// block is given back when the store is reused for a short text. Callers may read `length`,
// `buffer` and `capacity` directly; failures raise EOutOfMemoryError naming the operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/exceptions.h"

class StrStoreW {
 public:
  // Constructor flags. `exactSize` asks for a block of exactly length + 1 units.
  enum flags_t : int { noFlags = 0, exactSize = 1 };

  uint32_t length = 0;          // units of text, terminator not counted
  char16_t* buffer = nullptr;   // owned block, may be null (the empty text)
  uint32_t capacity = 0;        // units the block holds, terminator included; 0 exactly when no block

  StrStoreW();                                   // empty, capacity 32
  StrStoreW(int unused, size_t capacity);        // empty, the given capacity (0: no block)
  StrStoreW(size_t capacity, const char16_t* text);
  StrStoreW(size_t capacity, const std::u16string& text);
  explicit StrStoreW(const char16_t* text);
  StrStoreW(const char16_t* text, flags_t flags);
  StrStoreW(const char16_t* start, const char16_t* end, flags_t flags);  // start..end, both included
  explicit StrStoreW(const char* ansiText);
  explicit StrStoreW(const std::u16string& text);
  explicit StrStoreW(std::u16string_view text);
  explicit StrStoreW(double value);    // "%lf": six decimals, '.' whatever the locale
  explicit StrStoreW(int32_t value);   // "%d"
  explicit StrStoreW(uint32_t value);  // "%u"
  StrStoreW(const StrStoreW* source, flags_t flags);
  StrStoreW(const StrStoreW& other);
  StrStoreW(StrStoreW&& other) noexcept;  // takes the other's block; the other is left without one
  ~StrStoreW();

  // Makes this store an exact-size copy of source (used after new and for temporaries).
  void copyConstructExact(const StrStoreW& source);

  // Setting the whole text.
  void setString(const char16_t* text);
  void setStringAndStringLength(const char16_t* text, int length = -1);
  void setStringAndStringLength(const char* ansiText, int length = -1);
  void setString(const char16_t* start, const char16_t* end);
  StrStoreW& operator=(const StrStoreW& other);
  StrStoreW& operator=(StrStoreW&& other) noexcept;

  // Appending.
  void append(const char16_t* text, int count = -1, bool dropTrailingNuls = false);
  StrStoreW& operator+=(const StrStoreW& other);
  StrStoreW& operator+=(const char16_t* text) {
    append(text);
    return *this;
  }
  void appendA(const char* ansiText, int length = -1);
  StrStoreW& operator+=(const char* ansiText) {
    appendA(ansiText, -1);
    return *this;
  }

  // Makes the text exactly size - 1 units long (growing the block exactly when needed).
  void setStringLength(unsigned size, const char16_t* source = nullptr);

  // Moves the three fields of other into this store (the old block is freed); other is left
  // empty without a block. Rebuilding operations finish with this.
  void takeFieldsFrom(StrStoreW& other) noexcept;

  // Read access.
  const char16_t* c_str() const { return buffer ? buffer : emptyText(); }
  std::u16string_view view() const { return std::u16string_view(c_str(), length); }
  std::u16string toU16String() const { return std::u16string(c_str(), length); }
  bool isEmpty() const { return length == 0; }
  static const char16_t* emptyText();

  // Release step of the setting operations: a block of more than 2048 units shrinks to 1024.
  void unAllocate();

 private:
  void allocateOrThrow(size_t units, const char16_t* failureMessage);
  bool pointsIntoOwnText(const char16_t* p) const;
  void setCounted(const char16_t* text, size_t count, const char16_t* failureMessage);
  void appendOutside(const char16_t* text, uint32_t count);
  void setNumberText(std::string_view ascii, const char16_t* failureMessage);
  void resetNoThrow() noexcept;
};

// Length of a zero-terminated UTF-16 text; null counts as empty.
size_t qzStrLen(const char16_t* text);
