#include "core/strops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/charclass.h"

namespace {

constexpr char16_t kQuote = u'"';

// Start and unit count of the range start..end (both included) clamped to a text of `length`
// units; end -1 (or beyond the text, or more than one unit before start) means up to the end.
void clampRange(uint32_t length, int start, int end, uint32_t* s, uint32_t* n) {
  uint32_t first = start < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(start), length);
  uint32_t count = length - first;
  if (end >= 0 && static_cast<int64_t>(end) >= static_cast<int64_t>(first) - 1 &&
      static_cast<uint32_t>(end) < length)
    count = static_cast<uint32_t>(end) + 1 - first;
  *s = first;
  *n = count;
}

// Makes the store hold n units starting at s of its own text, in place.
void keepRangeInPlace(StrStoreW& store, uint32_t s, uint32_t n) {
  if (!store.buffer) return;
  if (s > 0 && n > 0) std::memmove(store.buffer, store.buffer + s, n * sizeof(char16_t));
  store.length = n;
  store.buffer[n] = 0;
}

// Empties a store but keeps its block.
void emptyKeepingBlock(StrStoreW& store) {
  if (store.buffer) {
    store.length = 0;
    store.buffer[0] = 0;
  }
}

// Keeps the code points for which keep() holds, compacting the text in place.
template <class Keep>
void filterInPlace(StrStoreW& store, Keep keep) {
  if (!store.buffer) return;
  uint32_t w = 0;
  for (uint32_t i = 0; i < store.length;) {
    size_t units;
    char32_t c = codePointAt(store.buffer, store.length, i, &units);
    if (keep(c)) {
      for (size_t k = 0; k < units; ++k) store.buffer[w++] = store.buffer[i + k];
    }
    i += static_cast<uint32_t>(units);
  }
  store.length = w;
  store.buffer[w] = 0;
}

bool matchesAt(const char16_t* at, const char16_t* find, size_t findLen, bool caseSensitive) {
  if (caseSensitive) return at[0] == find[0] && std::memcmp(at, find, findLen * sizeof(char16_t)) == 0;
  return compareNoCaseN(at, find, findLen) == 0;
}

// The replacement loop shared by replaceAll, replaceAllEx and replaceFrom. The result is only
// built once a first match is found; without one the store is untouched.
int replaceLoop(StrStoreW& store, uint32_t startIndex, const char16_t* find, size_t findLen,
                const char16_t* with, size_t withLen, bool caseSensitive, int flags) {
  if (!store.buffer || findLen == 0 || startIndex >= store.length || findLen > store.length) return 0;
  const char16_t* text = store.buffer;
  const uint32_t length = store.length;
  StrStoreW result(0, size_t(0));
  int replaced = 0;
  uint32_t copiedUpTo = 0;
  uint32_t i = startIndex;
  while (i + findLen <= length) {
    if (!matchesAt(text + i, find, findLen, caseSensitive)) {
      ++i;
      continue;
    }
    if (replaced == 0) {
      size_t cap = size_t(length) + withLen - findLen + 1;
      if ((flags & 4) && cap < store.capacity) cap = store.capacity;
      StrStoreW sized(0, cap);
      result.takeFieldsFrom(sized);
    }
    result.append(text + copiedUpTo, static_cast<int>(i - copiedUpTo));
    if (withLen) result.append(with, static_cast<int>(withLen));
    ++replaced;
    i += static_cast<uint32_t>(findLen);
    copiedUpTo = i;
    if ((flags & 1) || ((flags & 2) && replaced == 2)) break;
  }
  if (replaced == 0) return 0;
  if (copiedUpTo < length) result.append(text + copiedUpTo, static_cast<int>(length - copiedUpTo));
  store.takeFieldsFrom(result);
  return replaced;
}

// Replaces every line break by `with` (mode 2 of mid: one space; mode 1: nothing).
void applyLineBreakMode(StrStoreW& store, int mode) {
  if (mode == 2) {
    store.replaceAll(u"\r\n", u" ");
    store.replaceAll(u"\r", u" ");
    store.replaceAll(u"\n", u" ");
  } else if (mode == 1) {
    store.replaceAll(u"\r", u"");
    store.replaceAll(u"\n", u"");
  }
}

}  // namespace

// ---- Parts of a text -----------------------------------------------------------------------

void StrStoreW::substring(StrStoreW* out, int start, int end) {
  if (!out) return;
  uint32_t s;
  uint32_t n;
  clampRange(length, start, end, &s, &n);
  if (out == this) {
    keepRangeInPlace(*this, s, n);
    return;
  }
  emptyKeepingBlock(*out);
  if (buffer && n > 0) out->append(buffer + s, static_cast<int>(n), true);
}

void StrStoreW::substringFiltered(StrStoreW* out, int start, int end) {
  if (!out) return;
  substring(out, start, end);
  out->keepPrintable();
}

void StrStoreW::mid(StrStoreW* out, int start, int count, int mode) {
  if (!out) return;
  int64_t s = start;
  int64_t c = count;
  if (s < 0) {
    if (c >= 0) c = c + s < 0 ? 0 : c + s;
    s = 0;
  }
  uint32_t n = 0;
  if (s < static_cast<int64_t>(length)) {
    int64_t rest = static_cast<int64_t>(length) - s;
    n = static_cast<uint32_t>(c < 0 ? rest : std::min(c, rest));
  } else {
    s = length;
  }
  if (out == this) {
    keepRangeInPlace(*this, static_cast<uint32_t>(s), n);
  } else {
    emptyKeepingBlock(*out);
    if (buffer && n > 0) out->append(buffer + s, static_cast<int>(n), true);
  }
  applyLineBreakMode(*out, mode);
}

bool StrStoreW::keepPrintable() {
  filterInPlace(*this, isPrintableChar);
  return true;
}

void StrStoreW::formatMarkedRange(StrStoreW* out, int start, int count) {
  if (!out) return;
  constexpr int kContext = 40;
  if (count < 0) count = 0;
  if (start < 0) start = 0;
  int64_t afterStart = static_cast<int64_t>(start) + count;
  StrStoreW before(0, size_t(0));
  StrStoreW marked(0, size_t(0));
  StrStoreW after(0, size_t(0));
  mid(&before, start - kContext, kContext, 2);
  mid(&marked, start, count, 2);
  mid(&after, static_cast<int>(std::min<int64_t>(afterStart, std::numeric_limits<int>::max())), kContext, 2);
  StrStoreW result(0, size_t(before.length) + marked.length + after.length + 11);
  result += before;
  result.append(u" [[[ ");
  result += marked;
  result.append(u" ]]] ");
  result += after;
  result.keepPrintable();
  out->takeFieldsFrom(result);
}

StrStoreW& StrStoreW::abbreviate(int n) {
  int64_t wanted = n < 0 ? -static_cast<int64_t>(n) : n;
  if (wanted >= static_cast<int64_t>(length)) return *this;
  uint32_t keep = static_cast<uint32_t>(wanted);
  if (n > 3) {
    std::memcpy(buffer + keep - 3, u"...", 3 * sizeof(char16_t));
    length = keep;
    buffer[keep] = 0;
  } else if (n >= -3) {
    length = keep;
    buffer[keep] = 0;
  } else {
    StrStoreW shorter(0, size_t(keep) + 1);
    shorter.append(u"...");
    shorter.append(buffer + length - (keep - 3), static_cast<int>(keep - 3));
    takeFieldsFrom(shorter);
  }
  return *this;
}

// ---- White space ---------------------------------------------------------------------------

bool getTrimBoundsOf(const char16_t* text, size_t length, int mode, const char16_t** first,
                     const char16_t** last, bool asciiOnly) {
  if (!text || length == 0) {
    const char16_t* at = text ? text : StrStoreW::emptyText();
    if (first) *first = at;
    if (last) *last = at;
    return false;
  }
  auto white = asciiOnly ? isAsciiWhiteSpace : isSystemWhiteSpace;
  const char16_t* end = text + length;
  const char16_t* f = text;
  const char16_t* l = end - 1;
  if (mode == 1 && !white(text[0])) {
    if (first) *first = f;
    if (last) *last = l;
    return false;
  }
  while (f < end && white(*f)) ++f;
  if (mode == 0)
    while (l > f && white(*l)) --l;
  if (first) *first = f;
  if (last) *last = l;
  return f != text || l != end - 1;
}

bool StrStoreW::getTrimBounds(int mode, const char16_t** first, const char16_t** last) const {
  return getTrimBoundsOf(buffer, length, mode, first, last, false);
}

bool StrStoreW::getTrimBoundsAscii(int mode, const char16_t** first, const char16_t** last) const {
  return getTrimBoundsOf(buffer, length, mode, first, last, true);
}

namespace {
bool trimWith(StrStoreW& store, int mode, bool asciiOnly) {
  const char16_t* f;
  const char16_t* l;
  if (!getTrimBoundsOf(store.buffer, store.length, mode, &f, &l, asciiOnly)) return false;
  if (f == store.buffer + store.length) {  // white space only
    emptyKeepingBlock(store);
    return true;
  }
  keepRangeInPlace(store, static_cast<uint32_t>(f - store.buffer), static_cast<uint32_t>(l - f + 1));
  return true;
}

bool trimRightWith(StrStoreW& store, bool asciiOnly) {
  if (!store.buffer) return false;
  auto white = asciiOnly ? isAsciiWhiteSpace : isSystemWhiteSpace;
  uint32_t n = store.length;
  while (n > 0 && white(store.buffer[n - 1])) --n;
  if (n == store.length) return false;
  store.length = n;
  store.buffer[n] = 0;
  return true;
}
}  // namespace

void StrStoreW::trim(int mode) {
  trimWith(*this, mode, false);
}
bool StrStoreW::trimAscii(int mode) {
  return trimWith(*this, mode, true);
}
void StrStoreW::trimRight() {
  trimRightWith(*this, false);
}
bool StrStoreW::trimRightAscii() {
  return trimRightWith(*this, true);
}

void StrStoreW::collapseWhiteSpace(int flags) {
  if (!buffer) return;
  // The output is never longer than the input, so the text is rewritten in place.
  uint32_t w = 0;
  uint32_t i = 0;
  while (i < length) {
    char16_t c = buffer[i];
    if ((flags & 1) && (c == u'"' || c == u'\'')) {
      buffer[w++] = buffer[i++];
      while (i < length && buffer[i] != c) buffer[w++] = buffer[i++];
      if (i < length) buffer[w++] = buffer[i++];  // the closing quote
    } else if (isSystemWhiteSpace(c)) {
      while (i < length && isSystemWhiteSpace(buffer[i])) ++i;
      if (!(flags & 2)) buffer[w++] = u' ';
    } else {
      buffer[w++] = buffer[i++];
    }
  }
  length = w;
  buffer[w] = 0;
}

StrStoreW& StrStoreW::normalizeWhiteSpace() {
  if (length == 0) return *this;
  if (isAsciiWhiteSpace(buffer[0])) {
    trim(1);
    if (length == 0) return *this;
  }
  if (isAsciiWhiteSpace(buffer[length - 1])) {
    trimRightAscii();
    if (length == 0) return *this;
  }
  bool hasRun = false;
  for (uint32_t i = 1; i + 1 < length && !hasRun; ++i)
    hasRun = isAsciiWhiteSpace(buffer[i]) && isAsciiWhiteSpace(buffer[i + 1]);
  if (!hasRun) return *this;
  uint32_t w = 0;
  for (uint32_t i = 0; i < length;) {
    if (isAsciiWhiteSpace(buffer[i])) {
      while (i < length && isAsciiWhiteSpace(buffer[i])) ++i;
      buffer[w++] = u' ';
    } else {
      buffer[w++] = buffer[i++];
    }
  }
  length = w;
  buffer[w] = 0;
  return *this;
}

// ---- Replacing -----------------------------------------------------------------------------

int StrStoreW::replaceAll(const char16_t* find, const char16_t* with) {
  return replaceAllEx(find, with, true, 0);
}

int StrStoreW::replaceAllEx(const char16_t* find, const char16_t* with, bool caseSensitive, int flags) {
  if (!find || !find[0]) return 0;
  return replaceLoop(*this, 0, find, qzStrLen(find), with, qzStrLen(with), caseSensitive, flags);
}

int StrStoreW::replaceFrom(const StrStoreW& find, const StrStoreW& with, bool caseSensitive,
                           unsigned startIndex, int flags) {
  if (!find.buffer || find.length == 0) return 0;
  return replaceLoop(*this, startIndex, find.buffer, find.length, with.c_str(), with.length, caseSensitive,
                     flags);
}

int findLast(const char16_t* text, const char16_t* what, int flags) {
  if (!text || !what || !text[0] || !what[0]) return -1;
  size_t textLen = qzStrLen(text);
  size_t whatLen = qzStrLen(what);
  if (whatLen > textLen) return -1;
  bool caseSensitive = (flags & 2) != 0;
  for (size_t i = textLen - whatLen + 1; i-- > 0;) {
    if (matchesAt(text + i, what, whatLen, caseSensitive)) return static_cast<int>(i);
  }
  return -1;
}

int StrStoreW::replaceLast(const char16_t* find, const char16_t* with) {
  if (!find || !find[0]) return -1;
  if (length == 0) return 0;
  int at = findLast(buffer, find, 1);
  if (at < 0) return 0;
  size_t findLen = qzStrLen(find);
  size_t withLen = qzStrLen(with);
  StrStoreW result(0, size_t(length) + withLen - findLen + 1);
  result.append(buffer, at);
  if (withLen) result.append(with, static_cast<int>(withLen));
  size_t afterAt = size_t(at) + findLen;
  if (afterAt < length) result.append(buffer + afterAt, static_cast<int>(length - afterAt));
  takeFieldsFrom(result);
  return 1;
}

int StrStoreW::replaceChar(char16_t from, char16_t to) {
  if (!buffer) return 0;
  int count = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (buffer[i] == from) {
      buffer[i] = to;
      ++count;
    }
  }
  return count;
}

const StrStoreW* StrStoreW::csvQuote(const StrStoreW* source) {
  if (!source || source->length == 0 || !source->containsChar(kQuote)) return source;
  size_t quotes = std::count(source->buffer, source->buffer + source->length, kQuote);
  StrStoreW quoted(0, size_t(source->length) + quotes + 1);
  for (uint32_t i = 0; i < source->length; ++i) {
    const char16_t* unit = source->buffer + i;
    quoted.append(unit, 1);
    if (*unit == kQuote) quoted.append(unit, 1);
  }
  takeFieldsFrom(quoted);
  return this;
}

// ---- Filters and tests ---------------------------------------------------------------------

bool StrStoreW::unquote() {
  if (length < 2 || buffer[0] != kQuote) return false;
  const char16_t* second = std::find(buffer + 1, buffer + length, kQuote);
  if (second == buffer + length) return false;
  keepRangeInPlace(*this, 1, static_cast<uint32_t>(second - buffer - 1));
  return true;
}

namespace {
bool isLatinLetterRange(char32_t c) {
  return c >= 0xC0 && c <= 0x17F;
}
}  // namespace

bool StrStoreW::keepLetters() {
  filterInPlace(*this, [](char32_t c) { return isLetterChar(c) || isLatinLetterRange(c); });
  return true;
}

bool StrStoreW::keepLettersAndDigits() {
  if (length == 0) return true;
  filterInPlace(*this, [](char32_t c) { return isLetterChar(c) || isDigitChar(c) || isLatinLetterRange(c); });
  return true;
}

StrStoreW& StrStoreW::capitalizeWords() {
  if (!buffer) return *this;
  uint32_t i = 0;
  while (i < length) {
    while (i < length && isSystemWhiteSpace(buffer[i])) ++i;
    uint32_t wordStart = i;
    uint32_t wordEnd = i;
    while (wordEnd < length && !isSystemWhiteSpace(buffer[wordEnd])) ++wordEnd;
    // Unit by unit, as the system's character calls see a text: a word that starts with a
    // surrogate unit starts with no letter and stays as it is.
    if (wordStart < wordEnd && isLetterChar(buffer[wordStart])) {
      buffer[wordStart] = toUpperCaseUnit(buffer[wordStart]);
      for (uint32_t k = wordStart + 1; k < wordEnd; ++k)
        if (isLetterChar(buffer[k])) buffer[k] = toLowerCaseUnit(buffer[k]);
    }
    i = wordEnd;
  }
  return *this;
}

bool StrStoreW::containsChar(char16_t c) const {
  if (!buffer || c == 0) return false;
  return std::find(buffer, buffer + length, c) != buffer + length;
}

bool isDigitsOnly(const char16_t* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (!isDigitChar(*text)) return false;
  return true;
}

// ---- Comparison and formatting -------------------------------------------------------------

bool StrStoreW::equalsNoCase(const char16_t* text) const {
  if (!text) return false;
  return compareNoCase(c_str(), text) == 0;
}

bool StrStoreW::equals(const StrStoreW& other) const {
  if (length != other.length) return false;
  if (length == 0) return true;
  return compareNoCaseN(c_str(), other.c_str(), length) == 0;
}

StrStoreW& StrStoreW::appendObjectText(const Exception& object) {
  append(object.className());
  append(u": ");
  append(object.message().c_str(), static_cast<int>(object.message().size()));
  return *this;
}
