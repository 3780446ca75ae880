#include "core/codepages.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/ansicodepage.h"
#include "core/qzalloc.h"
#include "core/strsearch.h"

namespace {

// ---- Converters ----

struct CodePageName {
  int codePage;
  const char* icuName;
};

// Windows code page numbers and the ICU converters that stand for them. Code page 0 is the
// system ANSI code page (see ansicodepage.h).
const CodePageName kCodePages[] = {
    {37, "ibm-037"},          {437, "ibm-437"},          {500, "ibm-500"},
    {737, "ibm-737"},         {775, "ibm-775"},          {850, "ibm-850"},
    {852, "ibm-852"},         {855, "ibm-855"},          {857, "ibm-857"},
    {858, "ibm-858"},         {860, "ibm-860"},          {861, "ibm-861"},
    {862, "ibm-862"},         {863, "ibm-863"},          {864, "ibm-864"},
    {865, "ibm-865"},         {866, "ibm-866"},          {869, "ibm-869"},
    {874, "windows-874"},     {932, "windows-932"},      {936, "windows-936"},
    {949, "windows-949"},     {950, "windows-950"},      {1026, "ibm-1026"},
    {1047, "ibm-1047"},       {1200, "UTF-16LE"},        {1201, "UTF-16BE"},
    {1250, "windows-1250"},   {1251, "windows-1251"},    {1252, "windows-1252"},
    {1253, "windows-1253"},   {1254, "windows-1254"},    {1255, "windows-1255"},
    {1256, "windows-1256"},   {1257, "windows-1257"},    {1258, "windows-1258"},
    {10000, "macintosh"},     {10007, "x-mac-cyrillic"}, {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},      {20127, "US-ASCII"},       {20866, "KOI8-R"},
    {21866, "KOI8-U"},        {28591, "ISO-8859-1"},     {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},    {28594, "ISO-8859-4"},     {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},    {28597, "ISO-8859-7"},     {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},    {28600, "ISO-8859-10"},    {28601, "ISO-8859-11"},
    {28603, "ISO-8859-13"},   {28604, "ISO-8859-14"},    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8-I"},  {50220, "ISO-2022-JP"},    {51932, "EUC-JP"},
    {51949, "EUC-KR"},        {52936, "HZ-GB-2312"},     {54936, "GB18030"},
    {65000, "UTF-7"},         {65001, "UTF-8"},
};

// Encodings that hold every character: an unpaired surrogate is their only substitution, and it
// keeps the converter's own substitute (U+FFFD) instead of '?'.
bool holdsAllCharacters(int codePage) {
  switch (codePage) {
    case 1200: case 1201: case 12000: case 12001: case 54936: case 65000: case 65001:
      return true;
    default:
      return false;
  }
}

// One opened converter per thread and converter name: ICU converters are not shared between
// threads, and opening one per call would be slow for callers that convert line by line.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& e : entries_) ucnv_close(e.second);
  }
  UConverter* get(const std::string& name) {
    for (auto& e : entries_)
      if (e.first == name) return e.second;
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    if (U_FAILURE(err) || !c) return nullptr;
    entries_.emplace_back(name, c);
    return c;
  }

 private:
  std::vector<std::pair<std::string, UConverter*>> entries_;
};

UConverter* converterFor(int codePage) {
  std::string name = codePageConverterName(codePage);
  if (name.empty()) return nullptr;
  thread_local ConverterCache cache;
  return cache.get(name);
}

struct SubstitutionWatch {
  bool substituted = false;
};

void watchingSubstitute(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                        UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason <= UCNV_IRREGULAR) static_cast<SubstitutionWatch*>(const_cast<void*>(context))->substituted = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, codePoint, reason, err);
}

// A byte sequence the code page does not define decodes as U+FFFD. (ICU's own substitute is
// U+001A for single bytes in some multi-byte code pages, which would read as a real control.)
void replacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// The IBM PC code pages (and ICU's 932) move three control characters about: the byte 0x1A
// decodes as U+001C, 0x1C as U+007F and 0x7F as U+001A. Windows' own tables (and the C library's)
// read the bytes 0x00-0x7F of these code pages as themselves, and so do we: the decoded text is
// put right afterwards, and the text to encode is moved the other way first.
bool swapsControlBytes(int codePage) {
  switch (codePage) {
    case 437: case 737: case 775: case 850: case 852: case 855: case 857: case 858: case 860: case 861:
    case 862: case 863: case 864: case 865: case 866: case 869: case 932:
      return true;
    default:
      return false;
  }
}

// What ICU decodes to what the byte itself means.
void restoreControlBytes(char16_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    switch (units[i]) {
      case 0x1C: units[i] = 0x1A; break;
      case 0x7F: units[i] = 0x1C; break;
      case 0x1A: units[i] = 0x7F; break;
      default: break;
    }
  }
}

// A control character to what ICU encodes as the byte of the same value.
char16_t forIcuEncoder(char16_t unit) {
  switch (unit) {
    case 0x1A: return 0x1C;
    case 0x1C: return 0x7F;
    case 0x7F: return 0x1A;
    default: return unit;
  }
}

// Texts are converted a piece at a time, so that no count handed to ICU nears its 32-bit limit
// whatever the length of the text.
constexpr size_t kPieceUnits = size_t(1) << 20;
constexpr size_t kPieceBytes = size_t(1) << 20;

// ---- Small helpers ----

void emptyStore(StrStoreW& s) {
  if (s.buffer) {
    s.buffer[0] = 0;
    s.length = 0;
  }
}

[[noreturn]] void throwOom(const char16_t* message) { throw EOutOfMemoryError(message); }

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equalsAsciiNoCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (asciiLower(*a) != asciiLower(*b)) return false;
    if (!*a) return true;
  }
}

// The buffer rule shared by the two reusable-buffer conversions: reuse the caller's buffer when
// it is large enough, else allocate (exactly `needed` with flags bit 1, else 1024 bytes more) and
// release the old one unless the capacity is negative (a buffer that is not ours to free).
void ensureBuffer(char** buffer, int* capacity, int64_t needed, int flags, const char16_t* failure) {
  int64_t cap = capacity ? *capacity : -1;
  if (*buffer && cap >= needed) return;
  int64_t size = (flags & 1) ? needed : needed + 1024;
  if (size > INT_MAX) throw Exception(failure);
  char* fresh = new (std::nothrow) char[static_cast<size_t>(size)];
  if (!fresh) throw Exception(failure);
  if (cap >= 0) delete[] *buffer;
  *buffer = fresh;
  if (capacity) *capacity = static_cast<int>(size);
}

}  // namespace

// ---- Code page conversion ----------------------------------------------------------------------

std::string utf16ToUtf8(std::u16string_view text) {
  // A lone surrogate becomes U+FFFD.
  UErrorCode err = U_ZERO_ERROR;
  int32_t need = 0;
  u_strToUTF8WithSub(nullptr, 0, &need, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
  std::string out(static_cast<size_t>(need), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), need, &need, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return std::string();
  return out;
}

std::vector<int> knownCodePages() {
  std::vector<int> numbers;
  for (const auto& row : kCodePages) numbers.push_back(row.codePage);
  return numbers;
}

std::string codePageConverterName(int codePage) {
  if (codePage == CP_ACP) return ansiCodePageName();
  for (const auto& row : kCodePages)
    if (row.codePage == codePage) return row.icuName;
  return std::string();
}

namespace {

bool decodeWithIcu(int codePage, std::string_view bytes, std::u16string& out) {
  out.clear();
  UConverter* c = converterFor(codePage);
  if (!c) return false;
  if (bytes.empty()) return true;
  UErrorCode err = U_ZERO_ERROR;
  UConverterToUCallback oldCallback = nullptr;
  const void* oldContext = nullptr;
  ucnv_setToUCallBack(c, replacementCharacter, nullptr, &oldCallback, &oldContext, &err);
  ucnv_resetToUnicode(c);
  // A single-byte code page gives one unit per byte; a multi-byte one fewer.
  out.resize(bytes.size() + 16);
  size_t used = 0;
  const char* source = bytes.data();
  const char* const sourceEnd = source + bytes.size();
  bool ok = true;
  while (ok) {
    const char* pieceEnd = static_cast<size_t>(sourceEnd - source) > kPieceBytes ? source + kPieceBytes : sourceEnd;
    const bool last = pieceEnd == sourceEnd;
    for (;;) {
      if (out.size() - used < 64) out.resize(out.size() / 2 * 3 + 64);
      UChar* target = reinterpret_cast<UChar*>(out.data()) + used;
      UChar* const targetStart = target;
      UChar* const targetLimit = reinterpret_cast<UChar*>(out.data()) + out.size();
      err = U_ZERO_ERROR;
      ucnv_toUnicode(c, &target, targetLimit, &source, pieceEnd, nullptr, last, &err);
      used += static_cast<size_t>(target - targetStart);
      if (err == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(err)) ok = false;
      break;
    }
    if (last) break;
  }
  err = U_ZERO_ERROR;
  ucnv_setToUCallBack(c, oldCallback, oldContext, nullptr, nullptr, &err);
  if (!ok) {
    out.clear();
    return false;
  }
  out.resize(used);
  if (swapsControlBytes(codePage)) restoreControlBytes(out.data(), out.size());
  return true;
}

bool encodeWithIcu(int codePage, std::u16string_view text, std::string& out, bool* lossy) {
  out.clear();
  if (lossy) *lossy = false;
  UConverter* c = converterFor(codePage);
  if (!c) return false;
  if (text.empty()) return true;
  UErrorCode err = U_ZERO_ERROR;
  if (!holdsAllCharacters(codePage)) {
    ucnv_setSubstChars(c, "?", 1, &err);
    // Only exact mappings: a character without one in the code page is a substitution, never a
    // look-alike ("\u00A2" is no control byte, a fullwidth letter no plain one).
    ucnv_setFallback(c, false);
  }
  SubstitutionWatch watch;
  UConverterFromUCallback oldCallback = nullptr;
  const void* oldContext = nullptr;
  err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, watchingSubstitute, &watch, &oldCallback, &oldContext, &err);
  ucnv_resetFromUnicode(c);
  out.resize(text.size() + 16);
  const bool moveControls = swapsControlBytes(codePage);
  std::u16string moved;
  size_t used = 0;
  const char16_t* source = text.data();
  const char16_t* const sourceEnd = source + text.size();
  bool ok = true;
  while (ok) {
    const size_t left = static_cast<size_t>(sourceEnd - source);
    const size_t take = left > kPieceUnits ? kPieceUnits : left;
    const bool last = take == left;
    const UChar* pieceStart = reinterpret_cast<const UChar*>(source);
    if (moveControls) {
      moved.assign(source, take);
      for (char16_t& u : moved) u = forIcuEncoder(u);
      pieceStart = reinterpret_cast<const UChar*>(moved.data());
    }
    const UChar* pieceSource = pieceStart;
    const UChar* const pieceEnd = pieceStart + take;
    for (;;) {
      // The converter keeps what does not fit and hands it over on the next call.
      if (out.size() - used < 64) out.resize(out.size() / 2 * 3 + 64);
      char* target = out.data() + used;
      char* const targetStart = target;
      err = U_ZERO_ERROR;
      ucnv_fromUnicode(c, &target, out.data() + out.size(), &pieceSource, pieceEnd, nullptr, last, &err);
      used += static_cast<size_t>(target - targetStart);
      if (err == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(err)) ok = false;
      break;
    }
    source += take;
    if (last) break;
  }
  err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, oldCallback, oldContext, nullptr, nullptr, &err);
  if (!ok) {
    out.clear();
    return false;
  }
  out.resize(used);
  if (lossy) *lossy = watch.substituted;
  return true;
}

// Where ICU's table of a single-byte code page reads a byte otherwise than the code page's
// published table (the vendor's mapping table, which Windows follows), or reads it as nothing at
// all, the published mapping holds in both directions: the byte decodes to its character, the
// character encodes to the byte, and the character ICU gave the byte has no byte of its own any
// more (it would not read back as itself). ICU knows these characters at most as fallbacks, which
// a save never takes. The ASCII bytes keep their ASCII meaning (the published table of 864 gives
// 0x25 the Arabic percent sign, which would turn every "%" of a document).
struct PublishedMapping {
  const char* icuName;
  unsigned char byte;
  char16_t character;
};
const PublishedMapping kPublishedMappings[] = {
    {"ibm-437", 0xE6, 0x00B5},  {"ibm-852", 0xAA, 0x00AC}, {"ibm-860", 0xE6, 0x00B5},
    {"ibm-861", 0xE6, 0x00B5},  {"ibm-862", 0xE6, 0x00B5}, {"ibm-863", 0xE6, 0x00B5},
    {"ibm-864", 0xD7, 0xFEC1},  {"ibm-864", 0xD8, 0xFEC5}, {"ibm-864", 0xF1, 0x0651},
    {"ibm-865", 0xE6, 0x00B5},  {"ibm-869", 0x88, 0x00B7}, {"ibm-869", 0xEF, 0x0384},
    {"ibm-1026", 0x9A, 0x00AA},
};

// Both directions of such a code page as tables, made from ICU's single-byte results and the
// published mappings.
struct SingleByteTable {
  static constexpr uint16_t kNoByte = 0x100;
  char16_t toUnicode[256];            // U+FFFD: the byte is not defined
  std::vector<uint16_t> fromUnicode;  // by UTF-16 unit; kNoByte: no exact byte
};

std::unique_ptr<SingleByteTable> buildSingleByteTable(int codePage, const std::string& name) {
  auto table = std::make_unique<SingleByteTable>();
  bool published[256] = {};
  for (int b = 0; b < 256; ++b) {
    std::u16string unit;
    if (!decodeWithIcu(codePage, std::string(1, static_cast<char>(b)), unit) || unit.size() != 1)
      return nullptr;
    table->toUnicode[b] = unit[0];
  }
  for (const PublishedMapping& m : kPublishedMappings) {
    if (name != m.icuName) continue;
    table->toUnicode[m.byte] = m.character;
    published[m.byte] = true;
  }
  table->fromUnicode.assign(0x10000, SingleByteTable::kNoByte);
  for (int b = 0; b < 256; ++b) {
    const char16_t c = table->toUnicode[b];
    if (c == 0xFFFD) continue;
    std::string bytes;
    bool lossy = false;
    if (published[b] || (encodeWithIcu(codePage, std::u16string_view(&c, 1), bytes, &lossy) && !lossy &&
                         bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) == b))
      table->fromUnicode[c] = static_cast<uint16_t>(b);
  }
  return table;
}

// The tables of the code page when ICU's converter for it needs published mappings, else null.
// Made once per converter and kept for the life of the process.
const SingleByteTable* publishedTableFor(int codePage) {
  const std::string name = codePageConverterName(codePage);
  const bool needed = std::any_of(std::begin(kPublishedMappings), std::end(kPublishedMappings),
                                  [&](const PublishedMapping& m) { return name == m.icuName; });
  if (!needed) return nullptr;
  // (The ANSI code page may name one of these converters, without moving the control bytes.)
  const std::string key = name + (swapsControlBytes(codePage) ? " controls moved" : "");
  static std::mutex lock;
  static std::vector<std::pair<std::string, std::unique_ptr<SingleByteTable>>> tables;
  std::lock_guard<std::mutex> guard(lock);
  for (const auto& [tableKey, table] : tables)
    if (tableKey == key) return table.get();
  tables.emplace_back(key, buildSingleByteTable(codePage, name));
  return tables.back().second.get();
}

}  // namespace

bool decodeCodePage(int codePage, std::string_view bytes, std::u16string& out) {
  const SingleByteTable* table = publishedTableFor(codePage);
  if (!table) return decodeWithIcu(codePage, bytes, out);
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = table->toUnicode[static_cast<unsigned char>(bytes[i])];
  return true;
}

bool encodeCodePage(int codePage, std::u16string_view text, std::string& out, bool* lossy) {
  const SingleByteTable* table = publishedTableFor(codePage);
  if (!table) return encodeWithIcu(codePage, text, out, lossy);
  out.clear();
  out.reserve(text.size());
  bool substituted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint16_t b = table->fromUnicode[text[i]];
    if (b != SingleByteTable::kNoByte) {
      out += static_cast<char>(b);
      continue;
    }
    // One '?' for a character, a surrogate pair being one.
    if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) ++i;
    out += '?';
    substituted = true;
  }
  if (lossy) *lossy = substituted;
  return true;
}

const char* StrStoreW::getStringA(char** slotPointer, unsigned codePage) const {
  static const char kEmptyBytes[1] = {0};
  if (length == 0) return kEmptyBytes;
  if (!slotPointer) throw Exception(u"StrStoreW::getStringA(): slot is null");
  char*& slot = *slotPointer;
  std::string bytes;
  if (codePage > static_cast<unsigned>(INT_MAX) ||
      !encodeCodePage(static_cast<int>(codePage), view(), bytes) || bytes.empty())
    throw Exception(u"StrStoreW::getStringA(): WideCharToMultiByte() failed");
  char* fresh = new (std::nothrow) char[bytes.size() + 1];
  if (!fresh) throwOom(u"StrStoreW::getStringA(): can't allocate memory");
  std::memcpy(fresh, bytes.data(), bytes.size());
  fresh[bytes.size()] = 0;
  if (slot && std::strcmp(slot, fresh) == 0) {
    delete[] fresh;
    return slot;
  }
  delete[] slot;
  slot = fresh;
  return slot;
}

int64_t StrStoreW::setStringFromCodePage(const char* bytes, int64_t count, unsigned codePage, int flags) {
  if (!(flags & 2) && bytes && count >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    bytes += 3;
    count -= 3;
    flags |= 2;
  }
  if (!bytes || count <= 0) {
    emptyStore(*this);
    return 0;
  }
  std::u16string units;
  bool decoded = false;
  try {
    decoded = count <= INT32_MAX && codePage <= static_cast<unsigned>(INT_MAX) &&
              decodeCodePage(static_cast<int>(codePage), std::string_view(bytes, static_cast<size_t>(count)), units);
  } catch (const std::bad_alloc&) {
    throwOom(u"StrStoreW::setStringFromCodePage()");
  }
  if (!decoded || units.empty()) {
    emptyStore(*this);
    return -1;
  }
  if (flags & 1) {
    append(units.data(), static_cast<int>(units.size()));
    return length;
  }
  auto* block = static_cast<char16_t*>(qzMalloc((units.size() + 1) * sizeof(char16_t)));
  if (!block) throwOom(u"StrStoreW::setStringFromCodePage()");
  std::memcpy(block, units.data(), units.size() * sizeof(char16_t));
  block[units.size()] = 0;
  freeBlock();
  buffer = block;
  length = static_cast<uint32_t>(units.size());
  capacity = length + 1;
  return length;
}

void StrStoreW::setStringA(const char* first, const char* last) {
  if (last && capacity > 2048) {
    bool shortText = last < first || (first && last - first + 1 <= 126);
    if (shortText) unAllocate();
  }
  emptyStore(*this);
  if (!first || *first == 0) return;
  if (last && last < first) return;
  int count = -1;
  if (last) {
    ptrdiff_t n = last - first + 1;
    count = n > INT_MAX ? INT_MAX : static_cast<int>(n);
  }
  appendA(first, count);
}

void StrStoreW::setStringAndStringLength_NoTerminatingNull(const char16_t* units, unsigned count) {
  bool inside = units && buffer && units >= buffer && units < buffer + capacity;
  size_t offset = inside ? static_cast<size_t>(units - buffer) : 0;
  if (static_cast<uint64_t>(count) + 1 > capacity) {
    auto* block = resizedBlock(static_cast<size_t>(count) + 1);
    if (!block) {
      freeBlock();
      buffer = nullptr;
      length = 0;
      capacity = 0;
      throwOom(u"StrStoreW::setStringAndStringLength_NoTerminatingNull(): string is nullptr");
    }
    buffer = block;
    capacity = count + 1;
    if (inside) units = buffer + offset;
  }
  if (count && units) std::memmove(buffer, units, static_cast<size_t>(count) * sizeof(char16_t));
  else if (count) std::memset(buffer, 0, static_cast<size_t>(count) * sizeof(char16_t));
  buffer[count] = 0;
  length = count;
}

int StrStoreW::convertUnicodeToUtf8(const char16_t* source, char** buffer, int* capacity, int sourceLength,
                                    int flags) {
  if (!source || !buffer) return -1;
  size_t n = sourceLength < 0 ? qzStrLen(source) : static_cast<size_t>(sourceLength);
  const char16_t* failure = u"StrStoreW::convertUnicodeToUtf8(): new char[] failed";
  ensureBuffer(buffer, capacity, static_cast<int64_t>(n) * 4 + 1, flags, failure);
  std::string bytes = utf16ToUtf8(std::u16string_view(source, n));
  std::memcpy(*buffer, bytes.data(), bytes.size());
  (*buffer)[bytes.size()] = 0;
  return static_cast<int>(bytes.size() + 1);
}

int StrStoreW::toUtf8(char** buffer, int* capacity, int flags) const {
  return convertUnicodeToUtf8(c_str(), buffer, capacity, static_cast<int>(length), flags);
}

int StrStoreW::convertWideCharToMultiByte(const char16_t* source, char** buffer, int codePage, int* capacity,
                                          int sourceLength, int flags) {
  if (!source || !buffer) return -1;
  if (codePage < 0) return -4;
  size_t n = sourceLength < 0 ? qzStrLen(source) : static_cast<size_t>(sourceLength);
  std::string bytes;
  if (n == 0 || !encodeCodePage(codePage, std::u16string_view(source, n), bytes)) bytes.clear();
  ensureBuffer(buffer, capacity, static_cast<int64_t>(bytes.size()) + 2, flags,
               u"StrStoreW::convertWideCharToMultiByte(): new char[] failed");
  if (!bytes.empty()) std::memcpy(*buffer, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// ---- Charset names -------------------------------------------------------------------------------

const CharsetTableRow charsetTable[] = {
    {u"utf-8", 65001},        {u"utf-16", 1201},        {u"utf-16be", 1201},      {u"utf-16le", 1200},
    {u"iso-8859-1", 28591},   {u"us-ascii", 20127},     {u"iso-8859-2", 28592},   {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},   {u"iso-8859-5", 28595},   {u"iso-8859-6", 28596},   {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},   {u"iso-8859-9", 28599},   {u"iso-8859-15", 28605},  {u"shift-jis", 932},
    {u"shift_jis", 932},      {u"utf-32", 12001},       {u"utf-32be", 12001},     {u"utf-32le", 12000},
    {u"utf-7", 65000},        {u"windows-874", 874},    {u"windows-1250", 1250},  {u"windows-1251", 1251},
    {u"windows-1252", 1252},  {u"windows-1253", 1253},  {u"windows-1254", 1254},  {u"windows-1255", 1255},
    {u"windows-1256", 1256},  {u"windows-1257", 1257},  {u"windows-1258", 1258},
};
const size_t charsetTableCount = sizeof(charsetTable) / sizeof(charsetTable[0]);

int charsetToCodePage(const char16_t* name) {
  if (!name) return -1;
  for (size_t i = 0; i < charsetTableCount; ++i)
    if (equalsAsciiNoCase(charsetTable[i].name, name)) return charsetTable[i].codePage;
  return -1;
}

const char16_t* codePageToCharset(int codePage) {
  for (size_t i = 0; i < charsetTableCount; ++i)
    if (charsetTable[i].codePage == codePage) return charsetTable[i].name;
  return nullptr;
}

const char16_t* extractCharsetValue(StrStoreW& out, const char16_t* text) {
  emptyStore(out);
  if (!text) return out.buffer;
  int at = findNoCase(text, u"charset=");
  if (at < 0) return out.buffer;
  const char16_t* p = text + at + 8;
  // The value may be quoted; its characters are those a character set's name may have
  // ("shift_jis", "iso-8859-1", "x-mac-roman").
  if (*p == u'"' || *p == u'\'') ++p;
  auto nameChar = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           (c < 0x80 && std::char_traits<char16_t>::find(u"!#$%&+-^_`{}~.:", 15, c) != nullptr);
  };
  const char16_t* end = p;
  while (*end && nameChar(*end)) ++end;
  out.setStringAndStringLength(p, static_cast<int>(end - p));
  return out.buffer;
}

// ---- Document bytes ------------------------------------------------------------------------------

MemoryStream* EncodingCheckRequest::getSourceStream() {
  if (bytes) return nullptr;
  if (sourceStream) return sourceStream;
  if (loadedStream) return loadedStream.get();
  if (fileName && *fileName) {
    auto stream = std::make_unique<MemoryStream>();
    stream->loadFromFile(fileName);
    loadedStream = std::move(stream);
    return loadedStream.get();
  }
  return nullptr;
}

MemoryStream* EncodingCheckRequest::getResultStream() {
  if (convertedStream) {
    convertedStream->position = 0;
    return convertedStream.get();
  }
  return loadedStream.get();
}

namespace {

std::pair<const unsigned char*, size_t> requestBytes(EncodingCheckRequest& request) {
  if (request.bytes) return {request.bytes, request.byteCount > 0 ? static_cast<size_t>(request.byteCount) : 0};
  MemoryStream* s = request.getSourceStream();
  if (s) return {s->memory(), s->size()};
  return {nullptr, 0};
}

bool checksNulBytes(int codePage) {
  return codePage == 0 || (codePage >= 1251 && codePage <= 1258) || codePage == 20127 ||
         (codePage >= 28591 && codePage <= 28601) || (codePage >= 28603 && codePage <= 28606);
}

const char16_t kGenericEncodingText[] = u"There appears to be a problem with this document's encoding.";

}  // namespace

size_t validateUtf8Bytes(const unsigned char* bytes, size_t count, const char16_t** message, int* faultByte) {
  struct Form {
    unsigned char lo, hi;         // lead bytes
    int length;                   // bytes in the sequence
    unsigned char min2, max2;     // range of the 2nd byte (the others are 80-BF)
    const char16_t* texts[4];     // missing bytes, 2nd, 3rd, 4th byte
  };
  static const Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF,
       {u"After a first byte between C2 and DF, expecting a 2nd byte.",
        u"After a first byte between C2 and DF, expecting a 2nd byte between 80 and BF", nullptr, nullptr}},
      {0xE0, 0xE0, 3, 0xA0, 0xBF,
       {u"After a first byte of E0, expecting two following bytes.",
        u"After a first byte of E0, expecting a 2nd byte between A0 and BF.",
        u"After a first byte of E0, expecting a 3nd byte between 80 and BF.", nullptr}},
      {0xE1, 0xEC, 3, 0x80, 0xBF,
       {u"After a first byte between E1 and EC, expecting two following bytes.",
        u"After a first byte between E1 and EC, expecting the 2nd byte between 80 and BF.",
        u"After a first byte between E1 and EC, expecting the 3rd byte between 80 and BF.", nullptr}},
      {0xED, 0xED, 3, 0x80, 0x9F,
       {u"After a first byte of ED, expecting two following bytes.",
        u"After a first byte of ED, expecting 2nd byte between 80 and 9F.",
        u"After a first byte of ED, expecting 3rd byte between 80 and BF.", nullptr}},
      {0xEE, 0xEF, 3, 0x80, 0xBF,
       {u"After a first byte between EE and EF, two following bytes.",
        u"After a first byte between EE and EF, expecting 2nd byte between 80 and BF.",
        u"After a first byte between EE and EF, expecting 3rd byte between 80 and BF.", nullptr}},
      {0xF0, 0xF0, 4, 0x90, 0xBF,
       {u"After a first byte of F0, expecting three following bytes.",
        u"After a first byte of F0, expecting 2nd byte between 90 and BF.",
        u"After a first byte of F0, expecting 3rd byte between 80 and BF.",
        u"After a first byte of F0, expecting 4th byte between 80 and BF."}},
      {0xF1, 0xF3, 4, 0x80, 0xBF,
       {u"After a first byte of F1, F2, or F3, expecting three following bytes.",
        u"After a first byte of F1, F2, or F3, expecting a 2nd byte between 80 and BF.",
        u"After a first byte of F1, F2, or F3, expecting a 3rd byte between 80 and BF.",
        u"After a first byte of F1, F2, or F3, expecting a 4th byte between 80 and BF."}},
      {0xF4, 0xF4, 4, 0x80, 0x8F,
       {u"After a first byte of F4, expecting three following bytes.",
        u"After a first byte of F4, expecting 2nd byte between 80 and 8F.",
        u"After a first byte of F4, expecting 3rd byte between 80 and BF.",
        u"After a first byte of F4, expecting 4th byte between 80 and BF."}},
  };
  auto report = [&](size_t offset, const char16_t* text, int byte) {
    if (message) *message = text;
    if (faultByte) *faultByte = byte;
    return offset;
  };
  if (!bytes) count = 0;
  size_t i = 0;
  while (i < count) {
    unsigned char b = bytes[i];
    if (b < 0x80) {
      ++i;
      // Runs of ASCII eight bytes at a time.
      while (count - i >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
      }
      continue;
    }
    const Form* form = nullptr;
    for (const Form& f : kForms)
      if (b >= f.lo && b <= f.hi) form = &f;
    if (!form) return report(i, u"Expecting bytes in the following ranges: 00..7F C2..F4.", 1);
    if (count - i < static_cast<size_t>(form->length)) return report(i, form->texts[0], 1);
    if (bytes[i + 1] < form->min2 || bytes[i + 1] > form->max2) return report(i, form->texts[1], 2);
    for (int k = 2; k < form->length; ++k)
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return report(i, form->texts[k], k + 1);
    i += static_cast<size_t>(form->length);
  }
  return report(count, nullptr, 0);
}

bool containsNulByte(const unsigned char* bytes, size_t count) {
  if (!bytes || count == 0) return false;
  return std::memchr(bytes, 0, count) != nullptr;
}

bool hasSpaceInFirst1024(const char16_t* units, size_t count) {
  if (!units) return false;
  size_t n = std::min(count, size_t(1024));
  for (size_t i = 0; i < n; ++i)
    if (units[i] == u' ') return true;
  return false;
}

void swapBytes16(uint16_t* units, size_t count) {
  if (!units) return;
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<uint16_t>((units[i] << 8) | (units[i] >> 8));
}

void swapBytes16(char16_t* units, size_t count) {
  if (!units) return;
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>((units[i] << 8) | (units[i] >> 8));
}

bool checkDocumentBytes(EncodingCheckRequest& request) {
  request.findings = 0;
  request.error.reset();
  auto [bytes, n] = requestBytes(request);
  if (checksNulBytes(request.codePage)) {
    if (!containsNulByte(bytes, n)) return true;
    request.error = std::make_unique<ErrorStoreW>();
    request.error->setError(0, u"The document contains one or more NULL bytes.");
    request.findings |= EncodingCheckRequest::foundNulBytes;
    return false;
  }
  if (request.codePage == CP_UTF8) {
    const char16_t* fault = nullptr;
    int faultByte = 0;
    size_t offset = validateUtf8Bytes(bytes, n, &fault, &faultByte);
    if (!fault) return true;
    std::u16string text;
    if (!(request.options & EncodingCheckRequest::checkOmitPrefix)) text += u"UTF-8 encoding problem found. ";
    text += u"Found bad byte(s) at position ";
    for (char ch : std::to_string(offset)) text.push_back(static_cast<char16_t>(ch));
    text += u". ";
    text += fault;
    if (!request.error) request.error = std::make_unique<ErrorStoreW>();
    request.error->setError(0, text.c_str());
    return false;
  }
  return true;
}

bool checkDocumentEncoding(EncodingCheckRequest& request) {
  bool accepted = checkDocumentBytes(request);
  auto [bytes, count] = requestBytes(request);
  if (!accepted && request.codePage == CP_UTF8 && (request.options & EncodingCheckRequest::checkRepairUtf8)) {
    // Ill-formed sequences become U+FFFD on the way through UTF-16.
    std::u16string wide;
    std::string repaired;
    if (count > 0 &&
        decodeCodePage(CP_UTF8, std::string_view(reinterpret_cast<const char*>(bytes), count), wide) &&
        !wide.empty() && encodeCodePage(CP_UTF8, wide, repaired) && !repaired.empty()) {
      auto stream = std::make_unique<MemoryStream>();
      stream->write(repaired.data(), repaired.size());
      stream->position = 0;
      request.convertedStream = std::move(stream);
      accepted = true;
    }
  }
  if (!accepted) {
    std::u16string finalText;
    if (count > 1 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
      finalText = kGenericEncodingText;
      finalText += u" It looks like this document is gzipped (is it gzipped twice?).";
    } else if (request.error && request.error->message && request.error->message->length) {
      finalText = request.error->message->toU16String();
    } else {
      finalText = kGenericEncodingText;
    }
    if (!request.error) request.error = std::make_unique<ErrorStoreW>();
    request.error->setErrorEx(0, finalText.c_str());
  }
  return accepted;
}

// ---- Characters ------------------------------------------------------------------------------------

unsigned char validCharFlags[2048];

namespace {
std::once_flag g_validCharTableOnce;

void fillValidCharTable() {
  std::memset(validCharFlags, 0, sizeof validCharFlags);
  for (size_t i = 0; i < validCodePointRangeCount; ++i) {
    const CodePointRange& r = validCodePointRanges[i];
    if (r.start > 0x7FF) break;
    for (uint32_t c = r.start; c <= r.end && c <= 0x7FF; ++c) validCharFlags[c] = 1;
  }
}

bool inValidRanges(uint32_t c) {
  for (size_t i = 0; i < validCodePointRangeCount; ++i)
    if (validCodePointRanges[i].end >= c) return validCodePointRanges[i].start <= c;
  return false;
}

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

void buildValidCharTable() { std::call_once(g_validCharTableOnce, fillValidCharTable); }

int replaceInvalidCharacters(StrStoreW& text, int* count) {
  buildValidCharTable();
  int total = 0;
  if (text.buffer && text.length) {
    char16_t* s = text.buffer;
    const uint32_t n = text.length;
    int replaced;
    do {
      replaced = 0;
      for (uint32_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        bool valid;
        if (c < 0x800) {
          valid = validCharFlags[c] == 1;
        } else if (c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD && !(c >= 0xFDD0 && c <= 0xFDEF))) {
          valid = inValidRanges(c);
        } else if (isHigh(c) && i + 1 < n && isLow(s[i + 1])) {
          ++i;  // a well-formed pair is valid as a whole
          continue;
        } else {
          valid = isLow(c) && i > 0 && isHigh(s[i - 1]);
        }
        if (!valid) {
          s[i] = u'?';
          ++replaced;
        }
      }
      total += replaced;
    } while (replaced);
  }
  if (count) *count = total;
  return total;
}

const char16_t* lookupHtmlEntity(const char16_t* name) {
  if (!name) return nullptr;
  std::u16string_view key(name);
  size_t lo = 0, hi = htmlNamedReferenceCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int cmp = std::u16string_view(htmlNamedReferences[mid].name).compare(key);
    if (cmp == 0) return htmlNamedReferences[mid].text;
    if (cmp < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

// ---- Domain names ----------------------------------------------------------------------------------

namespace {

const UIDNA* idnaFor(bool std3) {
  static const UIDNA* const plain = [] {
    UErrorCode err = U_ZERO_ERROR;
    return static_cast<const UIDNA*>(uidna_openUTS46(UIDNA_DEFAULT, &err));
  }();
  static const UIDNA* const strict = [] {
    UErrorCode err = U_ZERO_ERROR;
    return static_cast<const UIDNA*>(uidna_openUTS46(UIDNA_USE_STD3_RULES, &err));
  }();
  return std3 ? strict : plain;
}

// ICU reports length and hyphen findings that the older name preparation does not make: lengths
// are checked here afterwards, hyphens only matter under the STD3 rules.
uint32_t relevantIdnaErrors(uint32_t errors, bool std3) {
  uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                     UIDNA_ERROR_HYPHEN_3_4;
  if (!std3) ignored |= UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN;
  return errors & ~ignored;
}

bool failDomain(StrStoreW& out, ErrorStoreW** error, const char16_t* message) {
  emptyStore(out);
  if (error) {
    if (!*error) *error = new ErrorStoreW();
    (*error)->setError(0, message);
  }
  return false;
}

}  // namespace

bool checkDomainName(StrStoreW& out, const char16_t* domain, bool useStd3Rules, bool checkLengths,
                     ErrorStoreW** error) {
  const char16_t* text = domain ? domain : u"";
  return checkDomainName(out, std::u16string_view(text, qzStrLen(text)), useStd3Rules, checkLengths, error);
}

bool checkDomainName(StrStoreW& out, std::u16string_view domain, bool useStd3Rules, bool checkLengths,
                     ErrorStoreW** error) {
  emptyStore(out);
  if (domain.size() >= static_cast<size_t>(INT32_MAX)) return failDomain(out, error, u"error in domain name");
  const UIDNA* idna = idnaFor(useStd3Rules);
  if (!idna) return failDomain(out, error, u"error in domain name");
  constexpr int32_t kBufferUnits = 1024;
  std::u16string prepared(kBufferUnits, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t n = uidna_nameToUnicode(idna, domain.data(), static_cast<int32_t>(domain.size()), prepared.data(),
                                  kBufferUnits, &info, &err);
  if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING || n >= kBufferUnits ||
      relevantIdnaErrors(info.errors, useStd3Rules))
    return failDomain(out, error, u"error in domain name");
  prepared.resize(static_cast<size_t>(n));

  std::vector<std::u16string> labels;
  size_t start = 0;
  for (;;) {
    size_t dot = prepared.find(u'.', start);
    labels.push_back(prepared.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start));
    if (dot == std::u16string::npos) break;
    start = dot + 1;
  }

  for (auto& label : labels) {
    if (std::none_of(label.begin(), label.end(), [](char16_t c) { return c > 0x7F; })) continue;
    std::u16string ascii(kBufferUnits, u'\0');
    UErrorCode lerr = U_ZERO_ERROR;
    UIDNAInfo linfo = UIDNA_INFO_INITIALIZER;
    int32_t m = uidna_labelToASCII(idna, label.data(), static_cast<int32_t>(label.size()), ascii.data(),
                                   kBufferUnits, &linfo, &lerr);
    if (U_FAILURE(lerr) || lerr == U_STRING_NOT_TERMINATED_WARNING || m <= 0 || m >= kBufferUnits ||
        relevantIdnaErrors(linfo.errors, useStd3Rules))
      return failDomain(out, error, u"punycode conversion of a label failed");
    ascii.resize(static_cast<size_t>(m));
    label = std::move(ascii);
  }

  if (checkLengths) {
    // A final empty label after a dot is the root label of a fully qualified name: it is allowed
    // and counts neither as a label nor towards the domain length.
    size_t counted = labels.size();
    if (counted > 1 && labels.back().empty()) --counted;
    size_t domainLength = 0;
    for (size_t i = 0; i < counted; ++i) {
      if (labels[i].empty())
        return failDomain(out, error, u"domain contains a label of 0 length (perhaps an invalid '..' sequence)");
      if (labels[i].size() > 63)
        return failDomain(out, error, u"domain contains a label greater than 63 characters");
      domainLength += labels[i].size() + (i ? 1 : 0);
    }
    if (domainLength > 253)
      return failDomain(out, error, u"domain length (excluding root label and its dot) exceeds 253 characters");
  }

  std::u16string joined;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) joined.push_back(u'.');
    joined += labels[i];
  }
  out.setStringAndStringLength(joined.c_str(), static_cast<int>(joined.size()));
  return true;
}

bool domainNameToUnicode(StrStoreW& out, std::u16string_view asciiDomain) {
  emptyStore(out);
  const UIDNA* idna = idnaFor(false);
  if (!idna || asciiDomain.size() >= static_cast<size_t>(INT32_MAX)) return false;
  // UTS #46 never makes a name longer than its ASCII form, apart from a few mappings; twice the
  // input and a floor leave room for those.
  const int32_t capacity = static_cast<int32_t>(std::max<size_t>(64, asciiDomain.size() * 2 + 8));
  std::u16string unicode(static_cast<size_t>(capacity), u'\0');
  UErrorCode err = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t n = uidna_nameToUnicode(idna, asciiDomain.data(), static_cast<int32_t>(asciiDomain.size()),
                                        unicode.data(), capacity, &info, &err);
  if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING || n < 0 || n >= capacity ||
      relevantIdnaErrors(info.errors, false))
    return false;
  out.setStringAndStringLength(unicode.data(), n);
  return true;
}
