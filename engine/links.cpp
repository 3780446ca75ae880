#include "links.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "charrefs.h"
#include "files.h"
#include "job.h"
#include "textdecode.h"

namespace qelengine {

namespace {

constexpr qint64 kMaxAnchorFileBytes = 16 * 1024 * 1024;

struct Link {
  size_t offset = 0;  // the value in the text: [offset, end)
  size_t end = 0;
  QString type;
  QString comment;
  QString expectedType;
  int32_t flags = 0;
  int32_t status = 1;
  QString statusText;
};

bool isCssNameUnit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_' ||
         c >= 0x80;
}

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string collapseSpaces(std::u16string_view s) {
  std::u16string out;
  bool space = false;
  for (char16_t c : trimHtmlSpace(s)) {
    if (isHtmlSpace(c)) {
      space = true;
      continue;
    }
    if (space) out.push_back(u' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

bool hasToken(std::u16string_view list, std::u16string_view lowerToken) {
  const std::u16string lower = asciiLower(list);
  size_t k = 0;
  while (k < lower.size()) {
    while (k < lower.size() && isHtmlSpace(lower[k])) ++k;
    size_t e = k;
    while (e < lower.size() && !isHtmlSpace(lower[e])) ++e;
    if (std::u16string_view(lower).substr(k, e - k) == lowerToken) return true;
    k = e;
  }
  return false;
}

// The media type of a type attribute without parameters; empty when it is no media type.
QString mediaType(const ScannedTag& tag, const std::u16string& text) {
  const ScannedAttribute* a = tag.attribute(u"type");
  if (!a) return {};
  std::u16string_view v = a->value(text);
  v = trimHtmlSpace(v.substr(0, v.find(u';')));
  return v.find(u'/') == std::u16string_view::npos ? QString() : qs(v);
}

bool pathEndsWith(std::u16string_view link, std::u16string_view lowerExtension) {
  link = link.substr(0, std::min(link.find(u'?'), link.find(u'#')));
  link = trimHtmlSpace(link);
  return link.size() >= lowerExtension.size() &&
         asciiLower(link.substr(link.size() - lowerExtension.size())) == lowerExtension;
}

int32_t imageFlags(std::u16string_view link, const QString& type) {
  return type.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0 || pathEndsWith(link, u".png") ? kLinkPng
                                                                                                           : kLinkImage;
}

class Collector {
 public:
  Collector(const SourceText& source, std::vector<Link>& links) : s_(source), t_(source.text()), links_(links) {}

  void add(size_t start, size_t end, const QString& type, int32_t flags, const QString& comment = {},
           const QString& expected = {}) {
    Link& l = links_.emplace_back();
    l.offset = start;
    l.end = end;
    l.type = type;
    l.flags = flags;
    l.comment = comment;
    l.expectedType = expected;
  }

  void addAttribute(const ScannedTag& tag, const ScannedAttribute& a, const QString& type, int32_t flags,
                    const QString& comment = {}, const QString& expected = {}) {
    add(a.valueStart, a.valueEnd, type, flags, comment, expected);
  }

  // Candidates of a srcset value: each address up to white space, descriptors up to the comma.
  void addSrcset(const ScannedAttribute& a, const QString& type, int32_t mediaFlags) {
    size_t p = a.valueStart;
    while (p < a.valueEnd) {
      while (p < a.valueEnd && (isHtmlSpace(t_[p]) || t_[p] == u',')) ++p;
      if (p >= a.valueEnd) break;
      const size_t start = p;
      while (p < a.valueEnd && !isHtmlSpace(t_[p])) ++p;
      size_t end = p;
      while (end > start + 1 && t_[end - 1] == u',') --end;  // "a.png," ends the candidate
      const std::u16string_view link = std::u16string_view(t_).substr(start, end - start);
      add(start, end, type, mediaFlags == kLinkImage ? imageFlags(link, {}) : mediaFlags, QStringLiteral("srcset candidate"));
      if (end < p) continue;
      while (p < a.valueEnd && t_[p] != u',') ++p;
    }
  }

  // url() values and @import strings of style sheet text.
  void addCss(size_t from, size_t to, const QString& urlType, const QString& importType) {
    bool importing = false;
    size_t p = from;
    auto stringEnd = [&](size_t q) {
      const char16_t quote = t_[q];
      for (++q; q < to; ++q) {
        if (t_[q] == u'\\') ++q;
        else if (t_[q] == quote || t_[q] == u'\n') break;
      }
      return std::min(q, to);
    };
    while (p < to) {
      const char16_t c = t_[p];
      if (c == u'/' && p + 1 < to && t_[p + 1] == u'*') {
        const size_t end = t_.find(u"*/", p + 2);
        p = end == std::u16string::npos || end >= to ? to : end + 2;
      } else if (c == u'"' || c == u'\'') {
        const size_t end = stringEnd(p);
        if (importing) {
          add(p + 1, end, importType, kLinkTakeUnchanged | kLinkStyleSheet);
          importing = false;
        }
        p = end + 1;
      } else if (c == u';' || c == u'{' || c == u'}') {
        importing = false;
        ++p;
      } else if (c == u'@' && to - p >= 7 && equalsIgnoringAsciiCase(std::u16string_view(t_).substr(p, 7), u"@import")) {
        importing = true;
        p += 7;
      } else if ((c == u'u' || c == u'U') && to - p >= 4 &&
                 equalsIgnoringAsciiCase(std::u16string_view(t_).substr(p, 4), u"url(") &&
                 (p == from || !isCssNameUnit(t_[p - 1]))) {
        size_t q = p + 4;
        while (q < to && isHtmlSpace(t_[q])) ++q;
        size_t start, end;
        if (q < to && (t_[q] == u'"' || t_[q] == u'\'')) {
          start = q + 1;
          end = stringEnd(q);
          p = end + 1;
        } else {
          start = q;
          end = q;
          while (end < to && t_[end] != u')' && !isHtmlSpace(t_[end])) ++end;
          p = end;
        }
        add(start, end, importing ? importType : urlType,
            kLinkTakeUnchanged | (importing ? kLinkStyleSheet : 0));
        importing = false;
      } else {
        ++p;
      }
    }
  }

 private:
  const SourceText& s_;
  const std::u16string& t_;
  std::vector<Link>& links_;
};

// The address part of a meta refresh value ("5; url=next.html"), as offsets into the text.
bool refreshTarget(const std::u16string& t, const ScannedAttribute& content, size_t* start, size_t* end) {
  size_t p = content.valueStart;
  const size_t to = content.valueEnd;
  while (p < to && t[p] != u';' && t[p] != u',') ++p;
  if (p >= to) return false;
  ++p;
  while (p < to && isHtmlSpace(t[p])) ++p;
  if (to - p >= 3 && equalsIgnoringAsciiCase(std::u16string_view(t).substr(p, 3), u"url")) {
    size_t q = p + 3;
    while (q < to && isHtmlSpace(t[q])) ++q;
    if (q < to && t[q] == u'=') {
      p = q + 1;
      while (p < to && isHtmlSpace(t[p])) ++p;
    }
  }
  size_t e = to;
  if (p < to && (t[p] == u'"' || t[p] == u'\'')) {
    const size_t close = t.find(t[p], p + 1);
    ++p;
    e = close == std::u16string::npos || close > to ? to : close;
  }
  while (e > p && isHtmlSpace(t[e - 1])) --e;
  *start = p;
  *end = e;
  return true;
}

// Asked of every start tag, so told by the first unit, then compared a unit at a time: most tags
// (span, div, p, li, code...) are told apart at their first unit.
bool mayHaveLinks(std::u16string_view n) {
  if (n.empty()) return false;
  switch (n[0]) {
    case u'a': return n.size() == 1 || sameName(n, u"area") || sameName(n, u"audio");
    case u'b': return sameName(n, u"blockquote");
    case u'd': return sameName(n, u"del");
    case u'e': return sameName(n, u"embed");
    case u'f': return sameName(n, u"form") || sameName(n, u"frame");
    case u'h': return sameName(n, u"html");
    case u'i': return sameName(n, u"img") || sameName(n, u"ins") || sameName(n, u"iframe");
    case u'l': return sameName(n, u"link");
    case u'm': return sameName(n, u"meta");
    case u'o': return sameName(n, u"object");
    case u'q': return n.size() == 1;
    case u's': return sameName(n, u"style") || sameName(n, u"script") || sameName(n, u"source");
    case u't': return sameName(n, u"track");
    case u'v': return sameName(n, u"video");
    default: return false;
  }
}

// The elements whose source and track children name audio, video or images.
bool isMediaParent(std::u16string_view n) {
  return sameName(n, u"audio") || sameName(n, u"video") || sameName(n, u"picture");
}

void collectFromTags(const SourceText& source, const ScanResult& scan, std::vector<Link>& links) {
  const std::u16string& t = source.text();
  // Most links are one attribute each, and most attributes of a link-heavy page are links: room for
  // one link per attribute (up to a bound) is taken at once rather than grown into, which would write
  // every link again into fresh memory at each doubling. Room never used is never touched.
  links.reserve(links.size() + std::min<size_t>(scan.attributes.size(), size_t(1) << 18));
  Collector c(source, links);
  std::u16string media;  // the audio, video or picture element we are in
  size_t raw = 0;
  for (size_t k = 0; k < scan.tags.size(); ++k) {
    const ScannedTag& tag = scan.tags[k];
    const std::u16string_view n = tag.name;
    if (tag.kind == ScannedTag::Kind::End) {
      if (!media.empty() && sameName(n, media)) media.clear();
      continue;
    }
    if (isMediaParent(n) && !tag.selfClosing) media = n;
    // Most tags name nothing: only the elements below and style attributes and elements do.
    if (!mayHaveLinks(n) && !tag.attribute(u"style")) continue;
    auto attr = [&](std::u16string_view name) { return tag.attribute(name); };
    const QString expected = mediaType(tag, t);
    const auto relText = [&](const ScannedAttribute* rel) { return rel ? qs(collapseSpaces(rel->value(t))) : QString(); };

    // The type texts ("element attribute") are literals: a page names thousands of links.
    if (n == u"a" || n == u"area") {
      if (auto* a = attr(u"href"))
        c.addAttribute(tag, *a, n == u"a" ? QStringLiteral("a href") : QStringLiteral("area href"), 0, relText(attr(u"rel")), expected);
    } else if (n == u"link") {
      if (auto* a = attr(u"href")) {
        const ScannedAttribute* rel = attr(u"rel");
        const std::u16string_view relValue = rel ? rel->value(t) : std::u16string_view();
        int32_t flags = 0;
        if (hasToken(relValue, u"stylesheet")) flags |= kLinkStyleSheet;
        if (hasToken(relValue, u"alternate") && expected.contains(QLatin1String("xml"), Qt::CaseInsensitive)) flags |= kLinkXml;
        if (hasToken(relValue, u"icon") || hasToken(relValue, u"apple-touch-icon")) flags |= imageFlags(a->value(t), expected);
        const QString linkType = hasToken(relValue, u"dns-prefetch") ? QStringLiteral("dns-prefetch") : QStringLiteral("link href");
        c.addAttribute(tag, *a, linkType, flags, relText(rel), expected);
      }
    } else if (n == u"script") {
      if (auto* a = attr(u"src")) c.addAttribute(tag, *a, QStringLiteral("script src"), kLinkScript, {}, expected);
    } else if (n == u"img") {
      if (auto* a = attr(u"src")) c.addAttribute(tag, *a, QStringLiteral("img src"), imageFlags(a->value(t), {}));
      if (auto* a = attr(u"srcset")) c.addSrcset(*a, QStringLiteral("img srcset"), kLinkImage);
    } else if (n == u"audio" || n == u"video") {
      const bool audio = n == u"audio";
      const int32_t flags = audio ? kLinkAudio : kLinkVideo;
      if (auto* a = attr(u"src"))
        c.addAttribute(tag, *a, audio ? QStringLiteral("audio src") : QStringLiteral("video src"), flags, {}, expected);
      if (auto* a = attr(u"poster"))
        c.addAttribute(tag, *a, audio ? QStringLiteral("audio poster") : QStringLiteral("video poster"), imageFlags(a->value(t), {}));
    } else if (n == u"source" || n == u"track") {
      const bool source = n == u"source";
      const int32_t flags = media == u"audio" ? kLinkAudio : media == u"video" ? kLinkVideo : kLinkImage;
      if (auto* a = attr(u"src")) {
        c.addAttribute(tag, *a, source ? QStringLiteral("source src") : QStringLiteral("track src"),
                       flags == kLinkImage ? imageFlags(a->value(t), expected) : flags, {}, expected);
      }
      if (auto* a = attr(u"srcset")) c.addSrcset(*a, source ? QStringLiteral("source srcset") : QStringLiteral("track srcset"), flags);
    } else if (n == u"iframe" || n == u"frame" || n == u"embed") {
      if (auto* a = attr(u"src")) {
        c.addAttribute(tag, *a,
                       n == u"iframe"  ? QStringLiteral("iframe src")
                       : n == u"frame" ? QStringLiteral("frame src")
                                       : QStringLiteral("embed src"),
                       0, {}, expected);
      }
    } else if (n == u"form") {
      if (auto* a = attr(u"action")) c.addAttribute(tag, *a, QStringLiteral("form action"), 0);
    } else if (n == u"object") {
      if (auto* a = attr(u"data")) c.addAttribute(tag, *a, QStringLiteral("object data"), 0, {}, expected);
    } else if (n == u"q" || n == u"blockquote" || n == u"ins" || n == u"del") {
      if (auto* a = attr(u"cite")) {
        c.addAttribute(tag, *a,
                       n == u"q"            ? QStringLiteral("q cite")
                       : n == u"blockquote" ? QStringLiteral("blockquote cite")
                       : n == u"ins"        ? QStringLiteral("ins cite")
                                            : QStringLiteral("del cite"),
                       0);
      }
    } else if (n == u"html") {
      if (auto* a = attr(u"manifest")) c.addAttribute(tag, *a, QStringLiteral("html manifest"), 0);
    } else if (n == u"meta") {
      const ScannedAttribute* equiv = attr(u"http-equiv");
      const ScannedAttribute* content = attr(u"content");
      size_t start, end;
      if (equiv && content && equalsIgnoringAsciiCase(trimHtmlSpace(equiv->value(t)), u"refresh") &&
          refreshTarget(t, *content, &start, &end))
        c.add(start, end, QStringLiteral("meta refresh"), 0);
    }
    if (auto* a = attr(u"style")) {
      const QString type = qs(n) + QLatin1String(" style");
      c.addCss(a->valueStart, a->valueEnd, type, type);
    }

    while (raw < scan.rawTexts.size() && scan.rawTexts[raw].tagIndex < k) ++raw;
    if (raw < scan.rawTexts.size() && scan.rawTexts[raw].tagIndex == k && n == u"style")
      c.addCss(scan.rawTexts[raw].start, scan.rawTexts[raw].end, QStringLiteral("style url"), QStringLiteral("style @import"));
  }
  // Attributes are taken in a fixed order, not as written ("srcset" may come before "src").
  const auto byOffset = [](const Link& a, const Link& b) { return a.offset < b.offset; };
  if (!std::is_sorted(links.begin(), links.end(), byOffset)) std::stable_sort(links.begin(), links.end(), byOffset);
}

// Adds the id of a start tag, and the name of an anchor: the fragments a link can name.
// Adds a value as the anchor it names: its character references decoded, made a text as every text the
// engine hands out is (which drops a leading byte-order mark). A value with neither is added as it stands.
void addAnchor(std::u16string_view value, AnchorSet& anchors) {
  if (value.find(u'&') == std::u16string_view::npos && (value.empty() || (value.front() != 0xFEFF && value.front() != 0xFFFE)))
    anchors.insert(QStringView(value.data(), static_cast<qsizetype>(value.size())));
  else
    anchors.insert(qs(decodeCharacterReferences(value, true)));
}

void addAnchors(const std::u16string& text, const ScannedTag& tag, AnchorSet& anchors) {
  if (tag.kind != ScannedTag::Kind::Start) return;
  if (const ScannedAttribute* id = tag.attribute(u"id")) addAnchor(id->value(text), anchors);
  if (tag.name == u"a")
    if (const ScannedAttribute* name = tag.attribute(u"name")) addAnchor(name->value(text), anchors);
}

AnchorSet anchorsOf(const std::u16string& text, const ScanResult& scan) {
  AnchorSet anchors;
  for (const ScannedTag& tag : scan.tags) addAnchors(text, tag, anchors);
  return anchors;
}

// The anchors of a linked page are read from its UTF-8 bytes as they stand. The tokenizer (scan.cpp)
// decides everything on ASCII characters: in UTF-8 each of them is one byte of the same value, and
// no byte of a longer character is below 0x80, so the walk below, step for step the tokenizer's over
// the bytes, finds the same tags, attributes and raw texts, and only the values of ids and anchor
// names are decoded.
// What ends a name or a value in a tag, by byte: one look-up where the walk would ask four or five
// questions of each byte.
enum : uint8_t { kSpaceByte = 1, kSlashByte = 2, kCloseByte = 4, kEqualsByte = 8 };
constexpr std::array<uint8_t, 256> kByteClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (const char c : {' ', '\t', '\n', '\r', '\f'}) classes[static_cast<unsigned char>(c)] = kSpaceByte;
  classes['/'] = kSlashByte;
  classes['>'] = kCloseByte;
  classes['='] = kEqualsByte;
  return classes;
}();
uint8_t classOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }
bool isSpaceByte(char c) { return classOf(c) & kSpaceByte; }
bool isAlphaByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equalsLowerAscii(std::string_view written, std::string_view lower) {
  if (written.size() != lower.size()) return false;
  for (size_t k = 0; k < lower.size(); ++k)
    if (lowerByte(written[k]) != lower[k]) return false;
  return true;
}

// Well-formed UTF-8 as decodeBytes takes it: no overlong form, no surrogate, nothing past U+10FFFF,
// no character cut off at the end.
bool isWellFormedUtf8(std::string_view text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII 32 bytes at a time, then eight.
#ifdef __SSE2__
    while (i + 32 <= n) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
      if (_mm_movemask_epi8(_mm_or_si128(a, c)) != 0) break;
      i += 32;
    }
#endif
    uint64_t word;
    while (i + 8 <= n && (std::memcpy(&word, b + i, 8), (word & 0x8080808080808080ull) == 0)) i += 8;
    if (i >= n) break;
    const unsigned char c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t need = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lower = 0xA0;
      if (c == 0xED) upper = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lower = 0x90;
      if (c == 0xF4) upper = 0x8F;
    } else {
      return false;
    }
    if (n - i - 1 < need) return false;
    for (size_t k = 1; k <= need; ++k) {
      if (b[i + k] < lower || b[i + k] > upper) return false;
      lower = 0x80;
      upper = 0xBF;
    }
    i += need + 1;
  }
  return true;
}

// Whether decodeBytes(bytes, -1, {}) reads well-formed UTF-8 bytes as UTF-8: with a UTF-8 byte-order
// mark, or unless the first kilobytes declare another charset. The declaration is looked for in a
// head cut before any character that the end of that window would split (no charset name holds such
// a byte, so the head declares what the whole does), which decodes as UTF-8 exactly when the whole does.
bool readsAsUtf8(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return true;
  if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")) return false;
  qsizetype cut = std::min<qsizetype>(bytes.size(), 4096);
  while (cut > 0 && cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  // As decodeBytes reads the head (valid UTF-8 up to a character's end): a charset it declares decides
  // when it names UTF-8 or one the decoder knows; else the valid bytes read as UTF-8.
  const QByteArray name = declaredCharset(bytes.left(cut));
  if (name.isEmpty()) return true;
  const QByteArray lower = name.trimmed().toLower();
  if (lower == "utf-8" || lower == "utf8") return true;
  return !QStringDecoder(name.constData(), QStringDecoder::Flag::Stateless).isValid();
}

// Adds a value of well-formed UTF-8 bytes as the anchor it names. Decoded here, not by Qt, whose UTF-8
// decoder drops a leading U+FEFF: the text would then lose one more than the decoded page's does.
void addAnchorOfUtf8(std::string_view value, AnchorSet& anchors) {
  if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '&'; })) {
    anchors.insertAscii(value);
    return;
  }
  std::u16string wide;
  wide.reserve(value.size());
  const auto* b = reinterpret_cast<const unsigned char*>(value.data());
  for (size_t i = 0; i < value.size();) {
    const unsigned char c = b[i];
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
    if (cp >= 0x10000) {
      wide.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  addAnchor(wide, anchors);
}

// Asked of every start tag of every linked page: the length picks the one or two names to compare.
bool isRawTextName(std::string_view lower) {
  switch (lower.size()) {
    case 3: return lower == "xmp";
    case 5: return lower == "style" || lower == "title";
    case 6: return lower == "script" || lower == "iframe";
    case 7: return lower == "noembed";
    case 8: return lower == "textarea" || lower == "noframes";
    case 9: return lower == "plaintext";
    default: return false;
  }
}

// The first "</" + `lowerName` at or after `from`, in any case, or npos.
size_t findEndTag(std::string_view t, size_t from, std::string_view lowerName) {
  while (from < t.size()) {
    const size_t at = t.find('<', from);
    if (at == std::string_view::npos) return at;
    if (t.size() - at >= lowerName.size() + 2 && t[at + 1] == '/' && equalsLowerAscii(t.substr(at + 2, lowerName.size()), lowerName))
      return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

void addAnchorsOfUtf8(std::string_view t, AnchorSet& anchors) {
  const size_t n = t.size();
  constexpr size_t maxElements = kMaxElements;
  constexpr size_t maxTags = 2 * maxElements;
  size_t elements = 0;
  size_t tags = 0;
  size_t i = 0;
  while (i < n) {
    if (elements > maxElements || tags > maxTags) return;
    // A tag often follows the last one at once.
    const size_t lt = t[i] == '<' ? i : t.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= n) break;
    i = lt;
    const char c = t[i + 1];
    if (c == '!') {
      size_t end;
      if (t.compare(i, 4, "<!--") == 0) {
        end = t.find("-->", i + 4);
        i = end == std::string_view::npos ? n : end + 3;
      } else if (t.compare(i, 9, "<![CDATA[") == 0) {
        end = t.find("]]>", i + 9);
        i = end == std::string_view::npos ? n : end + 3;
      } else {
        end = t.find('>', i + 2);
        i = end == std::string_view::npos ? n : end + 1;
      }
      continue;
    }
    if (c == '?' || (c == '/' && !(i + 2 < n && isAlphaByte(t[i + 2])))) {
      const size_t end = t.find('>', i + 2);
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    if (c == '/') {
      size_t p = i + 2;
      while (p < n && !(classOf(t[p]) & (kSpaceByte | kSlashByte | kCloseByte))) ++p;
      // Most end tags end right after their name.
      const size_t end = p < n && t[p] == '>' ? p : t.find('>', p);
      i = end == std::string_view::npos ? n : end + 1;
      ++tags;
      continue;
    }
    if (!isAlphaByte(c)) {
      i = i + 1;
      continue;
    }

    size_t p = i + 1;
    while (p < n && !(classOf(t[p]) & (kSpaceByte | kSlashByte | kCloseByte))) ++p;
    const std::string_view name = t.substr(i + 1, p - i - 1);
    const bool anchor = name.size() == 1 && lowerByte(name[0]) == 'a';
    std::optional<std::string_view> id, anchorName;
    size_t kept = 0;  // the tokenizer keeps the first kMaxKeptAttributes attributes of a tag
    bool selfClosing = false;
    bool closed = false;
    while (p < n) {
      while (p < n && (isSpaceByte(t[p]) || t[p] == '/')) {
        if (t[p] == '/' && p + 1 < n && t[p + 1] == '>') selfClosing = true;
        ++p;
      }
      if (p >= n) break;
      if (t[p] == '>') {
        ++p;
        closed = true;
        break;
      }
      const size_t nameStart = p;
      ++p;  // the first unit belongs to the name even when it is '='
      while (p < n && !(classOf(t[p]) & (kSpaceByte | kSlashByte | kCloseByte | kEqualsByte))) ++p;
      const std::string_view attribute = t.substr(nameStart, p - nameStart);
      size_t valueStart = p, valueEnd = p;
      size_t q = p;
      while (q < n && isSpaceByte(t[q])) ++q;
      if (q < n && t[q] == '=') {
        p = q + 1;
        while (p < n && isSpaceByte(t[p])) ++p;
        if (p < n && (t[p] == '"' || t[p] == '\'')) {
          const size_t close = t.find(t[p], p + 1);
          valueStart = p + 1;
          valueEnd = close == std::string_view::npos ? n : close;
          p = close == std::string_view::npos ? n : close + 1;
        } else {
          valueStart = p;
          while (p < n && !(classOf(t[p]) & (kSpaceByte | kCloseByte))) ++p;
          valueEnd = p;
        }
      }
      if (kept < kMaxKeptAttributes) {
        ++kept;
        if (!id && equalsLowerAscii(attribute, "id")) id = t.substr(valueStart, valueEnd - valueStart);
        if (anchor && !anchorName && equalsLowerAscii(attribute, "name")) anchorName = t.substr(valueStart, valueEnd - valueStart);
      }
    }
    i = p;
    ++tags;
    if (id) addAnchorOfUtf8(*id, anchors);
    if (anchorName) addAnchorOfUtf8(*anchorName, anchors);
    ++elements;
    if (closed && !selfClosing && name.size() >= 3 && name.size() <= 9 && name.size() != 4) {
      char lower[9];
      for (size_t k = 0; k < name.size(); ++k) lower[k] = lowerByte(name[k]);
      const std::string_view lowerName(lower, name.size());
      if (isRawTextName(lowerName)) {
        size_t end = n;
        if (lowerName != "plaintext") {
          size_t at = i;
          while ((at = findEndTag(t, at, lowerName)) != std::string_view::npos) {
            const size_t after = at + 2 + lowerName.size();
            if (after >= n || isSpaceByte(t[after]) || t[after] == '/' || t[after] == '>') break;
            at = after;
          }
          end = at == std::string_view::npos ? n : at;
        }
        i = end;
      }
    }
  }
}

// A root-relative reference ("/x", not "//host") of a local document resolves under the mapped folder
// that holds the document, the way the web server serves it; ".." cannot climb above that folder.
// `rootFolder`, when given, holds the mapped folder of the base once found (a run asks for it once).
std::optional<QUrl> resolveUnderMappedFolder(const QUrl& base, const QString& reference, const LookupTables* lookups,
                                             std::optional<QString>* rootFolder = nullptr) {
  if (!lookups || !base.isLocalFile() || !reference.startsWith(QLatin1Char('/')) || reference.startsWith(QLatin1String("//")))
    return std::nullopt;
  std::optional<QString> found;
  std::optional<QString>& kept = rootFolder ? *rootFolder : found;
  if (!kept) kept = lookups->rootFolderOf(base.toLocalFile());
  const QString& folder = *kept;
  if (folder.isEmpty()) return std::nullopt;
  const QUrl clamped = QUrl(QStringLiteral("file:///")).resolved(QUrl(reference));
  QString relative = QLatin1Char('.') + clamped.path(QUrl::FullyEncoded);
  if (clamped.hasQuery()) relative += QLatin1Char('?') + clamped.query(QUrl::FullyEncoded);
  if (clamped.hasFragment()) relative += QLatin1Char('#') + clamped.fragment(QUrl::FullyEncoded);
  return QUrl::fromLocalFile(folder).resolved(QUrl(relative));
}

// Whether a reference starts with a scheme other than "file" ("https:", "mailto:"): it then names no
// local file, whatever the base, and need not be parsed as an address to tell so.
bool namesOtherScheme(std::u16string_view reference) {
  const auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (reference.empty() || !isAlpha(reference.front())) return false;
  size_t k = 1;
  while (k < reference.size() && (isAlpha(reference[k]) || (reference[k] >= u'0' && reference[k] <= u'9') ||
                                  reference[k] == u'+' || reference[k] == u'-' || reference[k] == u'.'))
    ++k;
  return k < reference.size() && reference[k] == u':' && !equalsIgnoringAsciiCase(reference.substr(0, k), u"file");
}

bool looksLikeHtmlFile(const QString& path) {
  static const char* kExtensions[] = {".html", ".htm", ".xhtml", ".xht", ".shtml", ".php"};
  for (const char* e : kExtensions)
    if (path.endsWith(QLatin1String(e), Qt::CaseInsensitive)) return true;
  return false;
}

// What the anchor caches charge per anchor, as when each was a set node with a text of its own (the
// flat set costs less): which files and pages a cache keeps under its budget stays as it was.
constexpr size_t kBytesPerAnchor = 64;

// The least recently used store both anchor caches keep under kAnchorCacheBytes: a value kept past
// the budget pushes out the least recently used ones. Its owner holds its lock around every call.
template <class Key, class Value, class Hash = std::hash<Key>>
class AnchorLru {
  struct Entry {
    Value value;
    size_t bytes = 0;
    typename std::list<Key>::iterator lru;
  };

 public:
  static constexpr size_t kEntryBytes = sizeof(Entry);

  // The value kept for key, made the most recently used; null when none is kept.
  Value* find(const Key& key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second.value;
  }

  // Keeps value for key in place of any before it, charged `bytes`; one larger than the budget is
  // not kept.
  void keep(const Key& key, Value value, size_t bytes) {
    erase(key);
    if (bytes > kAnchorCacheBytes) return;
    lru_.push_front(key);
    entries_.emplace(key, Entry{std::move(value), bytes, lru_.begin()});
    bytes_ += bytes;
    while (bytes_ > kAnchorCacheBytes && !lru_.empty()) erase(lru_.back());
  }

  void clear() {
    entries_.clear();
    lru_.clear();
    bytes_ = 0;
  }

 private:
  void erase(Key key) {  // by value: the key may be the list's own, which goes here
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.lru);
    entries_.erase(it);
  }

  std::unordered_map<Key, Entry, Hash> entries_;
  std::list<Key> lru_;  // most recently used first
  size_t bytes_ = 0;
};

// The anchors of the local files that links point into, kept for the whole engine (every handle and
// thread) between runs, so that a page linked from many others is read once. A file is known by its
// device and inode (so every path and link to it shares one entry), size and modification time: a
// changed file is read again. The least recently used
// files go first once the anchors kept pass the budget. The lock is never held while a file is read;
// a thread that needs a file another thread is reading waits for that reading instead of its own.
class AnchorCache {
 public:
  // The anchors of the file at `path`, whose stamp was just taken.
  std::shared_ptr<const AnchorSet> lookup(const QString& path, const FileStamp& stamp) {
    if (stamp.size < 0) return std::make_shared<const AnchorSet>();
    const FileId file{stamp.device, stamp.inode};
    std::promise<std::shared_ptr<const AnchorSet>> reading;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (const Stamped* kept = kept_.find(file); kept && kept->stamp == stamp) return kept->anchors;
      // Another thread reads the file right now: its answer serves here too.
      if (const auto r = reading_.find(file); r != reading_.end()) {
        auto answer = r->second;
        lock.unlock();
        return answer.get();
      }
      reading_.emplace(file, reading.get_future().share());
    }
    try {
      auto anchors = std::make_shared<const AnchorSet>(readAnchors(path, stamp.size));
      reading.set_value(anchors);
      std::lock_guard<std::mutex> lock(mutex_);
      reading_.erase(file);
      keepLocked(file, stamp, anchors);
      return anchors;
    } catch (...) {
      reading.set_exception(std::current_exception());
      std::lock_guard<std::mutex> lock(mutex_);
      reading_.erase(file);
      throw;
    }
  }

  // Anchors found otherwise (a run on the file itself), for a file as it was when it was stamped.
  void keep(const FileStamp& stamp, std::shared_ptr<const AnchorSet> anchors) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepLocked({stamp.device, stamp.inode}, stamp, std::move(anchors));
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.clear();
  }

 private:
  struct FileId {
    uint64_t device;
    uint64_t inode;
    bool operator==(const FileId&) const = default;
  };
  struct FileIdHash {
    size_t operator()(const FileId& f) const { return std::hash<uint64_t>{}(f.inode * 0x9E3779B97F4A7C15ull ^ f.device); }
  };
  struct Stamped {
    FileStamp stamp;
    std::shared_ptr<const AnchorSet> anchors;
  };
  using Kept = AnchorLru<FileId, Stamped, FileIdHash>;

  static AnchorSet readAnchors(const QString& path, qint64 size);

  void keepLocked(const FileId& file, const FileStamp& stamp, std::shared_ptr<const AnchorSet> anchors) {
    const size_t bytes = Kept::kEntryBytes + sizeof(FileId) + kBytesPerAnchor * anchors->size() + 2 * anchors->units();
    kept_.keep(file, Stamped{stamp, std::move(anchors)}, bytes);
  }

  std::mutex mutex_;
  Kept kept_;
  std::unordered_map<FileId, std::shared_future<std::shared_ptr<const AnchorSet>>, FileIdHash> reading_;
};

AnchorCache& anchorCache() {
  static AnchorCache* cache = new AnchorCache;  // outlives every engine thread
  return *cache;
}

// The anchors of the web pages the engine validated, by their address without its fragment, so that
// a link to one of them is judged by its anchor as a link to a file is. Kept within the same budget
// as the files' anchors, the least recently used forgotten first.
class WebAnchorCache {
 public:
  static QString keyOf(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded); }

  void keep(const QString& key, std::shared_ptr<const AnchorSet> anchors) {
    const size_t bytes =
        kBytesPerAnchor * anchors->size() + 2 * anchors->units() + 2 * static_cast<size_t>(key.size()) + 128;
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.keep(key, std::move(anchors), bytes);
  }

  std::shared_ptr<const AnchorSet> find(const QString& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* anchors = kept_.find(key);
    return anchors ? *anchors : nullptr;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.clear();
  }

 private:
  std::mutex mutex_;
  AnchorLru<QString, std::shared_ptr<const AnchorSet>> kept_;
};

WebAnchorCache& webAnchorCache() {
  static WebAnchorCache* cache = new WebAnchorCache;  // outlives every engine thread
  return *cache;
}

// What the engine has learnt of the names in the folders that links point into, kept between runs for
// every handle and thread, so that a page does not look again at each file it links when its
// neighbours looked at them already: whether a name is missing, a regular file or something else.
// A folder's names answer from here only while the folder holds the stamp they were learnt under (its
// device, inode, size, modification and change times, taken by one look at the folder in each run),
// and only once that stamp was older than kSettledNanoseconds when taken: a file system stamps times
// in ticks (up to two seconds on some), so a change made within the tick of an earlier one leaves the
// folder's stamp as it was. Creating, removing, renaming or replacing a name changes its folder's
// stamp, and so does a change of the folder's rights; a symbolic link can point elsewhere without
// that, so a name that is one is never kept. A file's content (its size, time and anchors) is not
// kept here: a link into a file's anchors still looks at the file. The least recently used folders go
// first once the names kept pass kFolderLooksBytes.
class FolderLooks {
 public:
  enum class Kind : uint8_t { Missing, File, Other };
  struct Stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Folder;
  // A run's view of a folder: its record, when the names kept in it may answer.
  using Seen = std::shared_ptr<Folder>;

  // The record of a folder (an encoded path ending in '/') whose stamp was just taken at `now`
  // (nanoseconds of the real-time clock); null when its names cannot answer this run.
  Seen folder(const QByteArray& path, const Stamp& stamp, int64_t now) {
    const bool settled = now - std::max(stamp.modified, stamp.changed) >= settledNanoseconds();
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(path);
    if (it != folders_.end() && (!settled || !(it->second->stamp == stamp))) {
      dropLocked(it);
      it = folders_.end();
    }
    if (!settled) return nullptr;
    if (it == folders_.end()) {
      auto made = std::make_shared<Folder>();
      made->path = path;
      made->stamp = stamp;
      made->bytes = kFolderBytes + static_cast<size_t>(path.size());
      bytes_ += made->bytes;
      lru_.push_front(made);
      made->lru = lru_.begin();
      it = folders_.emplace(path, std::move(made)).first;
      trimLocked(it->second.get());
    } else {
      lru_.splice(lru_.begin(), lru_, it->second->lru);
    }
    return it->second;
  }

  std::optional<Kind> find(const Seen& folder, const QByteArray& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = folder->names.find(name);
    if (it == folder->names.end()) return std::nullopt;
    return it->second;
  }

  // Keeps what a look found of a name in a folder since its record was given out.
  void keep(const Seen& folder, const QByteArray& name, Kind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!folder->kept) return;  // pushed out or replaced meanwhile
    if (!folder->names.emplace(name, kind).second) return;
    const size_t bytes = kNameBytes + static_cast<size_t>(name.size());
    folder->bytes += bytes;
    bytes_ += bytes;
    trimLocked(folder.get());
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!folders_.empty()) dropLocked(folders_.begin());
  }

  // How old a folder's stamp must be for its names to answer; tests shorten it to 0.
  static int64_t settledNanoseconds() { return settled_.load(std::memory_order_relaxed); }
  static void setSettledNanoseconds(int64_t value) { settled_.store(value, std::memory_order_relaxed); }

  struct Folder {
    QByteArray path;
    Stamp stamp;
    std::unordered_map<QByteArray, Kind> names;
    size_t bytes = 0;
    bool kept = true;  // still in the cache
    std::list<std::shared_ptr<Folder>>::iterator lru;
  };

 private:
  static constexpr size_t kFolderLooksBytes = 4 * 1024 * 1024;
  static constexpr size_t kFolderBytes = 160;  // a record and its places in the table and the list
  static constexpr size_t kNameBytes = 64;     // a name's node in its folder's table, beside its letters
  static inline std::atomic<int64_t> settled_{3'000'000'000};

  void dropLocked(std::unordered_map<QByteArray, std::shared_ptr<Folder>>::iterator it) {
    Folder& f = *it->second;
    f.kept = false;
    bytes_ -= f.bytes;
    lru_.erase(f.lru);
    folders_.erase(it);
  }

  // Pushes out the least recently used folders but `keep` while the names kept pass the budget; a
  // folder that passes it alone keeps no more names.
  void trimLocked(Folder* keep) {
    while (bytes_ > kFolderLooksBytes && lru_.size() > 1 && lru_.back().get() != keep) dropLocked(folders_.find(lru_.back()->path));
    if (bytes_ > kFolderLooksBytes) dropLocked(folders_.find(keep->path));
  }

  std::mutex mutex_;
  std::unordered_map<QByteArray, std::shared_ptr<Folder>> folders_;
  std::list<std::shared_ptr<Folder>> lru_;  // most recently used first
  size_t bytes_ = 0;
};

FolderLooks& folderLooks() {
  static FolderLooks* looks = new FolderLooks;  // outlives every engine thread
  return *looks;
}

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
         scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool hasDotSegment(const QString& folder) {
  return folder.contains(QLatin1String("/./")) || folder.contains(QLatin1String("/../"));
}

// plainRelativePath, told whether the folder has a "." or ".." segment.
QString joinPlainPath(const QString& folder, bool folderDots, std::u16string_view reference) {
  const bool plain = !reference.empty() && reference.front() != u'/' && std::all_of(reference.begin(), reference.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' ||
           c == u'.' || c == u'/';
  });
  if (!plain || !folder.startsWith(QLatin1Char('/')) || !folder.endsWith(QLatin1Char('/'))) return {};
  // Most references name no "." or ".." segment, nor does the folder: the path is the two joined.
  // Most of the others only climb first ("../x.html"): the path is the two joined, less a segment
  // of the folder per climb.
  const auto isDotSegment = [&](size_t start, size_t end) {
    return (end - start == 1 && reference[start] == u'.') || (end - start == 2 && reference[start] == u'.' && reference[start + 1] == u'.');
  };
  // Whether a "." or ".." segment is among the reference's from `from` on.
  const auto dotsFrom = [&](size_t from) {
    for (size_t start = from; start <= reference.size();) {
      const size_t slash = std::min(reference.find(u'/', start), reference.size());
      if (isDotSegment(start, slash)) return true;
      start = slash + 1;
    }
    return false;
  };
  const auto joined = [&](qsizetype folderLength, size_t from) {
    const QStringView rest(reference.data() + from, static_cast<qsizetype>(reference.size() - from));
    QString path;
    path.reserve(folderLength + rest.size());
    path.append(QStringView(folder).left(folderLength)).append(rest);
    return path;
  };
  if (folderDots) {
    // Resolved segment by segment below.
  } else if (!reference.starts_with(u"../")) {
    if (!dotsFrom(0)) return joined(folder.size(), 0);
  } else {
    // Climbing no higher than the folder's root, and no "." or ".." segment after the climbs.
    size_t from = 0;
    size_t up = 0;
    for (; from + 3 < reference.size() && reference.substr(from, 3) == u"../"; from += 3) ++up;
    qsizetype end = folder.size() - 1;  // the folder's final '/'
    size_t climbed = 0;
    for (; climbed < up && end > 0; ++climbed) end = folder.lastIndexOf(QLatin1Char('/'), end - 1);
    if (climbed == up && !dotsFrom(from)) return joined(end + 1, from);
  }
  // Else the segments after the first "/", "." and ".." removed; a last "." or ".." leaves the path
  // ending in "/".
  const std::u16string merged =
      std::u16string(reinterpret_cast<const char16_t*>(folder.utf16()) + 1, static_cast<size_t>(folder.size()) - 1) +
      std::u16string(reference);
  std::vector<std::u16string_view> kept;
  const std::u16string_view all(merged);
  for (size_t start = 0;;) {
    const size_t slash = all.find(u'/', start);
    const std::u16string_view segment = all.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start);
    const bool last = slash == std::u16string_view::npos;
    if (segment == u"." || segment == u"..") {
      if (segment == u".." && !kept.empty()) kept.pop_back();
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  QString path;
  path.reserve(static_cast<qsizetype>(merged.size()) + 1);
  for (const std::u16string_view segment : kept) {
    path += QLatin1Char('/');
    path += QStringView(segment.data(), static_cast<qsizetype>(segment.size()));
  }
  return path.isEmpty() ? QStringLiteral("/") : path;
}

class LocalChecker {
 public:
  LocalChecker(const std::u16string& text, const DocumentPlace& place, const QUrl& base, const LookupTables& lookups,
               std::shared_ptr<const AnchorSet> ownAnchors)
      : t_(text), place_(place), base_(base), lookups_(lookups), own_(std::move(ownAnchors)) {
    // A base that is the very address of a local path (no host, query or fragment, nothing written
    // otherwise than that path gives it) lets plain references resolve by joining paths.
    if (base_.isLocalFile() && base_.host().isEmpty()) {
      const QString path = base_.toLocalFile();
      if (path.startsWith(QLatin1Char('/')) && QUrl::fromLocalFile(path) == base_) {
        baseFolder_ = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
        baseFolderDots_ = hasDotSegment(baseFolder_);
      }
    }
  }
  LocalChecker(const LocalChecker&) = delete;
  LocalChecker& operator=(const LocalChecker&) = delete;
  ~LocalChecker() {
    if (folderFd_ >= 0) ::close(folderFd_);
  }

  void check(Link& link) {
    if (link.flags & kLinkNoAddress) return;
    const std::u16string_view written = trimHtmlSpace(std::u16string_view(t_).substr(link.offset, link.end - link.offset));
    // Most links hold no character reference: their text is its own decoding.
    std::u16string decodedText;
    std::u16string_view decoded = written;
    if (!(link.flags & kLinkTakeUnchanged) && written.find(u'&') != std::u16string_view::npos) {
      decodedText = decodeCharacterReferences(written, true);
      decoded = decodedText;
    }
    if (!decoded.empty() && decoded.front() == u'#') {
      const Fragment fragment(decoded.substr(1));
      if (fragment.isEmpty() || fragment.in(*own_))
        mark(link, 2, QStringLiteral("OK"));
      else
        mark(link, 4, QStringLiteral("Anchor not found"));  // a warning, as for an anchor of another page
      return;
    }
    if (!place_.isFile() || decoded.empty()) return;
    // The address part is resolved once per run: a page names the same few files many times.
    const size_t hash = decoded.find(u'#');
    Target& target = targetOf(decoded.substr(0, hash));
    if (!target.local) return;
    if (!target.exists) {
      mark(link, 3, QStringLiteral("File not found"));
      return;
    }
    const Fragment fragment(hash == std::u16string_view::npos ? std::u16string_view() : decoded.substr(hash + 1));
    if (fragment.isEmpty() || !target.html) {
      mark(link, 2, QStringLiteral("OK"));
      return;
    }
    if (!target.anchors) target.anchors = anchorCache().lookup(target.path, stampOfTarget(target));
    if (fragment.in(*target.anchors))
      mark(link, 2, QStringLiteral("OK"));
    else
      mark(link, 4, QStringLiteral("Anchor not found"));
  }

 private:
  // A fragment as the anchor it names: percent-encoded UTF-8 decoded. Most are looked up as they are
  // written, without a copy; the others as the text made of them, which drops a byte-order mark at
  // the start (as every text the engine hands out does).
  class Fragment {
   public:
    explicit Fragment(std::u16string_view written) {
      const bool plain = written.find(u'%') == std::u16string_view::npos;
      if (plain && (written.empty() || (written.front() != 0xFEFF && written.front() != 0xFFFE))) {
        view_ = QStringView(written.data(), static_cast<qsizetype>(written.size()));
        return;
      }
      text_ = plain ? qs(written) : QUrl::fromPercentEncoding(qs(written).toUtf8());
      view_ = text_;
    }
    Fragment(const Fragment&) = delete;
    Fragment& operator=(const Fragment&) = delete;
    bool isEmpty() const { return view_.isEmpty(); }
    bool in(const AnchorSet& anchors) const { return anchors.contains(view_); }

   private:
    QString text_;
    QStringView view_;
  };

  static void mark(Link& link, int32_t status, const QString& text) {
    link.flags |= kLinkLocal;
    link.status = status;
    link.statusText = text;
  }

  // What a run needs to know of a link's address part (before "#"): whether it names a local file,
  // and that file's facts and anchors.
  struct Target {
    bool local = false;
    QString path;
    bool exists = false;
    bool isFile = false;
    bool html = false;  // a regular file named as an HTML file: its anchors count
    FileStamp stamp;  // of a regular file; size -1 until looked at (stampOfTarget)
    std::shared_ptr<const AnchorSet> anchors;  // asked for when a fragment needs them
  };

  Target& targetOf(std::u16string_view addressPart) {
    const auto it = targets_.find(addressPart);
    if (it != targets_.end()) return it->second;
    Target t;
    t.path = baseFolder_.isEmpty() ? QString() : joinPlainPath(baseFolder_, baseFolderDots_, addressPart);
    t.local = !t.path.isEmpty();
    if (!t.local && !namesOtherScheme(addressPart)) {
      const QString reference = qs(addressPart);
      std::optional<QUrl> mapped = resolveUnderMappedFolder(base_, reference, &lookups_, &rootFolder_);
      const QUrl url = mapped ? std::move(*mapped) : base_.resolved(QUrl(reference));
      t.local = url.isValid() && url.isLocalFile();
      if (t.local) t.path = url.toLocalFile();
    }
    if (t.local) {
      const Look look = lookAt(t.path);
      t.exists = look.exists;
      t.isFile = look.isFile;
      t.stamp = look.stamp;
      t.html = t.isFile && looksLikeHtmlFile(t.path);
    }
    return targets_.emplace(std::u16string(addressPart), std::move(t)).first->second;
  }

  // What one look at a file found (a link to a broken symbolic link names no file). Each address
  // part is looked at once per run (targetOf keeps its answer), and the document's own file is known
  // from the look it was read by. Two spellings of one path ("a.html", "./a.html") are looked at once
  // each: no page of the Python or PostgreSQL documentation has any, and a table of paths cost more
  // than the looks it spared. Whether a name is missing or a regular file comes from what earlier
  // runs learnt of its folder while the folder is unchanged (FolderLooks); a file's stamp then stays
  // unknown until its anchors are asked for (stampOfTarget).
  struct Look {
    bool exists = false;
    bool isFile = false;
    FileStamp stamp;  // of a regular file; size -1 while not looked at
  };
  Look lookAt(const QString& path) {
    if (place_.stamp.size >= 0 && !place_.readFromFile.isEmpty() && path == place_.readFromFile) return {true, true, place_.stamp};
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray name = slash < 0 ? QByteArray() : encoded.mid(slash + 1);
    // A name that is no plain entry of a folder ("sub/", "..") is looked at as it stands.
    FolderLooks::Seen folder;
    if (!name.isEmpty() && name != "." && name != "..") folder = seenFolder(encoded.left(slash + 1));
    if (folder) {
      if (const std::optional<FolderLooks::Kind> kind = folderLooks().find(folder, name))
        return {*kind != FolderLooks::Kind::Missing, *kind == FolderLooks::Kind::File, FileStamp{}};
    }
    Look look;
    struct stat st {};
    if (folder) {
      // The name itself first: a symbolic link is followed to its target, and never kept.
      const bool found = statFile(encoded, &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (!found && errno == ENOENT) {
        folderLooks().keep(folder, name, FolderLooks::Kind::Missing);
        return look;
      }
      if (found && !S_ISLNK(st.st_mode)) {
        look.exists = true;
        look.isFile = S_ISREG(st.st_mode);
        if (look.isFile) look.stamp = stampOf(st);
        folderLooks().keep(folder, name, look.isFile ? FolderLooks::Kind::File : FolderLooks::Kind::Other);
        return look;
      }
      if (!found) return look;
    }
    look.exists = statFile(encoded, &st, 0) == 0;
    look.isFile = look.exists && S_ISREG(st.st_mode);
    if (look.isFile) look.stamp = stampOf(st);
    return look;
  }

  // The stamp of a target found a regular file, looked at now when the folder's names answered.
  const FileStamp& stampOfTarget(Target& target) {
    if (target.stamp.size < 0) {
      struct stat st {};
      const QByteArray encoded = QFile::encodeName(target.path);
      if (statFile(encoded, &st, 0) == 0 && S_ISREG(st.st_mode)) target.stamp = stampOf(st);
    }
    return target.stamp;
  }

  // A folder looked at once per run: its record in FolderLooks when its names may answer.
  FolderLooks::Seen seenFolder(const QByteArray& folder) {
    const auto it = folders_.find(folder);
    if (it != folders_.end()) return it->second;
    FolderLooks::Seen seen;
    struct stat st {};
    timespec now {};
    if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::clock_gettime(CLOCK_REALTIME, &now) == 0) {
      const auto nanoseconds = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
      const FolderLooks::Stamp stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                                     nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
      seen = folderLooks().folder(folder, stamp, nanoseconds(now));
    }
    folders_.emplace(folder, seen);
    return seen;
  }

  // Looks at a file as stat does (lstat with AT_SYMLINK_NOFOLLOW); a file in the document's own folder
  // through that folder's descriptor, so that the system walks one name instead of the whole path for
  // each of them.
  int statFile(const QByteArray& encoded, struct stat* st, int flags) {
    if (!folderOpened_) {
      folderOpened_ = true;
      if (place_.url.isLocalFile()) {
        const QString file = place_.url.toLocalFile();
        folder_ = QFile::encodeName(file.left(file.lastIndexOf(QLatin1Char('/')) + 1));
        if (folder_.size() > 1) folderFd_ = ::open(folder_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
    }
    if (folderFd_ >= 0 && encoded.size() > folder_.size() && encoded.startsWith(folder_) && encoded.indexOf('/', folder_.size()) < 0)
      return ::fstatat(folderFd_, encoded.constData() + folder_.size(), st, flags);
    return ::fstatat(AT_FDCWD, encoded.constData(), st, flags);
  }

  const std::u16string& t_;
  const DocumentPlace& place_;
  QUrl base_;
  QString baseFolder_;  // of a base that is a local path, with its final "/"
  std::optional<QString> rootFolder_;  // the mapped folder that holds the base, once asked for
  bool baseFolderDots_ = false;
  const LookupTables& lookups_;
  std::shared_ptr<const AnchorSet> own_;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view v) const { return std::hash<std::u16string_view>{}(v); }
  };
  std::unordered_map<std::u16string, Target, TextHash, std::equal_to<>> targets_;
  bool folderOpened_ = false;
  QByteArray folder_;  // the document's folder with its final "/"
  int folderFd_ = -1;
  std::unordered_map<QByteArray, FolderLooks::Seen> folders_;  // looked at in this run
};

// The whole of a regular file through one descriptor, about `size` bytes long. Opened without
// waiting, so that a file swapped for a pipe since it was looked at cannot hold the run.
bool readRegularFile(const QString& path, qint64 size, QByteArray* bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  qsizetype used = 0;
  if (ok) bytes->resize(std::max<qint64>(size, st.st_size) + 1);
  while (ok) {
    if (used == bytes->size()) bytes->resize(bytes->size() * 2);
    const ssize_t n = ::read(fd, bytes->data() + used, static_cast<size_t>(bytes->size() - used));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    used += n;
    // A short read at or past the size the file had when it was opened is its end (see files.cpp).
    if (st.st_size > 0 && used < bytes->size() && used >= st.st_size) break;
  }
  ::close(fd);
  bytes->resize(ok ? used : 0);
  return ok;
}

AnchorSet AnchorCache::readAnchors(const QString& path, qint64 size) {
  // One buffer per thread serves every file it reads for anchors: a page that links hundreds of files
  // (an index) reads them into memory already in place instead of fresh pages for each. A buffer
  // grown past a few megabytes for one large file is not kept.
  constexpr qsizetype kKeptBufferBytes = 8 * 1024 * 1024;
  thread_local QByteArray buffer;
  if (size > kMaxAnchorFileBytes || !readRegularFile(path, size, &buffer)) return {};
  AnchorSet anchors = anchorsOfFileBytes(buffer);
  if (buffer.capacity() > kKeptBufferBytes) buffer = QByteArray();
  return anchors;
}

bool hasNoAddress(std::u16string_view text) {
  text = trimHtmlSpace(text);
  const auto startsWith = [&](std::u16string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() && equalsIgnoringAsciiCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
  };
  return text.empty() || startsWith(u"data:") || startsWith(u"about:");
}

}  // namespace

QString plainRelativePath(const QString& folder, std::u16string_view reference) {
  return joinPlainPath(folder, hasDotSegment(folder), reference);
}


void collectLinks(const SourceText& source, const ScanResult& scan, const DocumentPlace& place,
                  const LookupTables& lookups, ResultData& out, const LinkSpans& from) {
  const std::u16string& t = source.text();
  std::vector<Link> links;
  if (from.source == LinkSource::Html) {
    collectFromTags(source, scan, links);
  } else if (from.source == LinkSource::StyleSheet) {
    Collector(source, links).addCss(0, t.size(), QStringLiteral("url"), QStringLiteral("@import"));
  } else if (from.source == LinkSource::List) {
    Collector c(source, links);
    for (const auto& [start, end] : from.listed) c.add(start, end, QStringLiteral("list"), 0);
  }

  // Title, meta description and base address: the first of each.
  std::optional<QString> title, description, baseHref;
  for (const RawTextSpan& span : scan.rawTexts) {
    if (sameName(span.element, u"title")) {
      title = qs(decodeCharacterReferences(std::u16string_view(t).substr(span.start, span.end - span.start), false));
      break;
    }
  }
  for (const ScannedTag& tag : scan.tags) {
    // Both names have four units: most tags are passed over by their length.
    if (tag.kind != ScannedTag::Kind::Start || tag.name.size() != 4) continue;
    if (!description && sameName(tag.name, u"meta")) {
      const ScannedAttribute* name = tag.attribute(u"name");
      const ScannedAttribute* content = tag.attribute(u"content");
      if (name && content && equalsIgnoringAsciiCase(trimHtmlSpace(name->value(t)), u"description"))
        description = qs(decodeCharacterReferences(content->value(t), true));
    }
    if (!baseHref && sameName(tag.name, u"base"))
      if (const ScannedAttribute* href = tag.attribute(u"href")) baseHref = qs(href->value(t));
  }

  QUrl base = place.url;
  if (baseHref) {
    const QUrl written(qs(decodeCharacterReferences(trimHtmlSpace(baseHref->toStdU16String()), true)));
    base = base.isEmpty() ? written : base.resolved(written);
  }
  auto own = std::make_shared<const AnchorSet>(anchorsOf(t, scan));
  if (!place.readFromFile.isEmpty() && place.stamp.size >= 0 && !scan.stoppedAtLimit && !source.hasPhp())
    anchorCache().keep(place.stamp, own);
  // A page fetched from the web keeps its anchors for the links to it (a page cut short by the
  // scan's limit does not: an anchor past the cut would read as missing).
  if (isWebUrl(place.url) && !scan.stoppedAtLimit) webAnchorCache().keep(WebAnchorCache::keyOf(place.url), own);
  LocalChecker checker(t, place, base, lookups, std::move(own));
  for (Link& l : links) {
    if (hasNoAddress(std::u16string_view(t).substr(l.offset, l.end - l.offset))) l.flags |= kLinkNoAddress;
    checker.check(l);
  }

  NamedArray texts{QStringLiteral("links"), true, {}, {}};
  NamedArray types{QStringLiteral("linkstypes"), true, {}, {}};
  NamedArray chars{QStringLiteral("links_char"), false, {}, {}};
  NamedArray lines{QStringLiteral("links_line"), false, {}, {}};
  NamedArray comments{QStringLiteral("linkscomments"), true, {}, {}};
  NamedArray flags{QStringLiteral("links_flags"), false, {}, {}};
  NamedArray statuses{QStringLiteral("links_statusint_loc"), false, {}, {}};
  NamedArray statusTexts{QStringLiteral("links_statusstring_loc"), true, {}, {}};
  NamedArray expected{QStringLiteral("links_expmediatype"), true, {}, {}};
  for (NamedArray* array : {&texts, &types, &comments, &statusTexts, &expected}) array->texts.reserve(links.size());
  for (NamedArray* array : {&chars, &lines, &flags, &statuses}) array->integers.reserve(links.size());
  int32_t line = 0;  // the links are in text order: their lines are found in one walk
  for (const Link& l : links) {
    texts.texts.push_back(qs(std::u16string_view(t).substr(l.offset, l.end - l.offset)));
    types.texts.push_back(l.type);
    const auto [lineNumber, column] = source.positionAfter(l.offset, line);
    chars.integers.push_back(column);
    lines.integers.push_back(lineNumber);
    comments.texts.push_back(l.comment);
    flags.integers.push_back(l.flags);
    statuses.integers.push_back(l.status);
    statusTexts.texts.push_back(l.statusText);
    expected.texts.push_back(l.expectedType);
  }
  for (NamedArray* array : {&texts, &types, &chars, &lines, &comments, &flags, &statuses, &statusTexts, &expected})
    out.arrays.push_back(std::move(*array));
  if (baseHref) out.addTextArray(QStringLiteral("basehref")).texts.push_back(*baseHref);
  if (title) out.addTextArray(QStringLiteral("documenttitletext")).texts.push_back(*title);
  if (description) out.addTextArray(QStringLiteral("metadesctext")).texts.push_back(*description);
}

void AnchorSet::insert(QStringView anchor) {
  const size_t from = letters_.size();
  letters_.append(reinterpret_cast<const char16_t*>(anchor.utf16()), static_cast<size_t>(anchor.size()));
  keepTail(from);
}

void AnchorSet::insertAscii(std::string_view anchor) {
  const size_t from = letters_.size();
  letters_.append(anchor.begin(), anchor.end());
  keepTail(from);
}

void AnchorSet::keepTail(size_t from) {
  if (letters_.size() >= kEmpty) throw std::bad_alloc();  // places are kept in 32 bits
  const size_t size = letters_.size() - from;
  const auto hash = static_cast<uint32_t>(qHash(QStringView(letters_.data() + from, static_cast<qsizetype>(size))));
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  for (size_t k = hash & mask;; k = (k + 1) & mask) {
    Slot& s = slots_[k];
    if (s.at == kEmpty) {
      s = {hash, static_cast<uint32_t>(from), static_cast<uint32_t>(size)};
      ++count_;
      return;
    }
    if (s.hash == hash && s.size == size && (size == 0 || std::memcmp(letters_.data() + s.at, letters_.data() + from, 2 * size) == 0)) {
      letters_.resize(from);
      return;
    }
  }
}

void AnchorSet::grow() {
  std::vector<Slot> old(std::max<size_t>(16, 2 * slots_.size()));
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.at == kEmpty) continue;
    size_t k = s.hash & mask;
    while (slots_[k].at != kEmpty) k = (k + 1) & mask;
    slots_[k] = s;
  }
}

bool AnchorSet::contains(QStringView anchor) const {
  if (slots_.empty()) return false;
  const auto hash = static_cast<uint32_t>(qHash(anchor));
  const auto size = static_cast<size_t>(anchor.size());
  const size_t mask = slots_.size() - 1;
  for (size_t k = hash & mask;; k = (k + 1) & mask) {
    const Slot& s = slots_[k];
    if (s.at == kEmpty) return false;
    if (s.hash == hash && s.size == size && (size == 0 || std::memcmp(letters_.data() + s.at, anchor.utf16(), 2 * size) == 0)) return true;
  }
}

bool AnchorSet::operator==(const AnchorSet& other) const {
  if (count_ != other.count_) return false;
  bool same = true;
  forEach([&](QStringView a) { same = same && other.contains(a); });
  return same;
}

AnchorSet anchorsOfText(const std::u16string& text) {
  AnchorSet anchors;
  scanHtmlTags(text, kMaxElements, [&](const ScannedTag& tag) { addAnchors(text, tag, anchors); });
  return anchors;
}

AnchorSet anchorsOfFileBytes(const QByteArray& bytes) {
  std::string_view body(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (isWellFormedUtf8(body) && readsAsUtf8(bytes)) {
    AnchorSet anchors;
    addAnchorsOfUtf8(body, anchors);
    return anchors;
  }
  return anchorsOfText(decodeBytes(bytes, -1, {}).text);
}

bool htmlFileHasAnchor(const QString& path, const QString& fragment) {
  if (!looksLikeHtmlFile(path)) return true;
  // The link checker's file addresses share the anchors kept for the validations' local links.
  return anchorCache().lookup(path, stampOfFile(path))->contains(fragment);
}

void clearAnchorCache() {
  anchorCache().clear();
  webAnchorCache().clear();
  clearFolderLooks();
}

void clearFolderLooks() { folderLooks().clear(); }

void setFolderSettledMilliseconds(int32_t milliseconds) { FolderLooks::setSettledNanoseconds(int64_t{milliseconds} * 1'000'000); }

std::optional<bool> webPageHasAnchor(const QString& address) {
  const QString trimmed = address.trimmed();
  if (!trimmed.contains(QLatin1Char('#'))) return std::nullopt;
  const QUrl url(trimmed);
  if (!url.isValid() || !isWebUrl(url)) return std::nullopt;
  const QString fragment = url.fragment(QUrl::FullyDecoded);
  if (fragment.isEmpty()) return std::nullopt;
  const std::shared_ptr<const AnchorSet> anchors = webAnchorCache().find(WebAnchorCache::keyOf(url));
  if (!anchors) return std::nullopt;
  return anchors->contains(fragment);
}

FileStamp stampOf(const struct stat& st) {
  return {static_cast<qint64>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

FileStamp stampOfFile(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return stampOf(st);
}

bool resolveLinkAddress(const QString& base, const QString& link, const LookupTables* lookups, QString* absolute,
                        QString* error) {
  const QUrl reference(link.trimmed());
  if (!reference.isValid() && !link.trimmed().isEmpty()) {  // an empty text names the base itself
    *error = QStringLiteral("Invalid address");
    return false;
  }
  QUrl result = reference;
  if (reference.isRelative()) {
    const QString trimmedBase = base.trimmed();
    const QUrl baseUrl = trimmedBase.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(trimmedBase) : QUrl(trimmedBase);
    if (trimmedBase.isEmpty() || !baseUrl.isValid() || baseUrl.isRelative()) {
      *error = QStringLiteral("No base address to resolve a relative link against");
      return false;
    }
    result = resolveUnderMappedFolder(baseUrl, link.trimmed(), lookups).value_or(baseUrl.resolved(reference));
  }
  if (!result.isValid()) {
    *error = QStringLiteral("Invalid address");
    return false;
  }
  *absolute = result.toString(QUrl::FullyEncoded);
  return true;
}

}  // namespace qelengine
