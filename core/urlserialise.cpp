// Writing a URL record back as text, normalising URL texts, web addresses in plain text and their
// link HTML, the test for special schemes and the conversion of file URLs into local paths.

#include <algorithm>
#include <string>

#include "core/charclass.h"
#include "core/strsearch.h"
#include "core/urlrecordw.h"
#include "core/urltext_internal.h"
#include "platform/utf8text.h"

namespace {

using urltext::emptyStore;
using urltext::hexValue;
using urltext::startsWithAsciiNoCase;

void appendUnit(StrStoreW& out, char16_t c) {
  out.append(&c, 1);
}

bool isAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The UTF-8 bytes of text, unpaired surrogates as U+FFFD.
void appendUtf8(std::string& bytes, std::u16string_view text) {
  for (size_t k = 0, units = 1; k < text.size(); k += units) {
    unsigned char encoded[4];
    const int n = urltext::encodeUtf8(urltext::codePointAt(text, k, &units), encoded);
    bytes.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
  }
}

}  // namespace

StrStoreW& UrlRecordW::toString(StrStoreW& out, unsigned options, int* status) const {
  if (status) *status = 0;
  emptyStore(out);
  if (scheme) {
    if (scheme->view() == u"data") {
      if (status) *status |= 3;
      return out;
    }
    out += *scheme;
  }
  appendUnit(out, u':');
  if (flags & relativeFlag) {
    out.append(u"//", 2);
    if ((username && username->length > 0) || password) {
      if (username) out += *username;
      if (password) {
        appendUnit(out, u':');
        out += *password;
      }
      appendUnit(out, u'@');
    }
    const StrStoreW* h = (options & hostAsParsed) ? host : lowerHost;
    if (h) out += *h;
    if (port && !port->isEmpty()) {
      appendUnit(out, u':');
      out.append(port->c_str(), static_cast<int>(port->length()));
    }
    appendUnit(out, u'/');
    if (path) {
      const uint32_t n = path->indexedMode ? path->allocated : path->inarray;
      for (uint32_t k = 0; k < n; ++k) {
        if (k > 0) appendUnit(out, u'/');
        if (const StrStoreW* segment = path->items[k]) out += *segment;
      }
    }
  } else if (schemeData) {
    out += *schemeData;
  }
  if (query && !(options & noQuery)) {
    appendUnit(out, u'?');
    out += *query;
  }
  if (fragment && !(options & noFragment)) {
    appendUnit(out, u'#');
    out += *fragment;
  }
  return out;
}

bool normalizeUrlText(StrStoreW& out, const StrStoreW& url) {
  UrlRecordW record;
  if (!record.parse(url.c_str(), nullptr)) return false;
  int status = 0;
  record.toString(out, 0, &status);
  return (status & 1) == 0;
}

namespace {

// Whether a web address starts at t[k], "http://" or "https://" compared as text search compares
// without case.
bool addressStartsAt(const char16_t* t, size_t k, size_t n) {
  if (!firstUnitMatchesU(t[k], u'h')) return false;
  return (k + 7 <= n && compareNoCaseN(t + k, u"http://", 7) == 0) ||
         (k + 8 <= n && compareNoCaseN(t + k, u"https://", 8) == 0);
}

// The first web address at or after from, in one pass over the text up to its first zero unit; -1
// when there is none.
int findAddressStart(const StrStoreW& text, size_t from, size_t searchEnd) {
  const char16_t* t = text.c_str();
  for (size_t k = from; k + 7 <= searchEnd; ++k)
    if (addressStartsAt(t, k, searchEnd)) return static_cast<int>(k);
  return -1;
}

// Where the text search for addresses ends: the first zero unit, or the end.
size_t searchEndOf(const StrStoreW& text) {
  const std::u16string_view v = text.view();
  const size_t zero = v.find(u'\0');
  return zero == std::u16string_view::npos ? v.size() : zero;
}

// The last unit of the web address starting at start: the address runs over URL code points, one
// '#' and percent escapes, loses a closing punctuation mark, and keeps a ';' that closes a
// character reference of its own. Costs the address's length.
size_t addressLast(const StrStoreW& text, size_t start) {
  const char16_t* t = text.c_str();
  const size_t n = text.length;
  size_t k = start + 7;
  bool hashSeen = false;
  // In escaped text a "<", ">" or double quote (which end an address) stands as its character
  // reference; the address ends before it, so no reference is cut in two.
  auto endsAddress = [&](size_t at) {
    const std::u16string_view rest = text.view().substr(at);
    return rest.rfind(u"&lt;", 0) == 0 || rest.rfind(u"&gt;", 0) == 0 || rest.rfind(u"&quot;", 0) == 0;
  };
  while (k < n) {
    char16_t c = t[k];
    if (c == u'&' && endsAddress(k)) {
      break;
    } else if (isAsciiAlnum(c) || isUrlCodePoint(c)) {
      ++k;
    } else if (c == u'#' && !hashSeen) {
      hashSeen = true;
      ++k;
    } else if (c == u'%' && k + 2 < n && hexValue(t[k + 1]) >= 0 && hexValue(t[k + 2]) >= 0) {
      k += 3;
    } else {
      break;
    }
  }
  size_t last = k - 1;
  switch (t[last]) {
    case u')': case u',': case u'.': case u':': case u';':
      --last;
      break;
    default:
      break;
  }
  // A ";" that closes a character reference of the address stays with it.
  if (last + 1 < n && t[last + 1] == u';') {
    size_t amp = last;
    while (amp > start && (isAsciiAlnum(t[amp]) || t[amp] == u'#')) --amp;
    if (t[amp] == u'&' && amp < last) ++last;
  }
  return last;
}

}  // namespace

int findUrlInText(const StrStoreW& text, int from, const char16_t** end) {
  const int start = findAddressStart(text, static_cast<size_t>(std::max(from, 0)), searchEndOf(text));
  if (start < 0) return -1;
  const size_t last = addressLast(text, static_cast<size_t>(start));
  if (end) *end = text.c_str() + last;
  return start;
}

// One pass: the text between addresses is copied as it is and each address is written as its
// link, into a new text that takes the old one's place at the end.
void makeLinkHtml(StrStoreW& text, int flags) {
  if (text.findEx(u"http", 4) < 0) return;
  const size_t searchEnd = searchEndOf(text);
  const char16_t* t = text.c_str();
  std::u16string out;
  StrStoreW address(0, size_t(512));
  StrStoreW escaped(0, size_t(512));
  size_t copied = 0;
  for (int at = findAddressStart(text, 0, searchEnd); at >= 0;) {
    const size_t start = static_cast<size_t>(at);
    const size_t last = addressLast(text, start);
    const std::u16string_view link(t + start, last - start + 1);
    out.append(t + copied, start - copied);
    address.setStringAndStringLength(link.data(), static_cast<int>(link.size()));
    if (address.equalsNoCase(u"http://") || address.equalsNoCase(u"https://")) {
      out += link;
    } else {
      out += u"<a href=\"";
      if (flags & 1) {
        escaped.htmlEscape(address, nullptr, 0);
        out += escaped.view();
      } else {
        out += link;
      }
      out += u'"';
      if (flags & 2) out += u" title=\"Opens in new window\" target=\"_blank\"";
      out += u'>';
      out += link;
      out += u"</a>";
    }
    copied = last + 1;
    at = findAddressStart(text, copied, searchEnd);
  }
  if (copied == 0) return;
  out.append(t + copied, text.length - copied);
  text.setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

bool startsWithKnownScheme(const StrStoreW& text) {
  std::u16string_view v = text.view();
  if (v.empty() || !((v[0] >= u'a' && v[0] <= u'z') || (v[0] >= u'A' && v[0] <= u'Z'))) return false;
  for (const SpecialSchemeRow* row = specialSchemes; row->length > 0; ++row) {
    const auto len = static_cast<size_t>(row->length);
    if (v.size() > len && v[len] == u':' && startsWithAsciiNoCase(v, std::u16string_view(row->name, len)))
      return true;
  }
  return false;
}

bool fileUrlToPath(StrStoreW& text) {
  std::u16string_view v = text.view();
  if (!startsWithAsciiNoCase(v, u"file:")) return false;
  std::u16string_view rest = v.substr(5);
  if (rest.size() >= 2 && rest[0] == u'/' && rest[1] == u'/') {
    rest.remove_prefix(2);
    size_t slash = rest.find(u'/');
    std::u16string_view authority = rest.substr(0, slash == std::u16string_view::npos ? rest.size() : slash);
    // Only this machine's files have a local path.
    if (!authority.empty() && !(authority.size() == 9 && startsWithAsciiNoCase(authority, u"localhost")))
      return false;
    rest.remove_prefix(authority.size());
  }
  if (rest.empty() || rest[0] != u'/') return false;
  size_t cut = rest.find_first_of(u"?#");
  if (cut != std::u16string_view::npos) rest = rest.substr(0, cut);

  std::string raw;
  appendUtf8(raw, rest);
  std::string bytes;
  bytes.reserve(raw.size());
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] != '%') {
      bytes.push_back(raw[k]);
      continue;
    }
    int hi = k + 2 < raw.size() ? hexValue(static_cast<unsigned char>(raw[k + 1])) : -1;
    int lo = hi >= 0 ? hexValue(static_cast<unsigned char>(raw[k + 2])) : -1;
    if (hi < 0 || lo < 0) return false;
    char byte = static_cast<char>(hi * 16 + lo);
    if (byte == 0) return false;
    bytes.push_back(byte);
    k += 2;
  }
  // The bytes must be UTF-8: a path that cannot be named exactly is not converted.
  const auto path = orvane::platform::utf8ToUtf16Strict(bytes);
  if (!path) return false;
  text.setStringAndStringLength(path->c_str(), static_cast<int>(path->size()));
  return true;
}
