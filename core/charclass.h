// Character classes and case rules of the text operations, defined once (on ICU) so that every
// operation that speaks of white space, letters or case means the same thing.
//
// - ASCII white space: TAB, LF, FF, CR and SPACE (VT is not among them).
// - System white space: the characters with the Unicode White_Space property (the ASCII white
//   space, VT, NEL, NBSP and the Unicode space and line/paragraph separators).
// - Letters: the Unicode Alphabetic property. Digits: '0'..'9' only, the digits the number
//   readers can convert. Printable: a code point outside the categories Cc, Cf, Cs, Co and Cn.
// - Upper and lower case: Unicode general categories Lu and Ll; case mapping is the simple
//   (one-to-one, locale-independent) Unicode mapping, so a mapped text keeps its length.
// - Comparison without regard to case ("rule C"): both texts are compared code point by code
//   point after simple case folding; the order is that of the folded code points, and the
//   terminator sorts first. Rules U and L (see below) add a quick test of the first unit.
//
// Class tests on a single UTF-16 unit treat a surrogate unit as belonging to no class; the text
// operations walk surrogate pairs as one code point where that matters.
#pragma once

#include <cstddef>
#include <cstdint>

// White space.
inline bool isAsciiWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
bool isSystemWhiteSpace(char16_t c);

// Kinds of characters (code points).
bool isLetterChar(char32_t c);
inline bool isDigitChar(char32_t c) {
  return c >= u'0' && c <= u'9';
}
bool isPrintableChar(char32_t c);
bool isUpperCaseChar(char32_t c);
bool isLowerCaseChar(char32_t c);

// Simple case mapping of one code point (a lone surrogate maps to itself).
char32_t toUpperCaseChar(char32_t c);
char32_t toLowerCaseChar(char32_t c);
// The same for one UTF-16 unit whose mapping stays one unit; surrogate units map to themselves.
char16_t toUpperCaseUnit(char16_t c);
char16_t toLowerCaseUnit(char16_t c);

// Whole-text mapping in place over `length` units; characters whose mapping would change the
// number of units are left alone. Returns the number of code points that changed.
size_t upperCaseText(char16_t* text, size_t length);
size_t lowerCaseText(char16_t* text, size_t length);
// Upper-case letters become lower case and lower-case letters upper case.
size_t swapCaseText(char16_t* text, size_t length);

// Rule C: case-insensitive comparison of two zero-terminated texts (null reads as empty), whole
// or over at most n units; <0, 0 or >0.
int compareNoCase(const char16_t* a, const char16_t* b);
int compareNoCaseN(const char16_t* a, const char16_t* b, size_t n);

// The quick first-unit tests of rules U (both upper-cased) and L (both lower-cased). A surrogate
// unit always passes, leaving the decision to the full comparison.
inline bool firstUnitMatchesU(char16_t a, char16_t b) {
  if (a == b) return true;
  if ((a & 0xF800) == 0xD800 || (b & 0xF800) == 0xD800) return true;
  return toUpperCaseUnit(a) == toUpperCaseUnit(b);
}
inline bool firstUnitMatchesL(char16_t a, char16_t b) {
  if (a == b) return true;
  if ((a & 0xF800) == 0xD800 || (b & 0xF800) == 0xD800) return true;
  return toLowerCaseUnit(a) == toLowerCaseUnit(b);
}

// Reads the code point at text[i] (i < length): a valid surrogate pair counts as one code point
// of two units, anything else as one unit. *units receives 1 or 2.
char32_t codePointAt(const char16_t* text, size_t length, size_t i, size_t* units);
