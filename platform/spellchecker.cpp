#include "platform/spellchecker.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <hunspell/hunspell.hxx>

#include "platform/atomicfile.h"
#include "platform/spellwordparser.h"
#include "platform/utf8text.h"

namespace orvane::platform {

namespace {

constexpr const char* kSystemDictionaryFolder = "/usr/share/hunspell";

std::u16string mapCase(std::u16string_view text, bool upper) {
  std::u16string out(text.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    auto fn = upper ? u_strToUpper : u_strToLower;
    const int32_t n = fn(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                         reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(size_t(n), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(size_t(n));
    return out;
  }
  return std::u16string(text);
}

// How the letters of a word are cased.
struct WordCase {
  int letters = 0, upper = 0, lower = 0;
  bool firstUpper = false, secondUpper = false;
};

WordCase caseOf(std::u16string_view word) {
  WordCase result;
  for (size_t i = 0; i < word.size();) {
    char32_t c;
    U16_NEXT(word.data(), i, word.size(), c);
    if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
    const bool up = u_isUUppercase(c);
    if (result.letters == 0) result.firstUpper = up;
    if (result.letters == 1) result.secondUpper = up;
    ++result.letters;
    if (up) ++result.upper;
    if (u_isULowercase(c)) ++result.lower;
  }
  return result;
}

// The word with its first letter kept and the rest in lower case ("ORVANE" -> "Orvane").
std::u16string capitalised(std::u16string_view word) {
  if (word.empty()) return {};
  size_t first = 0;
  char32_t c;
  U16_NEXT(word.data(), first, word.size(), c);
  return std::u16string(word.substr(0, first)) + mapCase(word.substr(first), false);
}

bool safeDictionaryName(std::u16string_view name) {
  return !name.empty() && name.front() != u'.' && name.find(u'/') == std::u16string_view::npos &&
         name.find(u'\0') == std::u16string_view::npos;
}

// ICU's name for the encoding a .aff file's SET gives.
std::string converterName(const std::string& hunspellEncoding) {
  if (hunspellEncoding.rfind("microsoft-cp", 0) == 0) return "windows-" + hunspellEncoding.substr(12);
  if (hunspellEncoding == "ISCII-DEVANAGARI") return "ISCII,version=0";
  return hunspellEncoding;
}

}  // namespace

// ---- CustomDictionary ----

bool CustomDictionary::SetLoaded(bool loaded) {
  std::set<std::u16string> words;
  bool ok = true;
  if (loaded) {
    std::ifstream in(fileName_, std::ios::binary);
    if (in) {
      std::string line;
      while (std::getline(in, line)) {
        // One word a line, without the white space around it (CR of a CR LF line end included)
        // and without a byte-order mark before it (the file's, or one met at a line's start), so
        // that what is saved reads back the same.
        std::u16string word = utf8ToUtf16(line);
        constexpr std::u16string_view kAround = u" \t\r\n\v\f\uFEFF";
        const size_t first = word.find_first_not_of(kAround);
        if (first == std::u16string::npos) continue;
        word = word.substr(first, word.find_last_not_of(kAround) - first + 1);
        words.insert(std::move(word));
      }
      ok = !in.bad();
    } else {
      std::error_code ec;
      ok = !std::filesystem::exists(fileName_, ec);
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  words_ = std::move(words);
  loaded_ = loaded;
  return ok;
}

bool CustomDictionary::loaded() const {
  std::lock_guard<std::mutex> guard(lock_);
  return loaded_;
}

bool CustomDictionary::contains(std::u16string_view word) const {
  if (word.empty()) return false;
  std::lock_guard<std::mutex> guard(lock_);
  if (words_.empty()) return false;
  if (words_.count(std::u16string(word))) return true;
  const WordCase wc = caseOf(word);
  if (!wc.firstUpper) return false;
  if (wc.lower == 0 && words_.count(capitalised(word))) return true;
  return words_.count(mapCase(word, false)) > 0;
}

void CustomDictionary::addWord(std::u16string_view word) {
  if (word.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  words_.insert(std::u16string(word));
}

size_t CustomDictionary::wordCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return words_.size();
}

bool CustomDictionary::save() const {
  std::string bytes;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& word : words_) {
      if (auto utf8 = utf16ToUtf8(word)) bytes += *utf8 + "\n";
    }
  }
  // Replaced whole: a failed write keeps the old list.
  const std::filesystem::path target(fileName_);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  return !writeFileAtomically(fileName_, bytes, 0600);
}

// ---- SpellChecker ----

struct SpellChecker::Dictionary {
  std::unique_ptr<Hunspell> hunspell;
  UConverter* converter = nullptr;  // null: UTF-8

  ~Dictionary() {
    if (converter) ucnv_close(converter);
  }

  // The word in this dictionary's encoding; nothing when it has no form there.
  std::optional<std::string> encode(std::u16string_view word) const {
    if (!converter) return utf16ToUtf8(word);
    UErrorCode status = U_ZERO_ERROR;
    std::string out(word.size() * size_t(ucnv_getMaxCharSize(converter)) + 1, '\0');
    ucnv_resetFromUnicode(converter);
    const int32_t n = ucnv_fromUChars(converter, out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar*>(word.data()), int32_t(word.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(size_t(n));
    return out;
  }

  // A word of this dictionary's encoding in UTF-16; nothing when it does not convert.
  std::optional<std::u16string> decode(const std::string& bytes) const {
    if (!converter) return utf8ToUtf16Strict(bytes);
    UErrorCode status = U_ZERO_ERROR;
    std::u16string out(bytes.size() * 2 + 1, u'\0');
    ucnv_resetToUnicode(converter);
    const int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.data(),
                                    int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(size_t(n));
    return out;
  }

  static std::unique_ptr<Dictionary> load(const std::u16string& name, const std::vector<std::string>& folders) {
    if (!safeDictionaryName(name)) return nullptr;
    const std::optional<std::string> base = utf16ToUtf8(name);
    if (!base) return nullptr;
    std::vector<std::string> searched = folders;
    searched.push_back(kSystemDictionaryFolder);
    for (const std::string& folder : searched) {
      if (folder.empty()) continue;
      const std::string aff = folder + "/" + *base + ".aff", dic = folder + "/" + *base + ".dic";
      std::error_code ec;
      if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec)) continue;
      auto dictionary = std::make_unique<Dictionary>();
      dictionary->hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
      const std::string encoding = dictionary->hunspell->get_dict_encoding();
      if (!encoding.empty() && encoding != "UTF-8" && encoding != "utf-8") {
        UErrorCode status = U_ZERO_ERROR;
        dictionary->converter = ucnv_open(converterName(encoding).c_str(), &status);
        if (U_FAILURE(status)) return nullptr;  // an encoding we cannot write: the dictionary is unusable
        status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(dictionary->converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
      }
      return dictionary;
    }
    return nullptr;
  }
};

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

SpellCheckerConfig SpellChecker::configuration() const {
  std::lock_guard<std::mutex> guard(lock_);
  SpellCheckerConfig config = config_;
  config.options = options_.load();
  return config;
}

void SpellChecker::setConfiguration(SpellCheckerConfig config) {
  std::lock_guard<std::mutex> guard(lock_);
  options_ = config.options;
  config_ = std::move(config);
}

void SpellChecker::setup() {
  SpellCheckerConfig config = configuration();
  // The dictionaries are read without the lock, so that word tests of other threads go on meanwhile.
  std::vector<std::unique_ptr<Dictionary>> loaded;
  for (const std::u16string& name : config.mainDictionaries) {
    if (auto dictionary = Dictionary::load(name, config.dictionaryFolders)) loaded.push_back(std::move(dictionary));
  }
  std::vector<std::shared_ptr<CustomDictionary>> current;
  {
    std::lock_guard<std::mutex> guard(lock_);
    current = custom_;
  }
  std::vector<std::shared_ptr<CustomDictionary>> custom;
  for (const std::string& file : config.customDictionaries) {
    std::shared_ptr<CustomDictionary> dictionary;
    for (const auto& existing : current)
      if (existing->fileName() == file) dictionary = existing;
    if (!dictionary) dictionary = std::make_shared<CustomDictionary>(file);
    dictionary->SetLoaded(true);
    custom.push_back(std::move(dictionary));
  }
  std::lock_guard<std::mutex> guard(lock_);
  loaded_.swap(loaded);
  custom_ = std::move(custom);
  config_.customDictionaries.clear();
  for (const auto& dictionary : custom_) config_.customDictionaries.push_back(dictionary->fileName());
}

void SpellChecker::clearMainDictionaries() {
  std::lock_guard<std::mutex> guard(lock_);
  config_.mainDictionaries.clear();
}

int SpellChecker::mainDictionaryCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return int(config_.mainDictionaries.size());
}

int SpellChecker::addMainDictionary(std::u16string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  config_.mainDictionaries.emplace_back(name);
  return int(config_.mainDictionaries.size()) - 1;
}

int SpellChecker::removeMainDictionary(std::u16string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto& list = config_.mainDictionaries;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      return int(i);
    }
  }
  return -1;
}

bool SpellChecker::hasMainDictionary(std::u16string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : config_.mainDictionaries)
    if (entry == name) return true;
  return false;
}

std::optional<std::u16string> SpellChecker::mainDictionaryName(int index) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (index < 0 || size_t(index) >= config_.mainDictionaries.size()) return std::nullopt;
  return config_.mainDictionaries[size_t(index)];
}

int SpellChecker::loadedMainDictionaryCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return int(loaded_.size());
}

void SpellChecker::setOptions(uint32_t options) {
  std::lock_guard<std::mutex> guard(lock_);
  options_ = options;
  config_.options = options;
}

bool SpellChecker::checkWordLocked(std::u16string_view word) const {
  for (const auto& dictionary : loaded_) {
    const std::optional<std::string> encoded = dictionary->encode(word);
    if (encoded && !encoded->empty() && dictionary->hunspell->spell(*encoded)) return true;
  }
  for (const auto& dictionary : custom_)
    if (dictionary->contains(word)) return true;
  return false;
}

bool SpellChecker::checkWord(std::u16string_view input) const {
  if (input.empty()) return false;
  // Dictionaries hold composed forms: a decomposed "e" and accent is tested as one letter.
  std::u16string composed;
  std::u16string_view word = input;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_SUCCESS(status) &&
      unorm2_quickCheck(nfc, reinterpret_cast<const UChar*>(input.data()), int32_t(input.size()), &status) != UNORM_YES &&
      U_SUCCESS(status)) {
    composed.assign(input.size() * 3 + 4, u'\0');
    const int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(input.data()), int32_t(input.size()),
                                       reinterpret_cast<UChar*>(composed.data()), int32_t(composed.size()), &status);
    if (U_SUCCESS(status)) {
      composed.resize(size_t(n));
      word = composed;
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (checkWordLocked(word)) return true;
  if (!(options_.load() & SpellCheckerConfig::soDUalCaps)) {
    // Without dual-capital checking "THe" passes when "The" does.
    const WordCase wc = caseOf(word);
    if (wc.firstUpper && wc.secondUpper && wc.lower > 0 && wc.letters > 2) return checkWordLocked(capitalised(word));
  }
  return false;
}

std::vector<std::u16string> SpellChecker::suggest(std::u16string_view word, size_t maxCount) const {
  std::vector<std::u16string> out;
  if (word.empty() || word.size() > kMaxSuggestLength || maxCount == 0) return out;
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& dictionary : loaded_) {
    const std::optional<std::string> encoded = dictionary->encode(word);
    if (!encoded || encoded->empty()) continue;
    for (const std::string& bytes : dictionary->hunspell->suggest(*encoded)) {
      std::optional<std::u16string> suggestion = dictionary->decode(bytes);
      if (!suggestion || suggestion->empty()) continue;
      if (std::find(out.begin(), out.end(), *suggestion) != out.end()) continue;
      out.push_back(std::move(*suggestion));
      if (out.size() == maxCount) return out;
    }
  }
  return out;
}

uint32_t SpellChecker::preCheckRules() const {
  const uint32_t options = options_.load();
  uint32_t rules = 0;
  if (options & SpellCheckerConfig::soIgnoreMarkup) rules |= kPreCheckMarkup;
  if (options & SpellCheckerConfig::soIgnoreInternet) rules |= kPreCheckAddresses;
  if (options & SpellCheckerConfig::soIgnoreNumbers) rules |= kPreCheckDigits;
  return rules;
}

size_t SpellChecker::RunPreCheckIgnore(std::u16string_view text, size_t pos) const {
  return spellPreCheckIgnore(text, pos, preCheckRules());
}

bool SpellChecker::postCheckIgnore(std::u16string_view word) const {
  if (word.empty()) return false;
  if (options_.load() & SpellCheckerConfig::soIgnoreCapitals) {
    const WordCase wc = caseOf(word);
    if (wc.letters > 0 && wc.lower == 0) return true;
  }
  std::lock_guard<std::mutex> guard(lock_);
  return ignored_.count(std::u16string(word)) > 0;
}

void SpellChecker::addIgnoredWord(std::u16string_view word) {
  std::lock_guard<std::mutex> guard(lock_);
  ignored_.insert(std::u16string(word));
}

void SpellChecker::clearIgnoredWords() {
  std::lock_guard<std::mutex> guard(lock_);
  ignored_.clear();
}

std::vector<std::shared_ptr<CustomDictionary>> SpellChecker::customDictionaries() const {
  std::lock_guard<std::mutex> guard(lock_);
  return custom_;
}

void SpellChecker::addCustomDictionary(std::shared_ptr<CustomDictionary> dictionary) {
  if (!dictionary) return;
  std::lock_guard<std::mutex> guard(lock_);
  config_.customDictionaries.push_back(dictionary->fileName());
  custom_.push_back(std::move(dictionary));
}

std::shared_ptr<CustomDictionary> SpellChecker::takeCustomDictionary(const CustomDictionary* dictionary) {
  std::lock_guard<std::mutex> guard(lock_);
  for (size_t i = 0; i < custom_.size(); ++i) {
    if (custom_[i].get() != dictionary) continue;
    std::shared_ptr<CustomDictionary> taken = custom_[i];
    custom_.erase(custom_.begin() + std::ptrdiff_t(i));
    config_.customDictionaries.erase(config_.customDictionaries.begin() + std::ptrdiff_t(i));
    return taken;
  }
  return nullptr;
}

void SpellChecker::setConfigurationSaver(Saver saver) {
  std::lock_guard<std::mutex> guard(lock_);
  saver_ = std::move(saver);
}

bool SpellChecker::saveConfiguration() const {
  Saver saver;
  {
    std::lock_guard<std::mutex> guard(lock_);
    saver = saver_;
  }
  return saver ? saver(configuration()) : false;
}

void SpellChecker::setChangeHandler(ChangeHandler handler) {
  std::lock_guard<std::mutex> guard(lock_);
  changeHandler_ = std::move(handler);
}

void SpellChecker::notifyChanged(bool changed) const {
  ChangeHandler handler;
  {
    std::lock_guard<std::mutex> guard(lock_);
    handler = changeHandler_;
  }
  if (handler) handler(changed);
}

void SpellChecker::setStringHook(StringHook hook) {
  std::lock_guard<std::mutex> guard(lock_);
  stringHook_ = std::move(hook);
}

void SpellChecker::setCompletionHook(CompletionHook hook) {
  std::lock_guard<std::mutex> guard(lock_);
  completionHook_ = std::move(hook);
}

std::u16string SpellChecker::getString(int id, std::u16string text) const {
  StringHook hook;
  {
    std::lock_guard<std::mutex> guard(lock_);
    hook = stringHook_;
  }
  if (hook) hook(id, text);
  return text;
}

void SpellChecker::completeCheck() const {
  CompletionHook hook;
  {
    std::lock_guard<std::mutex> guard(lock_);
    hook = completionHook_;
  }
  if (hook) hook();
}

}  // namespace orvane::platform
