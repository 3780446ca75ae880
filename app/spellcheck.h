// The spell checker's side of the application layer: the body of the engine's spell-check callback
// (30002) with the word-parse state it keeps for the engine, the list of main dictionaries that the
// dictionary-name callback (30003) reads, the registration of the program's spell checker, the
// checker's configuration in the registry under "Software\Kestrune\Tarnwick v4\DictionaryV10", and
// the configuration the program's checker starts from (the window's and a run without a window).
//
// The engine calls the callbacks from its own threads; the parse state has its own lock, held for
// the length of each call, and registering or unregistering the checker takes the same lock, so a
// checker is never used after it has been unregistered.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/spellchecker.h"
#include "platform/spellwordparser.h"

// The word parser the program keeps for the engine, and the counts its character hook gathers.
struct SpellParseState {
  std::recursive_mutex lock;
  std::u16string parseText;    // the text of the last prepare request
  std::u16string currentWord;  // the word of the last next-word request; its text is what the callback returns
  std::unique_ptr<orvane::platform::SpellWordParser> parsingEngine;  // null until first use
  int32_t nonLetterCount = 0;       // characters that are not letters since the last next-word request
  int32_t previousJoinerCount = 0;  // joinerCount as it stood at the last next-word request
  int32_t joinerCount = 0;          // "-" and "_" since the last white space
  orvane::platform::SpellChecker* checker = nullptr;  // the registered spell checker, or null
};

// The one parse state of the program.
SpellParseState& spellParseState();

// Registers the program's spell checker for both callbacks and installs their hooks; null
// unregisters it (the callbacks then answer as without a spell checker). Waits for a callback in
// progress.
void registerSpellChecker(orvane::platform::SpellChecker* checker);

// The callback's body. Codes: 1 word test, 2 set-up again, save and announce, 4 post-check ignore,
// 8 and 0x48 prepare (without and with the character hook; -1 while no checker or no loaded main
// dictionary), 0x10 release the parser, 0x20 next word (the state's own buffer, valid until the
// next call; an empty word at the end; 0 without a parser), 0x80 and 0x100 the counts, 0x200 to
// 0x2000 the list of main dictionaries; any other code 0.
intptr_t answerSpellCheckCallback(const char16_t* text, int32_t code);
// The dictionary-name callback's body: code 1, the name of main dictionary index (a buffer of the
// calling thread, valid until that thread's next call); null for other codes, an index outside the
// list or no spell checker.
const char16_t* answerDictionaryNameCallback(int32_t code, int32_t index);

// Creates the parser when there is none; its pre-check ignore goes to the registered checker.
void ensureSpellParsingEngine(SpellParseState& state);
// Hands text to the parser: 1 when ready, -1 when the parser cannot be made.
int prepareSpellParse(SpellParseState& state, std::u16string_view text, bool withCharacterHook);
// The character hook: counts the characters that are not letters, and "-" and "_" since white space.
void onSpellParseCharacter(SpellParseState& state, char32_t character);
// Releases the parser (the exit sequence calls it).
void releaseSpellParsing();

// The checker's configuration in the registry.
inline constexpr char16_t kSpellConfigurationKey[] = u"Software\\Kestrune\\Tarnwick v4\\DictionaryV10";
// Reads the stored options ("Options") and lists (the keys "MainDictionaries" and
// "CustomDictionaries") over config; what is not stored keeps its value. False when the store
// could not be read.
bool loadSpellConfiguration(orvane::platform::SpellCheckerConfig& config);
// Stores the options and both lists; false when the store refused.
bool saveSpellConfiguration(const orvane::platform::SpellCheckerConfig& config);

// The user's word list, in the first dictionary folder.
inline constexpr char kUserDictionaryName[] = "autocorrect.adu";
// The program's checker configuration: the dictionary folders <userFolder>/Dictionary and, when it
// differs, <programFolder>/Dictionary; the main list "en_US", the custom list the user's word list,
// the default options; the stored configuration read over them.
orvane::platform::SpellCheckerConfig programSpellConfiguration(const std::string& userFolder,
                                                               const std::string& programFolder);
