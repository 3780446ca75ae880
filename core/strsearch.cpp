#include "core/strsearch.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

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
  std::chrono::steady_clock::time_point deadline;
  uint64_t scanAllowance;  // characters scanned before the time limit holds
  size_t lastPosition;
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

}  // namespace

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
  if (fast && pcre2_jit_compile(fast.get(), PCRE2_JIT_COMPLETE) == 0) {
    impl_->fastContext.reset(pcre2_match_context_create(nullptr));
    if (impl_->fastContext) impl_->fast = std::move(fast);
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
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text ? text : empty);

  const uint64_t span = length - start + 1;
  if (impl_->fast && span <= kJitMaxSpan && budget.jitTimeLeft.count() > 0 && budget.left > 0) {
    pcre2_set_match_limit(impl_->fastContext.get(), uint32_t(kJitScanBound / span));
    const auto began = std::chrono::steady_clock::now();
    const int rc = pcre2_match(impl_->fast.get(), subject, length, start, matchOptions, impl_->data.get(),
                               impl_->fastContext.get());
    budget.jitTimeLeft -= std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
    if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"RegexPattern::match()");
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH) {
      // The pass read the text from the start to the end of the match (or to the end): that much
      // is drawn from the text's budget, as the counted form draws for its steps.
      const PCRE2_SIZE* v = pcre2_get_ovector_pointer(impl_->data.get());
      const uint64_t covered = rc >= 0 && v[1] >= start ? v[1] - start + 1 : span;
      budget.left -= std::min(budget.left, covered);
      impl_->matched = rc >= 0;
      return rc >= 0 ? RegexOutcome::matched : RegexOutcome::noMatch;
    }
    // A limit of the first pass (its match limit or its stack): the counted form decides.
  }

  CalloutState state{&budget.left, std::chrono::steady_clock::now() + kRegexTimeLimit,
                     std::max<uint64_t>(kScanBeforeClock, kRegexScanPerUnit * (length - start)), start};
  pcre2_set_callout(impl_->context.get(), countCallout, &state);
  const int rc =
      pcre2_match(impl_->code.get(), subject, length, start, matchOptions, impl_->data.get(), impl_->context.get());
  if (rc >= 0) {
    impl_->matched = true;
    return RegexOutcome::matched;
  }
  if (rc == PCRE2_ERROR_NOMATCH) return RegexOutcome::noMatch;
  if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"RegexPattern::match()");
  return RegexOutcome::limitReached;
}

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
