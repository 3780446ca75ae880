// The HTML checks of a document. Documents of today's HTML (the "<!DOCTYPE html>" doctype, or none)
// are checked by the HTML standard's parser and rules (html5_check.h), with libtidy only for its
// accessibility checks and information reports when they are asked for; NUL characters in the text are
// reported for every document. HTML 4.01 and XHTML 1.x documents get libtidy's diagnostics: every report of libtidy's parser and diagnostics
// becomes a message with its type, its position in UTF-16 units, libtidy's report code as the message
// id, and the texts. libtidy gets the prepared text (PHP blanked) as UTF-8 with a tab size of 1;
// its columns count code points and are converted back by walking the line.
//
// libtidy nests its parser calls per open element, some of its repairs grow with the square of the
// open elements or of the attributes of one element, and its memory grows with the elements, so a
// document beyond our limits (open elements as our tokenizer estimates them, attributes per element,
// elements in all) is not handed to it: the result then says so in one error message instead. Both
// parsers build again the formatting elements left open, at each paragraph: what they build is
// counted (parserMadeLimit), and a document that makes them build too much is refused the same way.
// libtidy allocates through an allocator of ours with a budget: when memory runs out the run ends
// cleanly (every block libtidy held is freed) instead of ending the process.
//
// libtidy describes what its repair would do to its output, which is never written here: messages
// that only describe a repair are left out (empty elements are kept as written, so no "trimming
// empty" reports), a stray end tag that libtidy answers with an implicit start tag is reported as the
// stray end tag it is, and an empty href (a valid URL) is no missing value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "results.h"
#include "scan.h"

namespace qelengine {

struct HtmlTree;

struct HtmlCheckSettings {
  bool accessibility = false;  // accessibility checks (libtidy's level 1)
  bool tidyInfo = false;       // libtidy's information reports, as messages of the category "HTML Tidy"
  // Looked at between the checks' passes (the tree, today's HTML's rules, libtidy's): when it says
  // so, the checks end there with `stopped` set. None: never.
  std::function<bool()> stopAsked;
};

inline constexpr int32_t kMaxHtmlMessages = 10000;

struct HtmlCheckOutcome {
  std::vector<Message> messages;
  bool outOfMemory = false;  // libtidy's memory ran out: no messages
  bool stopped = false;      // ended between two passes as stopAsked asked: no messages
};

// libtidy's report code for stray end tags ("discarding unexpected </x>").
inline constexpr int32_t kIdStrayEndTag = 563;

// `built`: the document's tree when the caller parsed it before (a document of today's HTML within the
// limits); it is left empty.
HtmlCheckOutcome checkHtml(const SourceText& source, const ScanResult& scan, const HtmlCheckSettings& settings,
                           size_t maxElements, size_t memoryBudget, HtmlTree* built = nullptr);

// True when libtidy must not be given the document: too deep or with too many attributes in one element.
bool tidyLimitExceeded(const ScanResult& scan);

}  // namespace qelengine
