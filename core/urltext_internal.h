// Small text helpers shared by the URL parser, the URL writer and the HTTP defaults (not part of
// any public interface).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/strstorew.h"

namespace urltext {

inline int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

inline char16_t lowerAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Whether text begins with prefix, ASCII letters compared without case.
inline bool startsWithAsciiNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k)
    if (lowerAscii(text[k]) != lowerAscii(prefix[k])) return false;
  return true;
}

// Empties a store without giving its block back.
inline void emptyStore(StrStoreW& s) {
  s.length = 0;
  if (s.buffer) s.buffer[0] = 0;
}

// The code point at units[k] (a valid surrogate pair counts as one; an unpaired surrogate reads
// as U+FFFD); *count receives the units it took.
inline char32_t codePointAt(std::u16string_view units, size_t k, size_t* count) {
  char32_t c = units[k];
  *count = 1;
  if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
    *count = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[k + 1]) - 0xDC00);
  }
  return (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

// The UTF-8 bytes of a code point into bytes; returns how many (1 to 4).
inline int encodeUtf8(char32_t cp, unsigned char bytes[4]) {
  if (cp < 0x80) {
    bytes[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace urltext
