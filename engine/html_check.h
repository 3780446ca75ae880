// HTML and XHTML diagnostics through libtidy: every report of libtidy's parser and diagnostics
// becomes a message with its type, its position in UTF-16 units, libtidy's report code as the message
// id, and the texts. libtidy gets the prepared text (PHP blanked) as UTF-8 with a tab size of 1;
// its columns count code points and are converted back by walking the line.
//
// libtidy nests its parser calls per open element and some of its repairs grow with the square of the
// open elements or of the attributes of one element, so a document beyond our limits (open elements
// as our tokenizer estimates them, attributes per element) is not handed to it: the result then says
// so in one error message instead.
#pragma once

#include <cstdint>
#include <vector>

#include "results.h"
#include "scan.h"

namespace qelengine {

struct HtmlCheckSettings {
  bool accessibility = false;  // accessibility checks (libtidy's level 1)
  bool tidyInfo = false;       // libtidy's information reports, as messages of the category "HTML Tidy"
};

inline constexpr int32_t kMaxNestingDepth = 1000;
inline constexpr int32_t kMaxAttributesPerElement = 256;
inline constexpr int32_t kMaxHtmlMessages = 10000;

// True when libtidy must not be given the document: too deep or with too many attributes in one element.
bool tidyLimitExceeded(const ScanResult& scan);

std::vector<Message> checkHtml(const SourceText& source, const ScanResult& scan, const HtmlCheckSettings& settings);

}  // namespace qelengine
