#include "document/downloaddecode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/enginecalls.h"
#include "core/codepages.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "qelvalidator.h"

namespace {

constexpr int kNoCodePage = -1;
constexpr size_t kDetectionWindow = 1024;

// UTF-16 units read from bytes (little- or big-endian), as many as whole pairs allow.
std::u16string unitsFromBytes(const unsigned char* bytes, size_t count, bool bigEndian) {
  std::u16string units(count / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const unsigned lo = bytes[2 * i + (bigEndian ? 1 : 0)];
    const unsigned hi = bytes[2 * i + (bigEndian ? 0 : 1)];
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return units;
}

// Whether one of the first 1024 units, read little-endian from the very start, is a space.
bool spaceInFirstUnits(const unsigned char* bytes, size_t count) {
  const size_t units = std::min<size_t>(count / 2, 1024);
  for (size_t i = 0; i < units; ++i)
    if (bytes[2 * i] == 0x20 && bytes[2 * i + 1] == 0) return true;
  return false;
}

void sendLines(int32_t job, std::u16string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    const std::u16string line(text.substr(start, end - start));
    engineSetStringW(job, qel::kJobLine, line.c_str());
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
}

}  // namespace

void decodeDownloadedText(const MemoryStream* stream, int32_t jobHandle, const StrStoreW& declaredCharset,
                          int documentType) {
  if (!stream || jobHandle < 0) return;
  engineSetInteger(jobHandle, qel::kJobDownload, 2);
  engineSetInteger(jobHandle, qel::kJobStartLines, 0);

  const unsigned char* bytes = stream->memory();
  const size_t count = bytes ? stream->size() : 0;
  int markCodePage = kNoCodePage;
  size_t skip = 0;
  uint32_t markBit = qel::kSourceNoBom;
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    markCodePage = CP_UTF8, skip = 3, markBit = qel::kSourceBomUtf8;
  } else if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    markCodePage = CP_UTF16LE, skip = 2, markBit = qel::kSourceBomUtf16LE;
  } else if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    markCodePage = CP_UTF16BE, skip = 2, markBit = qel::kSourceBomUtf16BE;
  }
  engineSetFlag(jobHandle, qel::kFlagsJobSource, markBit, 1);

  int codePage = kNoCodePage;
  // A character set the server named but that is not known here counts as none: the page's own
  // declaration decides then, as it does for a page read from a file.
  const bool declared = declaredCharset.length != 0 && (declaredCharset.equalsNoCase(u"utf-16") ||
                                                        declaredCharset.equalsNoCase(u"utf-8") ||
                                                        charsetToCodePage(declaredCharset.c_str()) >= 0);
  if (!declared) {
    codePage = markCodePage;
    if (codePage == kNoCodePage && count > 0) {
      // The detector reads a zero-terminated text: it is given the first 1024 bytes (the window
      // in which a document declares its character set) with a terminator.
      std::string window(reinterpret_cast<const char*>(bytes), std::min<size_t>(count, kDetectionWindow));
      codePage = detectBufferCodePage(window.c_str(), window.size(), documentType);
      if (codePage < kNoCodePage) codePage = kNoCodePage;
    }
  } else if (declaredCharset.equalsNoCase(u"utf-16")) {
    if (markCodePage == CP_UTF16LE || markCodePage == CP_UTF16BE)
      codePage = markCodePage;
    else
      codePage = spaceInFirstUnits(bytes, count) ? CP_UTF16LE : CP_UTF16BE;
  } else if (declaredCharset.equalsNoCase(u"utf-8")) {
    codePage = CP_UTF8;
  } else {
    codePage = charsetToCodePage(declaredCharset.c_str());
  }

  const unsigned char* body = bytes ? bytes + skip : nullptr;
  const size_t bodyCount = count - skip;
  std::u16string text;
  if (codePage == kNoCodePage) {
    // The system's ANSI code page; the text ends at the first zero byte.
    const auto* zero = body ? static_cast<const unsigned char*>(std::memchr(body, 0, bodyCount)) : nullptr;
    const size_t used = zero ? static_cast<size_t>(zero - body) : bodyCount;
    if (used > 0) decodeCodePage(CP_ACP, std::string_view(reinterpret_cast<const char*>(body), used), text);
  } else if (codePage == CP_UTF16LE || codePage == CP_UTF16BE) {
    // From the mark's length rounded down to an even offset; big-endian text is read from its
    // bytes as they stand, so the caller's stream keeps them.
    const size_t from = skip & ~size_t(1);
    text = unitsFromBytes(bytes + from, count - from, codePage == CP_UTF16BE);
  } else {
    if (codePageConverterName(codePage).empty())
      throw Exception(u"StrStoreW::setStringFromCodePage(): code page " +
                      StrStoreW(static_cast<int32_t>(codePage)).toU16String() + u" cannot be converted");
    StrStoreW decoded(0, size_t(0));
    decoded.setStringFromCodePage(reinterpret_cast<const char*>(body), static_cast<int64_t>(bodyCount),
                                  static_cast<unsigned>(codePage), 2);
    text = decoded.toU16String();
  }
  if (codePage != kNoCodePage) engineSetInteger(jobHandle, qel::kJobCodePage, codePage);
  sendLines(jobHandle, text);
}
