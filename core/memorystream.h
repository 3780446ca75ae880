// MemoryStream: a growable block of bytes with a read/write position, what the loaders and the
// document checks hold file contents in. Loading a file that cannot be read raises Exception.
#pragma once

#include <cstddef>
#include <vector>

class MemoryStream {
 public:
  const unsigned char* memory() const { return data_.empty() ? nullptr : data_.data(); }
  unsigned char* memory() { return data_.empty() ? nullptr : data_.data(); }
  size_t size() const { return data_.size(); }
  // Resizes the block (new bytes are zero); the position is kept within the new size.
  void setSize(size_t bytes);
  size_t position = 0;

  // Writes count bytes at the position, growing the stream; returns count.
  size_t write(const void* bytes, size_t count);
  // Reads up to count bytes from the position; returns how many were read.
  size_t read(void* out, size_t count);

  // Replaces the contents with the whole file (a UTF-16 path); the position goes to 0. Raises
  // Exception "Cannot open file "<name>". <reason>" when the file cannot be read.
  void loadFromFile(const char16_t* fileName);

 private:
  std::vector<unsigned char> data_;
};
