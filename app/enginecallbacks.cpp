#include "app/enginecallbacks.h"

#include <atomic>

namespace {
std::atomic<SpellCheckHook> gSpellCheck{nullptr};
std::atomic<DictionaryNameHook> gDictionaryName{nullptr};
}  // namespace

void setSpellCheckHook(SpellCheckHook hook) { gSpellCheck = hook; }
void setDictionaryNameHook(DictionaryNameHook hook) { gDictionaryName = hook; }

intptr_t spellCheckCallback(const char16_t* text, int32_t code) {
  if (SpellCheckHook hook = gSpellCheck) return hook(text, code);
  switch (code) {
    case 0x8:
    case 0x48:
    case 0x1000:
      return -1;
    default:
      return 0;
  }
}

const char16_t* engineDictionaryCallback(int32_t code, int32_t index) {
  if (DictionaryNameHook hook = gDictionaryName) return hook(code, index);
  return nullptr;
}
