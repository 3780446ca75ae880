// Small text and number routines shared by the script value units: white-space tests, letter-case
// comparison, reading numbers from text and writing number texts. Internal to script/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/strstorew.h"

namespace scriptvalue {

// The wide white-space test: tab, line feed, vertical tab, form feed, carriage return, space, and
// every other Unicode white-space character (no-break space included).
bool isWideSpace(char16_t c);
// The narrow set that the ASCII trim removes: tab, line feed, form feed, carriage return, space.
bool isAsciiTrimSpace(char16_t c);

// Letter-case-blind comparison unit by unit (each unit mapped to lower case first).
int compareNoCase(std::u16string_view a, std::u16string_view b);

// The piece getMidString takes: count units from start (a negative start takes what is left of the
// piece from 0; a negative count takes the rest of the text); empty where nothing is left.
std::u16string_view midPiece(std::u16string_view source, int32_t start, int32_t count);
inline bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && compareNoCase(a, b) == 0;
}

// Base-10 integer at the start of text: white space, an optional sign, digits up to the first
// other character. No digits give 0; values beyond 32 bits give INT32_MAX or INT32_MIN.
int32_t parseLeadingInt32(std::u16string_view text);
// Decimal floating-point number at the start of text: white space, sign, digits, point, exponent,
// up to the first character that does not fit. Nothing readable gives 0.0; too large a number
// gives an infinity.
double parseLeadingDouble(std::u16string_view text);
// Truncation toward zero; NaN, infinities and values outside the 32-bit range give INT32_MIN.
int32_t truncateToInt32(double v);

// Number texts, independent of the locale.
std::string intText(int32_t v);                      // "%d"
std::string fixedText(double v, int decimals);       // "%.<decimals>f"; "inf", "-inf", "nan"
std::string generalText(double v, int precision);    // "%.<precision>g"

// The longest text a script value holds, in UTF-16 units (64 Mi). Joining, replacing and the
// built-ins that make a text longer than their arguments refuse to go beyond it with error
// kTextTooLong, so that a script doubling a text in a loop stops with a message instead of
// taking all memory.
constexpr size_t kMaxTextUnits = size_t(1) << 26;
constexpr int32_t kTextTooLong = 2026121320;
inline constexpr char16_t kTextTooLongMessage[] =
    u"text too long: a script text holds at most 67108864 characters";
// True when a text of current units with more units added would be longer than kMaxTextUnits.
inline bool textWouldBeTooLong(size_t current, size_t more) {
  return more > kMaxTextUnits || current > kMaxTextUnits - more;
}

void appendAscii(StrStoreW& out, std::string_view ascii);
void setAscii(StrStoreW& out, std::string_view ascii);
void appendView(StrStoreW& out, std::u16string_view text);

}  // namespace scriptvalue
