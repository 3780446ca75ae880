#include "core/exceptions.h"

#include <unicode/ustring.h>

Exception::Exception(std::u16string message) : message_(std::move(message)) {
  // Keep a UTF-8 copy for what(); invalid sequences become U+FFFD.
  int32_t needed = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(nullptr, 0, &needed, message_.data(), static_cast<int32_t>(message_.size()), 0xFFFD,
                     nullptr, &err);
  utf8_.resize(static_cast<size_t>(needed));
  err = U_ZERO_ERROR;
  u_strToUTF8WithSub(utf8_.data(), needed, &needed, message_.data(), static_cast<int32_t>(message_.size()),
                     0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) utf8_.clear();
}

Exception Exception::retagged(const char16_t* guardText) const {
  std::u16string m(guardText ? guardText : u"");
  m += className();
  m += u": ";
  m += message_;
  Exception next(std::move(m));
  next.memoryFailure_ = memoryFailure_;
  return next;
}
