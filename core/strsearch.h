// Text search, comparison and classification: where a text occurs in another, ends and starts,
// lists, whole words, wildcard patterns and regular expressions, number and percentage checks,
// kinds of white space and counted case conversions. The member operations of StrStoreW that
// belong here are declared in strstorew.h. White space, letters and the case rules (with case;
// rules U, L and C) follow core/charclass.h; "white space" without more means ASCII white space.
//
// All operations answer null texts with their not-found value. Start positions outside the text
// are clamped to it (a negative start reads as 0, one beyond the end finds nothing).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/strstorew.h"

// ---- Finding a text: index of the first match at or after the start, or -1 ----------------
// An empty sought text never matches.
int findNoCase(const char16_t* text, const char16_t* what);                        // rule U
int findNoCaseFrom(const char16_t* text, const char16_t* what, int start, int n);  // rule U; n 0: all of what
int findNoCaseStr(const char16_t* text, const StrStoreW& what, int start);         // rule U
int findFrom(const char16_t* text, const char16_t* what, int start, int n);        // with case; n 0: all
// flags 4: without case (rule L); flags 2: only a match that ends the text counts (rule C with 4).
int findTextEx(const char16_t* text, const char16_t* what, int flags);
int findNoCaseA(const char* text, const char* what);          // narrow texts, ASCII letters without case
const char16_t* findChar(const char16_t* text, char16_t ch);  // null when absent (or ch is 0)
int findCharFrom(const char16_t* text, char16_t ch, int start);
const char16_t* findLastChar(const char16_t* text, char16_t ch);  // null when absent (or ch is 0)

// ---- Counting ------------------------------------------------------------------------------
int countChar(const char16_t* text, char16_t ch);
int countWords(const char16_t* text);  // runs of characters that are not system white space

// ---- Ends, starts and lists: 1 or 0 --------------------------------------------------------
// Whether text starts with prefix, ASCII letters of text taken in lower case; prefix is lower case
// (schemes, media types and other protocol words).
bool startsWithLowerAscii(std::u16string_view text, std::u16string_view prefix);
// A list is an array of texts ended by an empty text (or a null pointer).
int endsWithNoCase(const char16_t* text, const char16_t* suffix);  // rule C
// *index (may be null) receives the position of the first matching suffix, or -1.
int endsWithAnyNoCase(const char16_t* text, const char16_t* const* suffixes, int* index);
int startsWithAnyNoCase(const char16_t* text, const char16_t* const* prefixes);
int isInListNoCase(const char16_t* text, const char16_t* const* list);
// 1 when the first occurrence of word (rule U) stands between system white space or the text's
// ends, or when any occurrence stands between double quotes or the text's ends.
int containsWordNoCase(const char16_t* text, const char16_t* word);

// ---- Regular expressions -------------------------------------------------------------------
// The option set of regexMatch (bits).
enum RegexOption : unsigned {
  regexIgnoreCase = 0x01,
  regexMultiLine = 0x02,
  regexExplicitCapture = 0x04,  // plain (...) groups do not capture
  regexCompiled = 0x08,         // accepted, no effect
  regexSingleLine = 0x10,       // '.' also matches line breaks
  regexIgnorePatternSpace = 0x20,
  regexNotEmpty = 0x40,  // an empty match does not count
  // For a pattern searched many times over one text: the caller checks the text for valid UTF-16
  // once and hands each search only valid stretches, so that no search checks the whole rest of
  // the text again (PCRE2 otherwise does, which makes one search per match quadratic).
  regexValidSubjects = 0x80,
  regexNotBeginningOfLine = 0x100,  // a search's option: "^" does not match at the start of the stretch
  regexNotEndOfLine = 0x200,        // a search's option: "$" does not match at the end of the stretch
  // A search's option: where only the pass over the whole text would answer (no earlier search of
  // this pattern made it for this text), the search answers `deferred` at once instead of running
  // it, so that a caller that must stay responsive can run that search elsewhere.
  regexDeferWholeTextPass = 0x400,
};
using RegexOptions = unsigned;
enum class RegexOutcome { matched, noMatch, badPattern, limitReached, deferred };
// The work and memory limits of one PCRE2 match, shared by every matcher of outside text: match
// steps, backtracking depth and heap (KiB).
inline constexpr uint32_t kRegexMatchLimit = 2'000'000;
inline constexpr uint32_t kRegexDepthLimit = 1'000'000;
inline constexpr uint32_t kRegexHeapLimitKiB = 64 * 1024;
// A pattern without backreferences, lookarounds, atomic groups, possessive repeats, recursion,
// conditions or verbs is searched in time linear in the text: one backward pass of PCRE2's
// alternative (DFA) matcher over the reversed text, with the pattern reversed, finds every position
// where a match starts; the match itself is then taken by the ordinary matcher anchored at the
// first of them, so that its extent and groups are PCRE2's own. Other patterns backtrack across
// start positions under the limits below.
//
// Besides the work budget, a search has a time limit of half a second, for the searches that do
// much work between two steps the budget counts: "a+b" over a long run of "a" scans the whole run
// from every start. The limit holds once a search has scanned 2^28 characters and more than
// kRegexScanPerUnit for each character of its text; an ordinary pattern, however slow, scans
// fewer, and gets its real answer however long the text (a 10,000-letter word included).
inline constexpr std::chrono::milliseconds kRegexTimeLimit{500};
inline constexpr uint64_t kRegexScanPerUnit = 64;

// Whether the pattern (PCRE syntax, Unicode-aware \w \d \s and case) matches anywhere in the text.
// Matching runs under fixed work and memory limits: a pattern that does not compile, or that
// exceeds a limit on the given text, gives false, and *outcome (when given) says which.
bool regexMatch(const StrStoreW& text, const StrStoreW& pattern, const RegexOptions* options,
                RegexOutcome* outcome = nullptr);

struct RegexScanCache;

// The work left to the searches of one text. Every search through a RegexPattern draws on it, so
// that all the searches of one text together stay within a bound that grows with the text. It also
// keeps what the linear-time searches of one pattern learnt about the text (its reversed copy and
// the positions where a match starts), so a budget belongs to one text that does not change while
// the budget lives.
struct RegexBudget {
  explicit RegexBudget(size_t textLength);
  uint64_t left;
  std::chrono::nanoseconds jitTimeLeft;  // the clock left to the uncounted first passes
  std::shared_ptr<RegexScanCache> scan;
  // Set (from any thread) to call the searches off: every counted pass reads it as often as its
  // clock, and a search called off answers limitReached. Null: the searches cannot be called off.
  const std::atomic<bool>* cancel = nullptr;
};

// A pattern compiled once (PCRE syntax with the options of regexMatch) and matched any number of
// times under regexMatch's limits. After a search that matched, the offsets of its groups can be
// read until the next search.
class RegexPattern {
 public:
  RegexPattern(const StrStoreW& pattern, RegexOptions options);
  ~RegexPattern();
  RegexPattern(const RegexPattern&) = delete;
  RegexPattern& operator=(const RegexPattern&) = delete;

  bool valid() const;
  // When the pattern did not compile: the unit offset where it failed and PCRE2's message.
  size_t errorOffset() const { return errorOffset_; }
  const std::u16string& errorMessage() const { return errorMessage_; }

  // The number of capturing groups (group 0, the whole match, not counted).
  uint32_t groupCount() const;
  // The number of the group of that name, or -1 when the pattern has none.
  int groupNumber(std::u16string_view name) const;

  // Searches text (length units) for a match starting at or after start. regexNotEmpty,
  // regexNotBeginningOfLine and regexNotEndOfLine are the options read here. A pattern that did not
  // compile gives badPattern; a search that runs out of the budget or past its time limit gives
  // limitReached; every pass of one search runs under the same clock. With
  // regexDeferWholeTextPass a search that only the whole-text pass could answer gives deferred.
  // A pattern compiled with regexValidSubjects must only be given valid UTF-16.
  RegexOutcome match(const char16_t* text, size_t length, size_t start, RegexOptions options, RegexBudget& budget);
  // Offsets of group n of the last match; false when the group took no part in it (or is none).
  bool group(uint32_t n, size_t* begin, size_t* end) const;
  // After a search that gave up at a limit: where the match attempt it could not finish began (the
  // search's start when it gave up before trying one). No match starts between the search's start
  // and there.
  size_t stopPosition() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t errorOffset_ = 0;
  std::u16string errorMessage_;
};

// ---- Numbers -------------------------------------------------------------------------------
// Reads an unsigned decimal integer after ASCII white space. A '+' is accepted only with a
// status pointer. *status: 1 when a '+' was seen, plus 2 when characters follow the digits.
// With neither status nor end pointer, 1 only when the digits end the text. Values beyond the
// int range are clamped.
int parseIntEx(int* value, const char16_t* text, int* status, const char16_t** end);
// Skips system white space and reads a signed decimal integer (clamped to the int range); *end
// receives the position after what was read.
int parseLeadingInt(const char16_t* text, const char16_t** end);

enum NumberCheckFlags : int {
  numberSkipLeadingSpace = 0x001,
  numberSkipTrailingSpace = 0x002,
  numberMinusAllowed = 0x004,
  numberMinusRequired = 0x008,
  numberPointAllowed = 0x010,
  numberPointRequired = 0x020,
  numberPercentAllowed = 0x040,
  numberPercentRequired = 0x080,
  numberReturnCode = 0x100,
  numberReportAbove100 = 0x200,
  numberTrailingTextAllowed = 0x400,
};
// Without numberReturnCode: 1 valid, 0 invalid (also for null). With it: 0 valid, 1 a valid
// percentage above 100 (with numberReportAbove100), or a negative code: -1 invalid, -2 '-' after
// digits, a sign or a point, -3 a second point, -4 required '-' missing, -5 required point
// missing, -6 required '%' missing, -7 characters after the number, -8 no digits, -9 null text.
// *end receives the position after the number (and its '%' and trailing space) when valid,
// otherwise null.
int checkNumberText(const char16_t* text, int flags, const char16_t** end);
// Whether text is a percentage ("<digits>%"). resultFlags (4 bytes, may be null) are cleared;
// resultFlags[0] gets +2 for four or more significant digits and +1 for a decimal percentage,
// which counts as valid only with flags 1.
bool checkPercentText(const char16_t* text, uint8_t* resultFlags, int flags);
bool isNonZeroDigitText(const char16_t* text);  // digits, not all of them '0'
// flags 2: a leading '+' or '-' is skipped; flags 1: one or more '0', otherwise exactly "0".
bool isZeroText(const char16_t* text, int flags);
// type 2: every character is a digit '0'..'9' (the empty text too). Other types give false.
bool isCharOfType(const char16_t* text, int type);
