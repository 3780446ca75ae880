// Text forms of script values for messages and string concatenation, and the setters that store
// a string into a value or into a keyed element of an array value (the batch job fills its _JOB
// array this way). Also the letter-case-blind order of string-array items used for sorting.
#pragma once

#include "core/strstorew.h"
#include "script/variablestore.h"

// Appends the text form of value to out: strings bare, integers as "%d", floats with two
// decimals, arrays as array(...) with string elements quoted, sets as set_case(...) or
// set_nocase(...), locations as line:column; nothing for other types.
StrStoreW& appendValueText(StrStoreW& out, const VariableStore& value);

// qsort comparison of two string-array slots (each a StrStoreW*; null or without text counts as
// empty), without regard to letter case.
int compareStringItemsNoCase(const void* a, const void* b);
