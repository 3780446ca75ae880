// Spell checking (job kind 9) through the program's spell-check callbacks: the text blocks of a
// document with their source positions, the word-parser session per block under the engine-wide
// callback lock, and the misspelled- and repeated-word messages with their counts and note.
#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

#include "results.h"
#include "scan.h"

namespace qelengine {

inline constexpr int32_t kIdMisspelledWord = 107001;
inline constexpr int32_t kIdRepeatedWord = 107002;
// Words longer than this are not handed to the spell checker.
inline constexpr size_t kMaxSpellWordUnits = 100;

// The one lock every call of the spell-check and dictionary-name callbacks is made under.
std::timed_mutex& spellCallbackLock();
// Takes that lock: worker threads wait; the thread of the application's event loop tries for short
// spans and processes its events in between, so its windows stay responsive.
std::unique_lock<std::timed_mutex> lockSpellCallbacks();

// The main dictionaries of the program's spell checker, for the spelling options: each call is one
// exchange under the callback lock. Without a spell checker the list is empty and changes do nothing.
std::vector<QString> mainDictionaries();            // 0x400, then 30003 code 1 per index
void clearMainDictionaries();                        // 0x200
int32_t addMainDictionary(const QString& name);      // 0x800: the new index
int32_t removeMainDictionary(const QString& name);   // 0x1000: the old index, or -1
bool hasMainDictionary(const QString& name);         // 0x2000
void announceSpellingChange();                       // 2: set up again, save and announce

// A block of text for the word parser; each unit knows the source offset it came from.
struct SpellBlock {
  std::u16string text;
  std::vector<size_t> offsets;
};

// HTML: the visible text between tags (no script, style or comments, character references decoded)
// and the alt and title values; plain text: the lines.
std::vector<SpellBlock> spellBlocks(const SourceText& source, const ScanResult* scan);

struct SpellOutcome {
  bool failed = false;  // no spell checker, or its parser could not be prepared
  QString note;  // "Checked with: " and the main dictionary names
};

// Checks the blocks, adding the messages to `out`; the repeated words only when asked.
SpellOutcome checkSpelling(const SourceText& source, const std::vector<SpellBlock>& blocks, bool repeatedWords,
                           std::vector<Message>& out);

}  // namespace qelengine
