// String checks of checkString (by flag bits) and checkStringEx (by kind), with the pattern
// checker of kind 74 that each interpreter compiles once.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "core/charclass.h"
#include "core/exceptions.h"
#include "core/stringarraystorew.h"
#include "core/strsearch.h"
#include "core/urlrecordw.h"
#include "script/checks.h"
#include "script/interpreter.h"
#include "script/valuehelpers.h"

using namespace scriptvalue;

using View = std::u16string_view;

namespace {

bool isSpace(char16_t c) { return isSystemWhiteSpace(c); }
bool isAsciiSpace(char16_t c) { return isAsciiWhiteSpace(c); }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiAlnum(char16_t c) { return isAsciiLetter(c) || isDigitChar(c); }
// Letters per UTF-16 unit; a surrogate unit is no letter.
bool isLetterUnit(char16_t c) { return (c & 0xF800) != 0xD800 && isLetterChar(c); }

View trimLeft(View t, bool (*space)(char16_t)) {
  size_t b = 0;
  while (b < t.size() && space(t[b])) ++b;
  return t.substr(b);
}
View trimRight(View t, bool (*space)(char16_t)) {
  size_t e = t.size();
  while (e > 0 && space(t[e - 1])) --e;
  return t.substr(0, e);
}
View trim(View t, bool (*space)(char16_t)) { return trimRight(trimLeft(t, space), space); }

bool beginsNoCase(View t, View prefix) {
  return t.size() >= prefix.size() && equalsNoCase(t.substr(0, prefix.size()), prefix);
}
bool endsNoCase(View t, View suffix) {
  return t.size() >= suffix.size() && equalsNoCase(t.substr(t.size() - suffix.size()), suffix);
}
bool inListNoCase(View t, std::initializer_list<View> list) {
  return std::any_of(list.begin(), list.end(), [&](View w) { return equalsNoCase(t, w); });
}
bool allOf(View t, bool (*test)(char16_t)) { return std::all_of(t.begin(), t.end(), test); }
bool contains(View t, View what) { return t.find(what) != View::npos; }

// ---- checkStringEx kinds ----

// Kind 8: a comma list; the number of distinct repeated items.
int32_t commaList(InterpreterW& it, View t) {
  if (allOf(t, isAsciiSpace)) {
    setCheckInteger(it, u"numemptywords", 0);
    return 0;
  }
  int32_t empty = 0;
  std::vector<std::u16string> order;  // items that repeat, in the order they first repeat
  std::unordered_map<std::u16string, int32_t> counts;
  size_t start = 0;
  while (true) {
    size_t comma = t.find(u',', start);
    StrStoreW item(t.substr(start, comma == View::npos ? View::npos : comma - start));
    item.collapseWhiteSpace(0);
    View v = trim(item.view(), isSpace);
    if (v.empty()) {
      ++empty;
    } else if (++counts[std::u16string(v)] == 2) {
      order.emplace_back(v);
    }
    if (comma == View::npos) break;
    start = comma + 1;
  }
  setCheckInteger(it, u"numemptywords", empty);
  if (!order.empty()) {
    std::u16string list;
    for (const std::u16string& item : order) {
      if (!list.empty()) list += u", ";
      list += u'"' + item + u"\" (";
      for (char c : intText(counts[item])) list += char16_t(c);
      list += u"x)";
    }
    setCheckText(it, u"repeatedlist", list);
  }
  return static_cast<int32_t>(order.size());
}

// Kind 12: a link to a default document.
int32_t defaultDocument(InterpreterW& it, int32_t flags, View t) {
  static constexpr View kNames[] = {u"index.htm", u"index.html", u"index.asp",  u"index.php",
                                    u"index.jsp", u"index.wml",  u"default.htm"};
  for (View name : kNames) {
    if (!endsNoCase(t, name)) continue;
    View rest = t.substr(0, t.size() - name.size());
    View recommended = rest.empty() ? View(u"./") : rest;
    if (!rest.empty() && rest.back() != u'/') return 0;
    if (flags & 1) {
      setCheckText(it, u"checkstringex12docname", name);
      setCheckText(it, u"checkstringex12recommendedurl", recommended);
    }
    return 1;
  }
  return 0;
}

// Kind 13: e-mail addresses separated by ";".
int32_t addressList(View t) {
  if (t.find(u';') == View::npos || (!t.empty() && t[0] == u'?')) return 0;
  const size_t question = t.find(u'?');
  size_t at = t.find(u'@');
  while (at != View::npos) {
    size_t next = t.find(u'@', at + 1);
    if (next == View::npos) return 0;
    if (question != View::npos && question <= next) return 0;
    View stretch = t.substr(at + 1, next - at - 1);
    if (contains(stretch, u";") && contains(stretch, u".") && !contains(stretch, u",")) return 1;
    at = next;
  }
  return 0;
}

// Kind 14: a number with a CSS unit.
int32_t cssUnit(InterpreterW& it, View t) {
  size_t i = 0;
  while (i < t.size() && isSpace(t[i])) ++i;
  while (i < t.size() && isDigitChar(t[i])) ++i;
  while (i < t.size() && isSpace(t[i])) ++i;
  if (i + 2 > t.size() || !isLetterUnit(t[i])) return 0;
  View unit = t.substr(i, 2);
  if (!inListNoCase(unit, {u"em", u"ex", u"px", u"in", u"cm", u"mm", u"pt", u"pc"})) return 0;
  setCheckText(it, u"checkstringex14unit", unit);
  return 1;
}

// Kind 15: the text ends inside a quoted part.
int32_t unclosedQuote(View t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t q = t[i];
    if (q != u'"' && q != u'\'') continue;
    size_t j = i + 1;
    while (j < t.size() && t[j] != q) j += t[j] == u'\\' ? 2 : 1;
    if (j >= t.size()) return 1;
    i = j;
  }
  return 0;
}

// Kind 16: a backslash in something that is neither a script link nor a drive path.
int32_t backslash(View t) {
  if (beginsNoCase(t, u"javascript:") || !contains(t, u"\\")) return 0;
  if (t.size() >= 3 && isLetterUnit(t[0]) && t[1] == u':' && t[2] == u'\\') return 0;
  return 1;
}

// Kind 17: a doubled slash in the path of an address.
int32_t doubledSlash(View t) {
  if (beginsNoCase(t, u"javascript:")) return 0;
  size_t start;
  if (beginsNoCase(t, u"file:")) {
    start = 5;
    while (start < t.size() && t[start] == u'/') ++start;
  } else {
    size_t scheme = t.find(u"://");
    start = scheme != View::npos && scheme <= 20 ? scheme + 2 : 1;
  }
  while (true) {
    size_t slashes = t.find(u"//", start);
    if (slashes == View::npos) return 0;
    View before = t.substr(start, slashes + 1 - start);
    if (before.find_first_of(u"?#") != View::npos) return 0;
    size_t scheme = t.find(u"://", start);
    if (scheme == View::npos || scheme + 1 != slashes) return 1;
    start = scheme + 2;
  }
}

// Kind 31: more than one word between the ASCII white space at the ends.
int32_t innerSpace(View t) {
  t = trimLeft(t, isAsciiSpace);
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isAsciiSpace(t[i])) continue;
    while (i < t.size() && isAsciiSpace(t[i])) ++i;
    if (i < t.size()) return 1;
  }
  return 0;
}

// Kind 36: a letter, then letters, digits, "-" and "_".
int32_t identifier(View t) {
  if (t.empty() || !isLetterUnit(t[0])) return 0;
  for (size_t i = 1; i < t.size(); ++i)
    if (!isLetterUnit(t[i]) && !isDigitChar(t[i]) && t[i] != u'-' && t[i] != u'_') return 0;
  return 1;
}

bool isIconSize(View w) {
  size_t i = 0;
  auto number = [&]() {
    if (i >= w.size() || w[i] < u'1' || w[i] > u'9') return false;
    while (i < w.size() && isDigitChar(w[i])) ++i;
    return true;
  };
  if (!number() || i >= w.size() || (w[i] != u'x' && w[i] != u'X')) return false;
  ++i;
  return number() && i == w.size();
}

// Kind 37: a list of icon sizes.
int32_t iconSizes(InterpreterW& it, View t) {
  std::vector<View> words;
  for (size_t i = 0; i < t.size();) {
    while (i < t.size() && isAsciiSpace(t[i])) ++i;
    size_t b = i;
    while (i < t.size() && !isAsciiSpace(t[i])) ++i;
    if (i > b) words.push_back(t.substr(b, i - b));
  }
  if (words.empty() || (words.size() == 1 && equalsNoCase(words[0], u"any"))) return 1;
  StringArrayStoreW bad;
  for (View w : words) {
    if (isIconSize(w)) continue;
    StrStoreW word(w);
    bad.addStringEx2(&word, StringArrayStoreW::kPtrStore, nullptr, StringArrayStoreW::kAddAtEnd);
  }
  if (bad.size() > 0) {
    StrStoreW list;
    bad.joinNatural(&list, StringArrayStoreW::kJoinAnd);
    setCheckText(it, u"checkstringex37badlist", list.view());
    return 0;
  }
  std::unordered_map<View, bool> seen;
  int32_t duplicates = 0;
  for (View w : words)
    if (!seen.emplace(w, true).second) ++duplicates;
  if (duplicates == 0) return 1;
  std::u16string message;
  for (char c : intText(duplicates)) message += char16_t(c);
  message += duplicates == 1 ? u" duplicate size" : u" duplicate sizes";
  message += u"; each size should be unique";
  setCheckText(it, u"checkstringex37badlist", message);
  return 0;
}

// Kind 44: a refresh value ("5; URL=next.html").
int32_t refreshValue(InterpreterW& it, View t) {
  ErrorStoreW problems;
  size_t i = 0;
  while (i < t.size() && isAsciiSpace(t[i])) ++i;
  const size_t digits = i;
  int64_t time = 0;
  for (; i < t.size() && isDigitChar(t[i]); ++i) time = std::min<int64_t>(time * 10 + (t[i] - u'0'), INT32_MAX);
  bool ok = true;
  auto fail = [&](View why) {
    problems.setError(0, why);
    ok = false;
  };
  if (i == digits) {
    fail(u"missing or invalid time interval");
  } else {
    setCheckInteger(it, u"checkstringex44time", static_cast<int32_t>(time));
    if (i < t.size()) {
      if (t[i] != u';') {
        fail(u"missing semicolon");
      } else {
        ++i;
        if (i >= t.size() || !isAsciiSpace(t[i])) fail(u"missing one or more space characters after the semicolon");
        while (i < t.size() && isAsciiSpace(t[i])) ++i;
        if (!beginsNoCase(t.substr(i), u"URL=")) {
          fail(u"missing \"URL=\" string");
        } else {
          i += 4;
          while (i < t.size() && isAsciiSpace(t[i])) ++i;
          if (i >= t.size()) {
            fail(u"missing URL after \"URL=\" string");
          } else if (t[i] == u'"' || t[i] == u'\'') {
            fail(u"URL appears to be in quotes when it must not be");
          }
        }
      }
    }
  }
  if (ok) return 1;
  setCheckText(it, u"checkstringex44details", problems.message ? problems.message->view() : View());
  return 0;
}

// Kind 64: a search robot's name.
int32_t robotName(int32_t flags, View t) {
  if (equalsNoCase(t, u"googlebot") || beginsNoCase(t, u"googlebot-") ||
      inListNoCase(t, {u"mediapartners-google", u"adsbot-google", u"mediapartners"}))
    return 1;
  if (!(flags & 1) && inListNoCase(t, {u"robots", u"slurp", u"msnbot", u"teoma"})) return 1;
  return 0;
}

// Kind 78: an address under the rules chosen by flags.
int32_t addressRules(InterpreterW& it, int32_t flags, View t) {
  std::u16string text((flags & 1) ? trim(t, isAsciiSpace) : t);
  UrlRecordW url;
  const char16_t* why = nullptr;
  std::u16string parserMessage;
  if (!url.parse(text.c_str(), nullptr)) {
    if (url.errors && url.errors->message) parserMessage = url.errors->message->view();
    setCheckText(it, u"checkstringex78details", parserMessage);
    return 0;
  }
  const View scheme = url.scheme ? url.scheme->view() : View();
  if ((flags & 2) && scheme != u"http" && scheme != u"https") {
    why = u"not http or https";
  } else if ((flags & 4) && url.query && url.query->length > 0) {
    why = u"contains a query string";
  } else if ((flags & 8) && url.fragment) {
    why = u"contains a fragment identifier";
  } else if ((flags & 16) && scheme != u"https") {
    why = u"not https";
  }
  if (!why) return 1;
  setCheckText(it, u"checkstringex78details", why);
  return 0;
}

// Kind 90: "@" and 1 to 15 ASCII letters, digits or "_".
int32_t handle(View t) {
  if (t.size() < 2 || t.size() > 16 || t[0] != u'@') return 0;
  for (size_t i = 1; i < t.size(); ++i)
    if (!isAsciiAlnum(t[i]) && t[i] != u'_') return 0;
  return 1;
}

}  // namespace

// ---- The pattern checker of kind 74 ----

// Matches a pattern's text against the shape of a plain regular expression; compiled once per
// interpreter and matched under the program's regular-expression limits, since the text comes from
// outside.
class PatternChecker {
 public:
  PatternChecker() {
    static constexpr char16_t kShape[] =
        u"^((?:(?:[^?+*{}()[\\]\\\\|]+|\\\\.|\\[(?:\\^?\\\\.|\\^[^\\\\]|[^\\\\^])(?:[^\\]\\\\]+|\\\\.)*\\]|\\((?:\\?[:=!]|"
        u"\\?<[=!]|\\?>)?(?1)??\\)|\\(\\?(?:R|[+-]?\\d+)\\))(?:(?:[?+*]|\\{\\d+(?:,\\d*)?\\})[?+]?)?|\\|)*)$";
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kShape), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (code_) data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!code_ || !context_ || !data_) {
      release();
      throw EOutOfMemoryError(u"PatternChecker()");
    }
    pcre2_set_match_limit(context_, kRegexMatchLimit);
    pcre2_set_depth_limit(context_, kRegexDepthLimit);
    pcre2_set_heap_limit(context_, kRegexHeapLimitKiB);
  }
  PatternChecker(const PatternChecker&) = delete;
  PatternChecker& operator=(const PatternChecker&) = delete;
  ~PatternChecker() { release(); }

  enum class Outcome { matched, noMatch, limitReached };
  Outcome match(View text) {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : u""), text.size(), 0, 0,
                         data_, context_);
    if (rc >= 0) return Outcome::matched;
    if (rc == PCRE2_ERROR_NOMATCH) return Outcome::noMatch;
    if (rc == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"PatternChecker::match()");
    return Outcome::limitReached;
  }

 private:
  void release() {
    if (data_) pcre2_match_data_free(data_);
    if (context_) pcre2_match_context_free(context_);
    if (code_) pcre2_code_free(code_);
    data_ = nullptr;
    context_ = nullptr;
    code_ = nullptr;
  }
  pcre2_code* code_ = nullptr;
  pcre2_match_context* context_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

bool checkPatternText(InterpreterW& it, View text, std::u16string* details) {
  details->clear();
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : u""), text.size(), 0,
                                   &error, &offset, nullptr);
  if (!code) {
    if (error == PCRE2_ERROR_HEAP_FAILED) throw EOutOfMemoryError(u"checkPatternText()");
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(error, buffer, 256);
    if (n > 0) details->assign(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
    return false;
  }
  pcre2_code_free(code);
  if (!it.patternChecker) it.patternChecker = std::make_shared<PatternChecker>();
  switch (it.patternChecker->match(text)) {
    case PatternChecker::Outcome::matched:
      return true;
    case PatternChecker::Outcome::noMatch:
      return false;
    case PatternChecker::Outcome::limitReached:
      *details = u"regular expression too complex to check";
      return false;
  }
  return false;
}

// ---- checkStringEx ----

int32_t checkStringExRP(InterpreterW& it, ErrorStoreW& errors, int32_t flags, int32_t kind, const StrStoreW* text,
                        const void* auxptr) {
  if (!text && !auxptr) {
    errors.setErrorEx(kCheckInputError, u"checkStringExRP(): string and auxptr are both NULL");
    return 1;
  }
  const View t = text ? text->view() : View();
  switch (kind) {
    case 2: {
      View v = trimRight(t, isAsciiSpace);
      return !v.empty() && v.back() == u',';
    }
    case 4: {
      View v = trimLeft(t, isAsciiSpace);
      return !v.empty() && v[0] == u'#';
    }
    case 6: {
      if (t.empty() || !isAsciiSpace(t.back())) return 0;
      View v = trimRight(t, isSpace);
      return v.size() >= 2 && v.substr(v.size() - 2) == u"--";
    }
    case 7:
      return countWords(std::u16string(t).c_str());
    case 8:
      return commaList(it, t);
    case 9:
      return checkPercentText(std::u16string(trim(t, isSpace)).c_str(), nullptr, 0) ? 1 : 0;
    case 10:
      return checkNumberText(std::u16string(t).c_str(), flags, nullptr);
    case 11:
      return !t.empty() && allOf(t, isSpace);
    case 12:
      return defaultDocument(it, flags, t);
    case 13:
      return addressList(t);
    case 14:
      return cssUnit(it, t);
    case 15:
      if ((flags & 1) && t.size() >= 101) return 0;
      return unclosedQuote(t);
    case 16:
      return backslash(t);
    case 17:
      return doubledSlash(t);
    case 18:
      return static_cast<int32_t>(std::count(t.begin(), t.end(), u','));
    case 23: {
      View v = trimLeft(t, isAsciiSpace);
      for (View s : {u"http:", u"https:", u"mailto:", u"ftp:", u"mms:", u"rtsp:", u"telnet:", u"gopher:"})
        if (beginsNoCase(v, s)) return 1;
      return 0;
    }
    case 30:
      return t.find_first_of(u"\r\n") != View::npos;
    case 31:
      return innerSpace(t);
    case 33:
      return allOf(t, isSpace);
    case 35:
      return !t.empty() && std::none_of(t.begin(), t.end(), isAsciiSpace);
    case 36:
      return identifier(t);
    case 37:
      return iconSizes(it, t);
    case 38:
      return contains(t, u"document.write(") || contains(t, u"document.writeln(");
    case 42:
      return std::all_of(t.begin(), t.end(), [](char16_t c) { return isSpace(c) || c == 0xA0; });
    case 43: {
      if (!beginsNoCase(t, u"text/html;")) return 0;
      View v = trimLeft(t.substr(10), isAsciiSpace);
      return beginsNoCase(v, u"charset=") && v.size() > 8;
    }
    case 44:
      return refreshValue(it, t);
    case 64:
      return text ? robotName(flags, t) : 0;
    case 68:
      return 1;
    case 73:
      return inListNoCase(t, {u"IE=edge", u"IE=11", u"IE=EmulateIE11", u"IE=10", u"IE=EmulateIE10", u"IE=9",
                              u"IE=EmulateIE9", u"IE=8", u"IE=EmulateIE8", u"IE=7", u"IE=EmulateIE7", u"IE=5"});
    case 74: {
      if (!text) return 0;
      std::u16string details;
      if (checkPatternText(it, t, &details)) return 1;
      setCheckText(it, u"checkstringex74details", details);
      return 0;
    }
    case 78:
      return text ? addressRules(it, flags, t) : 0;
    case 90:
      return handle(t);
    case 91:
      return !t.empty() && allOf(t, [](char16_t c) { return isDigitChar(c); });
    default:
      return 0;
  }
}

// ---- checkString ----

namespace {

// Bit 0x4: -1 to go on, otherwise the answer that ends the tests.
int32_t domainEnding(InterpreterW& it, View t) {
  StrStoreW copy(t);
  copy.decodeCharacterReferences(0);
  copy.urlDecode(1);
  View c = copy.view();
  if (!c.empty() && c[0] > 0xFF) return 0;
  size_t stop = 0, dot = View::npos;
  for (; stop < c.size(); ++stop) {
    const char16_t ch = c[stop];
    if (ch >= 0x100 || !(isAsciiAlnum(ch) || ch == u'-' || ch == u'.')) break;
    if (ch == u'.') dot = stop;
  }
  if (dot == View::npos || dot + 1 == stop) return 0;
  View label = c.substr(dot + 1, stop - dot - 1);
  if (inListNoCase(label, {u"html", u"htm", u"jpg", u"gif", u"pl", u"zip"})) return 0;
  if (inListNoCase(label, {u"com", u"org", u"net", u"edu"})) {
    setCheckText(it, u"checkstring4domain", label);
    return 1;
  }
  return -1;
}

// Bits 0x40, 0x80, 0x100: the position of the only "#", or npos.
size_t onlyHash(View t) {
  size_t at = t.find(u'#');
  if (at == View::npos || t.find(u'#', at + 1) != View::npos) return View::npos;
  return at;
}

// Bit 0x2000: a plain local file name.
bool plainPath(View t) {
  int colons = 0, dots = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c == u':') {
      ++colons;
    } else if (c == u'.') {
      ++dots;
    } else if (!((c >= u'a' && c <= u'z') || isDigitChar(c) || c == u'\\' || c == u'_' ||
                 (i == 0 && c >= u'A' && c <= u'Z' && t.size() > 1 && t[1] == u':'))) {
      return false;
    }
  }
  return colons <= 1 && dots <= 1;
}

// Bit 0x4000: a dotted lowercase name.
bool plainName(View t) {
  int dots = 0;
  for (char16_t c : t) {
    if (c == u'.') {
      ++dots;
    } else if (!((c >= u'a' && c <= u'z') || isDigitChar(c) || c == u'_')) {
      return false;
    }
  }
  return dots <= 1;
}

}  // namespace

int32_t checkStringRP(InterpreterW& it, int32_t flags, const StrStoreW& text) {
  const View t = text.view();
  int32_t result = 0;
  auto sets = [&](int32_t bit, bool holds) {
    if ((flags & bit) && holds) result = 1;
  };
  auto replaces = [&](int32_t bit, bool holds) {
    if (flags & bit) result = holds ? 1 : 0;
  };
  sets(0x1, !t.empty() && isAsciiSpace(t[0]));
  sets(0x2, !t.empty() && isAsciiSpace(t.back()));
  if (flags & 0x4) {
    int32_t ends = domainEnding(it, t);
    if (ends >= 0) return ends;
  }
  sets(0x10, !t.empty() && isLetterUnit(t[0]));
  if (flags & (0x40 | 0x80 | 0x100)) {
    const size_t hash = onlyHash(t);
    if (hash != View::npos) {
      View right = trimRight(t, isSpace);
      sets(0x40, !right.empty() && right.back() == u'#');
      sets(0x80, (hash > 0 && isSpace(t[hash - 1])) || (hash + 1 < t.size() && isSpace(t[hash + 1])));
      View left = trimLeft(t, isSpace);
      sets(0x100, left.size() >= 2 && left[0] == u'#');
    }
  }
  sets(0x800, contains(t, u" "));
  sets(0x1000, text.countBadPercentEscapes() > 0);
  replaces(0x2000, plainPath(t));
  replaces(0x4000, plainName(t));
  if (flags & 0x20000) {
    View v = trimLeft(t, isAsciiSpace);
    sets(0x20000, !v.empty() && v[0] != u'_');
  }
  if (flags & 0x40000) {
    int32_t answer = 0;
    it.engineOrNone().getInteger5W(25012, std::u16string(t), &answer);
    result = answer;
  }
  sets(0x80000, !allOf(t, isSpace));
  if (flags & 0x100000) {
    size_t i = 0;
    while (i < t.size() && (isAsciiSpace(t[i]) || t[i] == u'0')) ++i;
    replaces(0x100000, i < t.size() && t[i] == u';');
  }
  return result;
}
