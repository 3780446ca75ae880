// How the fuzz targets turn their input bytes into UTF-16 text: one unit per byte, except that a
// byte from 0xF0 up and the two bytes after it make one unit, the first of those two its high byte
// ("\xF0\x20\x28" is U+2028), so that every one of the 65,536 units (surrogates, noncharacters,
// U+FFFD, the line separators, CJK) can be written in three bytes. A lead byte with fewer than two
// bytes after it stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinput {

// Appends the unit that starts at data[i] to out; returns the index of the next byte.
inline size_t appendUnit(const uint8_t* data, size_t size, size_t i, std::u16string& out) {
  if (data[i] >= 0xF0 && i + 2 < size) {
    out += static_cast<char16_t>((data[i + 1] << 8) | data[i + 2]);
    return i + 3;
  }
  out += static_cast<char16_t>(data[i]);
  return i + 1;
}

inline std::u16string units(const uint8_t* data, size_t size) {
  std::u16string out;
  for (size_t i = 0; i < size;) i = appendUnit(data, size, i, out);
  return out;
}

// The same, with the byte 0x0A ending a line (always at least one line).
inline std::vector<std::u16string> lines(const uint8_t* data, size_t size) {
  std::vector<std::u16string> out(1);
  for (size_t i = 0; i < size;) {
    if (data[i] == 0x0A) {
      out.emplace_back();
      ++i;
    } else {
      i = appendUnit(data, size, i, out.back());
    }
  }
  return out;
}

}  // namespace fuzzinput
