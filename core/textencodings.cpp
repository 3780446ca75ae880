#include "core/textencodings.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/charclass.h"
#include "core/codepages.h"
#include "core/hash.h"
#include "core/markup.h"
#include "core/memorystream.h"
#include "core/pathprocessorw.h"
#include "core/qzalloc.h"
#include "core/strsearch.h"

namespace {

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool isBase64Byte(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' || b == '/' ||
         b == '=';
}

bool isAsciiWhiteSpaceByte(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }

// The UTF-8 bytes of the code point at text[i] (a surrogate pair counts once); returns the units
// consumed.
size_t appendUtf8At(std::string& out, const char16_t* text, size_t length, size_t i) {
  size_t units = 1;
  codePointAt(text, length, i, &units);
  out += utf16ToUtf8(std::u16string_view(text + i, units));
  return units;
}

// Appends bytes, keeping A-Z, a-z, 0-9, '-', '.', '_', '~' and the characters of keep, writing a
// space as '+' when asked and every other byte as '%' and two upper-case hexadecimal digits.
void appendPercentEncoded(std::u16string& out, const std::string& bytes, const char* keep, bool spaceAsPlus) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : bytes) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~' || (b && std::strchr(keep, b))) {
      out.push_back(b);
    } else if (b == ' ' && spaceAsPlus) {
      out.push_back(u'+');
    } else {
      out.push_back(u'%');
      out.push_back(static_cast<char16_t>(kHex[b >> 4]));
      out.push_back(static_cast<char16_t>(kHex[b & 15]));
    }
  }
}

void emptyStore(StrStoreW& s) {
  if (s.buffer) {
    s.buffer[0] = 0;
    s.length = 0;
  }
}

bool startsWithNoCase(const char16_t* text, const char16_t* prefix) {
  return compareNoCaseN(text, prefix, qzStrLen(prefix)) == 0;
}

const char16_t* skipSystemWhiteSpace(const char16_t* p) {
  while (*p && isSystemWhiteSpace(*p)) ++p;
  return p;
}

}  // namespace

// ---- Percent-encoding --------------------------------------------------------------------------------

unsigned char decodePercentEscape(const char16_t* at, int* extra) {
  int dummy;
  if (!extra) extra = &dummy;
  *extra = 0;
  if (!at) return 0;
  if (*at == u'+') return 32;
  if (*at == u'%') {
    int hi = hexValue(at[1]);
    int lo = hi < 0 ? -1 : hexValue(at[2]);
    if (hi >= 0 && lo >= 0) {
      *extra = 2;
      return static_cast<unsigned char>(hi * 16 + lo);
    }
  }
  return 0;
}

int StrStoreW::urlDecode(int flags) {
  const bool plusIsPlus = flags & 1;
  const bool strict = flags & 4;
  const bool base64Only = flags & 8;
  const bool allowSpace = flags & 0x10;
  int decoded = 0;
  bool anything = false;
  for (uint32_t i = 0; i < length && !anything; ++i)
    anything = buffer[i] == u'%' || (!plusIsPlus && buffer[i] == u'+');
  if (anything) {
    std::string bytes;
    bytes.reserve(length + 1);
    for (uint32_t i = 0; i < length;) {
      char16_t c = buffer[i];
      bool escape = c == u'%' || (c == u'+' && !plusIsPlus);
      if (!escape) {
        if (c > 0xFF && strict) return 0;
        // Characters outside ASCII keep their UTF-8 bytes, so that they read back unchanged.
        i += static_cast<uint32_t>(appendUtf8At(bytes, buffer, length, i));
        continue;
      }
      int extra = 0;
      unsigned char b = decodePercentEscape(buffer + i, &extra);
      // Outside the strict form (where an address's host reads it as a forbidden NUL), "%00" is
      // no escape: the decoded text never gains a NUL.
      if (c == u'%' && b == 0 && !strict) extra = 0;
      if (c == u'%' && extra == 0) {
        if (strict) return 0;
        bytes.push_back('%');
        ++i;
        continue;
      }
      if (base64Only && !isBase64Byte(b) && !(allowSpace && isAsciiWhiteSpaceByte(b))) return 0;
      bytes.push_back(static_cast<char>(b));
      ++decoded;
      i += 1 + static_cast<uint32_t>(extra);
    }
    // Read as UTF-8, a byte-order mark at the very start is no text.
    const size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (decoded > 0)
      setStringFromCodePage(bytes.data() + skip, static_cast<int64_t>(bytes.size() - skip), 65001, 2);
  }
  if (flags & 2) return decoded;
  if (strict) return 1;
  return decoded == 0 ? 1 : 0;
}

int StrStoreW::countBadPercentEscapes() const {
  int bad = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (buffer[i] != u'%') continue;
    bool good = i + 2 < length && hexValue(buffer[i + 1]) >= 0 && hexValue(buffer[i + 2]) >= 0;
    if (!good) ++bad;
  }
  return bad;
}

StrStoreW& StrStoreW::urlEncodeUtf8(const char16_t* text, int flags) {
  size_t n = qzStrLen(text);
  if (n == 0) {
    emptyStore(*this);
    return *this;
  }
  std::u16string encoded;
  appendPercentEncoded(encoded, utf16ToUtf8(std::u16string_view(text, n)), "", !(flags & 1));
  setStringAndStringLength(encoded.c_str(), static_cast<int>(encoded.size()));
  return *this;
}

// ---- Links ---------------------------------------------------------------------------------------------

StrStoreW& StrStoreW::makeFileUrl() {
  // A local path becomes "file://" and the path, with '\' read as '/' and every byte outside the
  // unreserved characters, '/' and ':' percent-encoded, so that blanks, '#', '?' and '%' never
  // reach an address raw.
  std::u16string path = toU16String();
  for (auto& c : path)
    if (c == u'\\') c = u'/';
  std::u16string url = path.empty() || path[0] != u'/' ? u"file:///" : u"file://";
  appendPercentEncoded(url, utf16ToUtf8(path), "/:", false);
  setStringAndStringLength(url.c_str(), static_cast<int>(url.size()));
  return *this;
}

bool reportLinkTarget(const StrStoreW& address, StrStoreW& href) {
  emptyStore(href);
  if (isDrivePath(address.c_str(), 1)) {
    href = address;
    href.makeFileUrl();
    return true;
  }
  const char16_t* t = address.c_str();
  for (const char16_t* scheme : {u"http:", u"https:", u"ftp:", u"file:", u"mailto:"}) {
    if (startsWithNoCase(t, scheme)) {
      href = address;
      return true;
    }
  }
  return false;
}

StrStoreW& StrStoreW::makeLinkHtml(StrStoreW& out, bool asLink, bool append) const {
  // Copy first: out may be this store.
  StrStoreW text(*this);
  if (!append) emptyStore(out);
  if (!asLink) {
    out.append(text.c_str(), static_cast<int>(text.length));
    return out;
  }
  // Only what a report may link to becomes a link; the target and the text are escaped for HTML
  // so that an address from a document cannot break out of the attribute or the element.
  StrStoreW target(0, size_t(0));
  const bool linkable = reportLinkTarget(text, target);
  StrStoreW escapedText;
  escapedText.htmlEscape(text, nullptr, 0);
  if (!linkable) {
    out += escapedText;
    return out;
  }
  StrStoreW escapedTarget;
  escapedTarget.htmlEscape(target, nullptr, 0);
  out.append(u"<a href=\"");
  out += escapedTarget;
  out.append(u"\">");
  out += escapedText;
  out.append(u"</a>");
  return out;
}

StrStoreW* extractScriptLinkTarget(const char16_t* href, StrStoreW* out, int flags) {
  if (!href || !out || !*href) return nullptr;
  const char16_t* name;
  if (flags & 1) {
    const char16_t* p = skipSystemWhiteSpace(href);
    if (!startsWithNoCase(p, u"javascript")) return nullptr;
    name = u"openwindow";
  } else if (flags & 2) {
    const char16_t* p = skipSystemWhiteSpace(href);
    if (!startsWithNoCase(p, u"linkpage")) return nullptr;
    name = u"linkpage";
  } else {
    return nullptr;
  }
  int found = findNoCase(href, name);
  if (found < 0) return nullptr;
  const char16_t* p = href + found + qzStrLen(name);
  while (*p && *p != u'(') ++p;
  if (!*p) return nullptr;
  while (*p && *p != u'"' && *p != u'\'') ++p;
  if (!*p) return nullptr;
  char16_t quote = *p++;
  const char16_t* start = p;
  while (*p && *p != quote) ++p;
  if (!*p) return nullptr;
  out->setStringAndStringLength(start, static_cast<int>(p - start));
  if (p == start) emptyStore(*out);
  return out;
}

// ---- Escapes -------------------------------------------------------------------------------------------

StrStoreW& StrStoreW::appendJsonString(const char16_t* text) {
  static const char kHex[] = "0123456789abcdef";
  std::u16string lit = u"\"";
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    switch (*p) {
      case u'\t': lit += u"\\t"; break;
      case u'\n': lit += u"\\n"; break;
      case u'\r': lit += u"\\r"; break;
      case u'"': lit += u"\\\""; break;
      case u'\\': lit += u"\\\\"; break;
      default:
        if (*p < 0x20) {
          // JSON allows no raw control character inside a string.
          lit += u"\\u00";
          lit.push_back(static_cast<char16_t>(kHex[*p >> 4]));
          lit.push_back(static_cast<char16_t>(kHex[*p & 15]));
        } else {
          lit.push_back(*p);
        }
    }
  }
  lit.push_back(u'"');
  append(lit.c_str(), static_cast<int>(lit.size()));
  return *this;
}

void StrStoreW::unescapeBackslashes(int flags) {
  if (!buffer || length < 2) return;
  uint32_t w = 0;
  for (uint32_t r = 0; r < length;) {
    char16_t c = buffer[r];
    if (c != u'\\' || r + 1 >= length) {
      buffer[w++] = buffer[r++];
      continue;
    }
    char16_t next = buffer[r + 1];
    char16_t replacement = 0;
    if (next == u'\\' || next == u'\'') {
      replacement = next;
    } else if (flags == 0) {
      switch (next) {
        case u'"': replacement = u'"'; break;
        case u'a': replacement = 7; break;
        case u'b': replacement = 8; break;
        case u'f': replacement = 12; break;
        case u'n': replacement = 10; break;
        case u'r': replacement = 13; break;
        case u't': replacement = 9; break;
        default: break;
      }
    }
    if (replacement) {
      buffer[w++] = replacement;
      r += 2;
    } else {
      buffer[w++] = buffer[r++];
      buffer[w++] = buffer[r++];
    }
  }
  length = w;
  buffer[w] = 0;
}

// ---- Base64 ----------------------------------------------------------------------------------------------

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::mutex g_decodeTableLock;
std::shared_ptr<const unsigned char[]> g_decodeTable;

std::shared_ptr<const unsigned char[]> decodeTable() {
  std::lock_guard<std::mutex> guard(g_decodeTableLock);
  if (!g_decodeTable) {
    std::shared_ptr<unsigned char[]> table(new unsigned char[256]());
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    g_decodeTable = table;
  }
  return g_decodeTable;
}

}  // namespace

char* base64EncodeA(const void* bytes, size_t count, size_t* length) {
  size_t outLength = (count + 2) / 3 * 4;
  auto* out = static_cast<char*>(qzMalloc(outLength ? outLength : 1));
  if (!out) return nullptr;
  const auto* in = static_cast<const unsigned char*>(bytes);
  size_t o = 0;
  for (size_t i = 0; i < count; i += 3) {
    uint32_t v = uint32_t(in[i]) << 16;
    if (i + 1 < count) v |= uint32_t(in[i + 1]) << 8;
    if (i + 2 < count) v |= in[i + 2];
    out[o++] = kBase64Alphabet[(v >> 18) & 63];
    out[o++] = kBase64Alphabet[(v >> 12) & 63];
    out[o++] = i + 1 < count ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out[o++] = i + 2 < count ? kBase64Alphabet[v & 63] : '=';
  }
  if (length) *length = outLength;
  return out;
}

unsigned char* base64DecodeA(const char* characters, size_t count, size_t* length) {
  if (length) *length = 0;
  if (count % 4 != 0 || (count && !characters)) return nullptr;
  size_t outLength = count / 4 * 3;
  if (count >= 1 && characters[count - 1] == '=') {
    --outLength;
    if (characters[count - 2] == '=') --outLength;
  }
  auto* out = static_cast<unsigned char*>(qzMalloc(outLength ? outLength : 1));
  if (!out) return nullptr;
  auto table = decodeTable();
  size_t o = 0;
  for (size_t i = 0; i < count; i += 4) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 6) | table[static_cast<unsigned char>(characters[i + k])];
    unsigned char group[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v)};
    for (int k = 0; k < 3 && o < outLength; ++k) out[o++] = group[k];
  }
  if (length) *length = outLength;
  return out;
}

void freeGlobalBuffer() {
  std::lock_guard<std::mutex> guard(g_decodeTableLock);
  g_decodeTable.reset();
}

// ---- Scrambling ------------------------------------------------------------------------------------------

namespace {

// The constants of the scrambled form. Changing any of them makes earlier values unreadable
// (they then come back unchanged).
const char16_t kScrambleTag[] = u"~!#";  // no base64 character in either tag
const char16_t kScrambleEndTag[] = u"*";
constexpr uint32_t kScrambleCheckInit = 0x5C7A3E19u;
constexpr unsigned char kScrambleMask = 0xA7;
constexpr unsigned kScrambleStateStart = 0x3D;
constexpr unsigned kFillerEvery1 = 5;
constexpr unsigned kFillerEvery2 = 7;

unsigned char rotl8(unsigned char v, unsigned n) {
  n &= 7;
  return static_cast<unsigned char>((v << n) | (v >> ((8 - n) & 7)));
}
unsigned char rotr8(unsigned char v, unsigned n) {
  n &= 7;
  return static_cast<unsigned char>((v >> n) | (v << ((8 - n) & 7)));
}
unsigned nextState(unsigned state, unsigned char written) { return (state * 31u + written + 7u) & 0xFFu; }
bool fillerAfter(size_t position) {
  size_t p = position + 1;
  return p % kFillerEvery1 == 0 || p % kFillerEvery2 == 0;
}

// A generator of the scrambler's own, one per thread: the process-wide generator is never
// reseeded or drawn from here.
unsigned char randomByte() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(generator));
}

}  // namespace

StrStoreW& scrambleTextW(const StrStoreW& text, StrStoreW& out) {
  std::u16string work;
  work.push_back(0);
  work.append(text.c_str(), text.length);
  work.append(3, char16_t(0));
  auto randomUnit = [] { return static_cast<char16_t>(randomByte() | (randomByte() << 8)); };
  work.front() = randomUnit();
  work.back() = randomUnit();
  const size_t byteCount = work.size() * 2;
  std::vector<unsigned char> bytes(byteCount);
  for (size_t i = 0; i < work.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(work[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(work[i] >> 8);
  }
  uint32_t check = hashlittle(bytes.data(), byteCount - 6, kScrambleCheckInit);
  for (int k = 0; k < 4; ++k) bytes[byteCount - 6 + k] = static_cast<unsigned char>(check >> (8 * k));

  MemoryStream stream;
  unsigned state = kScrambleStateStart;
  for (size_t i = 0; i < byteCount; ++i) {
    unsigned char b = rotl8(static_cast<unsigned char>(bytes[i] ^ kScrambleMask), state);
    stream.write(&b, 1);
    state = nextState(state, b);
    if (fillerAfter(i)) {
      unsigned char filler = randomByte();
      stream.write(&filler, 1);
      state = nextState(state, filler);
    }
  }
  size_t encodedLength = 0;
  char* encoded = base64EncodeA(stream.memory(), stream.size(), &encodedLength);
  if (!encoded) throw EOutOfMemoryError(u"StrStoreW::StrStoreW(int, size_t)");
  StrStoreW body(0, encodedLength + 1);
  try {
    body.setStringFromCodePage(encoded, static_cast<int64_t>(encodedLength), 65001, 2);
  } catch (...) {
    qzFree(encoded);
    throw;
  }
  qzFree(encoded);
  StrStoreW result(0, body.length + 8);
  result.append(kScrambleTag);
  result += body;
  result.append(kScrambleEndTag);
  out.takeFieldsFrom(result);
  return out;
}

StrStoreW& unscrambleTextW(const StrStoreW& text, StrStoreW& out) {
  std::u16string input = text.toU16String();
  auto unchanged = [&]() -> StrStoreW& {
    out.setStringAndStringLength(input.c_str(), static_cast<int>(input.size()));
    return out;
  };
  const size_t tagLength = qzStrLen(kScrambleTag), endLength = qzStrLen(kScrambleEndTag);
  if (input.size() < tagLength + endLength || input.compare(0, tagLength, kScrambleTag) != 0 ||
      input.compare(input.size() - endLength, endLength, kScrambleEndTag) != 0)
    return unchanged();
  std::string characters;
  for (size_t i = tagLength; i < input.size() - endLength; ++i) {
    if (input[i] > 0x7F) return unchanged();
    characters.push_back(static_cast<char>(input[i]));
  }
  size_t rawLength = 0;
  unsigned char* raw = base64DecodeA(characters.data(), characters.size(), &rawLength);
  if (!raw) return unchanged();
  std::vector<unsigned char> bytes;
  unsigned state = kScrambleStateStart;
  for (size_t r = 0; r < rawLength;) {
    unsigned char stored = raw[r++];
    bytes.push_back(static_cast<unsigned char>(rotr8(stored, state) ^ kScrambleMask));
    state = nextState(state, stored);
    if (fillerAfter(bytes.size() - 1) && r < rawLength) state = nextState(state, raw[r++]);
  }
  qzFree(raw);
  const size_t n = bytes.size();
  if (n < 8) return unchanged();
  uint32_t stored = 0;
  for (int k = 0; k < 4; ++k) stored |= uint32_t(bytes[n - 6 + k]) << (8 * k);
  if (hashlittle(bytes.data(), n - 6, kScrambleCheckInit) != stored) return unchanged();
  emptyStore(out);
  if (n % 2 != 0) return out;
  std::u16string plain;
  for (size_t i = 2; i + 6 < n; i += 2) plain.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  if (plain.find(char16_t(0)) != std::u16string::npos) return out;
  out.setStringAndStringLength(plain.c_str(), static_cast<int>(plain.size()));
  return out;
}
