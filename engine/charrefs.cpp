#include "charrefs.h"

#include <algorithm>
#include <cstdint>

#include "core/unicodetables.h"

namespace qelengine {

namespace {

bool isAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

const char16_t* namedReference(std::u16string_view name) {
  const HtmlNamedReference* begin = htmlNamedReferences;
  const HtmlNamedReference* end = htmlNamedReferences + htmlNamedReferenceCount;
  const auto it = std::lower_bound(begin, end, name, [](const HtmlNamedReference& r, std::u16string_view key) {
    return std::u16string_view(r.name) < key;
  });
  return it != end && std::u16string_view(it->name) == name ? it->text : nullptr;
}

// The longest legacy name at the start of `text`, or an empty view.
std::u16string_view legacyPrefix(std::u16string_view text) {
  std::u16string_view best;
  for (const char16_t* const* name = htmlLegacyEntityNames; **name; ++name) {
    const std::u16string_view candidate(*name);
    if (candidate.size() > best.size() && text.substr(0, candidate.size()) == candidate) best = candidate;
  }
  return best;
}

// Code points 0x80-0x9F of a numeric reference mean the windows-1252 characters.
constexpr char16_t kWindows1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out.push_back(0xFFFD);
  } else if (cp >= 0x80 && cp <= 0x9F) {
    out.push_back(kWindows1252[cp - 0x80]);
  } else if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

std::u16string decodeCharacterReferences(std::u16string_view text, bool inAttribute) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u'&' || i + 1 >= text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (text[i + 1] == u'#') {
      size_t p = i + 2;
      const bool hex = p < text.size() && (text[p] == u'x' || text[p] == u'X');
      if (hex) ++p;
      const size_t digitsStart = p;
      uint32_t value = 0;
      bool overflow = false;
      while (p < text.size()) {
        const char16_t d = text[p];
        uint32_t digit;
        if (d >= u'0' && d <= u'9') digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
        else break;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) overflow = true, value = 0x110000;
        ++p;
      }
      if (p == digitsStart) {  // "&#" without digits is text
        out.push_back(c);
        ++i;
        continue;
      }
      appendCodePoint(out, overflow ? 0x110000 : value);
      if (p < text.size() && text[p] == u';') ++p;
      i = p;
      continue;
    }
    size_t p = i + 1;
    while (p < text.size() && isAsciiAlnum(text[p])) ++p;
    const std::u16string_view name = text.substr(i + 1, p - i - 1);
    if (p < text.size() && text[p] == u';') {
      if (const char16_t* value = namedReference(name)) {
        out += value;
        i = p + 1;
        continue;
      }
    }
    const std::u16string_view legacy = legacyPrefix(name);
    if (!legacy.empty()) {
      const size_t after = i + 1 + legacy.size();
      const bool blocked = inAttribute && after < text.size() && (isAsciiAlnum(text[after]) || text[after] == u'=');
      const char16_t* value = blocked ? nullptr : namedReference(legacy);
      if (value) {
        out += value;
        i = after;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace qelengine
