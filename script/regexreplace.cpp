#include "script/regexreplace.h"

#include <unicode/utf16.h>

#include "script/valuehelpers.h"

namespace {

// The longest text a replacement may build (units). Replacements that copy the text around each
// match ("$`", "$'") grow with the square of the text; this stops them with a message.
constexpr size_t kMaxResultUnits = scriptvalue::kMaxTextUnits;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isNameChar(char16_t c) {
  return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

void appendGroup(std::u16string& out, const RegexPattern& pattern, std::u16string_view subject, size_t base, int n) {
  size_t begin = 0, end = 0;
  if (n >= 0 && pattern.group(static_cast<uint32_t>(n), &begin, &end))
    out.append(subject.substr(base + begin, end - begin));
}

// A group named by digits or by a name: its number, or -1 when the pattern has no such group.
int groupByText(const RegexPattern& pattern, std::u16string_view ref) {
  if (ref.empty()) return -1;
  if (isDigit(ref[0])) {
    uint64_t n = 0;
    for (char16_t c : ref) {
      if (!isDigit(c)) return -1;
      n = n * 10 + (c - u'0');
      if (n > pattern.groupCount()) return -1;
    }
    return static_cast<int>(n);
  }
  return pattern.groupNumber(ref);
}

// Reads a group number written as digits at r[i]: the longest run of digits that still names a
// group of the pattern, at least one digit. i moves past what was read.
int readGroupDigits(std::u16string_view r, size_t& i, uint32_t groups) {
  uint64_t n = r[i++] - u'0';
  if (n > groups) return -1;
  while (i < r.size() && isDigit(r[i])) {
    const uint64_t next = n * 10 + (r[i] - u'0');
    if (next > groups) break;
    n = next;
    ++i;
  }
  return static_cast<int>(n);
}

// The name between the opener at r[open] and close, name characters only: the position after
// close, or npos when there is none.
size_t bracketed(std::u16string_view r, size_t open, char16_t close, std::u16string_view* name) {
  size_t j = open + 1;
  while (j < r.size() && isNameChar(r[j])) ++j;
  if (j >= r.size() || r[j] != close || j == open + 1) return std::u16string_view::npos;
  *name = r.substr(open + 1, j - open - 1);
  return j + 1;
}

// The end of the stretch of valid UTF-16 that starts at from: the position of the first lone
// surrogate at or after it, or the end of the text.
size_t endOfValidStretch(std::u16string_view s, size_t from) {
  size_t i = from;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (!U16_IS_SURROGATE(c)) {
      ++i;
    } else if (U16_IS_LEAD(c) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
      i += 2;
    } else {
      return i;
    }
  }
  return i;
}

}  // namespace

void expandReplacement(std::u16string& out, std::u16string_view r, const RegexPattern& pattern,
                       std::u16string_view subject, size_t base) {
  const uint32_t groups = pattern.groupCount();
  size_t i = 0;
  while (i < r.size()) {
    const char16_t c = r[i];
    if ((c != u'$' && c != u'\\') || i + 1 == r.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char16_t d = r[i + 1];
    std::u16string_view name;
    size_t next = 0;
    if (c == u'\\') {
      if (d == u'\\' || d == u'$') {
        out.push_back(d);
        i += 2;
      } else if (isDigit(d)) {
        ++i;
        appendGroup(out, pattern, subject, base, readGroupDigits(r, i, groups));
      } else if (d == u'g' && i + 2 < r.size() && r[i + 2] == u'<' &&
                 (next = bracketed(r, i + 2, u'>', &name)) != std::u16string_view::npos) {
        appendGroup(out, pattern, subject, base, groupByText(pattern, name));
        i = next;
      } else {
        out.push_back(c);
        ++i;
      }
      continue;
    }
    // c is "$".
    size_t begin = 0, end = 0;
    const bool whole = pattern.group(0, &begin, &end);
    if (d == u'$') {
      out.push_back(u'$');
      i += 2;
    } else if (isDigit(d)) {
      ++i;
      appendGroup(out, pattern, subject, base, readGroupDigits(r, i, groups));
    } else if (d == u'{' && (next = bracketed(r, i + 1, u'}', &name)) != std::u16string_view::npos) {
      appendGroup(out, pattern, subject, base, groupByText(pattern, name));
      i = next;
    } else if (d == u'&') {
      appendGroup(out, pattern, subject, base, 0);
      i += 2;
    } else if (d == u'`') {
      if (whole) out.append(subject.substr(0, base + begin));
      i += 2;
    } else if (d == u'\'') {
      if (whole) out.append(subject.substr(base + end));
      i += 2;
    } else if (d == u'+') {
      appendGroup(out, pattern, subject, base, static_cast<int>(groups));
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

bool replaceRegExRP(StrStoreW& text, const StrStoreW& pattern, const StrStoreW& replacement,
                    const RegexOptions& options, const std::function<bool()>& stopRequested) {
  RegexPattern compiled(pattern,
                        (options & (regexIgnoreCase | regexMultiLine | regexSingleLine)) | regexValidSubjects);
  if (!compiled.valid()) {
    std::u16string m = u"Error in regular expression at offset ";
    for (char ch : std::to_string(compiled.errorOffset())) m.push_back(static_cast<char16_t>(ch));
    m += u": ";
    m += compiled.errorMessage();
    throw ERegularExpressionError(std::move(m));
  }
  const std::u16string_view subject = text.view();
  const std::u16string_view with = replacement.view();
  const size_t n = subject.size();
  RegexBudget budget(n);
  std::u16string out;
  size_t copied = 0, from = 0;
  bool any = false;
  // The stretch of valid UTF-16 being searched: [stretchBegin, stretchEnd), ended by a lone
  // surrogate or the end of the text. Each search sees only its stretch, as PCRE2 itself treats a
  // text with invalid units, so the text is checked once in all.
  size_t stretchBegin = 0, stretchEnd = endOfValidStretch(subject, 0);
  while (from <= n) {
    while (from > stretchEnd) {
      stretchBegin = stretchEnd + 1;
      stretchEnd = endOfValidStretch(subject, stretchBegin);
    }
    RegexOptions searchOptions = 0;
    if (stretchBegin > 0) searchOptions |= regexNotBeginningOfLine;
    if (stretchEnd < n) searchOptions |= regexNotEndOfLine;
    const RegexOutcome o = compiled.match(subject.data() + stretchBegin, stretchEnd - stretchBegin,
                                          from - stretchBegin, searchOptions, budget);
    if (o == RegexOutcome::noMatch) {
      // Nothing more in this stretch: go on after the lone surrogate that ends it.
      if (stretchEnd >= n) break;
      from = stretchEnd + 1;
      continue;
    }
    if (o != RegexOutcome::matched) throw ERegularExpressionError(u"Error in regular expression: match limit reached");
    size_t begin = 0, end = 0;
    compiled.group(0, &begin, &end);
    begin += stretchBegin;
    end += stretchBegin;
    if (end < begin || begin < copied) break;  // a match that reaches back (\K in a lookahead) ends the work
    any = true;
    out.append(subject.substr(copied, begin - copied));
    expandReplacement(out, with, compiled, subject, stretchBegin);
    if (out.size() > kMaxResultUnits)
      throw ERegexResultTooLong(u"Error in regular expression: replacement result too long");
    copied = end;
    if (stopRequested && stopRequested()) return false;
    if (end > begin) {
      from = end;
    } else {
      // After an empty match, the next search starts one character on (a surrogate pair as one).
      if (end >= n) break;
      size_t step = 1;
      if (U16_IS_LEAD(subject[end]) && end + 1 < n && U16_IS_TRAIL(subject[end + 1])) step = 2;
      from = end + step;
    }
  }
  if (!any) return true;
  out.append(subject.substr(copied));
  text.setStringAndStringLength(out.data(), static_cast<int>(out.size()));
  return true;
}
