#include "textdecode.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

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

std::optional<std::u16string> decodeWith(const QByteArray& bytes, const QByteArray& name, bool strict) {
  QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  const QString text = decoder.decode(bytes);
  if (strict && decoder.hasError()) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// A charset declared by a meta element or an XML declaration near the start of the bytes.
QByteArray declaredCharset(const QByteArray& bytes) {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?:<meta[^>]*?charset\s*=\s*["']?|<\?xml[^>]*?encoding\s*=\s*["'])([A-Za-z0-9._:-]{1,40}))"),
      QRegularExpression::CaseInsensitiveOption);
  const QString head = QString::fromLatin1(bytes.left(4096));
  const QRegularExpressionMatch m = pattern.match(head);
  return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

}  // namespace

DecodedText decodeBytes(const QByteArray& bytes, int32_t codePage, const QByteArray& charset) {
  DecodedText out;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    out.bomKind = 1;
    out.encoding = "UTF-8";
    out.text = decodeWith(bytes.mid(3), "UTF-8", false).value_or(std::u16string());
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
    // A document that claims UTF-8 but is not stays readable through the fallback below.
    if (auto text = decodeWith(bytes, name, name.compare("utf-8", Qt::CaseInsensitive) == 0)) {
      out.text = std::move(*text);
      out.encoding = name;
      return out;
    }
  }
  if (auto text = decodeWith(bytes, "UTF-8", true)) {
    out.text = std::move(*text);
    out.encoding = "UTF-8";
    return out;
  }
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

std::vector<std::u16string> splitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != u'\r' && text[k] != u'\n') continue;
    lines.emplace_back(text, start, k - start);
    if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ++k;
    start = k + 1;
  }
  lines.emplace_back(text, start, text.size() - start);
  return lines;
}

}  // namespace qelengine
