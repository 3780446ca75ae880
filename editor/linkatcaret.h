// The web address under a caret: from one line of text and the caret's column (UTF-16 units), the
// run of URL characters around it, with "https:" added before "//", and for an http or https
// address a trailing "." and ")" dropped outside quotes and character references decoded. Pure.
#pragma once

#include <string>
#include <string_view>

// The link around column; empty when the caret is not on one. decodeReferences: decode "&amp;" and
// the like in an http or https address.
std::u16string findLinkAtColumn(std::u16string_view line, int column, bool decodeReferences);

// Whether a link found in a document may be opened: an http, https or mailto address.
bool isOpenableLink(std::u16string_view link);
