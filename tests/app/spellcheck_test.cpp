// The engine's spell-check callbacks over the program's spell checker: every code, parse sessions
// with their counts, the missing-dictionary answers, and the configuration in the registry.
#include "app/spellcheck.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

#include "app/enginecallbacks.h"
#include "tests/support/testsupport.h"

using orvane::platform::SpellChecker;
using orvane::platform::SpellCheckerConfig;

namespace {

std::string fixtures() { return (orvane::test::sourceDir() / "tests/platform/fixtures").string(); }

struct WordStep {
  std::u16string word;
  int nonLetters;      // code 0x80 after the next-word request
  int joinersBefore;   // code 0x100 after it
  bool operator==(const WordStep&) const = default;
};

// One engine session over text: prepare with the hook, next words to the empty one, release.
std::vector<WordStep> session(const std::u16string& text) {
  std::vector<WordStep> steps;
  EXPECT_EQ(spellCheckCallback(text.c_str(), 0x48), 1);
  for (int guard = 0; guard < 100; ++guard) {
    const intptr_t p = spellCheckCallback(nullptr, 0x20);
    EXPECT_NE(p, 0);
    if (!p) break;
    std::u16string word(reinterpret_cast<const char16_t*>(p));
    const int nonLetters = int(spellCheckCallback(nullptr, 0x80));
    const int joiners = int(spellCheckCallback(nullptr, 0x100));
    if (word.empty()) break;
    steps.push_back({word, nonLetters, joiners});
  }
  EXPECT_EQ(spellCheckCallback(nullptr, 0x10), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x20), 0);  // released: no parser
  return steps;
}

class SpellCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override { releaseSpellParsing(); }
  void TearDown() override {
    registerSpellChecker(nullptr);
    releaseSpellParsing();
  }
  orvane::test::ScopedXdgHome home;

  std::unique_ptr<SpellChecker> makeChecker(std::vector<std::u16string> mains) {
    auto checker = std::make_unique<SpellChecker>();
    SpellCheckerConfig config;
    config.dictionaryFolders = {fixtures()};
    config.mainDictionaries = std::move(mains);
    checker->setConfiguration(config);
    checker->setup();
    checker->setConfigurationSaver(&saveSpellConfiguration);
    return checker;
  }
};

}  // namespace

TEST_F(SpellCallbackTest, WithoutAChecker) {
  registerSpellChecker(nullptr);
  for (int32_t code : {0x1, 0x2, 0x4, 0x10, 0x20, 0x80, 0x100, 0x200, 0x400, 0x800, 0x2000, 3})
    EXPECT_EQ(spellCheckCallback(u"word", code), 0) << code;
  for (int32_t code : {0x8, 0x48, 0x1000}) EXPECT_EQ(spellCheckCallback(u"word", code), -1) << code;
  EXPECT_EQ(engineDictionaryCallback(1, 0), nullptr);
}

TEST_F(SpellCallbackTest, SessionsFindWordsAndCount) {
  auto checker = makeChecker({u"xx_TEST"});
  registerSpellChecker(checker.get());
  using Steps = std::vector<WordStep>;
  struct Case {
    std::u16string text;
    Steps expected;
  } cases[] = {
      {u"well-known", {{u"well", 1, 0}, {u"known", 0, 1}}},
      {u"well - known", {{u"well", 1, 0}, {u"known", 0, 0}}},  // the space after "-" clears the joiners
      {u"well--known", {{u"well", 2, 0}, {u"known", 0, 2}}},
      {u"AT&T", {{u"AT", 1, 0}, {u"T", 0, 0}}},
      {u"don't", {{u"don't", 0, 0}}},
      {u"x2y abc", {{u"abc", 0, 0}}},  // words holding digits are skipped by default
      {u"a\tb_c", {{u"a", 0, 0}, {u"b", 1, 0}, {u"c", 0, 1}}},
      {u"\U0001F600hello\U0001F600", {{u"hello", 1, 0}}},
      {u"cafe\u0301", {{u"cafe\u0301", 0, 0}}},
      {u"-lead", {{u"lead", 0, 1}}},  // joiners before the first word are counted for it
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(session(c.text), c.expected) << std::string(c.text.begin(), c.text.end());

  // Without the hook nothing is counted.
  ASSERT_EQ(spellCheckCallback(u"a-b", 0x8), 1);
  spellCheckCallback(nullptr, 0x20);
  spellCheckCallback(nullptr, 0x20);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x80), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x100), 0);
}

TEST_F(SpellCallbackTest, EveryCode) {
  auto checker = makeChecker({u"xx_TEST"});
  registerSpellChecker(checker.get());
  // 0x20 before any prepare: 0, and the counts are reset.
  spellParseState().nonLetterCount = 5;
  spellParseState().joinerCount = 7;
  EXPECT_EQ(spellCheckCallback(nullptr, 0x20), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x80), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x100), 7);
  EXPECT_EQ(spellParseState().joinerCount, 0);

  struct Case {
    int32_t code;
    const char16_t* text;
    intptr_t expected;
  } cases[] = {
      {0x1, u"hello", 1},     {0x1, u"helo", 0},      {0x1, u"cafe\u0301", 1}, {0x1, nullptr, 0},
      {0x4, u"helo", 0},      {0x4, u"NASA", 0},      {0x400, nullptr, 1},     {0x2000, u"xx_TEST", 1},
      {0x2000, u"xx_test", 0}, {0x800, u"en_US", 1},  {0x2000, u"en_US", 1},   {0x1000, u"fr_FR", -1},
      {0x400, nullptr, 2},    {0x1000, u"xx_TEST", 0}, {0x400, nullptr, 1},    {3, u"hello", 0},
      {0x40, u"hello", 0},    {0x400, nullptr, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(spellCheckCallback(c.text, c.code), c.expected) << std::hex << c.code;
  EXPECT_EQ(std::u16string(engineDictionaryCallback(1, 0)), u"en_US");
  EXPECT_EQ(engineDictionaryCallback(1, 1), nullptr);
  EXPECT_EQ(engineDictionaryCallback(1, -1), nullptr);
  EXPECT_EQ(engineDictionaryCallback(2, 0), nullptr);

  checker->setOptions(checker->options() | SpellCheckerConfig::soIgnoreCapitals);
  EXPECT_EQ(spellCheckCallback(u"NASA", 0x4), 1);
  checker->addIgnoredWord(u"helo");
  EXPECT_EQ(spellCheckCallback(u"helo", 0x4), 1);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x200), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x400), 0);
}

TEST_F(SpellCallbackTest, NoDictionaryFoundAndTheSavedList) {
  auto checker = makeChecker({u"nosuch"});
  int notices = 0;
  checker->setChangeHandler([&](bool changed) { notices += changed; });
  registerSpellChecker(checker.get());
  EXPECT_EQ(spellCheckCallback(u"hello", 0x8), -1);
  EXPECT_EQ(spellCheckCallback(u"hello", 0x48), -1);
  EXPECT_EQ(spellCheckCallback(u"hello", 0x1), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x400), 1);
  EXPECT_EQ(std::u16string(engineDictionaryCallback(1, 0)), u"nosuch");  // a missing name stays listed

  // The engine's options window changes the list and asks for the set-up again.
  EXPECT_EQ(spellCheckCallback(u"xx_TEST", 0x800), 1);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x2), 0);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(spellCheckCallback(u"hello", 0x1), 1);
  EXPECT_EQ(spellCheckCallback(u"hello", 0x48), 1);

  // A new checker loads the saved list.
  SpellCheckerConfig loaded;
  loaded.dictionaryFolders = {fixtures()};
  loaded.options = 0;
  ASSERT_TRUE(loadSpellConfiguration(loaded));
  EXPECT_EQ(loaded.mainDictionaries, (std::vector<std::u16string>{u"nosuch", u"xx_TEST"}));
  EXPECT_EQ(loaded.options, SpellCheckerConfig::kDefaultOptions);
  SpellChecker second;
  second.setConfiguration(loaded);
  second.setup();
  EXPECT_EQ(second.loadedMainDictionaryCount(), 1);
  EXPECT_TRUE(second.checkWord(u"worlds"));
}

TEST_F(SpellCallbackTest, ConfigurationRoundTrip) {
  SpellCheckerConfig defaults;
  defaults.mainDictionaries = {u"en_US"};
  SpellCheckerConfig config = defaults;
  ASSERT_TRUE(loadSpellConfiguration(config));  // nothing stored: the defaults stay
  EXPECT_EQ(config, defaults);
  config.mainDictionaries = {u"de_DE", u"en_GB"};
  config.customDictionaries = {"/tmp/x y/autocorrect.adu"};
  config.options = SpellCheckerConfig::soLiveSpelling | SpellCheckerConfig::soDUalCaps;
  ASSERT_TRUE(saveSpellConfiguration(config));
  SpellCheckerConfig read = defaults;
  ASSERT_TRUE(loadSpellConfiguration(read));
  EXPECT_EQ(read, config);
  config.mainDictionaries.clear();
  ASSERT_TRUE(saveSpellConfiguration(config));
  read = defaults;
  ASSERT_TRUE(loadSpellConfiguration(read));
  EXPECT_TRUE(read.mainDictionaries.empty());  // an emptied list stays empty
}

// The engine asks for dictionary names on the main thread and on the Batch Wizard's work thread: a
// name handed to one thread stays as it was while the other asks for another.
TEST_F(SpellCallbackTest, DictionaryNamesStayPerThread) {
  auto checker = makeChecker({u"xx_TEST", u"en_US"});
  registerSpellChecker(checker.get());
  const char16_t* mine = engineDictionaryCallback(1, 0);
  std::u16string theirs;
  std::thread other([&] { theirs = engineDictionaryCallback(1, 1); });
  other.join();
  EXPECT_EQ(theirs, u"en_US");
  EXPECT_EQ(std::u16string(mine), u"xx_TEST");
}
