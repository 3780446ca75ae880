// The two callbacks the program hands to the engine: spell checking (30002) and the names of the
// spell checker's main dictionaries (30003). The engine calls them from its own threads while it
// runs a job; each forwards to a hook that the spell checker installs, and answers as for a
// missing spell checker while none is installed.
#pragma once

#include <cstdint>

using SpellCheckHook = intptr_t (*)(const char16_t* text, int32_t code);
using DictionaryNameHook = const char16_t* (*)(int32_t code, int32_t index);

void setSpellCheckHook(SpellCheckHook hook);
void setDictionaryNameHook(DictionaryNameHook hook);

// 30002: without a hook, -1 for the parse preparations (8, 0x48) and for removal (0x1000), else 0.
intptr_t spellCheckCallback(const char16_t* text, int32_t code);
// 30003: without a hook, null.
const char16_t* engineDictionaryCallback(int32_t code, int32_t index);
