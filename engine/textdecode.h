// Turning the bytes of a file into text: a byte-order mark decides first, then the code page the
// caller named (Windows numbering), then a charset the bytes declare in their first kilobytes (a meta
// element or an XML declaration), then UTF-8 when the bytes are valid UTF-8, else windows-1252.
// The text is then cut into lines at CR LF, LF and CR.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace qelengine {

struct DecodedText {
  std::u16string text;
  int32_t bomKind = 8;  // 1 UTF-8, 2 UTF-16 BE, 4 UTF-16 LE, 8 none
  bool ok = true;       // false when a named code page is unknown (the fallbacks were used)
  QByteArray encoding;  // the name of the encoding the text was decoded from
};

// `codePage` < 0: none named. `charset`: a charset name from a response, may be empty.
DecodedText decodeBytes(const QByteArray& bytes, int32_t codePage, const QByteArray& charset);

std::vector<std::u16string> splitLines(const std::u16string& text);

}  // namespace qelengine
