#include "textdecode.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace qelengine {

namespace {

const char* codePageName(int32_t codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 20127: return "US-ASCII";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 874: return "windows-874";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 866: return "IBM866";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 54936: return "GB18030";
    case 949: return "EUC-KR";
    case 950: return "Big5";
    case 51932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    default: return nullptr;
  }
}

// Sixty-four bytes looked at together: which are not ASCII, which equal a byte (as bits, byte k of
// the block is bit k), whether any does, and all of them widened to units. With SSE2 the bytes are
// four registers, asked with a compare and a mask each (a whole question about all four, one mask).
class Bytes64 {
 public:
#ifdef __SSE2__
  explicit Bytes64(const unsigned char* b) {
    for (int k = 0; k < 4; ++k) v_[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
  }
  uint64_t high() const { return join(v_[0], v_[1], v_[2], v_[3]); }
  uint64_t equalTo(unsigned char c) const {
    const __m128i w = _mm_set1_epi8(static_cast<char>(c));
    return join(_mm_cmpeq_epi8(v_[0], w), _mm_cmpeq_epi8(v_[1], w), _mm_cmpeq_epi8(v_[2], w), _mm_cmpeq_epi8(v_[3], w));
  }
  bool anyEqualTo(unsigned char c, unsigned char d) const {
    const __m128i w = _mm_set1_epi8(static_cast<char>(c));
    const __m128i x = _mm_set1_epi8(static_cast<char>(d));
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(v_[k], w), _mm_cmpeq_epi8(v_[k], x)));
    return _mm_movemask_epi8(any) != 0;
  }
  bool anyEqualTo(unsigned char c) const { return anyEqualTo(c, c); }
  void widenTo(char16_t* o) const {
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * k), _mm_unpacklo_epi8(v_[k], zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * k + 8), _mm_unpackhi_epi8(v_[k], zero));
    }
  }

 private:
  static uint64_t join(__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << 48;
  }
  __m128i v_[4];
#else
  explicit Bytes64(const unsigned char* b) : b_(b) {}
  uint64_t high() const {
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= uint64_t(b_[k] >= 0x80) << k;
    return mask;
  }
  uint64_t equalTo(unsigned char c) const {
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= uint64_t(b_[k] == c) << k;
    return mask;
  }
  bool anyEqualTo(unsigned char c, unsigned char d) const { return (equalTo(c) | equalTo(d)) != 0; }
  bool anyEqualTo(unsigned char c) const { return equalTo(c) != 0; }
  void widenTo(char16_t* o) const {
    for (int k = 0; k < 64; ++k) o[k] = b_[k];
  }

 private:
  const unsigned char* b_;
#endif
};

// UTF-8 to UTF-16 with one U+FFFD for each maximal bad sequence (as the WHATWG decoder does);
// `firstBad` is the byte offset of the first bad sequence, or npos.
// Writes the units to `out`, which has room for one unit per byte, and answers how many it wrote.
// `kIndexed`: `index` (a fresh one) gets what TextIndex::add would find in the units written, found
// from the bytes in the same pass: a changing unit (NUL, CR, or a surrogate, which only a four-byte
// sequence makes: a bad byte's U+FFFD is not one), a '?' after a '<', the offsets after the LFs, and
// the count of '<' and '=' (given only when nothing changes).
// Once a changing unit is found the text will not be taken whole, so nothing more is tracked.
template <bool kIndexed>
size_t decodeUtf8Into(const char* data, size_t size, char16_t* out, size_t* firstBad, TextIndex* index) {
  const auto* b = reinterpret_cast<const unsigned char*>(data);
  char16_t* o = out;
  *firstBad = std::string::npos;
  bool tracking = kIndexed;  // no changing unit yet
  bool changing = false;
  bool questions = false;
  bool ltBefore = false;  // the last unit written is '<'
  size_t lts = 0;
  size_t equals = 0;
  const auto noteAscii = [&](char16_t c, size_t at) {
    if (c == 0 || c == u'\r') {
      changing = true;
      tracking = false;
      return;
    }
    if (c == u'\n') index->lineStarts.push_back(static_cast<uint32_t>(at + 1));
    questions |= c == u'?' && ltBefore;
    ltBefore = c == u'<';
    lts += ltBefore;
    equals += c == u'=';
  };
  size_t i = 0;
  while (i < size) {
    // Sixty-four bytes at a time from an ASCII byte: all of them widened, the ASCII ones before the
    // first other byte kept. There is room: no more units were written than bytes were read.
    while (i + 64 <= size && b[i] < 0x80) {
      const Bytes64 block(b + i);
      block.widenTo(o);
      const uint64_t high = block.high();
      const auto ascii = high ? static_cast<uint32_t>(__builtin_ctzll(high)) : 64;
      if (kIndexed && tracking) {
        // NUL, CR, '<' and '?' are ASCII, and an ASCII byte is always its own unit, next to the units
        // of ASCII neighbours: what the block holds of them, the text holds, after its first byte that
        // is not ASCII too. Only the line starts need the offsets of the units kept.
        if (block.anyEqualTo(0, '\r')) {
          changing = true;
          tracking = false;
        } else {
          const uint64_t kept = high ? (high & -high) - 1 : ~uint64_t{0};
          const uint64_t ltMask = block.equalTo('<');
          lts += static_cast<size_t>(__builtin_popcountll(ltMask & kept));
          equals += static_cast<size_t>(__builtin_popcountll(block.equalTo('=') & kept));
          // '?' is rare in a page: the '<' before one are looked for only when there is one.
          if (block.anyEqualTo('?')) questions |= (((ltMask << 1) | uint64_t{ltBefore}) & block.equalTo('?')) != 0;
          ltBefore = b[i + ascii - 1] == '<';
          const auto at = static_cast<uint32_t>(o - out) + 1;
          for (uint64_t mask = block.equalTo('\n') & kept; mask != 0; mask &= mask - 1)
            index->lineStarts.push_back(at + static_cast<uint32_t>(__builtin_ctzll(mask)));
        }
      }
      o += ascii;
      i += ascii;
      if (high) break;
    }
    while (i < size && b[i] < 0x80) {
      if (kIndexed && tracking) noteAscii(b[i], static_cast<size_t>(o - out));
      *o++ = b[i++];
    }
    if (i >= size) break;
    ltBefore = false;  // whatever the bytes make is not '<'
    const unsigned char c = b[i];
    int need = 0;
    char32_t cp = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
      if (c == 0xE0) lower = 0xA0;
      if (c == 0xED) upper = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) lower = 0x90;
      if (c == 0xF4) upper = 0x8F;
    }
    size_t k = i + 1;
    bool good = need > 0;
    for (int n = 0; good && n < need; ++n, ++k) {
      if (k >= size || b[k] < lower || b[k] > upper) {
        good = false;
        break;
      }
      cp = (cp << 6) | (b[k] & 0x3F);
      lower = 0x80;
      upper = 0xBF;
    }
    if (!good) {
      if (*firstBad == std::string::npos) *firstBad = i;
      *o++ = 0xFFFD;
      i = std::max(k, i + 1);
      continue;
    }
    if (cp >= 0x10000) {
      *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      changing = true;
      tracking = false;
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i = k;
  }
  if (kIndexed) {
    index->changing = changing;
    index->questionAfterLt = questions;
    if (!changing) index->counted = TagsAndEquals{lts, equals};
  }
  return static_cast<size_t>(o - out);
}

std::u16string decodeUtf8(const char* data, size_t size, size_t* firstBad, TextIndex* index = nullptr) {
  std::u16string out;
  out.resize(size);  // never more units than bytes
  out.resize(index ? decodeUtf8Into<true>(data, size, out.data(), firstBad, index)
                   : decodeUtf8Into<false>(data, size, out.data(), firstBad, nullptr));
  // Room was made for one unit per byte: a text of many multi-byte characters would hold up to three
  // times its size through the run, and after it as the job's source lines.
  if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
  return out;
}

bool isUtf8Name(const QByteArray& name) {
  const QByteArray n = name.trimmed().toLower();
  return n == "utf-8" || n == "utf8";
}

// Reads bytes declared as UTF-8; a bad sequence is noted with its line and column.
void readDeclaredUtf8(const char* data, size_t size, DecodedText& out, bool withIndex) {
  size_t firstBad = std::string::npos;
  if (withIndex) out.index.emplace();
  out.text = decodeUtf8(data, size, &firstBad, withIndex ? &*out.index : nullptr);
  if (firstBad == std::string::npos) return;
  // The prefix before the bad byte is valid, so its UTF-16 length is where the U+FFFD stands.
  size_t prefixUnits = 0;
  for (size_t k = 0; k < firstBad; ++k) {
    const unsigned char c = static_cast<unsigned char>(data[k]);
    if ((c & 0xC0) != 0x80) prefixUnits += c >= 0xF0 ? 2 : 1;
  }
  int32_t line = 1;
  size_t lineStart = 0;
  for (size_t k = 0; k < prefixUnits; ++k) {
    const char16_t c = out.text[k];
    if (c != u'\r' && c != u'\n') continue;
    if (c == u'\r' && k + 1 < prefixUnits && out.text[k + 1] == u'\n') ++k;
    ++line;
    lineStart = k + 1;
  }
  out.badLine = line;
  out.badColumn = static_cast<int32_t>(prefixUnits - lineStart) + 1;
  out.badByte = static_cast<uint8_t>(data[firstBad]);
}

std::optional<std::u16string> decodeWith(const QByteArray& bytes, const QByteArray& name, bool strict) {
  QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  const QString text = decoder.decode(bytes);
  if (strict && decoder.hasError()) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isCharsetNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' ||
         c == '-';
}

// Whether `text` holds `word` (lower-case ASCII letters and '?') at `at`, its letters in either case.
bool holdsWordAt(std::string_view text, size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    const char c = text[at + k];
    if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != word[k]) return false;
  }
  return true;
}

}  // namespace

QByteArray declaredCharset(const QByteArray& bytes) {
  // The first '<' that opens "<meta" or "<?xml" and, before the '>' that ends it, holds "charset" or
  // "encoding", spaces, '=', spaces and a quote (optional after charset) before the name: the
  // first such word that is followed so names the charset.
  const std::string_view head(bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), kCharsetHeadBytes)));
  for (size_t open = head.find('<'); open != std::string_view::npos; open = head.find('<', open + 1)) {
    const bool meta = holdsWordAt(head, open + 1, "meta");
    if (!meta && !holdsWordAt(head, open + 1, "?xml")) continue;
    const std::string_view word = meta ? "charset" : "encoding";
    const size_t end = std::min(head.find('>', open + 5), head.size());
    for (size_t at = open + 5; at + word.size() <= end; ++at) {
      if (!holdsWordAt(head, at, word)) continue;
      size_t k = at + word.size();
      while (k < head.size() && isAsciiSpace(head[k])) ++k;
      if (k == head.size() || head[k] != '=') continue;
      for (++k; k < head.size() && isAsciiSpace(head[k]);) ++k;
      const bool quoted = k < head.size() && (head[k] == '"' || head[k] == '\'');
      if (!quoted && !meta) continue;
      k += quoted;
      size_t name = 0;
      while (name < 40 && k + name < head.size() && isCharsetNameByte(head[k + name])) ++name;
      if (name > 0) return QByteArray(head.data() + k, static_cast<qsizetype>(name));
    }
  }
  return QByteArray();
}

DecodedText decodeBytes(const QByteArray& bytes, int32_t codePage, const QByteArray& charset, bool withIndex) {
  DecodedText out;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    out.bomKind = 1;
    out.encoding = "UTF-8";
    readDeclaredUtf8(bytes.constData() + 3, static_cast<size_t>(bytes.size()) - 3, out, withIndex);
    if (out.badLine == 0) out.utf8From = 3;
    return out;
  }
  if (bytes.startsWith("\xFE\xFF")) {
    out.bomKind = 2;
    out.encoding = "UTF-16BE";
    out.text = decodeWith(bytes.mid(2), "UTF-16BE", false).value_or(std::u16string());
    return out;
  }
  if (bytes.startsWith("\xFF\xFE")) {
    out.bomKind = 4;
    out.encoding = "UTF-16LE";
    out.text = decodeWith(bytes.mid(2), "UTF-16LE", false).value_or(std::u16string());
    return out;
  }
  if (codePage == 65001) {
    readDeclaredUtf8(bytes.constData(), static_cast<size_t>(bytes.size()), out, withIndex);
    if (out.badLine == 0) out.utf8From = 0;
    return out;
  }
  if (codePage >= 0) {
    if (const char* name = codePageName(codePage)) {
      if (auto text = decodeWith(bytes, name, false)) {
        out.text = std::move(*text);
        out.encoding = name;
        return out;
      }
    }
    out.ok = false;
  }
  for (const QByteArray& name : {charset.trimmed(), declaredCharset(bytes)}) {
    if (name.isEmpty()) continue;
    if (isUtf8Name(name)) {
      out.encoding = "UTF-8";
      readDeclaredUtf8(bytes.constData(), static_cast<size_t>(bytes.size()), out, withIndex);
      if (out.badLine == 0) out.utf8From = 0;
      return out;
    }
    if (auto text = decodeWith(bytes, name, false)) {
      out.text = std::move(*text);
      out.encoding = name;
      return out;
    }
  }
  size_t firstBad = std::string::npos;
  TextIndex index;
  std::u16string asUtf8 = decodeUtf8(bytes.constData(), static_cast<size_t>(bytes.size()), &firstBad, withIndex ? &index : nullptr);
  if (firstBad == std::string::npos) {
    out.text = std::move(asUtf8);
    if (withIndex) out.index = std::move(index);
    out.encoding = "UTF-8";
    out.utf8From = 0;
    return out;
  }
  asUtf8 = std::u16string();
  if (auto text = decodeWith(bytes, "windows-1252", false)) {
    out.text = std::move(*text);
    out.encoding = "windows-1252";
  } else {
    out.encoding = "ISO-8859-1";
    const QString latin1 = QString::fromLatin1(bytes);
    out.text.assign(reinterpret_cast<const char16_t*>(latin1.utf16()), static_cast<size_t>(latin1.size()));
  }
  return out;
}

std::vector<std::u16string_view> lineViews(const std::u16string& text) {
  std::vector<std::u16string_view> lines;
  const std::u16string_view t(text);
  // Counted first: grown by doubling, the list of a text of many short lines would hold twice its room.
  size_t count = 1;
  for (size_t k = 0; k < t.size(); ++k) count += t[k] == u'\n' || (t[k] == u'\r' && (k + 1 == t.size() || t[k + 1] != u'\n'));
  lines.reserve(count);
  size_t start = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k] != u'\r' && t[k] != u'\n') continue;
    lines.push_back(t.substr(start, k - start));
    if (t[k] == u'\r' && k + 1 < t.size() && t[k + 1] == u'\n') ++k;
    start = k + 1;
  }
  lines.push_back(t.substr(start));
  return lines;
}

std::vector<std::u16string> splitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  for (std::u16string_view l : lineViews(text)) lines.emplace_back(l);
  return lines;
}

}  // namespace qelengine
