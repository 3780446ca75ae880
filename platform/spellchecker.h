// SpellChecker: the program's spell checker over Hunspell, safe to use from any thread (one lock
// around the dictionaries; the options word is also readable without it). It holds:
// - the list of main dictionaries: Hunspell base names such as "en_US", looked for as
//   <name>.aff and <name>.dic in the dictionary folders in order, then in /usr/share/hunspell. A
//   name not found stays listed and loads nothing; names compare exactly. A name that holds "/" or
//   starts with "." is never looked for (it could reach files outside the folders);
// - custom dictionaries: word lists of the user's, UTF-8, one word a line;
// - the word test, the pre-check ignore rules (run before a word is tested, by the word parser)
//   and the post-check ignore rules (asked about a word the test rejected);
// - the spell-options word, the configuration as data, `setup` (which loads the dictionaries the
//   configuration names), a saver for the configuration that the application layer supplies, a
//   change notice, and the string and completion events of the dialog check.
//
// The spell-options word:
//   0x0001 soLiveSpelling     misspelled words are marked while typing
//   0x0002 soIgnoreCapitals   the post-check ignores words written in capitals
//   0x0004 soIgnoreNumbers    the pre-check skips words holding digits
//   0x0008 soIgnoreMarkup     the pre-check skips tags and character references
//   0x0010 soIgnoreInternet   the pre-check skips web and mail addresses
//   0x0400 soDUalCaps         words beginning with two capitals ("THe") are reported; without it
//                             they are also tried with one ("The")
// Words are handed to each dictionary in its own encoding (the .aff file's SET); a word that has no
// form in that encoding is not in that dictionary.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

struct SpellCheckerConfig {
  static constexpr uint32_t soLiveSpelling = 0x0001;
  static constexpr uint32_t soIgnoreCapitals = 0x0002;
  static constexpr uint32_t soIgnoreNumbers = 0x0004;
  static constexpr uint32_t soIgnoreMarkup = 0x0008;
  static constexpr uint32_t soIgnoreInternet = 0x0010;
  static constexpr uint32_t soDUalCaps = 0x0400;
  static constexpr uint32_t kDefaultOptions =
      soLiveSpelling | soIgnoreNumbers | soIgnoreMarkup | soIgnoreInternet | soDUalCaps;

  std::vector<std::string> dictionaryFolders;    // searched in order, then /usr/share/hunspell
  std::vector<std::u16string> mainDictionaries;  // Hunspell base names
  std::vector<std::string> customDictionaries;   // word-list files
  uint32_t options = kDefaultOptions;

  bool operator==(const SpellCheckerConfig&) const = default;
};

// One custom dictionary: a word list in a file. Safe from any thread.
class CustomDictionary {
 public:
  explicit CustomDictionary(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& fileName() const { return fileName_; }
  // true: reads the file again (a missing file is an empty list); false: forgets the words.
  // False when the file exists and cannot be read.
  bool SetLoaded(bool loaded);
  bool loaded() const;
  // The word as written; a word in capitals or with a capital first letter also matches the
  // list's lower-case (or capitalised) form, as a dictionary word does.
  bool contains(std::u16string_view word) const;
  void addWord(std::u16string_view word);
  size_t wordCount() const;
  // Writes the list back (one word a line, sorted), replacing the file whole; false on failure.
  bool save() const;

 private:
  const std::string fileName_;
  mutable std::mutex lock_;
  bool loaded_ = false;
  std::set<std::u16string> words_;
};

class SpellChecker {
 public:
  using Saver = std::function<bool(const SpellCheckerConfig&)>;
  using ChangeHandler = std::function<void(bool)>;
  using StringHook = std::function<void(int id, std::u16string& text)>;
  using CompletionHook = std::function<void()>;

  SpellChecker();
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // The configuration: replacing it takes effect at the next setup (the options at once).
  SpellCheckerConfig configuration() const;
  void setConfiguration(SpellCheckerConfig config);
  // Loads the main and custom dictionaries the configuration names, replacing the loaded ones.
  void setup();

  // The list of main dictionaries (changes take effect at the next setup).
  void clearMainDictionaries();
  int mainDictionaryCount() const;
  int addMainDictionary(std::u16string_view name);      // the new entry's index
  int removeMainDictionary(std::u16string_view name);   // the index it had, or -1
  bool hasMainDictionary(std::u16string_view name) const;
  std::optional<std::u16string> mainDictionaryName(int index) const;
  // How many main dictionaries the last setup loaded.
  int loadedMainDictionaryCount() const;

  uint32_t options() const { return options_.load(); }
  void setOptions(uint32_t options);

  // The word test: true when a loaded main dictionary or a custom dictionary knows the word.
  bool checkWord(std::u16string_view word) const;
  // Replacements the main dictionaries offer for a word, best first, without repeats; at most
  // maxCount. A word longer than kMaxSuggestLength units gets none (the search grows fast with the
  // length).
  static constexpr size_t kMaxSuggestLength = 64;
  std::vector<std::u16string> suggest(std::u16string_view word, size_t maxCount = 16) const;
  // Units to skip at pos by the pre-check rules the options switch on (0: none).
  size_t RunPreCheckIgnore(std::u16string_view text, size_t pos) const;
  // Pre-check rules the options switch on (SpellPreCheckRules).
  uint32_t preCheckRules() const;
  // True when a rejected word is to be ignored: in capitals while soIgnoreCapitals is on, or one
  // the user chose to ignore in this run.
  bool postCheckIgnore(std::u16string_view word) const;
  void addIgnoredWord(std::u16string_view word);
  void clearIgnoredWords();

  // The active custom dictionaries, in order. An entry can be taken out (without being destroyed)
  // and added back at the end.
  std::vector<std::shared_ptr<CustomDictionary>> customDictionaries() const;
  void addCustomDictionary(std::shared_ptr<CustomDictionary> dictionary);
  std::shared_ptr<CustomDictionary> takeCustomDictionary(const CustomDictionary* dictionary);

  // Saving: the saver receives the configuration (the custom list as it stands); false without one.
  void setConfigurationSaver(Saver saver);
  bool saveConfiguration() const;
  // The change notice, sent by notifyChanged on the calling thread.
  void setChangeHandler(ChangeHandler handler);
  void notifyChanged(bool changed) const;

  // Events of the dialog check: a text of the dialog about to be shown (the hook may replace it)
  // and the end of a check.
  void setStringHook(StringHook hook);
  void setCompletionHook(CompletionHook hook);
  std::u16string getString(int id, std::u16string text) const;
  void completeCheck() const;

 private:
  struct Dictionary;
  bool checkWordLocked(std::u16string_view word) const;

  mutable std::mutex lock_;
  SpellCheckerConfig config_;
  std::atomic<uint32_t> options_{SpellCheckerConfig::kDefaultOptions};
  std::vector<std::unique_ptr<Dictionary>> loaded_;
  std::vector<std::shared_ptr<CustomDictionary>> custom_;
  std::set<std::u16string> ignored_;
  Saver saver_;
  ChangeHandler changeHandler_;
  StringHook stringHook_;
  CompletionHook completionHook_;
};

}  // namespace orvane::platform
