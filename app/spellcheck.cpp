#include "app/spellcheck.h"

#include "app/enginecallbacks.h"
#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "platform/utf8text.h"
#include "platform/registry.h"

using orvane::platform::SpellChecker;
using orvane::platform::SpellCheckerConfig;
using orvane::platform::SpellWordParser;

namespace {

constexpr char16_t kOptionsValue[] = u"Options";
constexpr char16_t kMainListKey[] = u"Software\\Kestrune\\Tarnwick v4\\DictionaryV10\\MainDictionaries";
constexpr char16_t kCustomListKey[] = u"Software\\Kestrune\\Tarnwick v4\\DictionaryV10\\CustomDictionaries";

intptr_t spellHook(const char16_t* text, int32_t code) { return answerSpellCheckCallback(text, code); }
const char16_t* dictionaryNameHook(int32_t code, int32_t index) { return answerDictionaryNameCallback(code, index); }

intptr_t nextWord(SpellParseState& state) {
  state.nonLetterCount = 0;
  state.previousJoinerCount = state.joinerCount;
  state.joinerCount = 0;
  if (!state.parsingEngine) return 0;
  state.currentWord = state.parsingEngine->nextWord();
  return reinterpret_cast<intptr_t>(state.currentWord.c_str());
}

bool loadList(RegistryKeyChain& chain, const char16_t* key, std::vector<std::u16string>& out) {
  if (!chain.keyExists(key)) return true;
  StringArrayStoreW list;
  const bool ok = list.loadFromRegistry(&chain, HKEY_CURRENT_USER, key, -2, 0);
  out.clear();
  list.toStrings(&out, 0);
  return ok;
}

bool saveList(RegistryKeyChain& chain, const char16_t* key, const std::vector<std::u16string>& in) {
  StringArrayStoreW list;
  for (const auto& item : in)
    list.addStringEx2(item.c_str(), StringArrayStoreW::kPtrText, nullptr,
                      StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddNoMaxCount);
  return list.saveToRegistry(&chain, HKEY_CURRENT_USER, key, -2, 0);
}

}  // namespace

SpellParseState& spellParseState() {
  static SpellParseState state;
  return state;
}

void registerSpellChecker(SpellChecker* checker) {
  SpellParseState& state = spellParseState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  state.checker = checker;
  setSpellCheckHook(&spellHook);
  setDictionaryNameHook(&dictionaryNameHook);
}

void ensureSpellParsingEngine(SpellParseState& state) {
  if (state.parsingEngine) return;
  state.parsingEngine = std::make_unique<SpellWordParser>();
  // Callers hold the state's lock, so the checker read here is the registered one.
  state.parsingEngine->setPreCheckIgnore([&state](std::u16string_view text, size_t pos) -> size_t {
    return state.checker ? state.checker->RunPreCheckIgnore(text, pos) : 0;
  });
}

int prepareSpellParse(SpellParseState& state, std::u16string_view text, bool withCharacterHook) {
  try {
    ensureSpellParsingEngine(state);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  state.parseText.assign(text);
  state.joinerCount = 0;
  state.previousJoinerCount = 0;
  SpellWordParser::CharacterHook hook;
  if (withCharacterHook) hook = [&state](char32_t c) { onSpellParseCharacter(state, c); };
  state.parsingEngine->start(state.parseText, std::move(hook));
  return 1;
}

void onSpellParseCharacter(SpellParseState& state, char32_t character) {
  switch (character) {
    case 9:
    case 10:
    case 12:
    case 13:
    case 32:
      state.joinerCount = 0;
      return;
    default:
      break;
  }
  if (orvane::platform::isSpellLetter(character)) return;
  ++state.nonLetterCount;
  if (character == u'-' || character == u'_') ++state.joinerCount;
}

void releaseSpellParsing() {
  SpellParseState& state = spellParseState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  state.parsingEngine.reset();
  state.parseText.clear();
  state.parseText.shrink_to_fit();
}

intptr_t answerSpellCheckCallback(const char16_t* text, int32_t code) {
  SpellParseState& state = spellParseState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  const std::u16string_view word = text ? std::u16string_view(text) : std::u16string_view();
  SpellChecker* checker = state.checker;
  switch (code) {
    case 0x8:
    case 0x48:
      // Without a loaded main dictionary every word would be reported: the engine is told there is
      // no spell checker instead.
      if (!checker || checker->loadedMainDictionaryCount() == 0) return -1;
      return prepareSpellParse(state, word, code == 0x48);
    case 0x10:
      state.parsingEngine.reset();
      return 0;
    case 0x20:
      return nextWord(state);
    case 0x80:
      return state.nonLetterCount;
    case 0x100:
      return state.previousJoinerCount;
    default:
      break;
  }
  if (!checker) return code == 0x1000 ? -1 : 0;
  switch (code) {
    case 0x1:
      return checker->checkWord(word) ? 1 : 0;
    case 0x2:
      checker->setup();
      checker->saveConfiguration();
      checker->notifyChanged(true);
      return 0;
    case 0x4:
      return checker->postCheckIgnore(word) ? 1 : 0;
    case 0x200:
      checker->clearMainDictionaries();
      return 0;
    case 0x400:
      return checker->mainDictionaryCount();
    case 0x800:
      return checker->addMainDictionary(word);
    case 0x1000:
      return checker->removeMainDictionary(word);
    case 0x2000:
      return checker->hasMainDictionary(word) ? 1 : 0;
    default:
      return 0;
  }
}

const char16_t* answerDictionaryNameCallback(int32_t code, int32_t index) {
  SpellParseState& state = spellParseState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  if (code != 1 || !state.checker) return nullptr;
  std::optional<std::u16string> name = state.checker->mainDictionaryName(index);
  if (!name) return nullptr;
  // One buffer per thread: the engine runs jobs on the main thread and on the Batch Wizard's work
  // thread, and a text handed to one must not change under it when the other asks.
  thread_local std::u16string buffer;
  buffer = std::move(*name);
  return buffer.c_str();
}

bool loadSpellConfiguration(SpellCheckerConfig& config) {
  // A chain of its own: the engine's threads may save while the main thread reads settings.
  RegistryKeyChain chain(false);
  try {
    if (!chain.keyExists(kSpellConfigurationKey)) return true;
    bool ok = true;
    if (chain.openKeyReadOnly(kSpellConfigurationKey)) {
      int options = int(config.options);
      ok &= chain.readInteger(kOptionsValue, options, 0);
      config.options = uint32_t(options);
      chain.closeKey();
    }
    ok &= loadList(chain, kMainListKey, config.mainDictionaries);
    std::vector<std::u16string> custom;
    if (chain.keyExists(kCustomListKey)) {
      ok &= loadList(chain, kCustomListKey, custom);
      config.customDictionaries.clear();
      for (const auto& file : custom)
        if (auto utf8 = orvane::platform::utf16ToUtf8(file)) config.customDictionaries.push_back(*utf8);
    }
    return ok;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool saveSpellConfiguration(const SpellCheckerConfig& config) {
  RegistryKeyChain chain(false);
  // The options and both lists go to the store in one write.
  orvane::platform::RegistryWriteBatch oneWrite;
  try {
    bool ok = chain.openKey(kSpellConfigurationKey, true);
    ok = ok && chain.writeInteger(kOptionsValue, int(config.options));
    chain.closeKey();
    ok &= saveList(chain, kMainListKey, config.mainDictionaries);
    std::vector<std::u16string> custom;
    for (const auto& file : config.customDictionaries) custom.push_back(orvane::platform::utf8ToUtf16(file));
    ok &= saveList(chain, kCustomListKey, custom);
    return oneWrite.commit() && ok;
  } catch (const ERegistryException&) {
    return false;
  }
}

SpellCheckerConfig programSpellConfiguration(const std::string& userFolder, const std::string& programFolder) {
  SpellCheckerConfig config;
  const std::string first = userFolder + "/Dictionary";
  config.dictionaryFolders.push_back(first);
  const std::string second = programFolder + "/Dictionary";
  if (second != first) config.dictionaryFolders.push_back(second);
  config.mainDictionaries = {u"en_US"};
  config.customDictionaries = {first + "/" + kUserDictionaryName};
  loadSpellConfiguration(config);
  return config;
}
