// String cutting, command-line words and file extensions: the StrStoreW operations that cut a
// text in place, take words and options apart, build small texts and find file extensions
// (declared in strstorew.h, defined in strcut.cpp), and the free functions beside them.
//
// Paths are POSIX paths: the cuts at a folder separator (truncateAtLastBackslash, getFileExtension
// with flag 1) are made at '/', whatever their names say.
#pragma once

#include <cstddef>

#include "core/strstorew.h"

// The language codes that getFileExtension (flag 8) treats as a secondary extension.
extern const char16_t* const htmlLanguageSuffixes[];
extern const size_t htmlLanguageSuffixCount;  // 23

// Reads one option ("-name value") from the front of commandLine. optionNames ends with an empty
// text (or null). name receives the matched entry as written, value the following token without
// quotes, and commandLine what follows the token (white space skipped with flags 1).
bool parseDashOption(StrStoreW& commandLine, StrStoreW& name, StrStoreW& value, const char16_t* const* optionNames,
                     int flags);

// Splits the next command-line token at *cursor: *cursor moves to the token's first character
// (past an opening quote), *last to its last character, *next after it (past a closing quote).
// Returns 0 for an unquoted token, 1 for a quoted token with its closing quote, 2 for a quoted
// token without one, -1 when there is no token.
int nextCommandToken(const char16_t** cursor, const char16_t** last, const char16_t** next);

// out = value formatted with a printf format of one floating-point conversion ("%.15g"), at most
// 65 characters, '.' as decimal point whatever the locale. A format that is not one such
// conversion gives an empty text.
void formatDoubleInto(StrStoreW& out, double value, const char16_t* format);

// The word followed by 's' unless count is 1; a null word gives an empty text.
StrStoreW pluralizeWord(const char16_t* word, int count);

// The path with "." and extension appended when it has no extension of its own (a trailing '.' is
// dropped first). flags 1: nothing is appended when a file of that path exists.
StrStoreW addDefaultExtension(const char16_t* path, const char16_t* extension, int flags);
