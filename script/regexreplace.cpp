#include "script/regexreplace.h"

namespace {

// The longest text a replacement may build (units). Replacements that copy the text around each
// match ("$`", "$'") grow with the square of the text; this stops them with a message.
constexpr size_t kMaxResultUnits = size_t(1) << 26;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isNameChar(char16_t c) {
  return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

void appendGroup(std::u16string& out, const RegexPattern& pattern, std::u16string_view subject, int n) {
  size_t begin = 0, end = 0;
  if (n >= 0 && pattern.group(static_cast<uint32_t>(n), &begin, &end)) out.append(subject.substr(begin, end - begin));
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

}  // namespace

void expandReplacement(std::u16string& out, std::u16string_view r, const RegexPattern& pattern,
                       std::u16string_view subject) {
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
        appendGroup(out, pattern, subject, readGroupDigits(r, i, groups));
      } else if (d == u'g' && i + 2 < r.size() && r[i + 2] == u'<' &&
                 (next = bracketed(r, i + 2, u'>', &name)) != std::u16string_view::npos) {
        appendGroup(out, pattern, subject, groupByText(pattern, name));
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
      appendGroup(out, pattern, subject, readGroupDigits(r, i, groups));
    } else if (d == u'{' && (next = bracketed(r, i + 1, u'}', &name)) != std::u16string_view::npos) {
      appendGroup(out, pattern, subject, groupByText(pattern, name));
      i = next;
    } else if (d == u'&') {
      appendGroup(out, pattern, subject, 0);
      i += 2;
    } else if (d == u'`') {
      if (whole) out.append(subject.substr(0, begin));
      i += 2;
    } else if (d == u'\'') {
      if (whole) out.append(subject.substr(end));
      i += 2;
    } else if (d == u'+') {
      appendGroup(out, pattern, subject, static_cast<int>(groups));
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

void replaceRegExRP(StrStoreW& text, const StrStoreW& pattern, const StrStoreW& replacement,
                    const RegexOptions& options) {
  RegexPattern compiled(pattern, options & (regexIgnoreCase | regexMultiLine | regexSingleLine));
  if (!compiled.valid()) {
    std::u16string m = u"Error in regular expression at offset ";
    for (char ch : std::to_string(compiled.errorOffset())) m.push_back(static_cast<char16_t>(ch));
    m += u": ";
    m += compiled.errorMessage();
    throw ERegularExpressionError(std::move(m));
  }
  const std::u16string_view subject = text.view();
  const std::u16string_view with = replacement.view();
  RegexBudget budget(subject.size());
  std::u16string out;
  size_t copied = 0, from = 0;
  bool any = false;
  while (from <= subject.size()) {
    const RegexOutcome o = compiled.match(subject.data(), subject.size(), from, 0, budget);
    if (o == RegexOutcome::noMatch) break;
    if (o != RegexOutcome::matched) throw ERegularExpressionError(u"Error in regular expression: match limit reached");
    size_t begin = 0, end = 0;
    compiled.group(0, &begin, &end);
    if (end < begin || begin < copied) break;  // a match that reaches back (\K in a lookahead) ends the work
    any = true;
    out.append(subject.substr(copied, begin - copied));
    expandReplacement(out, with, compiled, subject);
    if (out.size() > kMaxResultUnits)
      throw ERegularExpressionError(u"Error in regular expression: replacement result too long");
    copied = end;
    if (end > begin) {
      from = end;
    } else {
      // After an empty match, the next search starts one character on (a surrogate pair as one).
      if (end >= subject.size()) break;
      size_t step = 1;
      if (subject[end] >= 0xD800 && subject[end] <= 0xDBFF && end + 1 < subject.size() && subject[end + 1] >= 0xDC00 &&
          subject[end + 1] <= 0xDFFF)
        step = 2;
      from = end + step;
    }
  }
  if (!any) return;
  out.append(subject.substr(copied));
  text.setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}
