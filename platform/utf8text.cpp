#include "platform/utf8text.h"

#include <unicode/ustring.h>

namespace orvane::platform {

std::u16string utf8ToUtf16(std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t need = 0;
  u_strFromUTF8WithSub(nullptr, 0, &need, bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &err);
  std::u16string out(static_cast<size_t>(need), u'\0');
  err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), need, &need, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &err);
  return out;
}

std::optional<std::u16string> utf8ToUtf16Strict(std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t need = 0;
  u_strFromUTF8(nullptr, 0, &need, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  std::u16string out(static_cast<size_t>(need), u'\0');
  err = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), need, &need, bytes.data(), static_cast<int32_t>(bytes.size()),
                &err);
  if (U_FAILURE(err)) return std::nullopt;
  return out;
}

std::optional<std::string> utf16ToUtf8(std::u16string_view text) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t need = 0;
  u_strToUTF8(nullptr, 0, &need, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  std::string out(static_cast<size_t>(need), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), need, &need, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
              &err);
  if (U_FAILURE(err)) return std::nullopt;
  return out;
}

}  // namespace orvane::platform
