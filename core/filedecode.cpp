// Decoding the bytes of a loaded file into FileStoreW::decodedText (byte-order marks, a declared
// charset, the UTF-16 test, the caller's code page, the document byte check) and finding the
// charset a text declares.
#include <unicode/ustring.h>

#include <cstring>
#include <string>

#include "core/codepages.h"
#include "core/filestorew.h"
#include "core/filestorew_internal.h"
#include "core/qzalloc.h"
#include "core/strsearch.h"

namespace {

bool startsWithBytes(const unsigned char* data, size_t length, std::initializer_list<unsigned char> prefix) {
  if (length < prefix.size()) return false;
  size_t i = 0;
  for (unsigned char b : prefix)
    if (data[i++] != b) return false;
  return true;
}

// Length of data without a UTF-8 sequence that was cut off at its end.
size_t withoutCutSequence(const unsigned char* data, size_t length) {
  size_t back = 0;
  while (back < 3 && back < length && (data[length - 1 - back] & 0xC0) == 0x80) ++back;
  if (back == length) return length;
  const unsigned char lead = data[length - 1 - back];
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead >= 0xC0 && back + 1 < need) return length - 1 - back;
  return length;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool startsWithAsciiNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    char a = *text, b = *prefix;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Looks a charset name up; true with *codePage set when the table knows it.
bool charsetValue(const std::string& name, int* codePage) {
  std::u16string wide(name.begin(), name.end());
  int found = charsetToCodePage(wide.c_str());
  if (found < 0) return false;
  if (codePage) *codePage = found;
  return true;
}

// The encoding of an XML declaration that starts at text (just after "<?xml"). The value may
// stand in double or single quotes.
bool xmlDeclarationCharset(const char* text, int* codePage) {
  const char* end = text;
  for (;; ++end) {
    const char c = *end;
    if (c == 0 || c == '\r' || c == '\n' || c == '>') return false;
    if (c == '?') {
      if (end[1] != '>') return false;
      break;
    }
  }
  std::string declaration(text, end);
  int at = findNoCaseA(declaration.c_str(), "encoding");
  if (at < 0) return false;
  size_t open = declaration.find_first_of("\"'", static_cast<size_t>(at) + 8);
  if (open == std::string::npos) return false;
  size_t close = declaration.find(declaration[open], open + 1);
  if (close == std::string::npos) return false;
  return charsetValue(declaration.substr(open + 1, close - open - 1), codePage);
}

bool cssCharset(const char* text, int* codePage) {
  const char* p = text;
  while (*p && *p != '"') {
    if (*p == '\r' || *p == '\n') return false;
    ++p;
  }
  if (!*p) return false;
  const char* value = ++p;
  while (*p && *p != '"') {
    if (*p == '\r' || *p == '\n') return false;
    ++p;
  }
  if (!*p) return false;
  return charsetValue(std::string(value, p), codePage);
}

bool metaCharset(const char* text, int* codePage) {
  int meta = findNoCaseA(text, "<meta");
  if (meta <= 0) return false;
  int at = findNoCaseA(text + meta, "charset=");
  if (at < 0) return false;
  const char* p = text + meta + at + 8;
  std::string window;
  for (int i = 0; i < 32 && p[i]; ++i) window.push_back(p[i]);
  size_t i = 0;
  while (i < window.size() && isAsciiSpace(window[i])) ++i;
  if (i >= window.size()) return false;
  if (window[i] == '"' || window[i] == '\'') ++i;
  else if (!isAsciiLetter(window[i])) return false;
  size_t start = i;
  while (i < window.size() &&
         (isAsciiLetter(window[i]) || (window[i] >= '0' && window[i] <= '9') || window[i] == '-' || window[i] == '_'))
    ++i;
  return charsetValue(window.substr(start, i - start), codePage);
}

// Puts a filled block of `used` units (terminator not counted) into text in place of its old one,
// giving back what the block holds beyond the text.
void installBlock(StrStoreW& text, char16_t* block, size_t allocatedUnits, size_t used) {
  block[used] = 0;
  if (allocatedUnits > used + 1) {
    if (auto* smaller = static_cast<char16_t*>(qzRealloc(block, (used + 1) * sizeof(char16_t)))) {
      block = smaller;
      allocatedUnits = used + 1;
    }
  }
  text.freeBlock();
  text.buffer = block;
  text.capacity = static_cast<uint32_t>(allocatedUnits);
  text.length = static_cast<uint32_t>(used);
}

// The UTF-16 bytes from `from` up to the end of data (two zero bytes past it included, so that an
// odd last byte makes a unit of its own) as units, up to the first zero unit.
void decodeUtf16Bytes(StrStoreW& text, const unsigned char* from, const unsigned char* limit, bool littleEndian) {
  const size_t maxUnits = static_cast<size_t>(limit - from) / 2;
  auto* block = static_cast<char16_t*>(qzMalloc((maxUnits + 1) * sizeof(char16_t)));
  if (!block) throw EOutOfMemoryError(u"StrStoreW::setStringAndStringLength()");
  size_t n = 0;
  for (const unsigned char* p = from; p + 1 < limit; p += 2) {
    const char16_t u = littleEndian ? static_cast<char16_t>(p[0] | (p[1] << 8)) : static_cast<char16_t>((p[0] << 8) | p[1]);
    if (u == 0) break;
    block[n++] = u;
  }
  if (n == 0) {
    qzFree(block);
    text.setStringAndStringLength(u"", 0);
    return;
  }
  installBlock(text, block, maxUnits + 1, n);
}

// Decodes UTF-8 bytes that passed the document check (well-formed throughout) straight into text's
// block; the result is what setStringFromCodePage gives for them, a leading byte-order mark dropped
// likewise. Returns the decoded length.
int64_t decodeCheckedUtf8(StrStoreW& text, const unsigned char* bytes, size_t count) {
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    count -= 3;
  }
  if (count == 0) {
    if (text.buffer) {
      text.buffer[0] = 0;
      text.length = 0;
    }
    return 0;
  }
  // A UTF-8 text never has more UTF-16 units than bytes.
  auto* block = static_cast<char16_t*>(qzMalloc((count + 1) * sizeof(char16_t)));
  if (!block) throw EOutOfMemoryError(u"StrStoreW::setStringFromCodePage()");
  int32_t decoded = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(block), static_cast<int32_t>(count + 1), &decoded,
                reinterpret_cast<const char*>(bytes), static_cast<int32_t>(count), &err);
  if (U_FAILURE(err) || decoded <= 0 || static_cast<size_t>(decoded) > count) {
    qzFree(block);
    return text.setStringFromCodePage(reinterpret_cast<const char*>(bytes), static_cast<int64_t>(count), 65001, 2);
  }
  installBlock(text, block, count + 1, static_cast<size_t>(decoded));
  return decoded;
}

}  // namespace

unsigned textUnicodeTests(const unsigned char* data, size_t length, unsigned tests) {
  unsigned result = 0;
  if (!data) return 0;
  if ((tests & kTextUnicodeAscii16) && length >= 2 && length % 2 == 0) {
    bool ascii = true, anyNonZero = false;
    for (size_t i = 0; i < length && ascii; i += 2) {
      if (data[i + 1] != 0 || data[i] >= 0x80) ascii = false;
      if (data[i]) anyNonZero = true;
    }
    if (ascii && anyNonZero) result |= kTextUnicodeAscii16;
  }
  if ((tests & kTextUnicodeSignature) && length >= 2 && data[0] == 0xFF && data[1] == 0xFE)
    result |= kTextUnicodeSignature;
  if ((tests & kTextUnicodeNullBytes) && std::memchr(data, 0, length) != nullptr) result |= kTextUnicodeNullBytes;
  return result;
}

bool detectTextCodePage(const char* bytes, size_t byteCount, int* codePage, int documentType, int* markKind,
                        unsigned flags) {
  if (markKind) *markKind = 0;
  if (!bytes) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  int found = -1;
  if (byteCount >= 3 && startsWithBytes(data, byteCount, {0xEF, 0xBB, 0xBF})) {
    found = 65001;
    if (markKind) *markKind = 1;
  } else if (byteCount >= 2 && startsWithBytes(data, byteCount, {0xFE, 0xFF})) {
    found = 1201;
    if (markKind) *markKind = 2;
  } else if (byteCount >= 2 && startsWithBytes(data, byteCount, {0xFF, 0xFE})) {
    found = 1200;
    if (markKind) *markKind = 4;
  }
  if (found >= 0) {
    if (codePage) *codePage = found;
    return true;
  }
  if (markKind) *markKind = 8;

  if ((flags & 1) && byteCount != 0) {
    size_t units = byteCount / 2;
    if (units > 1024) units = 1024;
    std::u16string wide(units, u'\0');
    for (size_t i = 0; i < units; ++i) wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (codePage) *codePage = hasSpaceInFirst1024(wide.data(), units) ? 1200 : 1201;
    return true;
  }

  const char* p = bytes;
  while (isAsciiSpace(*p)) ++p;
  if (std::strncmp(p, "<?xml", 5) == 0) return xmlDeclarationCharset(p + 5, codePage);
  if (documentType == 1 || startsWithAsciiNoCase(p, "<!DOCTYPE ") || startsWithAsciiNoCase(p, "<html") ||
      startsWithAsciiNoCase(p, "<?php"))
    return metaCharset(bytes, codePage);
  if (std::strncmp(p, "@charset", 8) == 0) return cssCharset(p + 8, codePage);
  return false;
}

int detectFileCodePage(const char16_t* path, int documentType, int* markKind, unsigned flags) {
  if (markKind) *markKind = 0;
  if (!path || !*path) return -1;
  FILE* file = std::fopen(filestore_detail::nativePath(path).c_str(), "r");
  if (!file) return -1;
  char buffer[1025];
  size_t n = std::fread(buffer, 1, 1024, file);
  std::fclose(file);
  buffer[n] = 0;
  int codePage = -1;
  if (!detectTextCodePage(buffer, n, &codePage, documentType, markKind, flags)) return -1;
  return codePage;
}

int detectBufferCodePage(const char* bytes, size_t byteCount, int documentType) {
  int codePage = -1;
  if (!detectTextCodePage(bytes, byteCount, &codePage, documentType, nullptr, 0)) return -1;
  return codePage;
}

int undeclaredTextCodePage(const unsigned char* bytes, size_t byteCount) {
  if (!bytes || byteCount == 0) return 65001;
  if (containsNulByte(bytes, byteCount)) return 0;
  const char16_t* fault = nullptr;
  validateUtf8Bytes(bytes, byteCount, &fault, nullptr);
  return fault ? 0 : 65001;
}

int FileStoreW::setFromBytes(const unsigned char* bytes, size_t byteCount, int requestedCodePage, unsigned flags) {
  if (!bytes || byteCount < 2) return kFailure;
  const size_t dataLength = byteCount - 2;
  if (dataLength > 0x3FFFFFFDu) {
    recordError(kErrTooLarge, u"file too large to decode in setFromBytes()");
    return kFailure;
  }

  if ((flags & kLoadRefuseBinary) && std::memchr(bytes, 0, dataLength) != nullptr) {
    recordError(kErrBinary, u"stream is binary");
    return kFailure;
  }

  int cp = -1;
  bool decided = false;
  // UTF-32 asked for by name: its own mark (whose first two bytes would read as UTF-16's) is
  // skipped, and the bytes are never taken for UTF-16.
  const bool utf32 = requestedCodePage == 12000 || requestedCodePage == 12001;
  size_t utf32Skip = 0;
  if (utf32 && dataLength >= 4 &&
      (requestedCodePage == 12000 ? startsWithBytes(bytes, dataLength, {0xFF, 0xFE, 0x00, 0x00})
                                  : startsWithBytes(bytes, dataLength, {0x00, 0x00, 0xFE, 0xFF}))) {
    cp = requestedCodePage;
    decided = true;
    utf32Skip = 4;
  } else if (utf32) {
    cp = requestedCodePage;
  } else if (dataLength >= 3 && startsWithBytes(bytes, dataLength, {0xEF, 0xBB, 0xBF})) {
    cp = 65001;
    decided = true;
  } else if (dataLength >= 2 && startsWithBytes(bytes, dataLength, {0xFE, 0xFF})) {
    cp = 1201;
    decided = true;
  } else if (dataLength >= 2 && startsWithBytes(bytes, dataLength, {0xFF, 0xFE})) {
    cp = 1200;
    decided = true;
  }
  // The flag tells what the file holds: a text without a mark is written back without one.
  hasByteOrderMark = decided;

  if (!decided && !utf32) {
    cp = requestedCodePage;
    bool declared = false;
    if (cp < 0) {
      if (flags & kLoadDetectCharset) {
        int found = -1;
        if (detectTextCodePage(reinterpret_cast<const char*>(bytes), 0, &found, documentTypeHint, nullptr, 0)) {
          cp = found;
          declared = true;
        }
      }
      if (!declared) cp = 0;
    }
    if (!declared && cp != 65001 && !(flags & kLoadSkipUtf16Test) && dataLength % 2 == 0) {
      unsigned tests = textUnicodeTests(bytes, dataLength, kTextUnicodeAscii16 | kTextUnicodeSignature |
                                                               kTextUnicodeNullBytes);
      if (tests) {
        cp = 1200;
        hasByteOrderMark = (tests & kTextUnicodeSignature) != 0;
      }
    }
  }
  if ((flags & kLoadAnsiAsUtf8) && cp == 0) cp = 65001;

  decodedText.clear(true);
  StrStoreW& text = decodedText.text;
  if (cp == 1200 || cp == 1201) {
    size_t skip = 0;
    if (dataLength >= 2 && ((cp == 1200 && bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                            (cp == 1201 && bytes[0] == 0xFE && bytes[1] == 0xFF)))
      skip = 2;
    decodeUtf16Bytes(text, bytes + skip, bytes + byteCount, cp == 1200);
    settings[0] = static_cast<int32_t>((dataLength - skip) / 2);
  } else if (cp == 65001) {
    size_t skip = dataLength >= 3 && startsWithBytes(bytes, dataLength, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    size_t count = dataLength - skip;
    if (flags & kInternalDataCutShort) count = withoutCutSequence(bytes + skip, count);
    if (!(flags & kLoadSkipDocumentCheck)) {
      EncodingCheckRequest request;
      request.bytes = bytes + skip;
      request.byteCount = static_cast<int64_t>(count);
      request.codePage = 65001;
      if (!checkDocumentEncoding(request)) {
        recordError(kErrUtf8Check, request.error ? request.error->formatted() : std::u16string());
        return kFailure;
      }
    }
    // Checked bytes are well-formed and decode in place; unchecked ones take the converter's way,
    // which replaces ill-formed sequences.
    int64_t decodedLength = (flags & kLoadSkipDocumentCheck)
                                ? text.setStringFromCodePage(reinterpret_cast<const char*>(bytes + skip),
                                                             static_cast<int64_t>(count), 65001, 0)
                                : decodeCheckedUtf8(text, bytes + skip, count);
    if (decodedLength < 0) {
      std::u16string message = u"setStringFromCodePage() failed in loadWholeFile(), document encoding error or "
                               u"unsupported codepage 65001?";
      recordError(kErrCodePage, message);
      return kFailure;
    }
    settings[0] = static_cast<int32_t>(text.length);
  } else if (cp == 0) {
    if (!(flags & kLoadSkipDocumentCheck)) {
      EncodingCheckRequest request;
      request.bytes = bytes;
      request.byteCount = static_cast<int64_t>(dataLength);
      request.codePage = 0;
      if (!checkDocumentEncoding(request)) {
        recordError(kErrAnsiCheck, request.error ? request.error->formatted() : std::u16string());
        return kFailure;
      }
    }
    text.setStringAndStringLength(reinterpret_cast<const char*>(bytes), -1);
    settings[0] = static_cast<int32_t>(dataLength);
  } else {
    const size_t skip = cp == requestedCodePage ? utf32Skip : 0;
    int64_t decodedLength = dataLength == skip ? 0
                                               : text.setStringFromCodePage(reinterpret_cast<const char*>(bytes + skip),
                                                                            static_cast<int64_t>(dataLength - skip),
                                                                            static_cast<unsigned>(cp), 0);
    codePage = cp;
    if (decodedLength < 0) {
      std::u16string message = u"setStringFromCodePage() failed in loadWholeFile(), document encoding error or "
                               u"unsupported codepage ";
      message += filestore_detail::decimal(cp);
      message += u"?";
      recordError(kErrCodePage, message);
      return kFailure;
    }
    settings[0] = static_cast<int32_t>(text.length);
  }
  codePage = cp;
  if (flags & kLoadCrCrLfToCr) text.replaceAll(u"\r\r\n", u"\r");
  decodedText.dropLocationIndex();
  return kSuccess;
}
