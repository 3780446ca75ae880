// Dynamic help's scan over one line.
#include "editor/dynamichelp.h"

#include "core/charclass.h"
#include "editor/mainenginecalls.h"

namespace {

bool isNameUnit(char16_t c) { return isLetterChar(c) || isDigitChar(c) || c == u'-'; }

// The run of letters, digits and "-" that ends left of index, after the blanks there.
std::u16string_view nameBefore(std::u16string_view line, int index) {
  int end = index;
  while (end > 0 && isAsciiWhiteSpace(line[end - 1])) --end;
  int start = end;
  while (start > 0 && isNameUnit(line[start - 1])) --start;
  return line.substr(start, end - start);
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toUpperCaseUnit(a[i]) != toUpperCaseUnit(b[i])) return false;
  return true;
}

}  // namespace

std::optional<DynamicHelpHit> findDynamicHelpItemAt(std::u16string_view line, int index, int flags,
                                                    const DynamicHelpKnownName& known) {
  if (index < 0 || size_t(index) >= line.size()) return std::nullopt;
  const char16_t c = line[index];
  if ((c == u'(' || c == u':') && !(flags & kDynamicHelpNoColon)) {
    const std::u16string_view name = nameBefore(line, index);
    if (name.empty()) return std::nullopt;
    if (c == u'(') {
      if (known(main_engine::kKnownFunction, name)) return DynamicHelpHit{kDynamicHelpFunction, std::u16string(name)};
      return std::nullopt;
    }
    if (known(main_engine::kKnownCssProperty, name))
      return DynamicHelpHit{kDynamicHelpCssProperty, std::u16string(name)};
    if (known(main_engine::kKnownNameBeforeColon, name))
      return DynamicHelpHit{kDynamicHelpNameBeforeColon, std::u16string(name)};
    return std::nullopt;
  }
  if (c == u'<' && !(flags & kDynamicHelpNoTag)) {
    size_t i = size_t(index) + 1;
    while (i < line.size() && isAsciiWhiteSpace(line[i])) ++i;
    if (i < line.size() && line[i] == u'/') ++i;
    const size_t start = i;
    if (i < line.size() && line[i] == u'!') {
      ++i;
      while (i < line.size() && line[i] == u'-') ++i;
    }
    while (i < line.size() && (isNameUnit(line[i]) || line[i] == u':')) ++i;
    const std::u16string_view name = line.substr(start, i - start);
    if (name.empty()) return std::nullopt;
    if (known(main_engine::kKnownTag, name) || equalsNoCase(name, u"!DOCTYPE") || equalsNoCase(name, u"!--"))
      return DynamicHelpHit{kDynamicHelpTag, std::u16string(name)};
  }
  return std::nullopt;
}

std::optional<DynamicHelpHit> scanDynamicHelp(std::u16string_view line, int column, const DynamicHelpKnownName& known) {
  if (column < 0) return std::nullopt;
  if (auto hit = findDynamicHelpItemAt(line, column, 0, known)) return hit;
  const char16_t underCaret = size_t(column) < line.size() ? line[column] : u'\0';
  int rightFlags = underCaret == u'>' ? kDynamicHelpNoTag : 0;
  int leftFlags = 0;
  bool leftActive = true, rightActive = true, inWord = true;
  int leftStep = 1, rightStep = 1;
  while (leftActive || rightActive) {
    if (leftActive && (!rightActive || !inWord)) {
      const int at = column - leftStep;
      if (at < 0) {
        leftActive = false;
      } else {
        if (line[at] == u';') leftFlags |= kDynamicHelpNoColon;
        if (auto hit = findDynamicHelpItemAt(line, at, leftFlags, known)) return hit;
      }
      ++leftStep;
    }
    if (rightActive) {
      const int at = column + rightStep;
      if (at >= int(line.size())) {
        rightActive = false;
      } else {
        const char16_t c = line[at];
        if (c == u'>') rightFlags |= kDynamicHelpNoTag;
        if (c == u';') rightFlags |= kDynamicHelpNoColon;
        if (inWord && !isNameUnit(c)) inWord = false;
        if (auto hit = findDynamicHelpItemAt(line, at, rightFlags, known)) return hit;
      }
      ++rightStep;
    }
  }
  return std::nullopt;
}

std::u16string dynamicHelpCaption(int kind, std::u16string_view name) {
  switch (kind) {
    case kDynamicHelpCssProperty:
    case kDynamicHelpTag:
    case kDynamicHelpNameBeforeColon: return std::u16string(name) + u" (F1)";
    case kDynamicHelpFunction: return std::u16string(name) + u"() (F1)";
    default: return u"Dynamic Help";
  }
}
