// Our own HTML tokenizer over the document text, with exact UTF-16 positions: tags with their
// attributes and value spans, comments, declarations and the raw text of script, style, title and
// similar elements. It never decodes anything and never builds a tree, so it runs in one linear pass
// over any input. The links, the title and the meta description, the tag lengths of messages and the
// nesting estimate that guards the HTML checker all come from it.
//
// The text it works on is prepared once per run (SourceText): the lines joined with LF, with PHP
// blocks blanked, lone surrogates and NUL replaced, so that the same text and the same positions serve
// every checker.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qelengine {

// How many '<' and '=' a text holds: the tag scan sizes its lists from them.
struct TagsAndEquals {
  size_t lts = 0;
  size_t equals = 0;
};
TagsAndEquals countTagsAndEquals(std::u16string_view text);

// What one pass over a text finds for SourceText::takeUnchanged: whether it holds a unit that the line
// constructor would change (NUL, CR, a surrogate), whether a '?' follows a '<' anywhere, and the offsets
// after its LFs. The UTF-8 decoder finds the same from the bytes as it decodes them. Only `changing`
// holds for the whole text once it is set: what is found after it is not read.
struct TextIndex {
  bool changing = false;
  bool questionAfterLt = false;
  std::vector<uint32_t> lineStarts{0};
  // Counted by a decoder as it wrote a text that nothing changes (never by add).
  std::optional<TagsAndEquals> counted;

  // Adds the units [from, to) of `text`, which follow the ones added before (`from` > 0 reads the unit
  // before it); nothing more once a changing unit is found.
  void add(const char16_t* text, size_t from, size_t to, bool withLineStarts = true);
};

// The checked text: the document lines joined with LF. Offsets are UTF-16 units into `text`.
class SourceText {
 public:
  // Builds the text from the document lines. PHP blocks ("<?php ... ?>", "<? ... ?>", "<?= ... ?>")
  // become spaces with their line breaks kept; NUL, lone surrogates and line breaks inside a line
  // become one replacement unit each, so every position stays where it was.
  explicit SourceText(const std::vector<std::u16string_view>& lines);
  explicit SourceText(const std::vector<std::u16string>& lines);
  // Takes over a whole text that the line constructor would keep unchanged (see keepsUnchanged), so
  // that a large document's text is not held twice, and indexes it in the same pass over the text
  // that checks it; a text that would change is left as it was and nothing is answered.
  // `known`, when given, is the index of this very text (made as it was decoded) and is taken over.
  static std::optional<SourceText> takeUnchanged(std::u16string& text, TextIndex* known = nullptr);
  // Whether the line constructor, given this text's lines, would build this very text: its lines
  // end with LF only and it has no NUL, no surrogate and no "<?" that opens PHP (an XML declaration
  // or processing instruction is kept as it is either way).
  static bool keepsUnchanged(std::u16string_view text);
  // Gives the text up (the source is empty after it): a text taken whole is as it was given.
  std::u16string releaseText();

  const std::u16string& text() const { return text_; }
  // Where NUL characters were replaced (the first kMaxNulOffsets of them), and how many there were.
  static constexpr size_t kMaxNulOffsets = 1000;
  const std::vector<size_t>& nulOffsets() const { return nulOffsets_; }
  size_t nulCount() const { return nulCount_; }
  bool hasPhp() const { return hasPhp_; }
  // The text's own UTF-8, when the run holds the bytes the text was decoded from and encoding the text
  // gives those very bytes back (a file's text taken whole, decoded from UTF-8 with nothing replaced and
  // no byte-order mark left at its start); none otherwise. The bytes are followed by a NUL (as those of
  // a QByteArray are), so that a parser that reads a C string takes them as they are. They are the
  // caller's: it clears this before it lets them go.
  const std::optional<std::string_view>& utf8() const { return utf8_; }
  void setUtf8(std::optional<std::string_view> bytes) { utf8_ = bytes; }
  int32_t lineCount() const { return static_cast<int32_t>(lineStarts_.size()); }
  // Line (from 1) and column (from 1, UTF-16 units) of an offset.
  int32_t lineOf(size_t offset) const;
  int32_t columnOf(size_t offset) const;
  // Line and column of offsets asked for in ascending order: each answer walks on from the line of
  // the one before (`line` holds it, from 1; 0 before the first), so a walk over a text costs one
  // pass over its lines. An offset before the line held is looked up afresh.
  std::pair<int32_t, int32_t> positionAfter(size_t offset, int32_t& line) const;
  // Offset of a line (from 1) and column (from 1, UTF-16 units); clamped to the text.
  size_t offsetOf(int32_t line, int32_t column) const;
  // The text of a line (from 1) without its line end.
  std::u16string_view line(int32_t line) const;
  // Every line so, in order: for a text whose lines end with LF only, the same as splitting it.
  std::vector<std::u16string_view> lines() const;
  // Offset of the first unit of the code point `codePointColumn` (from 1) on a line; past the end of
  // the line gives its end. A cursor remembers the last answer, so that positions asked in ascending
  // order along a long line cost one walk over it.
  struct CodePointCursor {
    int32_t line = 0;
    int32_t codePoint = 1;
    size_t unit = 0;  // units from the line start
  };
  size_t offsetOfCodePoint(int32_t line, int32_t codePointColumn, CodePointCursor* cursor = nullptr) const;

 private:
  SourceText() = default;
  std::u16string text_;
  // Masks PHP and finds the line starts of the text once it is made.
  void indexText();
  // Offsets of the lines' first units; a checked text is far shorter than 4 G units.
  std::vector<uint32_t> lineStarts_;
  std::vector<size_t> nulOffsets_;
  size_t nulCount_ = 0;
  bool hasPhp_ = false;
  std::optional<std::string_view> utf8_;
};

// Names of tags and attributes are views: of the text where they are written in lower case (most
// pages), else of the one lower-case copy the scan keeps of each such name (ScannedNames). A tag is
// read while the text it was scanned from and its scan live. Positions are UTF-16 offsets into that
// text, held in 32 bits (a checked text is far shorter), so that a page of many small elements costs
// a few dozen bytes per tag.
struct ScannedAttribute {
  std::u16string_view name;  // lower case
  uint32_t nameStart = 0;
  uint32_t valueStart = 0;  // first unit of the value (after an opening quote)
  uint32_t valueEnd = 0;    // one past the value (before a closing quote)
  bool hasValue = false;

  std::u16string_view value(const std::u16string& text) const {
    return std::u16string_view(text).substr(valueStart, valueEnd - valueStart);
  }
};

// A tag's attributes: its range of the one list of attributes the scan keeps for all tags, so that a
// tag costs no list of its own.
struct ScannedAttributes {
  const ScannedAttribute* data = nullptr;
  size_t count = 0;

  const ScannedAttribute* begin() const { return data; }
  const ScannedAttribute* end() const { return data + count; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const ScannedAttribute& operator[](size_t k) const { return data[k]; }
};

struct ScannedTag {
  enum class Kind : uint8_t { Start, End };
  std::u16string_view name;  // lower case
  const ScannedAttribute* attributeData = nullptr;
  uint32_t attributeCount = 0;
  uint32_t start = 0;  // the '<'
  uint32_t end = 0;    // one past the '>' (or the end of the text when it never closes)
  Kind kind = Kind::Start;
  bool selfClosing = false;

  ScannedAttributes attributes() const { return {attributeData, attributeCount}; }
  // The first attribute of this name; inline, as the links and the checks ask it of every tag.
  const ScannedAttribute* attribute(std::u16string_view lowerName) const;
};

// The content of an element whose text is not markup (script, style, title, textarea...).
struct RawTextSpan {
  std::u16string_view element;  // lower case
  size_t tagIndex = 0;     // index of its start tag in the tag list
  size_t start = 0;
  size_t end = 0;
};

// The lower-case names of a scan: a name written in lower case is a view of the text; any other is
// lowered once and kept here, in nodes that keep their places while the set grows or moves.
class ScannedNames {
 public:
  std::u16string_view lower(std::u16string_view written);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view v) const { return std::hash<std::u16string_view>{}(v); }
  };
  std::unordered_set<std::u16string, Hash, std::equal_to<>> lowered_;
  std::u16string scratch_;
};

inline constexpr int32_t kMaxNestingDepth = 1000;
inline constexpr int32_t kMaxAttributesPerElement = 256;

// Estimates the open elements the way a forgiving parser would keep them (an end tag closes the
// nearest open element of its name, a p, li, dt, dd, option, tr, td... closes an open one of its
// family), tag by tag.
class NestingEstimate {
 public:
  enum class Verdict { Within, TooDeep, TooManyAttributes };
  Verdict add(const ScannedTag& tag);

 private:
  struct Open {
    std::u16string_view name;
    int32_t family;  // the family whose start tags end it, 0 for none
  };
  std::vector<Open> open_;
};

struct ScanResult {
  ScanResult() = default;
  // Moved, never copied: the tags point into its attribute list and its names.
  ScanResult(ScanResult&&) = default;
  ScanResult& operator=(ScanResult&&) = default;
  ScanResult(const ScanResult&) = delete;
  ScanResult& operator=(const ScanResult&) = delete;

  std::vector<ScannedTag> tags;
  // The '<' and '=' of the whole text, wherever the scan stopped.
  TagsAndEquals counted;
  std::vector<RawTextSpan> rawTexts;
  std::vector<ScannedAttribute> attributes;  // of all tags, in text order
  ScannedNames names;
  // The scan stopped at the last tag kept: the text has more than the elements (start tags) asked for,
  // or more than twice as many tags, or (with the nesting guard) its last tag is nested deeper than
  // kMaxNestingDepth or has more than kMaxAttributesPerElement attributes.
  bool stoppedAtLimit = false;
  // With the nesting guard, the estimate has judged every tag kept: `nestingVerdict` is its verdict on
  // the last one (Within unless the guard stopped the scan there), so that it need not be run again.
  bool nestingJudged = false;
  NestingEstimate::Verdict nestingVerdict = NestingEstimate::Verdict::Within;
};

// Tags past `maxElements` start tags (or 2 x `maxElements` tags) are not kept, so memory stays
// proportional to what is kept; only the first kMaxKeptAttributes attributes of a tag are kept (a tag
// with more is counted as having one more).
inline constexpr size_t kMaxKeptAttributes = 257;
// With `guardNesting`, the scan also stops at the first tag the nesting estimate finds beyond its
// limits, so that hostile nesting costs no more memory than the first thousand tags.
// `counted`: the text's '<' and '=' when they are known already (they size the lists only).
ScanResult scanHtml(const std::u16string& text, size_t maxElements, bool guardNesting = false,
                    std::optional<TagsAndEquals> counted = std::nullopt);
// The same tags handed over one by one and not kept, for a caller that needs a few of them only (a tag
// and its names are good during the call only).
void scanHtmlTags(const std::u16string& text, size_t maxElements, const std::function<void(const ScannedTag&)>& onTag);

// ASCII lower case of a UTF-16 text (element and attribute names compare this way).
std::u16string asciiLower(std::u16string_view text);
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// Space, tab, LF, FF or CR; inline, as every checker asks it of many units.
inline bool isHtmlSpace(char16_t c) { return c <= u' ' && ((uint64_t{1} << c) & 0x100003600u) != 0; }
// Whether two names are the same, in one comparison per unit: the short names of tags are compared
// often, and the library's comparison orders them, at two comparisons per unit.
inline bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}
std::u16string_view trimHtmlSpace(std::u16string_view text);

// Inline: the outline and the checks ask it of every tag, and it mostly moves on a line or two.
inline std::pair<int32_t, int32_t> SourceText::positionAfter(size_t offset, int32_t& line) const {
  const size_t lines = lineStarts_.size();
  if (line < 1 || static_cast<size_t>(line) > lines || lineStarts_[static_cast<size_t>(line - 1)] > offset) {
    line = lineOf(offset);
  } else {
    while (static_cast<size_t>(line) < lines && lineStarts_[static_cast<size_t>(line)] <= offset) ++line;
  }
  return {line, static_cast<int32_t>(offset - lineStarts_[static_cast<size_t>(line - 1)]) + 1};
}

inline const ScannedAttribute* ScannedTag::attribute(std::u16string_view lowerName) const {
  for (uint32_t k = 0; k < attributeCount; ++k)
    if (sameName(attributeData[k].name, lowerName)) return attributeData + k;
  return nullptr;
}

}  // namespace qelengine
