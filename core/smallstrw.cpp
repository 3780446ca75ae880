#include "core/smallstrw.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <new>

#include "core/charclass.h"
#include "core/exceptions.h"
#include "core/strops.h"
#include "core/strstorew.h"

namespace {
constexpr uint32_t kMaxUnits = std::numeric_limits<uint32_t>::max() / 2;

char16_t* newBlock(uint64_t units, const char16_t* failureMessage) {
  if (units > kMaxUnits) throw EOutOfMemoryError(failureMessage);
  auto* block = new (std::nothrow) char16_t[units];
  if (!block) throw EOutOfMemoryError(failureMessage);
  return block;
}
}  // namespace

SmallStrW::SmallStrW() noexcept : text_(inline_) {
  inline_[0] = 0;
}

SmallStrW::SmallStrW(int value) noexcept : text_(inline_) {
  char digits[12];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  length_ = static_cast<uint32_t>(r.ptr - digits);
  for (uint32_t i = 0; i < length_; ++i) inline_[i] = static_cast<char16_t>(digits[i]);
  inline_[length_] = 0;
}

SmallStrW::SmallStrW(const SmallStrW& other) : text_(inline_) {
  inline_[0] = 0;
  setUnits(other.text_, other.length_);
}

SmallStrW::SmallStrW(SmallStrW&& other) noexcept : text_(inline_) {
  inline_[0] = 0;
  *this = std::move(other);
}

SmallStrW& SmallStrW::operator=(const SmallStrW& other) {
  if (&other != this) setUnits(other.text_, other.length_);
  return *this;
}

SmallStrW& SmallStrW::operator=(SmallStrW&& other) noexcept {
  if (&other == this) return *this;
  if (other.isInline()) {
    // An inline text fits the inline area, or our block when that is large enough.
    if (!isInline() && capacity() < other.length_) releaseBlock();
    uint32_t oldLength = length_;
    std::memcpy(text_, other.text_, (other.length_ + 1) * sizeof(char16_t));
    if (!isInline()) spare_ = spare_ + oldLength - other.length_;
    length_ = other.length_;
  } else {
    releaseBlock();
    text_ = other.text_;
    length_ = other.length_;
    spare_ = other.spare_;
    other.text_ = other.inline_;
    other.length_ = 0;
    other.spare_ = 0;
  }
  other.cutTo(0);
  return *this;
}

SmallStrW::~SmallStrW() {
  releaseBlock();
}

void SmallStrW::releaseBlock() noexcept {
  if (!isInline()) delete[] text_;
  text_ = inline_;
  length_ = 0;
  spare_ = 0;
  inline_[0] = 0;
}

void SmallStrW::cutTo(uint32_t newLength) noexcept {
  if (newLength >= length_) return;
  if (!isInline()) spare_ += length_ - newLength;
  length_ = newLength;
  text_[newLength] = 0;
}

// Moves the text into a new block of blockUnits units (terminator included).
void SmallStrW::moveToBlock(uint32_t blockUnits, const char16_t* failureMessage) {
  char16_t* block = newBlock(blockUnits, failureMessage);
  std::memcpy(block, text_, (length_ + 1) * sizeof(char16_t));
  if (!isInline()) delete[] text_;
  text_ = block;
  spare_ = blockUnits - 1 - length_;
}

void SmallStrW::setUnits(const char16_t* text, uint32_t count) {
  if (count == 0 || !text) {
    cutTo(0);
    return;
  }
  if (count > capacity()) {
    char16_t* block = newBlock(uint64_t(count) + 1, u"SmallStrW::assign()");
    std::memcpy(block, text, count * sizeof(char16_t));  // text may lie in the old block
    block[count] = 0;
    if (!isInline()) delete[] text_;
    text_ = block;
    length_ = count;
    spare_ = 0;
    return;
  }
  std::memmove(text_, text, count * sizeof(char16_t));
  text_[count] = 0;
  if (!isInline()) spare_ = spare_ + length_ - count;
  length_ = count;
}

void SmallStrW::assign(const char16_t* text, unsigned count) {
  setUnits(text, count);
}

void SmallStrW::assign(const char16_t* text) {
  setUnits(text, static_cast<uint32_t>(qzStrLen(text)));
}

void SmallStrW::assign(const char16_t* text, int count) {
  if (!text) {
    cutTo(0);
    return;
  }
  setUnits(text, count < 0 ? static_cast<uint32_t>(qzStrLen(text)) : static_cast<uint32_t>(count));
}

void SmallStrW::assignRange(const char16_t* first, const char16_t* last) {
  if (!first || !last || last < first) {
    cutTo(0);
    return;
  }
  setUnits(first, static_cast<uint32_t>(last - first + 1));
}

void SmallStrW::append(const char16_t* text, unsigned count) {
  if (count == 0 || !text) return;
  uint64_t newLength = uint64_t(length_) + count;
  if (newLength > capacity()) {
    char16_t* block = newBlock(newLength + 1, u"SmallStrW::append()");
    std::memcpy(block, text_, length_ * sizeof(char16_t));
    std::memcpy(block + length_, text, count * sizeof(char16_t));  // text may lie in the old block
    if (!isInline()) delete[] text_;
    text_ = block;
    spare_ = 0;
  } else {
    std::memmove(text_ + length_, text, count * sizeof(char16_t));
    if (!isInline()) spare_ -= count;
  }
  length_ = static_cast<uint32_t>(newLength);
  text_[length_] = 0;
}

SmallStrW& SmallStrW::appendChar(char16_t ch) {
  if (isInline()) {
    if (length_ == kInlineUnits) moveToBlock(2 * kInlineUnits + 1, u"SmallStrW::appendChar()");
  } else if (spare_ == 0) {
    moveToBlock(2 * length_ + 2, u"SmallStrW::appendChar()");
  }
  text_[length_++] = ch;
  text_[length_] = 0;
  if (!isInline()) --spare_;
  return *this;
}

int SmallStrW::truncateAtChar(char16_t ch) {
  for (uint32_t i = 0; i < length_; ++i) {
    if (text_[i] == ch) {
      cutTo(i);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void SmallStrW::trimRight() {
  uint32_t n = length_;
  while (n > 0 && isSystemWhiteSpace(text_[n - 1])) --n;
  cutTo(n);
}

void SmallStrW::trim(int mode) {
  const char16_t* first;
  const char16_t* last;
  if (!getTrimBoundsOf(text_, length_, mode, &first, &last, false)) return;
  if (first == text_ + length_) {
    cutTo(0);
  } else if (first == text_) {
    cutTo(static_cast<uint32_t>(last - first + 1));
  } else {
    setUnits(first, static_cast<uint32_t>(last - first + 1));
  }
}
