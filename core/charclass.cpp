#include "core/charclass.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <limits>

bool isSystemWhiteSpace(char16_t c) {
  if (c < 0x80) return isAsciiWhiteSpace(c) || c == 0x0B;
  return u_isUWhiteSpace(c);
}

bool isLetterChar(char32_t c) {
  return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool isPrintableChar(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  constexpr uint32_t kNotPrintable = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK | U_GC_CN_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & kNotPrintable) == 0;
}

bool isUpperCaseChar(char32_t c) {
  return u_isupper(static_cast<UChar32>(c));
}
bool isLowerCaseChar(char32_t c) {
  return u_islower(static_cast<UChar32>(c));
}

char32_t toUpperCaseChar(char32_t c) {
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}
char32_t toLowerCaseChar(char32_t c) {
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

char16_t toUpperCaseUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  UChar32 m = u_toupper(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

char16_t toLowerCaseUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  UChar32 m = u_tolower(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

char32_t codePointAt(const char16_t* text, size_t length, size_t i, size_t* units) {
  char16_t c = text[i];
  if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
    *units = 2;
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, text[i + 1]));
  }
  *units = 1;
  return c;
}

namespace {

// Maps every code point of the text in place with `map`, keeping the number of units.
template <class Map>
size_t mapText(char16_t* text, size_t length, Map map) {
  if (!text) return 0;
  size_t changed = 0;
  for (size_t i = 0; i < length;) {
    size_t units;
    char32_t c = codePointAt(text, length, i, &units);
    char32_t m = map(c);
    if (m != c && U16_LENGTH(m) == static_cast<int>(units)) {
      if (units == 1) {
        text[i] = static_cast<char16_t>(m);
      } else {
        text[i] = U16_LEAD(m);
        text[i + 1] = U16_TRAIL(m);
      }
      ++changed;
    }
    i += units;
  }
  return changed;
}

char32_t foldCase(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

}  // namespace

size_t upperCaseText(char16_t* text, size_t length) {
  return mapText(text, length, toUpperCaseChar);
}
size_t lowerCaseText(char16_t* text, size_t length) {
  return mapText(text, length, toLowerCaseChar);
}
size_t swapCaseText(char16_t* text, size_t length) {
  return mapText(text, length, [](char32_t c) {
    if (isUpperCaseChar(c)) return toLowerCaseChar(c);
    if (isLowerCaseChar(c)) return toUpperCaseChar(c);
    return c;
  });
}

int compareNoCaseN(const char16_t* a, const char16_t* b, size_t n) {
  if (!a) a = u"";
  if (!b) b = u"";
  size_t i = 0;
  while (i < n) {
    char16_t ca = a[i];
    char16_t cb = b[i];
    if (ca == 0 || cb == 0) return ca == cb ? 0 : (ca == 0 ? -1 : 1);
    // Units after i are only read while they lie within the compared range.
    size_t limit = n - i > 1 ? i + 2 : i + 1;
    size_t ua;
    size_t ub;
    char32_t fa = foldCase(codePointAt(a, limit, i, &ua));
    char32_t fb = foldCase(codePointAt(b, limit, i, &ub));
    if (fa != fb) return fa < fb ? -1 : 1;
    if (ua != ub) return ua < ub ? -1 : 1;
    i += ua;
  }
  return 0;
}

int compareNoCase(const char16_t* a, const char16_t* b) {
  return compareNoCaseN(a, b, std::numeric_limits<size_t>::max());
}
