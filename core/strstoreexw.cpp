#include "core/strstoreexw.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "core/charclass.h"

namespace {

void appendAscii(StrStoreW& out, std::string_view ascii) {
  char16_t wide[32];
  size_t n = 0;
  for (char c : ascii) wide[n++] = static_cast<char16_t>(c);
  out.append(wide, static_cast<int>(n));
}

template <class Int>
void appendNumber(StrStoreW& out, Int value) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  appendAscii(out, std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
}

template <class Int>
void appendNumber(std::u16string& out, Int value) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  for (const char* p = digits; p != r.ptr; ++p) out += static_cast<char16_t>(*p);
}

// Reads a signed decimal integer after optional system white space. Digits are required and the
// value must fit in 32 bits; *end receives the position after the digits.
bool readListInt(const char16_t* p, const char16_t* limit, int32_t* value, const char16_t** end) {
  while (p < limit && isSystemWhiteSpace(*p)) ++p;
  bool negative = false;
  if (p < limit && (*p == u'+' || *p == u'-')) negative = (*p++ == u'-');
  const char16_t* digits = p;
  int64_t v = 0;
  while (p < limit && *p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p - u'0');
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    ++p;
  }
  if (p == digits) return false;
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
  *value = static_cast<int32_t>(v);
  *end = p;
  return true;
}

// A copy of a text with a block of exactly length + 1 units.
StrStoreW* exactCopy(const StrStoreW* source) {
  static const StrStoreW kEmptyStore(0, size_t(0));
  return new StrStoreW(source ? source : &kEmptyStore, StrStoreW::exactSize);
}

void appendStringCopies(PointerArrayManagerT<StrStoreW>& to, const PointerArrayManagerT<StrStoreW>& from) {
  uint32_t n = from.indexedMode ? from.allocated : from.inarray;
  for (uint32_t i = 0; i < n; ++i) {
    if (!from.items[i]) continue;
    StrStoreW* copy = exactCopy(from.items[i]);
    try {
      to.add(copy);
    } catch (...) {
      delete copy;
      throw;
    }
  }
}

void appendChildCopies(PointerArrayManagerT<StrStoreExW>& to, const PointerArrayManagerT<StrStoreExW>& from) {
  uint32_t n = from.indexedMode ? from.allocated : from.inarray;
  for (uint32_t i = 0; i < n; ++i) {
    if (!from.items[i]) continue;
    auto* copy = new StrStoreExW(from.items[i], StrStoreW::exactSize);
    try {
      to.add(copy);
    } catch (...) {
      delete copy;
      throw;
    }
  }
}

LocationRecord* cloneRecord(const LocationRecord* r) { return r ? new LocationRecord(*r) : nullptr; }

int32_t positiveOrUnknown(int64_t v) {
  return v > 0 && v <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(v) : -1;
}

}  // namespace

StrStoreW& appendPosition(StrStoreW& out, const LocationRecord& where) {
  appendNumber(out, where.line);
  out.append(u":", 1);
  appendNumber(out, where.column);
  return out;
}

StrStoreExW::SubRecord::~SubRecord() {
  delete subStrings;
  delete children;
}

StrStoreExW::StrStoreExW(const StrStoreExW* source, StrStoreW::flags_t textFlags)
    : text(source ? &source->text : nullptr, textFlags) {
  if (source) copyOrRelease(*source);
}

StrStoreExW::StrStoreExW(const StrStoreExW& source) : text(source.text) { copyOrRelease(source); }

// Constructor step: a failed copy releases what it built, since no destructor will run.
void StrStoreExW::copyOrRelease(const StrStoreExW& source) {
  try {
    copyFromSource(source, false);
  } catch (...) {
    dropLocationIndex();
    deleteSubRecord();
    throw;
  }
}

StrStoreExW::~StrStoreExW() {
  dropLocationIndex();
  deleteSubRecord();
}

StrStoreExW& StrStoreExW::operator=(const StrStoreExW& other) {
  if (&other == this) return *this;
  text = other.text;
  copyFromSource(other, true);
  return *this;
}

// The parts beyond the text, shared by the copy constructors and assignment.
void StrStoreExW::copyFromSource(const StrStoreExW& source, bool assigning) {
  scanPos2 = source.scanPos2;
  scanPos = source.scanPos;

  const SubRecord* from = source.subRecord;
  if (!from) {
    if (assigning) deleteSubRecord();
  } else if (assigning || from->subStrings || from->children) {
    if (!subRecord) subRecord = new SubRecord;
    delete subRecord->children;
    subRecord->children = nullptr;
    delete subRecord->subStrings;
    subRecord->subStrings = nullptr;
    if (from->children) {
      subRecord->children = new PointerArrayManagerT<StrStoreExW>(true);
      appendChildCopies(*subRecord->children, *from->children);
    }
    if (from->subStrings) {
      subRecord->subStrings = new PointerArrayManagerT<StrStoreW>(true);
      appendStringCopies(*subRecord->subStrings, *from->subStrings);
    }
  }

  if (source.locationIndex) {
    if (!locationIndex) locationIndex = new PointerArrayManagerT<LocationRecord>(true);
    locationIndex->copyFrom(*source.locationIndex, cloneRecord, source.text.length + 1);
  } else if (assigning) {
    dropLocationIndex();
  }
  if (source.flags & kFirstLocationValid) {
    firstLocation = source.firstLocation;
    flags |= kFirstLocationValid;
  } else {
    flags &= ~kFirstLocationValid;
  }
}

StrStoreExW& StrStoreExW::operator=(std::u16string_view value) {
  auto n = static_cast<uint32_t>(value.size());
  if (text.buffer && text.capacity > n) {
    if (n) std::memmove(text.buffer, value.data(), n * sizeof(char16_t));
    text.buffer[n] = 0;
    text.length = n;
  } else {
    text.setStringAndStringLength(value.empty() ? u"" : value.data(), static_cast<int>(n));
  }
  dropLocationIndex();
  return *this;
}

void StrStoreExW::clear(bool alsoSubStrings) {
  if (text.buffer) text.buffer[0] = 0;
  text.length = 0;
  if (alsoSubStrings && subRecord) {
    if (subRecord->subStrings) subRecord->subStrings->clear();
    if (subRecord->children) subRecord->children->clear();
  }
  scanPos2 = 0;
  scanPos = 0;
  dropLocationIndex();
}

StrStoreExW& StrStoreExW::appendInt(int value) {
  appendNumber(text, value);
  dropLocationIndex();
  return *this;
}

StrStoreExW& StrStoreExW::appendChar(char16_t ch) {
  if (ch == 0) return *this;
  text.append(&ch, 1);
  dropLocationIndex();
  return *this;
}

void StrStoreExW::dropLocationIndex() {
  flags &= ~kFirstLocationValid;
  delete locationIndex;  // an owning array: its records go with it
  locationIndex = nullptr;
}

bool StrStoreExW::readLine(StrStoreW* out, int* lineEnd) {
  return guardedCall(u"20110411118: ", [&]() -> bool {
    if (out) out->setStringAndStringLength(static_cast<const char16_t*>(nullptr));
    if (text.length == 0 || scanPos >= text.length) return false;
    const char16_t* s = text.buffer;
    uint32_t start = scanPos;
    uint32_t e = start;
    while (e < text.length && s[e] != u'\n' && s[e] != u'\r') ++e;
    uint32_t next;
    if (e == text.length) {
      next = e;
    } else if (s[e] == u'\n') {
      if (lineEnd) *lineEnd = kLineEndLF;
      next = e + 1;
    } else if (e + 1 < text.length && s[e + 1] == u'\n') {
      if (lineEnd) *lineEnd = kLineEndCRLF;
      next = e + 2;
    } else {
      if (lineEnd) *lineEnd = kLineEndCR;
      next = e + 1;
    }
    // (out cannot be this text: emptying it above ended the read.)
    if (out) out->setStringAndStringLength(s + start, static_cast<int>(e - start));
    scanPos = next;
    return true;
  });
}

int StrStoreExW::findCharOutsideQuotes(char16_t ch, unsigned* quoteState) {
  unsigned localState = 0;
  unsigned& state = quoteState ? *quoteState : localState;
  if (text.length == 0) return -1;
  const char16_t* s = text.buffer;
  const uint32_t n = text.length;
  if (scanPos > n) scanPos = n;
  char16_t pending = 0;
  if (state & kInsideApostrophes)
    pending = u'\'';
  else if (state & kInsideDoubleQuotes)
    pending = u'"';
  for (;;) {
    if (pending) {
      while (scanPos < n && s[scanPos] != pending) ++scanPos;
      if (scanPos >= n) return -1;
      ++scanPos;
      state &= ~(kInsideApostrophes | kInsideDoubleQuotes);
      pending = 0;
    }
    while (scanPos < n && s[scanPos] != u'"' && s[scanPos] != u'\'' && s[scanPos] != ch) ++scanPos;
    if (scanPos >= n) return -1;
    char16_t found = s[scanPos++];
    if (found == u'"') {
      state |= kInsideDoubleQuotes;
      pending = found;
    } else if (found == u'\'') {
      state |= kInsideApostrophes;
      pending = found;
    } else {
      return static_cast<int>(scanPos - 1);
    }
  }
}

bool StrStoreExW::setFromIntList(const IntStoreW* in) {
  uint32_t n = in ? in->count : 0;
  // Build first, so that a refused allocation leaves this text as it was.
  std::u16string form = u"1,";
  appendNumber(form, n);
  form += u',';
  for (uint32_t i = 0; i < n; ++i) {
    appendNumber(form, in->items[i]);
    form += u',';
  }
  clear(true);
  text.append(form.c_str(), static_cast<int>(form.size()));
  return true;
}

int StrStoreExW::parseIntList(IntStoreW* out) const {
  if (out) out->count = 0;
  if (text.length == 0) return -1;
  const char16_t* p = text.buffer;
  const char16_t* limit = text.buffer + text.length;
  int32_t v = 0;
  const char16_t* end = nullptr;
  if (!readListInt(p, limit, &v, &end) || v != 1 || end >= limit || *end != u',') return -1;
  p = end + 1;
  int32_t n = 0;
  if (!readListInt(p, limit, &n, &end) || n < 0 || end >= limit || *end != u',') return -1;
  p = end + 1;
  uint32_t got = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!readListInt(p, limit, &v, &end) || end >= limit || *end != u',') return -1;
    p = end + 1;
    if (out) out->add(v);
    ++got;
  }
  if (p != limit) return -1;
  return got == static_cast<uint32_t>(n) ? n : -1;
}

void StrStoreExW::setSubString(int index, const StrStoreW* value) {
  if (index < 0) throw Exception(u"StrStoreExW::setSubString(): bad index");
  if (!subRecord) subRecord = new SubRecord;
  if (!subRecord->subStrings) subRecord->subStrings = new PointerArrayManagerT<StrStoreW>(true);
  StrStoreW* copy = exactCopy(value);
  try {
    subRecord->subStrings->setAt(copy, static_cast<uint32_t>(index), true, 0);
  } catch (...) {
    delete copy;
    throw;
  }
}

const char16_t* StrStoreExW::getSubString(unsigned index) const {
  if (!subRecord || !subRecord->subStrings) return nullptr;
  const auto* arr = subRecord->subStrings;
  if (index >= arr->allocated || !arr->items[index]) return nullptr;
  return arr->items[index]->buffer;
}

void StrStoreExW::deleteSubRecord() {
  delete subRecord;
  subRecord = nullptr;
}

void StrStoreExW::setFirstLocation(const LocationRecord& where) {
  firstLocation = where;
  flags |= kFirstLocationValid;
}

void StrStoreExW::setLocationAt(unsigned position, const LocationRecord& where) {
  if (position == 0) {
    setFirstLocation(where);
    return;
  }
  if (!locationIndex) locationIndex = new PointerArrayManagerT<LocationRecord>(true);
  auto* record = new LocationRecord(where);
  try {
    locationIndex->setAt(record, position, true, 0);
  } catch (...) {
    delete record;
    throw;
  }
}

uint32_t StrStoreExW::indexSize() const {
  if (!locationIndex) return 0;
  return locationIndex->indexedMode ? locationIndex->allocated : locationIndex->inarray;
}

const LocationRecord* StrStoreExW::recordAt(uint32_t position) const {
  if (position == 0) return (flags & kFirstLocationValid) ? &firstLocation : nullptr;
  if (position >= indexSize()) return nullptr;
  return locationIndex->items[position];
}

void StrStoreExW::getLocation(LocationRecord* out, unsigned index, int mode) {
  LocationRecord scratch;
  if (!out) out = &scratch;
  guardedCall(u"20110411116: ", [&] { locate(out, index, mode); });
}

void StrStoreExW::getLocation(LocationRecord* out, const char16_t* ptr, int mode) {
  if (!ptr) throw Exception(u"9806044: StrStoreExW::getLocation(const wchar_t *): ptr is NULL");
  // Compared as addresses: ptr may point anywhere.
  auto base = reinterpret_cast<uintptr_t>(text.c_str());
  auto at = reinterpret_cast<uintptr_t>(ptr);
  if (at < base || at > base + uintptr_t(text.length) * sizeof(char16_t)) {
    std::u16string m =
        u"9806045: StrStoreExW::getLocation(const wchar_t *): (ptr<string) || (ptr>(string+size()-1)), ptr is ";
    // The units at ptr do not belong to the text: show where ptr lies instead of reading there.
    if (at < base) {
      m += u"at offset -";
      appendNumber(m, uint64_t((base - at) / sizeof(char16_t)));
    } else {
      m += u"at offset ";
      appendNumber(m, uint64_t((at - base) / sizeof(char16_t)));
    }
    m += u", string is ";
    m.append(text.view());
    m += u", stringlength is ";
    appendNumber(m, text.length);
    throw Exception(std::move(m));
  }
  getLocation(out, static_cast<unsigned>((at - base) / sizeof(char16_t)), mode);
}

void StrStoreExW::locate(LocationRecord* out, unsigned index, int mode) {
  *out = LocationRecord{};
  if (!(flags & kFirstLocationValid) && !locationIndex) return;
  if (index >= text.length) {
    std::u16string m = u"9806043: StrStoreExW::getLocation(): (index<0) || (index>=size()), string is ";
    m.append(text.view());
    m += u", index is ";
    appendNumber(m, index);
    throw Exception(std::move(m));
  }
  if (mode == 3) {
    locateLineMode3(out, index);
    return;
  }
  if (mode == 4) {
    uint32_t p = index;
    while (p < text.length && isSystemWhiteSpace(text.buffer[p])) ++p;
    lookUp(out, p < text.length ? p : index, 2);
    return;
  }
  lookUp(out, index, mode);
}

// Mode 3: from the first position at or after index whose line is known.
void StrStoreExW::locateLineMode3(LocationRecord* out, unsigned index) {
  uint32_t p = index;
  for (;;) {
    LocationRecord first;
    lookUp(&first, p, 0);
    if (first.line > 0) {
      LocationRecord last;
      lookUp(&last, text.length - 1, 0);
      if (last.line == first.line) {
        *out = first;
        out->length = positiveOrUnknown(int64_t(last.column) - first.column + 1);
      } else {
        lookUp(out, p, 2);
      }
      return;
    }
    uint32_t slots = locationIndex && locationIndex->allocated > 1 ? locationIndex->allocated : 1;
    uint32_t end = slots < text.length ? slots : text.length;
    const LocationRecord* found = nullptr;
    uint32_t q = p;
    for (; q < end; ++q)
      if ((found = recordAt(q)) != nullptr) break;
    // A record without a positive line (unknown or 0) ends the search: the position it stands
    // at was already looked at above, so starting again there would never finish.
    if (!found || found->line <= 0 || q == p) {
      lookUp(out, index, 2);
      return;
    }
    p = q;
  }
}

// Steps shared by modes 0, 1 and 2: the nearest record at or before index, then the line length.
void StrStoreExW::lookUp(LocationRecord* out, unsigned index, int mode) {
  *out = LocationRecord{};
  uint32_t m = locationIndex && locationIndex->allocated >= 2 ? locationIndex->allocated - 1 : 0;
  uint32_t k = index < m ? index : m;
  const LocationRecord* r = nullptr;
  for (;;) {
    if ((r = recordAt(k)) != nullptr || k == 0) break;
    --k;
  }
  if (!r) return;
  const LocationRecord found = *r;  // the cache below may move the slot array
  *out = found;
  if (found.column > 0) {
    out->column = positiveOrUnknown(int64_t(found.column) + (index - k));
    if (index - k >= 256) setLocationAt(index, *out);
  }
  if (mode != 1 && mode != 2) return;
  const uint32_t length = text.length;
  if (length == 0) return;
  if (length == 1) {
    out->length = 1;
    return;
  }
  // E: one past the highest position that holds a record.
  uint32_t highest = 0;
  bool any = false;
  for (uint32_t pos = indexSize(); pos-- > 1;) {
    if (locationIndex->items[pos]) {
      highest = pos;
      any = true;
      break;
    }
  }
  if (!any && (flags & kFirstLocationValid)) any = true;  // only position 0
  uint32_t e = any ? highest + 1 : 0;
  if (e > length) {
    e = 0;
    for (uint32_t pos = length + 1; pos-- > 0;)
      if (recordAt(pos)) {
        e = pos;
        break;
      }
  }
  uint32_t s = (e >= 1 && index + 1 <= e - 1) ? index + 1 : length - 1;
  while (s < e) {
    const LocationRecord* at = recordAt(s);
    if (at && at->line != found.line) {
      --s;
      break;
    }
    ++s;
  }
  if (mode == 1)
    while (s > index && s < length && isSystemWhiteSpace(text.buffer[s])) --s;
  out->length = positiveOrUnknown(int64_t(s) - index + 1);
}
