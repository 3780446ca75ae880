#include "url_values.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/errorstorew.h"
#include "core/urlrecordw.h"
#include "scan.h"

namespace qelengine {

namespace {

bool isAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int hexValue(char16_t c) {
  if (isAsciiDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
bool isHex(char16_t c) { return hexValue(c) >= 0; }
bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The number of units of the character at k that is not a URL code point (the URL standard's, the
// ASCII letters and digits and '%' counted in), or 0 when it is one.
size_t badUnitsAt(std::u16string_view v, size_t k) {
  const char16_t c = v[k];
  if (c == u'%' || isAsciiAlpha(c) || isAsciiDigit(c)) return 0;
  if (isHigh(c) && k + 1 < v.size() && isLow(v[k + 1]))
    return isUrlCodePoint(0x10000 + ((unsigned(c) - 0xD800) << 10) + (unsigned(v[k + 1]) - 0xDC00)) ? 0 : 2;
  return isUrlCodePoint(c) ? 0 : 1;
}

// Values of most pages are relative paths of URL code points, at most one '#' and well-formed '%'
// escapes, without ':' or a leading pair of slashes: no part of the parser's rules can fault them.
bool plainRelative(std::u16string_view v) {
  if (v.size() >= 2 && (v[0] == u'/' || v[0] == u'\\') && (v[1] == u'/' || v[1] == u'\\')) return false;
  bool fragment = false;
  for (size_t k = 0; k < v.size(); ++k) {
    const char16_t c = v[k];
    if (c == u':' || c == u'\\') return false;
    if (c == u'#') {
      if (fragment) return false;
      fragment = true;
    } else if (c == u'%') {
      if (!(k + 2 < v.size() && isHex(v[k + 1]) && isHex(v[k + 2]))) return false;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    } else if (badUnitsAt(v, k) != 0) {
      return false;
    }
  }
  return true;
}

// Where the parts of a URL text lie, as far as the messages need them.
struct Parts {
  size_t schemeEnd = std::u16string_view::npos;  // the ':' after a scheme
  size_t authorityFrom = 0, authorityTo = 0;      // empty when there is no "//"
  size_t pathFrom = 0, queryFrom = 0, fragmentFrom = 0;
};

Parts split(std::u16string_view v) {
  Parts p;
  p.fragmentFrom = std::min(v.find(u'#'), v.size());
  p.queryFrom = std::min(v.substr(0, p.fragmentFrom).find(u'?'), p.fragmentFrom);
  size_t k = 0;
  if (!v.empty() && isAsciiAlpha(v[0])) {
    while (k < v.size() && (isAsciiAlpha(v[k]) || isAsciiDigit(v[k]) || v[k] == u'+' || v[k] == u'-' || v[k] == u'.')) ++k;
    if (k < v.size() && v[k] == u':') p.schemeEnd = k++;
    else k = 0;
  }
  const auto slash = [&](size_t at) { return at < v.size() && (v[at] == u'/' || v[at] == u'\\'); };
  p.pathFrom = k;
  if (slash(k) && slash(k + 1)) {
    p.authorityFrom = k + 2;
    size_t e = p.authorityFrom;
    while (e < v.size() && v[e] != u'/' && v[e] != u'\\' && v[e] != u'?' && v[e] != u'#') ++e;
    p.authorityTo = p.pathFrom = e;
  }
  return p;
}

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A control character by its code point ("U+0001"): written as it is it would be invisible in the
// message, and U+0000 would end the message where a caller reads it as a C string.
QString controlName(char16_t c) { return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper(); }

// "space is not allowed", "\"|\" is not allowed" or "the control character U+0001 is not allowed",
// for the character at k.
QString notAllowed(std::u16string_view v, size_t k) {
  if (v[k] == u' ') return QStringLiteral("space is not allowed");
  if (isControl(v[k])) return QStringLiteral("the control character %1 is not allowed").arg(controlName(v[k]));
  const size_t n = isHigh(v[k]) && k + 1 < v.size() && isLow(v[k + 1]) ? 2 : 1;
  return QStringLiteral("\"%1\" is not allowed").arg(QString::fromUtf16(v.data() + k, static_cast<qsizetype>(n)));
}

// The first character in [from, to) that is not a URL code point, told as notAllowed tells it.
QString firstIllegal(std::u16string_view v, size_t from, size_t to) {
  for (size_t k = from; k < to && k < v.size(); ++k) {
    if (v[k] == u'\t' || v[k] == u'\n' || v[k] == u'\r') continue;
    if (badUnitsAt(v, k) != 0) return notAllowed(v, k);
    if (isHigh(v[k])) ++k;
  }
  return {};
}

QString illegalIn(const QString& part, std::u16string_view v, size_t from, size_t to) {
  const QString what = firstIllegal(v, from, to);
  return what.isEmpty() ? QStringLiteral("Illegal character in %1.").arg(part)
                        : QStringLiteral("Illegal character in %1: %2.").arg(part, what);
}

// The host of the authority: after the user information, before the port.
std::pair<size_t, size_t> hostOf(std::u16string_view v, const Parts& p) {
  size_t from = p.authorityFrom;
  for (size_t k = p.authorityFrom; k < p.authorityTo; ++k)
    if (v[k] == u'@') from = k + 1;
  size_t to = from;
  if (to < p.authorityTo && v[to] == u'[') {
    while (to < p.authorityTo && v[to] != u']') ++to;
    if (to < p.authorityTo) ++to;
  }
  while (to < p.authorityTo && v[to] != u':') ++to;
  return {from, to};
}

QString portFault(std::u16string_view v, const Parts& p) {
  size_t k = hostOf(v, p).second;
  if (k < p.authorityTo && v[k] == u':') ++k;
  while (k < p.authorityTo && isAsciiDigit(v[k])) ++k;
  if (k < p.authorityTo) return QStringLiteral("Illegal character in port: %1.").arg(notAllowed(v, k));
  return QStringLiteral("Illegal character in port.");
}

// A host the parser refused: the character that no host may hold (read through its '%' escapes),
// else the parser's own reason.
QString hostFault(std::u16string_view v, const Parts& p, std::u16string_view reason) {
  if (reason.starts_with(u"host is missing")) return QStringLiteral("Invalid host: empty host.");
  if (reason.starts_with(u"host starts with '['")) return QStringLiteral("Invalid host: unmatched \"[\".");
  const auto [from, to] = hostOf(v, p);
  if (from < to && v[from] != u'[') {
    static constexpr std::u16string_view kForbidden = u" #%/:<>?@[\\]^|";
    for (size_t k = from; k < to; ++k) {
      char16_t c = v[k];
      if (c == u'%') {
        if (!(k + 2 < to && isHex(v[k + 1]) && isHex(v[k + 2])))
          return QStringLiteral("Invalid host: Illegal character in domain: \"%\" is not allowed.");
        const char16_t byte = static_cast<char16_t>(hexValue(v[k + 1]) * 16 + hexValue(v[k + 2]));
        if (byte >= 0x80) continue;
        // A control character is told by the escape the page has ("%00"), never as the character.
        if (isControl(byte))
          return QStringLiteral("Invalid host: Illegal character in domain: \"%1\" (%2) is not allowed.")
              .arg(QString::fromUtf16(v.data() + k, 3), controlName(byte));
        c = byte;
      }
      if (c < 0x20 || c == 0x7F || kForbidden.find(c) != std::u16string_view::npos) {
        const char16_t shown[2] = {c, 0};
        return QStringLiteral("Invalid host: Illegal character in domain: %1.").arg(notAllowed(std::u16string_view(shown, 1), 0));
      }
    }
  }
  if (reason.find(u"label of 0 length") != std::u16string_view::npos)
    return QStringLiteral("Invalid host: A non-final domain name label (or the whole domain name) is empty.");
  QString text = QString::fromUtf16(reason.data(), static_cast<qsizetype>(reason.size()));
  if (const qsizetype end = text.indexOf(QStringLiteral("; ")); end >= 0) text.truncate(end);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return QStringLiteral("Invalid host: %1.").arg(text.isEmpty() ? QStringLiteral("Illegal character in domain") : text);
}

// The reason told for the first message of the parser.
QString fault(std::u16string_view v, std::u16string_view first, bool fatal) {
  const Parts p = split(v);
  const auto has = [&](std::u16string_view what) { return first.find(what) != std::u16string_view::npos; };
  if (first.starts_with(u"invalid port number")) return QStringLiteral("Port number must be less than 65536.");
  if (first.starts_with(u"invalid character in port")) return portFault(v, p);
  if (first.starts_with(u"invalid TAB, LF, or CR")) return QStringLiteral("Tab, new line or carriage return found.");
  if (first.starts_with(u"missing first '/'") || first.starts_with(u"missing second '/'") || first.starts_with(u"missing //"))
    return QStringLiteral("Expected a slash (\"/\").");
  if (first.starts_with(u"encountered bad '/'")) return QStringLiteral("Unexpected slash or backslash.");
  if (first.starts_with(u"invalid backslash") || first.starts_with(u"invalid '\\'"))
    return QStringLiteral("Backslash (\"\\\") used as path segment delimiter.");
  if (first.starts_with(u"bad '%' encoding")) return QStringLiteral("Percentage (\"%\") is not followed by two hexadecimal digits.");
  if (fatal || first.starts_with(u"IPv4 address")) return hostFault(v, p, first);
  if (has(u"in scheme data")) return illegalIn(QStringLiteral("scheme data"), v, p.schemeEnd + 1, p.queryFrom);
  if (has(u"in path")) return illegalIn(QStringLiteral("path segment"), v, p.pathFrom, p.queryFrom);
  if (has(u"in query")) return illegalIn(QStringLiteral("query"), v, p.queryFrom + 1, p.fragmentFrom);
  if (has(u"in fragment")) return illegalIn(QStringLiteral("fragment"), v, p.fragmentFrom + 1, v.size());
  QString text = QString::fromUtf16(first.data(), static_cast<qsizetype>(first.size()));
  if (const qsizetype end = text.indexOf(QStringLiteral("; ")); end >= 0) text.truncate(end);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text + QLatin1Char('.');
}

bool isTokenCharacter(char16_t c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::u16string_view(u"()<>@,;:\\\"/[]?=").find(c) == std::u16string_view::npos;
}

QString quotedAt(std::u16string_view v, size_t k) {
  const size_t n = isHigh(v[k]) && k + 1 < v.size() && isLow(v[k + 1]) ? 2 : 1;
  return QStringLiteral("\"%1\"").arg(QString::fromUtf16(v.data() + k, static_cast<qsizetype>(n)));
}

// The media type of a "data:" URL, before its ",": empty, or a type "/" subtype, then parameters
// (";name=value", a value a token or a quoted string) and ";base64". The reason, or empty; when it is
// good, *data is where the data starts (after the ",") and *base64 whether it is Base64.
QString dataMediaTypeFault(std::u16string_view v, size_t* data, bool* base64) {
  size_t p = 5;  // after "data:"
  const auto saw = [&](const char* expected) {
    return QStringLiteral("Expected %1 but saw %2 instead.").arg(QLatin1String(expected), quotedAt(v, p));
  };
  const QString ended = QStringLiteral("Premature end of URI.");
  if (p == v.size()) return ended;
  if (v[p] != u';' && v[p] != u',') {
    if (!isTokenCharacter(v[p])) return saw("a token character or a semicolon");
    while (p < v.size() && isTokenCharacter(v[p])) ++p;
    if (p == v.size()) return ended;
    if (v[p] != u'/') return saw("a token character or \"/\"");
    ++p;
    if (p == v.size()) return ended;
    if (!isTokenCharacter(v[p])) return saw("a token character");
    while (p < v.size() && isTokenCharacter(v[p])) ++p;
    if (p == v.size()) return ended;
    if (v[p] != u';' && v[p] != u',') return saw("a token character, a semicolon or a comma");
  }
  while (v[p] == u';') {
    ++p;
    const size_t name = p;
    while (p < v.size() && isTokenCharacter(v[p])) ++p;
    if (p == v.size()) return ended;
    if (v[p] == u',' && equalsIgnoringAsciiCase(v.substr(name, p - name), u"base64")) {
      *base64 = true;
      break;
    }
    if (p == name) return saw("a token character");
    if (v[p] != u'=') return saw("a double quote or a token character");
    ++p;
    if (p == v.size()) return ended;
    if (v[p] == u'"') {
      ++p;
      while (p < v.size() && v[p] != u'"') p += v[p] == u'\\' ? 2 : 1;
      if (p >= v.size()) return ended;
      ++p;
    } else {
      const size_t from = p;
      while (p < v.size() && isTokenCharacter(v[p])) ++p;
      if (p == from) return saw("a double quote or a token character");
    }
    if (p == v.size()) return ended;
    if (v[p] != u';' && v[p] != u',') return saw("a semicolon or a comma");
  }
  *data = p + 1;
  return {};
}

bool isBase64Byte(unsigned byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '+' ||
         byte == '/' || byte == '=';
}

// The data of a "data:" URL, [from, to): every '%' starts an escape of two hexadecimal digits, and
// Base64 data, read through its escapes (a character other than ASCII as its UTF-8 bytes), holds only
// the Base64 alphabet and '='. The reason, or empty.
QString dataFault(std::u16string_view v, size_t from, size_t to, bool base64) {
  for (size_t k = from; k < to; ++k) {
    unsigned byte = v[k];
    if (v[k] == u'%') {
      if (!(k + 2 < to && isHex(v[k + 1]) && isHex(v[k + 2])))
        return QStringLiteral("Percentage (\"%\") is not followed by two hexadecimal digits.");
      byte = static_cast<unsigned>(hexValue(v[k + 1]) * 16 + hexValue(v[k + 2]));
      k += 2;
    } else if (byte >= 0x80) {
      // The first byte of the character's UTF-8 form.
      if (byte < 0x800) byte = 0xC0 | (byte >> 6);
      else if (isHigh(v[k]) && k + 1 < to && isLow(v[k + 1])) byte = 0xF0 | ((0x10000 + ((byte - 0xD800) << 10)) >> 18);
      else byte = 0xE0 | (byte >> 12);
    }
    if (base64 && !isBase64Byte(byte)) return QStringLiteral("Non-Base64 input: \"0x%1\".").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return {};
}

// The parser's records, kept by each thread that checks pages so that their storage is reused; relative
// values are read against a web address, as a page on the web would read them.
struct Parsing {
  UrlRecordW base;
  UrlRecordW record;
  std::u16string text;
  Parsing() { base.parse(u"http://example.org/", nullptr); }
};

}  // namespace

QString urlValueFault(std::u16string_view value) {
  const std::u16string_view v = trimHtmlSpace(value);
  if (v.empty() || plainRelative(v) || startsWithNoCase(v, u"javascript:")) return {};
  if (startsWithNoCase(v, u"data:")) {
    // The parser takes the scheme of a data URL only: its data is judged as the scheme data it is.
    const size_t end = std::min(v.find(u'#'), v.size());
    const QString what = firstIllegal(v, 5, end);
    if (!what.isEmpty()) return QStringLiteral("Illegal character in scheme data: %1.").arg(what);
    size_t data = end;
    bool base64 = false;
    if (QString why = dataMediaTypeFault(v, &data, &base64); !why.isEmpty()) return why;
    return dataFault(v, data, end, base64);
  }
  thread_local Parsing parsing;
  parsing.text.assign(v);
  // A NUL ends the parser's text; the HTML parser leaves none in a value, but a caller may.
  if (parsing.text.find(u'\0') != std::u16string::npos) return QStringLiteral("Illegal character: NUL is not allowed.");
  const bool ok = parsing.record.parse(parsing.text.c_str(), &parsing.base);
  // User information is told before the faults that follow from it ("http://a:b@/").
  if (parsing.record.flags & UrlRecordW::atFlag) return QStringLiteral("URL includes credentials.");
  const ErrorStoreW* errors = parsing.record.errors;
  if (errors && errors->isSet && errors->message && errors->message->length > 0)
    return fault(v, errors->message->view(), !ok);
  if (!ok) return fault(v, {}, true);
  // The parser ends its walk where the text ends after "//" ("http://"), before the host is asked for.
  const UrlRecordW& url = parsing.record;
  if (url.scheme && findSpecialScheme(url.scheme->c_str(), url.scheme->length) && url.scheme->view() != u"file" &&
      (!url.host || url.host->length == 0))
    return QStringLiteral("Invalid host: empty host.");
  return {};
}

bool urlMustBeNonEmpty(std::u16string_view element, std::u16string_view attribute) {
  return attribute == u"src" || attribute == u"poster" || attribute == u"data" || attribute == u"formaction" ||
         (attribute == u"href" && element == u"link");
}

QString pingValueFault(std::u16string_view value, std::u16string_view* token) {
  size_t k = 0;
  while (k < value.size()) {
    while (k < value.size() && isHtmlSpace(value[k])) ++k;
    const size_t from = k;
    while (k < value.size() && !isHtmlSpace(value[k])) ++k;
    if (k == from) break;
    const std::u16string_view url = value.substr(from, k - from);
    *token = url;
    const QString why = urlValueFault(url);
    if (!why.isEmpty()) return why;
    if (!startsWithNoCase(url, u"http:") && !startsWithNoCase(url, u"https:"))
      return QStringLiteral("Must contain only \"http\" or \"https\" URLs.");
  }
  return {};
}

}  // namespace qelengine
