// The document tree through libgumbo, which implements the HTML standard's tokenizer and tree
// construction. libgumbo takes UTF-8 and answers byte offsets; an index of one checkpoint per 64 bytes
// turns them back into UTF-16 offsets of the text. Its memory comes from a budget allocator (as
// libtidy's does): when the budget runs out, the run leaves libgumbo through longjmp and every block
// is freed at once. The tree is freed the same way, never by libgumbo's own recursive release.
//
// libgumbo (0.10.1, built with the engine: tools/gumbo/fetch.sh) keeps its error records in a structure
// its public header does not declare; their first members (kind, position, and for tree-builder
// errors the token's type and tag) are read through the small mirror below, which the engine's tests
// of parse errors pin down. That build leaves white space between elements out of the tree.
#include <gumbo.h>

#include <QString>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "charrefs.h"
#include "html_tree.h"
#include "tidy_alloc.h"

namespace qelengine {

namespace {

// The leading members of libgumbo's error record.
struct GumboErrorHead {
  int type;
  GumboSourcePosition position;
  const char* originalText;
  int tokenType;  // tree-builder errors: the token's type
  int tokenTag;   // and its tag
};

// libgumbo's error kinds (its error.h), in its order.
enum GumboErrorKind {
  kUtf8Invalid, kUtf8Truncated, kUtf8Null, kNumericNoDigits, kNumericWithoutSemicolon, kNumericInvalid,
  kNamedWithoutSemicolon, kNamedInvalid, kTagStartsWithQuestion, kTagEof, kTagInvalid, kCloseTagEmpty,
  kCloseTagEof, kCloseTagInvalid, kScriptEof, kAttrNameEof, kAttrNameInvalid, kAttrDoubleQuoteEof,
  kAttrSingleQuoteEof, kAttrUnquotedEof, kAttrUnquotedRightBracket, kAttrUnquotedEquals, kAttrAfterEof,
  kAttrAfterInvalid, kDuplicateAttr, kSolidusEof, kSolidusInvalid, kDashesOrDoctype, kCommentEof,
  kCommentInvalid, kCommentBangAfterDoubleDash, kCommentDashAfterDoubleDash, kCommentSpaceAfterDoubleDash,
  kCommentEndBangEof, kDoctypeEof, kDoctypeInvalid, kDoctypeSpace, kDoctypeRightBracket,
  kDoctypeSpaceOrRightBracket, kDoctypeEnd, kParser, kUnacknowledgedSelfClosingTag,
};
// libgumbo's token types (its token_type.h).
enum GumboTokenKind { kTokenDoctype, kTokenStartTag, kTokenEndTag, kTokenComment, kTokenWhitespace, kTokenCharacter,
                      kTokenCdata, kTokenNull, kTokenEof };

// The UTF-8 text handed to libgumbo, with a checkpoint every 64 bytes: the byte and UTF-16 offsets of
// the first character that starts in that block. Either written here from the text, or the text's own
// UTF-8 as the file held it (SourceText::utf8), which is then only indexed.
class Utf8Text {
 public:
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;

  // The text's own UTF-8 (see SourceText::utf8): the very bytes the other constructor would write.
  explicit Utf8Text(std::string_view encoded) : bytes_(encoded) {
    const auto* p = reinterpret_cast<const unsigned char*>(encoded.data());
    const size_t n = encoded.size();
    checkpoints_.reserve(n / 64 + 2);
    // `unit`: the UTF-16 units of the characters that start before byte `b`. A continuation byte adds
    // none, a four-byte character's lead two (a surrogate pair), every other byte one.
    size_t b = 0;
    size_t unit = 0;
    for (size_t target = 0; target <= n; target += 64) {
      for (; b + 16 <= target; b += 16) unit += unitsStartingIn16(p + b);
      for (; b < target; ++b) unit += (p[b] & 0xC0) != 0x80 ? 1 + ((p[b] & 0xF8) == 0xF0) : 0;
      // The checkpoint is the first character that starts at or after the block's first byte.
      size_t at = target;
      while (at < n && (p[at] & 0xC0) == 0x80) ++at;
      checkpoints_.push_back({at, unit});
    }
    for (; b + 16 <= n; b += 16) unit += unitsStartingIn16(p + b);
    for (; b < n; ++b) unit += (p[b] & 0xC0) != 0x80 ? 1 + ((p[b] & 0xF8) == 0xF0) : 0;
    units_ = unit;
  }

  explicit Utf8Text(const std::u16string& text) {
    // Sized exactly: resizing to the most it could take would write (and so make resident) three
    // bytes per unit of a large page for the whole parse.
    written_.resize(encodedSize(text));
    char* out = written_.data();
    checkpoints_.reserve(written_.size() / 64 + 2);
    size_t k = 0;
    while (k < text.size()) {
      const size_t at = static_cast<size_t>(out - written_.data());
      while (checkpoints_.size() * 64 <= at) checkpoints_.push_back({at, k});
      uint32_t cp = text[k];
      if (cp < 0x80 && cp != 0) {  // a run of ASCII up to the next checkpoint, sixteen or eight units at a time first
        const size_t limit = std::min(text.size(), k + (checkpoints_.size() * 64 - at));
        while (k + 16 <= limit && narrowPlainAscii16(text.data() + k, out)) {
          out += 16;
          k += 16;
        }
        while (k + 8 <= limit && narrowPlainAscii8(text.data() + k, out)) {
          out += 8;
          k += 8;
        }
        while (k < limit && text[k] < 0x80 && text[k] != 0) *out++ = static_cast<char>(text[k++]);
        continue;
      }
      size_t units = 1;
      if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[k + 1] - 0xDC00);
        units = 2;
      }
      if (k == 0 && cp == 0xFEFF) cp = u' ';  // a byte-order mark would be text before the doctype
      if (cp == 0) cp = 0xFFFD;
      out = append(out, cp);
      k += units;
    }
    while (checkpoints_.size() * 64 <= written_.size()) checkpoints_.push_back({written_.size(), text.size()});
    bytes_ = written_;
    units_ = text.size();
  }

  std::string_view bytes() const { return bytes_; }
  bool sameAs(const Utf8Text& other) const {
    return bytes_ == other.bytes_ && checkpoints_ == other.checkpoints_ && units_ == other.units_;
  }

  // The UTF-16 offset of a byte offset at the start of a character (or the end of the text).
  size_t unitOf(size_t byte) const {
    if (byte >= bytes_.size()) return units_;
    size_t block = std::min(byte / 64, checkpoints_.size() - 1);
    while (block > 0 && checkpoints_[block].byte > byte) --block;
    size_t b = checkpoints_[block].byte;
    size_t unit = checkpoints_[block].unit;
    // Between two checkpoints as many bytes as units means ASCII only: one byte is one unit.
    if (block + 1 < checkpoints_.size() && byte < checkpoints_[block + 1].byte &&
        checkpoints_[block + 1].byte - b == checkpoints_[block + 1].unit - unit)
      return unit + (byte - b);
    while (b < byte) {
      const auto lead = static_cast<unsigned char>(bytes_[b]);
      const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      unit += n == 4 ? 2 : 1;
      b += n;
    }
    return unit;
  }

 private:
  struct Checkpoint {
    size_t byte;
    size_t unit;
    bool operator==(const Checkpoint&) const = default;
  };
  // Whether the eight units from `p` on are ASCII other than NUL; if so, and `out` is given, writes
  // them there as eight bytes.
  static bool narrowPlainAscii8(const char16_t* p, char* out) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_setzero_si128()), _mm_cmplt_epi16(v, _mm_set1_epi16(0x80)));
    if (_mm_movemask_epi8(plain) != 0xFFFF) return false;
    if (out) _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
    return true;
#else
    uint64_t w[2];
    std::memcpy(w, p, sizeof w);
    for (const uint64_t x : w)  // each lane below 0x80, and none zero
      if ((x & 0xFF80FF80FF80FF80ull) != 0 || ((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0) return false;
    if (out)
      for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(p[i]);
    return true;
#endif
  }
  // Whether the sixteen units from `p` on are ASCII other than NUL; if so, and `out` is given, writes
  // them there as sixteen bytes.
  static bool narrowPlainAscii16(const char16_t* p, char* out) {
#ifdef __SSE2__
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
    const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi16(high, zero), _mm_set1_epi16(-1)), nul)) != 0) return false;
    if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
#else
    if (!narrowPlainAscii8(p, nullptr) || !narrowPlainAscii8(p + 8, nullptr)) return false;
    if (out) {
      narrowPlainAscii8(p, out);
      narrowPlainAscii8(p + 8, out + 8);
    }
    return true;
#endif
  }
  // The bytes the loop above writes for the text.
  static size_t encodedSize(const std::u16string& text) {
    size_t bytes = 0;
    for (size_t k = 0; k < text.size();) {
      if (k + 32 <= text.size() && narrowPlainAscii16(text.data() + k, nullptr) && narrowPlainAscii16(text.data() + k + 16, nullptr)) {
        bytes += 32;
        k += 32;
        continue;
      }
      if (k + 8 <= text.size() && narrowPlainAscii8(text.data() + k, nullptr)) {
        bytes += 8;
        k += 8;
        continue;
      }
      const char16_t c = text[k];
      if (c < 0x80) {
        bytes += 1 + 2 * (c == 0);  // NUL is written as U+FFFD
      } else if (c < 0x800) {
        bytes += 2;
      } else if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
        bytes += 4;
        ++k;
      } else {
        bytes += 3 - 2 * (k == 0 && c == 0xFEFF);  // a leading byte-order mark is written as a space
      }
      ++k;
    }
    return bytes;
  }
  static char* append(char* out, uint32_t cp) {
    if (cp < 0x80) {
      *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (cp >> 18));
      *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  }
  // The UTF-16 units of the characters that start in the sixteen bytes from `p` on.
  static size_t unitsStartingIn16(const unsigned char* p) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int high = _mm_movemask_epi8(v);
    if (high == 0) return 16;  // ASCII only
    const int continuation =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80))));
    const int fourByteLead =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF8))), _mm_set1_epi8(static_cast<char>(0xF0))));
    return 16 - static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(continuation))) +
           static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(fourByteLead)));
#else
    size_t units = 0;
    for (int i = 0; i < 16; ++i) units += (p[i] & 0xC0) != 0x80 ? 1 + ((p[i] & 0xF8) == 0xF0) : 0;
    return units;
#endif
  }
  std::string written_;     // the bytes when written here
  std::string_view bytes_;  // the bytes handed to libgumbo: written_, or the text's own
  std::vector<Checkpoint> checkpoints_;
  size_t units_ = 0;  // the UTF-16 units of the whole text, which the offset of its end maps to
};

// One run of libgumbo: its allocator, and where it was reading. Once half the memory it may hold is
// spent (a real page never gets there), each node's record is read once it is filled (at the next
// node's allocation, or when it is released), and the furthest start of a tag or text of the input
// seen since is kept, so that a run stopped at the bound knows where it stopped.
struct GumboRun {
  TidyBudgetAllocator& allocator;
  std::string_view input;
  const std::function<bool()>* stopAsked = nullptr;  // looked at every kAllocationsBetweenStopLooks blocks
  uint32_t sinceStopLook = 0;
  bool stopped = false;
  size_t watchFrom = allocator.budget / 2;
  const void* newestNode = nullptr;  // the newest node's record, still held
  size_t furthest = kNoOffset;

  // The input offset of a filled node's tag or text when the record says it was read from the input
  // there (a copy of its start tag, or its text, at its start position), else kNoOffset. A block of a
  // node's size may be another record: one whose text does not point into the input at its own
  // start position is not taken.
  size_t readAt(const void* block) const {
    const char* const record = static_cast<const char*>(block);
    // The kind first, as a number: another record's bytes may be no kind at all. Then only the two
    // fields needed, so that each node costs a few loads.
    std::underlying_type_t<GumboNodeType> kind;
    std::memcpy(&kind, record + offsetof(GumboNode, type), sizeof kind);
    size_t writtenAt = 0;
    size_t startAt = 0;
    switch (static_cast<long long>(kind)) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        writtenAt = offsetof(GumboNode, v) + offsetof(GumboElement, original_tag) + offsetof(GumboStringPiece, data);
        startAt = offsetof(GumboNode, v) + offsetof(GumboElement, start_pos) + offsetof(GumboSourcePosition, offset);
        break;
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_COMMENT:
      case GUMBO_NODE_WHITESPACE:
        writtenAt = offsetof(GumboNode, v) + offsetof(GumboText, original_text) + offsetof(GumboStringPiece, data);
        startAt = offsetof(GumboNode, v) + offsetof(GumboText, start_pos) + offsetof(GumboSourcePosition, offset);
        break;
      default:
        return kNoOffset;
    }
    const char* written = nullptr;
    unsigned start = 0;
    std::memcpy(&written, record + writtenAt, sizeof written);
    std::memcpy(&start, record + startAt, sizeof start);
    if (start >= input.size() || written != input.data() + start) return kNoOffset;
    return start;
  }
  void readNewest() {
    if (!newestNode) return;
    if (const size_t at = readAt(newestNode); at != kNoOffset && (furthest == kNoOffset || at > furthest)) furthest = at;
    newestNode = nullptr;
  }
};

// How many of libgumbo's blocks it takes between two looks at a stop (a large page takes millions).
constexpr uint32_t kAllocationsBetweenStopLooks = 1 << 14;

void* gumboAllocate(void* userdata, size_t size) {
  auto& run = *static_cast<GumboRun*>(userdata);
  if (run.stopAsked && ++run.sinceStopLook >= kAllocationsBetweenStopLooks) {
    run.sinceStopLook = 0;
    if ((*run.stopAsked)()) {
      // Leaves libgumbo as a spent budget does: every block it held is freed.
      run.stopped = true;
      run.allocator.fail();
    }
  }
  if (size != sizeof(GumboNode) || run.allocator.used < run.watchFrom) {
    if (void* block = run.allocator.allocateFast(size)) return block;
    return run.allocator.allocate(size);
  }
  run.readNewest();
  void* block = run.allocator.allocate(size);
  run.newestNode = block;
  return block;
}
void gumboRelease(void* userdata, void* block) {
  auto& run = *static_cast<GumboRun*>(userdata);
  if (block && block == run.newestNode) run.readNewest();
  if (!run.allocator.releaseFast(block)) run.allocator.release(block);
}

// Runs libgumbo; null when its memory ran out or it made more nodes and attributes than the
// allocator's count allows, and then every block it held has been freed. Nothing here has a
// destructor to skip when the allocator leaves through longjmp.
GumboOutput* runGumbo(GumboRun& run) {
  TidyBudgetAllocator& allocator = run.allocator;
  std::jmp_buf escape;
  allocator.escape = &escape;
  if (setjmp(escape) != 0) {
    allocator.escape = nullptr;
    allocator.releaseAll();
    return nullptr;
  }
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = gumboAllocate;
  options.deallocator = gumboRelease;
  options.userdata = &run;
  options.tab_stop = 1;
  options.max_errors = 100000;
  GumboOutput* out = gumbo_parse_with_options(&options, run.input.data(), run.input.size());
  allocator.escape = nullptr;
  return out;
}

// Names and values are mostly ASCII: those are widened directly, the rest go through Qt's decoder.
void widenUtf8(const char* data, size_t size, std::u16string& out) {
  out.resize(size);
  for (size_t k = 0; k < size; ++k) {
    const auto c = static_cast<unsigned char>(data[k]);
    if (c >= 0x80) {
      const QString s = QString::fromUtf8(data, static_cast<qsizetype>(size));
      out.assign(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
      return;
    }
    out[k] = c;
  }
}

std::u16string fromUtf8(const char* data, size_t size) {
  std::u16string out;
  widenUtf8(data, size, out);
  return out;
}

// The first names of every tree's table: the empty name of texts, then libgumbo's tag names, widened
// once, each at its tag's number plus one.
const std::vector<std::u16string_view>& fixedNames() {
  static const std::deque<std::u16string> widened = [] {
    std::deque<std::u16string> out;
    for (int t = 0; t <= GUMBO_TAG_UNKNOWN; ++t) {
      const char* name = gumbo_normalized_tagname(static_cast<GumboTag>(t));
      out.push_back(fromUtf8(name, std::strlen(name)));
    }
    return out;
  }();
  static const std::vector<std::u16string_view> names = [] {
    std::vector<std::u16string_view> out{std::u16string_view()};
    for (const std::u16string& name : widened) out.emplace_back(name);
    return out;
  }();
  return names;
}

uint32_t tagNameNumber(GumboTag tag) { return static_cast<uint32_t>(std::min<int>(tag, GUMBO_TAG_UNKNOWN)) + 1; }

// The tag name written at `offset` ("<name" or "</name"), in ASCII lower case.
std::u16string tagNameAt(const std::u16string& text, size_t offset) {
  size_t p = offset;
  if (p < text.size() && text[p] == u'<') ++p;
  if (p < text.size() && text[p] == u'/') ++p;
  const size_t from = p;
  while (p < text.size() && p - from < 64 && !isHtmlSpace(text[p]) && text[p] != u'/' && text[p] != u'>') ++p;
  return asciiLower(std::u16string_view(text).substr(from, p - from));
}

bool endTagNamed(const GumboStringPiece& endTag, const GumboStringPiece& startTag) {
  // Most end tags at once: "</name>" after "<name" and a blank, "/" or its ">", in the same case, with
  // a name of ASCII letters, digits and hyphens; libgumbo's reading of the two tags answers the rest.
  const size_t n = endTag.length > 3 ? endTag.length - 3 : 0;
  if (n > 0 && startTag.data && startTag.length >= n + 2 && endTag.data[1] == '/' && std::memcmp(endTag.data + 2, startTag.data + 1, n) == 0) {
    const char after = startTag.data[n + 1];
    bool plain = after == ' ' || after == '\t' || after == '\n' || after == '\f' || after == '\r' || after == '/' ||
                 (after == '>' && n + 2 == startTag.length);
    for (size_t k = 0; plain && k < n; ++k) {
      const char c = endTag.data[2 + k];
      plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    }
    if (plain) return true;
  }
  GumboStringPiece a = endTag;
  GumboStringPiece b = startTag;
  gumbo_tag_from_original_text(&a);
  gumbo_tag_from_original_text(&b);
  // libgumbo reads an end tag's name to its ">"; the name ends at a blank or "/" ("</b >", "</b/>").
  for (size_t k = 0; k < a.length; ++k) {
    const char c = a.data[k];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/') {
      a.length = k;
      break;
    }
  }
  return a.length == b.length && a.length > 0 && gumbo_string_equals_ignore_case(&a, &b);
}

const GumboVector* childrenOf(const GumboNode& node) {
  return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE ? &node.v.element.children : nullptr;
}

// Visits the nodes under the document in document order with their depth (the document's children
// at 0), and leaves each once its last descendant has been visited. What it holds follows the depth,
// not the number of nodes.
template <class Visit, class Leave>
void forEachNode(const GumboOutput& out, Visit&& visit, Leave&& leave) {
  struct Level {
    const GumboNode* parent;  // null for the document, which is never left
    const GumboVector* children;
    unsigned next;
  };
  std::vector<Level> levels{{nullptr, &out.document->v.document.children, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next >= level.children->length) {
      if (level.parent) leave(*level.parent);
      levels.pop_back();
      continue;
    }
    const auto* node = static_cast<const GumboNode*>(level.children->data[level.next++]);
    visit(*node, levels.size() - 1);
    if (const GumboVector* children = childrenOf(*node); children && children->length > 0) levels.push_back({node, children, 0});
    else leave(*node);
  }
}

// Gives back the blocks of one node of libgumbo's output (not those of its children), as libgumbo's own
// release would.
void releaseNode(TidyBudgetAllocator& allocator, const GumboNode& node) {
  switch (node.type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = node.v.element;
      for (unsigned k = 0; k < e.attributes.length; ++k) {
        auto* a = static_cast<GumboAttribute*>(e.attributes.data[k]);
        allocator.release(const_cast<char*>(a->name));
        allocator.release(const_cast<char*>(a->value));
        allocator.release(a);
      }
      allocator.release(e.attributes.data);
      allocator.release(e.children.data);
      break;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_COMMENT:
    case GUMBO_NODE_WHITESPACE:
      allocator.release(const_cast<char*>(node.v.text.text));
      break;
    default:
      return;  // the document, left to the allocator's release of everything
  }
  allocator.release(const_cast<GumboNode*>(&node));
}

class TreeBuilder {
 public:
  TreeBuilder(const std::u16string& text, const Utf8Text& utf8, HtmlTree& tree) : text_(text), utf8_(utf8), tree_(tree) {
    tree_.text = text;
    tree_.names = fixedNames();
    tree_.sharedNames = static_cast<uint32_t>(tree_.names.size());
  }

  // With `release`, each node of libgumbo's output is given back as soon as it and its descendants
  // have been read.
  void build(const GumboOutput& out, TidyBudgetAllocator* release) {
    const GumboDocument& doc = out.document->v.document;
    tree_.hasDoctype = doc.has_doctype;
    if (doc.name) tree_.doctypeName = fromUtf8(doc.name, std::strlen(doc.name));
    // The open path: each ancestor's index (-1 for one left out) and its last child so far. Memory
    // follows the depth, not the number of nodes.
    struct Open {
      int32_t index;
      int32_t lastChild;
    };
    std::vector<Open> path;
    forEachNode(out, [&](const GumboNode& node, size_t depth) {
      path.resize(depth);
      // The nearest ancestor kept: comments and white space have no children, so that is the parent.
      const int32_t parent = depth > 0 ? path[depth - 1].index : -1;
      const int32_t index = add(node, parent);
      if (index >= 0 && parent >= 0) {
        int32_t& last = path[depth - 1].lastChild;
        if (last < 0) tree_.nodes[static_cast<size_t>(parent)].firstChild = index;
        else tree_.nodes[static_cast<size_t>(last)].nextSibling = index;
        last = index;
      }
      path.push_back({index, -1});
    }, [&](const GumboNode& node) {
      if (release) releaseNode(*release, node);
    });
    readErrors(out);
  }

 private:
  int32_t add(const GumboNode& node, int32_t parent) {
    HtmlTreeNode n;
    n.parent = parent;
    switch (node.type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& e = node.v.element;
        n.kind = HtmlTreeNode::Kind::Element;
        n.space = e.tag_namespace == GUMBO_NAMESPACE_SVG      ? HtmlTreeNode::Space::Svg
                  : e.tag_namespace == GUMBO_NAMESPACE_MATHML ? HtmlTreeNode::Space::MathMl
                                                              : HtmlTreeNode::Space::Html;
        n.written = e.original_tag.length > 0 && !(node.parse_flags & GUMBO_INSERTION_BY_PARSER);
        n.fromEndTag = node.parse_flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG;
        n.selfClosingSyntax = e.original_tag.length >= 2 && e.original_tag.data[e.original_tag.length - 2] == '/' &&
                              e.original_tag.data[e.original_tag.length - 1] == '>';
        if (e.tag != GUMBO_TAG_UNKNOWN && n.space == HtmlTreeNode::Space::Html) {
          n.name = tagNameNumber(e.tag);
        } else if (e.original_tag.length > 0) {
          GumboStringPiece piece = e.original_tag;
          gumbo_tag_from_original_text(&piece);
          n.name = intern(piece.data, piece.length, true);
        } else {
          n.name = tagNameNumber(e.tag);
        }
        // libgumbo records no end tag for a form its "</form>" closes out of order, nor marks it as closed
        // implicitly: an element neither marked nor given an end tag was closed by its own end tag.
        const bool unmarked = !(node.parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) && e.original_end_tag.length == 0;
        n.closedByEndTag = (e.original_end_tag.length > 0 && endTagNamed(e.original_end_tag, e.original_tag)) ||
                           (n.space != HtmlTreeNode::Space::Html && n.selfClosingSyntax) || (n.written && unmarked);
        n.start_ = treeplace::pack(utf8_.unitOf(e.start_pos.offset));
        size_t closedAt = e.end_pos.offset > 0 || e.original_end_tag.length > 0 ? utf8_.unitOf(e.end_pos.offset) : kNoOffset;
        // An element the end of the text closed keeps a stale position of libgumbo's; one a tag closed
        // has that tag's position.
        if (!n.closedByEndTag && closedAt != kNoOffset && (closedAt >= text_.size() || text_[closedAt] != u'<'))
          closedAt = text_.size();
        n.closedAt_ = treeplace::pack(closedAt);
        if (n.written) {
          n.firstAttribute = static_cast<uint32_t>(tree_.attributes.size());
          n.attributeCount = e.attributes.length;
          for (unsigned k = 0; k < e.attributes.length; ++k) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
            HtmlTreeAttribute attribute;
            attribute.name = intern(a->name, std::strlen(a->name), false);
            const size_t nameStart = utf8_.unitOf(a->name_start.offset);
            const bool written = a->original_value.length > 0;
            const size_t valueStart = written ? utf8_.unitOf(a->value_start.offset) : nameStart;
            attribute.nameStart_ = treeplace::pack(nameStart);
            attribute.valueStart_ = treeplace::pack(valueStart);
            placeValue(a->value, valueStart, written, attribute);
            tree_.attributes.push_back(attribute);
          }
        }
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
        n.kind = HtmlTreeNode::Kind::Text;
        n.written = true;
        n.start_ = treeplace::pack(utf8_.unitOf(node.v.text.start_pos.offset));
        break;
      default:
        return -1;  // comments, white space between elements and the document itself
    }
    tree_.nodes.push_back(n);
    return static_cast<int32_t>(tree_.nodes.size() - 1);
  }

  // The number of a name (UTF-8 as libgumbo keeps it; in ASCII lower case when `lower`), each name
  // widened and held once by the tree. Found by its bytes, so a name seen before costs no widening.
  uint32_t intern(const char* data, size_t size, bool lower) {
    std::string_view key(data, size);
    if (lower && std::any_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      lowered_.assign(data, size);
      for (char& c : lowered_)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      key = lowered_;
    }
    // A page repeats a few names: most are found in a small cache by their length and their first
    // and last bytes, compared whole, without hashing.
    Cached& cached = cache_[key.empty() ? 0 : (key.size() * 31 + static_cast<unsigned char>(key.front()) * 7 + static_cast<unsigned char>(key.back())) % cache_.size()];
    if (cached.name && *cached.name == key) return cached.number;
    auto it = numbers_.find(key);
    if (it == numbers_.end()) {
      const auto number = static_cast<uint32_t>(tree_.names.size());
      tree_.names.emplace_back(tree_.ownNames.emplace_back(fromUtf8(key.data(), key.size())));
      it = numbers_.emplace(std::string(key), number).first;
    }
    cached = {&it->first, it->second};
    return it->second;
  }

  // Places a decoded value (UTF-8, NUL-ended): in the text where the value is written as it reads
  // (no character reference, nothing the parser changed), else in the tree's copies. An ASCII value is
  // compared with the text byte by byte; any other is widened first.
  void placeValue(const char* value, size_t valueStart, bool written, HtmlTreeAttribute& attribute) {
    const size_t size = std::strlen(value);
    if (size == 0) return;
    const size_t from = written && valueStart < text_.size() ? valueStart + (text_[valueStart] == u'"' || text_[valueStart] == u'\'') : kNoOffset;
    size_t k = 0;
    if (from != kNoOffset) {
      const size_t room = text_.size() - from;
      const char16_t* t = text_.data() + from;
      while (k < size && k < room && static_cast<unsigned char>(value[k]) < 0x80 && t[k] == static_cast<unsigned char>(value[k])) ++k;
      if (k == size) {
        attribute.valueAt = static_cast<uint32_t>(from);
        attribute.valueLength = static_cast<uint32_t>(size);
        return;
      }
    }
    widenUtf8(value, size, scratch_);
    if (from != kNoOffset && static_cast<unsigned char>(value[k]) >= 0x80) {
      if (text_.compare(from, scratch_.size(), scratch_) == 0) {
        attribute.valueAt = static_cast<uint32_t>(from);
        attribute.valueLength = static_cast<uint32_t>(scratch_.size());
        return;
      }
      // libgumbo hands out U+FFFD for a control character or noncharacter the text holds: such a value
      // is the text as written, which the checks judge (a URL must not hold a control character).
      if (const size_t length = writtenWithReplacements(from); length != kNoOffset) {
        attribute.valueAt = static_cast<uint32_t>(from);
        attribute.valueLength = static_cast<uint32_t>(length);
        return;
      }
    }
    if (from != kNoOffset) restoreForbiddenCodePoints(from);
    attribute.valueAt = static_cast<uint32_t>(tree_.copies.size()) | HtmlTreeAttribute::kCopied;
    attribute.valueLength = static_cast<uint32_t>(scratch_.size());
    tree_.copies += scratch_;
  }

  // A value with character references whose text also holds a control character or noncharacter:
  // libgumbo hands out U+FFFD for that character, but the checks judge the value as written (a URL
  // must not hold a control character). The value as written from `from` is decoded here; when it
  // agrees with scratch_ but for such characters where scratch_ has U+FFFD, it takes its place.
  void restoreForbiddenCodePoints(size_t from) {
    if (scratch_.find(u'\uFFFD') == std::u16string::npos) return;
    const char16_t quote = from > 0 && (text_[from - 1] == u'"' || text_[from - 1] == u'\'') ? text_[from - 1] : 0;
    size_t end = from;
    if (quote) {
      end = text_.find(quote, from);
      if (end == std::u16string::npos) return;
    } else {
      while (end < text_.size() && text_[end] != u'>' && text_[end] != u' ' && text_[end] != u'\t' && text_[end] != u'\n' &&
             text_[end] != u'\f' && text_[end] != u'\r')
        ++end;
    }
    const std::u16string written = decodeCharacterReferences(std::u16string_view(text_).substr(from, end - from), true);
    if (written.size() != scratch_.size()) return;
    for (size_t k = 0; k < written.size(); ++k)
      if (written[k] != scratch_[k] && (scratch_[k] != 0xFFFD || forbiddenCodePointAt(written, k) == 0)) return;
    scratch_ = written;
  }

  // The length in the text from `from` of the value in scratch_ when it differs from the text only
  // where libgumbo replaced a code point it does not pass on; else kNoOffset.
  size_t writtenWithReplacements(size_t from) const {
    size_t j = from;
    for (const char16_t c : scratch_) {
      if (j >= text_.size()) return kNoOffset;
      if (text_[j] == c) {
        ++j;
        continue;
      }
      if (c != 0xFFFD) return kNoOffset;
      const size_t units = forbiddenCodePointAt(text_, j);
      if (units == 0) return kNoOffset;
      j += units;
    }
    return j - from;
  }

  void readErrors(const GumboOutput& out) {
    using K = HtmlParseError::Kind;
    for (unsigned k = 0; k < out.errors.length; ++k) {
      const auto* e = static_cast<const GumboErrorHead*>(out.errors.data[k]);
      HtmlParseError error;
      error.offset = utf8_.unitOf(e->position.offset);
      switch (e->type) {
        case kNumericNoDigits: error.kind = K::NumericReferenceWithoutDigits; break;
        case kNumericWithoutSemicolon: error.kind = K::NumericReferenceWithoutSemicolon; break;
        case kNumericInvalid: error.kind = K::BadNumericReference; break;
        case kNamedWithoutSemicolon: error.kind = K::NamedReferenceWithoutSemicolon; break;
        case kNamedInvalid: error.kind = K::UnknownNamedReference; break;
        case kTagStartsWithQuestion: error.kind = K::ProcessingInstruction; break;
        case kTagInvalid: error.kind = K::BadCharacterAfterLessThan; break;
        case kCloseTagEmpty: error.kind = K::EmptyEndTag; break;
        case kCloseTagInvalid: error.kind = K::BadEndTag; break;
        case kTagEof: case kCloseTagEof: case kAttrNameEof: case kAttrDoubleQuoteEof: case kAttrSingleQuoteEof:
        case kAttrUnquotedEof: case kAttrAfterEof: case kSolidusEof:
          error.kind = K::EndOfFileInTag;
          break;
        case kScriptEof: error.kind = K::EndOfFileInScript; break;
        case kAttrNameInvalid: error.kind = K::BadAttributeName; break;
        case kAttrUnquotedRightBracket: error.kind = K::MissingAttributeValue; break;
        case kAttrUnquotedEquals: error.kind = K::QuoteInUnquotedValue; break;
        case kAttrAfterInvalid: error.kind = K::NoSpaceBetweenAttributes; break;
        case kDuplicateAttr: error.kind = K::DuplicateAttribute; break;
        case kSolidusInvalid: error.kind = K::StraySolidus; break;
        case kDashesOrDoctype: error.kind = K::BogusComment; break;
        case kCommentEof: case kCommentEndBangEof: error.kind = K::EndOfFileInComment; break;
        case kUtf8Invalid:
          // The text is encoded here, so this is a code point the HTML syntax forbids.
          if (forbiddenCodePointAt(text_, error.offset) == 0) continue;
          error.kind = K::ForbiddenCodePoint;
          break;
        case kDoctypeEof: case kDoctypeInvalid: case kDoctypeSpace: case kDoctypeRightBracket:
        case kDoctypeSpaceOrRightBracket: case kDoctypeEnd:
          error.kind = K::BadDoctype;
          break;
        case kParser:
          if (e->tokenType == kTokenEndTag) {
            error.kind = K::UnexpectedEndTag;
            error.name = tagNameAt(text_, error.offset);
          } else if (e->tokenType == kTokenStartTag) {
            error.kind = K::UnexpectedStartTag;
            error.name = tagNameAt(text_, error.offset);
          } else if (e->tokenType == kTokenCharacter) {
            error.kind = K::UnexpectedText;
          } else if (e->tokenType == kTokenEof) {
            error.kind = K::EndOfFileWithOpenElements;
          } else {
            continue;
          }
          break;
        default:
          // truncated UTF-8 cannot occur (the text is encoded here); "--" inside a comment is no longer an
          // error; libgumbo's reports of "/>" are left to the checks, which know the element
          continue;
      }
      tree_.errors.push_back(std::move(error));
    }
  }

  struct ByteHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
  };
  const std::u16string& text_;
  const Utf8Text& utf8_;
  HtmlTree& tree_;
  std::unordered_map<std::string, uint32_t, ByteHash, std::equal_to<>> numbers_;  // the names held, by their bytes
  struct Cached {
    const std::string* name = nullptr;  // a key of numbers_, which keeps its place
    uint32_t number = 0;
  };
  std::array<Cached, 128> cache_{};
  std::string lowered_;     // a tag name in lower case, before it is found
  std::u16string scratch_;  // a value widened, before it is compared or kept
};

}  // namespace

HtmlTree parseHtmlTree(const SourceText& source, size_t memoryBudget, HtmlTreeSizes expected, size_t giveBackFrom,
                       const std::function<bool()>& stopAsked) {
  HtmlTree tree;
  // The tree keeps places in 31 bits; the engine never checks a text anywhere near that long.
  if (source.text().size() >= HtmlTreeAttribute::kCopied) {
    tree.outOfMemory = true;
    return tree;
  }
  // A file's text taken as it was read has its own UTF-8 at hand: libgumbo reads that, not a copy.
  const Utf8Text utf8 = source.utf8() ? Utf8Text(*source.utf8()) : Utf8Text(source.text());
#ifndef NDEBUG
  // The two are the same bytes, or positions in the tree would be wrong: the checks' builds prove it.
  if (source.utf8() && !utf8.sameAs(Utf8Text(source.text()))) std::abort();
#endif
  TidyBudgetAllocator allocator(parserMemoryLimit(utf8.bytes().size(), memoryBudget));
  // A tree is refused only when it would not fit in the memory the parser may hold of this text: a page
  // whose formatting elements are rebuilt in every paragraph is checked as long as they fit. The nodes
  // (elements, texts, comments) and attributes libgumbo makes are counted against the most records that
  // memory holds, a count reached no sooner than the memory itself runs out.
  allocator.countedSizes[0] = sizeof(GumboNode);
  allocator.countedSizes[1] = sizeof(GumboAttribute);
  allocator.countLimit = allocator.budget / std::min(sizeof(GumboNode), sizeof(GumboAttribute));
  GumboRun run{allocator, utf8.bytes()};
  if (stopAsked) run.stopAsked = &stopAsked;
  GumboOutput* out = runGumbo(run);
  if (!out && run.stopped) return tree;
  if (!out) {
    // Past the memory this text allows: refused; past the engine's whole budget: out of memory.
    if (allocator.budget < memoryBudget) {
      tree.madeTooMany = true;
      tree.madeLimit = allocator.countLimit;
      tree.heldLimit = allocator.budget;  // the count is the memory's, whichever of the two stopped it
      if (run.furthest != kNoOffset) tree.madeTooManyAt = utf8.unitOf(run.furthest);
    } else {
      tree.outOfMemory = true;
    }
    return tree;
  }
  tree.nodes.reserve(expected.nodes);
  tree.attributes.reserve(expected.attributes);
  // A large output is given back as the tree is built; a small one is freed whole at the end, where
  // the system allocator keeps its memory for the next run's.
  const bool drain = allocator.heldBytes() >= giveBackFrom;
  if (drain) allocator.startDraining();
  TreeBuilder(source.text(), utf8, tree).build(*out, drain ? &allocator : nullptr);
  allocator.releaseAll();  // the rest at once
  return tree;
}

}  // namespace qelengine
