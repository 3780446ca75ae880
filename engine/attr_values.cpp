#include "attr_values.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "url_values.h"

namespace qelengine {

namespace {

using View = std::u16string_view;
using Fault = AttributeValueFault;
using Result = std::optional<Fault>;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equalsNoCase(View a, View b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::u16string lowered(View v) {
  std::u16string out(v);
  for (char16_t& c : out) c = lower(c);
  return out;
}

View trimmed(View v) {
  while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && isSpace(v.back())) v.remove_suffix(1);
  return v;
}

// A text in quotes, as messages show names and parts of values: at most 60 units.
std::u16string quotedText(View v) {
  if (v.size() > 60) return u"\"" + std::u16string(v.substr(0, 57)) + u"...\"";
  return u"\"" + std::u16string(v) + u"\"";
}

// The character at `at` in quotes: one code point (a surrogate pair kept whole).
std::u16string quotedCharacter(View v, size_t at) {
  const size_t n = at + 1 < v.size() && v[at] >= 0xD800 && v[at] < 0xDC00 && v[at + 1] >= 0xDC00 && v[at + 1] < 0xE000 ? 2 : 1;
  return quotedText(v.substr(at, n));
}

// A part of a value as a message shows where it went wrong: at most 30 units, its end kept.
std::u16string context(View v) {
  return v.size() > 30 ? u"\u2026" + std::u16string(v.substr(v.size() - 29)) : std::u16string(v);
}

Fault bad(std::u16string text) { return {Fault::Kind::BadValue, std::move(text)}; }

// Why a URL is not valid (url_values.h), or nothing.
std::optional<std::u16string> urlFault(View v) {
  const QString why = urlValueFault(v);
  if (why.isEmpty()) return std::nullopt;
  return why.toStdU16String();
}

// Whether a URL (valid as a URL) is absolute: it starts with a scheme.
bool hasScheme(View v) {
  v = trimmed(v);
  const auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (v.empty() || !alpha(v[0])) return false;
  for (size_t k = 1; k < v.size(); ++k) {
    if (v[k] == u':') return true;
    if (!alpha(v[k]) && !isDigit(v[k]) && v[k] != u'+' && v[k] != u'-' && v[k] != u'.') return false;
  }
  return false;
}

// An absolute URL: with a scheme (told first: without one the rest of it is no matter), and valid.
std::optional<std::u16string> absoluteUrlFault(View v) {
  if (!hasScheme(v)) return u"The string " + quotedText(v) + u" is not an absolute URL.";
  return urlFault(v);
}

// Splits on ASCII whitespace.
template <typename F>
void forEachToken(View v, F&& f) {
  size_t p = 0;
  while (p < v.size()) {
    while (p < v.size() && isSpace(v[p])) ++p;
    const size_t from = p;
    while (p < v.size() && !isSpace(v[p])) ++p;
    if (p > from) f(v.substr(from, p - from));
  }
}

// ---- integers --------------------------------------------------------------------------------------

enum class IntegerKind { Integer, NonNegative, Positive };

// Checks an integer; `number` receives its value (saturated) when it is good.
std::optional<std::u16string> integerFault(View v, IntegerKind kind, uint64_t* number = nullptr) {
  if (v.empty())
    return kind == IntegerKind::Integer       ? u"The empty string is not a valid integer."
           : kind == IntegerKind::NonNegative ? u"The empty string is not a valid non-negative integer."
                                              : u"The empty string is not a valid positive integer.";
  size_t p = 0;
  if (kind == IntegerKind::Integer && v[0] == u'-') p = 1;
  if (p == 0 && !isDigit(v[0]))
    return (kind == IntegerKind::Integer ? u"Expected a minus sign or a digit but saw " : u"Expected a digit but saw ") +
           quotedCharacter(v, 0) + u" instead.";
  if (p == v.size()) return u"Expected a digit but the literal ended.";
  uint64_t value = 0;
  for (; p < v.size(); ++p) {
    if (!isDigit(v[p])) return u"Expected a digit but saw " + quotedCharacter(v, p) + u" instead.";
    value = std::min<uint64_t>(value * 10 + (v[p] - u'0'), uint64_t{1} << 40);
  }
  if (kind == IntegerKind::Positive && value == 0) return u"Zero is not a positive integer.";
  if (number) *number = value;
  return std::nullopt;
}

// ---- floating-point numbers ----------------------------------------------------------------------

enum class FloatKind { Any, NonNegative, Positive };

// Checks a floating-point number as the HTML standard writes it ("-1.5e3", ".5"); `number` receives
// its value when it is good.
std::optional<std::u16string> floatFault(View v, FloatKind kind, double* number = nullptr) {
  if (v.empty())
    return kind == FloatKind::Positive ? u"The empty string is not a valid positive floating point number."
                                       : u"The empty string is not a valid floating point number.";
  size_t p = 0;
  if (v[0] == u'-') {
    if (kind == FloatKind::Positive) return u"A positive floating point number cannot start with the minus sign.";
    if (v.size() == 1) return u"The minus sign alone is not a valid floating point number.";
    p = 1;
    if (!isDigit(v[p])) return u"Expected a digit but saw " + quotedCharacter(v, p) + u" instead.";
    if (kind == FloatKind::NonNegative) {
      // Only a negative zero is not negative.
      for (size_t q = p; q < v.size() && v[q] != u'e' && v[q] != u'E'; ++q) {
        if (v[q] == u'.') continue;
        if (!isDigit(v[q])) break;
        if (v[q] != u'0') {
          const bool fraction = v.substr(p, q - p).find(u'.') != View::npos;
          return (fraction ? u"Expected a zero after the decimal point but saw " : u"Expected a zero but saw ") + quotedCharacter(v, q) +
                 u" instead.";
        }
      }
    }
  } else if (!isDigit(v[0]) && v[0] != u'.') {
    return (kind == FloatKind::Positive ? u"Expected a digit but saw " : u"Expected a minus sign or a digit but saw ") +
           quotedCharacter(v, 0) + u" instead.";
  }
  while (p < v.size() && isDigit(v[p])) ++p;
  bool fraction = false;
  if (p < v.size() && v[p] == u'.') {
    fraction = true;
    ++p;
    if (p == v.size()) return u"A floating point number must not end with the decimal point.";
    if (!isDigit(v[p])) return u"Expected a digit after the decimal point but saw " + quotedCharacter(v, p) + u" instead.";
    while (p < v.size() && isDigit(v[p])) ++p;
  }
  if (p < v.size() && (v[p] == u'e' || v[p] == u'E')) {
    const char16_t e = v[p++];
    if (p == v.size()) return u"A floating point number must not end with the exponent \"" + std::u16string(1, e) + u"\".";
    if (v[p] == u'-' || v[p] == u'+') {
      ++p;
      if (p == v.size()) return u"A floating point number must not end with only a sign in the exponent.";
    }
    if (!isDigit(v[p])) return u"Expected a digit but saw " + quotedCharacter(v, p) + u" instead.";
    while (p < v.size() && isDigit(v[p])) ++p;
  }
  if (p < v.size())
    return (fraction ? u"Expected \"e\", \"E\" or a digit but saw " : u"Expected a decimal point, \"e\", \"E\" or a digit but saw ") +
           quotedCharacter(v, p) + u" instead.";
  double value = 0;
  const size_t end = std::min(v.find(u'e'), v.find(u'E'));
  View mantissa = v.substr(v[0] == u'-' ? 1 : 0, end == View::npos ? View::npos : end - (v[0] == u'-' ? 1 : 0));
  for (const char16_t c : mantissa)
    if (isDigit(c) && c != u'0') value = 1;  // only whether it is zero matters here
  if (kind == FloatKind::Positive && value == 0) return u"Zero is not a valid positive floating point number.";
  if (number) *number = value;
  return std::nullopt;
}

// The value of a good floating-point number, or nothing when it is not one.
std::optional<double> floatValue(std::optional<View> v) {
  if (!v || v->size() > 400 || floatFault(*v, FloatKind::Any)) return std::nullopt;
  const std::string ascii(v->begin(), v->end());  // a good number is all ASCII
  return std::strtod(ascii.c_str(), nullptr);
}

// How the numbers of a meter or a progress element go together: the value, and the bounds, between
// the minimum and the maximum (0 and 1 when left out).
std::optional<std::u16string> rangeFault(View element, const OtherAttributes& others) {
  const bool meter = element == u"meter";
  const std::optional<double> value = floatValue(others(u"value"));
  const std::optional<double> min = meter ? floatValue(others(u"min")) : std::optional<double>(0.0);
  const std::optional<double> max = floatValue(others(u"max"));
  const bool hasMin = !meter || others(u"min");
  const bool hasMax = others(u"max").has_value();
  if ((hasMin && !min) || (hasMax && !max)) return std::nullopt;  // a bad bound is told by its own check
  const std::u16string prefix = u"The value of the \"";
  const auto atMost = [&](View name, double n) -> std::optional<std::u16string> {
    if (hasMax && n > *max)
      return prefix + std::u16string(name) + u"\" attribute must be less than or equal to the value of the \"max\" attribute.";
    if (!hasMax && n > 1)
      return prefix + std::u16string(name) + u"\" attribute must be less than or equal to one when the \"max\" attribute is absent.";
    return std::nullopt;
  };
  const auto atLeast = [&](View name, double n) -> std::optional<std::u16string> {
    if (meter && others(u"min") && n < *min)
      return u"The value of the \"min\" attribute must be less than or equal to the value of the \"" + std::u16string(name) + u"\" attribute.";
    if (meter && !others(u"min") && n < 0)
      return u"The value of the \"" + std::u16string(name) + u"\" attribute must be greater than or equal to zero when the \"min\" attribute is absent.";
    return std::nullopt;
  };
  if (value) {
    if (auto f = atLeast(u"value", *value)) return f;
    if (auto f = atMost(u"value", *value)) return f;
  }
  if (!meter) return std::nullopt;
  if (others(u"min") && hasMax && *min > *max)
    return std::u16string(u"The value of the \"min\" attribute must be less than or equal to the value of the \"max\" attribute.");
  const std::optional<double> low = floatValue(others(u"low"));
  const std::optional<double> high = floatValue(others(u"high"));
  if (low && high && *low > *high)
    return std::u16string(u"The value of the \"low\" attribute must be less than or equal to the value of the \"high\" attribute.");
  for (const View name : {u"low", u"high", u"optimum"}) {
    if (const std::optional<double> n = floatValue(others(name))) {
      if (auto f = atLeast(name, *n)) return f;
      if (auto f = atMost(name, *n)) return f;
    }
  }
  return std::nullopt;
}

// ---- dates and times -----------------------------------------------------------------------------

// A reader of the date and time microsyntaxes: fixed-width numbers and literal characters.
struct Reader {
  View v;
  size_t p = 0;
  bool atEnd() const { return p == v.size(); }
  bool take(char16_t c) {
    if (p < v.size() && v[p] == c) {
      ++p;
      return true;
    }
    return false;
  }
  // Exactly `n` digits, or at least `n` when `more`.
  bool digits(size_t n, uint64_t& out, bool more = false) {
    size_t q = p;
    uint64_t value = 0;
    while (q < v.size() && isDigit(v[q]) && (more || q - p < n)) {
      value = std::min<uint64_t>(value * 10 + (v[q] - u'0'), uint64_t{1} << 40);
      ++q;
    }
    if (q - p < n) return false;
    out = value;
    p = q;
    return true;
  }
};

uint64_t daysInMonth(uint64_t year, uint64_t month) {
  static constexpr std::array<uint8_t, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  return kDays[month - 1];
}

// Each reader below reads its form at r.p; it returns false when the text is not of the form (the
// reader is then left anywhere), else true with `range` set to the first value out of range.
using Range = std::optional<std::u16string>;

bool readYearMonth(Reader& r, uint64_t& year, uint64_t& month, Range& range) {
  if (!r.digits(4, year, true) || !r.take(u'-') || !r.digits(2, month)) return false;
  if (!range && year < 1) range = u"Year cannot be less than 1.";
  if (!range && month < 1) range = u"Month cannot be less than 1.";
  if (!range && month > 12) range = u"Month cannot be greater than 12.";
  return true;
}

bool readDate(Reader& r, Range& range) {
  uint64_t year = 0, month = 0, day = 0;
  if (!readYearMonth(r, year, month, range) || !r.take(u'-') || !r.digits(2, day)) return false;
  if (!range && day < 1) range = u"Day cannot be less than 1.";
  if (!range && day > daysInMonth(year, month)) range = u"Day out of range.";
  return true;
}

bool readTime(Reader& r, Range& range) {
  uint64_t hour = 0, minute = 0, second = 0, unused = 0;
  if (!r.digits(2, hour) || !r.take(u':') || !r.digits(2, minute)) return false;
  if (!range && hour > 23) range = u"Hour cannot be greater than 23.";
  if (!range && minute > 59) range = u"Minute cannot be greater than 59.";
  if (!r.take(u':')) return true;
  if (!r.digits(2, second)) return false;
  if (!range && second > 59) range = u"Second cannot be greater than 59.";
  if (!r.take(u'.')) return true;
  const size_t from = r.p;
  if (!r.digits(1, unused, true)) return false;
  if (!range && r.p - from > 3) range = u"A fraction of a second must be one, two, or three digits.";
  return true;
}

bool readZone(Reader& r, Range& range) {
  if (r.take(u'Z')) return true;
  const bool minus = r.take(u'-');
  if (!minus && !r.take(u'+')) return false;
  uint64_t hours = 0, minutes = 0;
  if (!r.digits(2, hours)) return false;
  r.take(u':');
  if (!r.digits(2, minutes)) return false;
  if (!range && hours > 23) range = u"Hours out of range in time zone designator.";
  if (!range && minutes > 59) range = u"Minutes out of range in time zone designator.";
  if (!range && minus && hours == 0 && minutes == 0)
    range = u"Minus sign not allowed in time zone designator when offset is zero. Use plus sign instead.";
  return true;
}

// A form read from the start of the text to its end: nullopt when the text is not of the form, else
// the range fault ("" when none).
template <typename F>
std::optional<std::u16string> whole(View v, F&& read) {
  Reader r{v};
  Range range;
  if (!read(r, range) || !r.atEnd()) return std::nullopt;
  return range.value_or(std::u16string());
}

bool readDateTime(Reader& r, Range& range, bool zone) {
  if (!readDate(r, range)) return false;
  if (!r.take(u'T') && !r.take(u' ')) return false;
  if (!readTime(r, range)) return false;
  return !zone || readZone(r, range);
}

// A duration: "P" [n "D"] ["T" [n "H"] [n "M"] [n["." f] "S"]], or components such as "1h 30m".
bool readDuration(Reader& r, Range& range) {
  uint64_t n = 0;
  if (r.take(u'P')) {
    bool any = false;
    const auto component = [&](char16_t unit, bool fraction) {
      const size_t mark = r.p;
      if (!r.digits(1, n, true)) return;
      if (fraction && r.take(u'.')) {
        const size_t from = r.p;
        if (!r.digits(1, n, true)) {
          r.p = mark;
          return;
        }
        if (!range && r.p - from > 3) range = u"A fraction of a second must be one, two, or three digits.";
        if (!r.take(unit)) r.p = mark;
        else any = true;
        return;
      }
      if (r.take(unit)) any = true;
      else r.p = mark;
    };
    component(u'D', false);
    if (r.take(u'T')) {
      const bool before = any;
      any = false;
      component(u'H', false);
      component(u'M', false);
      component(u'S', true);
      if (!any) return false;
      any = any || before;
    }
    return any;
  }
  bool any = false;
  while (!r.atEnd()) {
    while (!r.atEnd() && isSpace(r.v[r.p])) ++r.p;
    if (r.atEnd()) break;
    if (!r.digits(1, n, true)) return false;
    bool fraction = false;
    if (r.take(u'.')) {
      const size_t from = r.p;
      if (!r.digits(1, n, true)) return false;
      if (!range && r.p - from > 3) range = u"A fraction of a second must be one, two, or three digits.";
      fraction = true;
    }
    while (!r.atEnd() && isSpace(r.v[r.p])) ++r.p;
    if (r.atEnd()) return false;
    const char16_t unit = lower(r.v[r.p++]);
    if (unit != u's' && (fraction || (unit != u'w' && unit != u'd' && unit != u'h' && unit != u'm'))) return false;
    any = true;
  }
  return any;
}

// "datetime" of del and ins: a date, or a date and time with a time zone.
std::optional<std::u16string> editDateTimeFault(View v) {
  static constexpr char16_t kNotDateTime[] = u"The literal did not satisfy the datetime with timezone format.";
  static constexpr char16_t kNotDate[] = u"The literal did not satisfy the date format.";
  if (const auto date = whole(v, [](Reader& r, Range& range) { return readDate(r, range); })) {
    if (date->empty()) return std::nullopt;
    return std::u16string(kNotDateTime) + u" " + *date;
  }
  if (const auto dateTime = whole(v, [](Reader& r, Range& range) { return readDateTime(r, range, true); })) {
    if (dateTime->empty()) return std::nullopt;
    return *dateTime + u" " + kNotDate;
  }
  return std::u16string(kNotDateTime) + u" " + kNotDate;
}

// "datetime" of time (and its text): any of the date, time and duration forms.
std::optional<std::u16string> timeDateTimeFault(View value) {
  const View v = trimmed(value);
  using Read = bool (*)(Reader&, Range&);
  static constexpr Read kForms[] = {
      [](Reader& r, Range& range) { return readDate(r, range); },
      [](Reader& r, Range& range) {
        uint64_t y = 0, m = 0;
        return readYearMonth(r, y, m, range);
      },
      [](Reader& r, Range& range) {  // a year
        uint64_t y = 0;
        if (!r.digits(4, y, true)) return false;
        if (!range && y < 1) range = u"Year cannot be less than 1.";
        return true;
      },
      [](Reader& r, Range& range) {  // a yearless date
        uint64_t m = 0, d = 0;
        if (!r.digits(2, m) || !r.take(u'-') || !r.digits(2, d)) return false;
        if (!range && m < 1) range = u"Month cannot be less than 1.";
        if (!range && m > 12) range = u"Month cannot be greater than 12.";
        if (!range && d < 1) range = u"Day cannot be less than 1.";
        if (!range && d > daysInMonth(2000, m)) range = u"Day out of range.";
        return true;
      },
      [](Reader& r, Range& range) {  // a week
        uint64_t y = 0, w = 0;
        if (!r.digits(4, y, true) || !r.take(u'-') || !r.take(u'W') || !r.digits(2, w)) return false;
        if (!range && y < 1) range = u"Year cannot be less than 1.";
        if (!range && w < 1) range = u"Week cannot be less than 1.";
        if (!range && w > 53) range = u"Week cannot be greater than 53.";
        return true;
      },
      [](Reader& r, Range& range) { return readTime(r, range); },
      [](Reader& r, Range& range) { return readDateTime(r, range, false); },
      [](Reader& r, Range& range) { return readDateTime(r, range, true); },
      [](Reader& r, Range& range) { return readZone(r, range); },
      [](Reader& r, Range& range) { return readDuration(r, range); },
  };
  // The forms are told apart by their first characters, so at most a few read the whole text.
  for (const Read read : kForms)
    if (const auto fault = whole(v, read)) return fault->empty() ? std::nullopt : fault;
  return u"The literal did not satisfy the time-datetime format.";
}

// ---- MIME types ----------------------------------------------------------------------------------

bool isTokenCharacter(char16_t c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::u16string_view(u"()<>@,;:\\\"/[]?=").find(c) == std::u16string_view::npos;
}

// A MIME type with parameters, as RFC 7231 writes it.
std::optional<std::u16string> mimeTypeFault(View v, size_t* subtypeEnd = nullptr) {
  if (v.empty()) return u"Expected a MIME type but saw the empty string.";
  size_t p = 0;
  while (p < v.size() && isTokenCharacter(v[p])) ++p;
  if (p == 0) return u"Expected a token character but saw " + quotedCharacter(v, 0) + u" instead.";
  if (p == v.size()) return u"Subtype missing.";
  if (v[p] != u'/') return u"Expected a token character or \"/\" but saw " + quotedCharacter(v, p) + u" instead.";
  const size_t subtype = ++p;
  while (p < v.size() && isTokenCharacter(v[p])) ++p;
  if (p == subtype) {
    if (p == v.size()) return u"Subtype missing.";
    return u"Expected a token character but saw " + quotedCharacter(v, p) + u" instead.";
  }
  if (subtypeEnd) *subtypeEnd = p;
  while (p < v.size()) {
    const size_t blanks = p;
    while (p < v.size() && isSpace(v[p])) ++p;
    if (p == v.size()) return blanks < p ? u"Extraneous trailing whitespace." : std::u16string();
    if (v[p] != u';') return u"Expected a token character, whitespace or a semicolon but saw " + quotedCharacter(v, p) + u" instead.";
    ++p;
    while (p < v.size() && isSpace(v[p])) ++p;
    if (p == v.size()) return u"Semicolon seen but there was no parameter following it.";
    const size_t name = p;
    while (p < v.size() && isTokenCharacter(v[p])) ++p;
    if (p == name) return u"Expected whitespace or a token character but saw " + quotedCharacter(v, p) + u" instead.";
    if (p == v.size() || v[p] != u'=') return u"Parameter value missing.";
    ++p;
    if (p < v.size() && v[p] == u'"') {
      ++p;
      while (p < v.size() && v[p] != u'"') p += v[p] == u'\\' ? 2 : 1;
      if (p >= v.size()) return u"Unfinished quoted string.";
      ++p;
    } else {
      const size_t from = p;
      while (p < v.size() && isTokenCharacter(v[p])) ++p;
      if (p == from) return u"Parameter value missing.";
    }
  }
  return std::nullopt;
}

std::optional<std::u16string> mimeFault(View v) {
  auto f = mimeTypeFault(v);
  if (f && f->empty()) return std::nullopt;
  return f;
}

bool isJavaScriptType(View essence) {
  static const View kTypes[] = {u"application/ecmascript", u"application/javascript", u"application/x-ecmascript",
                                u"application/x-javascript", u"text/ecmascript", u"text/javascript", u"text/javascript1.0",
                                u"text/javascript1.1", u"text/javascript1.2", u"text/javascript1.3", u"text/javascript1.4",
                                u"text/javascript1.5", u"text/jscript", u"text/livescript", u"text/x-ecmascript",
                                u"text/x-javascript"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](View t) { return equalsNoCase(t, essence); });
}

std::optional<std::u16string> scriptTypeFault(View v) {
  if (v.empty() || equalsNoCase(v, u"module") || equalsNoCase(v, u"importmap") || equalsNoCase(v, u"speculationrules"))
    return std::nullopt;
  size_t subtypeEnd = 0;
  auto f = mimeTypeFault(v, &subtypeEnd);
  if (f && !f->empty()) return f;
  if (subtypeEnd < v.size() && isJavaScriptType(v.substr(0, subtypeEnd)))
    return u"A JavaScript MIME type must not contain any characters after the subtype.";
  return std::nullopt;
}

// ---- image map coordinates -----------------------------------------------------------------------

std::optional<Fault> coordsFault(View v, const OtherAttributes& others) {
  const std::optional<View> shape = others(u"shape");
  const View s = shape ? trimmed(*shape) : View(u"rect");
  const bool any = !shape;  // without a shape, any of the three forms
  const bool circle = equalsNoCase(s, u"circle") || equalsNoCase(s, u"circ");
  const bool poly = equalsNoCase(s, u"poly") || equalsNoCase(s, u"polygon");
  const bool rect = equalsNoCase(s, u"rect") || equalsNoCase(s, u"rectangle");
  if (shape && equalsNoCase(s, u"default"))
    return Fault{Fault::Kind::NotAllowed, u"Attribute \"coords\" is not allowed on element \"area\" with shape \"default\"."};
  if (!any && !circle && !poly && !rect) return std::nullopt;  // a bad shape is told by its own value check
  std::vector<int64_t> numbers;
  bool emptyItem = false;
  size_t p = 0;
  while (true) {
    const size_t comma = std::min(v.find(u',', p), v.size());
    const View item = v.substr(p, comma - p);
    if (item.empty()) {
      emptyItem = true;
    } else {
      // The radius of a circle is the third number and must not be negative.
      const bool radius = (circle && !any) && numbers.size() == 2;
      uint64_t n = 0;
      if (auto f = integerFault(item, radius ? IntegerKind::NonNegative : IntegerKind::Integer, &n)) return bad(*f);
      numbers.push_back(item[0] == u'-' ? -static_cast<int64_t>(n) : static_cast<int64_t>(n));
    }
    if (comma == v.size()) break;
    p = comma + 1;
  }
  const size_t count = emptyItem ? 0 : numbers.size();
  static constexpr char16_t kCircle[] = u"A circle must have three comma-separated integers.";
  static constexpr char16_t kRect[] = u"A rectangle must have four comma-separated integers.";
  static constexpr char16_t kPoly[] = u"A polyline must have at least six comma-separated integers.";
  if (any) {
    if (count == 3 || count == 4 || (count >= 6 && count % 2 == 0)) return std::nullopt;
    return bad(std::u16string(kCircle) + u" " + kRect + u" " + kPoly);
  }
  if (circle) return count == 3 ? std::nullopt : std::optional<Fault>(bad(kCircle));
  if (rect) {
    if (count != 4) return bad(kRect);
    if (numbers[0] >= numbers[2]) return bad(u"The first integer must be less than the third.");
    if (numbers[1] >= numbers[3]) return bad(u"The second integer must be less than the fourth.");
    return std::nullopt;
  }
  if (count < 6) return bad(kPoly);
  if (count % 2) return bad(u"A polyline must have an even number of comma-separated integers.");
  return std::nullopt;
}

// ---- srcset and sizes ----------------------------------------------------------------------------

// A floating-point number as the HTML standard writes it; its value in `out`.
bool parseFloat(View v, double& out) {
  size_t p = 0;
  if (p < v.size() && v[p] == u'-') ++p;
  const size_t intFrom = p;
  double value = 0;
  while (p < v.size() && isDigit(v[p])) value = value * 10 + (v[p++] - u'0');
  bool digits = p > intFrom;
  if (p < v.size() && v[p] == u'.') {
    ++p;
    double scale = 0.1;
    const size_t from = p;
    while (p < v.size() && isDigit(v[p])) {
      value += (v[p++] - u'0') * scale;
      scale /= 10;
    }
    if (p == from) return false;
    digits = true;
  }
  if (!digits) return false;
  if (p < v.size() && (v[p] == u'e' || v[p] == u'E')) {
    ++p;
    bool negative = false;
    if (p < v.size() && (v[p] == u'-' || v[p] == u'+')) negative = v[p++] == u'-';
    const size_t from = p;
    int exponent = 0;
    while (p < v.size() && isDigit(v[p])) exponent = std::min(exponent * 10 + (v[p++] - u'0'), 400);
    if (p == from) return false;
    for (int i = 0; i < exponent; ++i) value = negative ? value / 10 : value * 10;
  }
  if (p != v.size()) return false;
  out = v[0] == u'-' ? -value : value;
  return true;
}

std::optional<Fault> srcsetFault(View element, View attribute, View v, const OtherAttributes& others) {
  const bool image = attribute == u"imagesrcset";
  const View sizesName = image ? View(u"imagesizes") : View(u"sizes");
  const bool hasSizes = others(sizesName).has_value();
  if (trimmed(v).empty()) return bad(u"Must contain one or more image candidate strings.");
  struct Candidate {
    View url;
    bool width = false;
    double density = 1;
    uint64_t pixels = 0;
  };
  std::vector<Candidate> candidates;
  size_t p = 0;
  bool first = true;
  while (true) {
    const size_t candidateStart = p;
    while (p < v.size() && isSpace(v[p])) ++p;
    if (p == v.size()) {
      if (!first && candidateStart > 0 && v[candidateStart - 1] == u',') return bad(u"Ends with empty image-candidate string.");
      break;
    }
    if (v[p] == u',') {
      if (first) return bad(u"Starts with empty image-candidate string.");
      return bad(u"Empty image-candidate string at " + quotedText(context(v.substr(0, p + 1))) + u".");
    }
    first = false;
    const size_t urlStart = p;
    while (p < v.size() && !isSpace(v[p])) ++p;
    View url = v.substr(urlStart, p - urlStart);
    Candidate c;
    bool described = false;
    const bool ended = url.back() == u',';
    while (!url.empty() && url.back() == u',') url.remove_suffix(1);
    if (auto f = urlFault(url)) return bad(u"Bad image-candidate URL: " + quotedText(url) + u": " + *f);
    if (!ended) {
      // Descriptors up to the next comma.
      while (true) {
        while (p < v.size() && isSpace(v[p])) ++p;
        if (p == v.size()) break;
        if (v[p] == u',') {
          ++p;
          break;
        }
        const size_t from = p;
        while (p < v.size() && !isSpace(v[p]) && v[p] != u',') ++p;
        const View d = v.substr(from, p - from);
        const std::u16string at = quotedText(context(v.substr(candidateStart, p - candidateStart)));
        if (described)
          return bad(u"Expected single descriptor but found extraneous descriptor " + quotedText(d) + u" at " + at + u".");
        described = true;
        const char16_t unit = d.back();
        const View number = d.substr(0, d.size() - 1);
        double value = 0;
        if ((unit != u'w' && unit != u'x') || !parseFloat(number, value))
          return bad(u"Expected number followed by \"w\" or \"x\" but found " + quotedText(d) + u" at " + at + u".");
        if (unit == u'w') {
          if (value <= 0) return bad(u"Expected number greater than zero but found " + quotedText(number) + u" at " + at + u".");
          uint64_t n = 0;
          if (integerFault(number, IntegerKind::Positive, &n))
            return bad(u"Expected integer but found " + quotedText(number) + u" at " + at + u".");
          c.width = true;
          c.pixels = n;
        } else {
          if (value < 0) return bad(u"Expected number greater than zero but found " + quotedText(number) + u" at " + at + u".");
          if (value == 0)
            return bad(u"Bad positive floating point number: Zero is not a valid positive floating point number at " + at + u".");
          c.density = value;
        }
        if (hasSizes && !c.width)
          return bad(u"Expected width descriptor but found " + quotedText(d) + u" at " + at +
                     u". (When the \"" + std::u16string(sizesName) + u"\" attribute is present, all image candidate strings must specify a width.)");
      }
    }
    c.url = url;
    if (hasSizes && !c.width)
      return bad(u"No width specified for image " + quotedText(url) + u". (When the \"" + std::u16string(sizesName) +
                 u"\" attribute is present, all image candidate strings must specify a width.)");
    candidates.push_back(c);
  }
  // Widths and densities, each told once; with a width in one, every candidate needs one.
  const auto widthAt = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.width; });
  if (widthAt != candidates.end()) {
    for (const Candidate& c : candidates)
      if (!c.width)
        return bad(u"No width specified for image " + quotedText(c.url) +
                   u". (Because one or more image candidate strings specify a width (e.g., the string for image " +
                   quotedText(widthAt->url) + u"), all image candidate strings must specify a width.)");
  }
  const auto repeated = [](const Candidate& c, View earlier) {
    return bad((c.width ? u"Width for image " : u"Density for image ") + quotedText(c.url) +
               (c.width ? u" is identical to width for image " : u" is identical to density for image ") + quotedText(earlier) + u".");
  };
  if (candidates.size() <= 16) {
    // A few candidates, as pages have them: compared pairwise, without a table.
    for (size_t k = 1; k < candidates.size(); ++k)
      for (size_t j = 0; j < k; ++j)
        if (candidates[j].width == candidates[k].width &&
            (candidates[k].width ? candidates[j].pixels == candidates[k].pixels : candidates[j].density == candidates[k].density))
          return repeated(candidates[k], candidates[j].url);
  } else {
    std::unordered_map<double, View> densities;
    std::unordered_map<uint64_t, View> widths;
    for (const Candidate& c : candidates) {
      if (c.width) {
        if (const auto [it, fresh] = widths.emplace(c.pixels, c.url); !fresh) return repeated(c, it->second);
      } else if (const auto [it, fresh] = densities.emplace(c.density, c.url); !fresh) {
        return repeated(c, it->second);
      }
    }
  }
  if (widthAt != candidates.end() && !hasSizes) {
    std::u16string text = u"When the \"" + std::u16string(attribute) +
                          u"\" attribute has any image candidate string with a width descriptor, the \"" +
                          std::u16string(sizesName) + u"\" attribute must also be specified.";
    if (element == u"source")
      text.insert(text.size() - 1, u" \u2014 unless the following \"img\" element has a \"loading\" attribute set to \"lazy\" and a "
                                   u"\"sizes\" attribute value starting with \"auto\"");
    return Fault{Fault::Kind::Rule, std::move(text)};
  }
  return std::nullopt;
}

constexpr char16_t kUnits[] =
    u"(one of \"em\", \"ex\", \"ch\", \"rem\", \"cap\", \"ic\", \"vw\", \"svw\", \"lvw\", \"dvw\", \"vh\", \"svh\", \"lvh\", "
    u"\"dvh\", \"vi\", \"svi\", \"lvi\", \"dvi\", \"vb\", \"svb\", \"lvb\", \"dvb\", \"vmin\", \"svmin\", \"lvmin\", \"dvmin\", "
    u"\"vmax\", \"svmax\", \"lvmax\", \"dvmax\", \"cm\", \"mm\", \"q\", \"in\", \"pc\", \"pt\", \"px\")";
constexpr char16_t kFunctions[] =
    u"(one of \"calc\", \"min\", \"max\", \"clamp\", \"sin\", \"cos\", \"tan\", \"asin\", \"acos\", \"atan\", \"atan2\", "
    u"\"pow\", \"sqrt\", \"hypot\", \"log\", \"exp\", \"abs\", \"sign\")";

bool isLengthUnit(View u) {
  static const std::unordered_set<View> kSet = {u"em",   u"ex",   u"ch",    u"rem",   u"cap",   u"ic",    u"vw",    u"svw",
                                                u"lvw",  u"dvw",  u"vh",    u"svh",   u"lvh",   u"dvh",   u"vi",    u"svi",
                                                u"lvi",  u"dvi",  u"vb",    u"svb",   u"lvb",   u"dvb",   u"vmin",  u"svmin",
                                                u"lvmin", u"dvmin", u"vmax", u"svmax", u"lvmax", u"dvmax", u"cm",   u"mm",
                                                u"q",    u"in",   u"pc",    u"pt",    u"px"};
  return kSet.count(u) > 0;
}

bool isSizeFunction(View f) {
  static const std::unordered_set<View> kSet = {u"calc", u"min",  u"max",  u"clamp", u"sin",   u"cos", u"tan", u"asin", u"acos",
                                                u"atan", u"atan2", u"pow", u"sqrt",  u"hypot", u"log", u"exp", u"abs",  u"sign"};
  return kSet.count(lowered(f)) > 0;
}

bool isNameCharacter(char16_t c) { return c == u'-' || c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c >= 0x80; }

// The source size value at the end of one entry of "sizes": a CSS length or a math function.
std::optional<std::u16string> sizeValueFault(View size, View at) {
  const std::u16string where = u" at " + quotedText(context(at)) + u".";
  if (size.back() == u')') {
    const size_t open = size.find(u'(');
    const View name = size.substr(0, open);
    if (name.empty()) return std::u16string(u"Expected function ") + kFunctions + u" but found no name" + where;
    if (!isSizeFunction(name)) return std::u16string(u"Expected function ") + kFunctions + u" but found " + quotedText(name) + where;
    return std::nullopt;
  }
  size_t p = 0;
  if (p < size.size() && (size[p] == u'+' || size[p] == u'-')) ++p;
  const size_t from = p;
  while (p < size.size() && (isDigit(size[p]) || size[p] == u'.')) ++p;
  if (p < size.size() && (size[p] == u'e' || size[p] == u'E') && p + 1 < size.size() &&
      (isDigit(size[p + 1]) || ((size[p + 1] == u'+' || size[p + 1] == u'-') && p + 2 < size.size() && isDigit(size[p + 2])))) {
    p += 2;
    while (p < size.size() && isDigit(size[p])) ++p;
  }
  double value = 0;
  if (p == from || !parseFloat(size.substr(size[0] == u'+' ? 1 : 0, p - (size[0] == u'+' ? 1 : 0)), value)) {
    const size_t bad = from < size.size() && !isDigit(size[from]) && size[from] != u'.' ? from : 0;
    return u"Bad CSS number token: Expected a minus sign or a digit but saw " + quotedCharacter(size, bad) + u" instead" + where;
  }
  const View unit = size.substr(p);
  if (unit.empty()) {
    if (value == 0) return std::nullopt;
    return std::u16string(u"Expected units ") + kUnits + u" but found no units" + where;
  }
  if (!isLengthUnit(unit)) return std::u16string(u"Expected units ") + kUnits + u" but found " + quotedText(unit) + where;
  if (value < 0) return u"Expected positive size value but found " + quotedText(size) + where;
  return std::nullopt;
}

// A media condition, by its shape: parenthesized groups joined by "and" or "or", each perhaps after "not".
bool isMediaCondition(View c) {
  size_t p = 0;
  bool expectOperand = true;
  while (p < c.size()) {
    while (p < c.size() && isSpace(c[p])) ++p;
    if (p == c.size()) break;
    if (c[p] == u'(') {
      if (!expectOperand) return false;
      int depth = 0;
      for (; p < c.size(); ++p) {
        if (c[p] == u'(') ++depth;
        else if (c[p] == u')' && --depth == 0) break;
      }
      if (p == c.size()) return false;
      ++p;
      expectOperand = false;
      continue;
    }
    const size_t from = p;
    while (p < c.size() && isNameCharacter(c[p])) ++p;
    const View word = c.substr(from, p - from);
    if (word.empty()) return false;
    if (equalsNoCase(word, u"not")) {
      if (!expectOperand) return false;
    } else if (equalsNoCase(word, u"and") || equalsNoCase(word, u"or")) {
      if (expectOperand) return false;
      expectOperand = true;
    } else {
      return false;
    }
  }
  return !expectOperand;
}

std::optional<Fault> sizesFault(View element, View attribute, View v, const OtherAttributes& others) {
  if (trimmed(v).empty()) return bad(u"Must not be empty.");
  const View srcsetName = attribute == u"imagesizes" ? View(u"imagesrcset") : View(u"srcset");
  if (!others(srcsetName))
    return Fault{Fault::Kind::Rule, u"The \"" + std::u16string(attribute) + u"\" attribute must only be specified if the \"" +
                                        std::u16string(srcsetName) + u"\" attribute is also specified."};
  // Entries split on commas outside parentheses.
  size_t p = 0;
  bool firstEntry = true;
  while (p <= v.size()) {
    size_t end = p;
    int depth = 0;
    while (end < v.size() && (v[end] != u',' || depth > 0)) {
      if (v[end] == u'(') ++depth;
      else if (v[end] == u')' && depth > 0) --depth;
      ++end;
    }
    const bool last = end == v.size();
    const View entry = trimmed(v.substr(p, end - p));
    const View at = v.substr(0, std::min(end + 1, v.size()));
    if (entry.empty()) return bad(u"Empty source size at " + quotedText(context(at)) + u".");
    if (firstEntry && element == u"img" && entry.size() >= 4 && equalsNoCase(entry.substr(0, 4), u"auto") &&
        (entry.size() == 4 || isSpace(entry[4]))) {
      const std::optional<View> loading = others(u"loading");
      if (!loading || !equalsNoCase(trimmed(*loading), u"lazy"))
        return Fault{Fault::Kind::Rule, u"The \"sizes\" attribute value starting with \"auto\" is only valid for lazy-loaded "
                                        u"images. Add \"loading=\"lazy\"\" to this element."};
    } else if (!(firstEntry && last && equalsNoCase(entry, u"auto"))) {
      // The size is the last component: a function with its arguments, or one token.
      size_t sizeFrom = entry.size();
      if (entry.back() == u')') {
        int d = 0;
        size_t q = entry.size();
        while (q > 0) {
          --q;
          if (entry[q] == u')') ++d;
          else if (entry[q] == u'(' && --d == 0) break;
        }
        while (q > 0 && isNameCharacter(entry[q - 1])) --q;
        sizeFrom = q;
      } else {
        while (sizeFrom > 0 && !isSpace(entry[sizeFrom - 1]) && entry[sizeFrom - 1] != u')') --sizeFrom;
      }
      const View size = entry.substr(sizeFrom);
      const View condition = trimmed(entry.substr(0, sizeFrom));
      if (condition.empty() && !last) return bad(u"Expected media condition before \"\" at " + quotedText(context(at)) + u".");
      if (!condition.empty() && !isMediaCondition(condition))
        return bad(u"Bad media condition: Parse Error at " + quotedText(context(at)) + u".");
      if (auto f = sizeValueFault(size, at)) return bad(*f);
    }
    firstEntry = false;
    if (last) break;
    p = end + 1;
  }
  return std::nullopt;
}

// ---- meta refresh --------------------------------------------------------------------------------

std::optional<std::u16string> refreshFault(View v) {
  if (v.empty()) return u"Empty literal.";
  size_t p = 0;
  if (!isDigit(v[0])) return u"Expected a digit, but saw " + quotedCharacter(v, 0) + u" instead.";
  while (p < v.size() && isDigit(v[p])) ++p;
  if (p == v.size()) return std::nullopt;
  if (v[p] != u';') return u"Expected a digit or a semicolon, but saw " + quotedCharacter(v, p) + u" instead.";
  ++p;
  if (p == v.size()) return u"Expected a space character, but the literal ended.";
  if (!isSpace(v[p])) return u"Expected a space character, but saw " + quotedCharacter(v, p) + u" instead.";
  while (p < v.size() && isSpace(v[p])) ++p;
  static constexpr char16_t kUrl[] = u"url";
  for (size_t k = 0; k < 3; ++k, ++p) {
    const std::u16string letter = u"the letter \"" + std::u16string(1, kUrl[k]) + u"\"";
    const std::u16string expected = k == 0 ? u"a space character or " + letter : letter;
    if (p == v.size()) return u"Expected " + expected + u", but the literal ended.";
    if (lower(v[p]) != kUrl[k]) return u"Expected " + expected + u", but saw " + quotedCharacter(v, p) + u" instead.";
  }
  if (p == v.size()) return u"Expected \"=\", but the literal ended.";
  if (v[p] != u'=') return u"Expected \"=\", but saw " + quotedCharacter(v, p) + u" instead.";
  ++p;
  if (p == v.size()) return u"Expected an IRI reference, but the literal ended.";
  if (v[p] == u'\'' || v[p] == u'"') return u"Expected an unquoted IRI reference, but saw " + quotedCharacter(v, p) + u" instead.";
  return urlFault(v.substr(p));
}

// ---- keyword lists -------------------------------------------------------------------------------

// A duplicate token of a space-separated list (compared exactly), or of the allowed words when given.
std::optional<std::u16string> tokenListFault(View v, const std::unordered_set<View>* allowed, bool ignoreCase) {
  std::unordered_set<std::u16string> seen;
  std::optional<std::u16string> fault;
  forEachToken(v, [&](View t) {
    if (fault) return;
    const std::u16string key = ignoreCase ? lowered(t) : std::u16string(t);
    if (allowed && !allowed->count(key)) fault = u"The string " + quotedText(t) + u" is not a valid keyword.";
    else if (!seen.insert(key).second) fault = u"Duplicate keyword " + quotedText(t) + u".";
  });
  return fault;
}

// ---- autofill ------------------------------------------------------------------------------------

enum class Group : uint8_t { Text, Multiline, Password, Url, Email, Tel, Numeric, Month, Date, Username };

const std::unordered_map<View, Group>& fieldGroups() {
  static const std::unordered_map<View, Group> kFields = [] {
    std::unordered_map<View, Group> m;
    for (View n : {u"name", u"honorific-prefix", u"given-name", u"additional-name", u"family-name", u"honorific-suffix",
                   u"nickname", u"organization-title", u"organization", u"address-line1", u"address-line2", u"address-line3",
                   u"address-level4", u"address-level3", u"address-level2", u"address-level1", u"country", u"country-name",
                   u"postal-code", u"cc-name", u"cc-given-name", u"cc-additional-name", u"cc-family-name", u"cc-number",
                   u"cc-csc", u"cc-type", u"transaction-currency", u"language", u"sex", u"tel-country-code", u"tel-national",
                   u"tel-area-code", u"tel-local", u"tel-local-prefix", u"tel-local-suffix", u"tel-extension"})
      m.emplace(n, Group::Text);
    m.emplace(u"street-address", Group::Multiline);
    for (View n : {u"new-password", u"current-password", u"one-time-code"}) m.emplace(n, Group::Password);
    m.emplace(u"username", Group::Username);
    for (View n : {u"url", u"photo", u"impp"}) m.emplace(n, Group::Url);
    m.emplace(u"email", Group::Email);
    m.emplace(u"tel", Group::Tel);
    for (View n : {u"cc-exp-month", u"cc-exp-year", u"transaction-amount", u"bday-day", u"bday-month", u"bday-year"})
      m.emplace(n, Group::Numeric);
    m.emplace(u"cc-exp", Group::Month);
    m.emplace(u"bday", Group::Date);
    return m;
  }();
  return kFields;
}

bool isContactField(View n) {
  return n == u"tel" || n.starts_with(u"tel-") || n == u"email" || n == u"impp";
}

// Whether a field of the group may sit on the control: `type` is the input's type (lower-case), or
// empty for textarea and select.
bool groupAllowed(Group g, View element, View type) {
  if (element != u"input" || type == u"hidden") return true;
  const bool textual = type == u"text" || type == u"search";
  switch (g) {
    case Group::Text: return textual;
    case Group::Multiline: return false;
    case Group::Password: return textual || type == u"password";
    case Group::Url: return textual || type == u"url";
    case Group::Email: return textual || type == u"email";
    case Group::Tel: return textual || type == u"tel";
    case Group::Numeric: return textual || type == u"number";
    case Group::Month: return textual || type == u"month";
    case Group::Date: return textual || type == u"date";
    case Group::Username: return textual || type == u"email";
  }
  return true;
}

std::optional<Fault> autocompleteFault(View element, View v, const OtherAttributes& others) {
  std::u16string type;
  if (element == u"input") {
    const std::optional<View> t = others(u"type");
    type = t ? lowered(trimmed(*t)) : u"text";
    static const std::unordered_set<View> kTypes = {u"hidden", u"text", u"search", u"tel", u"url", u"email", u"password",
                                                    u"date", u"month", u"week", u"time", u"datetime-local", u"number",
                                                    u"range", u"color", u"checkbox", u"radio", u"file", u"submit",
                                                    u"image", u"reset", u"button"};
    if (!kTypes.count(type)) type = u"text";  // an unknown type is a text field (and is told by its own check)
    static const std::unordered_set<View> kNoAutofill = {u"checkbox", u"radio", u"file", u"submit", u"image", u"reset", u"button"};
    if (kNoAutofill.count(type))
      return Fault{Fault::Kind::NotAllowed,
                   u"Attribute \"autocomplete\" is only allowed when the input type is \"color\", \"date\", \"datetime-local\", "
                   u"\"email\", \"hidden\", \"month\", \"number\", \"password\", \"range\", \"search\", \"tel\", \"text\", "
                   u"\"time\", \"url\", or \"week\"."};
  }
  const View t = trimmed(v);
  if (t.empty()) return bad(u"Must not be empty.");
  if (equalsNoCase(t, u"on") || equalsNoCase(t, u"off")) {
    if (type == u"hidden")
      return Fault{Fault::Kind::Rule, u"An \"input\" element with a \"type\" attribute whose value is \"hidden\" must not have "
                                      u"an \"autocomplete\" attribute whose value is \"on\" or \"off\"."};
    return std::nullopt;
  }
  std::vector<std::u16string> tokens;
  forEachToken(t, [&](View token) { tokens.push_back(lowered(token)); });
  size_t i = 0;
  if (tokens[i].starts_with(u"section-")) ++i;
  if (i < tokens.size() && (tokens[i] == u"shipping" || tokens[i] == u"billing")) ++i;
  std::optional<std::u16string> field;
  bool contactHint = false;
  for (; i < tokens.size(); ++i) {
    const std::u16string& token = tokens[i];
    const View original = token;
    if (token == u"shipping" || token == u"billing")
      return bad(u"The token " + quotedText(original) +
                 u" must only appear as either the first token in a list of autofill detail tokens, or, if the first token is a "
                 u"\"section-*\" indicator, as the second token.");
    if (token.starts_with(u"section-"))
      return bad(u"A \"section-*\" indicator is only allowed as the first token in a list of autofill detail tokens.");
    if (token == u"webauthn") {
      if (i + 1 != tokens.size())
        return bad(u"The token \"webauthn\" must only appear as the very last token in a list of autofill detail tokens.");
      continue;
    }
    if (!field && (token == u"home" || token == u"work" || token == u"mobile" || token == u"fax" || token == u"pager")) {
      contactHint = true;
      continue;
    }
    const auto it = fieldGroups().find(token);
    if (it == fieldGroups().end()) return bad(u"The string " + quotedText(original) + u" is not a valid autofill field name.");
    if (field) return bad(u"A list of autofill details tokens must not contain more than one autofill field name.");
    field = token;
    if ((contactHint && !isContactField(token)) || !groupAllowed(it->second, element, type))
      return bad(u"The autofill field name " + quotedText(original) + u" is not allowed in this context.");
  }
  if (!field) return bad(u"A list of autofill details tokens must contain an autofill field name.");
  return std::nullopt;
}

// ---- values of form controls ---------------------------------------------------------------------

// The day of the week of 1 January of a year of the proleptic Gregorian calendar, 0 for Monday.
uint64_t weekdayOfNewYear(uint64_t y) {
  const uint64_t p = y - 1;
  return (p + p / 4 - p / 100 + p / 400) % 7;  // 1 January of year 1 was a Monday
}

// A year of the ISO week calendar has 53 weeks when it starts on a Thursday, or on a Wednesday in a
// leap year.
bool hasWeek53(uint64_t y) {
  if (y < 1) return false;
  const uint64_t first = weekdayOfNewYear(y);
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return first == 3 || (leap && first == 2);
}

// A colour well's value: "#" and six hexadecimal digits.
std::optional<std::u16string> colorFault(View v) {
  if (v.size() != 7) return u"Incorrect length for color string.";
  if (v[0] != u'#') return u"Color starts with incorrect character " + quotedCharacter(v, 0) + u". Expected the number sign.";
  for (size_t k = 1; k < 7; ++k) {
    const char16_t c = v[k];
    if (!isDigit(c) && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
      return quotedCharacter(v, k) + u" is not a valid hexadecimal digit.";
  }
  return std::nullopt;
}

// An e-mail address as the HTML standard's "valid e-mail address" gives it: a local part of the
// characters it lists, "@", and labels of letters, digits and inner hyphens (at most 63) joined by dots.
bool isEmailAddress(View v) {
  const size_t at = v.find(u'@');
  if (at == 0 || at == View::npos) return false;
  static constexpr View kLocal = u".!#$%&'*+/=?^_`{|}~-";
  const auto alnum = [](char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  for (size_t k = 0; k < at; ++k)
    if (!alnum(v[k]) && kLocal.find(v[k]) == View::npos) return false;
  size_t p = at + 1;
  while (true) {
    const size_t from = p;
    while (p < v.size() && (alnum(v[p]) || v[p] == u'-')) ++p;
    const View label = v.substr(from, p - from);
    if (label.empty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') return false;
    if (p == v.size()) return true;
    if (v[p] != u'.') return false;
    ++p;
  }
}

// An e-mail control's value: one address, or with "multiple" a list of them separated by commas.
std::optional<std::u16string> emailFault(View v, bool multiple) {
  if (!multiple) {
    if (isEmailAddress(trimmed(v))) return std::nullopt;
    return u"The string " + quotedText(trimmed(v)) + u" is not a valid email address.";
  }
  size_t p = 0;
  while (true) {
    const size_t comma = std::min(v.find(u',', p), v.size());
    const View address = trimmed(v.substr(p, comma - p));
    if (!isEmailAddress(address))
      return address.empty() ? std::u16string(u"Expected an email address but found an empty list item.")
                             : u"The string " + quotedText(address) + u" is not a valid email address.";
    if (comma == v.size()) return std::nullopt;
    p = comma + 1;
  }
}

// "accept" of a file upload control: a list of file extensions (".png") and MIME types ("image/png",
// "image/*"), separated by commas.
std::optional<std::u16string> acceptFault(View v) {
  size_t p = 0;
  const auto saw = [&](const char16_t* expected) { return u"Expected " + std::u16string(expected) + u" but saw " + quotedCharacter(v, p) + u" instead."; };
  while (true) {
    while (p < v.size() && isSpace(v[p])) ++p;
    if (p == v.size()) return u"Expected a MIME type but the literal ended.";
    if (v[p] == u'.') {
      ++p;
      const size_t from = p;
      while (p < v.size() && !isSpace(v[p]) && v[p] != u',') ++p;
      if (p == from) {
        if (p == v.size()) return u"Expected a file extension but the literal ended.";
        return saw(u"a file extension");
      }
    } else {
      if (!isTokenCharacter(v[p])) return saw(u"whitespace, a token character or \"*\"");
      while (p < v.size() && isTokenCharacter(v[p])) ++p;
      if (p == v.size()) return u"Expected \"/\" but the literal ended.";
      if (v[p] != u'/') return saw(u"a token character or \"/\"");
      ++p;
      if (p == v.size()) return u"Expected subtype but the literal ended.";
      if (!isTokenCharacter(v[p])) return saw(u"subtype");
      while (p < v.size() && isTokenCharacter(v[p])) ++p;
      if (p < v.size() && !isSpace(v[p]) && v[p] != u',') return saw(u"a token character, whitespace or a comma");
    }
    while (p < v.size() && isSpace(v[p])) ++p;
    if (p == v.size()) return std::nullopt;
    if (v[p] != u',') return saw(u"whitespace or a comma");
    ++p;
  }
}

// "value", "min" and "max" of an input, by its type: a number, or a date or time of the type's form.
std::optional<std::u16string> inputValueFault(View attribute, View v, const OtherAttributes& others) {
  const std::optional<View> t = others(u"type");
  const std::u16string type = t ? lowered(trimmed(*t)) : std::u16string(u"text");
  if (attribute == u"value" && v.empty()) return std::nullopt;  // an empty value is an empty control
  if (type == u"number" || type == u"range") return floatFault(v, FloatKind::Any);
  if (attribute == u"value") {
    if (type == u"color") return colorFault(v);
    if (type == u"url") return absoluteUrlFault(v);
    if (type == u"email") return emailFault(v, others(u"multiple").has_value());
  }
  using Read = bool (*)(Reader&, Range&);
  Read read = nullptr;
  const char16_t* format = nullptr;
  if (type == u"date") {
    read = [](Reader& r, Range& range) { return readDate(r, range); };
    format = u"The literal did not satisfy the date format.";
  } else if (type == u"month") {
    read = [](Reader& r, Range& range) {
      uint64_t y = 0, m = 0;
      return readYearMonth(r, y, m, range);
    };
    format = u"The literal did not satisfy the format for month.";
  } else if (type == u"week") {
    read = [](Reader& r, Range& range) {
      uint64_t y = 0, w = 0;
      if (!r.digits(4, y, true) || !r.take(u'-') || !r.take(u'W') || !r.digits(2, w)) return false;
      if (!range && y < 1) range = u"Year cannot be less than 1.";
      if (!range && w < 1) range = u"Week cannot be less than 1.";
      if (!range && (w > 53 || (w == 53 && !hasWeek53(y)))) range = u"Week out of range.";
      return true;
    };
    format = u"The literal did not satisfy the format for week.";
  } else if (type == u"time") {
    read = [](Reader& r, Range& range) { return readTime(r, range); };
    format = u"The literal did not satisfy the format for time.";
  } else if (type == u"datetime-local") {
    read = [](Reader& r, Range& range) { return readDateTime(r, range, false); };
    format = u"The literal did not satisfy the local datetime format.";
  } else {
    return std::nullopt;
  }
  const auto fault = whole(v, read);
  if (!fault) return std::u16string(format);
  // A control's time takes at most three digits of a second's fraction.
  if (*fault == u"A fraction of a second must be one, two, or three digits.") return std::u16string(format);
  if (fault->empty()) return std::nullopt;
  return fault;
}

std::optional<std::u16string> accessKeyFault(View v) {
  std::unordered_set<std::u16string> seen;
  std::optional<std::u16string> fault;
  forEachToken(v, [&](View t) {
    if (fault) return;
    const bool pair = t.size() == 2 && t[0] >= 0xD800 && t[0] < 0xDC00 && t[1] >= 0xDC00 && t[1] < 0xE000;
    if (t.size() > 1 && !pair) fault = u"Key label has multiple characters. Each key label must be a single character.";
    else if (!seen.emplace(t).second) fault = u"Duplicate key label. Each key label must be unique.";
  });
  return fault;
}

// A browsing context name or keyword: not empty, and "_" only before the four keywords.
std::optional<std::u16string> targetFault(View v) {
  if (v.empty()) return u"Browsing context name must be at least one character long.";
  if (v[0] != u'_') return std::nullopt;
  for (const View keyword : {u"_blank", u"_self", u"_parent", u"_top"})
    if (equalsNoCase(v, keyword)) return std::nullopt;
  return u"Reserved keyword " + quotedText(v.substr(1)) + u" used.";
}

// The sizes of an icon: "any", or widths and heights such as "16x16 32x32".
std::optional<std::u16string> iconSizesFault(View v) {
  static constexpr char16_t kReason[] = u"Expected \"any\" or a list of sizes such as \"16x16\" (width, \"x\", height; no leading zeros).";
  if (equalsNoCase(v, u"any")) return std::nullopt;
  bool good = !trimmed(v).empty();
  forEachToken(v, [&](View t) {
    const size_t x = std::min(t.find(u'x'), t.find(u'X'));
    const auto number = [](View n) { return !n.empty() && n[0] != u'0' && std::all_of(n.begin(), n.end(), isDigit); };
    good = good && x != View::npos && number(t.substr(0, x)) && number(t.substr(x + 1));
  });
  return good ? std::nullopt : std::optional<std::u16string>(kReason);
}

std::optional<std::u16string> integrityFault(View v) {
  bool good = true;
  forEachToken(v, [&](View t) {
    good = good && t.size() > 7 &&
           (equalsNoCase(t.substr(0, 7), u"sha256-") || equalsNoCase(t.substr(0, 7), u"sha384-") || equalsNoCase(t.substr(0, 7), u"sha512-"));
  });
  return good ? std::nullopt : std::optional<std::u16string>(u"Values must start with \"sha256-\" or \"sha384-\" or \"sha512-\".");
}

// ---- language tags -------------------------------------------------------------------------------

bool isAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool allOf(View v, bool (*f)(char16_t)) { return std::all_of(v.begin(), v.end(), f); }
bool isAlnum(char16_t c) { return isAlpha(c) || isDigit(c); }

// A language tag by the grammar of BCP 47 (the registry of subtags is not consulted, beyond that no
// primary language has five to eight letters).
std::optional<std::u16string> languageTagFault(View v) {
  if (v.empty()) return std::nullopt;  // an empty tag says the language is unknown
  static const std::unordered_set<std::u16string> kGrandfathered = {
      u"en-gb-oed", u"i-ami", u"i-bnn", u"i-default", u"i-enochian", u"i-hak", u"i-klingon", u"i-lux", u"i-mingo",
      u"i-navajo", u"i-pwn", u"i-tao", u"i-tay", u"i-tsu", u"sgn-be-fr", u"sgn-be-nl", u"sgn-ch-de", u"art-lojban",
      u"cel-gaulish", u"no-bok", u"no-nyn", u"zh-guoyu", u"zh-hakka", u"zh-min", u"zh-min-nan", u"zh-xiang"};
  const std::u16string tag = lowered(v);
  if (kGrandfathered.count(tag)) return std::nullopt;
  if (tag.back() == u'-') return u"Language tag must not end with HYPHEN-MINUS.";
  std::vector<View> subtags;
  for (size_t p = 0;;) {
    const size_t dash = std::min(tag.find(u'-', p), tag.size());
    subtags.push_back(View(tag).substr(p, dash - p));
    if (dash == tag.size()) break;
    p = dash + 1;
  }
  for (const View t : subtags) {
    if (t.empty()) return u"Zero-length subtag.";
    if (t.size() > 8) return u"Subtags must not exceed 8 characters in length.";
  }
  size_t i = 0;
  const View language = subtags[0];
  const auto privateUse = [&](size_t from) -> std::optional<std::u16string> {
    if (from == subtags.size()) return u"No subtags in private use sequence.";
    for (size_t k = from; k < subtags.size(); ++k)
      if (!allOf(subtags[k], isAlnum)) return u"The subtag " + quotedText(subtags[k]) + u" does not match the format for any permissible subtag type.";
    return std::nullopt;
  };
  if (language == u"x") return privateUse(1);
  if (!allOf(language, isAlpha) || language.size() < 2) return u"The language subtag " + quotedText(language) + u" is not a valid language subtag.";
  if (language.size() >= 5) return u"The language subtag " + quotedText(language) + u" is not a valid IANA language part of a language tag.";
  ++i;
  // extlang, script, region, variants, in this order, each optional.
  enum Stage { Extlang, Script, Region, Variant };
  Stage stage = Extlang;
  size_t extlangs = 0;
  for (; i < subtags.size(); ++i) {
    const View t = subtags[i];
    if (t.size() == 1) break;  // a singleton: extensions and private use follow
    const bool alpha = allOf(t, isAlpha), digits = allOf(t, isDigit), alnum = allOf(t, isAlnum);
    if (stage == Extlang && language.size() <= 3 && t.size() == 3 && alpha && extlangs < 3) {
      ++extlangs;
      continue;
    }
    if (stage <= Script && t.size() == 4 && alpha) {
      stage = Region;
      continue;
    }
    if (stage <= Region && ((t.size() == 2 && alpha) || (t.size() == 3 && digits))) {
      stage = Variant;
      continue;
    }
    if (alnum && (t.size() >= 5 || (t.size() == 4 && isDigit(t[0])))) {
      stage = Variant;
      continue;
    }
    return u"The subtag " + quotedText(t) + u" does not match the format for any permissible subtag type.";
  }
  while (i < subtags.size()) {
    const View singleton = subtags[i];
    if (singleton == u"x") return privateUse(i + 1);
    if (singleton != u"u" && singleton != u"t") return u"Unknown extension " + quotedText(singleton) + u".";
    for (++i; i < subtags.size() && subtags[i].size() > 1; ++i)
      if (!allOf(subtags[i], isAlnum)) return u"The subtag " + quotedText(subtags[i]) + u" does not match the format for any permissible subtag type.";
  }
  return std::nullopt;
}

// ---- which attribute takes which check -----------------------------------------------------------

enum class Syntax : uint8_t {
  None, NonNegative, Positive, Integer, Float, NonNegativeFloat, PositiveFloat, Step, InputValue, HashName, AccessKey,
  Target, ContextName, IconSizes, Integrity, Charset, NotEmpty, Language, DateTime, Mime, ScriptType, Coords, Srcset, Sizes, Content, Rel, Sandbox,
  Autocomplete, RowSpan, ColSpan, Shape, Accept, ItemType, ItemId, MapName,
};

bool in(View element, std::initializer_list<View> names) {
  return std::find(names.begin(), names.end(), element) != names.end();
}

Syntax syntaxOf(View element, View attribute) {
  if (attribute == u"width" || attribute == u"height")
    return in(element, {u"img", u"iframe", u"embed", u"object", u"video", u"canvas", u"input", u"source"}) ? Syntax::NonNegative
                                                                                                             : Syntax::None;
  if (attribute == u"tabindex") return Syntax::Integer;
  if (attribute == u"lang" || attribute == u"xml:lang") return Syntax::Language;
  if (attribute == u"hreflang") return in(element, {u"a", u"link", u"area"}) ? Syntax::Language : Syntax::None;
  if (attribute == u"srclang") return element == u"track" ? Syntax::Language : Syntax::None;
  if (attribute == u"value" || attribute == u"min" || attribute == u"max") {
    if (element == u"input") return Syntax::InputValue;
    if (element == u"meter") return Syntax::Float;
    if (element == u"progress") return attribute == u"max" ? Syntax::PositiveFloat : attribute == u"value" ? Syntax::NonNegativeFloat : Syntax::None;
    return element == u"li" && attribute == u"value" ? Syntax::Integer : Syntax::None;
  }
  if (attribute == u"low" || attribute == u"high" || attribute == u"optimum") return element == u"meter" ? Syntax::Float : Syntax::None;
  if (attribute == u"step") return element == u"input" ? Syntax::Step : Syntax::None;
  if (attribute == u"usemap") return element == u"img" ? Syntax::HashName : Syntax::None;
  if (attribute == u"accesskey") return Syntax::AccessKey;
  if (attribute == u"target") return in(element, {u"a", u"area", u"base", u"form"}) ? Syntax::Target : Syntax::None;
  if (attribute == u"formtarget") return in(element, {u"input", u"button"}) ? Syntax::Target : Syntax::None;
  if (attribute == u"name") return in(element, {u"iframe", u"object"}) ? Syntax::ContextName : element == u"map" ? Syntax::MapName : Syntax::None;
  if (attribute == u"accept") return element == u"input" ? Syntax::Accept : Syntax::None;
  if (attribute == u"itemtype") return Syntax::ItemType;
  if (attribute == u"itemid") return Syntax::ItemId;
  if (attribute == u"integrity") return in(element, {u"link", u"script"}) ? Syntax::Integrity : Syntax::None;
  if (attribute == u"charset") return element == u"meta" ? Syntax::Charset : Syntax::None;
  if (attribute == u"accept-charset") return element == u"form" ? Syntax::Charset : Syntax::None;
  if (attribute == u"dirname") return in(element, {u"input", u"textarea"}) ? Syntax::NotEmpty : Syntax::None;
  if (attribute == u"start") return element == u"ol" ? Syntax::Integer : Syntax::None;
  if (attribute == u"colspan") return in(element, {u"td", u"th"}) ? Syntax::ColSpan : Syntax::None;
  if (attribute == u"rowspan") return in(element, {u"td", u"th"}) ? Syntax::RowSpan : Syntax::None;
  if (attribute == u"maxlength" || attribute == u"minlength")
    return in(element, {u"input", u"textarea"}) ? Syntax::NonNegative : Syntax::None;
  if (attribute == u"size") return in(element, {u"input", u"select"}) ? Syntax::Positive : Syntax::None;
  if (attribute == u"cols" || attribute == u"rows") return element == u"textarea" ? Syntax::Positive : Syntax::None;
  if (attribute == u"span") return in(element, {u"col", u"colgroup"}) ? Syntax::Positive : Syntax::None;
  if (attribute == u"datetime") return in(element, {u"del", u"ins", u"time"}) ? Syntax::DateTime : Syntax::None;
  if (attribute == u"type") {
    if (element == u"script") return Syntax::ScriptType;
    return in(element, {u"embed", u"object", u"source", u"link", u"a"}) ? Syntax::Mime : Syntax::None;
  }
  if (attribute == u"coords") return element == u"area" ? Syntax::Coords : Syntax::None;
  if (attribute == u"shape") return element == u"area" ? Syntax::Shape : Syntax::None;
  if (attribute == u"srcset") return in(element, {u"img", u"source"}) ? Syntax::Srcset : Syntax::None;
  if (attribute == u"imagesrcset") return element == u"link" ? Syntax::Srcset : Syntax::None;
  if (attribute == u"sizes") return in(element, {u"img", u"source"}) ? Syntax::Sizes : element == u"link" ? Syntax::IconSizes : Syntax::None;
  if (attribute == u"imagesizes") return element == u"link" ? Syntax::Sizes : Syntax::None;
  if (attribute == u"content") return element == u"meta" ? Syntax::Content : Syntax::None;
  if (attribute == u"rel") return in(element, {u"link", u"a", u"area", u"form"}) ? Syntax::Rel : Syntax::None;
  if (attribute == u"sandbox") return element == u"iframe" ? Syntax::Sandbox : Syntax::None;
  if (attribute == u"autocomplete") return in(element, {u"input", u"select", u"textarea"}) ? Syntax::Autocomplete : Syntax::None;
  return Syntax::None;
}

Result fromReason(std::optional<std::u16string> reason) {
  if (!reason) return std::nullopt;
  return bad(std::move(*reason));
}

}  // namespace

bool hasValueSyntax(std::u16string_view attribute) {
  static const std::unordered_set<View> kNames = {
      u"width", u"height", u"tabindex", u"value", u"start", u"colspan", u"rowspan", u"maxlength", u"minlength", u"size",
      u"cols", u"rows", u"span", u"datetime", u"type", u"coords", u"srcset", u"imagesrcset", u"sizes", u"imagesizes",
      u"content", u"rel", u"sandbox", u"autocomplete", u"shape", u"min", u"max", u"low", u"high", u"optimum", u"step",
      u"usemap", u"accesskey", u"lang", u"xml:lang", u"hreflang", u"srclang", u"target", u"formtarget", u"name", u"integrity", u"charset", u"accept-charset", u"dirname",
      u"accept", u"itemtype", u"itemid"};
  return kNames.count(attribute) > 0;
}

std::optional<AttributeValueFault> checkAttributeValue(std::u16string_view element, std::u16string_view attribute,
                                                       std::u16string_view value, const OtherAttributes& others) {
  switch (syntaxOf(element, attribute)) {
    case Syntax::None: return std::nullopt;
    case Syntax::NonNegative: return fromReason(integerFault(value, IntegerKind::NonNegative));
    case Syntax::Positive: return fromReason(integerFault(value, IntegerKind::Positive));
    case Syntax::Integer: return fromReason(integerFault(value, IntegerKind::Integer));
    case Syntax::ColSpan:
    case Syntax::RowSpan: {
      const bool col = syntaxOf(element, attribute) == Syntax::ColSpan;
      uint64_t n = 0;
      if (auto f = integerFault(value, col ? IntegerKind::Positive : IntegerKind::NonNegative, &n)) return bad(std::move(*f));
      const uint64_t most = col ? 1000 : 65534;
      if (n > most)
        return Fault{Fault::Kind::Rule, u"The value of the \"" + std::u16string(attribute) +
                                            u"\" attribute must be less than or equal to " + (col ? u"1000." : u"65534.")};
      return std::nullopt;
    }
    case Syntax::Float:
    case Syntax::NonNegativeFloat:
      if (auto f = floatFault(value, syntaxOf(element, attribute) == Syntax::Float ? FloatKind::Any : FloatKind::NonNegative))
        return bad(std::move(*f));
      // The numbers' order is told once per element, at its value.
      if (attribute == u"value")
        if (auto f = rangeFault(element, others)) return Fault{Fault::Kind::Rule, std::move(*f)};
      return std::nullopt;
    case Syntax::PositiveFloat: return fromReason(floatFault(value, FloatKind::Positive));
    case Syntax::Step:
      if (equalsNoCase(value, u"any")) return std::nullopt;
      return fromReason(floatFault(value, FloatKind::Positive));
    case Syntax::InputValue: return fromReason(inputValueFault(attribute, value, others));
    case Syntax::HashName:
      if (value.empty() || value[0] != u'#') return bad(u"A hash-name reference must start with \"#\".");
      if (value.size() == 1) return bad(u"A hash-name reference must have at least one character after \"#\".");
      return std::nullopt;
    case Syntax::AccessKey: return fromReason(accessKeyFault(value));
    case Syntax::Target: return fromReason(targetFault(value));
    case Syntax::ContextName:
      if (value.empty()) return bad(u"Browsing context name must be at least one character long.");
      if (value[0] == u'_') return bad(u"Browsing context name started with the underscore.");
      return std::nullopt;
    case Syntax::Language: return fromReason(languageTagFault(value));
    case Syntax::IconSizes: return fromReason(iconSizesFault(value));
    case Syntax::Integrity: return fromReason(integrityFault(value));
    case Syntax::Charset:
      if (equalsNoCase(value, u"utf-8")) return std::nullopt;
      return Fault{Fault::Kind::Rule, u"The only allowed value for the \"" + std::u16string(attribute) + u"\" attribute for the \"" +
                                          std::u16string(element) + u"\" element is \"utf-8\"."};
    case Syntax::NotEmpty:
      if (value.empty()) return bad(u"Must not be empty.");
      return std::nullopt;
    case Syntax::DateTime: return fromReason(element == u"time" ? timeDateTimeFault(value) : editDateTimeFault(value));
    case Syntax::Mime: return fromReason(mimeFault(value));
    case Syntax::ScriptType: return fromReason(scriptTypeFault(value));
    case Syntax::Coords: return coordsFault(value, others);
    case Syntax::Shape: {
      // A circle, polygon or rectangle is drawn by its coordinates.
      const View s = trimmed(value);
      const bool drawn = equalsNoCase(s, u"circle") || equalsNoCase(s, u"circ") || equalsNoCase(s, u"poly") ||
                         equalsNoCase(s, u"polygon") || equalsNoCase(s, u"rect") || equalsNoCase(s, u"rectangle");
      if (drawn && !others(u"coords"))
        return Fault{Fault::Kind::MissingAttribute, u"Element \"area\" is missing the required attribute \"coords\"."};
      return std::nullopt;
    }
    case Syntax::Srcset: return srcsetFault(element, attribute, value, others);
    case Syntax::Sizes: return sizesFault(element, attribute, value, others);
    case Syntax::Content: {
      const std::optional<View> equiv = others(u"http-equiv");
      if (!equiv || !equalsNoCase(trimmed(*equiv), u"refresh")) return std::nullopt;
      return fromReason(refreshFault(value));
    }
    case Syntax::Rel: {
      if (auto f = tokenListFault(value, nullptr, false)) return bad(std::move(*f));
      if (element != u"link") return std::nullopt;
      // An alternate style sheet is chosen by its title: it needs one.
      bool alternate = false, stylesheet = false;
      forEachToken(value, [&](View t) {
        alternate = alternate || equalsNoCase(t, u"alternate");
        stylesheet = stylesheet || equalsNoCase(t, u"stylesheet");
      });
      bool preload = false;
      forEachToken(value, [&](View t) { preload = preload || equalsNoCase(t, u"preload"); });
      if (preload && !others(u"as"))
        return Fault{Fault::Kind::Rule, u"A \"link\" element with a \"rel\" attribute that contains the value \"preload\" must have an \"as\" attribute."};
      if (alternate && stylesheet) {
        const std::optional<View> title = others(u"title");
        if (!title || title->empty())
          return Fault{Fault::Kind::Rule, u"A \"link\" element with a \"rel\" attribute that contains both the values \"alternate\" "
                                          u"and \"stylesheet\" must have a \"title\" attribute with a non-empty value."};
      }
      return std::nullopt;
    }
    case Syntax::Sandbox: {
      static const std::unordered_set<View> kKeywords = {
          u"allow-downloads", u"allow-forms", u"allow-modals", u"allow-orientation-lock", u"allow-pointer-lock",
          u"allow-popups", u"allow-popups-to-escape-sandbox", u"allow-presentation", u"allow-same-origin",
          u"allow-scripts", u"allow-top-navigation", u"allow-top-navigation-by-user-activation",
          u"allow-top-navigation-to-custom-protocols", u"allow-storage-access-by-user-activation"};
      return fromReason(tokenListFault(value, &kKeywords, true));
    }
    case Syntax::Autocomplete: return autocompleteFault(element, value, others);
    case Syntax::Accept: {
      const std::optional<View> type = others(u"type");
      if (!type || !equalsNoCase(trimmed(*type), u"file")) return std::nullopt;
      return fromReason(acceptFault(value));
    }
    case Syntax::ItemType: {
      // Absolute URLs separated by blanks, each judged apart.
      if (trimmed(value).empty()) return bad(u"Must not be empty.");
      std::optional<std::u16string> fault;
      forEachToken(value, [&](View t) {
        if (!fault) fault = absoluteUrlFault(t);
      });
      return fromReason(std::move(fault));
    }
    case Syntax::ItemId: return fromReason(urlFault(value));
    case Syntax::MapName:
      // A map's name is matched by "usemap" references as an id is: one word.
      if (value.empty()) return bad(u"An ID must not be the empty string.");
      if (std::any_of(value.begin(), value.end(), isSpace)) return bad(u"An ID must not contain whitespace.");
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qelengine
