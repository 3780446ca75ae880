#include "core/markup.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>

#include "core/charclass.h"
#include "core/unicodetables.h"
#include "core/codepages.h"

namespace {

void emptyStore(StrStoreW& s) {
  if (s.buffer) {
    s.buffer[0] = 0;
    s.length = 0;
  }
}

bool isAsciiLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isAsciiHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

struct BasicEntity {
  const char16_t* name;
  char16_t character;
};
const BasicEntity kBasicEntities[] = {
    {u"quot", u'"'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"lt", u'<'}, {u"gt", u'>'},
};

// Reads digits (base 10 or 16) from first up to last (exclusive); false when one is not a digit of
// the base, or the value passes U+10FFFF.
bool readCodePoint(const char16_t* first, const char16_t* last, int base, uint32_t* value) {
  uint32_t v = 0;
  for (const char16_t* p = first; p < last; ++p) {
    int d;
    if (*p >= u'0' && *p <= u'9') d = *p - u'0';
    else if (base == 16 && *p >= u'a' && *p <= u'f') d = *p - u'a' + 10;
    else if (base == 16 && *p >= u'A' && *p <= u'F') d = *p - u'A' + 10;
    else return false;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (v > 0x10FFFF) return false;
  }
  *value = v;
  return true;
}

}  // namespace

// ---- HTML special characters -------------------------------------------------------------------------

StrStoreW& StrStoreW::htmlEscape(const StrStoreW& source, int* count, int options) {
  if (&source != this) setStringAndStringLength(source.c_str(), static_cast<int>(source.length));
  int total = 0;
  if (length == 0) {
    if (count) *count = 0;
    return *this;
  }
  bool hasAmp = false, hasLt = false, hasGt = false, hasQuot = false;
  for (uint32_t i = 0; i < length; ++i) {
    switch (buffer[i]) {
      case u'&': hasAmp = true; break;
      case u'<': hasLt = true; break;
      case u'>': hasGt = true; break;
      case u'"': hasQuot = true; break;
      default: break;
    }
  }
  const bool escapeLt = !(options & 2) || (options & 8);
  const bool escapeGt = !(options & 2);
  const bool escapeQuot = !(options & 4);
  if (hasAmp) total += replaceAll(u"&", u"&amp;");
  if (hasLt && escapeLt) total += replaceAll(u"<", u"&lt;");
  if (hasGt && escapeGt) total += replaceAll(u">", u"&gt;");
  if (hasQuot && escapeQuot) total += replaceAll(u"\"", u"&quot;");
  if (count) *count = total;
  return *this;
}

void StrStoreW::htmlUnescapeTo(StrStoreW** out, const StrStoreW& source, int options) {
  if (!out) return;
  if (options & 0x10) {
    *out = new StrStoreW(&source, exactSize);
  } else {
    if (!*out) return;
    if (*out != &source) (*out)->setStringAndStringLength(source.c_str(), static_cast<int>(source.length));
  }
  StrStoreW& s = **out;
  if (options & 1) s.replaceAllEx(u"&amp;", u"&", true, 0);
  if (options & 2) s.replaceAllEx(u"&lt;", u"<", true, 0);
  if (options & 4) s.replaceAllEx(u"&gt;", u">", true, 0);
  if (options & 8) s.replaceAllEx(u"&quot;", u"\"", true, 0);
}

StrStoreW& StrStoreW::encodeNumericReferences(const StrStoreW& source, int* count, int options) {
  std::u16string out;
  int written = 0;
  for (uint32_t i = 0; i < source.length; ++i) {
    char16_t c = source.buffer[i];
    if ((options & 1) && c < 0x80) {
      if (c != 0) out.push_back(c);
      continue;
    }
    out += u"&#";
    for (char ch : std::to_string(static_cast<unsigned>(c))) out.push_back(static_cast<char16_t>(ch));
    out.push_back(u';');
    ++written;
  }
  StrStoreW result(0, out.size() + 1);
  result.append(out.c_str(), static_cast<int>(out.size()));
  takeFieldsFrom(result);
  if (count) *count = written;
  return *this;
}

// ---- Character references ------------------------------------------------------------------------------

bool isBareAmpersand(const char16_t* amp, const char16_t** end) {
  auto bare = [&](const char16_t* last) {
    if (end) *end = last;
    return true;
  };
  if (!amp) return bare(amp);
  const char16_t* after = amp + 1;
  char16_t c = *after;
  if (isAsciiLetterOrDigit(c)) {
    const char16_t* p = after;
    while (isAsciiLetterOrDigit(*p)) ++p;
    if (*p == u';') return false;
    const char16_t* runLast = p - 1;
    if (p - after < 2 || (c >= u'0' && c <= u'9')) return bare(runLast);
    for (const char16_t* const* name = htmlLegacyEntityNames; **name; ++name) {
      size_t n = qzStrLen(*name);
      if (std::u16string_view(after).substr(0, n) == std::u16string_view(*name, n)) return false;
    }
    return bare(runLast);
  }
  if (c == u'#') return false;
  return bare(amp);
}

bool decodeCharacterReference(StrStoreW& out, const char16_t* text, int* count, int options) {
  if (!text) return false;
  const char16_t* semi = text;
  while (*semi && *semi != u';') ++semi;
  if (!*semi) return false;
  char16_t units[2];
  int unitCount = 0;
  if (text[0] == u'#') {
    uint32_t v = 0;
    bool hex = text[1] == u'x' || text[1] == u'X';
    if (!readCodePoint(text + (hex ? 2 : 1), semi, hex ? 16 : 10, &v) || v == 0) return false;
    if (v < 0x10000) {
      units[unitCount++] = static_cast<char16_t>(v);
    } else {
      units[unitCount++] = static_cast<char16_t>(0xD800 | (((v - 0x10000) >> 10) & 0x3FF));
      units[unitCount++] = static_cast<char16_t>(0xDC00 | ((v - 0x10000) & 0x3FF));
    }
  } else if (options & 1) {
    std::u16string_view name(text, static_cast<size_t>(semi - text));
    for (const auto& e : kBasicEntities)
      if (name == e.name) units[unitCount++] = e.character;
    if (!unitCount) return false;
  } else {
    std::u16string name(text, static_cast<size_t>(semi - text));
    const char16_t* replacement = lookupHtmlEntity(name.c_str());
    if (!replacement) return false;
    if ((options & 8) && replacement[0] == 0x00A0) {
      units[unitCount++] = u' ';
    } else {
      for (const char16_t* r = replacement; *r && unitCount < 2; ++r) units[unitCount++] = *r;
    }
  }
  out.append(units, unitCount);
  if (count) *count = static_cast<int>(semi - text) + 1;
  return true;
}

int StrStoreW::decodeCharacterReferences(int options) {
  const char16_t* text = c_str();
  const char16_t* firstRef = nullptr;
  for (const char16_t* p = text; *p && !firstRef; ++p)
    if (*p == u'&' && !isBareAmpersand(p, nullptr)) firstRef = p;
  if (!firstRef) {
    if (options & 2) return 0;
    if (options & 0x10) return 0;
    return 1;
  }
  const int referenceOptions = ((options & 0x20) ? 1 : 0) | (options & 8);
  StrStoreW result;
  int decoded = 0, failed = 0;
  const char16_t* segment = text;
  const char16_t* end = text + length;
  const char16_t* p = firstRef;
  // A reference runs to the first ';' after its '&' and holds no further '&' (no name in the table
  // and no number does): a candidate with an '&' before its ';' fails without being read, so every
  // unit is read a bounded number of times however many candidates share one ';'.
  const char16_t* nextSemi = p;
  const char16_t* nextAmp = p;
  while (p < end) {
    if (*p != u'&' || isBareAmpersand(p, nullptr)) {
      ++p;
      continue;
    }
    if (nextSemi <= p) {
      nextSemi = p + 1;
      while (nextSemi < end && *nextSemi != u';') ++nextSemi;
    }
    if (nextAmp <= p) {
      nextAmp = p + 1;
      while (nextAmp < end && *nextAmp != u'&') ++nextAmp;
    }
    StrStoreW piece(0, 4);
    int consumed = 0;
    if (nextSemi < end && nextSemi < nextAmp &&
        decodeCharacterReference(piece, p + 1, &consumed, referenceOptions)) {
      result.append(segment, static_cast<int>(p - segment));
      result += piece;
      ++decoded;
      p += 1 + consumed;
      segment = p;
    } else {
      // Not a reference: it stays as written and the search goes on right after its '&'.
      ++failed;
      ++p;
    }
  }
  if (decoded > 0) {
    result.append(segment, static_cast<int>(end - segment));
    takeFieldsFrom(result);
  }
  if (options & 2) return failed;
  if (options & 0x10) return decoded;
  return 0;
}

// ---- Tags ------------------------------------------------------------------------------------------------

int StrStoreW::stripTags() {
  if (!buffer || length == 0) return 0;
  int removed = 0;
  uint32_t w = 0;
  for (uint32_t r = 0; r < length;) {
    if (buffer[r] != u'<') {
      buffer[w++] = buffer[r++];
      continue;
    }
    ++removed;
    char16_t quote = 0;
    ++r;
    while (r < length) {
      char16_t c = buffer[r++];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        break;
      }
    }
  }
  length = w;
  buffer[w] = 0;
  return removed;
}

bool parseTagAttribute(const char16_t** cursor, StrStoreW* name, StrStoreW* value, int* state) {
  if (state) *state = 0;
  if (name) emptyStore(*name);
  if (value) emptyStore(*value);
  if (!cursor || !*cursor) return false;
  const char16_t* p = *cursor;
  while (isAsciiWhiteSpace(*p)) ++p;
  *cursor = p;
  if (!*p) return false;
  if (*p == u'>') {
    *cursor = p + 1;
    if (state) *state |= 1;
    return false;
  }
  const char16_t* nameStart = p;
  while (*p && !isAsciiWhiteSpace(*p) && *p != u'=' && *p != u'>') ++p;
  if (!*p) {
    *cursor = p;
    return false;
  }
  const bool hasName = p > nameStart;
  if (name) name->setStringAndStringLength(nameStart, static_cast<int>(p - nameStart));
  while (isAsciiWhiteSpace(*p)) ++p;
  *cursor = p;
  if (*p != u'=') return hasName;
  ++p;
  while (isAsciiWhiteSpace(*p)) ++p;
  *cursor = p;
  if (*p != u'"' && *p != u'\'') return false;
  const char16_t quote = *p++;
  const char16_t* valueStart = p;
  while (*p && *p != quote) ++p;
  if (!*p) {
    *cursor = p;
    return false;
  }
  if (value) value->setStringAndStringLength(valueStart, static_cast<int>(p - valueStart));
  *cursor = p + 1;
  return true;
}

bool isXmlNameStartCharExt(char16_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool isXmlNameChar(char16_t c) {
  if (c == u':' || c == u'_' || c == u'-' || c == u'.' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
      (c >= u'0' && c <= u'9'))
    return true;
  return isXmlNameStartCharExt(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// ---- JSON strings -----------------------------------------------------------------------------------------

void StrStoreW::escapeBackslashes(int options) {
  if (!buffer || length == 0) return;
  const bool cVariant = options & 1;
  static const char kHex[] = "0123456789abcdef";
  std::u16string out;
  bool changed = false;
  for (uint32_t i = 0; i < length; ++i) {
    char16_t c = buffer[i];
    const char16_t* escape = nullptr;
    switch (c) {
      case u'\\': escape = u"\\\\"; break;
      case 8: escape = u"\\b"; break;
      case 12: escape = u"\\f"; break;
      case 10: escape = u"\\n"; break;
      case 13: escape = u"\\r"; break;
      case 9: escape = u"\\t"; break;
      case u'"': if (!cVariant) escape = u"\\\""; break;
      case u'/': if (!cVariant) escape = u"\\/"; break;
      case 7: if (cVariant) escape = u"\\a"; break;
      default: break;
    }
    if (escape) {
      out += escape;
      changed = true;
    } else if (!cVariant && c < 0x20) {
      // JSON allows no raw control character inside a string.
      out += u"\\u00";
      out.push_back(static_cast<char16_t>(kHex[c >> 4]));
      out.push_back(static_cast<char16_t>(kHex[c & 15]));
      changed = true;
    } else {
      out.push_back(c);
    }
  }
  if (!changed) return;
  StrStoreW result(0, out.size() + 1);
  result.append(out.c_str(), static_cast<int>(out.size()));
  takeFieldsFrom(result);
}

bool countHexDigits(const char16_t* text, int* count) {
  int n = 0;
  if (text)
    while (isAsciiHexDigit(text[n])) ++n;
  if (count) *count = n;
  return n > 0;
}

bool parseJsonString(StrStoreW* out, const char16_t* text, const char16_t** end, int* state) {
  if (out) emptyStore(*out);
  if (end) *end = nullptr;
  if (state) *state = 0;
  if (!text) return false;
  const char16_t* p = text;
  while (*p && isSystemWhiteSpace(*p)) ++p;
  if (*p != u'"') return false;
  ++p;
  auto fail = [&](const char16_t* at, int bit) {
    if (end) *end = at;
    if (state) *state |= bit;
    return false;
  };
  for (;;) {
    const char16_t* run = p;
    while (*p && *p != u'"' && *p != u'\\' && *p >= 0x20 && !(*p >= 0x7F && *p <= 0x9F)) ++p;
    if (out && p > run) out->append(run, static_cast<int>(p - run));
    if (*p == u'"') {
      if (end) *end = p + 1;
      return true;
    }
    if (*p != u'\\') return fail(p, 1);  // a control character or the end of the text
    char16_t e = p[1];
    char16_t simple = 0;
    switch (e) {
      case u'"': simple = u'"'; break;
      case u'/': simple = u'/'; break;
      case u'\\': simple = u'\\'; break;
      case u'b': simple = 8; break;
      case u'f': simple = 12; break;
      case u'n': simple = 10; break;
      case u'r': simple = 13; break;
      case u't': simple = 9; break;
      default: break;
    }
    if (simple) {
      if (out) out->append(&simple, 1);
      p += 2;
      continue;
    }
    if (e == u'u') {
      int digits = 0;
      countHexDigits(p + 2, &digits);
      if (digits < 4) return fail(p, 2);
      uint32_t v = 0;
      readCodePoint(p + 2, p + 6, 16, &v);
      char16_t unit = static_cast<char16_t>(v);
      if (out && unit) out->append(&unit, 1);
      p += 6;
      continue;
    }
    if (!out) return fail(p, 2);
    out->append(p, 1);
    ++p;
  }
}

// ---- Unicode ----------------------------------------------------------------------------------------------

bool StrStoreW::normalizeUnicode(const StrStoreW& source, int form) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = nullptr;
  switch (form) {
    case kNormFormC: normalizer = icu::Normalizer2::getNFCInstance(err); break;
    case kNormFormD: normalizer = icu::Normalizer2::getNFDInstance(err); break;
    case kNormFormKC: normalizer = icu::Normalizer2::getNFKCInstance(err); break;
    case kNormFormKD: normalizer = icu::Normalizer2::getNFKDInstance(err); break;
    default: break;
  }
  // Read the source before this store is emptied: it may be this store.
  icu::UnicodeString in(false, source.c_str(), static_cast<int32_t>(source.length));
  icu::UnicodeString result;
  // A text with an unpaired surrogate is no Unicode text to normalise: refused, as the system's
  // normalisation refuses it, rather than passed through.
  bool wellFormed = true;
  for (uint32_t i = 0; i < source.length && wellFormed; ++i) {
    const char16_t c = source.buffer[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < source.length && source.buffer[i + 1] >= 0xDC00 &&
        source.buffer[i + 1] <= 0xDFFF)
      ++i;
    else if (c >= 0xD800 && c <= 0xDFFF)
      wellFormed = false;
  }
  if (!wellFormed) normalizer = nullptr;
  if (normalizer && U_SUCCESS(err)) result = normalizer->normalize(icu::UnicodeString(in), err);
  if (!normalizer || U_FAILURE(err)) {
    emptyStore(*this);
    return false;
  }
  setStringAndStringLength(result.getBuffer(), result.length());
  if (result.length() == 0) emptyStore(*this);
  return true;
}
