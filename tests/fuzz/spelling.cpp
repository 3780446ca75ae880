// Fuzz target for the spell checker's outside inputs: a custom word list (the bytes up to the first
// zero byte, as the list's file) reads, saves and reads again to the same words; the word parser
// walks the text (the rest, as UTF-16 units) forwards, every word a non-empty part of the text, and
// the pre-check rules never skip past its end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzzinput.h"
#include "platform/spellchecker.h"
#include "platform/spellwordparser.h"

using namespace orvane::platform;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string& listPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/orvane-fuzz-spelling-XXXXXX";
    const char* made = mkdtemp(folder);
    return std::string(made ? made : "/tmp") + "/custom.dic";
  }();
  return path;
}

void wordList(std::string_view bytes) {
  {
    std::ofstream out(listPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  CustomDictionary first(listPath());
  check(first.SetLoaded(true));
  const size_t words = first.wordCount();
  check(first.save());
  CustomDictionary second(listPath());
  check(second.SetLoaded(true));
  check(second.wordCount() == words);
  // What was saved reads back as the very same file.
  std::ifstream in(listPath(), std::ios::binary);
  const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  check(second.save());
  std::ifstream again(listPath(), std::ios::binary);
  check(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) == once);
}

void words(std::u16string_view text, uint32_t rules) {
  SpellWordParser parser;
  if (rules) parser.setPreCheckIgnore([rules](std::u16string_view t, size_t pos) { return spellPreCheckIgnore(t, pos, rules); });
  size_t passedOver = 0;
  parser.start(text, [&](char32_t) { ++passedOver; });
  size_t end = 0, count = 0;
  for (;;) {
    const std::u16string_view word = parser.nextWord();
    if (word.empty()) break;
    const size_t at = parser.wordStart();
    check(word.data() == text.data() + at);
    check(at >= end && at + word.size() <= text.size());
    end = at + word.size();
    check(++count <= text.size());
  }
  check(passedOver <= text.size());
  for (size_t pos = 0; pos < text.size() && pos < 64; ++pos) {
    check(spellPreCheckIgnore(text, pos, rules) <= text.size() - pos);
    check(scanSpellWord(text, pos) <= text.size() - pos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t split = all.find('\0');
  wordList(all.substr(0, split));
  if (split == std::string_view::npos) return 0;
  const uint8_t* rest = data + split + 1;
  const size_t restSize = size - split - 1;
  const std::u16string text = fuzzinput::units(rest, restSize);
  for (uint32_t rules : {0u, uint32_t(kPreCheckMarkup | kPreCheckAddresses | kPreCheckDigits)}) words(text, rules);
  return 0;
}
