// How the fuzz targets turn their input bytes into UTF-16 text: one unit per byte, except that a
// byte from 0xF0 up takes the next byte with it to make a full 16-bit unit (so that every unit,
// surrogates included, can be reached from short inputs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinput {

// Appends the unit that starts at data[i] to out; returns the index of the next byte.
inline size_t appendUnit(const uint8_t* data, size_t size, size_t i, std::u16string& out) {
  if (data[i] >= 0xF0 && i + 1 < size) {
    out += static_cast<char16_t>(((data[i] & 0x0F) << 12) | (data[i + 1] << 4) | (data[i] & 0x0F));
    return i + 2;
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
