// The document tree of an HTML document as the HTML standard's tree-construction algorithm builds it,
// with the positions of what was written, and the parse errors of its tokenizer and tree builder. The
// conformance checks work on this tree only, so the parser behind it can be changed: today it is
// libgumbo (html_tree_gumbo.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "scan.h"

namespace qelengine {

inline constexpr size_t kNoOffset = static_cast<size_t>(-1);

// Places in the text are held in 32 bits (a text the engine checks has at most 64 M units, and the
// parser refuses one of 2 G units or more); their accessors answer size_t, kNoOffset for none.
namespace treeplace {
inline constexpr uint32_t kNone = UINT32_MAX;
inline uint32_t pack(size_t offset) { return offset == kNoOffset ? kNone : static_cast<uint32_t>(offset); }
inline size_t unpack(uint32_t place) { return place == kNone ? kNoOffset : place; }
}  // namespace treeplace

// An attribute of a written start tag. Its name is a number in the tree's table of names; its value
// (character references decoded) lies in the document text where it is written as it reads, else in
// the tree's own copies: HtmlTree::nameOf and valueOf answer them as views.
struct HtmlTreeAttribute {
  static constexpr uint32_t kCopied = 1u << 31;  // in valueAt: the value is in the tree's copies
  uint32_t name = 0;
  uint32_t valueAt = 0;  // the value's first unit in the text, or with kCopied in the copies
  uint32_t valueLength = 0;
  uint32_t nameStart_ = treeplace::kNone;
  uint32_t valueStart_ = treeplace::kNone;
  size_t nameStart() const { return treeplace::unpack(nameStart_); }
  size_t valueStart() const { return treeplace::unpack(valueStart_); }  // the first unit as written (a quote, when quoted)
};

struct HtmlTreeNode {
  enum class Kind : uint8_t { Element, Text };
  enum class Space : uint8_t { Html, Svg, MathMl };
  int32_t parent = -1;
  int32_t firstChild = -1;
  int32_t nextSibling = -1;
  uint32_t name = 0;  // a number in the tree's table of names (lower case for HTML elements; as the
                      // standard spells foreign ones); none for a text
  uint32_t start_ = treeplace::kNone;     // its start tag, or the first unit of a text
  uint32_t closedAt_ = treeplace::kNone;  // where it was closed: its end tag or the tag that closed it; the text's end at the end
  uint32_t firstAttribute = 0;
  uint32_t attributeCount = 0;
  Kind kind = Kind::Element;
  Space space = Space::Html;
  bool written : 1 = false;            // a start tag in the text made it (else the parser inserted it)
  bool closedByEndTag : 1 = false;     // its own end tag closed it ("<x/>" of a foreign element counts)
  bool fromEndTag : 1 = false;         // made by the parser out of an end tag with no start ("</p>", "</br>")
  bool selfClosingSyntax : 1 = false;  // its start tag ends with "/>"
  bool blankText : 1 = false;          // a text of white space only (the parser may leave them out)

  size_t start() const { return treeplace::unpack(start_); }
  size_t closedAt() const { return treeplace::unpack(closedAt_); }
};

// A parse error as the HTML standard names them, at its offset in the text.
struct HtmlParseError {
  enum class Kind : uint8_t {
    NumericReferenceWithoutDigits,
    NumericReferenceWithoutSemicolon,
    BadNumericReference,
    NamedReferenceWithoutSemicolon,
    UnknownNamedReference,
    ProcessingInstruction,
    BadCharacterAfterLessThan,
    EmptyEndTag,
    BadEndTag,
    EndOfFileInTag,
    EndOfFileInScript,
    BadAttributeName,
    MissingAttributeValue,
    QuoteInUnquotedValue,
    NoSpaceBetweenAttributes,
    DuplicateAttribute,
    StraySolidus,
    BogusComment,
    EndOfFileInComment,
    BadDoctype,
    ForbiddenCodePoint,  // a control character other than white space, or a noncharacter
    // Errors of the tree builder: a token where the document's structure does not allow it.
    UnexpectedEndTag,
    UnexpectedStartTag,
    UnexpectedText,
    EndOfFileWithOpenElements,
  };
  Kind kind;
  size_t offset = 0;
  std::u16string name;  // the tag's name for the tree builder's tag errors
};

struct HtmlTree {
  std::vector<HtmlTreeNode> nodes;  // document order; nodes[0] is the html element
  std::vector<HtmlTreeAttribute> attributes;
  // The names of elements and attributes by number: the parser's fixed tag names first, then each
  // other name once, held by `ownNames`, whose strings keep their places when the tree moves.
  std::vector<std::u16string_view> names;
  std::deque<std::u16string> ownNames;
  uint32_t sharedNames = 0;  // the names below this number are the same in every tree (the parser's own)
  // The values that differ from their text as written (character references, the parser's changes),
  // one after another.
  std::u16string copies;
  std::u16string_view text;  // the document text the tree was parsed from, which must outlive it
  std::vector<HtmlParseError> errors;
  bool hasDoctype = false;
  std::u16string doctypeName;
  bool outOfMemory = false;  // the parser's memory ran out: the tree is empty
  // The tree would not fit in the memory the parser may hold of this text (parserMemoryLimit, which
  // `heldLimit` was; `madeLimit` was the most elements, texts and attributes that memory holds): the
  // tree is empty; `madeTooManyAt` is the start of the last tag or text it had read by then (kNoOffset
  // when unknown).
  bool madeTooMany = false;
  size_t madeTooManyAt = kNoOffset;
  size_t madeLimit = 0;
  size_t heldLimit = 0;

  std::u16string_view nameOf(const HtmlTreeNode& n) const { return names[n.name]; }
  std::u16string_view nameOf(const HtmlTreeAttribute& a) const { return names[a.name]; }
  std::u16string_view valueOf(const HtmlTreeAttribute& a) const {
    if (a.valueAt & HtmlTreeAttribute::kCopied)
      return std::u16string_view(copies).substr(a.valueAt & ~HtmlTreeAttribute::kCopied, a.valueLength);
    return text.substr(a.valueAt, a.valueLength);
  }
};

// The number of units (1 or 2) of the code point at `at` when the HTML syntax forbids it in a document
// (a control character other than white space and NUL, or a noncharacter), else 0.
inline size_t forbiddenCodePointAt(std::u16string_view text, size_t at) {
  if (at >= text.size()) return 0;
  const char16_t c = text[at];
  if ((c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) ||
      c == 0xFFFE || c == 0xFFFF)
    return 1;
  if (c >= 0xD800 && c < 0xDC00 && (c & 0x3F) == 0x3F && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000 &&
      (text[at + 1] & 0x3FF) >= 0x3FE)
    return 2;  // U+xFFFE and U+xFFFF of the other planes
  return 0;
}

// The sizes a caller expects the tree's arrays to reach, as a scan of the tags foretells them: they
// are taken at that size at once, so that a large page's arrays are not grown by doubling (up to
// twice their room, and both copies while they move). Past them, or without them, they grow.
struct HtmlTreeSizes {
  size_t nodes = 0;
  size_t attributes = 0;
};

// The size of the parser's output from which it is given back while the tree is built from it.
inline constexpr size_t kGiveBackParserOutputFrom = 64 * 1024 * 1024;

// Parses the prepared text of a document (a byte-order mark at its start is read as a blank) with the
// parser's memory held within `memoryBudget` bytes and what it makes within parserMadeLimit. A parser's output of `giveBackFrom` bytes or more
// is given back while the tree is built, so that the two are not held whole at once. `stopAsked`, when
// given, is looked at now and then while the parser works: when it says so, the parse ends at once and
// the tree is empty (the caller, which asked, knows why).
HtmlTree parseHtmlTree(const SourceText& source, size_t memoryBudget, HtmlTreeSizes expected = {},
                       size_t giveBackFrom = kGiveBackParserOutputFrom, const std::function<bool()>& stopAsked = {});

}  // namespace qelengine
