// Fuzz target for regexMatch: any pattern against any text, under every option, ends within the
// matcher's limits with an outcome that agrees with the result, and never crashes.
//
// The first byte holds the options; the rest is the pattern, a zero byte, then the text. Bytes
// become UTF-16 units one by one, except that a byte from 0xF0 up and the two after it make one
// unit, high byte first (fuzzinput.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/strsearch.h"
#include "core/strstorew.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const RegexOptions options = data[0] & 0x7F;
  ++data;
  --size;
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  const std::u16string pattern = fuzzinput::units(data, split);
  const std::u16string text = split < size ? fuzzinput::units(data + split + 1, size - split - 1) : std::u16string();

  RegexOutcome outcome = RegexOutcome::noMatch;
  const bool matched = regexMatch(StrStoreW(text), StrStoreW(pattern), &options, &outcome);
  if (matched != (outcome == RegexOutcome::matched)) std::abort();
  return 0;
}
