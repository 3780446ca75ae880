// Turning the bytes of a file into text: a byte-order mark decides first, then the code page the
// caller named (Windows numbering), then a charset named by the response or declared by the bytes in
// their first kilobytes (a meta element or an XML declaration), then UTF-8 when the bytes are valid
// UTF-8, else windows-1252. Bytes declared as UTF-8 in any of these ways are read as UTF-8 even when
// they are not valid: each bad sequence becomes one U+FFFD, and the first bad byte is named so that
// the fault can be reported. The text is then cut into lines at CR LF, LF and CR.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan.h"

namespace qelengine {

struct DecodedText {
  std::u16string text;
  int32_t bomKind = 8;  // 1 UTF-8, 2 UTF-16 BE, 4 UTF-16 LE, 8 none
  bool ok = true;       // false when a named code page is unknown (the fallbacks were used)
  // Declared as UTF-8 but not valid UTF-8: the first bad byte, its line and column (from 1, UTF-16
  // units of the text); line 0 when the text is valid or was not declared as UTF-8.
  int32_t badLine = 0;
  int32_t badColumn = 0;
  uint8_t badByte = 0;
  QByteArray encoding;  // the name of the encoding the text was decoded from
  // Decoded from UTF-8 with no bad byte: the text is the bytes from this offset on (after a byte-order
  // mark), so those bytes are its UTF-8 as long as the text is kept as it is.
  std::optional<size_t> utf8From;
  // Found from the bytes in the same pass that decodes UTF-8, so that the text need not be read again
  // to be taken whole by the checks (SourceText::takeUnchanged); none for other encodings. Once a
  // changing unit is found the rest is not looked for: the text is not taken whole then.
  std::optional<TextIndex> index;
};

// `codePage` < 0: none named. `charset`: a charset name from a response, may be empty. `withIndex`:
// make the index of a text decoded from UTF-8.
DecodedText decodeBytes(const QByteArray& bytes, int32_t codePage, const QByteArray& charset, bool withIndex = false);

// The charset that a meta element ("charset=") or an XML declaration ("encoding=") names in the first
// kCharsetHeadBytes of the bytes, or nothing.
constexpr qsizetype kCharsetHeadBytes = 4096;
QByteArray declaredCharset(const QByteArray& bytes);

std::vector<std::u16string> splitLines(const std::u16string& text);
// The same lines as views into the text.
std::vector<std::u16string_view> lineViews(const std::u16string& text);

}  // namespace qelengine
