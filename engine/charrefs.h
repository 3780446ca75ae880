// Decoding of HTML character references ("&amp;", "&#233;", "&#x1F600;") in texts the engine hands
// out decoded: the document title, the meta description, the base address used for local links.
// The named references are the HTML standard's list; the legacy names are also recognised without a
// semicolon, except inside an attribute value when a letter, digit or "=" follows (as browsers do).
#pragma once

#include <string>
#include <string_view>

namespace qelengine {

std::u16string decodeCharacterReferences(std::u16string_view text, bool inAttribute);

}  // namespace qelengine
