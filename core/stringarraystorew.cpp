#include "core/stringarraystorew.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "core/charclass.h"
#include "core/strops.h"

namespace {

using View = std::u16string_view;

// The text that stands for an empty slot.
const StrStoreW& sharedEmptyText() {
  static const StrStoreW empty(0, size_t(0));
  return empty;
}

View viewOf(const char16_t* text) { return text ? View(text, qzStrLen(text)) : View(); }

// Exact comparison of two zero-terminated texts over at most n units (n = SIZE_MAX: all).
bool sameUnits(const char16_t* a, const char16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace

StringArrayItemW::StringArrayItemW(const StringArrayItemW& source)
    : text(&source.text, StrStoreW::exactSize), values(source.values ? new IntStoreW(*source.values) : nullptr) {}

StringArrayItemW* StringArrayStoreW::cloneItem(const StringArrayItemW* item) {
  return item ? new StringArrayItemW(*item) : nullptr;
}

const StrStoreW& StringArrayStoreW::textAt(uint32_t index) const {
  const StringArrayItemW* item = at(index);
  return item ? item->text : sharedEmptyText();
}

bool StringArrayStoreW::addStringEx2(const void* text, int ptrtype, int* outIndex, unsigned flags) {
  if (outIndex) *outIndex = -1;
  if (!text) return false;
  if (ptrtype != kPtrText && ptrtype != kPtrStore) throw Exception(u"2015123100");
  const auto* wide = static_cast<const char16_t*>(text);
  auto* store = const_cast<StrStoreW*>(static_cast<const StrStoreW*>(text));
  const bool empty = ptrtype == kPtrText ? wide[0] == 0 : store->length == 0;
  if (empty && !(flags & kAddEmpty)) return (flags & kAddEmptyIsSuccess) != 0;

  if (flags & kAddUnique) {
    unsigned findFlags = (flags & kAddCaseSensitive) ? kFindCaseSensitive : 0;
    int found = ptrtype == kPtrText ? findStringEx(wide, findFlags) : findEx(store, findFlags);
    if (found) return false;
  }

  // Room for the new slot first: a refused growth must not cost the caller a taken-over text.
  updateArrayLength(inarray + 1);

  auto item = std::make_unique<StringArrayItemW>();
  if (ptrtype == kPtrText) {
    StrStoreW copy(wide, StrStoreW::exactSize);
    item->text.takeFieldsFrom(copy);
  } else if (flags & kAddTakeBuffer) {
    item->text.takeFieldsFrom(*store);
  } else {
    item->text.copyConstructExact(*store);
  }
  if (flags & kAddTrim) item->text.trim(0);
  if (flags & kAddCollapseWhiteSpace) item->text.collapseWhiteSpace(0);

  uint32_t pos = (flags & kAddAtEnd) ? inarray : 0;
  std::memmove(items + pos + 1, items + pos, size_t(inarray - pos) * sizeof(StringArrayItemW*));
  StringArrayItemW* added = item.release();
  items[pos] = added;
  ++inarray;

  if (flags & kAddRemoveDuplicates) {
    const bool caseSensitive = (flags & kAddCaseSensitive) != 0;
    const bool beforeParen = (flags & kAddCompareBeforeParen) != 0;
    auto parenIndex = [&] {
      size_t p = added->text.view().find(u'(');
      return p == View::npos ? -1L : static_cast<long>(p);
    };
    long prefix = beforeParen ? parenIndex() : -1;
    for (uint32_t i = 0; i < inarray;) {
      StringArrayItemW* other = items[i];
      if (i == pos || !other) {
        ++i;
        continue;
      }
      const char16_t* a = other->text.c_str();
      const char16_t* b = added->text.c_str();
      bool equal;
      if (beforeParen && prefix > 0) {
        equal = caseSensitive ? sameUnits(a, b, size_t(prefix)) : compareNoCaseN(a, b, size_t(prefix)) == 0;
      } else {
        equal = caseSensitive ? sameUnits(a, b, SIZE_MAX) : compareNoCase(a, b) == 0;
      }
      if (!equal) {
        ++i;
        continue;
      }
      if (flags & kAddKeepOlderText) {
        added->text.copyConstructExact(other->text);
        if (beforeParen) prefix = parenIndex();
      }
      removeAt(i);
      if (i < pos) --pos;
    }
  }

  if (maxCount >= 0 && !(flags & kAddNoMaxCount)) {
    if (truncate(static_cast<unsigned>(maxCount)) < 0) {
      if (outIndex) *outIndex = static_cast<int>(pos);
      return false;
    }
  }
  // The index follows the new item when older duplicates before it went; it is -1 when the
  // maximum count cut the new item off again.
  if (outIndex) *outIndex = pos < inarray ? static_cast<int>(pos) : -1;
  return true;
}

int StringArrayStoreW::truncate(unsigned n) {
  return guardedCall(u"20120817122: ", [&]() -> int {
    uint32_t s = listSize();
    if (n >= s) return 0;
    for (uint32_t i = s; i-- > n;)
      if (!removeAt(i)) return -1;
    return static_cast<int>(s - n);
  });
}

StringArrayItemW* StringArrayStoreW::findString(const char16_t* text) const {
  if (!text) return nullptr;
  View key = viewOf(text);
  for (uint32_t i = 0; i < inarray; ++i)
    if (items[i] && items[i]->text.view() == key) return items[i];
  return nullptr;
}

StringArrayItemW* StringArrayStoreW::findItem(const StrStoreW& key) const {
  for (uint32_t i = 0; i < inarray; ++i)
    if (items[i] && items[i]->text.view() == key.view()) return items[i];
  return nullptr;
}

bool StringArrayStoreW::itemMatches(const StrStoreW& itemText, const char16_t* key, uint32_t keyLength,
                                    bool keyHasLength, unsigned flags) const {
  if (flags & kFindItemInsideKey) {
    if (itemText.length == 0) return false;
    return findLast(key, itemText.c_str(), (flags & kFindCaseSensitive) ? 2 : 0) >= 0;
  }
  if (keyHasLength && itemText.length != keyLength) return false;
  if (flags & kFindCaseSensitive) return sameUnits(itemText.c_str(), key, SIZE_MAX);
  return compareNoCase(itemText.c_str(), key) == 0;
}

int StringArrayStoreW::findStringEx(const char16_t* text, unsigned flags) const {
  const int none = (flags & kFindReturnIndex) ? -1 : 0;
  if (!text) return none;
  for (uint32_t i = 0; i < inarray; ++i) {
    if (!items[i]) continue;
    if (itemMatches(items[i]->text, text, 0, false, flags)) return (flags & kFindReturnIndex) ? static_cast<int>(i) : 1;
  }
  return none;
}

int StringArrayStoreW::findEx(const StrStoreW* key, unsigned flags) const {
  const int none = (flags & kFindReturnIndex) ? -1 : 0;
  if (!key) return none;
  for (uint32_t i = 0; i < inarray; ++i) {
    if (!items[i]) continue;
    bool match;
    if (!(flags & (kFindItemInsideKey | kFindCaseSensitive)))
      match = items[i]->text.equals(*key);
    else
      match = itemMatches(items[i]->text, key->c_str(), key->length, true, flags);
    if (match) return (flags & kFindReturnIndex) ? static_cast<int>(i) : 1;
  }
  return none;
}

bool StringArrayStoreW::findMatchingPattern(const StrStoreW* subject, unsigned* outIndex) const {
  if (!subject) return false;
  for (uint32_t i = 0; i < inarray; ++i) {
    if (!items[i]) continue;
    const StrStoreW& pattern = items[i]->text;
    if (subject->matchesEx(pattern.c_str(), static_cast<int>(pattern.length), 0)) {
      if (outIndex) *outIndex = i;
      return true;
    }
  }
  return false;
}

int StringArrayStoreW::countString(const char16_t* text) const {
  if (!text) return 0;
  int n = 0;
  for (uint32_t i = 0; i < inarray; ++i)
    if (items[i] && compareNoCase(items[i]->text.c_str(), text) == 0) ++n;
  return n;
}

bool StringArrayStoreW::itemEquals(const StringArrayItemW* a, const StringArrayItemW* b) {
  if (!a || !b) return a == b;
  if (a->text.view() != b->text.view()) return false;
  const bool aHasValues = a->values && a->values->count > 0;
  const bool bHasValues = b->values && b->values->count > 0;
  if (!aHasValues) return !bHasValues;
  return bHasValues && IntStoreW::equals(*a->values, *b->values);
}

bool StringArrayStoreW::equals(const StringArrayStoreW& other) const {
  if (&other == this) return true;
  const uint32_t n = listSize();
  if (n != other.listSize()) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!itemEquals(at(i), other.at(i))) return false;
  return true;
}

StringArrayStoreW& StringArrayStoreW::appendAll(const StringArrayStoreW& other) {
  // The count is taken once, so that appending a list to itself ends.
  const uint32_t n = other.listSize();
  for (uint32_t i = 0; i < n; ++i) addStringEx2(&other.textAt(i), kPtrStore, nullptr, kAddAtEnd);
  return *this;
}

void StringArrayStoreW::split(const char16_t* text, char16_t separator, unsigned flags) {
  if (flags & kSplitClearFirst) clear();
  if (!text) return;
  const bool atWhiteSpace = (flags & kSplitAtWhiteSpace) != 0;
  const bool runsAsOne = (flags & kSplitRunsAsOne) != 0;
  auto isBreak = [&](char16_t c) { return atWhiteSpace ? isAsciiWhiteSpace(c) : c == separator; };
  const char16_t* p = text;
  for (bool last = false; !last;) {
    const char16_t* start;
    const char16_t* end;
    if (!atWhiteSpace && separator == 0) {
      start = p;
      end = p + qzStrLen(p);
      last = true;
    } else {
      if (runsAsOne)
        while (*p && isBreak(*p)) ++p;
      start = p;
      while (*p && !isBreak(*p)) ++p;
      end = p;
      if (*p)
        ++p;
      else
        last = true;
    }
    StrStoreW piece(0, size_t(0));
    if (end > start) piece.setStringAndStringLength(start, static_cast<int>(end - start));
    if (flags & kSplitTrimPieces) piece.trim(0);
    if ((flags & kSplitSkipEmpty) && piece.length == 0) continue;
    addStringEx2(&piece, kPtrStore, nullptr, kAddAtEnd | kAddNoMaxCount | kAddEmpty | kAddTakeBuffer);
  }
}

void StringArrayStoreW::addWords(const char16_t* text) {
  if (!text) return;
  const char16_t* p = text;
  while (*p && isAsciiWhiteSpace(*p)) ++p;
  while (*p) {
    const char16_t* start = p;
    while (*p && !isAsciiWhiteSpace(*p)) ++p;
    StrStoreW word(0, size_t(0));
    word.setStringAndStringLength(start, static_cast<int>(p - start));
    addStringEx2(&word, kPtrStore, nullptr, kAddAtEnd | kAddNoMaxCount | kAddTakeBuffer);
    while (*p && isAsciiWhiteSpace(*p)) ++p;
  }
}

StrStoreW* StringArrayStoreW::join(StrStoreW* out, char16_t separator) const {
  if (!out) return out;
  StrStoreW result(0, size_t(0));  // built apart, so that out may be one of the items' texts
  const uint32_t n = listSize();
  for (uint32_t i = 0; i < n; ++i) {
    const StringArrayItemW* item = at(i);
    if (!item) continue;
    result += item->text;
    if (i + 1 < n && separator != 0) result.append(&separator, 1);
  }
  out->takeFieldsFrom(result);
  return out;
}

StrStoreW* StringArrayStoreW::joinNatural(StrStoreW* out, unsigned flags) const {
  if (!out) return out;
  StrStoreW result(0, size_t(0));
  if (flags & kJoinAppend) result = *out;
  const long n = inarray;
  const long k = (flags & kJoinSkipFirst) ? n - 1 : n;
  const char16_t* conjunction = (flags & kJoinAnd) ? u"and " : (flags & kJoinOr) ? u"or " : nullptr;
  for (long i = (flags & kJoinSkipFirst) ? 1 : 0; i < n; ++i) {
    const StringArrayItemW* item = items[i];
    if (!item) continue;
    if (i == n - 1 && k > 1 && conjunction) result += conjunction;
    bool quoted = !(flags & kJoinNoQuotes);
    if (quoted && (flags & kJoinQuoteUnlessSpace) && item->text.view().find(u' ') != View::npos) quoted = false;
    if (quoted) result += u"\"";
    result += item->text;
    if (quoted) result += u"\"";
    if (i + 1 < n) result += (i + 1 == n - 1 && k == 2 && conjunction) ? u" " : u", ";
  }
  out->takeFieldsFrom(result);
  return out;
}

int StringArrayStoreW::removeDuplicates(bool caseSensitive) {
  if (inarray < 2) return 0;
  int removed = 0;
  for (uint32_t i = 0; i + 1 < inarray; ++i) {
    const StringArrayItemW* a = items[i];
    if (!a) continue;
    for (uint32_t j = i + 1; j < inarray; ++j) {
      const StringArrayItemW* b = items[j];
      if (!b || b->text.length != a->text.length) continue;
      bool same = caseSensitive ? b->text.view() == a->text.view() : b->text.equals(a->text);
      if (!same) continue;
      setAt(nullptr, j, false, 1);
      ++removed;
    }
  }
  if (removed) {
    uint32_t w = 0;
    for (uint32_t r = 0; r < inarray; ++r)
      if (items[r]) items[w++] = items[r];
    for (uint32_t r = w; r < inarray; ++r) items[r] = nullptr;
    indexedMode = false;
    inarray = w;
  }
  return removed;
}

int StringArrayStoreW::getItemInt(unsigned index, unsigned position) const {
  if (index >= allocated || !items[index]) return -1;
  const IntStoreW* v = items[index]->values;
  if (!v || position >= v->count) return -1;
  return v->items[position];
}

void StringArrayStoreW::setItemInt(unsigned index, unsigned position, int value) {
  if (index >= allocated || !items[index]) return;
  StringArrayItemW* item = items[index];
  if (!item->values) item->values = new IntStoreW;
  IntStoreW& v = *item->values;
  // Positions set one after another grow the list geometrically; a gap is filled with -1.
  v.setAt(position, value);
}

void StringArrayStoreW::trimAll() {
  for (uint32_t i = 0; i < inarray; ++i)
    if (items[i]) items[i]->text.trim(0);
}

void StringArrayStoreW::toStrings(std::vector<std::u16string>* strings, unsigned flags) const {
  if (!strings) return;
  if (flags & 0x1) strings->clear();
  for (uint32_t i = 0; i < inarray; ++i)
    if (items[i]) strings->push_back(items[i]->text.toU16String());
}

void StringArrayStoreW::toUnicodeStringArray(std::vector<std::u16string>& out) const {
  std::vector<std::u16string> result(inarray);
  for (uint32_t i = 0; i < inarray; ++i)
    if (items[i]) result[i] = items[i]->text.toU16String();
  out = std::move(result);
}

void StringArrayStoreW::setFromStrings(const std::vector<std::u16string>& in) {
  clear();
  size_t m = in.size();
  if (maxCount >= 0 && m > static_cast<size_t>(maxCount)) m = static_cast<size_t>(maxCount);
  for (size_t i = 0; i < m; ++i) addStringEx2(in[i].c_str(), kPtrText, nullptr, kAddAtEnd);
}
