// The word parser, the pre-check rules and the spell checker over Hunspell, with a small Latin-1
// dictionary beside this test and Debian's en_US.
#include "platform/spellchecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/spellwordparser.h"
#include "tests/support/testsupport.h"

using namespace orvane::platform;
namespace fs = std::filesystem;

namespace {

std::string fixtures() { return (orvane::test::sourceDir() / "tests/platform/fixtures").string(); }

std::vector<std::u16string> words(std::u16string_view text, uint32_t rules = 0) {
  SpellWordParser parser;
  if (rules) parser.setPreCheckIgnore([rules](std::u16string_view t, size_t p) { return spellPreCheckIgnore(t, p, rules); });
  parser.start(text, {});
  std::vector<std::u16string> out;
  for (std::u16string_view w = parser.nextWord(); !w.empty(); w = parser.nextWord()) out.emplace_back(w);
  return out;
}

using Words = std::vector<std::u16string>;

}  // namespace

TEST(SpellWordParser, FindsWords) {
  struct Case {
    std::u16string text;
    Words expected;
  } cases[] = {
      {u"well-known", {u"well", u"known"}},
      {u"well - known", {u"well", u"known"}},
      {u"AT&T", {u"AT", u"T"}},
      {u"don't and don\u2019t", {u"don't", u"and", u"don\u2019t"}},
      {u"'quoted' rock''n", {u"quoted", u"rock", u"n"}},
      {u"x2y 2024", {u"x2y", u"2024"}},
      {u"tab\there", {u"tab", u"here"}},
      {u"\U0001F600emoji\U0001F600 after", {u"emoji", u"after"}},
      {u"cafe\u0301 ok", {u"cafe\u0301", u"ok"}},    // the combining accent stays in its word
      {u"\U0001D400bc", {u"\U0001D400bc"}},            // a letter outside the basic plane
      {u"", {}},
      {u" -- ", {}},
      {u"end'", {u"end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
}

TEST(SpellWordParser, HookSeesEveryCharacterBetweenWordsAndNoneInside) {
  SpellWordParser parser;
  std::u32string seen;
  const std::u16string text = u" \U0001F600ab-c'd ";
  parser.start(text, [&](char32_t c) { seen += c; });
  EXPECT_EQ(seen, U" \U0001F600");  // before the first word, when the parse starts
  EXPECT_EQ(parser.nextWord(), u"ab");
  EXPECT_EQ(seen, U" \U0001F600-");  // the character that ends a word, up to the next word
  EXPECT_EQ(parser.wordStart(), 3u);  // UTF-16 units: the emoji takes two
  EXPECT_EQ(parser.nextWord(), u"c'd");
  EXPECT_EQ(seen, U" \U0001F600- ");
  EXPECT_EQ(parser.nextWord(), u"");
}

TEST(SpellWordParser, PreCheckRules) {
  struct Case {
    std::u16string text;
    uint32_t rules;
    Words expected;
  } cases[] = {
      {u"<p class=\"x\">Helo</p> AT&amp;T &#233;t&#xE9;", kPreCheckMarkup, {u"Helo", u"AT", u"T", u"t"}},
      {u"<p class=\"x\">Helo", 0, {u"p", u"class", u"x", u"Helo"}},
      {u"a < b and c<d", kPreCheckMarkup, {u"a", u"b", u"and", u"c", u"d"}},  // no tag without ">" before "<"
      {u"see http://exmple.org/pth?q=1 or www.exmple.com.", kPreCheckAddresses, {u"see", u"or"}},
      {u"mail jo.smith@exmple.co.uk now", kPreCheckAddresses, {u"mail", u"now"}},
      {u"not@mail or me.too", kPreCheckAddresses, {u"not", u"mail", u"or", u"me", u"too"}},
      {u"x2y 2024 abc", kPreCheckDigits, {u"abc"}},
      {u"x2y abc", 0, {u"x2y", u"abc"}},
      {u"<b>x2y</b>", kPreCheckMarkup | kPreCheckDigits, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(words(c.text, c.rules), c.expected) << std::string(c.text.begin(), c.text.end());
}

TEST(SpellWordParser, HostileTextStaysLinear) {
  // Many "<" without ">", address-like runs and long words: each would be quadratic if rescanned.
  std::u16string text;
  for (int i = 0; i < 20000; ++i) text += u"<a.a@";
  text += std::u16string(200000, u'x');
  EXPECT_EQ(words(text, kPreCheckMarkup | kPreCheckAddresses | kPreCheckDigits).back().size(), 200000u);
}

class SpellCheckerTest : public ::testing::Test {
 protected:
  orvane::test::TempDir dir;
  SpellCheckerConfig config(std::vector<std::u16string> mains) {
    SpellCheckerConfig c;
    c.dictionaryFolders = {(dir / "Dictionary").string(), fixtures()};
    c.mainDictionaries = std::move(mains);
    return c;
  }
};

TEST_F(SpellCheckerTest, WordTestInTheDictionarysOwnEncoding) {
  SpellChecker checker;
  checker.setConfiguration(config({u"missing", u"xx_TEST"}));
  checker.setup();
  EXPECT_EQ(checker.loadedMainDictionaryCount(), 1);
  EXPECT_EQ(checker.mainDictionaryCount(), 2);  // the missing name stays listed
  struct {
    std::u16string word;
    bool ok;
  } cases[] = {{u"hello", true},   {u"worlds", true}, {u"Hello", true},     {u"HELLO", true},
               {u"caf\u00e9", true}, {u"cafe\u0301", true}, {u"na\u00efve", true}, {u"helo", false},
               {u"caf\u20ac", false}, {u"orvane", false},  {u"Orvane", true},    {u"", false}};
  for (const auto& c : cases) EXPECT_EQ(checker.checkWord(c.word), c.ok) << std::string(c.word.begin(), c.word.end());
}

TEST_F(SpellCheckerTest, DictionaryNamesThatLeaveTheFoldersLoadNothing) {
  fs::create_directories(dir / "Dictionary" / "sub");
  fs::copy_file(fixtures() + "/xx_TEST.aff", dir / "Dictionary" / "sub" / "xx_TEST.aff");
  fs::copy_file(fixtures() + "/xx_TEST.dic", dir / "Dictionary" / "sub" / "xx_TEST.dic");
  SpellChecker checker;
  checker.setConfiguration(config({u"sub/xx_TEST", u"../Dictionary/sub/xx_TEST", u".", u""}));
  checker.setup();
  EXPECT_EQ(checker.loadedMainDictionaryCount(), 0);
  EXPECT_EQ(checker.mainDictionaryCount(), 4);
  EXPECT_FALSE(checker.checkWord(u"hello"));
}

TEST_F(SpellCheckerTest, SystemDictionaryAndDualCapitals) {
  SpellChecker checker;
  checker.setConfiguration(config({u"en_US"}));
  checker.setup();
  ASSERT_EQ(checker.loadedMainDictionaryCount(), 1);
  EXPECT_TRUE(checker.checkWord(u"well"));
  EXPECT_TRUE(checker.checkWord(u"don't"));
  EXPECT_TRUE(checker.checkWord(u"don\u2019t"));
  EXPECT_FALSE(checker.checkWord(u"tset"));
  EXPECT_FALSE(checker.checkWord(u"THe"));  // soDUalCaps is on by default
  checker.setOptions(checker.options() & ~SpellCheckerConfig::soDUalCaps);
  EXPECT_TRUE(checker.checkWord(u"THe"));
}

// Suggestions come back from each dictionary's own encoding, best first and once each; an
// overlong word gets none.
TEST_F(SpellCheckerTest, SuggestionsInTheDictionarysOwnEncoding) {
  SpellChecker checker;
  checker.setConfiguration(config({u"xx_TEST", u"en_US"}));
  checker.setup();
  ASSERT_EQ(checker.loadedMainDictionaryCount(), 2);
  const std::vector<std::u16string> cafe = checker.suggest(u"cafx");
  ASSERT_FALSE(cafe.empty());
  EXPECT_EQ(cafe.front(), u"caf\u00e9");  // from the ISO 8859-1 list
  const std::vector<std::u16string> test = checker.suggest(u"tset");
  EXPECT_NE(std::find(test.begin(), test.end(), u"test"), test.end());
  EXPECT_EQ(std::set<std::u16string>(test.begin(), test.end()).size(), test.size());
  EXPECT_LE(checker.suggest(u"tset", 2).size(), 2u);
  EXPECT_TRUE(checker.suggest(std::u16string(SpellChecker::kMaxSuggestLength + 1, u'x')).empty());
  EXPECT_TRUE(checker.suggest(u"").empty());
}

TEST_F(SpellCheckerTest, MainListOperations) {
  SpellChecker checker;
  checker.setConfiguration(config({u"en_US"}));
  EXPECT_EQ(checker.addMainDictionary(u"de_DE"), 1);
  EXPECT_TRUE(checker.hasMainDictionary(u"de_DE"));
  EXPECT_FALSE(checker.hasMainDictionary(u"de_de"));  // names compare exactly
  EXPECT_EQ(checker.removeMainDictionary(u"fr_FR"), -1);
  EXPECT_EQ(checker.mainDictionaryCount(), 2);
  EXPECT_EQ(checker.removeMainDictionary(u"en_US"), 0);
  EXPECT_EQ(checker.mainDictionaryName(0), std::u16string(u"de_DE"));
  EXPECT_EQ(checker.mainDictionaryName(1), std::nullopt);
  EXPECT_EQ(checker.mainDictionaryName(-1), std::nullopt);
  checker.clearMainDictionaries();
  EXPECT_EQ(checker.mainDictionaryCount(), 0);
}

TEST_F(SpellCheckerTest, IgnoreRules) {
  SpellChecker checker;
  EXPECT_FALSE(checker.postCheckIgnore(u"NASA"));  // capitals are checked by default
  checker.setOptions(checker.options() | SpellCheckerConfig::soIgnoreCapitals);
  EXPECT_TRUE(checker.postCheckIgnore(u"NASA"));
  EXPECT_TRUE(checker.postCheckIgnore(u"DON'T"));
  EXPECT_FALSE(checker.postCheckIgnore(u"NaSA"));
  EXPECT_FALSE(checker.postCheckIgnore(u"2024"));
  checker.addIgnoredWord(u"tset");
  EXPECT_TRUE(checker.postCheckIgnore(u"tset"));
  checker.clearIgnoredWords();
  EXPECT_FALSE(checker.postCheckIgnore(u"tset"));

  const std::u16string text = u"<b> x2y www.a.org";
  EXPECT_EQ(checker.RunPreCheckIgnore(text, 0), 3u);
  EXPECT_EQ(checker.RunPreCheckIgnore(text, 4), 3u);
  EXPECT_EQ(checker.RunPreCheckIgnore(text, 8), 9u);
  checker.setOptions(0);
  for (size_t p : {0, 4, 8}) EXPECT_EQ(checker.RunPreCheckIgnore(text, p), 0u);
}

TEST_F(SpellCheckerTest, CustomDictionaries) {
  const fs::path list = dir / "Dictionary" / "autocorrect.adu";
  fs::create_directories(list.parent_path());
  orvane::test::writeFileBytes(list, "\xEF\xBB\xBForvane\r\n  Kestrune \n\nzq\xC3\xA9\n");
  SpellChecker checker;
  auto c = config({});
  c.customDictionaries = {list.string(), (dir / "none.adu").string()};
  checker.setConfiguration(c);
  checker.setup();
  ASSERT_EQ(checker.customDictionaries().size(), 2u);
  for (auto w : {u"orvane", u"Orvane", u"ORVANE", u"Kestrune", u"KESTRUNE", u"zq\u00e9"}) EXPECT_TRUE(checker.checkWord(w));
  EXPECT_FALSE(checker.checkWord(u"kestrune"));

  auto user = checker.customDictionaries()[0];
  auto taken = checker.takeCustomDictionary(user.get());
  EXPECT_EQ(taken, user);
  EXPECT_FALSE(checker.checkWord(u"orvane"));
  EXPECT_EQ(checker.configuration().customDictionaries, std::vector<std::string>{(dir / "none.adu").string()});
  checker.addCustomDictionary(taken);
  EXPECT_EQ(checker.customDictionaries().back(), user);
  taken->addWord(u"Tarnwick");
  ASSERT_TRUE(taken->save());
  ASSERT_TRUE(taken->SetLoaded(true));
  EXPECT_TRUE(checker.checkWord(u"Tarnwick"));
  EXPECT_EQ(taken->wordCount(), 4u);
  EXPECT_EQ(orvane::test::readFileBytes(list), "Kestrune\nTarnwick\norvane\nzq\xC3\xA9\n");
}

// Lines of white space, stray CRs and byte-order marks at a line's start give no words and no parts
// of words, so a list saves and reads back to the same words and the same file.
TEST_F(SpellCheckerTest, CustomListsReadBackWhatTheySave) {
  const fs::path list = dir / "custom.adu";
  orvane::test::writeFileBytes(list, "first\r\n\r\t\n\r\r\nsecond\r\r\n\v\f\n\xEF\xBB\xBFthird\nx\xEF\xBC\xA1\n");
  CustomDictionary first(list.string());
  ASSERT_TRUE(first.SetLoaded(true));
  EXPECT_EQ(first.wordCount(), 4u);
  EXPECT_TRUE(first.contains(u"second"));
  EXPECT_TRUE(first.contains(u"third"));
  ASSERT_TRUE(first.save());
  const std::string saved = orvane::test::readFileBytes(list);
  EXPECT_EQ(saved, "first\nsecond\nthird\nx\xEF\xBC\xA1\n");
  CustomDictionary again(list.string());
  ASSERT_TRUE(again.SetLoaded(true));
  EXPECT_EQ(again.wordCount(), 4u);
  ASSERT_TRUE(again.save());
  EXPECT_EQ(orvane::test::readFileBytes(list), saved);
}

TEST_F(SpellCheckerTest, SaverNoticeAndDialogHooks) {
  SpellChecker checker;
  EXPECT_FALSE(checker.saveConfiguration());
  SpellCheckerConfig saved;
  checker.setConfigurationSaver([&](const SpellCheckerConfig& c) { saved = c; return true; });
  checker.setConfiguration(config({u"en_US"}));
  checker.setOptions(SpellCheckerConfig::soLiveSpelling);
  EXPECT_TRUE(checker.saveConfiguration());
  EXPECT_EQ(saved.mainDictionaries, std::vector<std::u16string>{u"en_US"});
  EXPECT_EQ(saved.options, SpellCheckerConfig::soLiveSpelling);
  int notices = 0, completions = 0;
  checker.setChangeHandler([&](bool changed) { notices += changed; });
  checker.notifyChanged(true);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(checker.getString(61, u"package text"), u"package text");
  checker.setStringHook([](int id, std::u16string& text) { if (id == 61) text = u"ours"; });
  EXPECT_EQ(checker.getString(61, u"package text"), u"ours");
  checker.setCompletionHook([&] { ++completions; });
  checker.completeCheck();
  EXPECT_EQ(completions, 1);
}

TEST_F(SpellCheckerTest, SetupWhileOtherThreadsTestWords) {
  SpellChecker checker;
  checker.setConfiguration(config({u"xx_TEST"}));
  checker.setup();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        checker.checkWord(u"hello");
        checker.checkWord(u"caf\u00e9");
      }
    });
  for (int i = 0; i < 20; ++i) checker.setup();
  for (auto& t : threads) t.join();
  EXPECT_TRUE(checker.checkWord(u"hello"));
}
