// Fuzz target for the charset of a Content-Type header (extractCharsetValue), the value a batch
// download and the editor's download decode a page by: any text gives a value that stands in the
// text after its first "charset=" (any letter case), holds no blank, quote, ";" or control
// character, and is empty when no "charset=" is there. The input is UTF-16 as fuzzinput.h makes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/codepages.h"
#include "core/strstorew.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = fuzzinput::units(data, size);
  text = text.substr(0, text.find(u'\0'));  // the header value ends at the first NUL
  StrStoreW out;
  const char16_t* value = extractCharsetValue(out, text.c_str());
  if (!value || value != out.buffer) std::abort();
  const std::u16string got(out.view());
  for (char16_t c : got)
    if (c < 0x20 || c == 0x7F || c == u' ' || c == u'"' || c == u'\'' || c == u';') std::abort();
  if (got.size() > text.size()) std::abort();
  // Where the value may stand: after the first "charset=" (ASCII letters in any case).
  static constexpr char16_t kName[] = u"charset=";
  size_t first = std::u16string::npos;
  for (size_t i = 0; i + 8 <= text.size() && first == std::u16string::npos; ++i) {
    bool match = true;
    for (size_t k = 0; k < 8 && match; ++k) {
      char16_t c = text[i + k];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      match = c == kName[k];
    }
    if (match) first = i;
  }
  bool ascii = true;
  for (char16_t c : text) ascii = ascii && c < 0x80;
  // Outside ASCII the letter case of "charset=" is the library's folding, which may match more.
  if (ascii && first == std::u16string::npos && !got.empty()) std::abort();
  if (ascii && first != std::u16string::npos && text.find(got, first + 8) == std::u16string::npos) std::abort();
  return 0;
}
