#include "document/viewsearch.h"

#include <QChar>
#include <QString>

#include <algorithm>

#include "core/strsearch.h"
#include "core/strstorew.h"

namespace {

ReplacementExpander& expanderSlot() {
  static ReplacementExpander slot;
  return slot;
}

char16_t fold(char16_t c) { return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c))); }

// The code point that ends just before `at`, or that starts at `at`.
char32_t codePointBefore(std::u16string_view s, int at) {
  if (at <= 0) return 0;
  const char16_t c = s[size_t(at - 1)];
  if (QChar::isLowSurrogate(c) && at >= 2 && QChar::isHighSurrogate(s[size_t(at - 2)]))
    return QChar::surrogateToUcs4(s[size_t(at - 2)], c);
  return c;
}

char32_t codePointAt(std::u16string_view s, int at) {
  if (at < 0 || size_t(at) >= s.size()) return 0;
  const char16_t c = s[size_t(at)];
  if (QChar::isHighSurrogate(c) && size_t(at) + 1 < s.size() && QChar::isLowSurrogate(s[size_t(at) + 1]))
    return QChar::surrogateToUcs4(c, s[size_t(at) + 1]);
  return c;
}

// A pattern search is put off (setDeferWholeTextPass) only on a text this long: on a shorter one
// the pass over the whole text takes a few tens of milliseconds at most.
constexpr size_t kDeferWholeTextPassFrom = size_t(1) << 18;

// A word character: a letter, a digit or "_".
bool isWordChar(char32_t c) { return c != 0 && (c == U'_' || QChar::isLetterOrNumber(c)); }

}  // namespace

void setReplacementExpander(ReplacementExpander expander) { expanderSlot() = std::move(expander); }

TextMatcher::TextMatcher(std::u16string_view what, uint8_t options) : what_(what), options_(options) {
  if (what_.empty()) return;
  if (options_ & search_options::kRegexp) {
    RegexOptions regexOptions = regexMultiLine | regexValidSubjects;
    if (!(options_ & search_options::kCaseSensitive)) regexOptions |= regexIgnoreCase;
    pattern_ = std::make_unique<RegexPattern>(StrStoreW(what_), regexOptions);
    if (!pattern_->valid()) {
      error_ = u"Error in regular expression at offset " + QString::number(qulonglong(pattern_->errorOffset())).toStdU16String() +
               u": " + pattern_->errorMessage();
    }
    return;
  }
  const bool caseless = !(options_ & search_options::kCaseSensitive);
  foldedWhat_ = what_;
  if (caseless)
    for (char16_t& c : foldedWhat_) c = fold(c);
  failure_.assign(foldedWhat_.size(), 0);
  for (size_t i = 1, k = 0; i < foldedWhat_.size(); ++i) {
    while (k > 0 && foldedWhat_[i] != foldedWhat_[k]) k = size_t(failure_[k - 1]);
    if (foldedWhat_[i] == foldedWhat_[k]) ++k;
    failure_[i] = int(k);
  }
}

TextMatcher::~TextMatcher() = default;

bool TextMatcher::valid() const {
  if (what_.empty()) return false;
  return !pattern_ || pattern_->valid();
}

void TextMatcher::setSubject(std::u16string_view subject) {
  subject_ = subject;
  cleanSubject_.clear();
  lastStart_ = lastEnd_ = -1;
  if (!pattern_) return;
  // The pattern is compiled for valid UTF-16 (so that no search checks the rest of the text
  // again): a lone surrogate becomes U+FFFD in a copy of the same length.
  bool lone = false;
  for (size_t i = 0; i < subject.size() && !lone; ++i) {
    const char16_t c = subject[i];
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < subject.size() && QChar::isLowSurrogate(subject[i + 1]))
        ++i;
      else
        lone = true;
    } else if (QChar::isLowSurrogate(c)) {
      lone = true;
    }
  }
  if (lone) {
    cleanSubject_.assign(subject);
    for (size_t i = 0; i < cleanSubject_.size(); ++i) {
      const char16_t c = cleanSubject_[i];
      if (QChar::isHighSurrogate(c) && i + 1 < cleanSubject_.size() && QChar::isLowSurrogate(cleanSubject_[i + 1]))
        ++i;
      else if (QChar::isSurrogate(c))
        cleanSubject_[i] = u'\xFFFD';
    }
    subject_ = cleanSubject_;
  }
  budget_ = std::make_unique<RegexBudget>(subject_.size());
  budget_->cancel = cancel_;
}

void TextMatcher::setCancelFlag(const std::atomic<bool>* cancel) {
  cancel_ = cancel;
  if (budget_) budget_->cancel = cancel;
}

bool TextMatcher::calledOff() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

void TextMatcher::startSearch() {
  limitReached_ = false;
  stoppedAt_ = -1;
  deferred_ = false;
  if (!budget_) return;
  std::shared_ptr<RegexScanCache> scan = std::move(budget_->scan);
  budget_ = std::make_unique<RegexBudget>(subject_.size());
  budget_->scan = std::move(scan);
  budget_->cancel = cancel_;
}

bool TextMatcher::wordBoundaryOk(int start, int end) const {
  if (!(options_ & search_options::kWholeWords)) return true;
  return !isWordChar(codePointBefore(subject_, start)) && !isWordChar(codePointAt(subject_, end));
}

bool TextMatcher::regexFind(int from, int limit, int* start, int* end) {
  if (!pattern_ || !pattern_->valid() || !budget_) return false;
  size_t pos = size_t(std::max(from, 0));
  RegexOptions options = regexNotEmpty;
  if (deferWholeTextPass_ && subject_.size() >= kDeferWholeTextPassFrom) options |= regexDeferWholeTextPass;
  while (pos <= subject_.size()) {
    if (calledOff()) return false;
    const RegexOutcome outcome = pattern_->match(subject_.data(), subject_.size(), pos, options, *budget_);
    if (outcome == RegexOutcome::deferred) {
      deferred_ = true;
      return false;
    }
    if (outcome == RegexOutcome::limitReached) {
      if (!limitReached_) stoppedAt_ = int(std::max(pattern_->stopPosition(), pos));
      limitReached_ = true;
      return false;
    }
    if (outcome != RegexOutcome::matched) return false;
    size_t b = 0, e = 0;
    pattern_->group(0, &b, &e);
    if (limit >= 0 && e > size_t(limit)) return false;
    if (wordBoundaryOk(int(b), int(e))) {
      *start = int(b);
      *end = int(e);
      return true;
    }
    pos = b + 1;
  }
  return false;
}

// KMP over the case-folded units. last: the last match ending at or before limit; otherwise the
// first match starting at or after from (and ending at or before limit when limit >= 0).
bool TextMatcher::literalFind(int from, int limit, bool last, int* start, int* end) {
  const size_t m = foldedWhat_.size();
  if (m == 0) return false;
  const bool caseless = !(options_ & search_options::kCaseSensitive);
  const size_t stop = limit >= 0 ? std::min(size_t(limit), subject_.size()) : subject_.size();
  bool found = false;
  size_t k = 0;
  for (size_t i = size_t(std::max(from, 0)); i < stop; ++i) {
    const char16_t c = caseless ? fold(subject_[i]) : subject_[i];
    while (k > 0 && c != foldedWhat_[k]) k = size_t(failure_[k - 1]);
    if (c == foldedWhat_[k]) ++k;
    if (k == m) {
      const int b = int(i + 1 - m);
      const int e = int(i + 1);
      if (wordBoundaryOk(b, e)) {
        *start = b;
        *end = e;
        found = true;
        if (!last) return true;
        // Matches found later must not overlap this one.
        k = 0;
        continue;
      }
      k = size_t(failure_[k - 1]);
    }
  }
  return found;
}

bool TextMatcher::findForward(int from, int* start, int* end) {
  if (!valid()) return false;
  int b = 0, e = 0;
  const bool found = pattern_ ? regexFind(from, -1, &b, &e) : literalFind(from, -1, false, &b, &e);
  if (!found) return false;
  lastStart_ = *start = b;
  lastEnd_ = *end = e;
  return true;
}

bool TextMatcher::findBackward(int to, int* start, int* end) {
  if (!valid()) return false;
  int b = -1, e = -1;
  if (pattern_) {
    int pos = 0;
    int mb = 0, me = 0;
    while (regexFind(pos, to, &mb, &me)) {
      b = mb;
      e = me;
      pos = std::max(me, mb + 1);
    }
    // A search that stopped before `to` leaves the last match unknown.
    if (b < 0 || limitReached_ || deferred_ || calledOff()) return false;
    // The groups of the match found last are those of the match taken.
    if (!regexFind(b, to, &mb, &me)) return false;
  } else if (!literalFind(0, to, true, &b, &e)) {
    return false;
  }
  lastStart_ = *start = b;
  lastEnd_ = *end = e;
  return true;
}

std::vector<std::pair<int, int>> TextMatcher::findAll(int from, int to) {
  std::vector<std::pair<int, int>> all;
  if (!valid()) return all;
  int pos = from;
  int b = 0, e = 0;
  while (pos <= to && findForward(pos, &b, &e) && e <= to) {
    all.emplace_back(b, e);
    pos = std::max(e, b + 1);
  }
  return all;
}

std::u16string TextMatcher::replacementFor(std::u16string_view replacement, int start, int end) {
  if (!pattern_ || !(options_ & search_options::kRegexpSubstitute)) return std::u16string(replacement);
  // The groups must be those of this match: find it again when another was found since.
  if (start != lastStart_ || end != lastEnd_) {
    int b = 0, e = 0;
    if (!findForward(start, &b, &e) || b != start || e != end) return std::u16string(replacement);
  }
  const ReplacementExpander& expander = expanderSlot();
  if (!expander) throw Exception(u"The replacement expander is not installed.");
  std::u16string out;
  expander(out, replacement, *pattern_, subject_);
  return out;
}
