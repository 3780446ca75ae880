// Code pages and charsets: conversion between UTF-16 text and the byte encodings that Windows
// numbers as code pages (through ICU converters, one table from numbers to converter names; code
// page 0 is the system ANSI code page), charset names, the checks of a document's bytes before it
// is decoded (well-formed UTF-8, zero bytes, gzip), replacement of invalid characters, the HTML
// named reference lookup and the conversion of internationalised domain names (ICU IDNA, UTS #46
// transitional processing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errorstorew.h"
#include "core/memorystream.h"
#include "core/strstorew.h"
#include "core/unicodetables.h"

// ---- Code page conversion ------------------------------------------------------------------

// Well-known code page numbers.
enum : int {
  CP_ACP = 0,
  CP_UTF16LE = 1200,
  CP_UTF16BE = 1201,
  CP_UTF32LE = 12000,
  CP_UTF32BE = 12001,
  CP_USASCII = 20127,
  CP_UTF7 = 65000,
  CP_UTF8 = 65001,
};

// The ICU converter name for a Windows code page number ("" when the number is not known).
std::string codePageConverterName(int codePage);

// The code page numbers of the table, in ascending order (code page 0 not among them).
std::vector<int> knownCodePages();

// Decodes bytes of a code page into UTF-16. Ill-formed or unmapped bytes become U+FFFD. False,
// with out empty, when the code page is not known.
bool decodeCodePage(int codePage, std::string_view bytes, std::u16string& out);
// UTF-16 to UTF-8; a surrogate pair becomes one four-byte sequence, an unpaired surrogate U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// Encodes UTF-16 into a code page. Characters the code page cannot hold exactly become '?' (in
// the Unicode encodings an unpaired surrogate becomes U+FFFD); no look-alike is ever chosen. False, with out empty, when the code
// page is not known. *lossy (when given) tells whether anything was substituted.
bool encodeCodePage(int codePage, std::u16string_view text, std::string& out, bool* lossy = nullptr);

// The StrStoreW conversions (getStringA, setStringFromCodePage, setStringA,
// setStringAndStringLength_NoTerminatingNull, toUtf8, convertUnicodeToUtf8,
// convertWideCharToMultiByte) are members, declared in strstorew.h and defined in codepages.cpp.

// ---- Charset names ---------------------------------------------------------------------------

struct CharsetTableRow {
  const char16_t* name;
  int codePage;
};
extern const CharsetTableRow charsetTable[];
extern const size_t charsetTableCount;  // 31

// Code page of a charset name (ASCII letters compared without regard to case), or -1.
int charsetToCodePage(const char16_t* name);
// First charset name of a code page, or null.
const char16_t* codePageToCharset(int codePage);
// out = the value after "charset=" in text (letters, digits and '-'); returns out's buffer.
const char16_t* extractCharsetValue(StrStoreW& out, const char16_t* text);

// ---- Document bytes --------------------------------------------------------------------------

// What a caller fills to have a document's bytes checked for their code page. The caller owns
// the request and everything in it.
struct EncodingCheckRequest {
  enum Options : unsigned { checkOmitPrefix = 1, checkRepairUtf8 = 2 };
  enum Findings : unsigned { foundNulBytes = 1 };

  std::unique_ptr<MemoryStream> loadedStream;     // loaded from fileName by the check
  std::unique_ptr<MemoryStream> convertedStream;  // repaired UTF-8 bytes
  MemoryStream* sourceStream = nullptr;           // the caller's stream, or null
  const unsigned char* bytes = nullptr;            // the caller's bytes; preferred over streams
  int64_t byteCount = 0;
  const char16_t* fileName = nullptr;              // loaded when there are no bytes or streams
  int codePage = 0;
  unsigned options = 0;
  unsigned findings = 0;
  std::unique_ptr<ErrorStoreW> error;              // made by the check when it has something to say

  // The stream the bytes are read from (null when `bytes` is given), loading fileName on first
  // need; raises Exception when that file cannot be read.
  MemoryStream* getSourceStream();
  // The stream a loader reads after the check: convertedStream rewound, else loadedStream.
  MemoryStream* getResultStream();
};

// True when the bytes are acceptable for their code page (or were repaired); false with
// request.error set.
bool checkDocumentEncoding(EncodingCheckRequest& request);
// The byte check alone, without repair and final wording.
bool checkDocumentBytes(EncodingCheckRequest& request);

// Offset of the first ill-formed UTF-8 sequence (count when all are well-formed), its message
// (null when none) and the number 1-4 of the byte at which the fault was seen (0 when none).
size_t validateUtf8Bytes(const unsigned char* bytes, size_t count, const char16_t** message, int* faultByte);
bool containsNulByte(const unsigned char* bytes, size_t count);
// Whether one of the first min(count, 1024) units is U+0020.
bool hasSpaceInFirst1024(const char16_t* units, size_t count);
// Swaps the two bytes of each unit in place.
void swapBytes16(uint16_t* units, size_t count);
void swapBytes16(char16_t* units, size_t count);

// ---- Characters ------------------------------------------------------------------------------

// Replaces every invalid unit (controls other than TAB/LF/FF/CR, unassigned code points,
// noncharacters, unpaired surrogates) by '?'; returns the number replaced, also through count.
int replaceInvalidCharacters(StrStoreW& text, int* count);
// The replacement text of a named reference ("amp", no '&' or ';'), case-sensitive; or null.
const char16_t* lookupHtmlEntity(const char16_t* name);
// Fills validCharFlags (once; later calls do nothing).
void buildValidCharTable();

// ---- Domain names ----------------------------------------------------------------------------

// Converts an internationalised domain name to its ASCII form in out. On failure returns false,
// leaves out empty and adds the message to *error (creating the record when *error is null).
bool checkDomainName(StrStoreW& out, const char16_t* domain, bool useStd3Rules, bool checkLengths,
                     ErrorStoreW** error);
// The same for a text of the given length (which may hold any unit, U+0000 included).
bool checkDomainName(StrStoreW& out, std::u16string_view domain, bool useStd3Rules, bool checkLengths,
                     ErrorStoreW** error);
// The Unicode form of a domain name in ASCII form ("xn--bcher-kva.example" -> "bücher.example"),
// through UTS #46 without the STD3 rules. On failure returns false and leaves out empty.
bool domainNameToUnicode(StrStoreW& out, std::u16string_view asciiDomain);
