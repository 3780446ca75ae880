#include "scan.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qelengine {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiUpper(char16_t c) { return static_cast<char16_t>(c - u'A') < 26; }
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool startsWithIgnoringCase(std::u16string_view text, size_t at, std::u16string_view prefix) {
  if (text.size() - std::min(at, text.size()) < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k)
    if (lowerAscii(text[at + k]) != prefix[k]) return false;
  return true;
}

// Blanks PHP blocks with spaces, keeping line breaks. "<?" followed by a name other than "php" is a
// processing instruction (an XML declaration, a style-sheet instruction) and stays.
// Whether the "<?" at `i` opens a PHP block ("<?php", "<?=", "<?" and a blank, or at the end), not an
// XML declaration or processing instruction.
bool opensPhp(std::u16string_view text, size_t i) {
  const size_t after = i + 2;
  return after >= text.size() || startsWithIgnoringCase(text, after, u"php") || text[after] == u'=' || isHtmlSpace(text[after]);
}

bool maskPhp(std::u16string& text) {
  bool found = false;
  size_t i = 0;
  while ((i = text.find(u"<?", i)) != std::u16string::npos) {
    const size_t after = i + 2;
    const bool php = opensPhp(text, i);
    if (!php) {
      i = after;
      continue;
    }
    found = true;
    const size_t close = text.find(u"?>", after);
    const size_t end = close == std::u16string::npos ? text.size() : close + 2;
    for (size_t k = i; k < end; ++k)
      if (text[k] != u'\n') text[k] = u' ';
    i = end;
  }
  return found;
}

// Which of the sixteen units at `p` are `c`, as the low sixteen bits: compared in two vectors where the
// processor has them, without a branch per unit either way.
inline uint32_t unitsEqualTo(const char16_t* p, char16_t c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted);
  const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), wanted);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
#else
  uint32_t mask = 0;
  for (size_t j = 0; j < 16; ++j) mask |= uint32_t(p[j] == c) << j;
  return mask;
#endif
}

// The first `c` at or after `from`, or npos: sixteen units are looked at at once, so that the long
// runs of text between tags are passed over quickly.
size_t findUnit(std::u16string_view text, char16_t c, size_t from) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t k = from;
  for (; k + 16 <= n; k += 16)
    if (const uint32_t mask = unitsEqualTo(p + k, c)) return k + static_cast<size_t>(__builtin_ctz(mask));
  for (; k < n; ++k)
    if (p[k] == c) return k;
  return std::u16string_view::npos;
}

size_t findIgnoringCase(const std::u16string& text, size_t from, std::u16string_view lowerNeedle) {
  while (from < text.size()) {
    const size_t at = findUnit(text, u'<', from);
    if (at == std::u16string::npos) return std::u16string::npos;
    if (startsWithIgnoringCase(text, at, lowerNeedle)) return at;
    from = at + 1;
  }
  return std::u16string::npos;
}

// The name tests below look at the names of the length first: they run once or twice per tag.
bool isRawTextElement(std::u16string_view name) {
  switch (name.size()) {
    case 3: return name == u"xmp";
    case 5: return name == u"style" || name == u"title";
    case 6: return name == u"script" || name == u"iframe";
    case 7: return name == u"noembed";
    case 8: return name == u"textarea" || name == u"noframes";
    case 9: return name == u"plaintext";
    default: return false;
  }
}


}  // namespace


std::u16string_view trimHtmlSpace(std::u16string_view text) {
  while (!text.empty() && isHtmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isHtmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string asciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lowerAscii(c);
  return out;
}

bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (lowerAscii(a[k]) != lowerAscii(b[k])) return false;
  return true;
}

SourceText::SourceText(const std::vector<std::u16string>& lines)
    : SourceText(std::vector<std::u16string_view>(lines.begin(), lines.end())) {}

void SourceText::indexText() {
  hasPhp_ = maskPhp(text_);
  // Counted first: grown by doubling, the list of a text of many short lines would hold twice its room.
  lineStarts_.reserve(static_cast<size_t>(std::count(text_.begin(), text_.end(), u'\n')) + 1);
  lineStarts_.push_back(0);
  for (size_t k = 0; k < text_.size(); ++k)
    if (text_[k] == u'\n') lineStarts_.push_back(static_cast<uint32_t>(k + 1));
}

SourceText::SourceText(const std::vector<std::u16string_view>& lines) {
  size_t total = lines.size();
  for (std::u16string_view l : lines) total += l.size();
  text_.reserve(total);
  for (size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) text_.push_back(u'\n');
    const std::u16string_view l = lines[n];
    for (size_t k = 0; k < l.size(); ++k) {
      // Ordinary units are copied a run at a time.
      size_t run = k;
      while (run < l.size() && l[run] != 0 && l[run] != u'\r' && l[run] != u'\n' && (l[run] < 0xD800 || l[run] > 0xDFFF))
        ++run;
      text_.append(l.data() + k, run - k);
      k = run;
      if (k >= l.size()) break;
      const char16_t c = l[k];
      if (c == 0) {
        if (nulOffsets_.size() < kMaxNulOffsets) nulOffsets_.push_back(text_.size());
        ++nulCount_;
        text_.push_back(kReplacement);
      } else if (c == u'\r' || c == u'\n') {
        text_.push_back(u' ');
      } else if (isHighSurrogate(c) && k + 1 < l.size() && isLowSurrogate(l[k + 1])) {
        text_.push_back(c);
        text_.push_back(l[++k]);
      } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
        text_.push_back(kReplacement);
      } else {
        text_.push_back(c);
      }
    }
  }
  indexText();
}

void TextIndex::add(const char16_t* p, size_t from, size_t to, bool withLineStarts) {
  constexpr size_t kBlock = 4096;
  for (; from < to && !changing; from += kBlock) {
    const size_t end = std::min(to, from + kBlock);
    // With no early exit and sixteen bits wide like the text, so that the loop is vectorised with
    // as many flags in a vector as units; a block's line feeds fit.
    uint16_t changed = 0;
    uint16_t questions = 0;
    uint16_t lineFeeds = 0;
    size_t k = from;
    if (k == 0) {  // the first unit follows nothing
      const char16_t c = p[k++];
      changed |= uint16_t((c == 0) | (c == u'\r') | ((c & 0xF800) == 0xD800));
      lineFeeds += uint16_t(c == u'\n');
    }
    for (; k < end; ++k) {
      const char16_t c = p[k];
      changed |= uint16_t((c == 0) | (c == u'\r') | ((c & 0xF800) == 0xD800));
      lineFeeds += uint16_t(c == u'\n');
      questions |= uint16_t((c == u'?') & (p[k - 1] == u'<'));
    }
    changing = changed != 0;
    questionAfterLt |= questions != 0;
    if (changing || !withLineStarts || !lineFeeds) continue;
    // Sixteen units at once: the LFs among them as bits, taken lowest first.
    for (k = from; k + 16 <= end; k += 16) {
      for (uint32_t mask = unitsEqualTo(p + k, u'\n'); mask != 0; mask &= mask - 1)
        lineStarts.push_back(static_cast<uint32_t>(k + static_cast<size_t>(__builtin_ctz(mask)) + 1));
    }
    for (; k < end; ++k)
      if (p[k] == u'\n') lineStarts.push_back(static_cast<uint32_t>(k + 1));
  }
}

namespace {

// Looks for the '?' of each "<?", sixteen units at a time: a '?' is far rarer in a page than a '<'.
bool opensPhpAnywhere(std::u16string_view text) {
  for (size_t i = 1; (i = findUnit(text, u'?', i)) != std::u16string_view::npos; ++i)
    if (text[i - 1] == u'<' && opensPhp(text, i - 1)) return true;
  return false;
}

}  // namespace

std::optional<SourceText> SourceText::takeUnchanged(std::u16string& text, TextIndex* known) {
  TextIndex looked;
  if (!known) looked.add(text.data(), 0, text.size(), true);
  TextIndex& index = known ? *known : looked;
  if (index.changing || (index.questionAfterLt && opensPhpAnywhere(text))) return std::nullopt;
  // The list grew by doubling: its spare room would be held as long as the text.
  if (index.lineStarts.capacity() - index.lineStarts.size() > index.lineStarts.size() / 8) index.lineStarts.shrink_to_fit();
  SourceText source;  // nothing to mask: the text opens no PHP block
  source.text_ = std::move(text);
  source.lineStarts_ = std::move(index.lineStarts);
  return source;
}

bool SourceText::keepsUnchanged(std::u16string_view text) {
  TextIndex index;
  index.add(text.data(), 0, text.size(), false);
  return !index.changing && !(index.questionAfterLt && opensPhpAnywhere(text));
}

std::u16string SourceText::releaseText() {
  lineStarts_ = {};
  nulOffsets_ = {};
  return std::move(text_);
}

int32_t SourceText::lineOf(size_t offset) const {
  const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<int32_t>(it - lineStarts_.begin());
}

int32_t SourceText::columnOf(size_t offset) const {
  return static_cast<int32_t>(offset - lineStarts_[static_cast<size_t>(lineOf(offset) - 1)]) + 1;
}

std::u16string_view SourceText::line(int32_t number) const {
  if (number < 1 || number > lineCount()) return {};
  const size_t start = lineStarts_[static_cast<size_t>(number - 1)];
  const size_t end = number < lineCount() ? lineStarts_[static_cast<size_t>(number)] - 1 : text_.size();
  return std::u16string_view(text_).substr(start, end - start);
}

std::vector<std::u16string_view> SourceText::lines() const {
  std::vector<std::u16string_view> out;
  out.reserve(lineStarts_.size());
  for (int32_t k = 1; k <= lineCount(); ++k) out.push_back(line(k));
  return out;
}

size_t SourceText::offsetOf(int32_t number, int32_t column) const {
  number = std::clamp(number, 1, lineCount());
  const size_t start = lineStarts_[static_cast<size_t>(number - 1)];
  const size_t length = line(number).size();
  return start + std::min(static_cast<size_t>(std::max(column, 1) - 1), length);
}

size_t SourceText::offsetOfCodePoint(int32_t number, int32_t codePointColumn, CodePointCursor* cursor) const {
  number = std::clamp(number, 1, lineCount());
  const std::u16string_view l = line(number);
  CodePointCursor local;
  CodePointCursor& c = cursor ? *cursor : local;
  if (c.line != number || c.codePoint > codePointColumn) c = CodePointCursor{number, 1, 0};
  while (c.codePoint < codePointColumn && c.unit < l.size()) {
    c.unit += isHighSurrogate(l[c.unit]) && c.unit + 1 < l.size() && isLowSurrogate(l[c.unit + 1]) ? 2 : 1;
    ++c.codePoint;
  }
  return lineStarts_[static_cast<size_t>(number - 1)] + c.unit;
}

std::u16string_view ScannedNames::lower(std::u16string_view written) {
  if (std::none_of(written.begin(), written.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })) return written;
  scratch_.assign(written);
  for (char16_t& c : scratch_) c = lowerAscii(c);
  auto it = lowered_.find(std::u16string_view(scratch_));
  if (it == lowered_.end()) it = lowered_.insert(scratch_).first;
  return *it;
}

namespace {

// The tokenizer: hands each tag (with its index) and each raw text span to the callbacks, in text
// order; true when it stopped at the limits or when the tag callback answered false. A tag's
// attributes are written to `attributes`: after the tags' before it with `keepAll`, else in place of
// them. Either way the list may move as it grows, so a tag's pointer to them is good during the call.
template <class OnTag, class OnRawText>
bool tokenize(const std::u16string& t, size_t maxElements, ScannedNames& names, std::vector<ScannedAttribute>& attributes,
              bool keepAll, OnTag&& onTag, OnRawText&& onRawText) {
  const size_t n = t.size();
  const size_t maxTags = maxElements > SIZE_MAX / 2 ? SIZE_MAX : 2 * maxElements;
  size_t elements = 0;
  size_t tags = 0;
  size_t i = 0;
  while (i < n) {
    if (elements > maxElements || tags > maxTags) return true;
    const size_t lt = findUnit(t, u'<', i);
    if (lt == std::u16string::npos || lt + 1 >= n) break;
    i = lt;
    const char16_t c = t[i + 1];
    if (c == u'!') {
      size_t end;
      if (t.compare(i, 4, u"<!--") == 0) {
        end = t.find(u"-->", i + 4);
        i = end == std::u16string::npos ? n : end + 3;
      } else if (t.compare(i, 9, u"<![CDATA[") == 0) {
        end = t.find(u"]]>", i + 9);
        i = end == std::u16string::npos ? n : end + 3;
      } else {
        end = t.find(u'>', i + 2);
        i = end == std::u16string::npos ? n : end + 1;
      }
      continue;
    }
    if (c == u'?' || (c == u'/' && !(i + 2 < n && isAsciiAlpha(t[i + 2])))) {
      // A processing instruction or a bogus end tag: up to the next '>'.
      const size_t end = t.find(u'>', i + 2);
      i = end == std::u16string::npos ? n : end + 1;
      continue;
    }
    if (c == u'/') {
      ScannedTag tag;
      tag.kind = ScannedTag::Kind::End;
      tag.start = i;
      size_t p = i + 2;
      bool upper = false;  // most names are written in lower case: they are views of the text
      while (p < n && !isHtmlSpace(t[p]) && t[p] != u'/' && t[p] != u'>') upper |= isAsciiUpper(t[p++]);
      tag.name = std::u16string_view(t).substr(i + 2, p - i - 2);
      if (upper) tag.name = names.lower(tag.name);
      const size_t end = t.find(u'>', p);
      tag.end = end == std::u16string::npos ? n : end + 1;
      i = tag.end;
      if (!onTag(std::move(tag), tags++)) return true;
      continue;
    }
    if (!isAsciiAlpha(c)) {
      i = i + 1;
      continue;
    }

    ScannedTag tag;
    tag.start = i;
    size_t p = i + 1;
    bool upper = false;
    while (p < n && !isHtmlSpace(t[p]) && t[p] != u'/' && t[p] != u'>') upper |= isAsciiUpper(t[p++]);
    tag.name = std::u16string_view(t).substr(i + 1, p - i - 1);
    if (upper) tag.name = names.lower(tag.name);
    if (!keepAll) attributes.clear();
    const size_t first = attributes.size();
    bool closed = false;
    while (p < n) {
      while (p < n && (isHtmlSpace(t[p]) || t[p] == u'/')) {
        if (t[p] == u'/' && p + 1 < n && t[p + 1] == u'>') tag.selfClosing = true;
        ++p;
      }
      if (p >= n) break;
      if (t[p] == u'>') {
        ++p;
        closed = true;
        break;
      }
      ScannedAttribute a;
      a.nameStart = p;
      upper = isAsciiUpper(t[p++]);  // the first unit belongs to the name even when it is '='
      while (p < n && !isHtmlSpace(t[p]) && t[p] != u'/' && t[p] != u'>' && t[p] != u'=') upper |= isAsciiUpper(t[p++]);
      a.name = std::u16string_view(t).substr(a.nameStart, p - a.nameStart);
      if (upper) a.name = names.lower(a.name);
      size_t q = p;
      while (q < n && isHtmlSpace(t[q])) ++q;
      if (q < n && t[q] == u'=') {
        p = q + 1;
        while (p < n && isHtmlSpace(t[p])) ++p;
        a.hasValue = true;
        if (p < n && (t[p] == u'"' || t[p] == u'\'')) {
          const size_t close = findUnit(t, t[p], p + 1);
          a.valueStart = p + 1;
          a.valueEnd = close == std::u16string::npos ? n : close;
          p = close == std::u16string::npos ? n : close + 1;
        } else {
          a.valueStart = p;
          while (p < n && !isHtmlSpace(t[p]) && t[p] != u'>') ++p;
          a.valueEnd = p;
        }
      } else {
        a.valueStart = a.valueEnd = p;
      }
      if (attributes.size() - first < kMaxKeptAttributes) attributes.push_back(a);
    }
    tag.attributeData = attributes.data() + first;
    tag.attributeCount = static_cast<uint32_t>(attributes.size() - first);
    tag.end = p;
    i = p;
    const bool raw = closed && !tag.selfClosing && isRawTextElement(tag.name);
    const std::u16string_view name = raw ? tag.name : std::u16string_view();
    const size_t index = tags++;
    if (!onTag(std::move(tag), index)) return true;
    ++elements;
    if (raw) {
      RawTextSpan span{name, index, i, n};
      if (name != u"plaintext") {
        const std::u16string needle = u"</" + std::u16string(name);
        size_t at = i;
        while ((at = findIgnoringCase(t, at, needle)) != std::u16string::npos) {
          const size_t after = at + needle.size();
          if (after >= n || isHtmlSpace(t[after]) || t[after] == u'/' || t[after] == u'>') break;
          at = after;
        }
        span.end = at == std::u16string::npos ? n : at;
      }
      i = span.end;
      onRawText(std::move(span));
    }
  }
  return false;
}

}  // namespace

namespace {

// Asked of every start tag: told by the first unit, then compared a unit at a time, so that most
// names (span, div, p, code...) are told apart at once.
bool isVoidName(std::u16string_view n) {
  if (n.size() < 2) return false;
  switch (n[0]) {
    case u'a': return sameName(n, u"area");
    case u'b': return sameName(n, u"br") || sameName(n, u"base") || sameName(n, u"basefont");
    case u'c': return sameName(n, u"col");
    case u'e': return sameName(n, u"embed");
    case u'f': return sameName(n, u"frame");
    case u'h': return sameName(n, u"hr");
    case u'i': return sameName(n, u"img") || sameName(n, u"input") || sameName(n, u"isindex");
    case u'k': return sameName(n, u"keygen");
    case u'l': return sameName(n, u"link");
    case u'm': return sameName(n, u"meta");
    case u'p': return sameName(n, u"param");
    case u's': return sameName(n, u"source");
    case u't': return sameName(n, u"track");
    case u'w': return sameName(n, u"wbr");
    default: return false;
  }
}

constexpr uint32_t twoUnits(char16_t a, char16_t b) { return uint32_t{a} << 16 | b; }

// Elements whose start tag ends an open element of the same family.
int32_t implicitFamily(std::u16string_view n) {
  switch (n.size()) {
    case 1: return n[0] == u'p' ? 1 : 0;
    case 2:
      switch (twoUnits(n[0], n[1])) {
        case twoUnits(u'l', u'i'): return 2;
        case twoUnits(u'd', u't'): case twoUnits(u'd', u'd'): return 3;
        case twoUnits(u't', u'r'): return 6;
        case twoUnits(u't', u'd'): case twoUnits(u't', u'h'): return 7;
        case twoUnits(u'r', u'b'): case twoUnits(u'r', u't'): case twoUnits(u'r', u'p'): return 9;
        default: return 0;
      }
    case 5: return n[0] == u't' && (sameName(n, u"thead") || sameName(n, u"tbody") || sameName(n, u"tfoot")) ? 8 : 0;
    case 6: return sameName(n, u"option") ? 4 : 0;
    case 8: return sameName(n, u"optgroup") ? 5 : 0;
    default: return 0;
  }
}

}  // namespace

NestingEstimate::Verdict NestingEstimate::add(const ScannedTag& tag) {
  static_assert(kMaxKeptAttributes > static_cast<size_t>(kMaxAttributesPerElement));
  constexpr size_t kWindow = 256;  // how far an end tag or an implicit end looks for its element
  if (tag.kind == ScannedTag::Kind::End) {
    const size_t lowest = open_.size() > kWindow ? open_.size() - kWindow : 0;
    for (size_t s = open_.size(); s > lowest; --s) {
      if (sameName(open_[s - 1].name, tag.name)) {
        open_.resize(s - 1);
        break;
      }
    }
    return Verdict::Within;
  }
  if (tag.attributeCount > static_cast<size_t>(kMaxAttributesPerElement)) return Verdict::TooManyAttributes;
  if (tag.selfClosing || isVoidName(tag.name)) return Verdict::Within;
  const int32_t family = implicitFamily(tag.name);
  if (family) {
    const size_t lowest = open_.size() > 32 ? open_.size() - 32 : 0;
    for (size_t s = open_.size(); s > lowest; --s) {
      if (open_[s - 1].family == family) {
        open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(s - 1));
        break;
      }
    }
  }
  open_.push_back({tag.name, family});
  return open_.size() > static_cast<size_t>(kMaxNestingDepth) ? Verdict::TooDeep : Verdict::Within;
}

// Counted a block at a time in sixteen bits, as wide as the units.
TagsAndEquals countTagsAndEquals(std::u16string_view text) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  constexpr size_t kBlock = 4096;
  size_t lts = 0;
  size_t equals = 0;
  for (size_t from = 0; from < n; from += kBlock) {
    const size_t to = std::min(n, from + kBlock);
    uint16_t ltsInBlock = 0;
    uint16_t equalsInBlock = 0;
    for (size_t k = from; k < to; ++k) {
      ltsInBlock += uint16_t(p[k] == u'<');
      equalsInBlock += uint16_t(p[k] == u'=');
    }
    lts += ltsInBlock;
    equals += equalsInBlock;
  }
  return {lts, equals};
}

ScanResult scanHtml(const std::u16string& t, size_t maxElements, bool guardNesting, std::optional<TagsAndEquals> counted) {
  ScanResult out;
  // Every tag starts with '<': room for them at once spares the copies of a growing list (and the
  // first touches of the fresh memory each copy writes). With the nesting guard the first room is
  // bounded, so that a text of unclosed tags that the guard stops early costs no more; a text still
  // within the limits when that room is full gets room for all its tags then, in one step.
  const size_t maxTags = maxElements > SIZE_MAX / 2 ? SIZE_MAX : 2 * maxElements;
  // Plain names, not a structured binding: the lambda below captures `equals`.
  const TagsAndEquals count = counted ? *counted : countTagsAndEquals(t);
  const size_t lts = count.lts, equals = count.equals;
  out.counted = count;
  const size_t fullRoom = std::min(lts, maxTags + 1);
  const size_t tagRoom = guardNesting ? std::min(fullRoom, size_t{4096}) : fullRoom;
  out.tags.reserve(tagRoom);
  // Most attributes have a value after '=': room for as many spares the copies of a list grown by
  // doubling, and its final trim. A '=' in the text between tags is not an attribute, so the room
  // is bounded by a few per tag kept; the spare room is given back below.
  const auto attributeRoom = [&](size_t tags) { return std::min(equals, 4 * tags); };
  out.attributes.reserve(attributeRoom(tagRoom));
  NestingEstimate nesting;
  bool stop = false;
  out.nestingJudged = guardNesting;
  // The tokenizer writes every tag's attributes to the one list, one tag's after another's (the tags'
  // pointers to them are set once the list is whole, below).
  out.stoppedAtLimit = tokenize(
      t, maxElements, out.names, out.attributes, true,
      [&](ScannedTag&& tag, size_t) {
        if (guardNesting && (out.nestingVerdict = nesting.add(tag)) != NestingEstimate::Verdict::Within) stop = true;
        if (out.tags.size() == out.tags.capacity() && out.tags.size() < fullRoom) {
          out.tags.reserve(fullRoom);
          if (out.attributes.capacity() < attributeRoom(fullRoom)) out.attributes.reserve(attributeRoom(fullRoom));
        }
        out.tags.push_back(tag);
        return !stop;
      },
      [&](RawTextSpan&& span) { out.rawTexts.push_back(span); });
  out.stoppedAtLimit = out.stoppedAtLimit || stop;
  // The lists grew by doubling: their spare room would be held through the whole run, beside the parser's tree.
  if (out.tags.capacity() - out.tags.size() > out.tags.size() / 8) out.tags.shrink_to_fit();
  if (out.attributes.capacity() - out.attributes.size() > out.attributes.size() / 8) out.attributes.shrink_to_fit();
  // The attribute list is whole: each tag's range now points into it, where the ranges of the tags
  // before it end.
  const ScannedAttribute* at = out.attributes.data();
  for (ScannedTag& tag : out.tags) {
    tag.attributeData = at;
    at += tag.attributeCount;
  }
  return out;
}

void scanHtmlTags(const std::u16string& t, size_t maxElements, const std::function<void(const ScannedTag&)>& onTag) {
  ScannedNames names;
  std::vector<ScannedAttribute> attributes;
  tokenize(
      t, maxElements, names, attributes, false,
      [&](ScannedTag&& tag, size_t) {
        onTag(tag);
        return true;
      },
      [](RawTextSpan&&) {});
}

}  // namespace qelengine
