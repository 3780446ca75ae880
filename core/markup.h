// Markup, JSON and Unicode text operations: escaping and unescaping the HTML special characters,
// numeric character references, decoding HTML character references, removing tags, reading one
// attribute of a tag, the XML name-character tests, JSON string escaping and reading, and Unicode
// normalisation (ICU). The StrStoreW operations (htmlEscape, htmlUnescapeTo,
// encodeNumericReferences, decodeCharacterReferences, stripTags, escapeBackslashes,
// normalizeUnicode) are members, declared in strstorew.h and defined in markup.cpp.
#pragma once

#include "core/strstorew.h"

// Normalisation forms of normalizeUnicode (the numbers the program's settings use).
enum : int { kNormFormC = 1, kNormFormD = 2, kNormFormKC = 5, kNormFormKD = 6 };

// Whether the '&' at amp does not begin a character reference; when true, *end (if given) is set
// to the last unit of the would-be reference (amp itself when nothing follows that could).
bool isBareAmpersand(const char16_t* amp, const char16_t** end);

// Decodes the one reference whose name begins at text (the unit after '&') and appends its
// character(s) to out; *count receives the units consumed up to and including the ';'. Options:
// 1 = the five basic names only; 8 = a replacement that begins with U+00A0 becomes a space.
// Numeric references of 0 or above U+10FFFF fail. On failure nothing is appended.
bool decodeCharacterReference(StrStoreW& out, const char16_t* text, int* count, int options);

// Reads one attribute of a tag at *cursor and advances the cursor. Only quoted values are read.
// Bit 1 of *state: the tag's '>' was reached.
bool parseTagAttribute(const char16_t** cursor, StrStoreW* name, StrStoreW* value, int* state);

// XML 1.0 (Fifth Edition) NameChar, and the non-ASCII ranges of NameStartChar, for one unit.
bool isXmlNameChar(char16_t c);
bool isXmlNameStartCharExt(char16_t c);

// Reads one JSON string literal at text (leading white space skipped) into out (may be null: the
// literal is then only checked). *end: the unit after the closing quote, or the offending unit.
// Bits of *state on failure: 1 = unterminated or a control character inside, 2 = bad escape.
bool parseJsonString(StrStoreW* out, const char16_t* text, const char16_t** end, int* state);

// *count = the number of hexadecimal digits at the start of text; true when there is one.
bool countHexDigits(const char16_t* text, int* count);
