// Spell checks (kind 9) through a fake pair of callbacks: the blocks of visible text and their
// positions, joined words, the ignore rule, repeated words, counts and note, message options, the
// failures without a spell checker, the callback lock across threads and parsers that misbehave.
#include <atomic>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

enum class Parser { Normal, PrepareFails, SameWordForever, AbsentWord, HugeWord };

// The fake spell checker: a small word list, an ignore rule (words in capitals), a word parser that
// splits on everything but letters and apostrophes, and two main dictionaries. It aborts when two
// threads are inside it at once.
struct Fake {
  std::atomic<int> inside{0};
  std::atomic<Parser> parser{Parser::Normal};
  std::atomic<int> wordTests{0};
  std::set<std::u16string> tested;  // every word of a code-1 test
  std::u16string text;
  size_t at = 0;
  bool prepared = false;
  intptr_t joiners = 0, nonLetters = 0;
  std::u16string word;
  std::u16string name;
};
Fake fake;
// The program asking the engine something while one of its words is tested (null: nothing asked).
std::function<void()> duringWordTest;

struct Inside {
  Inside() {
    if (fake.inside.fetch_add(1) != 0) std::abort();
  }
  ~Inside() { fake.inside.fetch_sub(1); }
};

bool isLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\'' || (c >= 0xC0 && c < 0x2000);
}

bool known(const std::u16string& w) {
  static const std::set<std::u16string> words = {u"hello", u"café", u"picture", u"map", u"well-known", u"the", u"end",
                                                 u"cat", u"sat"};
  std::u16string lower;
  for (char16_t c : w) lower += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  return w.size() == 1 || words.count(lower) > 0;
}

intptr_t spell(const char16_t* text, int32_t code) {
  Inside guard;
  std::this_thread::yield();
  switch (code) {
    case 1:
      ++fake.wordTests;
      fake.tested.insert(text);
      if (duringWordTest) duringWordTest();
      return known(text) ? 1 : 0;
    case 4: {
      const std::u16string w(text);
      for (char16_t c : w)
        if (!(c >= u'A' && c <= u'Z')) return 0;
      return 1;
    }
    case 0x48:
    case 8:
      if (fake.parser == Parser::PrepareFails) return -1;
      fake.text = text;
      fake.at = 0;
      fake.prepared = true;
      return 1;
    case 0x10:
      fake.prepared = false;
      return 0;
    case 0x20: {
      if (!fake.prepared) return 0;
      switch (fake.parser.load()) {
        case Parser::SameWordForever: fake.word = u"wrold"; return reinterpret_cast<intptr_t>(fake.word.c_str());
        case Parser::AbsentWord: fake.word = u"zzzabsent"; return reinterpret_cast<intptr_t>(fake.word.c_str());
        case Parser::HugeWord: fake.word.assign(1 << 19, u'q'); return reinterpret_cast<intptr_t>(fake.word.c_str());
        default: break;
      }
      const std::u16string& t = fake.text;
      size_t i = fake.at;
      fake.joiners = fake.nonLetters = 0;
      while (i < t.size() && !isLetter(t[i])) {
        ++fake.nonLetters;
        if (t[i] == u'-' || t[i] == u'_') ++fake.joiners;
        ++i;
      }
      size_t j = i;
      while (j < t.size() && isLetter(t[j])) ++j;
      fake.word = t.substr(i, j - i);
      fake.at = j;
      return reinterpret_cast<intptr_t>(fake.word.c_str());
    }
    case 0x80: return fake.nonLetters;
    case 0x100: return fake.joiners;
    case 0x400: return 2;
    default: return 0;
  }
}

const char16_t* dictionaryName(int32_t code, int32_t index) {
  Inside guard;
  if (code != 1 || index < 0 || index > 1) return nullptr;
  fake.name = index == 0 ? u"English (US)" : u"Medical";
  return fake.name.c_str();
}

class EngineSpelling : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fake.parser = Parser::Normal;
    fake.tested.clear();
    ASSERT_EQ(e.SetPointer(qel::kPtrSpellCheck, reinterpret_cast<intptr_t>(&spell)), 0);
    ASSERT_EQ(e.SetPointer(qel::kPtrDictionaryName, reinterpret_cast<intptr_t>(&dictionaryName)), 0);
  }
  int32_t spellJob(const std::vector<std::u16string>& lines, const std::u16string& name = u"page.html") {
    return documentJob(e, lines, 9, name);
  }
};

const std::vector<std::u16string> kPage = {
    u"<html><head><title>Hello</title><style>p { colr: red }</style></head><body>",
    u"\t<p>\U0001F600 caf&eacute;s wrold</p>",
    u"<!-- mispeled comment --><script>var wrold = teh;</script>",
    u"<img alt=\"Teh picture\" title=\"wrold map\"> wrold well-known e-mial NASA the the end</p>",
};

int32_t column(int32_t line, std::u16string_view what) {
  return static_cast<int32_t>(kPage[static_cast<size_t>(line - 1)].find(what)) + 1;
}

TEST_F(EngineSpelling, ReportsDistinctMisspellingsAtTheirFirstPositionsWithCounts) {
  const int32_t cfg = editorConfiguration();
  const int32_t res = runOk(e, cfg, spellJob(kPage));
  const std::vector<ReadMessage> misspelled = withId(readMessages(e, res), 107001);
  struct Expected {
    std::u16string word;
    int32_t line, character, length, repeat;
  };
  // Past a tab, an emoji (two units) and a character reference; the title value and the text after the
  // image repeat "wrold"; script, style and comments are not read; "well-known" passes joined, "e-mial"
  // is rejected joined and then as parts; NASA is ignored by the ignore rule; the alt value is read.
  const Expected expected[] = {
      {u"cafés", 2, 8, 12, 0},
      {u"wrold", 2, 21, 5, 2},
      {u"mial", 4, column(4, u"mial"), 4, 0},
      {u"Teh", 4, column(4, u"Teh"), 3, 0},
  };
  ASSERT_EQ(misspelled.size(), std::size(expected));
  for (size_t k = 0; k < misspelled.size(); ++k) {
    SCOPED_TRACE(narrow(expected[k].word));
    EXPECT_EQ(misspelled[k].text, u"Misspelled word: " + expected[k].word);
    EXPECT_EQ(misspelled[k].groupText, misspelled[k].text);
    EXPECT_EQ(misspelled[k].line, expected[k].line);
    EXPECT_EQ(misspelled[k].character, expected[k].character);
    EXPECT_EQ(misspelled[k].length, expected[k].length);
    EXPECT_EQ(misspelled[k].repeat, expected[k].repeat);
    EXPECT_EQ(misspelled[k].type, 2);
    EXPECT_EQ(misspelled[k].flags, 0x10 | 0x40);
    EXPECT_EQ(misspelled[k].category, u"Spelling");
  }
  EXPECT_EQ(e.GetIntegerEZ(res, qel::kResMisspelledWords), 4);
  EXPECT_TRUE(fake.tested.count(u"well-known"));
  EXPECT_FALSE(fake.tested.count(u"well"));
  EXPECT_TRUE(fake.tested.count(u"e-mial"));
  for (const char16_t* hidden : {u"colr", u"mispeled", u"teh", u"var"}) EXPECT_FALSE(fake.tested.count(hidden));
  EXPECT_EQ(text(e.GetStringW(res, qel::kResNote)), u"Checked with: English (US), Medical");
}

TEST_F(EngineSpelling, RepeatedWordsFollowTheSpellingOption) {
  const int32_t cfg = editorConfiguration();
  const int32_t on = runOk(e, cfg, spellJob(kPage));
  const std::vector<ReadMessage> repeated = withId(readMessages(e, on), 107002);
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].text, u"Repeated word: the");
  EXPECT_EQ(repeated[0].line, 4);
  EXPECT_EQ(repeated[0].character, column(4, u"the the") + 4);
  EXPECT_EQ(repeated[0].flags, 0x20 | 0x40);
  EXPECT_EQ(e.GetIntegerEZ(on, qel::kResRepeatedWords), 1);

  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsSpelling, qel::kSpellingRepeatedWords, 0), 0);
  const int32_t off = runOk(e, cfg, spellJob(kPage));
  EXPECT_TRUE(withId(readMessages(e, off), 107002).empty());
  EXPECT_EQ(e.GetIntegerEZ(off, qel::kResRepeatedWords), -1);
  EXPECT_EQ(e.GetIntegerEZ(off, qel::kResMisspelledWords), 4);
}

TEST_F(EngineSpelling, MessageOptionsApplyButTheModeFilterDoesNot) {
  const int32_t cfg = editorConfiguration();
  const int32_t modeNumber = e.GetInteger4EZW(cfg, 21011, u"errors only");
  const int32_t errorsOnly = modeNumber >= 0 ? modeNumber : 1;
  ASSERT_EQ(text(e.GetString2W(cfg, qel::kListModeName, errorsOnly)), u"Errors only");
  const int32_t job = spellJob(kPage);
  ASSERT_EQ(e.SetInteger(job, qel::kJobMode, errorsOnly), 0);
  const int32_t kept = runOk(e, cfg, job);
  EXPECT_EQ(withId(readMessages(e, kept), 107001).size(), 4u);
  EXPECT_EQ(e.GetIntegerEZ(kept, qel::kResMisspelledWords), 4);

  ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgEnabled, 107001, 0), 0);
  const int32_t off = runOk(e, cfg, spellJob(kPage));
  EXPECT_TRUE(withId(readMessages(e, off), 107001).empty());
  EXPECT_EQ(e.GetIntegerEZ(off, qel::kResMisspelledWords), 0);
  EXPECT_EQ(e.GetIntegerEZ(off, qel::kResRepeatedWords), 1);
}

TEST_F(EngineSpelling, PlainTextIsReadByLines) {
  const int32_t cfg = editorConfiguration();
  const int32_t res = runOk(e, cfg, spellJob({u"the cat sat", u"<b>teh</b> cat"}, u"notes.txt"));
  const std::vector<ReadMessage> misspelled = withId(readMessages(e, res), 107001);
  ASSERT_EQ(misspelled.size(), 1u);  // the markup is text here: "b" passes as one letter
  EXPECT_EQ(misspelled[0].text, u"Misspelled word: teh");
  EXPECT_EQ(misspelled[0].line, 2);
  EXPECT_EQ(misspelled[0].character, 4);
}

TEST_F(EngineSpelling, FailsWithoutASpellChecker) {
  const int32_t cfg = editorConfiguration();
  fake.parser = Parser::PrepareFails;
  const int32_t refused = spellJob(kPage);
  EXPECT_EQ(e.RunJob(0, cfg, refused, 0), -3);
  EXPECT_EQ(text(e.GetStringW(refused, qel::kJobFailureDetail)), u"No spell checker available.");

  fake.parser = Parser::Normal;
  ASSERT_EQ(e.SetPointer(qel::kPtrSpellCheck, 0), 0);
  const int32_t none = spellJob(kPage);
  EXPECT_EQ(e.RunJob(0, cfg, none, 0), -3);
  EXPECT_EQ(text(e.GetStringW(none, qel::kJobFailureDetail)), u"No spell checker available.");
}

TEST_F(EngineSpelling, TheProgramMayAskAboutTheRunningJobFromInsideTheCallback) {
  const int32_t cfg = editorConfiguration();
  const int32_t job = spellJob(kPage);
  int asked = 0;
  duringWordTest = [&] {
    e.GetStringW(job, qel::kJobFailureDetail);  // needs the job's own lock, which the run must not hold
    ++asked;
  };
  const int32_t res = e.RunJob(0, cfg, job, 0);
  duringWordTest = nullptr;
  EXPECT_GE(res, 1);
  EXPECT_GT(asked, 0);
}

TEST_F(EngineSpelling, MisbehavingParsersStillEndWithAResult) {
  const int32_t cfg = editorConfiguration();
  for (Parser p : {Parser::SameWordForever, Parser::AbsentWord, Parser::HugeWord}) {
    fake.parser = p;
    fake.wordTests = 0;
    const int32_t res = runOk(e, cfg, spellJob(kPage));
    ASSERT_GE(res, 1);
    // The same word forever is found once per occurrence, then skipped; the others are never found.
    EXPECT_LE(e.GetIntegerEZ(res, qel::kResMisspelledWords), 1);
    EXPECT_LE(fake.wordTests.load(), 4);
  }
}

TEST_F(EngineSpelling, ChecksOnSeveralThreadsNeverOverlapInsideTheCallbacks) {
  const int32_t cfg = editorConfiguration();
  std::vector<int32_t> jobs;
  for (int k = 0; k < 3; ++k) jobs.push_back(spellJob(kPage));
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int32_t job : jobs)
    threads.emplace_back([&, job] {
      for (int round = 0; round < 5; ++round) good += e.RunJob(0, cfg, job, 0) >= 1;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 15);
}

}  // namespace
}  // namespace orvane::test
