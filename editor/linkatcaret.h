// The web address under a caret: from one line of text and the caret's column (UTF-16 units), the
// run of URL characters around it, with "https:" added before "//", and for an http or https
// address a trailing "." and ")" dropped outside quotes and character references decoded. Pure.
#pragma once

#include <string>
#include <string_view>

// The link around column; empty when the caret is not on one. decodeReferences: decode "&amp;" and
// the like in an http or https address.
std::u16string findLinkAtColumn(std::u16string_view line, int column, bool decodeReferences);

// Whether the caret at column stands on a web link: the run of link characters reaching back from
// the character after the caret begins with "http:" or "https:" (any case), or with "//" right
// after a quote (a protocol-relative address in an attribute value).
bool isLinkAtColumn(std::u16string_view line, int column);

// Whether a link found in a document may be handed on to be opened: an http or https address.
bool isOpenableLink(std::u16string_view link);
