// The main window's spelling commands over a recording spell checker in the started window: which
// view is checked and how, the refusals, the walk over a tab strip with its cancel question, the
// user's word list kept out of a check and put back, the dual-capitals option restored, the
// numbered failures, the spelling tip, live spelling kept in step with the checker and the
// engine's spelling options, the enabling query; then the real checker through F7 and Shift+F7.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/spellcheckdialog.h"
#include "platform/spellchecker.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using orvane::platform::CustomDictionary;
using orvane::platform::SpellCheckerConfig;

// A spell checker that records each check: the view, the check type, the properties, the options
// and the active lists as they stood, and the text checked.
class RecordingSpellChecker : public DialogSpellChecker {
 public:
  struct Check {
    QsciScintilla* view = nullptr;
    CheckType type = ctSmart;
    bool modal = false;
    EndMessageKind end = emAlways;
    bool wordCount = false;
    uint32_t options = 0;
    std::vector<std::string> lists;
  };
  std::vector<Check> checks;
  uint32_t options = SpellCheckerConfig::kDefaultOptions;
  std::vector<std::shared_ptr<CustomDictionary>> lists;
  bool checking = false, canceled = false;
  int stops = 0;
  std::function<void(Check&)> onCheck;  // may throw or cancel
  bool failPuttingBack = false;

  uint32_t spellOptions() const override { return options; }
  void setSpellOptions(uint32_t value) override { options = value; }
  std::vector<std::shared_ptr<CustomDictionary>> activeCustomDictionaries() const override { return lists; }
  std::shared_ptr<CustomDictionary> takeCustomDictionary(const CustomDictionary* dictionary) override {
    for (auto it = lists.begin(); it != lists.end(); ++it) {
      if (it->get() != dictionary) continue;
      auto taken = *it;
      lists.erase(it);
      return taken;
    }
    return nullptr;
  }
  void addCustomDictionary(std::shared_ptr<CustomDictionary> dictionary) override {
    if (failPuttingBack) throw std::runtime_error("list");
    lists.push_back(std::move(dictionary));
  }
  bool Checking() const override { return checking; }
  bool Canceled() const override { return canceled; }
  void CheckWinControl(QsciScintilla* control, CheckType type) override {
    Check check{control, type, DialogShowModal, EndMessage, EndMessageWordCount, options, {}};
    for (const auto& list : lists) check.lists.push_back(fs::path(list->fileName()).filename().string());
    canceled = false;
    checks.push_back(check);
    if (onCheck) onCheck(checks.back());
  }
  void StopCheck(bool cancel) override {
    ++stops;
    canceled = cancel;
    checking = false;
  }
};

// The window with its status texts recorded.
class SpellWindow : public MainWindow {
 public:
  std::vector<std::pair<std::u16string, int>> statusTexts;
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text, flags);
    return MainWindow::setStatusBarText(text, flags);
  }
  bool saidImportant(const std::u16string& text) const {
    for (const auto& [said, flags] : statusTexts)
      if (said == text && (flags & 2)) return true;
    return false;
  }
};

RecordingSpellChecker* engineSpellingOptionsTarget = nullptr;
// The engine's spelling options, in which the user switches live spelling.
int32_t switchLiveSpelling(int32_t request) {
  if (request == 31000 && engineSpellingOptionsTarget) engineSpellingOptionsTarget->options ^= SpellCheckerConfig::soLiveSpelling;
  return 0;
}

class SpellingCommandsTest : public StartedWindowSuite<SpellWindow> {
 protected:
  void SetUp() override {
    appSettings()->TipFlags = 0;
    window->destroyTipWindow();
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    fake = std::make_unique<RecordingSpellChecker>();
    const fs::path folder = dir.path();
    for (const char* name : {"first.adu", "autocorrect.adu", "last.adu"}) {
      writeFileBytes(folder / name, "");
      auto list = std::make_shared<CustomDictionary>((folder / name).string());
      list->SetLoaded(true);
      fake->lists.push_back(list);
    }
    window->spellingCommands().spellCheckerForTesting = fake.get();
    SpellingCommands::setSpellingTipDrawForTesting([] { return 0; });
    MainWindow::setTipPresenterForTesting({});
    app->engineState->startupFinished = 1;
    appSettings()->Flags4 &= ~0x80u;
    window->primaryView->setFocus();
    boxes.reset();
    window->statusTexts.clear();
  }
  void TearDown() override {
    window->spellingCommands().spellCheckerForTesting = nullptr;
    SpellingCommands::setSpellingTipDrawForTesting({});
    MainWindow::setTipPresenterForTesting({});
    app->engineState->startupFinished = 1;
    for (EditView* pad : {window->scratchPadView1, window->scratchPadView2})
      if (pad->editDocument()) pad->editDocument()->setReadOnly(false);
  }

  Document* openText(const char16_t* text, bool readOnly = false) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    if (readOnly && request.newDocument) request.newDocument->editDocument->setReadOnly(true);
    return request.newDocument;
  }
  std::vector<std::string> listNames() const {
    std::vector<std::string> names;
    for (const auto& list : fake->lists) names.push_back(fs::path(list->fileName()).filename().string());
    return names;
  }

  TempDir dir;
  ScriptedPresenter boxes{mb::kIdOk};
  std::unique_ptr<RecordingSpellChecker> fake;
};

TEST_F(SpellingCommandsTest, TheCommandsChooseTheViewAndRefuseWhatCannotBeChecked) {
  using Handler = void (SpellingCommands::*)();
  const Handler check = &SpellingCommands::checkSpelling, all = &SpellingCommands::checkSpellingOfAllDocuments,
                popup = &SpellingCommands::checkSpellingOfSelection;
  struct Case {
    const char* name;
    std::function<void()> arrange;  // documents and focus
    Handler command;
    const char16_t* refusal;        // the box's main instruction, or none
    std::function<QsciScintilla*()> checked;  // the view checked, or none
    DialogSpellChecker::CheckType type;
  };
  const auto current = [this]() -> QsciScintilla* { return window->primaryView; };
  const auto none = []() -> QsciScintilla* { return nullptr; };
  const auto pad1 = [this]() -> QsciScintilla* { return window->scratchPadView1; };
  EditDocument* held = nullptr;
  const std::vector<Case> cases = {
      {"no document shown",
       [&] {
         held = window->primaryView->editDocument();
         window->primaryView->setEditDocument(nullptr);
       },
       check, u"Can't spell check this document.", none, DialogSpellChecker::ctSmart},
      {"every document closed", [] {}, check, u"Can't spell check an empty document.", none, DialogSpellChecker::ctSmart},
      {"blank", [&] { openText(u"  \n\t\n"); }, check, u"Can't spell check an empty document.", none,
       DialogSpellChecker::ctSmart},
      {"read-only", [&] { openText(u"Thiss", true); }, check, u"Can't spell check a read only document.", none,
       DialogSpellChecker::ctSmart},
      {"read-only blank", [&] { openText(u" \n", true); }, popup, u"Can't spell check an empty document.", none,
       DialogSpellChecker::ctSmart},
      {"smart", [&] { openText(u"Thiss"); }, check, nullptr, current, DialogSpellChecker::ctSmart},
      {"selection", [&] { openText(u"Thiss"); }, popup, nullptr, current, DialogSpellChecker::ctSelected},
      {"focus in another editable view",
       [&] {
         openText(u"Thiss");
         window->scratchPadView1->editDocument()->setText(u"pad text");
         window->scratchPadView1->setFocus();
       },
       check, nullptr, pad1, DialogSpellChecker::ctSmart},
      {"focus in another read-only view",
       [&] {
         openText(u"Thiss");
         window->scratchPadView2->editDocument()->setText(u"pad text");
         window->scratchPadView2->editDocument()->setReadOnly(true);
         window->scratchPadView2->setFocus();
       },
       check, nullptr, current, DialogSpellChecker::ctSmart},
      {"all, one document", [&] { openText(u"Thiss"); }, all, nullptr, current, DialogSpellChecker::ctSmart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->CloseALLFiles(0x2 | 0x8);
    window->primaryView->setFocus();
    c.arrange();
    QApplication::processEvents();
    boxes.reset();
    fake->checks.clear();
    window->statusTexts.clear();
    (window->spellingCommands().*c.command)();
    if (held) window->primaryView->setEditDocument(held);
    held = nullptr;
    if (c.refusal) {
      EXPECT_TRUE(fake->checks.empty());
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Cannot Spell Check");
      EXPECT_EQ(boxes.boxes[0].instruction, c.refusal);
      EXPECT_TRUE(boxes.boxes[0].type & mb::kIconError);
      EXPECT_TRUE(window->saidImportant(c.refusal));
      continue;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(fake->checks.size(), 1u);
    const auto& made = fake->checks[0];
    EXPECT_EQ(made.view, c.checked());
    EXPECT_EQ(made.type, c.type);
    EXPECT_TRUE(made.modal);
    EXPECT_TRUE(made.wordCount);
    EXPECT_EQ(made.end, DialogSpellChecker::emAlways);
    EXPECT_EQ(window->statusTexts.front().first, c.type == DialogSpellChecker::ctSelected
                                                     ? u"Beginning spell check for selected text only..."
                                                     : u"Beginning smart spell check...");
  }
  // A running check is stopped as cancelled before the next one.
  fake->checks.clear();
  fake->checking = true;
  window->spellingCommands().checkSpelling();
  EXPECT_EQ(fake->stops, 1);
  EXPECT_EQ(fake->checks.size(), 1u);
}

TEST_F(SpellingCommandsTest, NothingHappensBeforeStartUpHasFinished) {
  openText(u"Thiss");
  app->engineState->startupFinished = 0;
  SpellingCommands::setSpellingTipDrawForTesting([] { return 3; });
  for (auto command : {&SpellingCommands::checkSpelling, &SpellingCommands::checkSpellingOfAllDocuments,
                       &SpellingCommands::checkSpellingOfSelection})
    (window->spellingCommands().*command)();
  EXPECT_TRUE(fake->checks.empty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(window->statusTexts.empty());
}

TEST_F(SpellingCommandsTest, TheWalkOverATabStrip) {
  // Three documents, the second read-only: it is refused and the walk goes on; only the last
  // check ends with the end message.
  Document* first = openText(u"one");
  openText(u"two", true);
  Document* third = openText(u"three");
  std::vector<EditDocument*> seen;
  fake->onCheck = [&](RecordingSpellChecker::Check&) { seen.push_back(window->primaryView->editDocument()); };
  window->spellingCommands().checkSpellingOfAllDocuments();
  ASSERT_EQ(fake->checks.size(), 2u);
  EXPECT_EQ(seen, (std::vector<EditDocument*>{first->editDocument, third->editDocument}));
  EXPECT_EQ(fake->checks[0].end, DialogSpellChecker::emNever);
  EXPECT_EQ(fake->checks[1].end, DialogSpellChecker::emAlways);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"Can't spell check a read only document.");

  // Cancelled in the first: the question; Yes ends the walk, No goes on.
  window->CloseALLFiles(0x2 | 0x8);
  openText(u"one");
  openText(u"two");
  openText(u"three");
  for (const int answer : {mb::kIdYes, mb::kIdNo}) {
    SCOPED_TRACE(answer);
    fake->checks.clear();
    boxes.reset({answer});
    fake->onCheck = [&](RecordingSpellChecker::Check&) { fake->canceled = fake->checks.size() == 1; };
    window->spellingCommands().checkSpellingOfAllDocuments();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].content, u"Cancel all remaining spell checks?");
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Cancel Remaining Spell Checks?");
    EXPECT_EQ(boxes.boxes[0].instruction, u"Cancel spell checks?");
    EXPECT_EQ(fake->checks.size(), answer == mb::kIdYes ? 1u : 3u);
  }
  // Cancelled in the last: nothing is asked.
  fake->checks.clear();
  boxes.reset();
  fake->onCheck = [&](RecordingSpellChecker::Check&) { fake->canceled = fake->checks.size() == 3; };
  window->spellingCommands().checkSpellingOfAllDocuments();
  EXPECT_EQ(fake->checks.size(), 3u);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SpellingCommandsTest, TheUserWordListAndTheOptionsAroundACheck) {
  openText(u"Thiss");
  const fs::path userList = dir.path() / "autocorrect.adu";
  // Out of the list during the check, back last and loaded again after; also after a failure.
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    fake->options = SpellCheckerConfig::kDefaultOptions;
    fake->checks.clear();
    window->statusTexts.clear();
    const std::string word = fails ? "failed" : "added";
    fake->onCheck = [&](RecordingSpellChecker::Check&) {
      writeFileBytes(userList, word + "\n");  // written meanwhile: read again afterwards
      if (fails) throw std::runtime_error("check");
    };
    window->spellingCommands().checkSpelling();
    ASSERT_EQ(fake->checks.size(), 1u);
    EXPECT_EQ(fake->checks[0].lists, (std::vector<std::string>{"first.adu", "last.adu"}));
    EXPECT_EQ(listNames(), (std::vector<std::string>{"first.adu", "last.adu", "autocorrect.adu"}));
    EXPECT_TRUE(fake->lists.back()->contains(std::u16string(word.begin(), word.end())));
    // Dual capitals off during the check only.
    EXPECT_EQ(fake->checks[0].options, SpellCheckerConfig::kDefaultOptions & ~SpellCheckerConfig::soDUalCaps);
    EXPECT_EQ(fake->options, SpellCheckerConfig::kDefaultOptions);
    EXPECT_EQ(window->saidImportant(u"Something went wrong (2018041301)."), fails);
  }
  // With the user's choice the list stays in.
  appSettings()->Flags4 |= 0x80;
  fake->checks.clear();
  fake->onCheck = nullptr;
  window->spellingCommands().checkSpelling();
  ASSERT_EQ(fake->checks.size(), 1u);
  EXPECT_EQ(fake->checks[0].lists, listNames());
  EXPECT_EQ(listNames().size(), 3u);
  appSettings()->Flags4 &= ~0x80u;

  // Putting the list back fails: the third text.
  window->statusTexts.clear();
  fake->failPuttingBack = true;
  window->spellingCommands().checkSpelling();
  EXPECT_TRUE(window->saidImportant(u"Something went wrong (2018041302)."));
  fake->failPuttingBack = false;
}

TEST_F(SpellingCommandsTest, TheSpellingTipOnceAndAFailureInIt) {
  openText(u"Thiss");
  std::vector<std::u16string> tips;
  uint32_t* word = nullptr;
  uint32_t bit = 0;
  SpellingCommands::spellingTipShown = false;
  SpellingCommands::setSpellingTipDrawForTesting([] { return 3; });
  MainWindow::setTipPresenterForTesting([&](const char16_t* text, uint32_t* flags, uint32_t b) {
    tips.emplace_back(text);
    word = flags;
    bit = b;
    return true;
  });
  window->spellingCommands().checkSpellingOfSelection();  // 9: no tip
  EXPECT_TRUE(tips.empty());
  window->spellingCommands().checkSpelling();
  window->spellingCommands().checkSpellingOfAllDocuments();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0], u"In the 'Spelling' dialog for misspelled words, you can type over (or edit) the red misspelled "
                     u"word and then click 'Change' to change it.");
  EXPECT_EQ(word, &appSettings()->TipFlags2);
  EXPECT_EQ(bit, 2u);
  EXPECT_EQ(fake->checks.size(), 3u);

  // A failure in the tip: the first text, nothing checked, the list untouched.
  SpellingCommands::spellingTipShown = false;
  MainWindow::setTipPresenterForTesting([](const char16_t*, uint32_t*, uint32_t) -> bool { throw std::runtime_error("tip"); });
  fake->checks.clear();
  window->spellingCommands().checkSpelling();
  EXPECT_TRUE(fake->checks.empty());
  EXPECT_TRUE(window->saidImportant(u"Something went wrong (2018041300)."));
  EXPECT_EQ(listNames().size(), 3u);
  SpellingCommands::spellingTipShown = true;
}

TEST_F(SpellingCommandsTest, LiveSpellingFollowsTheEnginesOptionsAndItsSwitch) {
  EditorSettings* settings = appSettings();
  settings->Flags3 |= EditorSettings::kLiveSpellCheck;
  fake->options &= ~SpellCheckerConfig::soLiveSpelling;
  engineSpellingOptionsTarget = fake.get();
  auto* const saved = QEL.QELSpellCheckW;
  QEL.QELSpellCheckW = &switchLiveSpelling;
  // The checker is brought to the setting, then the user switches live spelling off there.
  window->spellingCommands().showSpellingOptions();
  EXPECT_FALSE(fake->options & SpellCheckerConfig::soLiveSpelling);
  EXPECT_FALSE(settings->Flags3 & EditorSettings::kLiveSpellCheck);
  EXPECT_FALSE(window->spellingCommands().OptionsLiveSpell->isChecked());
  // And on again from the toolbar's item.
  window->findChild<QAction*>(QStringLiteral("SpellingOptions"))->trigger();
  EXPECT_TRUE(settings->Flags3 & EditorSettings::kLiveSpellCheck);
  EXPECT_TRUE(fake->options & SpellCheckerConfig::soLiveSpelling);
  QEL.QELSpellCheckW = saved;
  engineSpellingOptionsTarget = nullptr;

  // The Options menu's switch, twice, with the window's own checker.
  window->spellingCommands().spellCheckerForTesting = nullptr;
  ASSERT_NE(window->spellCheckComponent, nullptr);
  window->updateInterface(0x1000000);
  const bool was = settings->Flags3 & EditorSettings::kLiveSpellCheck;
  ASSERT_EQ(window->spellCheckComponent->liveSpelling(), was);
  window->spellingCommands().OptionsLiveSpell->trigger();
  EXPECT_EQ(bool(settings->Flags3 & EditorSettings::kLiveSpellCheck), !was);
  EXPECT_EQ(window->spellCheckComponent->liveSpelling(), !was);
  EXPECT_EQ(window->spellingCommands().OptionsLiveSpell->isChecked(), !was);
  window->spellingCommands().OptionsLiveSpell->trigger();
  EXPECT_EQ(bool(settings->Flags3 & EditorSettings::kLiveSpellCheck), was);
  EXPECT_EQ(window->spellCheckComponent->liveSpelling(), was);
}

TEST_F(SpellingCommandsTest, LiveSpellingStaysOnAcrossTabChanges) {
  // Tab changes by the window's command, by Ctrl+Tab and with the caret on a document's last line
  // leave live spelling on, and a word typed after each change is underlined by the next check.
  window->spellingCommands().spellCheckerForTesting = nullptr;
  ASSERT_NE(window->spellCheckComponent, nullptr);
  EditorSettings* settings = appSettings();
  settings->Flags3 |= EditorSettings::kLiveSpellCheck;
  window->updateInterface(0x1000000);
  window->registerLiveSpelling();
  ASSERT_TRUE(window->spellCheckComponent->liveSpelling());
  Document* first = openText(u"one\ntwo");
  Document* second = openText(u"start");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EditView* view = window->primaryView;
  const int indicator = SpellCheckComponent::kSpellIndicator;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    view->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);  // the caret on the last line
    if (round % 2)
      QTest::keyClick(window->MainPageControl, Qt::Key_Tab, Qt::ControlModifier);
    else
      window->windowTabs().selectTab(window->primaryTabs, window->currentDocument() == first ? second : first, 0);
    EXPECT_TRUE(window->spellCheckComponent->liveSpelling());
    view->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    const long at = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) + 1;
    QTest::keyClicks(view, QStringLiteral(" wrongg%1 ").arg(QChar(u'a' + round)));
    // The check runs shortly after the typing: the test waits for the squiggle itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, at) != 0; }, 60000));
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_INDICATOREND, indicator, at), at + 7);
  }
  EXPECT_TRUE(window->spellCheckComponent->liveSpelling());
}

TEST_F(SpellingCommandsTest, TheEditViewStateQuery) {
  Document* writable = openText(u"text");
  EditView* current = window->primaryView;
  EditView* pad = window->scratchPadView2;
  struct Case {
    const char* name;
    const char16_t* text;
    bool readOnly;
    int state;
  };
  const Case cases[] = {{"writable", u"text", false, 0},
                        {"blank", u" \t\n \n", false, 1},
                        {"empty", u"", false, 1},
                        {"read-only", u"text", true, 2},
                        {"read-only blank", u"\n", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writable->editDocument->setReadOnly(false);
    writable->editDocument->setText(c.text);
    writable->editDocument->setReadOnly(c.readOnly);
    current->setFocus();
    int state = -1;
    EXPECT_EQ(window->spellingCommands().queryEditViewState(current, 1, &state), c.state == 0);
    EXPECT_EQ(state, c.state);
    EXPECT_FALSE(window->spellingCommands().queryEditViewState(current, 0, nullptr));
    EXPECT_EQ(window->spellingCommands().queryEditViewState(nullptr, 2, nullptr), c.state == 0);
    // The focus in another writable view with text: that view answers.
    pad->editDocument()->setText(u"pad");
    pad->setFocus();
    EXPECT_TRUE(window->spellingCommands().queryEditViewState(nullptr, 2, nullptr));
    // In a read-only one: the current document answers.
    pad->editDocument()->setReadOnly(true);
    EXPECT_EQ(window->spellingCommands().queryEditViewState(nullptr, 2, nullptr), c.state == 0);
    pad->editDocument()->setReadOnly(false);
  }
  writable->editDocument->setReadOnly(false);
  int state = -1;
  EXPECT_FALSE(window->spellingCommands().queryEditViewState(nullptr, 1, &state));
  EXPECT_EQ(state, 0);
}

// ---- The real checker through the window's keys ----

class SpellingKeysTest : public StartedWindowSuite<SpellWindow> {
 protected:
  void SetUp() override {
    appSettings()->TipFlags = 0;
    window->destroyTipWindow();
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    SpellingCommands::setSpellingTipDrawForTesting([] { return 0; });
    boxes.reset();
  }
  void TearDown() override {
    SpellingCommands::setSpellingTipDrawForTesting({});
    if (window->spellCheckComponent) window->spellCheckComponent->dialogRunner = nullptr;
  }
  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    window->primaryView->setFocus();
    window->idlePass().run();  // the items follow the document
    QTest::keyClick(window->primaryView, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  ScriptedPresenter boxes{mb::kIdOk};
};

TEST_F(SpellingKeysTest, F7AndShiftF7CheckWithTheSpellingDialog) {
  ASSERT_NE(window->spellCheckComponent, nullptr);
  Document* first = openText(u"Thiss is fine");
  std::vector<std::u16string> words;
  window->spellCheckComponent->dialogRunner = [&](SpellCheckDialog& dialog) {
    words.push_back(dialog.word());
    dialog.button(dialog.suggestionList()->count() && dialog.word() == u"Thiss" ? SpellCheckDialog::Change
                                                                                  : SpellCheckDialog::Ignore)
        ->click();
  };
  press(Qt::Key_F7);
  EXPECT_EQ(words, std::vector<std::u16string>{u"Thiss"});
  EXPECT_NE(first->editDocument->text(), u"Thiss is fine");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"The spell check is complete.");
  EXPECT_EQ(boxes.boxes[0].content, u"3 words checked.");

  // Shift+F7: both documents, one end message.
  openText(u"a tset");
  words.clear();
  boxes.reset();
  window->spellCheckComponent->dialogRunner = [&](SpellCheckDialog& dialog) {
    words.push_back(dialog.word());
    dialog.button(SpellCheckDialog::Ignore)->click();
  };
  first->editDocument->setText(u"wrods");
  press(Qt::Key_F7, Qt::ShiftModifier);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"wrods", u"tset"}));
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(SpellingKeysTest, EveryItemAndShortcutOnce) {
  for (const char* name : {"ToolsSpellCheck", "ToolsSpellCheckAll", "OptionsSpellChecker", "OptionsLiveSpell",
                           "SpellCheckBigBtn", "SpellCheckBtnItem", "SpellCheckAllBtnItem", "SpellingOptions",
                           "SpellCheckSmallBtn", "EditorPopupSpellCheck"})
    EXPECT_EQ(window->findChildren<QAction*>(QString::fromLatin1(name)).size(), 1) << name;
  std::map<QString, int> keys;
  for (QAction* action : window->findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts()) ++keys[key.toString()];
  EXPECT_EQ(keys[QKeySequence(Qt::Key_F7).toString()], 1);
  EXPECT_EQ(keys[QKeySequence(Qt::SHIFT | Qt::Key_F7).toString()], 1);
  EXPECT_EQ(window->spellingCommands().ToolsSpellCheck->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(window->spellingCommands().ToolsSpellCheckAll->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F7));
  EXPECT_TRUE(window->ToolsMenu->actions().contains(window->spellingCommands().ToolsSpellCheck));
  EXPECT_TRUE(window->mainToolbar->actions().contains(window->spellingCommands().SpellCheckBigBtn));
  // The idle pass enables the items by the document.
  openText(u"text");
  window->primaryView->setFocus();
  window->idlePass().run();
  EXPECT_TRUE(window->spellingCommands().ToolsSpellCheck->isEnabled());
  EXPECT_TRUE(window->spellingCommands().SpellCheckSmallBtn->isEnabled());
  window->currentDocument()->editDocument->setText(u"  ");
  window->idlePass().run();
  EXPECT_FALSE(window->spellingCommands().ToolsSpellCheck->isEnabled());
  EXPECT_FALSE(window->spellingCommands().SpellCheckBtnItem->isEnabled());
}

}  // namespace
}  // namespace orvane::test
