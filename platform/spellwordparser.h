// The word parser of the spell checker: finds the words of a text one at a time for the engine's
// spell-check callback and for live spelling, and the pre-check ignore rules that skip markup,
// addresses and words holding digits before a word is ever tested.
//
// A word is a run of letters and digits (letters: ICU's alphabetic property; digits: decimal
// digits); combining marks inside a word belong to it, and an apostrophe (' or U+2019) is part of
// a word when a letter stands on each side of it, so "don't" is one word and "rock''n" two. Every
// other character ends a word: "&" is never inside one, so "AT&T" is "AT" and "T".
//
// The parser always rests at the start of the next word: after a word it passes over the
// characters that follow it up to the next word (or the end), so the character hook sees every
// character passed over between words, the one that ends a word first, and never one inside a
// word. Characters before the first word are passed over when the parse starts.
//
// Positions and lengths count UTF-16 units; the hook receives whole code points (an emoji is one
// character). All the work is linear in the length of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace orvane::platform {

// What the pre-check ignore rules skip.
enum SpellPreCheckRules : uint32_t {
  kPreCheckMarkup = 0x1,     // tags ("<b>", "</p>", "<!DOCTYPE ...>") and character references ("&amp;", "&#233;")
  kPreCheckAddresses = 0x2,  // web addresses ("http://...", "www....") and mail addresses ("a@b.org")
  kPreCheckDigits = 0x4,     // words holding a digit ("x2y", "2024")
};

bool isSpellLetter(char32_t c);
// A letter, digit or combining mark: a character that continues a word.
bool isSpellWordCharacter(char32_t c);
// The length in UTF-16 units of the word starting at pos, 0 when no word starts there.
size_t scanSpellWord(std::u16string_view text, size_t pos);
// The number of UTF-16 units the rules skip at pos (0: nothing to skip). A rule applies only where
// its item can begin: markup at "<" or "&", an address where a run of address characters begins,
// a word with digits at the start of a word.
size_t spellPreCheckIgnore(std::u16string_view text, size_t pos, uint32_t rules);

class SpellWordParser {
 public:
  using CharacterHook = std::function<void(char32_t)>;
  // Answers how many UTF-16 units to skip at a position (0: none).
  using PreCheckHook = std::function<size_t(std::u16string_view text, size_t pos)>;

  void setPreCheckIgnore(PreCheckHook hook) { preCheck_ = std::move(hook); }
  // Starts over on text (which must outlive the parse) and passes over what precedes the first
  // word. An empty hook sees nothing.
  void start(std::u16string_view text, CharacterHook hook);
  // The next word, empty at the end of the text.
  std::u16string_view nextWord();
  // Where the word last returned begins.
  size_t wordStart() const { return wordStart_; }

 private:
  void passOverToNextWord();

  std::u16string_view text_;
  size_t pos_ = 0;
  size_t wordStart_ = 0;
  CharacterHook hook_;
  PreCheckHook preCheck_;
};

}  // namespace orvane::platform
