// The conversions behind convertString, convertStringEx and dissect, and addValueRP: texts
// cleaned, decoded or cut by flag and mode, and texts split into arrays as lists or key=value
// pairs. They record no script errors; they are built from the core text routines.
#pragma once

#include <cstdint>

#include "core/errorstorew.h"
#include "core/strstorew.h"
#include "script/symboltable.h"
#include "script/variablestore.h"

// Decodes percent escapes ("+" a space) as urlDecode does, except that "%00" stays as it is:
// a script text never receives a U+0000 from an address.
void decodeUrlText(StrStoreW& text);

// out = source, then in this order: 0x1 character references decoded, 0x20 percent escapes
// decoded, 0x2 the target of a linkpage('...') script link (else empty), 0x4 what follows the
// first "charset=" (else empty), 0x8 white-space runs collapsed, 0x10 spaces removed, 0x10000
// trimmed.
void convertStringRP(StrStoreW& out, uint32_t flags, const StrStoreW& source);

// out = source, then one conversion by mode (1 letters, 2 letters and digits, 3 file extension,
// 4 a clear value as a style hint, 5 cut at "," then "?", 6 tidy white space); then flags bit 0
// trims and bit 1 lower-cases.
void convertStringExRP(StrStoreW& out, int32_t mode, const StrStoreW& source, uint32_t flags);

// The most pieces dissectRP cuts a text into: as many elements as an array holds.
constexpr uint64_t kMaxDissectPieces = uint64_t(16777215) + 1;

// Splits text into target by mode: lists (2 spaces, 3 commas, 7 the separator) replace the
// target; pairs (1 "&", 4 ",", 5 ";", 6 the whole text) are stored under their keys. A key met
// again is reported in detail when one is given (flags bit 0 chooses the property wording).
// False, with the target untouched, when the text has more than kMaxDissectPieces pieces.
bool dissectRP(VariableStore& target, int32_t mode, char16_t separator, const StrStoreW& text, ErrorStoreW* detail,
               uint32_t flags);

// Appends text as a new string element of the global array name (made an array when it is not
// one) and returns its index; with flags bit 0 an empty text adds nothing and gives -1.
int32_t addValueRP(SymbolValueStoreW& globals, const StrStoreW& name, const StrStoreW& text, uint32_t flags);
