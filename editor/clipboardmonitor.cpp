#include "editor/clipboardmonitor.h"

#include "core/markup.h"
#include "core/strstorew.h"

namespace {

constexpr std::u16string_view kDeclaration = u"<!DOCTYPE html";
constexpr const char16_t* kNotDetected = u"Detected clipboard change but checkable document not detected in clipboard text.";

// Tab, line feed, form feed, carriage return and space: the monitor's white space, and no other.
bool isClipWhiteSpace(char16_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Whether what occurs in text, ASCII letters compared without case.
bool containsNoCase(std::u16string_view text, std::u16string_view what) {
  if (what.empty() || text.size() < what.size()) return false;
  for (size_t i = 0; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == lower(what[k])) ++k;
    if (k == what.size()) return true;
  }
  return false;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

}  // namespace

ClipboardJudgement judgeClipboardText(std::u16string_view text, uint32_t optionFlags,
                                      const std::function<bool(const StrStoreW& tag)>& isWatchedTag) {
  ClipboardJudgement out;
  // The declaration, unless only clip tags are accepted; a text that starts with a clip tag goes on
  // to the tag.
  if (!(optionFlags & kClipboardClipTagsOnly)) {
    const bool clipFirst = text.substr(0, 8) == u"<qelclip" || text.substr(0, 8) == u"<orvclip";
    if (!clipFirst && containsNoCase(text, kDeclaration)) {
      if (text.size() < 18) return out;
      out.statusTexts.emplace_back(u"Found \"<!DOCTYPE html\" in clipboard text.");
      out.open = true;
      out.text = std::u16string(text);
      return out;
    }
  }
  // The start tag after the leading white space.
  size_t at = 0;
  while (at < text.size() && isClipWhiteSpace(text[at])) ++at;
  if (at >= text.size() || text[at] != u'<') {
    out.statusTexts.emplace_back(kNotDetected);
    return out;
  }
  size_t end = at + 1;
  while (end < text.size() && !isClipWhiteSpace(text[end]) && text[end] != u'>') ++end;
  const std::u16string_view name = text.substr(at + 1, end - at - 1);
  const bool clip = name == u"qelclip" || name == u"orvclip";
  if (optionFlags & kClipboardClipTagsOnly) {
    if (!clip) return out;
  } else if (!clip) {
    const StrStoreW tag(std::u16string(name).c_str());
    if (!isWatchedTag || !isWatchedTag(tag)) {
      out.statusTexts.emplace_back(kNotDetected);
      return out;
    }
  }
  out.statusTexts.push_back(u"Found \"" + std::u16string(name) + u"\" start tag in clipboard text.");
  if (!clip) {
    out.open = true;
    out.text = std::u16string(text);
    return out;
  }
  // The clip tag, one attribute a call: a url beginning with http: or https: is the page's address
  // (the last one wins).
  const std::u16string whole(text);
  const char16_t* cursor = whole.c_str() + at;
  StrStoreW attribute, value;
  int state = 0;
  std::u16string address;
  while (parseTagAttribute(&cursor, &attribute, &value, &state)) {
    if (attribute.view() != u"url") continue;
    const std::u16string_view v = value.view();
    if (startsWithNoCase(v, u"http:") || startsWithNoCase(v, u"https:")) address = std::u16string(v);
  }
  if (!(state & 1)) {
    out.statusTexts.emplace_back(u"Detected clipboard change but error in \"qelclip\" or \"orvclip\" tag.");
    return out;
  }
  std::u16string rest = whole.substr(size_t(cursor - whole.c_str()));
  if (rest == u"%html_source%") return out;
  out.open = true;
  out.text = std::move(rest);
  out.address = std::move(address);
  return out;
}
