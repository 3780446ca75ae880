// The checks behind the checking built-ins (checkArray, checkString, checkStringEx): tests of the
// values of web documents (repeated texts, autofill tokens, refresh values, icon sizes, patterns,
// addresses) that answer 1, 0 or a count and leave their details in global script variables.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/errorstorew.h"
#include "core/strstorew.h"
#include "script/variablestore.h"

class InterpreterW;

// The version of the script language that checkVersion compares with; it is kept apart from the
// program's own release number.
inline constexpr double kScriptLanguageVersion = 18.04;

// Error code of a check given the wrong kind of input.
inline constexpr int32_t kCheckInputError = 2006051203;

// The result globals of the checks: created when missing and given the named type first.
void setCheckInteger(InterpreterW& it, std::u16string_view name, int32_t value);
void setCheckText(InterpreterW& it, std::u16string_view name, std::u16string_view text);

// Array checks by kind (1 repeated texts, 9 distinct texts, 11 autofill tokens, 12 "reversed" and
// a start number, 13 numbers); any other kind answers 0. A value that is not an array records
// kCheckInputError in errors and answers 0.
int32_t checkArrayRP(InterpreterW& it, ErrorStoreW& errors, int32_t flags, int32_t kind, const VariableStore& value);

// Makes value an array when it is not one and appends a string element holding text; returns its
// index.
uint32_t appendTextElement(VariableStore& value, std::u16string_view text);

// Whether the elements form a valid autofill detail token list. A failure that has a reason
// leaves it in *detail (created on first need; the caller frees it). On success
// checkarray11narrowfield is written.
bool checkAutofillTokens(InterpreterW& it, const VariableStore& value, ErrorStoreW** detail);

// The tests that the bits of flags select on text (checkString); 1 when a selected fault is found.
int32_t checkStringRP(InterpreterW& it, int32_t flags, const StrStoreW& text);

// The check of one kind (2 to 102) on text (checkStringEx). A null text is read as empty when
// auxptr is given; both null record kCheckInputError and answer 1.
int32_t checkStringExRP(InterpreterW& it, ErrorStoreW& errors, int32_t flags, int32_t kind, const StrStoreW* text,
                        const void* auxptr);

// The regular-expression check of checkStringEx kind 74 on its own: whether text compiles as a
// pattern and has the shape the checker accepts. *details receives the reason for a 0 (may be
// empty).
bool checkPatternText(InterpreterW& it, std::u16string_view text, std::u16string* details);
