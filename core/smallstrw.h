// SmallStrW: a UTF-16 string for short working texts. Up to 15 units live inside the object; a
// longer text moves to a heap block. Setting and appending texts allocate exactly what they need;
// appending single units grows by doubling; emptying or cutting keeps the block for reuse. The
// text is always zero-terminated. A failed allocation raises EOutOfMemoryError and keeps the old
// text. Each object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class SmallStrW {
 public:
  static constexpr uint32_t kInlineUnits = 15;

  SmallStrW() noexcept;
  explicit SmallStrW(int value) noexcept;  // the decimal text of value ("%d"), always inline
  SmallStrW(const SmallStrW& other);
  SmallStrW(SmallStrW&& other) noexcept;
  SmallStrW& operator=(const SmallStrW& other);
  SmallStrW& operator=(SmallStrW&& other) noexcept;
  ~SmallStrW();

  // Setting the text.
  void assign(const char16_t* text, unsigned count);  // the first count units of text
  void assign(const char16_t* text);                  // null or "" empties the string
  void assign(const char16_t* text, int count);       // null empties; a negative count measures text
  void assignRange(const char16_t* first, const char16_t* last);  // first..last, both included;
                                                                  // null first or last < first empties

  // Appending.
  void append(const char16_t* text, unsigned count);  // count 0 (or a null text) does nothing
  SmallStrW& appendChar(char16_t ch);

  // Cutting. truncateAtChar returns the index of the first ch (where the text now ends) or -1.
  int truncateAtChar(char16_t ch);
  void trim(int mode);  // system white space; mode 0 both ends, otherwise the start only
  void trimRight();     // trailing system white space

  // Reading.
  uint32_t length() const { return length_; }
  const char16_t* c_str() const { return text_; }
  std::u16string_view view() const { return std::u16string_view(text_, length_); }
  std::u16string toU16String() const { return std::u16string(text_, length_); }
  bool isEmpty() const { return length_ == 0; }
  bool isInline() const { return text_ == inline_; }
  // Units the current storage holds without growing (terminator not counted).
  uint32_t capacity() const { return isInline() ? kInlineUnits : length_ + spare_; }

 private:
  void setUnits(const char16_t* text, uint32_t count);
  void moveToBlock(uint32_t blockUnits, const char16_t* failureMessage);
  void cutTo(uint32_t newLength) noexcept;
  void releaseBlock() noexcept;

  uint32_t length_ = 0;
  char16_t* text_;
  uint32_t spare_ = 0;  // heap only: units that can still be added without growing
  char16_t inline_[kInlineUnits + 1];
};
