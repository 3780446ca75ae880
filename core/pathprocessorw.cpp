#include "core/pathprocessorw.h"

#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>


#include "core/charclass.h"
#include "core/strops.h"
#include "platform/utf8text.h"

namespace {

using Text = std::u16string;
using View = std::u16string_view;

constexpr char16_t kSep = u'/';
constexpr size_t kFullPathLimit = 4096;  // units, terminator included

// Runs body; a refused allocation of a working copy is reported like the stores report theirs.
template <class F>
decltype(auto) reportingOom(const char16_t* operation, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemoryError(operation);
  }
}

View viewOf(const char16_t* text) { return text ? View(text, qzStrLen(text)) : View(); }

View trimmed(View v) {
  if (v.empty()) return v;
  const char16_t* first = nullptr;
  const char16_t* last = nullptr;
  getTrimBoundsOf(v.data(), v.size(), 0, &first, &last, false);
  if (first >= v.data() + v.size()) return View();
  return View(first, static_cast<size_t>(last - first) + 1);
}

void setOut(StrStoreW& out, View v) {
  if (v.empty()) {
    if (out.buffer) out.setStringAndStringLength(u"", 0);
    return;
  }
  out.setStringAndStringLength(v.data(), static_cast<int>(v.size()));
}

bool startsWithNoCase(View text, View prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (toLowerCaseUnit(text[i]) != toLowerCaseUnit(prefix[i])) return false;
  return true;
}

bool hasSeparatorFlag(unsigned flags) { return (flags & (kPathSeparatorFile | kPathSeparatorUrl)) != 0; }
// The one separator flag handed on: the file-path flag when both are given.
unsigned singleSeparatorFlag(unsigned flags) {
  return (flags & kPathSeparatorFile) ? kPathSeparatorFile : kPathSeparatorUrl;
}

// removeLastPathSegment on a working text.
int removeLastSegment(Text& t, unsigned flags) {
  if (!hasSeparatorFlag(flags)) return -1;
  View v = trimmed(t);
  if (v.size() != t.size()) t = Text(v);
  if (!t.empty() && t.back() == kSep) {
    t.pop_back();
    if (t.empty()) return 0;
  }
  size_t cut = t.rfind(kSep);
  if (cut == Text::npos) return 0;
  size_t doubled = t.find(u"//");
  if (doubled != Text::npos && cut == doubled + 1) return 0;  // the "//" of "S://H" stays
  t.resize(cut);
  return 1;
}

// collapseDotSegments on working texts; false when a ".." had nothing in front to remove.
bool collapseDots(Text& result, View text, unsigned flags) {
  const char16_t twoDots[] = {kSep, u'.', u'.', kSep, 0};
  const char16_t oneDot[] = {kSep, u'.', kSep, 0};
  const unsigned sepFlag = singleSeparatorFlag(flags);
  Text r;
  size_t s = 0;
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] != kSep) {
      ++p;
      continue;
    }
    View at = text.substr(p);
    if (at.starts_with(twoDots)) {
      r.append(text.substr(s, p - s));
      if (removeLastSegment(r, sepFlag) == 0) return false;
      s = p + 3;  // the closing separator starts the next piece
      p = s;
    } else if (at.starts_with(oneDot)) {
      r.append(text.substr(s, p - s));
      s = p + 2;
      p = s;
    } else {
      ++p;
    }
  }
  r.append(text.substr(s));
  result = std::move(r);
  return true;
}

// resolveNetworkReference on working texts; false when collapsing failed.
bool resolveNetwork(Text& out, View base, View relative) {
  out.clear();
  if (!base.empty() && base[0] == kSep) {
    out = u"file:";
    out.append(relative);
  } else {
    size_t p = base.find(u"//");
    if (p != View::npos && p > 0 && base.find(u':') == p - 1) {
      out = Text(base.substr(0, p));
      out.append(relative);
    }
  }
  if (!out.empty() && relative.find(kSep, 2) == View::npos) out += kSep;
  Text collapsed;
  if (!collapseDots(collapsed, out, kPathSeparatorUrl)) {
    out.clear();
    return false;
  }
  out = std::move(collapsed);
  return true;
}

// A ':' before any '/', '\' or the end: a scheme.
bool hasScheme(View v) {
  for (char16_t c : v) {
    if (c == u':') return true;
    if (c == u'/' || c == u'\\') return false;
  }
  return false;
}

int resolve(Text& out, View baseIn, View relIn, unsigned flags) {
  out.clear();
  Text rel(trimmed(relIn));
  if (flags & kPathSeparatorFromBase) {
    size_t slash = baseIn.find(u'/');
    size_t backslash = baseIn.find(u'\\');
    flags |= (slash != View::npos && (backslash == View::npos || slash < backslash)) ? kPathSeparatorUrl
                                                                                       : kPathSeparatorFile;
  }
  View bView = baseIn;
  size_t q = bView.find(u'?');
  if (q != View::npos && !(!rel.empty() && rel[0] == u'#')) bView = bView.substr(0, q);
  Text b(trimmed(bView));

  if (rel.size() >= 2 && rel[0] == kSep && rel[1] == kSep) {
    bool ok = resolveNetwork(out, b, rel);
    if (!out.empty()) return ok ? kPathResolved : kPathCollapseFailed;
  }
  const bool standalone = hasScheme(rel);
  if (standalone) b.clear();
  if (!hasSeparatorFlag(flags)) throw Exception(u"2012121100: flag 1 or 2 is required");
  const unsigned sepFlag = singleSeparatorFlag(flags);

  if ((flags & kPathBaseIsDocument) && !(!b.empty() && b.back() == kSep)) removeLastSegment(b, sepFlag);
  if (!b.empty() && b.back() == kSep) b.pop_back();
  b = Text(trimmed(b));
  Text collapsed;
  if (!collapseDots(collapsed, b, sepFlag)) return kPathCollapseFailed;
  b = std::move(collapsed);

  size_t r = 0;  // start of what is left of rel
  if (r < rel.size() && rel[r] == kSep) {
    while (removeLastSegment(b, sepFlag) == 1) {
    }
    ++r;
  }
  for (;;) {
    View rest = View(rel).substr(r);
    if (rest.size() >= 2 && rest[0] == u'.' && rest[1] == kSep) {
      r += 2;
    } else if (rest.size() >= 3 && rest[0] == u'.' && rest[1] == u'.' && rest[2] == kSep) {
      r += 3;
      if (removeLastSegment(b, sepFlag) == 0) return kPathAboveRoot;
    } else {
      break;
    }
  }
  Text joined = std::move(b);
  if (!standalone) joined += kSep;
  joined.append(View(rel).substr(r));
  if (!collapseDots(out, joined, sepFlag)) {
    out.clear();
    return kPathCollapseFailed;
  }
  return kPathResolved;
}

// Strict UTF-8 conversions (false for ill-formed input).
bool utf8ToText(std::string_view bytes, Text& out) {
  auto text = orvane::platform::utf8ToUtf16Strict(bytes);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool textToUtf8(View text, std::string& out) {
  auto bytes = orvane::platform::utf16ToUtf8(text);
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes as UTF-8; false (nothing decoded) when they do not form valid UTF-8 or
// decode to NUL.
bool percentDecode(View in, Text& decoded) {
  if (in.find(u'%') == View::npos) {
    decoded = Text(in);
    return true;
  }
  // Everything to UTF-8 first, escapes as their bytes, then back to UTF-16 in one strict pass.
  std::string raw;
  if (!textToUtf8(in, raw)) return false;
  std::string bytes;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
      char b = static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      if (b == 0) return false;
      bytes += b;
      i += 2;
    } else {
      bytes += raw[i];
    }
  }
  return utf8ToText(bytes, decoded);
}

// The lexical full form of an absolute path: doubled separators and "." dropped, ".." applied
// (never above the root); a trailing separator stays.
Text normalizeAbsolute(View path) {
  std::vector<View> segments;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find(kSep, i);
    if (j == View::npos) j = path.size();
    View seg = path.substr(i, j - i);
    if (seg == u"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != u".") {
      segments.push_back(seg);
    }
    i = j + 1;
  }
  Text out;
  for (View seg : segments) {
    out += kSep;
    out.append(seg);
  }
  if (out.empty() || path.back() == kSep) out += kSep;
  return out;
}

}  // namespace

int removeLastPathSegment(StrStoreW& text, unsigned flags) {
  if (!hasSeparatorFlag(flags)) return -1;
  return reportingOom(u"removeLastPathSegment()", [&] {
    Text t(text.view());
    int r = removeLastSegment(t, flags);
    if (t.size() != text.length) setOut(text, t);
    return r;
  });
}

int resolveRelativePath(StrStoreW& out, const char16_t* base, const char16_t* relative, unsigned flags) {
  return reportingOom(u"resolveRelativePath()", [&] {
    Text result;
    int status = resolve(result, Text(viewOf(base)), Text(viewOf(relative)), flags);
    setOut(out, status == kPathResolved ? View(result) : View());
    return status;
  });
}

void collapseDotSegments(StrStoreW& out, const char16_t* text, unsigned flags, int* status) {
  if (!hasSeparatorFlag(flags)) throw Exception(u"2012121102");
  reportingOom(u"collapseDotSegments()", [&] {
    Text result;
    bool ok = collapseDots(result, Text(viewOf(text)), flags);
    setOut(out, ok ? View(result) : View());
    if (status) *status = ok ? 0 : kDotSegmentsFailed;
  });
}

void resolveNetworkReference(StrStoreW& out, const StrStoreW& base, const StrStoreW& relative, int* status) {
  reportingOom(u"resolveNetworkReference()", [&] {
    Text result;
    bool ok = resolveNetwork(result, Text(base.view()), Text(relative.view()));
    setOut(out, result);
    if (status) *status = ok ? 0 : kDotSegmentsFailed;
  });
}

void removeQueryPart(StrStoreW& out, const char16_t* text) {
  reportingOom(u"removeQueryPart()", [&] {
    Text t(viewOf(text));
    size_t q = t.find(u'?');
    if (q != Text::npos) t.resize(q);
    setOut(out, t);
  });
}

void setWithoutFragment(StrStoreW& out, const char16_t* url) {
  reportingOom(u"setWithoutFragment()", [&] {
    Text t(viewOf(url));
    size_t h = t.rfind(u'#');
    if (h != Text::npos) t.resize(h);
    setOut(out, t);
  });
}

bool getFileNamePart(StrStoreW& out, const char16_t* path, bool isUrl) {
  if (!path) {
    setOut(out, View());
    return false;
  }
  return reportingOom(u"getFileNamePart()", [&] {
    Text t(viewOf(path));
    size_t cut = isUrl ? t.find_last_of(u"/:") : t.rfind(kSep);
    if (cut == Text::npos) {
      setOut(out, t);
      return false;
    }
    setOut(out, View(t).substr(cut + 1));
    return true;
  });
}

void getUrlFileName(StrStoreW& out, const char16_t* url, unsigned flags) {
  reportingOom(u"getUrlFileName()", [&] {
    Text t(viewOf(url));
    if (t.empty()) {
      setOut(out, View());
      return;
    }
    size_t mark = t.find_last_of(u"?/");
    size_t start = 0;
    size_t end;  // one past the name's last unit
    if (mark != Text::npos && t[mark] == u'?') {
      end = mark;
      size_t slash = mark == 0 ? Text::npos : t.rfind(kSep, mark - 1);
      start = slash == Text::npos ? 0 : slash + 1;
    } else {
      end = t.size();
      size_t slash = t.size() < 2 ? Text::npos : t.rfind(kSep, t.size() - 2);
      start = slash == Text::npos ? 0 : slash + 1;
    }
    if (flags & 2) {
      for (size_t i = end; i-- > start;) {
        if (t[i] == kSep) break;
        if (t[i] == u'#') {
          end = i;
          break;
        }
      }
    }
    setOut(out, View(t).substr(start, end - start));
  });
}

bool hasSchemeOrDrive(const char16_t* text) {
  View v = trimmed(viewOf(text));
  return hasScheme(v) || (!v.empty() && v[0] == kSep);
}

bool isDrivePath(const char16_t* path, unsigned flags) {
  if (!path || !path[0]) return false;
  if (!hasSeparatorFlag(flags)) return false;
  return path[0] == kSep;
}

bool isFolderPath(const char16_t* path) {
  View v = viewOf(path);
  if (v.empty()) return false;
  v = v.substr(0, v.find(u'?'));
  return !v.empty() && v.back() == kSep;
}

bool isAbsoluteFilePath(const char16_t* path) {
  if (!path || !path[0] || isFolderPath(path)) return false;
  return path[0] == kSep;
}

bool fileUrlToWindowsPath(StrStoreW& text) {
  if (!startsWithNoCase(text.view(), u"file:/")) return false;
  return reportingOom(u"fileUrlToWindowsPath()", [&] {
    View rest = text.view().substr(5);
    size_t slashes = rest.find_first_not_of(kSep);
    rest = rest.substr(slashes == View::npos ? rest.size() : slashes);
    Text path(1, kSep);
    Text decoded;
    path.append(percentDecode(rest, decoded) ? View(decoded) : rest);
    setOut(text, path);
    return true;
  });
}

void makeFullPath(StrStoreW& path) {
  View v = path.view();
  if (v.empty() || startsWithNoCase(v, u"http:") || startsWithNoCase(v, u"https:")) return;
  reportingOom(u"makeFullPath()", [&] {
    Text absolute;
    if (v[0] != kSep) {
      std::error_code ec;
      std::filesystem::path cwd = std::filesystem::current_path(ec);
      if (ec || !utf8ToText(cwd.native(), absolute) || absolute.empty() || absolute[0] != kSep) return;
      absolute += kSep;
    }
    absolute.append(v);
    Text full = normalizeAbsolute(absolute);
    if (full.size() + 1 > kFullPathLimit) return;
    if (full != v) setOut(path, full);
  });
}
