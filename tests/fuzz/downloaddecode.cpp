// Fuzz target for decoding a hostile download for its job: any bytes with any declared character
// set. Nothing may crash, the stream's bytes never change, and no line sent holds a line break.
//
// Byte 0 chooses the declared name, byte 1 the document type; the rest is the download.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/exceptions.h"
#include "document/downloaddecode.h"
#include "tests/support/fakeengine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static orvane::test::FakeEngine* fake = [] {
    auto* f = new orvane::test::FakeEngine();
    for (const char* name : {"QELSetInteger", "QELSetFlag", "QELSetStringW"})
      f->answer(name, orvane::test::FakeEngine::kAny, 0);
    return f;
  }();
  static const char16_t* const kNames[] = {u"",         u"utf-16",   u"UTF-16",    u"utf-8",     u"iso-8859-1",
                                           u"shift_jis", u"utf-32",   u"utf-7",     u"x-unknown", u"UTF-16 ",
                                           u"windows-1252", u"utf-16le", u"utf-32be", u"us-ascii", u"utf-8 ",
                                           u"iso-8859-15"};
  const char16_t* name = kNames[data[0] % 16];
  const int documentType = data[1] % 2;
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  MemoryStream stream;
  stream.write(bytes.data(), bytes.size());
  fake->clearCalls();
  try {
    decodeDownloadedText(&stream, 3, StrStoreW(name), documentType);
  } catch (const Exception&) {
  }
  if (std::string(reinterpret_cast<const char*>(stream.memory()), stream.size()) != bytes) std::abort();
  for (const std::string& call : fake->callsOf("QELSetStringW(3, 8002")) {
    if (call.find('\r') != std::string::npos || call.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
