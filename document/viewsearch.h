// The matcher behind the edit views' search and replace: finds a literal text (with or without
// case, optionally as a whole word) or a regular expression in a text of UTF-16 units, forward from
// an offset or backward to one, and expands the replacement of a match. Literal texts are found in
// time linear in the text (KMP over case-folded units); patterns run through the program's
// compiled-pattern object under its match, depth, heap and time limits; a search that reached a
// limit finds nothing and says so (limitReached, stoppedAt). Offsets count UTF-16 units.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"

class RegexPattern;
struct RegexBudget;

// Bits of a search's options (the find dialog stores the same bits).
namespace search_options {
inline constexpr uint8_t kCaseSensitive = 0x01;
inline constexpr uint8_t kRegexp = 0x02;
inline constexpr uint8_t kRegexpSubstitute = 0x04;
inline constexpr uint8_t kWholeWords = 0x08;
inline constexpr uint8_t kConfirmReplace = 0x10;
}  // namespace search_options

// Raised when a replacement meets a read-only view or document.
class EEditReadOnlyError : public Exception {
 public:
  static constexpr const char16_t* kText = u"This View or its Document is read-only.";
  EEditReadOnlyError() : Exception(kText) {}
  const char16_t* className() const override { return u"EEditReadOnlyError"; }
};

// Expands a replacement's group references for the last match of a pattern in subject (offsets of
// the pattern's groups count from subject's start). The editor installs the script language's
// expander, so that "$1", "\1", "${name}" and the rest mean the same in both places.
using ReplacementExpander = std::function<void(std::u16string& out, std::u16string_view replacement,
                                               const RegexPattern& pattern, std::u16string_view subject)>;
void setReplacementExpander(ReplacementExpander expander);

class TextMatcher {
 public:
  // what: the sought text or pattern; options: search_options bits.
  TextMatcher(std::u16string_view what, uint8_t options);
  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // False for an empty sought text or a pattern that does not compile (then error() holds PCRE2's
  // message with the offset where it failed).
  bool valid() const;
  const std::u16string& error() const { return error_; }
  // A search of this matcher gave up at a limit: it answered "not found" without knowing.
  bool limitReached() const { return limitReached_; }
  // Where the search that gave up had got to: the offset from which it could not decide whether a
  // match follows (-1 when no search gave up). Matches before it were found.
  int stoppedAt() const { return stoppedAt_; }

  // A pattern search of a long text that only a pass over the whole text can answer (no match near
  // where it starts) gives up at once instead, with deferred() true, so that the caller can run it
  // where waiting does no harm, with the deferral off. Off at first; literal searches never defer.
  void setDeferWholeTextPass(bool defer) { deferWholeTextPass_ = defer; }
  bool deferred() const { return deferred_; }
  // A flag another thread may set to call the searches off: they then end soon, finding nothing.
  // It must outlive the matcher's searches; null: none.
  void setCancelFlag(const std::atomic<bool>* cancel);

  // The text searched from now on; it must outlive the matcher's searches.
  void setSubject(std::u16string_view subject);
  // A new command's searches of the same subject: the limits start afresh and no stop is reported,
  // while what the searches learnt of the text (where a pattern's matches start) is kept.
  void startSearch();
  // The first match that starts at or after from.
  bool findForward(int from, int* start, int* end);
  // The last match that ends at or before to (matches found left to right without overlaps).
  bool findBackward(int to, int* start, int* end);
  // Every match inside [from, to), left to right without overlaps.
  std::vector<std::pair<int, int>> findAll(int from, int to);
  // The text that replaces the match most recently found: with regexp substitute the expanded
  // replacement (the match must be the last one found), otherwise the replacement as it stands.
  std::u16string replacementFor(std::u16string_view replacement, int start, int end);

 private:
  bool wordBoundaryOk(int start, int end) const;
  bool calledOff() const;
  bool regexFind(int from, int limit, int* start, int* end);
  bool literalFind(int from, int limit, bool last, int* start, int* end);

  std::u16string what_;
  std::u16string foldedWhat_;
  std::vector<int> failure_;  // KMP failure function of foldedWhat_
  uint8_t options_;
  std::u16string error_;
  bool limitReached_ = false;
  int stoppedAt_ = -1;
  bool deferWholeTextPass_ = false;
  bool deferred_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
  std::u16string_view subject_;
  std::u16string cleanSubject_;  // the subject with lone surrogates as U+FFFD, when it had any
  std::unique_ptr<RegexPattern> pattern_;
  std::unique_ptr<RegexBudget> budget_;
  int lastStart_ = -1;
  int lastEnd_ = -1;
};
