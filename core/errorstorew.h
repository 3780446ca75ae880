// ErrorStoreW: the record in which code reports a failure to its caller without raising: a
// numeric code and a message, one text form for display ("code: message"), and chaining of a
// later error onto an earlier one so that neither is lost.
//
// Chaining appends in place (amortised constant time per message), and the chained text is
// bounded: a message that would take it past kMaxChainedUnits is left out and counted, and the
// text then ends with one line saying how many were left out. So input that provokes a message per
// character costs time and memory linear in its length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/strstorew.h"

class ErrorStoreW {
 public:
  StrStoreW* message = nullptr;  // the error's text; null until the first set
  StrStoreW* text = nullptr;     // cache of the text form, made by getMessage
  int32_t code = 0;              // 0 = no code
  int32_t mode = 0;              // 1 = keep the first coded error
  bool isSet = false;            // the record holds an error
  uint32_t leftOut = 0;          // chained messages not shown in full (the text ends with their count)

  // The bound of a chained message text, in UTF-16 units (64 KiB).
  static constexpr uint32_t kMaxChainedUnits = 32768;

  ErrorStoreW() = default;
  ErrorStoreW(const ErrorStoreW& other) { *this = other; }
  ~ErrorStoreW();
  ErrorStoreW& operator=(const ErrorStoreW& other);

  // Appends the text form of record to out.
  static void format(const ErrorStoreW& record, StrStoreW& out);
  static StrStoreW& formatTo(StrStoreW& out, const ErrorStoreW& record);
  // out holds exactly the text form of record.
  static StrStoreW& getFormatted(const ErrorStoreW& record, StrStoreW& out);
  // The cached text form; owned by the record, refreshed by each call.
  StrStoreW* getMessage();

  // Adds an error: chained behind the current one ("first; second").
  void setError(int32_t code, const char16_t* text);
  void setError(int32_t code, std::u16string_view text);
  // Replaces the error. The format is expanded printf-style with the arguments in the order
  // text1, number1, text2, number2 (a null text counts as empty) unless every argument is empty.
  void setErrorEx(int32_t code, const char16_t* format, const char16_t* text1 = nullptr,
                  const char16_t* text2 = nullptr, int32_t number1 = 0, int32_t number2 = 0);
  ErrorStoreW& copyErrorFrom(const ErrorStoreW& other);
  // Adds the errors in order, just as one setError for each would, in time linear in the texts
  // (each setError puts the code before it in front of the whole text, so a long chain of them
  // would copy the text again and again).
  void setErrors(const std::vector<std::pair<int32_t, std::u16string>>& errors);

  // The text form as a standard string (convenience for callers and tests).
  std::u16string formatted() const;

 private:
  // Chains text behind the current error; alsoLeftOut more messages count as left out.
  void chain(int32_t newCode, std::u16string_view text, uint32_t alsoLeftOut);
  std::u16string_view shownMessage() const;
};

// Expands a printf-style format over the arguments text1, number1, text2, number2, taken in that
// order by the conversions that appear (%s, %d, %i, %u, %x, %X, %c, with flags, width and
// precision; %% is a percent sign). A conversion past the fourth argument, or an unknown one, is
// copied as written: formats come from the program, but the texts they carry never run as formats.
std::u16string qzFormatErrorText(const char16_t* format, const char16_t* text1, int32_t number1,
                                 const char16_t* text2, int32_t number2);
