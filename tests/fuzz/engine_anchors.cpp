// Fuzz target for the anchors of a linked page read from its bytes: UTF-8 bytes are scanned as they
// stand, any others decoded first, and either way the set must be the one that decoding the bytes
// and scanning the text gives.
#include <cstdint>

#include <QByteArray>

#include "enginefuzz.h"
#include "links.h"
#include "textdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  enginefuzz::check(anchorsOfFileBytes(bytes) == anchorsOfText(decodeBytes(bytes, -1, {}).text));
  return 0;
}
