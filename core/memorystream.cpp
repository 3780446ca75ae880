#include "core/memorystream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/codepages.h"
#include "core/exceptions.h"

namespace {
[[noreturn]] void throwOpenError(const char16_t* fileName, int err) {
  std::u16string m = u"Cannot open file \"";
  if (fileName) m += fileName;
  m += u"\". ";
  for (const char* r = std::strerror(err); *r; ++r) m.push_back(static_cast<unsigned char>(*r));
  throw Exception(std::move(m));
}
}  // namespace

void MemoryStream::setSize(size_t bytes) {
  data_.resize(bytes);
  if (position > bytes) position = bytes;
}

size_t MemoryStream::write(const void* bytes, size_t count) {
  if (count == 0) return 0;
  if (position + count > data_.size()) data_.resize(position + count);
  std::memcpy(data_.data() + position, bytes, count);
  position += count;
  return count;
}

size_t MemoryStream::read(void* out, size_t count) {
  size_t left = position < data_.size() ? data_.size() - position : 0;
  if (count > left) count = left;
  if (count) std::memcpy(out, data_.data() + position, count);
  position += count;
  return count;
}

void MemoryStream::loadFromFile(const char16_t* fileName) {
  std::string path = fileName ? utf16ToUtf8(fileName) : std::string();
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f) throwOpenError(fileName, path.empty() ? ENOENT : errno);
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) throwOpenError(fileName, err);
  data_.swap(bytes);
  position = 0;
}
