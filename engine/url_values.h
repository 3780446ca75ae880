// The values of URL attributes (href, src, action, cite, ping...) judged by the URL standard's parser:
// the program's own (core/urlrecordw.h), which the engine links, with the reasons told as the Nu
// checker tells them ("Illegal character in port: "b" is not allowed.").
#pragma once

#include <QString>

#include <string_view>

namespace qelengine {

// Why a URL value (blanks around it allowed) is not a valid URL, as a sentence that follows
// "Bad value ... :"; empty when it is valid. An empty value is valid here (see urlMustBeNonEmpty), and
// "javascript:" values are not judged.
QString urlValueFault(std::u16string_view value);

// Whether an attribute's URL must not be empty (or blank) on an element, e.g. "src" of "img".
bool urlMustBeNonEmpty(std::u16string_view element, std::u16string_view attribute);

// A "ping" value: a list of absolute "http" or "https" URLs separated by blanks. Empty when it is
// valid; else the reason, with *token the URL at fault (a view into value).
QString pingValueFault(std::u16string_view value, std::u16string_view* token);

}  // namespace qelengine
