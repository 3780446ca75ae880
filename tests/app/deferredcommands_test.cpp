#include "app/deferredcommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <thread>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::string narrow(const StrStoreW& s) { return narrow(s.toU16String()); }

class RecordingHandler : public RecordingDeferredCommandHandler {
 public:
  std::vector<std::string> log;
  bool wizardExists = false, wizardRunning = false, currentDocument = true;
  int openListResult = 0;
  std::function<void()> onSearchNext;

  void bringMainWindowToFront(int flags) override { log.push_back("front " + std::to_string(flags)); }
  void searchFindAgain() override {
    log.push_back("searchNext");
    if (onSearchNext) onSearchNext();
  }
  void checkFilesChangedOnDisk(int flags) override { log.push_back("fileTimes " + std::to_string(flags)); }
  void checkForUpdatesNow(int flags) override { log.push_back("updates " + std::to_string(flags)); }
  void openDocument(const StrStoreW& path, uint32_t afterOpen) override {
    log.push_back("open " + narrow(path) + (afterOpen ? " after " + std::to_string(afterOpen) : ""));
  }
  bool hasCurrentDocument() override { return currentDocument; }
  void updateCurrentStatusIcon(int flags) override { log.push_back("icon " + std::to_string(flags)); }
  void updateCurrentLinksResults(int flags) override { log.push_back("links " + std::to_string(flags)); }
  void updateLinkCheckCommands() override { log.push_back("linkCommands"); }
  bool batchWizardExists() override { return wizardExists; }
  bool batchWizardRunning() override { return wizardRunning; }
  void showBatchWizard(int flags) override {
    log.push_back("showWizard " + std::to_string(flags));
    wizardExists = true;
  }
  void bringBatchWizardToFront(int flags) override { log.push_back("wizardFront " + std::to_string(flags)); }
  void showBatchWizardStatus(const StrStoreW& text) override { log.push_back("wizardStatus " + narrow(text)); }
  void refreshBatchJobSummary() override { log.push_back("summary"); }
  void setBatchJobTool(int tool) override { log.push_back("tool " + std::to_string(tool)); }
  int openTargetList(const StrStoreW& path) override {
    log.push_back("openList " + narrow(path));
    return openListResult;
  }
  void startBatchProcessing() override { log.push_back("start"); }
};

class DeferredCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app = std::make_unique<EditorApplication>(&editorApplication);
    state = app->engineState;
    setDeferredCommandHandler(&handler);
    lastLinkCheckPercent = 0;
  }
  void TearDown() override {
    setDeferredCommandHandler(nullptr);
    QCoreApplication::processEvents();
  }
  void post(const char16_t* text, int flags = 0) { RuntimeState::postCommand(state, text, flags); }
  std::vector<std::u16string> queued() const {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < state->commandQueue.inarray; ++i)
      out.push_back(state->commandQueue.items[i]->text.toU16String());
    return out;
  }

  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  FakeMainWindow window;
  RecordingHandler handler;
  std::unique_ptr<EditorApplication> app;
  RuntimeState* state = nullptr;
};

TEST_F(DeferredCommandsTest, BatchWizardCommands) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> log;
    bool endsPass;
  } cases[] = {
      {u"-b2 \"/home/user/my lists/site.lst\"",
       {"showWizard 1", "wizardFront 129", "tool 2", "summary", "openList /home/user/my lists/site.lst", "start"},
       true},
      {u"-b0x /home/user/site.lst", {"showWizard 1", "wizardFront 129", "summary", "openList /home/user/site.lst"}, false},
      {u"-bogus", {"showWizard 0", "wizardFront 129", "tool 1", "summary"}, false},
      {u"-B9", {"showWizard 0", "wizardFront 129", "tool 9", "summary"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(std::u16string(c.text)));
    handler.log.clear();
    handler.wizardExists = false;
    state->clearStateFlags(RuntimeState::kQuietRun);
    post(c.text);
    post(u"-SearchNext");
    processDeferredCommands();
    std::vector<std::string> expected = c.log;
    if (!c.endsPass) expected.push_back("searchNext");
    EXPECT_EQ(handler.log, expected);
    EXPECT_TRUE(state->hasStateFlags(RuntimeState::kQuietRun));
    if (c.endsPass) {
      EXPECT_EQ(queued(), std::vector<std::u16string>{u"-SearchNext"});
      handler.log.clear();
      processDeferredCommands();
      EXPECT_EQ(handler.log, std::vector<std::string>{"searchNext"});
    }
  }
  // Started minimized: a new Batch Wizard window is not brought to the front.
  handler.log.clear();
  handler.wizardExists = false;
  state->setStateFlags(RuntimeState::kStartedMinimized);
  post(u"-b");
  processDeferredCommands();
  EXPECT_EQ(handler.log, (std::vector<std::string>{"showWizard 0", "tool 1", "summary"}));
}

TEST_F(DeferredCommandsTest, QuitWordsSetTheQuitFlagsAndOnlyAnOutsideQuitCountsAsAClose) {
  for (const char16_t* word : {u"-quit", u"-QuitNow"}) {
    state->clearStateFlags(RuntimeState::kQuit | RuntimeState::kQuietRun);
    post(word);
    post(u"-SearchNext");
    processDeferredCommands();
    EXPECT_TRUE(state->hasStateFlags(RuntimeState::kQuit));
    EXPECT_TRUE(state->hasStateFlags(RuntimeState::kQuietRun));
    EXPECT_FALSE(state->quitFromOutside.load());
    EXPECT_EQ(queued(), std::vector<std::u16string>{u"-SearchNext"});  // the pass ended
    state->commandQueue.clear();
  }
  post(u"-Quit", RuntimeState::kPostFromOutside);
  processDeferredCommands();
  EXPECT_TRUE(state->quitFromOutside.load());
}

TEST_F(DeferredCommandsTest, ExactWordsOrderFrontPostsDuplicatesAndDocuments) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  post(u"-SEARCHNEXT");
  post(u"-CheckForFileTimeChange", 2);
  post(u"-CheckForFileTimeChange", 2);
  post(u"/home/user/a.html \"/home/user/my site/b.html\" file:///home/user/c%20d.html https://example.org/x");
  post(u"-CheckForUpdates", 1);
  state->setStateFlags(RuntimeState::kUpdateCheckWanted);
  processDeferredCommands();
  EXPECT_EQ(handler.log, (std::vector<std::string>{"updates 2097152", "front 1", "open " + (cwd / "-SEARCHNEXT").string(),
                                                    "fileTimes 100", "front 1", "open /home/user/a.html",
                                                    "open /home/user/my site/b.html", "open /home/user/c d.html",
                                                    "open https://example.org/x"}));
  EXPECT_FALSE(state->hasStateFlags(RuntimeState::kUpdateCheckWanted));
  EXPECT_TRUE(queued().empty());
}

// The shell verbs' command words: "-o" opens the following words, "-v" opens them to be validated;
// either alone opens nothing, and other spellings are document names.
TEST_F(DeferredCommandsTest, OpenAndValidateWordsOpenTheFollowingDocuments) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  post(u"-o /home/user/a.html");
  post(u"-v \"/home/user/my site/b.html\" /home/user/c.html");
  post(u"-o");
  post(u"-v   ");
  post(u"-O /home/user/d.html");
  processDeferredCommands();
  EXPECT_EQ(handler.log,
            (std::vector<std::string>{"front 1", "open /home/user/a.html", "front 1", "open /home/user/my site/b.html after 1",
                                      "open /home/user/c.html after 1", "front 1", "open " + (cwd / "-O").string(),
                                      "open /home/user/d.html"}));
  EXPECT_TRUE(queued().empty());
}

TEST_F(DeferredCommandsTest, LinkCheckProgressRefreshesTheIconEvery25Percent) {
  handler.wizardExists = true;
  handler.wizardRunning = true;
  for (const char16_t* text : {u"-LinkCheckMessage 10", u"-LinkCheckMessage 30", u"-LinkCheckMessage 40",
                               u"-linkcheckmessage 101"})
    post(text);
  processDeferredCommands();
  EXPECT_EQ(handler.log, (std::vector<std::string>{"wizardStatus Checking links... 10%", "icon 3",
                                                    "wizardStatus Checking links... 30%",
                                                    "wizardStatus Checking links... 40%", "icon 3", "links 42",
                                                    "linkCommands", "wizardStatus Checking links... completed."}));
  EXPECT_EQ(lastLinkCheckPercent, 0);
  std::vector<std::u16string> texts;
  for (const auto& [text, flags] : window.statusTexts) {
    EXPECT_EQ(flags, 4);
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Checking links... 10%", u"Checking links... 30%",
                                                 u"Checking links... 40%", u"Checking links... completed."}));
}

TEST_F(DeferredCommandsTest, CommandsPostedDuringABatchJobRunAfterItInOrder) {
  FakeBatchWizard wizard;
  wizard.exists = true;
  wizard.job = true;
  post(u"-SearchNext");  // queued before the job: moved with the next post
  post(u"/home/user/one.html");
  post(u"/home/user/two.html");
  processDeferredCommands();
  EXPECT_TRUE(handler.log.empty());
  EXPECT_EQ(wizard.held.inarray, 3u);
  // The run ends: the window hands its held commands back to the queue.
  wizard.job = false;
  {
    std::lock_guard<std::recursive_mutex> lock(*app->commandQueueLock);
    state->commandQueue.appendAll(wizard.held);
    wizard.held.clear();
  }
  processDeferredCommands();
  EXPECT_EQ(handler.log, (std::vector<std::string>{"searchNext", "front 1", "open /home/user/one.html", "front 1",
                                                    "open /home/user/two.html"}));
}

TEST_F(DeferredCommandsTest, AModalCommandNeverKeepsAnotherThreadFromPosting) {
  bool postReturned = false;
  handler.onSearchNext = [&] {
    // Stands for a modal dialog: while it is open, the batch job thread posts.
    std::thread poster([&] {
      RuntimeState::postCommand(state, u"/home/user/from-job.html", 0);
      postReturned = true;
    });
    poster.join();
  };
  post(u"-SearchNext");
  post(u"-BringToFront");
  processDeferredCommands();
  EXPECT_TRUE(postReturned);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"searchNext", "front 1", "front 1", "open /home/user/from-job.html"}));
}

TEST_F(DeferredCommandsTest, EngineOptionsFileImportsOnce) {
  FakeEngine fake;
  fake.answer("QELSetStringW", 7114, 0);
  state->editorJobHandle = 3;
  post(u"-veofile");
  post(u"-VEOFILE \"/home/user/my options.veo\"");
  processDeferredCommands();
  EXPECT_EQ(fake.calls(), std::vector<std::string>{"QELSetStringW(3, 7114, \"/home/user/my options.veo\")"});
  ASSERT_EQ(window.statusTexts.size(), 1u);
  EXPECT_EQ(window.statusTexts[0].first, u"Importing VEO file \"/home/user/my options.veo\".");
  EXPECT_EQ(window.statusTexts[0].second, 8);
  EXPECT_TRUE(state->hasStateFlags(RuntimeState::kQuietRun));
}

TEST(CommandWords, QuotedWordsKeepTheirBlanksAndLoseTheirQuotes) {
  std::u16string_view text = u"  -b2  \"a b.lst\"\tnext \"unclosed word";
  EXPECT_EQ(takeCommandWord(text), u"-b2");
  EXPECT_EQ(takeCommandWord(text), u"a b.lst");
  EXPECT_EQ(takeCommandWord(text), u"next");
  EXPECT_EQ(takeCommandWord(text), u"unclosed word");
  EXPECT_EQ(takeCommandWord(text), u"");
}

}  // namespace
}  // namespace orvane::test
