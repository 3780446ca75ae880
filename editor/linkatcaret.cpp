// The web address under a caret.
#include "editor/linkatcaret.h"

#include "core/charclass.h"
#include "core/strstorew.h"
#include "core/urlrecordw.h"

namespace {

bool isAsciiAlnum(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// A surrogate unit is never accepted, so a character outside the Basic Multilingual Plane ends a link.
bool isLinkUnit(char16_t c) {
  if (c == u'\'') return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return isAsciiAlnum(c) || isUrlCodePoint(c) || c == u'#' || c == u'%';
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (toLowerCaseUnit(text[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

std::u16string findLinkAtColumn(std::u16string_view line, int column, bool decodeReferences) {
  if (line.empty() || column < 0 || size_t(column) >= line.size()) return {};
  if (!isLinkUnit(line[column])) return {};
  size_t start = 0;
  bool stopped = false;
  for (size_t i = size_t(column); i >= 1; --i) {
    if (!isLinkUnit(line[i])) {
      start = i + 1;
      stopped = true;
      break;
    }
  }
  if (!stopped) start = isLinkUnit(line[0]) ? 0 : 1;
  size_t end = size_t(column);
  while (end < line.size() && isLinkUnit(line[end])) ++end;
  const bool quoted = end < line.size() && (line[end] == u'\'' || line[end] == u'"');
  std::u16string link(line.substr(start, end - start));
  if (link.starts_with(u"//")) link.insert(0, u"https:");
  if (!startsWithNoCase(link, u"http:") && !startsWithNoCase(link, u"https:")) return link;
  if (!quoted) {
    if (link.ends_with(u'.')) link.pop_back();
    if (link.ends_with(u')')) link.pop_back();
  }
  if (decodeReferences) {
    StrStoreW text(link.c_str());
    text.decodeCharacterReferences(0);
    link = text.toU16String();
  }
  return link;
}

bool isLinkAtColumn(std::u16string_view line, int column) {
  // The character after the caret must itself be a link character for a link to reach the caret.
  if (column < 0 || size_t(column) >= line.size() || !isLinkUnit(line[column])) return false;
  size_t start = 0;
  for (size_t i = size_t(column) + 1; i-- > 0;) {
    if (!isLinkUnit(line[i])) {
      start = i + 1;
      break;
    }
  }
  const std::u16string_view run = line.substr(start);
  if (startsWithNoCase(run, u"http:") || startsWithNoCase(run, u"https:")) return true;
  return run.starts_with(u"//") && start > 0 && (line[start - 1] == u'"' || line[start - 1] == u'\'');
}

bool isOpenableLink(std::u16string_view link) {
  return startsWithNoCase(link, u"http:") || startsWithNoCase(link, u"https:");
}
