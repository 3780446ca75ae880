// The HTML checks of documents in today's HTML (the "<!DOCTYPE html>" doctype, or none): the parse
// errors of the HTML standard's parser and the conformance rules of its element index, content models
// and attribute tables (generated into html5_rules.inc), each with a message id of its own. Documents
// with an HTML 4.01 or XHTML 1.x doctype stay with libtidy (html_check.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html_tree.h"
#include "results.h"
#include "scan.h"

namespace qelengine {

inline constexpr int32_t kIdUnknownReference = 108001;
inline constexpr int32_t kIdReferenceWithoutSemicolon = 108002;
inline constexpr int32_t kIdBadNumericReference = 108003;
inline constexpr int32_t kIdTagSyntax = 108004;
inline constexpr int32_t kIdDuplicateAttribute = 108005;
inline constexpr int32_t kIdMissingDoctype = 108006;
inline constexpr int32_t kIdChildNotAllowed = 108010;
inline constexpr int32_t kIdTextNotAllowed = 108011;
inline constexpr int32_t kIdRequiredAttribute = 108012;
inline constexpr int32_t kIdOneOfAttributes = 108013;
inline constexpr int32_t kIdAttributeNotAllowed = 108014;
inline constexpr int32_t kIdObsoleteElement = 108015;
inline constexpr int32_t kIdObsoleteAttribute = 108016;
inline constexpr int32_t kIdUnclosedElement = 108017;
inline constexpr int32_t kIdEndTagWithOpenElements = 108018;
inline constexpr int32_t kIdNoElementForEndTag = 108019;
inline constexpr int32_t kIdDuplicateId = 108020;
inline constexpr int32_t kIdBadAttributeValue = 108021;
inline constexpr int32_t kIdMisplacedStartTag = 108022;
inline constexpr int32_t kIdUnknownElement = 108023;
inline constexpr int32_t kIdEndOfFileOpenElements = 108024;
inline constexpr int32_t kIdNulCharacter = 108025;
inline constexpr int32_t kIdMissingTitle = 108026;
inline constexpr int32_t kIdBadId = 108027;
inline constexpr int32_t kIdInteractiveInside = 108028;
inline constexpr int32_t kIdSkippedHeadingLevel = 108029;
inline constexpr int32_t kIdRequiredChild = 108031;
inline constexpr int32_t kIdBadUrl = 108032;
inline constexpr int32_t kIdBadRole = 108033;
inline constexpr int32_t kIdBadReference = 108034;
inline constexpr int32_t kIdForbiddenCodePoint = 108035;
inline constexpr int32_t kIdNotAProperty = 108036;
inline constexpr int32_t kIdTableRowWidth = 108037;
inline constexpr int32_t kIdRowSpanPastGroup = 108038;
// Of the checks of HTML 4.01 and XHTML 1.x documents: an "a" inside an "a".
inline constexpr int32_t kIdNestedLink = 108030;

// True when the document is checked by the HTML standard's rules: its doctype is "<!DOCTYPE html>"
// (or the legacy-compatible form), or it has none (an XML declaration before the first tag or not).
bool isHtml5Document(const std::u16string& text);

// The messages of the checks over the document's tree, in text order; false when the parser's memory
// ran out or it made more of the text than parserMadeLimit allows (then there are none). The scan's end tags find the stray end tags of formatting elements,
// which the parser drops without a word. The tree is parsed here, or taken from `built` (which is
// left empty) when the caller parsed it before.
bool checkHtml5(const SourceText& source, const ScanResult& scan, size_t memoryBudget, std::vector<Message>& out,
                HtmlTree* built = nullptr);

// The explanation sentence of an id of these checks; empty for other ids.
const char* html5Explanation(int32_t id);

}  // namespace qelengine
