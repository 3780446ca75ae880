// The scanner: cuts user-function source into tokens, one per call.
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "core/charclass.h"
#include "script/programstore.h"

bool isWordLetter(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return isLetterChar(c);
}

namespace {

// A word starts with a letter of any script or "_" and continues with letters, digits of any
// script and "_"; ASCII digits too are told without the Unicode tables.
bool startsWord(char16_t c) { return c == u'_' || isWordLetter(c); }
bool continuesWord(char16_t c) {
  return c == u'_' || isWordLetter(c) || (c < 0x80 ? c >= u'0' && c <= u'9' : u_isdigit(c));
}

bool isWhite(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) {
  return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void skipWhite(QZScanSource& src) {
  while (isWhite(src.at(src.scanPos))) ++src.scanPos;
}

// Length of the operator or punctuation mark at pos (the longest form), or 0.
uint32_t operatorLength(const QZScanSource& src, uint32_t pos) {
  char16_t c = src.at(pos), n = src.at(pos + 1), n2 = src.at(pos + 2);
  switch (c) {
    case u'!':
      if (n == u'=') return n2 == u'=' ? 3 : 2;
      return 1;
    case u'%': case u'*': case u'^': case u'/':
      return n == u'=' ? 2 : 1;
    case u'&':
      return (n == u'&' || n == u'=') ? 2 : 1;
    case u'|':
      return (n == u'|' || n == u'=') ? 2 : 1;
    case u'+':
      return (n == u'=' || n == u'+') ? 2 : 1;
    case u'-':
      return (n == u'=' || n == u'-') ? 2 : 1;
    case u'<':
      if (n == u'<') return n2 == u'=' ? 3 : 2;
      return (n == u'=' || n == u'>') ? 2 : 1;
    case u'=':
      if (n == u'=') return n2 == u'=' ? 3 : 2;
      return n == u'>' ? 2 : 1;
    case u'>':
      if (n == u'>') return n2 == u'=' ? 3 : 2;
      return n == u'=' ? 2 : 1;
    case u'#': case u'$': case u'(': case u')': case u',': case u':': case u';': case u'@':
    case u'[': case u']': case u'{': case u'}': case u'.':
      return 1;
    default:
      return 0;
  }
}

// End (exclusive) of the number that starts at pos.
uint32_t scanNumber(const QZScanSource& src, uint32_t pos) {
  if (src.at(pos) == u'0' && (src.at(pos + 1) == u'x' || src.at(pos + 1) == u'X')) {
    uint32_t p = pos + 2;
    while (isHexDigit(src.at(p))) ++p;
    return p;  // "0x" without digits is a token of its own
  }
  uint32_t p = pos;
  bool hadExponent = false;
  for (;;) {
    char16_t c = src.at(p);
    if (isAsciiDigit(c) || c == u'.') {
      ++p;
    } else if ((c == u'e' || c == u'E') && !hadExponent) {
      hadExponent = true;
      ++p;
      if (src.at(p) == u'+' || src.at(p) == u'-') ++p;
    } else {
      return p;
    }
  }
}

enum class Scan { token, comment, error };

}  // namespace

bool QZProgramStore::scanToken(QZScriptToken& token, uint32_t* flagsOut, QZScanSource& src, ErrorStoreW* errors) {
  return guardedCall(u"2011041183: ", [&]() -> bool {
    uint32_t flags = 0;
    auto finish = [&](bool ok) {
      if (!ok) token.setText(nullptr, 0);
      // What the token owns stays marked.
      token.scanFlags = (token.scanFlags & (QZScriptToken::ownedText | QZScriptToken::hasExtra)) | flags;
      src.lastTokenFlags = flags;
      if (flagsOut) *flagsOut = flags;
      return ok;
    };
    auto fail = [&](int32_t code, const std::u16string& text) {
      if (errors) recordError(errors, code, text);
      return finish(false);
    };
    // The same, with the excerpt of the source where the fault begins.
    auto failAt = [&](int32_t code, std::u16string text, uint32_t at, uint32_t count) {
      StrStoreW excerpt(0, size_t(0));
      formatSourceExcerpt(*src.text, excerpt, at, count);
      text += u" (source: ...";
      text.append(excerpt.view());
      text += u"...)";
      return fail(code, text);
    };
    if (errors && errors->isSet) return finish(false);

    // Comments produce no token: loop until something else is found.
    for (;;) {
      skipWhite(src);
      const uint32_t start = src.scanPos;
      const char16_t c = src.at(start);
      uint32_t end = start;  // exclusive end of the token's characters

      if (c == 0) {
        token.setText(nullptr, 0);
        flags |= QZScriptToken::lastToken;
        return finish(true);
      }
      if (startsWord(c)) {
        end = start + 1;
        while (continuesWord(src.at(end))) ++end;
      } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(src.at(start + 1)))) {
        end = scanNumber(src, start);
      } else if (c == u'"' || c == u'\'') {
        const char16_t quote = c;
        uint32_t p = start + 1;
        bool escaped = false;
        for (;;) {
          char16_t ch = src.at(p);
          if (ch == 0 || (ch == u'\\' && src.at(p + 1) == 0))
            return failAt(errMissingQuote, u"missing closing quotation mark for a string", start, 1);
          if (ch == u'\\') {
            escaped = true;
            p += 2;
            continue;
          }
          if (ch == quote) break;
          ++p;
        }
        // The text is read where it lies in the source; only a literal with escapes, whose text
        // differs, gets a block of its own.
        if (escaped) {
          StrStoreW unescaped(0, size_t(0));
          unescaped.setStringAndStringLength(src.text->buffer + start + 1, static_cast<int>(p - start - 1));
          unescaped.unescapeBackslashes(quote == u'"' ? 0 : 1);
          token.setOwnText(unescaped.view());
        } else {
          token.setText(src.text->buffer + start + 1, p - start - 1);
        }
        flags |= QZScriptToken::isString;
        if (quote == u'"') flags |= QZScriptToken::doubleQuoted;
        src.scanPos = p + 1;
        skipWhite(src);
        if (src.at(src.scanPos) == 0) flags |= QZScriptToken::lastToken;
        return finish(true);
      } else if (c == u'/' && src.at(start + 1) == u'/') {
        uint32_t p = start + 2;
        while (src.at(p) != 0 && src.at(p) != u'\n' && src.at(p) != u'\r') ++p;
        if (src.at(p) != 0) ++p;  // the line break belongs to the comment
        src.scanPos = p;
        continue;
      } else if (c == u'/' && src.at(start + 1) == u'*') {
        // The search for "*/" starts after the "*" of "/*", so "/*/" does not close itself.
        uint32_t p = start + 2;
        for (;;) {
          char16_t ch = src.at(p);
          if (ch == 0)
            return failAt(errUnclosedComment, u"cannot find the end of a comment; looking for '*/'", start, 2);
          if (ch == u'*' && src.at(p + 1) == u'/') break;
          ++p;
        }
        src.scanPos = p + 2;
        continue;
      } else if (uint32_t n = operatorLength(src, start)) {
        end = start + n;
      } else {
        // A character beyond the Basic Multilingual Plane is marked whole.
        const uint32_t units = U16_IS_LEAD(c) && U16_IS_TRAIL(src.at(start + 1)) ? 2 : 1;
        StrStoreW excerpt(0, size_t(0));
        formatSourceExcerpt(*src.text, excerpt, start, units);
        std::u16string text = u"cannot determine token type in source \"";
        text.append(excerpt.view());
        text += u"\"";
        return fail(errUnknownCharacter, text);
      }

      token.setText(src.text->buffer + start, end - start);
      src.scanPos = end;
      skipWhite(src);
      if (src.at(src.scanPos) == 0) flags |= QZScriptToken::lastToken;
      return finish(true);
    }
  });
}
