// UTF-8 <-> UTF-16 conversion for the platform layer's files and services (through ICU).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

// Ill-formed bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view bytes);
// Nothing for ill-formed bytes.
std::optional<std::u16string> utf8ToUtf16Strict(std::string_view bytes);
// Nothing for a text without a UTF-8 form (a lone surrogate).
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

}  // namespace orvane::platform
