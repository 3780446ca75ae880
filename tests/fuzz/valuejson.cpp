// Fuzz target for the JSON reader and writer of script values: any text reads without a crash,
// and whatever was read writes out as JSON that reads back and settles to one fixed text.
// Input bytes become UTF-16 units one by one, except that a byte from 0xF0 up and the two
// after it make one unit, high byte first (so surrogates and other high units occur).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/variablestore.h"
#include "fuzzinput.h"

namespace {

std::u16string toJson(const VariableStore& v) {
  StrStoreW out;
  v.toJson(out, false);
  return out.toU16String();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzzinput::units(data, size);
  VariableStore value;
  JsonReadCursor cursor(text.c_str());
  bool ok = value.fromJson(cursor, 0);
  if (cursor.depth != 0) std::abort();
  std::u16string first = toJson(value);
  if (!ok) return 0;

  VariableStore second;
  JsonReadCursor c2(first.c_str());
  if (!second.fromJson(c2, 0) || *c2.position != 0) std::abort();
  std::u16string secondText = toJson(second);
  VariableStore third;
  JsonReadCursor c3(secondText.c_str());
  if (!third.fromJson(c3, 0) || toJson(third) != secondText) std::abort();
  return 0;
}
