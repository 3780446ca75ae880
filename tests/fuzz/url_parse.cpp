// Feeds arbitrary text to the URL parser (alone and against a base), writes every record back and
// parses that again, and runs the link finder and the file URL reader over the same text: nothing
// may crash or read outside its input, and a URL parsed without a base and written back must
// parse again to a URL that is written as the same text. (Resolved against a base, a "file:"
// reference takes the base's host and port, which a file URL cannot carry when read again.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/urlrecordw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes per unit, so that surrogates and every other unit reach the parser.
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    text.push_back(u ? u : u'/');
  }

  static UrlRecordW* base = [] {
    auto* b = new UrlRecordW();
    b->parse(u"http://user:pw@example.org:8080/a/b/c?q=1#f", nullptr);
    return b;
  }();

  UrlRecordW record;
  for (const UrlRecordW* with : {static_cast<const UrlRecordW*>(nullptr), static_cast<const UrlRecordW*>(base)}) {
    if (!record.parse(text.c_str(), with)) continue;
    StrStoreW out;
    int status = 0;
    for (unsigned flags = 0; flags < 8; ++flags) record.toString(out, flags, &status);
    record.toString(out, 0, &status);
    if (!with && status == 0 && record.scheme) {
      UrlRecordW again;
      if (!again.parse(out.c_str(), nullptr)) std::abort();
      StrStoreW second;
      int secondStatus = 0;
      again.toString(second, 0, &secondStatus);
      if (secondStatus != 0 || second.view() != out.view()) std::abort();
    }
  }

  StrStoreW linked(text);
  makeLinkHtml(linked, 3);
  StrStoreW path(text);
  fileUrlToPath(path);
  StrStoreW normal;
  normalizeUrlText(normal, StrStoreW(text));
  return 0;
}
