// Fuzz target for the clipboard monitor's judgement of a copied text. Byte 0 chooses the
// clip-tags-only option and whether every tag is watched; the rest is the text. A judgement must
// end, open only a text that is the whole input or a tail of it, give an address only with a clip
// tag, and show at most two status texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/strstorew.h"
#include "editor/clipboardmonitor.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t flags = (data[0] & 1) ? kClipboardClipTagsOnly : 0;
  const bool everyTag = data[0] & 2;
  const std::u16string text = fuzzinput::units(data + 1, size - 1);
  const ClipboardJudgement j =
      judgeClipboardText(text, flags, [everyTag](const StrStoreW& tag) { return everyTag && tag.length < 40; });
  if (j.statusTexts.size() > 2) abort();
  if (j.open) {
    if (j.text.size() > text.size()) abort();
    if (text.compare(text.size() - j.text.size(), j.text.size(), j.text) != 0) abort();
  } else if (!j.text.empty() || !j.address.empty()) {
    abort();
  }
  if (!j.address.empty()) {
    std::u16string start = j.address.substr(0, 6);
    for (char16_t& c : start)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (start.rfind(u"http:", 0) != 0 && start != u"https:") abort();
  }
  return 0;
}
