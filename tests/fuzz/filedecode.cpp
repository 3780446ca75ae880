// Fuzz target for decoding the bytes of a file: byte-order marks, declared and detected charsets,
// the UTF-16 tests, the document checks and the line split, under every decoder flag and a choice
// of requested code pages. Nothing may crash or read outside the bytes; bytes that are accepted as
// UTF-8 decode to a text that encodes back to the same bytes (leading byte-order marks aside).
//
// The first byte chooses the requested code page (bits 0-3) and whether the text is HTML (bit 4),
// the second the decoder flags; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/filestorew.h"
#include "platform/utf8text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kCodePages[] = {-1, 0, 65001, 1200, 1201, 1252, 28591, 932, 936, 949, 950, 1251, 20127, 50220, 874, 1258};
  const int requested = kCodePages[data[0] & 15];
  const int documentType = (data[0] >> 4) & 1;  // 1: HTML, whose meta charset counts
  const unsigned flags = data[1] & FileStoreW::kLoadDecoderMask;
  data += 2;
  size -= 2;

  // The decoder's input: the bytes and two zero bytes.
  std::vector<unsigned char> bytes(data, data + size);
  bytes.push_back(0);
  bytes.push_back(0);

  int codePage = -1, markKind = 0;
  detectTextCodePage(reinterpret_cast<const char*>(bytes.data()), size, &codePage, documentType, &markKind, flags & 1);

  FileStoreW store;
  store.documentTypeHint = documentType;
  if (store.setFromBytes(bytes.data(), bytes.size(), requested, flags) != FileStoreW::kSuccess) return 0;
  const bool plainUtf8 = requested == 65001 && !(flags & (FileStoreW::kLoadSkipDocumentCheck | FileStoreW::kLoadFirst2048 |
                                                          FileStoreW::kLoadCrCrLfToCr));
  const bool marked16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  if (plainUtf8 && !marked16) {
    // The decoder drops a byte-order mark, and a second one right after it.
    size_t skip = 0;
    while (skip < 6 && size - skip >= 3 && std::memcmp(data + skip, "\xEF\xBB\xBF", 3) == 0) skip += 3;
    const auto back = orvane::platform::utf16ToUtf8(store.decodedText.text.view());
    if (!back || *back != std::string(reinterpret_cast<const char*>(data) + skip, size - skip)) std::abort();
  }
  store.splitLoadedText();
  StrStoreW joined;
  store.getText(joined, 0);
  return 0;
}
