// The document tree of an HTML document as the HTML standard's tree-construction algorithm builds it,
// with the positions of what was written, and the parse errors of its tokenizer and tree builder. The
// conformance checks work on this tree only, so the parser behind it can be changed: today it is
// libgumbo (html_tree_gumbo.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scan.h"

namespace qelengine {

inline constexpr size_t kNoOffset = static_cast<size_t>(-1);

// Names and values are views: a name into the tree's table of names (or the parser's fixed tag names),
// a value into the document text where it is written as it reads, else into the tree's own copies. A
// tree is read while the text it was parsed from lives.
struct HtmlTreeAttribute {
  std::u16string_view name;   // lower case, as the parser keeps it
  std::u16string_view value;  // character references decoded
  size_t nameStart = kNoOffset;
  size_t valueStart = kNoOffset;  // the first unit of the value as written (a quote, when quoted)
};

struct HtmlTreeNode {
  enum class Kind : uint8_t { Element, Text };
  enum class Space : uint8_t { Html, Svg, MathMl };
  Kind kind = Kind::Element;
  Space space = Space::Html;
  bool written = false;          // a start tag in the text made it (else the parser inserted it)
  bool closedByEndTag = false;   // its own end tag closed it ("<x/>" of a foreign element counts)
  bool fromEndTag = false;       // made by the parser out of an end tag with no start ("</p>", "</br>")
  bool selfClosingSyntax = false;  // its start tag ends with "/>"
  bool blankText = false;        // a text of white space only (the parser may leave them out)
  std::u16string_view name;      // lower case for HTML elements; as the standard spells foreign ones
  int32_t parent = -1;
  int32_t firstChild = -1;
  int32_t nextSibling = -1;
  size_t start = kNoOffset;     // its start tag, or the first unit of a text
  size_t closedAt = kNoOffset;  // where it was closed: its end tag or the tag that closed it; the text's end at the end
  uint32_t firstAttribute = 0;
  uint32_t attributeCount = 0;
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
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view v) const { return std::hash<std::u16string_view>{}(v); }
  };
  std::vector<HtmlTreeNode> nodes;  // document order; nodes[0] is the html element
  std::vector<HtmlTreeAttribute> attributes;
  // Each name other than the parser's own tag names once; the values that differ from their text as
  // written (character references, the parser's changes). The views above point into these, which
  // keep their places when the tree moves.
  std::unordered_set<std::u16string, TextHash, std::equal_to<>> names;
  std::deque<std::u16string> values;
  std::vector<HtmlParseError> errors;
  bool hasDoctype = false;
  std::u16string doctypeName;
  bool outOfMemory = false;  // the parser's memory ran out: the tree is empty
};

// The size of the parser's output from which it is given back while the tree is built from it.
inline constexpr size_t kGiveBackParserOutputFrom = 64 * 1024 * 1024;

// Parses the prepared text of a document (a byte-order mark at its start is read as a blank) with the
// parser's memory held within `memoryBudget` bytes. A parser's output of `giveBackFrom` bytes or more
// is given back while the tree is built, so that the two are not held whole at once.
HtmlTree parseHtmlTree(const SourceText& source, size_t memoryBudget, size_t giveBackFrom = kGiveBackParserOutputFrom);

}  // namespace qelengine
