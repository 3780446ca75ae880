#include "script/valuehelpers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "core/charclass.h"

namespace scriptvalue {

bool isWideSpace(char16_t c) { return isSystemWhiteSpace(c); }

bool isAsciiTrimSpace(char16_t c) { return isAsciiWhiteSpace(c); }

int compareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char16_t xa = a[i], xb = b[j];
    if (xa < 0x80 && xb < 0x80) {
      // Two ASCII units fold to ASCII (only other characters fold into ASCII, as U+212A to "k"):
      // no look-up for the commonest texts.
      const char16_t fa = xa >= u'A' && xa <= u'Z' ? char16_t(xa + 32) : xa;
      const char16_t fb = xb >= u'A' && xb <= u'Z' ? char16_t(xb + 32) : xb;
      if (fa != fb) return fa < fb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    size_t ua, ub;
    char32_t ca = codePointAt(a.data(), a.size(), i, &ua);
    char32_t cb = codePointAt(b.data(), b.size(), j, &ub);
    if (ca != cb) {
      UChar32 fa = u_foldCase(static_cast<UChar32>(ca), U_FOLD_CASE_DEFAULT);
      UChar32 fb = u_foldCase(static_cast<UChar32>(cb), U_FOLD_CASE_DEFAULT);
      if (fa != fb) return fa < fb ? -1 : 1;
    }
    i += ua;
    j += ub;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::u16string_view midPiece(std::u16string_view source, int32_t start, int32_t count) {
  int64_t first = start, n = count;
  if (first < 0) {
    if (n >= 0) n = std::max<int64_t>(n + first, 0);  // what is left of the piece, or nothing
    first = 0;
  }
  if (n == 0 || first >= int64_t(source.size())) return {};
  const int64_t left = int64_t(source.size()) - first;
  return source.substr(size_t(first), size_t(n < 0 ? left : std::min(n, left)));
}

int32_t parseLeadingInt32(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && isWideSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t v = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    if (!saturated) {
      v = v * 10 + (text[i] - u'0');
      if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) saturated = true;
    }
  }
  if (negative) {
    v = -v;
    if (saturated || v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  } else if (saturated || v > std::numeric_limits<int32_t>::max()) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(v);
}

namespace {

// The "C" locale, for a number conversion that reads "." as the decimal point whatever the
// process locale says.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

double parseLeadingDouble(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && isWideSpace(text[i])) ++i;
  std::string ascii;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii += static_cast<char>(text[i++]);
  size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) ascii += static_cast<char>(text[i]);
  if (i < text.size() && text[i] == u'.') {
    ascii += '.';
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) ascii += static_cast<char>(text[i]);
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) exponent += static_cast<char>(text[j++]);
    size_t expDigits = 0;
    for (; j < text.size() && isDigit(text[j]); ++j, ++expDigits) exponent += static_cast<char>(text[j]);
    if (expDigits) ascii += exponent;
  }
  return strtod_l(ascii.c_str(), nullptr, cLocale());
}

int32_t truncateToInt32(double v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  double t = std::trunc(v);
  if (t < -2147483648.0 || t > 2147483647.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

std::string intText(int32_t v) { return std::to_string(v); }

namespace {
std::string nonFiniteText(double v) {
  if (std::isnan(v)) return "nan";
  return v < 0 ? "-inf" : "inf";
}
}  // namespace

std::string fixedText(double v, int decimals) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  char buf[400];  // the largest double has 309 digits before the point
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string generalText(double v, int precision) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

void appendAscii(StrStoreW& out, std::string_view ascii) {
  std::u16string wide(ascii.begin(), ascii.end());
  out.append(wide.c_str(), static_cast<int>(wide.size()));
}

void setAscii(StrStoreW& out, std::string_view ascii) {
  std::u16string wide(ascii.begin(), ascii.end());
  out.setStringAndStringLength(wide.c_str(), static_cast<int>(wide.size()));
}

void appendView(StrStoreW& out, std::u16string_view text) {
  if (!text.empty()) out.append(text.data(), static_cast<int>(text.size()));
}

}  // namespace scriptvalue
