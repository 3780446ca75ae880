#include "app/exitsequence.h"

#include <gtest/gtest.h>

#include <QCloseEvent>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>

#include "app/batchjoboptions.h"
#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/spellcheck.h"
#include "core/exceptions.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/app/exitfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// A document that notes whether the spell checker's word parser exists when it goes, and makes
// the parser again as a document being freed may.
class SpellingDocument : public RecordingOwned {
 public:
  SpellingDocument(std::vector<std::string>* log, std::string name) : RecordingOwned(log, std::move(name)), log_(log) {}
  ~SpellingDocument() override {
    SpellParseState& spelling = spellParseState();
    log_->push_back(spelling.parsingEngine ? "parser alive" : "parser released");
    ensureSpellParsingEngine(spelling);
  }

 private:
  std::vector<std::string>* log_;
};

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class ExitSequenceTest : public ::testing::Test {
 public:
  void SetUp() override {
    qtApp();
    AppFactories factories = recordingFactories(&log);
    addSettingsFactories(factories);
    app = std::make_unique<EditorApplication>(&editorApplication, factories);
    state = app->engineState;
    settings = appSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(appEditorOptions(), nullptr);
    ASSERT_NE(appBatchJobOptions(), nullptr);
    // The settings save ends with the file types; the writer notes the save's place in the order
    // and answers as the test tells it.
    setFileTypesWriter([this] {
      log.push_back("saveEditorSettings");
      if (onSave) onSave();
      return saveFails ? -1 : 0;
    });
    host.state = state;
    state->engineModule = &fakeModule;  // the engine counts as loaded
    state->editorJobHandle = 5;
    state->openDocuments->add(new SpellingDocument(&log, "doc1"));
    state->openDocuments->add(new RecordingOwned(&log, "doc2"));
    ensureSpellParsingEngine(spellParseState());
    state->editorMarkers = new RecordingOwned(&log, "markers");
    presenter.log = &log;
    engine.answer("QELGetInteger3EZ", 16002, 0);
    engine.answer("QELSetFlag2", FakeEngine::kAny, 0);
    engine.answer("QELWriteToRegistry", FakeEngine::kAny, 0);
    settings->Reopen.addStringEx2(u"/home/u/site/index.html", 1, nullptr, 0x20);
    settings->ReopenFolders.addStringEx2(u"/home/u/site", 1, nullptr, 0x20);
    appBatchJobOptions()->recentLists.addStringEx2(u"/home/u/lists/site.lst", 1, nullptr, 0x20);
    settings->Flags40 = 0;
    settings->Flags3 = EditorSettings::kPasswordSecurity;
    settings->MainFormLeft = 1;
    settings->MainFormTop = 2;
    settings->MainFormWidth = 3;
    settings->MainFormHeight = 4;
    fileAtStart = settingsFileText();
    log.clear();
  }
  void TearDown() override {
    setFileTypesWriter({});
    releaseSpellParsing();
    state->engineModule = nullptr;
    app.reset();
  }

  bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
  long at(const std::string& entry) const {
    auto it = std::find(log.begin(), log.end(), entry);
    return it == log.end() ? -1 : long(it - log.begin());
  }
  std::u16string storedString(const char16_t* key, const char16_t* value) {
    Registry reg;
    if (!reg.openKey(key, false)) return u"<no key>";
    return reg.readString(value);
  }
  // The settings file as it stands ("<none>" while it does not exist).
  std::string settingsFileText() {
    std::ifstream in(orvane::platform::registryFilePath(HKEY_CURRENT_USER), std::ios::binary);
    if (!in) return "<none>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::u16string editorFontName() { return appEditorOptions()->EditorFont.name.toU16String(); }

  QApplication* qt = qtApp();
  std::vector<std::string> log;
  ScopedXdgHome xdg;
  FakeEngine engine;
  QueuePresenter presenter;
  FakeExitHost host{&log};
  EditorSettings* settings = nullptr;
  bool saveFails = false;
  std::function<void()> onSave;
  std::string fileAtStart;  // the settings file once the records were built
  FakeExitUpdate update{&log};
  std::unique_ptr<EditorApplication> app;
  RuntimeState* state = nullptr;
  ExitFakeClock clock;
  int fakeModule = 0;
};

// Every way the sequence ends before it can no longer be declined: what it did up to there, and
// that the Dynamic Help timer that ran runs again after a decline.
struct EarlyRow {
  const char* name;
  std::function<void(ExitSequenceTest&)> arrange;
  bool result;
  std::vector<std::string> done, notDone;
  std::vector<std::string> boxes;  // captions in order
};

const std::vector<EarlyRow>& earlyRows() {
  static const std::vector<EarlyRow> rows = {
      {"engine not loaded", [](ExitSequenceTest& t) { t.state->engineModule = nullptr; }, true,
       {"destroyTipWindow"}, {"freeUpdateCheckClients", "saveEditorSettings", "-doc1"}, {}},
      {"batch job, interactive", [](ExitSequenceTest& t) { t.host.wizardExists = t.host.wizardJob = true; }, false,
       {"freeUpdateCheckClients", "showBatchWizard"}, {"CloseALLFiles 0x18"},
       {"box Orvane: Batch Wizard is Processing."}},
      {"batch job running, quit signal",
       [](ExitSequenceTest& t) {
         t.host.wizardExists = t.host.wizardRunning = true;
         t.state->setStateFlags(RuntimeState::kQuit);
       },
       false, {"status 8"}, {"showBatchWizard", "CloseALLFiles 0x1a"}, {}},
      {"download question answered No",
       [](ExitSequenceTest& t) {
         t.update.running = true;
         t.presenter.answers = {mb::kIdNo};
       },
       false, {"freeUpdateCheckClients"}, {"abandonDownload", "CloseALLFiles 0x18"}, {"box Orvane: Exit?"}},
      {"engine configuration prompt cancelled",
       [](ExitSequenceTest& t) { t.engine.answer("QELHTMLConfiguration", 0x100, 1); }, false, {},
       {"CloseALLFiles 0x18", "promptSaveTargetList"}, {}},
      {"target list prompt cancelled",
       [](ExitSequenceTest& t) {
         t.host.wizardExists = true;
         t.host.promptSaveResult = 1;
       },
       false, {"promptSaveTargetList"}, {"closeBatchWizard", "CloseALLFiles 0x18"}, {}},
      {"document save prompt cancelled",
       [](ExitSequenceTest& t) { t.host.closeAllFiles = [](int flags) { return flags == 0x18 ? 1 : 0; }; }, false,
       {"CloseALLFiles 0x18"}, {"saveLastOpenFiles 0", "CloseALLFiles 0x0b"}, {}},
  };
  return rows;
}

class ExitEarlyEndingTest : public ExitSequenceTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ExitEarlyEndingTest, DoesOnlyWhatComesBefore) {
  const EarlyRow& row = earlyRows()[GetParam()];
  SCOPED_TRACE(row.name);
  {
    row.arrange(*this);
    log.clear();
    presenter.boxes.clear();
    engine.clearCalls();
    EXPECT_EQ(beginExit(clock), row.result);
    for (const auto& e : row.done) EXPECT_TRUE(has(e)) << e;
    for (const auto& e : row.notDone) EXPECT_FALSE(has(e)) << e;
    std::vector<std::string> boxes;
    for (const auto& e : log)
      if (e.rfind("box ", 0) == 0) boxes.push_back(e);
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_FALSE(has("saveEditorSettings"));
    EXPECT_EQ(settingsFileText(), fileAtStart);  // nothing written
    EXPECT_FALSE(state->shuttingDown.load());
    if (!row.result) {
      EXPECT_TRUE(host.helpTimerEnabled);
    }
    // The engine is asked to stop link checking only once no job or download holds the exit.
    const bool stopAsked = !engine.callsOf("QELSetFlag2(26000, 1, 1)").empty();
    const std::string name = row.name;
    const bool expectStop = name.find("prompt cancelled") != std::string::npos;
    EXPECT_EQ(stopAsked, expectStop);
    if (name == "document save prompt cancelled") {
      EXPECT_EQ(engine.callsOf("QELHTMLConfiguration(ptr, 5, 256)").size(), 1u);
      EXPECT_EQ(editorFontName(), u"Monospace");  // the font is taken before the documents close
    } else {
      EXPECT_NE(editorFontName(), u"Monospace");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExitEarlyEndingTest, ::testing::Range<size_t>(0, 7));

TEST_F(ExitSequenceTest, QuitSignalAsksNothingButTheDownloadAndDropsChanges) {
  state->setStateFlags(RuntimeState::kQuit);
  update.running = true;
  presenter.answers = {mb::kIdYes};
  EXPECT_TRUE(runExitSequence(clock));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].instruction, u"An update is currently being downloaded. Do you still want to exit?");
  EXPECT_EQ(presenter.boxes[0].type, 0x10024u);
  EXPECT_TRUE(has("abandonDownload"));
  EXPECT_TRUE(engine.callsOf("QELHTMLConfiguration").empty());
  EXPECT_TRUE(has("CloseALLFiles 0x1a"));
  EXPECT_FALSE(has("CloseALLFiles 0x18"));
  EXPECT_FALSE(has("saveLastOpenFiles 0"));
  ASSERT_FALSE(host.statusTexts.empty());
  EXPECT_EQ(host.statusTexts[0].first, u"Quit signal received--exiting--unsaved changes will be lost.");
  EXPECT_EQ(host.statusTexts[0].second, 2);
  EXPECT_TRUE(has("-doc1"));
}

TEST_F(ExitSequenceTest, QuitFromOutsideAsksAboutUnsavedWork) {
  state->setStateFlags(RuntimeState::kQuit);
  state->quitFromOutside = true;
  host.closeAllFiles = [](int) { return 1; };  // the save prompt is cancelled
  QCloseEvent refused;
  answerCloseQuery(&refused, clock);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_TRUE(has("CloseALLFiles 0x18"));
  EXPECT_EQ(host.statusTexts.back().first, u"Quit signal received--exiting.");
  EXPECT_FALSE(state->hasStateFlags(RuntimeState::kQuit));  // the quit timer does not ask again
  EXPECT_FALSE(state->quitFromOutside.load());
  EXPECT_EQ(engine.callsOf("QELHTMLConfiguration(ptr, 5, 256)").size(), 1u);

  // A second quit whose save prompt is answered Yes: the document is saved and the program exits,
  // without rewriting the list of open documents.
  log.clear();
  state->setStateFlags(RuntimeState::kQuit);
  state->quitFromOutside = true;
  host.closeAllFiles = [this](int flags) {
    if (flags == 0x18) log.push_back("document saved");
    return 0;
  };
  QCloseEvent accepted;
  answerCloseQuery(&accepted, clock);
  EXPECT_TRUE(accepted.isAccepted());
  EXPECT_TRUE(has("document saved"));
  EXPECT_FALSE(has("saveLastOpenFiles 0"));
  EXPECT_FALSE(has("CloseALLFiles 0x0b"));
  EXPECT_TRUE(has("saveEditorSettings"));
}

TEST_F(ExitSequenceTest, LinkCheckerWait) {
  struct Row {
    const char* name;
    int activeReads;  // reads of 16002 answering 1 before it answers 0; -1 never stops
    std::deque<int> answers;
    size_t questions;
    bool forced;
    uint64_t waited;  // milliseconds on the clock when the wait ended
  };
  const std::vector<Row> rows = {
      {"stops at 3 s", 7, {mb::kIdNo}, 0, false, 3000},
      {"still active at 6 s", 13, {mb::kIdNo}, 1, false, 6000},
      {"still active at 61 s", 123, {mb::kIdNo}, 2, false, 61000},
      {"never stops", -1, {mb::kIdNo}, 2, false, 600500},
      {"Yes forces the shutdown", -1, {mb::kIdYes}, 1, true, 5500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEngine scripted;
    if (row.activeReads < 0) {
      scripted.answer("QELGetInteger3EZ", 16002, 1);
    } else {
      for (int i = 0; i < row.activeReads; ++i) scripted.answer("QELGetInteger3EZ", 16002, 1);
      scripted.answer("QELGetInteger3EZ", 16002, 0);
    }
    scripted.answer("QELSetFlag2", FakeEngine::kAny, 0);
    presenter.boxes.clear();
    presenter.answers = row.answers;
    host.statusTexts.clear();
    const uint64_t start = clock.now;
    waitForLinkChecker(host, clock);
    EXPECT_EQ(clock.now - start, row.waited);
    EXPECT_EQ(presenter.boxes.size(), row.questions);
    EXPECT_EQ(scripted.callsOf("QELSetFlag2(26000, 64, 1)").size(), row.forced ? 1u : 0u);
    ASSERT_EQ(host.statusTexts.size(), 1u);
    EXPECT_EQ(host.statusTexts[0].second, 0x28);
    for (const auto& box : presenter.boxes) {
      EXPECT_EQ(box.caption, u"Orvane: Force Shutdown?");
      EXPECT_EQ(box.instruction, u"Do you want to force a shutdown?");
      EXPECT_EQ(box.type, 0x10024u);
      EXPECT_EQ(box.footerIcon, 4);
      EXPECT_EQ(box.footer,
                u"In most cases, it should be OK to force a shutdown while link checker threads are still active.");
    }
  }
  // An idle checker: no status text, no wait.
  host.statusTexts.clear();
  const uint64_t start = clock.now;
  waitForLinkChecker(host, clock);
  EXPECT_EQ(clock.now, start);
  EXPECT_TRUE(host.statusTexts.empty());
}

TEST_F(ExitSequenceTest, OrderOfTheFinalSteps) {
  host.wizardExists = true;
  host.propertiesExist = true;
  host.font->setBold(true);
  host.font->setItalic(true);
  size_t writesAtSave = 99;
  onSave = [&] { writesAtSave = engine.callsOf("QELWriteToRegistry").size(); };
  EXPECT_TRUE(runExitSequence(clock));

  // Last-open list while the documents are still open, then the close without prompts.
  EXPECT_LT(at("CloseALLFiles 0x18"), at("saveLastOpenFiles 0"));
  EXPECT_LT(at("saveLastOpenFiles 0"), at("CloseALLFiles 0x0b"));
  EXPECT_LT(at("closeBatchWizard"), at("CloseALLFiles 0x18"));
  // Settings after the inserters die, and before the engine writes its options.
  for (int id : {1, 2, 0x2000, 0x4000, 0x1000}) EXPECT_LT(at("-inserter" + std::to_string(id)), at("saveEditorSettings"));
  EXPECT_EQ(writesAtSave, 0u);
  EXPECT_EQ(engine.callsOf("QELWriteToRegistry(ptr, 5, 0)").size(), 1u);
  for (uint32_t i = 0; i < state->inserters->allocated; ++i) EXPECT_EQ(state->inserters->items[i], nullptr);
  // Documents last, with the spell checker's word parser released before and after them.
  EXPECT_GT(at("parser released"), at("saveEditorSettings"));
  EXPECT_FALSE(has("parser alive"));
  EXPECT_EQ(spellParseState().parsingEngine, nullptr);
  EXPECT_EQ(state->openDocuments->inarray, 0u);
  // Disabled windows and the marker store before the wait's later steps; the Batch Wizard's
  // window is saved and destroyed because it exists.
  EXPECT_LT(at("saveInterfaceSettings 1"), at("freePendingDocuments"));
  EXPECT_LT(at("windowDisabled"), at("saveLinksColumnSettings"));
  EXPECT_TRUE(has("wizardDisabled"));
  EXPECT_LT(at("saveLinksColumnSettings"), at("-markers"));
  EXPECT_LT(at("-markers"), at("destroyWebBrowser"));
  EXPECT_EQ(state->editorMarkers, nullptr);
  EXPECT_TRUE(has("caption Orvane - Exiting..."));
  EXPECT_TRUE(has("destroyBatchWizard"));
  EXPECT_TRUE(state->shuttingDown.load());
  EXPECT_FALSE(settings->BatchWizardFormPosition.text.isEmpty());
  EXPECT_FALSE(settings->BatchWizardPropertiesFormPosition.text.isEmpty());
  EXPECT_TRUE(has("deleteOpenFromWebCredentials 2 0"));  // Flags3 0x40 is set
  EXPECT_EQ(settings->HorzSplit1Position, 140);
  EXPECT_EQ(settings->StructureSplitPositionV16, 37);
  EXPECT_EQ(settings->ScratchPadSplitPositionV16, 61);
  EXPECT_EQ(narrow(settings->fileList1ColumnWidths.text.toU16String()), "1,2,100,50,");
  EXPECT_EQ(narrow(settings->SelectedFolder2.toU16String()), "/home/u/other");
  const EditorFontRecord& font = appEditorOptions()->EditorFont;
  EXPECT_EQ(editorFontName(), u"Monospace");
  EXPECT_EQ(font.size, 13);
  EXPECT_EQ(font.style, EditorFontRecord::kBold | EditorFontRecord::kItalic);
  EXPECT_EQ(getScreenCursor(), crDefault);
  // The three recent lists in the settings store.
  EXPECT_EQ(storedString(u"\\Software\\Kestrune\\Tarnwick v4\\Editor\\Reopen", u"String0"), u"/home/u/site/index.html");
  EXPECT_EQ(storedString(u"\\Software\\Kestrune\\Tarnwick v4\\Editor\\ReopenFolders", u"String0"), u"/home/u/site");
  EXPECT_EQ(storedString(u"\\Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard\\Reopen", u"String0"),
            u"/home/u/lists/site.lst");
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(ExitSequenceTest, WithoutTheBatchWizardItsListAndPlacementsAreNotWritten) {
  host.dragDropExists = true;
  settings->Flags40 = EditorSettings::kDragDropWindow;
  EXPECT_TRUE(runExitSequence(clock));
  EXPECT_EQ(storedString(u"\\Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard\\Reopen", u"String0"),
            u"<no key>");
  EXPECT_TRUE(settings->BatchWizardFormPosition.text.isEmpty());
  EXPECT_FALSE(has("destroyBatchWizard"));
  EXPECT_EQ(settings->DragDropWindowTop, 44);
  EXPECT_EQ(settings->DragDropWindowLeft, 33);
}

struct SearchRow {
  std::vector<int32_t> before;
  const char* written;
};
const SearchRow kSearchRows[] = {
    {{}, "1,5,1,2,3,4,555,"},
    {{9, 9}, "1,5,1,2,3,4,555,"},
    {{9, 9, 9, 9, 9, 8, 7}, "1,7,1,2,3,4,555,8,7,"},
};

class ExitSearchOptionsTest : public ExitSequenceTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ExitSearchOptionsTest, KeepFiveValuesOrMore) {
  const SearchRow& row = kSearchRows[GetParam()];
  {
    for (int32_t v : row.before) host.searchList.add(v);
    EXPECT_TRUE(runExitSequence(clock));
    EXPECT_EQ(narrow(settings->EditorSearchDlgOptions.text.toU16String()), row.written);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExitSearchOptionsTest, ::testing::Range<size_t>(0, 3));

struct BoundsRow {
  const char* name;
  bool maximized;
  uint32_t flags40;
  bool recorded;  // normal bounds recorded earlier in the run
  std::vector<int32_t> expected;
  bool maximizedBit;
};
const BoundsRow kBoundsRows[] = {
      {"normal window", false, 0, false, {10, 20, 800, 600}, false},
      {"maximized with recorded bounds", true, 0x4000, true, {50, 60, 700, 500}, true},
      {"maximized, none recorded", true, 0, false, {1, 2, 3, 4}, true},
      {"full screen with recorded bounds", false, 0x800, true, {50, 60, 700, 500}, false},
      {"full screen, none recorded", false, 0x4800, false, {1, 2, 3, 4}, false},
};

class ExitBoundsTest : public ExitSequenceTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ExitBoundsTest, MainWindowBounds) {
  const BoundsRow& row = kBoundsRows[GetParam()];
  SCOPED_TRACE(row.name);
  {
    host.maximized = row.maximized;
    host.visibleNormal = !row.maximized && !(row.flags40 & 0x800);
    settings->Flags40 = row.flags40;
    if (row.recorded) {
      state->normalPlacementValid = 1;
      state->normalLeft = 50;
      state->normalTop = 60;
      state->normalWidth = 700;
      state->normalHeight = 500;
    }
    EXPECT_TRUE(runExitSequence(clock));
    EXPECT_EQ((std::vector<int32_t>{settings->MainFormLeft, settings->MainFormTop, settings->MainFormWidth,
                                    settings->MainFormHeight}),
              row.expected);
    EXPECT_EQ((settings->Flags40 & EditorSettings::kMainWindowMaximized) != 0, row.maximizedBit);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExitBoundsTest, ::testing::Range<size_t>(0, 5));

TEST_F(ExitSequenceTest, FailedSettingsSaveIsReportedOnceAndTheExitCompletes) {
  saveFails = true;
  EXPECT_TRUE(runExitSequence(clock));
  EXPECT_EQ(std::count(log.begin(), log.end(), "saveEditorSettings"), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Settings Not Saved");
  EXPECT_NE(presenter.boxes[0].content.find(u"current-user.reg"), std::u16string::npos);
  EXPECT_TRUE(has("-doc1"));
  EXPECT_EQ(storedString(u"\\Software\\Kestrune\\Tarnwick v4\\Editor\\ReopenFolders", u"String0"), u"/home/u/site");
}

// After a quit signal nobody need be watching: a line on stderr, no box.
TEST_F(ExitSequenceTest, FailedSettingsSaveAfterAQuitSignalGoesToStderr) {
  saveFails = true;
  state->setStateFlags(RuntimeState::kQuit);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(runExitSequence(clock));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The settings could not be saved to"), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(ExitSequenceTest, AStepThatThrowsKeepsTheWindowOpenAndTheTimerOff) {
  host.onNote = [](const std::string& entry) {
    if (entry == "saveSearchHistory 3") throw Exception(u"disk on fire");
  };
  QCloseEvent event;
  answerCloseQuery(&event, clock);
  EXPECT_FALSE(event.isAccepted());
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].content, u"disk on fire");
  EXPECT_EQ(presenter.boxes[0].type, mb::kErrorBox);
  EXPECT_FALSE(host.helpTimerEnabled);
  EXPECT_EQ(getScreenCursor(), crDefault);  // the hourglass guard put the cursor back
}

}  // namespace
}  // namespace orvane::test
