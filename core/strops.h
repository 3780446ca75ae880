// String editing and formatting: the member operations of StrStoreW that cut, trim, filter,
// replace and format texts (declared in strstorew.h) and the free functions that go with them.
// White space, letters, digits, printable characters and case follow core/charclass.h.
#pragma once

#include <cstddef>

#include "core/strstorew.h"

// Index of the last occurrence of `what` in `text`, or -1 (null or empty texts give -1).
// flags 2: with regard to case; otherwise without (compareNoCaseN).
int findLast(const char16_t* text, const char16_t* what, int flags);

// True when every unit up to the terminator is a digit '0'..'9' (so "" gives true); null gives false.
bool isDigitsOnly(const char16_t* text);

// The scan behind the trims, over `length` units of `text` (null reads as empty): *first = the
// first unit that is not white space (the terminator position when there is none); *last = the
// last unit, moved back over trailing white space when mode is 0 (never before *first). Returns
// false for an empty text, false when mode is 1 and the text does not start with white space,
// otherwise whether [*first, *last] differs from the whole text. asciiOnly selects ASCII white
// space instead of system white space.
bool getTrimBoundsOf(const char16_t* text, size_t length, int mode, const char16_t** first,
                     const char16_t** last, bool asciiOnly);
