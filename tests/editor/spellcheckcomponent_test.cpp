// Live spelling in QScintilla views, the component's registration for the engine's callbacks, its
// dialog events and configuration, and callback sessions on a worker while the GUI thread checks.
#include "editor/spellcheckcomponent.h"

#include <gtest/gtest.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "app/enginecallbacks.h"
#include "app/spellcheck.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::platform::SpellCheckerConfig;

// Runs the event loop until done() holds, a minute at most; answers done().
template <class Done>
bool processEventsUntil(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 300000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

struct Range {
  long line, column, length;  // UTF-16 units
  bool operator==(const Range&) const = default;
};
[[maybe_unused]] void PrintTo(const Range& r, std::ostream* os) { *os << "{" << r.line << "," << r.column << "," << r.length << "}"; }

// The UTF-16 length of the text between two byte positions.
long units(QsciScintilla& view, long from, long to) {
  QByteArray bytes = view.bytes(int(from), int(to));
  bytes.truncate(int(to - from));  // without the terminating zero QScintilla adds
  return long(QString::fromUtf8(bytes).size());
}

std::vector<Range> squiggles(QsciScintilla& view) {
  using Base = QsciScintillaBase;
  std::vector<Range> out;
  const long length = view.SendScintilla(Base::SCI_GETLENGTH);
  const int ind = SpellCheckComponent::kSpellIndicator;
  for (long pos = 0; pos < length;) {
    const long end = view.SendScintilla(Base::SCI_INDICATOREND, ind, pos);
    if (view.SendScintilla(Base::SCI_INDICATORVALUEAT, ind, pos)) {
      const long line = view.SendScintilla(Base::SCI_LINEFROMPOSITION, pos);
      const long lineStart = view.SendScintilla(Base::SCI_POSITIONFROMLINE, line);
      out.push_back({line, units(view, lineStart, pos), units(view, pos, end)});
    }
    if (end <= pos) break;
    pos = end;
  }
  return out;
}

// Shows the view at the given size with text.
void showText(QsciScintilla& view, int width, int height, const QString& text) {
  view.resize(width, height);
  view.show();
  view.setText(text);
}

// The same line n times.
QString repeatLine(const char* line, int n) {
  QString text;
  for (int i = 0; i < n; ++i) text += QString::fromUtf8(line) + QLatin1Char('\n');
  return text;
}

class SpellComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { orvane::test::qtApp(); }
  orvane::test::ScopedXdgHome home;
  std::string userFolder() const { return (home.root() / "data").string(); }
  std::string programFolder() const { return (home.root() / "program").string(); }
};

}  // namespace

TEST_F(SpellComponentTest, LiveSpellingMarksMisspelledWords) {
  SpellCheckComponent component(userFolder(), programFolder());
  ASSERT_EQ(component.checker().loadedMainDictionaryCount(), 1);  // en_US from the system folder
  QsciScintilla view;
  showText(view, 600, 300, QString::fromUtf8("\xF0\x9F\x98\x80 Thiss is a tset\nA fine line"));
  EXPECT_TRUE(component.AddControl(&view));
  EXPECT_FALSE(component.AddControl(&view));
  component.checkNow();
  EXPECT_EQ(squiggles(view), (std::vector<Range>{{0, 3, 5}, {0, 14, 4}}));

  // A typed fix clears its squiggle after the short delay.
  view.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, 16);  // bytes: the emoji takes four
  view.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, 20);
  view.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, 4, "test");
  ASSERT_EQ(view.text(), QString::fromUtf8("\xF0\x9F\x98\x80 Thiss is a test\nA fine line"));
  EXPECT_TRUE(processEventsUntil([&] { return squiggles(view).size() == 1; }));
  EXPECT_EQ(squiggles(view), (std::vector<Range>{{0, 3, 5}}));

  component.setLiveSpelling(false);
  EXPECT_TRUE(squiggles(view).empty());
  component.setLiveSpelling(true);
  EXPECT_EQ(squiggles(view).size(), 1u);

  component.RemoveControl(&view);
  EXPECT_TRUE(squiggles(view).empty());
  EXPECT_EQ(component.controlCount(), 0);
}

TEST_F(SpellComponentTest, MarkupIsSkippedInHtmlDocumentsOnly) {
  SpellCheckComponent component(userFolder(), programFolder());
  QsciScintilla html, plain;
  QsciLexerHTML lexer;
  html.setLexer(&lexer);
  const QString text = QStringLiteral("<blockquot class=\"x\">Helo &nbsp; world</blockquot>");
  for (QsciScintilla* view : {&html, &plain}) {
    showText(*view, 600, 200, text);
    component.AddControl(view);
  }
  component.checkNow();
  EXPECT_EQ(squiggles(html), (std::vector<Range>{{0, 21, 4}}));
  EXPECT_EQ(squiggles(plain), (std::vector<Range>{{0, 1, 9}, {0, 21, 4}, {0, 27, 4}, {0, 40, 9}}));
}

TEST_F(SpellComponentTest, OnlyVisibleLinesAreChecked) {
  SpellCheckComponent component(userFolder(), programFolder());
  QsciScintilla view;
  showText(view, 400, 120, repeatLine("wrod", 200));
  component.AddControl(&view);
  component.checkNow();
  const auto top = squiggles(view);
  ASSERT_FALSE(top.empty());
  EXPECT_LT(top.size(), 50u);
  EXPECT_EQ(top.front().line, 0);
  view.setFirstVisibleLine(150);
  EXPECT_TRUE(processEventsUntil([&] {
    const auto scrolled = squiggles(view);
    return std::any_of(scrolled.begin(), scrolled.end(), [](const Range& r) { return r.line >= 150; });
  }));
}

TEST_F(SpellComponentTest, LinesAreCheckedUpToTheLongestLineToParse) {
  SpellCheckComponent component(userFolder(), programFolder());
  component.maxLineLengthToParse = 20;
  QsciScintilla view;
  // Misspelled words at 0, 16 and 25: the limit of 20 splits the second, which is left out whole.
  showText(view, 600, 200, QString::fromUtf8("wrod \xF0\x9F\x98\x80 a b c d wrodwrod wrod\nwrod"));
  component.AddControl(&view);
  component.checkNow();
  EXPECT_EQ(squiggles(view), (std::vector<Range>{{0, 0, 4}, {1, 0, 4}}));
  component.maxLineLengthToParse = 2000;
  component.checkNow();
  EXPECT_EQ(squiggles(view), (std::vector<Range>{{0, 0, 4}, {0, 16, 8}, {0, 25, 4}, {1, 0, 4}}));
}

TEST_F(SpellComponentTest, RegistrationEventsAndConfiguration) {
  {
    SpellCheckComponent component(userFolder(), programFolder());
    EXPECT_EQ(spellCheckCallback(u"hello", 0x1), 1);
    EXPECT_EQ(std::u16string(engineDictionaryCallback(1, 0)), u"en_US");

    auto& checker = component.checker();
    EXPECT_EQ(checker.configuration().dictionaryFolders,
              (std::vector<std::string>{userFolder() + "/Dictionary", programFolder() + "/Dictionary"}));
    EXPECT_EQ(checker.getString(61, u"x"), u"The spell check is complete.");
    component.StopCheck(true);  // as a cancelled check leaves it
    EXPECT_EQ(checker.getString(61, u"x"), u"The spell check was canceled.");
    EXPECT_EQ(checker.getString(60, u"x"), u"x");

    ASSERT_EQ(checker.customDictionaries().size(), 1u);
    checker.customDictionaries()[0]->addWord(u"Orvane");
    checker.addMainDictionary(u"de_DE");
    checker.setOptions(checker.options() & ~SpellCheckerConfig::soLiveSpelling);
    checker.completeCheck();
    EXPECT_EQ(orvane::test::readFileBytes(home.root() / "data/Dictionary/autocorrect.adu"), "Orvane\n");
  }
  // Unregistered with the component: the callbacks answer as without a spell checker.
  EXPECT_EQ(spellCheckCallback(u"hello", 0x48), -1);
  EXPECT_EQ(engineDictionaryCallback(1, 0), nullptr);

  // The next component reads the saved configuration, the user's words included.
  SpellCheckComponent again(userFolder(), userFolder());
  EXPECT_EQ(again.checker().configuration().dictionaryFolders, std::vector<std::string>{userFolder() + "/Dictionary"});
  EXPECT_EQ(again.checker().configuration().mainDictionaries, (std::vector<std::u16string>{u"en_US", u"de_DE"}));
  EXPECT_FALSE(again.liveSpelling());
  EXPECT_TRUE(again.checker().checkWord(u"Orvane"));
}

TEST_F(SpellComponentTest, EngineSessionsOnAWorkerWhileTheGuiThreadChecks) {
  SpellCheckComponent component(userFolder(), programFolder());
  QsciScintilla view;
  showText(view, 600, 400, repeatLine("Thiss is a tset of well-known wrods <b>bold</b>", 40));
  component.AddControl(&view);

  std::atomic<bool> stop{false};
  std::atomic<int> sessions{0}, misspelled{0};
  std::thread worker([&] {
    const std::u16string block = u"Thiss is a tset of well-known wrods";
    while (!stop) {
      if (spellCheckCallback(block.c_str(), 0x48) != 1) break;
      for (intptr_t p; (p = spellCheckCallback(nullptr, 0x20)) && *reinterpret_cast<const char16_t*>(p);) {
        const std::u16string word(reinterpret_cast<const char16_t*>(p));
        if (!spellCheckCallback(word.c_str(), 0x1) && !spellCheckCallback(word.c_str(), 0x4)) ++misspelled;
      }
      spellCheckCallback(nullptr, 0x10);
      if (++sessions % 10 == 0) spellCheckCallback(nullptr, 0x2);  // set-up again, save, notice
    }
  });
  for (int i = 0; i < 20; ++i) {
    component.checkNow();
    QApplication::processEvents();
  }
  while (sessions < 20) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_EQ(misspelled, sessions * 3);
  component.checkNow();
  const auto marked = squiggles(view);
  EXPECT_FALSE(marked.empty());
  EXPECT_EQ(marked.size() % 3, 0u) << "every visible line has its three misspelled words";
}
