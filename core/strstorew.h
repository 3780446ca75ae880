// StrStoreW: the program's growable UTF-16 string. One heap block owned by the store; a null
// block reads as the empty text. Appending grows with slack, setting grows exactly, and a large
// block is given back when the store is reused for a short text. Callers may read `length`,
// `buffer` and `capacity` directly; failures raise EOutOfMemoryError naming the operation.
// A store made by newWithText keeps its first text in its own allocation, right after itself.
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

  char16_t* buffer = nullptr;   // owned block, may be null (the empty text)
  uint32_t length = 0;          // units of text, terminator not counted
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

  // A new store, released with delete, whose text lies in the same allocation as the store itself
  // (one allocation instead of two, for the many short texts of script values). It behaves as any
  // other store: a text that outgrows the units moves to a block of its own. Only moving from it
  // differs: its units cannot leave its allocation, so they are copied.
  // extraUnits leaves room for that many more units after the text, so that a text expected to
  // grow a little (a literal that + extends) grows in place.
  static StrStoreW* newWithText(std::u16string_view text, size_t extraUnits = 0);
  // The bytes a store and its text (with extraUnits of room) take, laid out as newWithText lays them.
  static constexpr size_t bytesWithText(size_t units, size_t extraUnits = 0) {
    return sizeof(StrStoreW) + (units + 1 + extraUnits) * sizeof(char16_t);
  }
  // Makes such a store in memory the caller owns, of at least bytesWithText(text.size(), extraUnits)
  // bytes aligned for a store; the caller destroys it in place and releases the memory itself.
  static StrStoreW* makeWithTextAt(void* place, std::u16string_view text, size_t extraUnits = 0) noexcept;
  // Every store is made and released by these (newWithText asks for more room than the store).
  static void* operator new(size_t bytes);
  static void operator delete(void* store) noexcept;
  // True when the text lies in the store's own allocation (see newWithText). The system allocator
  // puts a header before every block it gives, so no block of its own starts right after a store.
  bool textIsInline() const noexcept { return buffer != nullptr && buffer == inlineUnits(); }

  // The operations that free or resize the block, for code that installs blocks of its own: the
  // block resized to units (qzRealloc's contract: null when refused, the store left as it was; an
  // inline text moves to a block of its own), and the block given back (an inline text is not a
  // block of its own). Neither changes the fields.
  char16_t* resizedBlock(size_t units);
  void freeBlock() noexcept;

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
  // empty without a block. Rebuilding operations finish with this. From a store whose text is
  // inline the units are copied instead, which may raise EOutOfMemoryError (this store then
  // unchanged).
  void takeFieldsFrom(StrStoreW& other);

  // Read access.
  const char16_t* c_str() const { return buffer ? buffer : emptyText(); }
  std::u16string_view view() const { return std::u16string_view(c_str(), length); }
  std::u16string toU16String() const { return std::u16string(c_str(), length); }
  bool isEmpty() const { return length == 0; }
  static const char16_t* emptyText();

  // Release step of the setting operations: a block of more than 2048 units shrinks to 1024.
  void unAllocate();

  // ===== Editing, search and classification operations =====================================
  // Defined in core/strops.cpp (editing and formatting) and core/strsearch.cpp (search and
  // classification); see core/strops.h and core/strsearch.h for the free functions beside them.
  // Positions and counts that fall outside the text are clamped to it.

  // Parts of a text. `out` may be this store.
  void substring(StrStoreW* out, int start, int end = -1);  // units start..end, both included
  void substringFiltered(StrStoreW* out, int start, int end = -1);
  void mid(StrStoreW* out, int start, int count, int mode);  // mode 1: drop CR/LF, 2: line breaks -> ' '
  bool keepPrintable();
  void formatMarkedRange(StrStoreW* out, int start, int count);  // "...before [[[ marked ]]] after..."
  StrStoreW& abbreviate(int n);

  // White space (system white space unless the name says Ascii). mode 0: both ends, else start only.
  void trim(int mode);
  bool trimAscii(int mode);
  void trimRight();
  bool trimRightAscii();
  bool getTrimBounds(int mode, const char16_t** first, const char16_t** last) const;
  bool getTrimBoundsAscii(int mode, const char16_t** first, const char16_t** last) const;
  void collapseWhiteSpace(int flags);  // 1: keep quoted parts, 2: remove runs instead of one space
  StrStoreW& normalizeWhiteSpace();

  // Replacing; each returns the number of replacements.
  int replaceAll(const char16_t* find, const char16_t* with);
  int replaceAllEx(const char16_t* find, const char16_t* with, bool caseSensitive, int flags);
  int replaceFrom(const StrStoreW& find, const StrStoreW& with, bool caseSensitive, unsigned startIndex,
                  int flags);
  int replaceLast(const char16_t* find, const char16_t* with);  // 1, 0, or -1 for no find text
  int replaceChar(char16_t from, char16_t to);
  const StrStoreW* csvQuote(const StrStoreW* source);

  // Filters and tests.
  bool unquote();
  bool keepLetters();
  bool keepLettersAndDigits();
  StrStoreW& capitalizeWords();
  bool containsChar(char16_t c) const;

  // Comparison without regard to case, and the exception text appender.
  bool equalsNoCase(const char16_t* text) const;
  bool equals(const StrStoreW& other) const;
  StrStoreW& appendObjectText(const Exception& object);  // class name, ": ", message

  // Search and classification (strsearch.cpp).
  int findEx(const char16_t* what, int flags) const;
  int endsWith(const char16_t* suffix) const;
  int endsWithNoCase(const char16_t* suffix) const;
  int isOneOf(const char16_t* const* list) const;
  int findInCommaList(const char16_t* list, int flags) const;
  bool matchesEx(const char16_t* pattern, int patternLength, int flags) const;
  int hasWhiteSpace(int flags) const;
  int hasWhiteSpaceOfKind(int kind) const;
  int hasUpperAscii() const;
  int needsHtmlEscape() const;
  char16_t lastNonSpaceChar() const;
  int toLowerCounted();
  int toUpperCounted();
  int swapCase();
  // ===== end of editing, search and classification operations ==============================

  // ===== Code pages, encodings, markup and cutting ==========================================
  // Defined in core/codepages.cpp, core/textencodings.cpp, core/markup.cpp and core/strcut.cpp;
  // see those headers for the free functions beside them.

  // Code pages (codepages.cpp). getStringA keeps its result in slot (caller-owned, delete[]).
  const char* getStringA(char** slot, unsigned codePage) const;
  int64_t setStringFromCodePage(const char* bytes, int64_t count, unsigned codePage, int flags);
  void setStringA(const char* first, const char* last);
  void setStringAndStringLength_NoTerminatingNull(const char16_t* units, unsigned count);
  int toUtf8(char** buffer, int* capacity, int flags) const;
  static int convertUnicodeToUtf8(const char16_t* source, char** buffer, int* capacity, int sourceLength,
                                  int flags);
  static int convertWideCharToMultiByte(const char16_t* source, char** buffer, int codePage, int* capacity,
                                        int sourceLength, int flags);

  // URL, link and escape encodings (textencodings.cpp).
  int urlDecode(int flags);
  int countBadPercentEscapes() const;
  StrStoreW& urlEncodeUtf8(const char16_t* text, int flags);
  StrStoreW& makeLinkHtml(StrStoreW& out, bool asLink, bool append) const;
  StrStoreW& makeFileUrl();
  StrStoreW& appendJsonString(const char16_t* text);
  void unescapeBackslashes(int flags);

  // Markup, JSON and Unicode (markup.cpp).
  StrStoreW& htmlEscape(const StrStoreW& source, int* count, int options);
  static void htmlUnescapeTo(StrStoreW** out, const StrStoreW& source, int options);
  StrStoreW& encodeNumericReferences(const StrStoreW& source, int* count, int options);
  int decodeCharacterReferences(int options);
  int stripTags();
  void escapeBackslashes(int options);
  bool normalizeUnicode(const StrStoreW& source, int form);

  // Cutting, words and extensions (strcut.cpp).
  int removeTrailingChar(char16_t ch);
  // Trims the text, then makes every run of the separator (which 1: '\\', 2: '/') a single one; with
  // '/' the "//" right after a leading scheme ("http://", "file://") stays. True when it changed.
  bool collapseSeparators(int which);
  int removeSuffixNoCase(const char16_t* suffix);
  int removeSuffixNoCase(const StrStoreW& suffix);
  int removeSuffixNoCase(const char16_t* suffix, int length);
  int truncateAtChar(char16_t ch);
  int truncateAtLastBackslash(int flags);
  int splitFragment(StrStoreW* fragment);
  int removeQuery();
  int removeChars(int count, int flags);
  void substringInPlace(int first, int last = -1);
  void shrinkToFit();
  StrStoreW& takeFirstWord(StrStoreW& source, int flags);
  int removeWordAndValue(const char16_t* word, int flags);
  StrStoreW& prepend(const char16_t* text);
  StrStoreW& appendRepeated(char16_t ch, int count);
  StrStoreW& appendWithComma(const StrStoreW& item);
  StrStoreW& getFileExtension(const StrStoreW& path, int flags);
  // ===== end of code pages, encodings, markup and cutting ===================================

 private:
  const char16_t* inlineUnits() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
  void allocateOrThrow(size_t units, const char16_t* failureMessage);
  void takeInlineText(StrStoreW& other);
  bool pointsIntoOwnText(const char16_t* p) const;
  void setCounted(const char16_t* text, size_t count, const char16_t* failureMessage);
  void appendOutside(const char16_t* text, uint32_t count);
  void setNumberText(std::string_view ascii, const char16_t* failureMessage);
  void resetNoThrow() noexcept;
};

// Length of a zero-terminated UTF-16 text; null counts as empty.
size_t qzStrLen(const char16_t* text);
