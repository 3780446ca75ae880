#include "platform/spellwordparser.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>

namespace orvane::platform {

namespace {

char32_t codePointAt(std::u16string_view text, size_t pos, size_t* units) {
  char32_t c = text[pos];
  *units = 1;
  if (U16_IS_LEAD(c) && pos + 1 < text.size() && U16_IS_TRAIL(text[pos + 1])) {
    c = U16_GET_SUPPLEMENTARY(c, text[pos + 1]);
    *units = 2;
  }
  return c;
}

char32_t codePointBefore(std::u16string_view text, size_t pos) {
  char32_t c = text[pos - 1];
  if (U16_IS_TRAIL(c) && pos >= 2 && U16_IS_LEAD(text[pos - 2])) c = U16_GET_SUPPLEMENTARY(text[pos - 2], c);
  return c;
}

bool isMark(char32_t c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool isDigit(char32_t c) { return u_isdigit(c); }
bool isWordStart(char32_t c) { return isSpellLetter(c) || isDigit(c); }
bool isApostrophe(char32_t c) { return c == u'\'' || c == 0x2019; }

bool isAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Characters of a mail address or of the run that starts a web address.
bool isAddressCharacter(char32_t c) {
  return isSpellWordCharacter(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-' || c == u'@';
}

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool startsWithNoCase(std::u16string_view text, size_t pos, std::u16string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (asciiLower(text[pos + i]) != prefix[i]) return false;
  return true;
}

// "<" followed by a name, "/", "!" or "?", up to the next ">"; another "<" first means it is no tag.
size_t markupTagLength(std::u16string_view text, size_t pos) {
  if (pos + 1 >= text.size()) return 0;
  const char16_t next = text[pos + 1];
  if (!(isSpellLetter(next) || next == u'/' || next == u'!' || next == u'?')) return 0;
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == u'>') return i - pos + 1;
    if (text[i] == u'<') return 0;
  }
  return 0;
}

// "&name;", "&#123;" or "&#x1F600;"; names and numbers of at most 32 characters.
size_t characterReferenceLength(std::u16string_view text, size_t pos) {
  size_t i = pos + 1;
  const size_t limit = std::min(text.size(), pos + 2 + 32);
  if (i < text.size() && text[i] == u'#') {
    ++i;
    bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hex) ++i;
    const size_t digitsFrom = i;
    while (i < limit && (hex ? isAsciiAlnum(text[i]) && (text[i] <= u'9' || asciiLower(text[i]) <= u'f')
                             : (text[i] >= u'0' && text[i] <= u'9')))
      ++i;
    if (i == digitsFrom) return 0;
  } else {
    if (i >= text.size() || !((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z'))) return 0;
    while (i < limit && isAsciiAlnum(text[i])) ++i;
  }
  return (i < text.size() && text[i] == u';') ? i - pos + 1 : 0;
}

constexpr std::array<std::u16string_view, 7> kWebPrefixes = {u"http://", u"https://", u"ftp://", u"ftps://",
                                                            u"file://", u"mailto:",  u"www."};

bool endsWebAddress(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' || c == u'<' || c == u'>' ||
         c == u'"' || c == u'\'' || c == 0x00A0 || c == 0x3000;
}

size_t addressLength(std::u16string_view text, size_t pos) {
  for (std::u16string_view prefix : kWebPrefixes) {
    if (!startsWithNoCase(text, pos, prefix)) continue;
    size_t i = pos + prefix.size();
    while (i < text.size() && !endsWebAddress(text[i])) ++i;
    return i - pos;
  }
  // A mail address: local part "@" domain with a dot inside it.
  size_t i = pos, at = std::u16string_view::npos, dotAfterAt = std::u16string_view::npos;
  while (i < text.size()) {
    size_t units;
    const char32_t c = codePointAt(text, i, &units);
    if (!isAddressCharacter(c)) break;
    if (c == u'@') {
      if (at != std::u16string_view::npos) return 0;
      at = i;
    } else if (c == u'.' && at != std::u16string_view::npos && i > at + 1) {
      dotAfterAt = i;
    }
    i += units;
  }
  if (at == std::u16string_view::npos || at == pos || dotAfterAt == std::u16string_view::npos || dotAfterAt + 1 >= i)
    return 0;
  return i - pos;
}

}  // namespace

bool isSpellLetter(char32_t c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }

bool isSpellWordCharacter(char32_t c) { return isSpellLetter(c) || isDigit(c) || isMark(c); }

size_t scanSpellWord(std::u16string_view text, size_t pos) {
  size_t units;
  if (pos >= text.size() || !isWordStart(codePointAt(text, pos, &units))) return 0;
  size_t i = pos + units;
  bool lastIsLetter = isSpellLetter(codePointAt(text, pos, &units));
  while (i < text.size()) {
    const char32_t c = codePointAt(text, i, &units);
    if (isSpellWordCharacter(c)) {
      // A combining mark keeps the letter it sits on a letter.
      if (!isMark(c)) lastIsLetter = isSpellLetter(c);
      i += units;
      continue;
    }
    if (isApostrophe(c) && lastIsLetter && i + 1 < text.size()) {
      size_t nextUnits;
      if (isSpellLetter(codePointAt(text, i + 1, &nextUnits))) {
        i += 1 + nextUnits;
        lastIsLetter = true;
        continue;
      }
    }
    break;
  }
  return i - pos;
}

size_t spellPreCheckIgnore(std::u16string_view text, size_t pos, uint32_t rules) {
  if (pos >= text.size() || rules == 0) return 0;
  const char16_t first = text[pos];
  if (rules & kPreCheckMarkup) {
    if (first == u'<') return markupTagLength(text, pos);
    if (first == u'&') return characterReferenceLength(text, pos);
  }
  size_t units;
  const char32_t c = codePointAt(text, pos, &units);
  const bool runStart = pos == 0 || !isAddressCharacter(codePointBefore(text, pos));
  if ((rules & kPreCheckAddresses) && runStart && isAddressCharacter(c)) {
    if (size_t n = addressLength(text, pos)) return n;
  }
  if ((rules & kPreCheckDigits) && isWordStart(c) && (pos == 0 || !isSpellWordCharacter(codePointBefore(text, pos)))) {
    const size_t n = scanSpellWord(text, pos);
    for (size_t i = pos; i < pos + n; i += units)
      if (isDigit(codePointAt(text, i, &units))) return n;
  }
  return 0;
}

void SpellWordParser::start(std::u16string_view text, CharacterHook hook) {
  text_ = text;
  pos_ = 0;
  wordStart_ = 0;
  hook_ = std::move(hook);
  passOverToNextWord();
}

void SpellWordParser::passOverToNextWord() {
  while (pos_ < text_.size()) {
    size_t skip = preCheck_ ? preCheck_(text_, pos_) : 0;
    if (skip > 0) {
      skip = std::min(skip, text_.size() - pos_);
      for (size_t end = pos_ + skip, units; pos_ < end; pos_ += units) {
        const char32_t c = codePointAt(text_, pos_, &units);
        if (hook_) hook_(c);
      }
      continue;
    }
    size_t units;
    const char32_t c = codePointAt(text_, pos_, &units);
    if (isWordStart(c)) return;
    if (hook_) hook_(c);
    pos_ += units;
  }
}

std::u16string_view SpellWordParser::nextWord() {
  const size_t length = scanSpellWord(text_, pos_);
  if (length == 0) {
    wordStart_ = text_.size();
    return {};
  }
  wordStart_ = pos_;
  pos_ += length;
  passOverToNextWord();
  return text_.substr(wordStart_, length);
}

}  // namespace orvane::platform
