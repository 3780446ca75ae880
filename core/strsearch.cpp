#include "core/strsearch.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "core/charclass.h"
#include "core/smallstrw.h"
#include "core/strops.h"

namespace {

enum class Rule { withCase, U, L, C };

bool matchAt(const char16_t* at, const char16_t* what, size_t n, Rule rule) {
  switch (rule) {
    case Rule::withCase:
      return at[0] == what[0] && std::memcmp(at, what, n * sizeof(char16_t)) == 0;
    case Rule::U:
      return firstUnitMatchesU(at[0], what[0]) && compareNoCaseN(at, what, n) == 0;
    case Rule::L:
      return firstUnitMatchesL(at[0], what[0]) && compareNoCaseN(at, what, n) == 0;
    case Rule::C:
      return compareNoCaseN(at, what, n) == 0;
  }
  return false;
}

// First match of n units of what in text[0..textLen) at or after start, or -1.
int searchIn(const char16_t* text, size_t textLen, size_t start, const char16_t* what, size_t n, Rule rule) {
  if (n == 0 || n > textLen) return -1;
  for (size_t i = start; i + n <= textLen; ++i)
    if (matchAt(text + i, what, n, rule)) return static_cast<int>(i);
  return -1;
}

// Clamps a start position to the text: negative reads as 0; *beyond is set when it lies past
// the terminator. Only the units up to the start are read.
size_t clampStart(const char16_t* text, int start, bool* beyond) {
  *beyond = false;
  if (start <= 0) return 0;
  for (int i = 0; i < start; ++i) {
    if (text[i] == 0) {
      *beyond = true;
      return static_cast<size_t>(i);
    }
  }
  return static_cast<size_t>(start);
}

// Search from a (clamped) start position over n units of what (n <= 0: all of it).
int searchFrom(const char16_t* text, const char16_t* what, int start, int n, Rule rule) {
  if (!text || !what || !what[0]) return -1;
  bool beyond;
  size_t from = clampStart(text, start, &beyond);
  if (beyond) return -1;
  size_t whatLen = qzStrLen(what);
  if (n > 0 && static_cast<size_t>(n) < whatLen) whatLen = static_cast<size_t>(n);
  return searchIn(text, qzStrLen(text), from, what, whatLen, rule);
}

// Iterates a list of texts ended by an empty text or a null pointer.
template <class F>
int forEachListItem(const char16_t* const* list, F f) {
  if (!list) return -1;
  for (int i = 0; list[i] && list[i][0]; ++i)
    if (f(list[i])) return i;
  return -1;
}

bool endsWithRuleC(const char16_t* text, size_t textLen, const char16_t* suffix) {
  size_t n = qzStrLen(suffix);
  return n <= textLen && compareNoCaseN(text + textLen - n, suffix, n) == 0;
}

}  // namespace

// ---- Finding -------------------------------------------------------------------------------

int findNoCase(const char16_t* text, const char16_t* what) {
  return searchFrom(text, what, 0, 0, Rule::U);
}

int findNoCaseFrom(const char16_t* text, const char16_t* what, int start, int n) {
  return searchFrom(text, what, start, n, Rule::U);
}

int findNoCaseStr(const char16_t* text, const StrStoreW& what, int start) {
  if (!what.buffer) return -1;
  return searchFrom(text, what.buffer, start, 0, Rule::U);
}

int findFrom(const char16_t* text, const char16_t* what, int start, int n) {
  return searchFrom(text, what, start, n, Rule::withCase);
}

int findTextEx(const char16_t* text, const char16_t* what, int flags) {
  if (!text || !what || !what[0]) return -1;
  size_t textLen = qzStrLen(text);
  size_t whatLen = qzStrLen(what);
  if (whatLen > textLen) return -1;
  bool noCase = (flags & 4) != 0;
  if (flags & 2) {
    size_t at = textLen - whatLen;
    return matchAt(text + at, what, whatLen, noCase ? Rule::C : Rule::withCase) ? static_cast<int>(at) : -1;
  }
  return searchIn(text, textLen, 0, what, whatLen, noCase ? Rule::L : Rule::withCase);
}

int StrStoreW::findEx(const char16_t* what, int flags) const {
  if (!buffer) return -1;
  return findTextEx(buffer, what, flags);
}

int findNoCaseA(const char* text, const char* what) {
  if (!text || !what || !what[0]) return -1;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  size_t textLen = std::strlen(text);
  size_t whatLen = std::strlen(what);
  for (size_t i = 0; i + whatLen <= textLen; ++i) {
    size_t k = 0;
    while (k < whatLen && lower(text[i + k]) == lower(what[k])) ++k;
    if (k == whatLen) return static_cast<int>(i);
  }
  return -1;
}

const char16_t* findChar(const char16_t* text, char16_t ch) {
  if (!text || ch == 0) return nullptr;
  for (; *text; ++text)
    if (*text == ch) return text;
  return nullptr;
}

int findCharFrom(const char16_t* text, char16_t ch, int start) {
  if (!text || ch == 0) return -1;
  bool beyond;
  size_t from = clampStart(text, start, &beyond);
  if (beyond) return -1;
  const char16_t* p = findChar(text + from, ch);
  return p ? static_cast<int>(p - text) : -1;
}

const char16_t* findLastChar(const char16_t* text, char16_t ch) {
  if (!text || ch == 0) return nullptr;
  for (const char16_t* p = text + qzStrLen(text); p-- > text;)
    if (*p == ch) return p;
  return nullptr;
}

// ---- Counting ------------------------------------------------------------------------------

int countChar(const char16_t* text, char16_t ch) {
  if (!text || ch == 0) return 0;
  int n = 0;
  for (; *text; ++text)
    if (*text == ch) ++n;
  return n;
}

int countWords(const char16_t* text) {
  if (!text) return 0;
  int words = 0;
  bool inWord = false;
  for (; *text; ++text) {
    bool white = isSystemWhiteSpace(*text);
    if (!white && !inWord) ++words;
    inWord = !white;
  }
  return words;
}

// ---- Ends, starts and lists ----------------------------------------------------------------

int StrStoreW::endsWith(const char16_t* suffix) const {
  if (!suffix) return 0;
  size_t n = qzStrLen(suffix);
  if (n > length) return 0;
  return std::memcmp(c_str() + length - n, suffix, n * sizeof(char16_t)) == 0 ? 1 : 0;
}

int StrStoreW::endsWithNoCase(const char16_t* suffix) const {
  if (!suffix) return 0;
  return endsWithRuleC(c_str(), length, suffix) ? 1 : 0;
}

int endsWithNoCase(const char16_t* text, const char16_t* suffix) {
  if (!text || !suffix) return 0;
  return endsWithRuleC(text, qzStrLen(text), suffix) ? 1 : 0;
}

int endsWithAnyNoCase(const char16_t* text, const char16_t* const* suffixes, int* index) {
  if (index) *index = -1;
  if (!text) return 0;
  size_t textLen = qzStrLen(text);
  int at = forEachListItem(suffixes, [&](const char16_t* s) { return endsWithRuleC(text, textLen, s); });
  if (at < 0) return 0;
  if (index) *index = at;
  return 1;
}

int startsWithAnyNoCase(const char16_t* text, const char16_t* const* prefixes) {
  if (!text) return 0;
  return forEachListItem(prefixes,
                         [&](const char16_t* p) { return compareNoCaseN(text, p, qzStrLen(p)) == 0; }) >= 0
             ? 1
             : 0;
}

int isInListNoCase(const char16_t* text, const char16_t* const* list) {
  if (!text) return 0;
  return forEachListItem(list, [&](const char16_t* item) { return compareNoCase(text, item) == 0; }) >= 0 ? 1
                                                                                                          : 0;
}

int StrStoreW::isOneOf(const char16_t* const* list) const {
  return isInListNoCase(buffer, list);
}

int StrStoreW::findInCommaList(const char16_t* list, int flags) const {
  if (!(flags & 1) || length == 0 || !list) return -1;
  StrStoreW bracketedList(0, size_t(256));
  bracketedList.append(u",");
  bracketedList.append(list);
  bracketedList.append(u",");
  SmallStrW item;
  item.append(u",", 1);
  item.append(buffer, length);
  item.append(u",", 1);
  return searchIn(bracketedList.c_str(), bracketedList.length, 0, item.c_str(), item.length(), Rule::U);
}

int containsWordNoCase(const char16_t* text, const char16_t* word) {
  if (!text || !word || !word[0]) return 0;
  size_t textLen = qzStrLen(text);
  size_t wordLen = qzStrLen(word);
  int first = searchIn(text, textLen, 0, word, wordLen, Rule::U);
  if (first < 0) return 0;
  auto boundary = [&](size_t at, bool (*isMark)(char16_t)) {
    bool before = at == 0 || isMark(text[at - 1]);
    bool after = at + wordLen == textLen || isMark(text[at + wordLen]);
    return before && after;
  };
  if (boundary(static_cast<size_t>(first), isSystemWhiteSpace)) return 1;
  auto isQuote = [](char16_t c) { return c == u'"'; };
  for (int at = first; at >= 0;
       at = searchIn(text, textLen, static_cast<size_t>(at) + wordLen, word, wordLen, Rule::U))
    if (boundary(static_cast<size_t>(at), isQuote)) return 1;
  return 0;
}

// ---- Wildcard patterns ---------------------------------------------------------------------

bool StrStoreW::matchesEx(const char16_t* pattern, int patternLength, int flags) const {
  const char16_t* t = c_str();
  size_t textLen = length;
  size_t patLen = qzStrLen(pattern);
  if (patternLength > 0 && static_cast<size_t>(patternLength) < patLen)
    patLen = static_cast<size_t>(patternLength);
  if (patLen == 0) return textLen == 0;
  bool withCase = (flags & 1) != 0;
  bool lead = pattern[0] == u'*';
  bool trail = pattern[patLen - 1] == u'*';
  if (lead || trail) {
    if (patLen == 1) return true;
    const char16_t* core = pattern + (lead ? 1 : 0);
    size_t coreLen = patLen - (lead ? 1 : 0) - (trail ? 1 : 0);
    if (coreLen == 0) return true;
    if (coreLen > textLen) return false;
    Rule rule = withCase ? Rule::withCase : Rule::C;
    if (lead && trail) return searchIn(t, textLen, 0, core, coreLen, rule) >= 0;
    if (trail) return matchAt(t, core, coreLen, rule);
    return matchAt(t + textLen - coreLen, core, coreLen, rule);
  }
  if (flags & 2) {
    if (textLen != patLen) return false;
    return matchAt(t, pattern, patLen, withCase ? Rule::withCase : Rule::C);
  }
  return searchIn(t, textLen, 0, pattern, patLen, withCase ? Rule::withCase : Rule::U) >= 0;
}

// ---- Regular expressions -------------------------------------------------------------------

namespace {

// Beside the shared match limits, one regexMatch call has a callout budget that bounds the whole
// search (PCRE2's match limit applies to each start position separately, so a long text could multiply it). It grows
// with the text, so that an ordinary pattern, which does a small amount of work per character,
// finds what is there in a text of any length, while a pattern that backtracks without end still
// stops after a time proportional to the text.
constexpr uint64_t kCalloutBudget = 20'000'000;
constexpr uint64_t kCalloutsPerUnit = 16;

// A search over at most kJitMaxSpan units first runs the pattern's machine-code form without
// callouts: it rules out in one pass the starts that an earlier start already showed cannot match,
// so an ordinary pattern over a long word ("[a-z]+\d", ".+\d" over 10,000 letters) answers in
// well under a millisecond where the counted form does some 10^8 steps. That form counts only its
// backtracking against its match limit, and each start or backtrack may read the rest of the
// text, so its work stays below (span + limit) * span: with the span at most 2^14 and the limit
// kJitScanBound / span, below 2^29 character reads. A pattern that needs more falls back to the
// counted form and its limits. All first passes over one text together get kJitTimePerText of the
// clock; after that the text's searches use the counted form only.
constexpr uint64_t kJitMaxSpan = uint64_t(1) << 14;
constexpr uint64_t kJitScanBound = uint64_t(1) << 28;
constexpr std::chrono::milliseconds kJitTimePerText{500};

// A search that the linear-time pass would answer first tries the machine-code form forward from
// its start over a stretch of the text cut off at the stretch's end, as a hard partial match, so
// that a match near the start is answered without reading the whole text. A complete match there
// is the one the whole text gives: every path the matcher tried ended before the cut (one that
// reached it would have given a partial match instead), and the matcher tries the same paths in the
// same order over the whole text. A partial match, no match, or a limit leaves the answer open: the
// stretch grows by kForwardGrowth up to kForwardMaxSpan, and then the linear pass decides. Each
// start may read to the cut and backtrack kForwardMatchLimit times, so a stretch costs at most
// span * (span + limit) steps, some 32 M at the longest: a few milliseconds, taken from the
// search's own clock, which the linear pass shares.
constexpr uint64_t kForwardFirstSpan = uint64_t(1) << 10;
constexpr uint64_t kForwardMaxSpan = uint64_t(1) << 12;
constexpr uint64_t kForwardGrowth = 4;
constexpr uint32_t kForwardMatchLimit = 4096;

struct CodeDeleter {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};

// What the callout of one search keeps: the budget it draws on, how far the search has scanned
// and when its time is up.
struct CalloutState {
  uint64_t* left;
  const std::atomic<bool>* cancel;
  std::chrono::steady_clock::time_point deadline;
  uint64_t scanAllowance;  // characters scanned before the time limit holds
  size_t lastPosition;
  size_t attemptStart;  // where the current match attempt began
  uint64_t scanned = 0;
  uint64_t sinceClock = 0;
};

// Between two callouts a search may scan a run of characters in one step (a repeat over a long
// run of "a"), so the characters scanned are counted as the distance the position moved. The
// clock is read once per kScanPerClockRead of them.
constexpr uint64_t kScanPerClockRead = 4096;
// Whatever the length of the text, a search scans this much before its time limit holds: every
// start of an ordinary pattern over a long word scans the rest of the word, which for a word of
// 10,000 letters comes to some 10^8 characters, and that word gets its real answer however busy
// the machine (the time limit alone would make the answer depend on the load).
constexpr uint64_t kScanBeforeClock = uint64_t(1) << 28;

int countCallout(pcre2_callout_block* block, void* data) {
  auto* state = static_cast<CalloutState*>(data);
  if (*state->left == 0) return PCRE2_ERROR_CALLOUT;
  --*state->left;
  if (state->cancel && (*state->left % kScanPerClockRead) == 0 && state->cancel->load(std::memory_order_relaxed))
    return PCRE2_ERROR_CALLOUT;
  state->attemptStart = block->start_match;
  const size_t position = block->current_position;
  const uint64_t moved =
      1 + (position > state->lastPosition ? position - state->lastPosition : state->lastPosition - position);
  state->lastPosition = position;
  state->scanned += moved;
  state->sinceClock += moved;
  if (state->scanned > state->scanAllowance && state->sinceClock >= kScanPerClockRead) {
    state->sinceClock = 0;
    if (std::chrono::steady_clock::now() >= state->deadline) return PCRE2_ERROR_CALLOUT;
  }
  return 0;
}

bool isHighSurrogateUnit(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogateUnit(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isAsciiDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether the pattern may use a construct whose work PCRE2's match limit does not count, or that
// compares against text matched earlier: lookarounds, backreferences, recursion, conditions and
// verbs. The reading is coarse (text inside a class or quoted with \Q may give a false yes), which
// only sends a pattern to the slower clocked form.
bool mayNeedClock(std::u16string_view p) {
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == u'\\') {
      if (i + 1 < n && (isAsciiDigitUnit(p[i + 1]) || p[i + 1] == u'g' || p[i + 1] == u'k') && p[i + 1] != u'0')
        return true;
      ++i;
      continue;
    }
    if (p[i] != u'(' || i + 1 >= n) continue;
    if (p[i + 1] == u'*') return true;
    if (p[i + 1] != u'?' || i + 2 >= n) continue;
    const char16_t k = p[i + 2];
    const char16_t after = i + 3 < n ? p[i + 3] : 0;
    if (k == u'=' || k == u'!' || k == u'(' || k == u'R' || k == u'&' || k == u'+' || isAsciiDigitUnit(k)) return true;
    if (k == u'-' && isAsciiDigitUnit(after)) return true;
    if (k == u'<' && (after == u'=' || after == u'!')) return true;
    if (k == u'P' && (after == u'=' || after == u'>')) return true;
  }
  return false;
}

// What "$" (and \Z) without multi-line becomes in the reversed pattern: the end of the text, or
// just before a line break that ends it.
constexpr const char16_t* kTextEndReversed = u"(?:\\A|(?<=\\A\\n))";

// Writes a pattern backwards, so that the reversed pattern matches the reversed text of exactly
// the texts the pattern matches: items of a sequence in the opposite order, each group reversed
// inside, "^" and "$" exchanged. Only a plain subset is read; anything else (backreferences,
// lookarounds, atomic groups, possessive repeats, recursion, verbs, \K, \G, \R, \X, option
// settings that run to the end of a group) makes the pattern unreadable here, and it is searched
// the ordinary way. Under multi-line the reversed pattern is compiled with PCRE2_ALT_CIRCUMFLEX,
// so that its "^" also holds after a line break that ends the text, as the "$" it stands for does.
class PatternReverser {
 public:
  PatternReverser(std::u16string_view pattern, bool multiLine) : p_(pattern), multiLine_(multiLine) {}

  bool reverse(std::u16string* out) {
    std::u16string r;
    // Options set at the very start hold for the whole pattern, and so at the start of its reverse.
    if (p_.substr(0, 2) == u"(?") {
      size_t m = 2;
      while (m < p_.size() && std::u16string_view(u"isnUJ-").find(p_[m]) != npos) ++m;
      if (m > 2 && m < p_.size() && p_[m] == u')') {
        i_ = m + 1;
        r.assign(p_.substr(0, i_));
      }
    }
    if (!alternation(r, 0) || i_ != p_.size()) return false;
    *out = std::move(r);
    return true;
  }

 private:
  static constexpr int kMaxNesting = 200;
  static constexpr size_t npos = std::u16string_view::npos;

  bool alternation(std::u16string& out, int depth) {
    if (depth > kMaxNesting) return false;
    for (;;) {
      std::vector<std::u16string> items;
      while (i_ < p_.size() && p_[i_] != u'|' && p_[i_] != u')') {
        std::u16string item;
        if (!atom(item, depth) || !quantifier(item)) return false;
        items.push_back(std::move(item));
      }
      for (auto it = items.rbegin(); it != items.rend(); ++it) out += *it;
      if (i_ >= p_.size() || p_[i_] != u'|') return true;
      out += u'|';
      ++i_;
    }
  }

  bool atom(std::u16string& out, int depth) {
    const char16_t c = p_[i_];
    switch (c) {
      case u'(':
        return group(out, depth);
      case u'[':
        return charClass(out);
      case u'\\':
        return escape(out);
      case u'^':
        ++i_;
        out += multiLine_ ? u"$" : u"\\z";
        return true;
      case u'$':
        ++i_;
        out += multiLine_ ? u"^" : kTextEndReversed;
        return true;
      case u'*':
      case u'+':
      case u'?':
      case u'{':
        return false;
      default:
        out += c;
        ++i_;
        if (isHighSurrogateUnit(c) && i_ < p_.size() && isLowSurrogateUnit(p_[i_])) out += p_[i_++];
        return true;
    }
  }

  bool group(std::u16string& out, int depth) {
    size_t j = i_ + 1;
    if (j < p_.size() && p_[j] == u'?') {
      ++j;
      if (j >= p_.size()) return false;
      const char16_t k = p_[j];
      if (k == u':') {
        ++j;
      } else if (k == u'<' || k == u'\'' || (k == u'P' && j + 1 < p_.size() && p_[j + 1] == u'<')) {
        const char16_t close = k == u'\'' ? u'\'' : u'>';
        const size_t nameStart = k == u'P' ? j + 2 : j + 1;
        const size_t end = p_.find(close, nameStart);
        if (end == npos || end == nameStart) return false;
        for (size_t m = nameStart; m < end; ++m) {
          const char16_t u = p_[m];
          if (!(u == u'_' || isAsciiDigitUnit(u) || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) return false;
        }
        j = end + 1;
      } else {
        // Options for the group alone, "(?i:...)". A setting that holds to the end of the enclosing
        // group would move with the reversal, and "m" and "x" change how the rest is read.
        size_t m = j;
        while (m < p_.size() && std::u16string_view(u"isnUJ-").find(p_[m]) != npos) ++m;
        if (m == j || m >= p_.size() || p_[m] != u':') return false;
        j = m + 1;
      }
    }
    const std::u16string_view open = p_.substr(i_, j - i_);
    i_ = j;
    std::u16string inner;
    if (!alternation(inner, depth + 1) || i_ >= p_.size() || p_[i_] != u')') return false;
    ++i_;
    out += open;
    out += inner;
    out += u')';
    return true;
  }

  // One character's escape, copied; the zero-width ones that depend on the direction exchanged.
  bool escape(std::u16string& out) {
    if (i_ + 1 >= p_.size()) return false;
    const char16_t n = p_[i_ + 1];
    size_t j = i_ + 2;
    switch (n) {
      case u'A':
        out += u"\\z";
        i_ = j;
        return true;
      case u'z':
        out += u"\\A";
        i_ = j;
        return true;
      case u'Z':
        out += kTextEndReversed;
        i_ = j;
        return true;
      case u'g':
      case u'k':
      case u'K':
      case u'G':
      case u'Q':
      case u'E':
      case u'R':
      case u'X':
      case u'C':
        return false;
      case u'0':
        while (j < p_.size() && j < i_ + 4 && p_[j] >= u'0' && p_[j] <= u'7') ++j;
        break;
      case u'x':
      case u'o':
      case u'N':
      case u'p':
      case u'P':
        if (j < p_.size() && p_[j] == u'{') {
          const size_t e = p_.find(u'}', j);
          if (e == npos) return false;
          j = e + 1;
        } else if (n == u'x') {
          while (j < p_.size() && j < i_ + 4 &&
                 (isAsciiDigitUnit(p_[j]) || (p_[j] >= u'a' && p_[j] <= u'f') || (p_[j] >= u'A' && p_[j] <= u'F')))
            ++j;
        } else if (n == u'p' || n == u'P') {
          if (j >= p_.size()) return false;
          ++j;
        } else if (n == u'o') {
          return false;
        }
        break;
      case u'c':
        if (j >= p_.size()) return false;
        ++j;
        break;
      default:
        if (isAsciiDigitUnit(n)) return false;  // a backreference
        if (isHighSurrogateUnit(n) && j < p_.size()) ++j;
        break;
    }
    out.append(p_.substr(i_, j - i_));
    i_ = j;
    return true;
  }

  // A class matches one character either way: copied as it stands.
  bool charClass(std::u16string& out) {
    size_t j = i_ + 1;
    if (j < p_.size() && p_[j] == u'^') ++j;
    if (j < p_.size() && p_[j] == u']') ++j;
    while (j < p_.size() && p_[j] != u']') {
      if (p_[j] == u'\\') {
        if (j + 1 >= p_.size()) return false;
        const char16_t n = p_[j + 1];
        if (n == u'Q' || n == u'E') return false;
        j += 2;
        if ((n == u'x' || n == u'o' || n == u'N' || n == u'p' || n == u'P') && j < p_.size() && p_[j] == u'{') {
          const size_t e = p_.find(u'}', j);
          if (e == npos) return false;
          j = e + 1;
        }
      } else if (p_[j] == u'[' && j + 1 < p_.size() && (p_[j + 1] == u':' || p_[j + 1] == u'.' || p_[j + 1] == u'=')) {
        if (p_[j + 1] != u':') return false;
        const size_t e = p_.find(u":]", j + 2);
        if (e == npos) return false;
        j = e + 2;
      } else {
        ++j;
      }
    }
    if (j >= p_.size()) return false;
    out.append(p_.substr(i_, j + 1 - i_));
    i_ = j + 1;
    return true;
  }

  // A repeat stays with its item. Lazy repeats find the same starts; possessive ones do not.
  bool quantifier(std::u16string& out) {
    if (i_ >= p_.size()) return true;
    const char16_t c = p_[i_];
    size_t j = i_;
    if (c == u'*' || c == u'+' || c == u'?') {
      ++j;
    } else if (c == u'{') {
      size_t m = j + 1;
      const size_t digitsFrom = m;
      while (m < p_.size() && isAsciiDigitUnit(p_[m])) ++m;
      if (m == digitsFrom) return false;  // a "{" that is no repeat reads as a literal in PCRE2
      if (m < p_.size() && p_[m] == u',') {
        ++m;
        while (m < p_.size() && isAsciiDigitUnit(p_[m])) ++m;
      }
      if (m >= p_.size() || p_[m] != u'}') return false;
      j = m + 1;
    } else {
      return true;
    }
    if (j < p_.size() && p_[j] == u'+') return false;
    if (j < p_.size() && p_[j] == u'?') ++j;
    out.append(p_.substr(i_, j - i_));
    i_ = j;
    return i_ >= p_.size() || (p_[i_] != u'*' && p_[i_] != u'+' && p_[i_] != u'?' && p_[i_] != u'{');
  }

  std::u16string_view p_;
  bool multiLine_;
  size_t i_ = 0;
};

// The text code point by code point from its end (a surrogate pair stays in its order); false for
// a text with a lone surrogate, which the reversal could join into a pair.
bool reverseText(const char16_t* t, size_t n, std::u16string& out) {
  out.resize(n);
  for (size_t i = 0; i < n;) {
    const char16_t c = t[i];
    if (isHighSurrogateUnit(c) && i + 1 < n && isLowSurrogateUnit(t[i + 1])) {
      out[n - i - 2] = c;
      out[n - i - 1] = t[i + 1];
      i += 2;
    } else if (isHighSurrogateUnit(c) || isLowSurrogateUnit(c)) {
      return false;
    } else {
      out[n - i - 1] = c;
      ++i;
    }
  }
  return true;
}

// What the backward pass keeps: its clock, read once per kScanPerClockRead characters, and the
// positions where a match starts, in descending order as the pass meets them.
struct StartScan {
  std::chrono::steady_clock::time_point deadline;
  size_t length;
  std::vector<uint32_t>* starts;
  const std::atomic<bool>* cancel;
  uint64_t calls = 0;
};

// Callout 1 runs once per character of the pass, callout 2 wherever the reversed pattern has
// matched: it records the start and abandons that path, so the pass goes on to the end of the text
// and no match is kept.
int startScanCallout(pcre2_callout_block* block, void* data) {
  auto* scan = static_cast<StartScan*>(data);
  if (block->callout_number == 2) {
    const auto at = uint32_t(scan->length - block->current_position);
    if (scan->starts->empty() || scan->starts->back() != at) scan->starts->push_back(at);
    return 1;
  }
  // As the counted form, the pass runs kScanBeforeClock steps before its clock holds, so that a
  // text of ordinary length gets its answer however busy the machine.
  if (++scan->calls % kScanPerClockRead != 0) return 0;
  if (scan->cancel && scan->cancel->load(std::memory_order_relaxed)) return PCRE2_ERROR_CALLOUT;
  if (scan->calls > kScanBeforeClock && std::chrono::steady_clock::now() >= scan->deadline) return PCRE2_ERROR_CALLOUT;
  return 0;
}

constexpr size_t kScanWorkspaceInts = 8192;
// The backward pass reads the whole text once, in time linear in its length (the patterns it takes
// cannot backtrack): besides the search's half second it is given this much per character, well
// above what it needs, so that a long text gets its answer on a busy or instrumented machine too.
constexpr std::chrono::nanoseconds kScanTimePerUnit{2000};

std::atomic<uint64_t> nextPatternId{1};

}  // namespace

// What the linear-time searches of one pattern know about one text: every position where a match
// starts, found by one backward pass.
struct RegexScanCache {
  uint64_t patternId = 0;
  const char16_t* text = nullptr;
  size_t length = 0;
  bool usable = false;
  std::vector<uint32_t> starts;  // ascending
};

RegexBudget::RegexBudget(size_t textLength)
    : left(std::max(kCalloutBudget, kCalloutsPerUnit * uint64_t(textLength))), jitTimeLeft(kJitTimePerText) {}

struct RegexPattern::Impl {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
  // The same pattern without callouts, compiled to machine code; null where that is not available.
  std::unique_ptr<pcre2_code, CodeDeleter> fast;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> fastContext;
  bool matched = false;
  bool validSubjects = false;  // compiled for subjects the caller has checked
  // Lookarounds or backreferences: their work escapes the match limit of the uncounted first pass.
  bool needsClock = true;
  // The reversed pattern behind any text, for the backward pass; null where the pattern is not
  // read that way.
  std::unique_ptr<pcre2_code, CodeDeleter> reversed;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> scanContext;
  uint64_t id = nextPatternId.fetch_add(1);
  uint32_t minLength = 0;  // the fewest units a match takes
  size_t stopPosition = 0;

  enum class Scan { done, limit, unusable };
  Scan scanStarts(RegexScanCache& cache, std::chrono::steady_clock::time_point deadline,
                  const std::atomic<bool>* cancel);
  RegexOutcome backtrack(PCRE2_SPTR subject, size_t length, size_t start, uint32_t matchOptions, RegexBudget& budget,
                         std::chrono::steady_clock::time_point deadline);
  RegexOutcome linear(const char16_t* text, size_t length, size_t start, uint32_t matchOptions, RegexBudget& budget,
                      std::chrono::steady_clock::time_point deadline, bool* used);
  // The forward stretches (see kForwardFirstSpan): true with the match when one answered.
  bool forward(PCRE2_SPTR subject, size_t length, size_t start, uint32_t matchOptions, RegexBudget& budget);
};

RegexPattern::RegexPattern(const StrStoreW& pattern, RegexOptions options) : impl_(std::make_unique<Impl>()) {
  // PCRE2 ignores PCRE2_NO_UTF_CHECK for a pattern compiled for invalid UTF, so a pattern meant
  // for checked subjects leaves that option out.
  impl_->validSubjects = (options & regexValidSubjects) != 0;
  uint32_t compileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_AUTO_CALLOUT;
  if (!impl_->validSubjects) compileOptions |= PCRE2_MATCH_INVALID_UTF;
  if (options & regexIgnoreCase) compileOptions |= PCRE2_CASELESS;
  if (options & regexMultiLine) compileOptions |= PCRE2_MULTILINE;
  if (options & regexExplicitCapture) compileOptions |= PCRE2_NO_AUTO_CAPTURE;
  if (options & regexSingleLine) compileOptions |= PCRE2_DOTALL;
  if (options & regexIgnorePatternSpace) compileOptions |= PCRE2_EXTENDED;

  int errorCode = 0;
  PCRE2_SIZE offset = 0;
  impl_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.length, compileOptions,
                                  &errorCode, &offset, nullptr));
  if (!impl_->code) {
    errorOffset_ = offset;
    PCRE2_UCHAR message[256];
    const int n = pcre2_get_error_message(errorCode, message, sizeof message / sizeof message[0]);
    if (n > 0) errorMessage_.assign(reinterpret_cast<const char16_t*>(message), size_t(n));
    return;
  }
  impl_->context.reset(pcre2_match_context_create(nullptr));
  impl_->data.reset(pcre2_match_data_create_from_pattern(impl_->code.get(), nullptr));
  if (!impl_->context || !impl_->data) throw EOutOfMemoryError(u"RegexPattern");
  pcre2_set_match_limit(impl_->context.get(), kRegexMatchLimit);
  pcre2_set_depth_limit(impl_->context.get(), kRegexDepthLimit);
  pcre2_set_heap_limit(impl_->context.get(), kRegexHeapLimitKiB);

  // The uncounted machine-code form; without it every search takes the counted form.
  std::unique_ptr<pcre2_code, CodeDeleter> fast(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()),
                                                              pattern.length, compileOptions & ~PCRE2_AUTO_CALLOUT,
                                                              &errorCode, &offset, nullptr));
  if (fast && pcre2_jit_compile(fast.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0) {
    impl_->fastContext.reset(pcre2_match_context_create(nullptr));
    if (impl_->fastContext) impl_->fast = std::move(fast);
  }

  const std::u16string_view text = pattern.view();
  impl_->needsClock = mayNeedClock(text);
  std::u16string backwards;
  if (!impl_->needsClock && !(options & regexIgnorePatternSpace) &&
      PatternReverser(text, (options & regexMultiLine) != 0).reverse(&backwards)) {
    // Anchored at the end of the text, the leading repeat lets the reversed pattern end anywhere
    // before it: one pass lists every position where a match of the pattern starts (callout 2).
    // Callout 1 in the repeat runs once per character and keeps the pass on the clock.
    const std::u16string scanPattern = u"(?s:(?C1).)*(?:" + backwards + u")(?C2)";
    // Without auto-possessification: a repeat made possessive would skip the ends before its last.
    uint32_t scanOptions = (compileOptions & ~(PCRE2_AUTO_CALLOUT | PCRE2_MATCH_INVALID_UTF)) | PCRE2_NO_AUTO_CAPTURE |
                           PCRE2_NO_AUTO_POSSESS;
    if (options & regexMultiLine) scanOptions |= PCRE2_ALT_CIRCUMFLEX;
    impl_->reversed.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(scanPattern.c_str()), scanPattern.size(),
                                        scanOptions, &errorCode, &offset, nullptr));
    if (impl_->reversed) {
      pcre2_pattern_info(impl_->code.get(), PCRE2_INFO_MINLENGTH, &impl_->minLength);
      impl_->scanContext.reset(pcre2_match_context_create(nullptr));
      if (!impl_->scanContext) throw EOutOfMemoryError(u"RegexPattern");
      pcre2_set_heap_limit(impl_->scanContext.get(), kRegexHeapLimitKiB);
      pcre2_set_depth_limit(impl_->scanContext.get(), kRegexDepthLimit);
    }
  }
}

RegexPattern::~RegexPattern() = default;

bool RegexPattern::valid() const { return impl_->code != nullptr; }

uint32_t RegexPattern::groupCount() const {
  uint32_t n = 0;
  if (valid()) pcre2_pattern_info(impl_->code.get(), PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

int RegexPattern::groupNumber(std::u16string_view name) const {
  if (!valid() || name.empty() || name.find(char16_t(0)) != std::u16string_view::npos) return -1;
  const std::u16string z(name);
  const int n = pcre2_substring_number_from_name(impl_->code.get(), reinterpret_cast<PCRE2_SPTR>(z.c_str()));
  return n > 0 ? n : -1;
}

RegexPattern::Impl::Scan RegexPattern::Impl::scanStarts(RegexScanCache& cache,
                                                        std::chrono::steady_clock::time_point deadline,
                                                        const std::atomic<bool>* cancel) {
  std::u16string backwardText;
  if (cache.length > std::numeric_limits<uint32_t>::max() || !reverseText(cache.text, cache.length, backwardText))
    return Scan::unusable;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> scanData(pcre2_match_data_create(1, nullptr));
  if (!scanData) throw EOutOfMemoryError(u"RegexPattern::match()");
  std::vector<int> workspace(kScanWorkspaceInts);
  StartScan scan{deadline + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                kScanTimePerUnit * int64_t(cache.length)),
                 cache.length, &cache.starts, cancel};
  pcre2_set_callout(scanContext.get(), startScanCallout, &scan);
  const int rc = pcre2_dfa_match(reversed.get(), reinterpret_cast<PCRE2_SPTR>(backwardText.data()), cache.length, 0,
                                 PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, scanData.get(), scanContext.get(),
                                 workspace.data(), workspace.size());
  if (rc == PCRE2_ERROR_CALLOUT) return Scan::limit;
  if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"RegexPattern::match()");
  // Every path ends at callout 2, so the pass itself never matches.
  if (rc != PCRE2_ERROR_NOMATCH) return Scan::unusable;
  std::reverse(cache.starts.begin(), cache.starts.end());
  cache.starts.shrink_to_fit();
  return Scan::done;
}

RegexOutcome RegexPattern::Impl::linear(const char16_t* text, size_t length, size_t start, uint32_t matchOptions,
                                        RegexBudget& budget, std::chrono::steady_clock::time_point deadline,
                                        bool* used) {
  *used = false;
  if (!budget.scan) budget.scan = std::make_shared<RegexScanCache>();
  RegexScanCache& cache = *budget.scan;
  if (cache.patternId != id || cache.text != text || cache.length != length) {
    cache = RegexScanCache{};
    cache.patternId = id;
    cache.text = text;
    cache.length = length;
    switch (scanStarts(cache, deadline, budget.cancel)) {
      case Scan::done:
        cache.usable = true;
        break;
      case Scan::limit:
        // Searched again, the pattern starts over, with its clock.
        cache.patternId = 0;
        *used = true;
        stopPosition = start;
        return RegexOutcome::limitReached;
      case Scan::unusable:
        cache.starts.clear();
        break;
    }
  }
  if (!cache.usable) return RegexOutcome::noMatch;
  *used = true;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
  // At the first start at or after `start` the ordinary matcher, anchored, takes the match PCRE2
  // would have found. Only a search that must not match empty, or a "^" after a line break that
  // ends the text, may find none at a listed start; the search goes on at the next.
  for (auto next = std::lower_bound(cache.starts.begin(), cache.starts.end(), start); next != cache.starts.end();
       ++next) {
    const RegexOutcome outcome = backtrack(subject, length, *next, matchOptions | PCRE2_ANCHORED, budget, deadline);
    if (outcome != RegexOutcome::noMatch) return outcome;
  }
  return RegexOutcome::noMatch;
}

bool RegexPattern::Impl::forward(PCRE2_SPTR subject, size_t length, size_t start, uint32_t matchOptions,
                                 RegexBudget& budget) {
  // A stretch that reaches the text's end is no cut: the linear pass answers that as before.
  for (uint64_t span = kForwardFirstSpan; span <= kForwardMaxSpan && start + span < length; span *= kForwardGrowth) {
    if (budget.jitTimeLeft.count() <= 0 || budget.left == 0) return false;
    pcre2_set_match_limit(fastContext.get(), kForwardMatchLimit);
    // The cut never parts a surrogate pair, and never follows a line break: "^" after a line
    // break at the end fails without a partial match, where the whole text would go on.
    size_t cut = size_t(start + span);
    while (cut < length && (subject[cut - 1] == u'\n' || subject[cut - 1] == u'\r')) ++cut;
    if (cut < length && isHighSurrogateUnit(char16_t(subject[cut - 1]))) ++cut;
    if (cut >= length) return false;
    const auto began = std::chrono::steady_clock::now();
    const int rc =
        pcre2_match(fast.get(), subject, cut, start, matchOptions | PCRE2_PARTIAL_HARD, data.get(), fastContext.get());
    budget.jitTimeLeft -=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
    if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"RegexPattern::match()");
    if (rc >= 0) {
      const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
      budget.left -= std::min<uint64_t>(budget.left, v[1] >= start ? v[1] - start + 1 : span);
      matched = true;
      return true;
    }
    budget.left -= std::min(budget.left, span);
    // A partial match, no match before the cut, or a limit: a longer stretch, or the linear pass.
    if (rc != PCRE2_ERROR_PARTIAL && rc != PCRE2_ERROR_NOMATCH) return false;
  }
  return false;
}

RegexOutcome RegexPattern::Impl::backtrack(PCRE2_SPTR subject, size_t length, size_t start, uint32_t matchOptions,
                                           RegexBudget& budget, std::chrono::steady_clock::time_point deadline) {
  // The uncounted first pass bounds its work only where every step the match limit does not count
  // is short: never with lookarounds or backreferences, and, unanchored, over short spans only.
  const uint64_t span = length - start + 1;
  const bool anchored = (matchOptions & PCRE2_ANCHORED) != 0;
  if (fast && !needsClock && (anchored || span <= kJitMaxSpan) && budget.jitTimeLeft.count() > 0 && budget.left > 0) {
    pcre2_set_match_limit(fastContext.get(), uint32_t(std::max<uint64_t>(1, kJitScanBound / span)));
    const auto began = std::chrono::steady_clock::now();
    const int rc = pcre2_match(fast.get(), subject, length, start, matchOptions, data.get(), fastContext.get());
    budget.jitTimeLeft -= std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
    if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"RegexPattern::match()");
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH) {
      // The pass read the text from the start to the end of the match (or to the end): that much
      // is drawn from the text's budget, as the counted form draws for its steps.
      const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
      const uint64_t covered = rc >= 0 && v[1] >= start ? v[1] - start + 1 : span;
      budget.left -= std::min(budget.left, covered);
      matched = rc >= 0;
      return rc >= 0 ? RegexOutcome::matched : RegexOutcome::noMatch;
    }
    // A limit of the first pass (its match limit or its stack): the counted form decides.
  }

  CalloutState state{&budget.left, budget.cancel, deadline,
                     std::max<uint64_t>(kScanBeforeClock, kRegexScanPerUnit * (length - start)), start, start};
  pcre2_set_callout(context.get(), countCallout, &state);
  const int rc = pcre2_match(code.get(), subject, length, start, matchOptions, data.get(), context.get());
  if (rc >= 0) {
    matched = true;
    return RegexOutcome::matched;
  }
  if (rc == PCRE2_ERROR_NOMATCH) return RegexOutcome::noMatch;
  if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"RegexPattern::match()");
  stopPosition = std::max(state.attemptStart, start);
  return RegexOutcome::limitReached;
}

RegexOutcome RegexPattern::match(const char16_t* text, size_t length, size_t start, RegexOptions options,
                                 RegexBudget& budget) {
  impl_->matched = false;
  if (!valid()) return RegexOutcome::badPattern;
  if (start > length) return RegexOutcome::noMatch;
  static const char16_t empty[1] = {0};
  uint32_t matchOptions = (options & regexNotEmpty) ? PCRE2_NOTEMPTY : 0;
  if (options & regexNotBeginningOfLine) matchOptions |= PCRE2_NOTBOL;
  if (options & regexNotEndOfLine) matchOptions |= PCRE2_NOTEOL;
  if (impl_->validSubjects) matchOptions |= PCRE2_NO_UTF_CHECK;
  if (!text) text = empty;
  // One clock for every pass of this search.
  const auto deadline = std::chrono::steady_clock::now() + kRegexTimeLimit;
  // A pattern that can match the empty text has a start nearly everywhere; where empty matches do
  // not count, each would be tried in vain, and the ordinary search is the quicker.
  if (impl_->reversed && !((matchOptions & PCRE2_NOTEMPTY) && impl_->minLength == 0)) {
    // Before the pass that reads the whole text, unless an earlier search of this text made it:
    // a match near the start, found forward. A search where "$" must not match at the text's end
    // (NOTEOL) is left to the pass, since that option would hold at a cut too.
    const RegexScanCache* scan = budget.scan.get();
    const bool scanned = scan && scan->patternId == impl_->id && scan->text == text && scan->length == length;
    if (!scanned && impl_->fast && !(matchOptions & PCRE2_NOTEOL) &&
        impl_->forward(reinterpret_cast<PCRE2_SPTR>(text), length, start, matchOptions, budget))
      return RegexOutcome::matched;
    if (!scanned && (options & regexDeferWholeTextPass)) return RegexOutcome::deferred;
    bool used = false;
    const RegexOutcome outcome = impl_->linear(text, length, start, matchOptions, budget, deadline, &used);
    if (used) return outcome;
  }
  return impl_->backtrack(reinterpret_cast<PCRE2_SPTR>(text), length, start, matchOptions, budget, deadline);
}

size_t RegexPattern::stopPosition() const { return impl_->stopPosition; }

bool RegexPattern::group(uint32_t n, size_t* begin, size_t* end) const {
  if (!impl_->matched || n >= pcre2_get_ovector_count(impl_->data.get())) return false;
  const PCRE2_SIZE* v = pcre2_get_ovector_pointer(impl_->data.get());
  if (v[2 * n] == PCRE2_UNSET || v[2 * n + 1] < v[2 * n]) return false;
  *begin = v[2 * n];
  *end = v[2 * n + 1];
  return true;
}

bool regexMatch(const StrStoreW& text, const StrStoreW& pattern, const RegexOptions* options,
                RegexOutcome* outcome) {
  RegexOutcome dummy;
  RegexOutcome& result = outcome ? *outcome : dummy;
  const RegexOptions opts = options ? *options : 0;
  // One search over an unchecked text: PCRE2 checks it itself.
  RegexPattern compiled(pattern, opts & ~RegexOptions(regexValidSubjects));
  RegexBudget budget(text.length);
  result = compiled.match(text.c_str(), text.length, 0, opts, budget);
  return result == RegexOutcome::matched;
}

// ---- Numbers -------------------------------------------------------------------------------

namespace {
// Reads decimal digits at p, clamping the magnitude; returns the position after them.
const char16_t* readDigits(const char16_t* p, int64_t* magnitude) {
  constexpr int64_t kCap = int64_t(std::numeric_limits<int>::max()) + 1;
  int64_t v = 0;
  for (; isDigitChar(*p); ++p) v = std::min(v * 10 + (*p - u'0'), kCap);
  *magnitude = v;
  return p;
}

int clampToInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int parseIntEx(int* value, const char16_t* text, int* status, const char16_t** end) {
  if (status) *status = 0;
  if (!text) return 0;
  const char16_t* p = text;
  while (isAsciiWhiteSpace(*p)) ++p;
  if (*p == 0) return 0;
  bool plus = false;
  if (*p == u'+') {
    if (!status) return 0;
    plus = true;
    ++p;
  }
  if (!isDigitChar(*p)) return 0;
  int64_t magnitude;
  p = readDigits(p, &magnitude);
  if (value) *value = clampToInt(magnitude);
  if (end) *end = p;
  if (!status && !end) return *p == 0 ? 1 : 0;
  if (status) *status = (plus ? 1 : 0) + (*p != 0 ? 2 : 0);
  return 1;
}

int parseLeadingInt(const char16_t* text, const char16_t** end) {
  if (end) *end = text;
  if (!text) return 0;
  const char16_t* p = text;
  while (isSystemWhiteSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
  }
  int64_t magnitude;
  p = readDigits(p, &magnitude);
  if (end) *end = p;
  return clampToInt(negative ? -magnitude : magnitude);
}

int checkNumberText(const char16_t* text, int flags, const char16_t** end) {
  if (end) *end = nullptr;
  const bool wantCode = (flags & numberReturnCode) != 0;
  if (!text) return wantCode ? -9 : 0;
  auto verdict = [&](bool valid, int code) { return wantCode ? (valid ? 0 : code) : (valid ? 1 : 0); };

  const char16_t* p = text;
  if (flags & numberSkipLeadingSpace)
    while (isAsciiWhiteSpace(*p)) ++p;
  const char16_t* numberStart = p;
  const bool minusAllowed = (flags & (numberMinusAllowed | numberMinusRequired)) != 0;
  const bool pointAllowed = (flags & (numberPointAllowed | numberPointRequired)) != 0;
  int digits = 0;
  bool sign = false;
  bool point = false;
  for (;; ++p) {
    if (isDigitChar(*p)) {
      ++digits;
    } else if (*p == u'-' && minusAllowed) {
      if (digits || sign || point) return verdict(false, -2);
      sign = true;
    } else if (*p == u'.' && pointAllowed) {
      if (point) return verdict(false, -3);
      point = true;
    } else {
      break;
    }
  }
  const char16_t* numberEnd = p;
  bool percent = false;
  if ((flags & (numberPercentAllowed | numberPercentRequired)) && *p == u'%') {
    percent = true;
    ++p;
  }
  if (flags & numberSkipTrailingSpace)
    while (isAsciiWhiteSpace(*p)) ++p;

  bool valid = true;
  int code = -1;
  auto fail = [&](int c) {
    valid = false;
    code = c;
  };
  if ((flags & numberMinusRequired) && !sign) fail(-4);
  if ((flags & numberPointRequired) && !point) fail(-5);
  if ((flags & numberPercentRequired) && !percent) fail(-6);
  if (digits == 0 && valid) fail(-8);
  if (*p != 0 && !(flags & numberTrailingTextAllowed)) fail(-7);

  if (!valid) return verdict(false, code);
  if (end) *end = p;
  if (wantCode && (flags & numberReportAbove100) && percent) {
    std::string ascii(numberStart, numberEnd);  // digits, '-' and '.' only
    double v = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    if (v > 100.0) return 1;
  }
  return verdict(true, 0);
}

bool isNonZeroDigitText(const char16_t* text) {
  if (!text) return false;
  while (*text == u'0') ++text;
  if (*text == 0) return false;
  for (; *text; ++text)
    if (!isDigitChar(*text)) return false;
  return true;
}

bool checkPercentText(const char16_t* text, uint8_t* resultFlags, int flags) {
  if (resultFlags) std::memset(resultFlags, 0, 4);
  if (!text || !text[0]) return false;
  size_t len = qzStrLen(text);
  if (text[len - 1] != u'%') return false;
  std::u16string body(text, len - 1);
  bool allZero = !body.empty() && body.find_first_not_of(u'0') == std::u16string::npos;
  if (allZero || isNonZeroDigitText(body.c_str())) {
    size_t significant = body.size() - std::min(body.find_first_not_of(u'0'), body.size());
    if (significant > 3 && resultFlags) resultFlags[0] += 2;
    return true;
  }
  if (checkNumberText(body.c_str(), numberPointRequired, nullptr) == 1) {
    if (resultFlags) resultFlags[0] += 1;
    return (flags & 1) != 0;
  }
  return false;
}

bool isZeroText(const char16_t* text, int flags) {
  if (!text) return false;
  if ((flags & 2) && (*text == u'+' || *text == u'-')) ++text;
  if (!(flags & 1)) return text[0] == u'0' && text[1] == 0;
  if (*text != u'0') return false;
  while (*text == u'0') ++text;
  return *text == 0;
}

bool isCharOfType(const char16_t* text, int type) {
  if (!text || type != 2) return false;
  return isDigitsOnly(text);
}

// ---- Kinds of characters -------------------------------------------------------------------

int StrStoreW::hasWhiteSpace(int flags) const {
  if (length == 0) return 0;
  if ((flags & 1) && isAsciiWhiteSpace(buffer[0])) return 1;
  if ((flags & 2) && isAsciiWhiteSpace(buffer[length - 1])) return 1;
  if ((flags & 4) && containsChar(u' ')) return 1;
  if ((flags & 8) && std::any_of(buffer, buffer + length, isSystemWhiteSpace)) return 1;
  return 0;
}

int StrStoreW::hasWhiteSpaceOfKind(int kind) const {
  if (length == 0) return 0;
  if (kind == 4) return std::any_of(buffer, buffer + length, isAsciiWhiteSpace) ? 1 : 0;
  if (kind == 5) {
    const char16_t* first;
    const char16_t* last;
    getTrimBoundsAscii(0, &first, &last);
    if (first > last) return 0;
    return std::any_of(first, last + 1, isAsciiWhiteSpace) ? 1 : 0;
  }
  return 0;
}

int StrStoreW::hasUpperAscii() const {
  return std::any_of(c_str(), c_str() + length, [](char16_t c) { return c >= u'A' && c <= u'Z'; }) ? 1 : 0;
}

int StrStoreW::needsHtmlEscape() const {
  return std::any_of(c_str(), c_str() + length,
                     [](char16_t c) { return c == u'"' || c == u'&' || c == u'<' || c == u'>'; })
             ? 1
             : 0;
}

char16_t StrStoreW::lastNonSpaceChar() const {
  for (uint32_t i = length; i-- > 0;)
    if (!isSystemWhiteSpace(buffer[i])) return buffer[i];
  return 0;
}

// ---- Case conversion -----------------------------------------------------------------------

namespace {
// The case tools work on single UTF-16 units, as the system's character calls do: a surrogate unit
// has no case and stays as it is, and a mapping never changes the length.
template <class Test, class Map>
int mapUnits(StrStoreW& s, Test counted, Map map) {
  int n = 0;
  for (uint32_t i = 0; i < s.length; ++i) {
    const char16_t c = s.buffer[i];
    if (counted(c)) ++n;
    s.buffer[i] = map(c);
  }
  return n;
}
bool isUpperUnit(char16_t c) { return isUpperCaseChar(c); }
bool isLowerUnit(char16_t c) { return isLowerCaseChar(c); }
}  // namespace

int StrStoreW::toLowerCounted() {
  if (length == 0) return 0;
  return mapUnits(*this, isUpperUnit, toLowerCaseUnit);
}

int StrStoreW::toUpperCounted() {
  if (length == 0) return 0;
  return mapUnits(*this, isLowerUnit, toUpperCaseUnit);
}

int StrStoreW::swapCase() {
  if (length == 0) return 0;
  return mapUnits(*this, [](char16_t c) { return isUpperUnit(c) || isLowerUnit(c); },
                  [](char16_t c) { return isUpperUnit(c) ? toLowerCaseUnit(c) : isLowerUnit(c) ? toUpperCaseUnit(c) : c; });
}

bool startsWithLowerAscii(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
