// Feeds arbitrary text through the markup, JSON, percent-encoding, UTF-8 and scrambling readers:
// none may read outside its input or crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codepages.h"
#include "core/markup.h"
#include "core/strstorew.h"
#include "core/textencodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned count = static_cast<unsigned>(size);
  const char16_t* message = nullptr;
  int faultByte = 0;
  validateUtf8Bytes(data, count, &message, &faultByte);

  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    text.push_back(u ? u : u'&');
  }

  StrStoreW refs(text);
  refs.decodeCharacterReferences(0x10);
  StrStoreW tags(text);
  tags.stripTags();
  StrStoreW url(text);
  url.urlDecode(0);
  StrStoreW invalid(text);
  replaceInvalidCharacters(invalid, nullptr);

  StrStoreW out;
  const char16_t* end = nullptr;
  int state = 0;
  parseJsonString(&out, text.c_str(), &end, &state);
  parseJsonString(nullptr, text.c_str(), &end, &state);
  const char16_t* cursor = text.c_str();
  StrStoreW name, value;
  for (int i = 0; i < 64 && parseTagAttribute(&cursor, &name, &value, &state); ++i) {
  }

  StrStoreW plain;
  unscrambleTextW(StrStoreW(u"~!#" + text + u"*"), plain);
  return 0;
}
