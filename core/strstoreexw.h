// StrStoreExW: a StrStoreW with parse state around it: a read position for cutting a text into
// lines and for finding characters outside quotes, optional indexed sub-strings, the integer-list
// text of settings ("1,", the count, ",", each integer and ","), and an optional location index
// that maps character positions to the lines and columns of the source the text came from.
//
// Location records: `firstLocation` (valid while flag bit 1 is set) locates character 0, and slot
// p (p >= 1) of `locationIndex` locates character p. A query for position q uses the nearest
// record at or before q and advances the column by the distance, so every position where a new
// source line begins needs a record of its own; owners set them with setFirstLocation and
// setLocationAt. getLocation caches a derived record when the query lies 256 or more characters
// past the record it came from. Every operation of this class that changes the text drops the
// location index; changes made through `text` directly do not, and owners drop it themselves
// (dropLocationIndex) when they edit that way.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/strstorew.h"

// Where a character or item lies in its source; -1 in a field means not known.
struct LocationRecord {
  int32_t length = -1;  // characters of the located item (line queries: to the end of its line)
  int32_t line = -1;
  int32_t column = -1;
};

// Appends the record's line, ":" and column ("12:5") to out.
StrStoreW& appendPosition(StrStoreW& out, const LocationRecord& where);

class StrStoreExW {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kFirstLocationValid = 1;
  // Bits of the quote state of findCharOutsideQuotes.
  static constexpr unsigned kInsideApostrophes = 1;
  static constexpr unsigned kInsideDoubleQuotes = 2;
  // Line-end kinds reported by readLine.
  static constexpr int kLineEndCR = 1;
  static constexpr int kLineEndLF = 2;
  static constexpr int kLineEndCRLF = 3;

  // Optional parts: indexed sub-strings and child texts (children arrive only by copying).
  struct SubRecord {
    PointerArrayManagerT<StrStoreW>* subStrings = nullptr;
    PointerArrayManagerT<StrStoreExW>* children = nullptr;
    SubRecord() = default;
    SubRecord(const SubRecord&) = delete;
    SubRecord& operator=(const SubRecord&) = delete;
    ~SubRecord();
  };

  StrStoreW text;
  LocationRecord firstLocation;  // meaningful only while kFirstLocationValid is set
  SubRecord* subRecord = nullptr;
  PointerArrayManagerT<LocationRecord>* locationIndex = nullptr;
  uint32_t flags = 0;
  int32_t scanPos2 = 0;  // a second position kept for owners
  uint32_t scanPos = 0;  // read position of readLine and findCharOutsideQuotes

  StrStoreExW() = default;  // the empty text, capacity 32
  // Starts with initialText's block (StrStoreW(0, size_t(0)) gives an empty text without one).
  explicit StrStoreExW(StrStoreW&& initialText) noexcept : text(std::move(initialText)) {}
  // Deep copy; textFlags are those of StrStoreW's copy (exactSize: capacity length + 1).
  StrStoreExW(const StrStoreExW* source, StrStoreW::flags_t textFlags);
  StrStoreExW(const StrStoreExW& source);
  ~StrStoreExW();

  StrStoreExW& operator=(const StrStoreExW& other);
  // Sets the text (keeping the block when it is large enough) and drops the location index.
  StrStoreExW& operator=(std::u16string_view value);

  // Empties the text (the block stays), resets both positions and drops the location index; with
  // alsoSubStrings the sub-strings and children are destroyed (their arrays stay).
  void clear(bool alsoSubStrings);

  StrStoreExW& appendInt(int value);
  StrStoreExW& appendChar(char16_t ch);  // NUL appends nothing and drops nothing

  // Reads the line at scanPos into out and moves scanPos past its line break. lineEnd receives
  // kLineEndCR, kLineEndLF or kLineEndCRLF (left alone for a last line without a break).
  // False when nothing is left to read.
  bool readLine(StrStoreW* out, int* lineEnd);

  // From scanPos, the index of the next ch that is not inside '...' or "..." quotes, or -1.
  // quoteState carries an open quote from one call to the next (kInside... bits).
  int findCharOutsideQuotes(char16_t ch, unsigned* quoteState);

  // The integer-list text. parseIntList gives the number of integers, or -1 for any deviation
  // from the form (out keeps the integers read before the deviation).
  int parseIntList(IntStoreW* out) const;
  bool setFromIntList(const IntStoreW* in);

  // Indexed sub-strings (copies owned by this object).
  void setSubString(int index, const StrStoreW* value);
  const char16_t* getSubString(unsigned index) const;
  void deleteSubRecord();

  // The location of character index. mode 0: the position's record (length as recorded);
  // 1: length to the end of its line without trailing white space; 2: length to the end of its
  // line; 3: length to the end of the text when the rest of the text lies on the same line, else
  // as 2, starting at the first position at or after index whose line is known; 4: as 2 from the
  // first character at or after index that is not white space. Without records every query
  // gives {-1, -1, -1}; with records an index at or beyond the length raises an Exception.
  void getLocation(LocationRecord* out, unsigned index, int mode);
  void getLocation(LocationRecord* out, const char16_t* ptr, int mode);

  // Setting the records (see the header comment).
  void setFirstLocation(const LocationRecord& where);
  void setLocationAt(unsigned position, const LocationRecord& where);
  void dropLocationIndex();

 private:
  void copyFromSource(const StrStoreExW& source, bool assigning);
  void copyOrRelease(const StrStoreExW& source);
  void locate(LocationRecord* out, unsigned index, int mode);
  void locateLineMode3(LocationRecord* out, unsigned index);
  void lookUp(LocationRecord* out, unsigned index, int mode);
  const LocationRecord* recordAt(uint32_t position) const;
  uint32_t indexSize() const;
};
