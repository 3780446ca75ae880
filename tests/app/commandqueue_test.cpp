#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <map>
#include <thread>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::vector<std::u16string> texts(const StringArrayStoreW& list) {
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < list.inarray; ++i) out.push_back(list.items[i]->text.toU16String());
  return out;
}

class CommandPostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app = std::make_unique<EditorApplication>(&editorApplication);
    state = app->engineState;
  }
  // Status texts still queued by a test are shown before its fake window goes.
  void TearDown() override { QCoreApplication::processEvents(); }
  void post(const char16_t* text, int flags = 0) { RuntimeState::postCommand(state, text, flags); }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  FakeMainWindow window;
  std::unique_ptr<EditorApplication> app;
  RuntimeState* state = nullptr;
};

TEST_F(CommandPostTest, FrontFlagDuplicateRemovalAndEmptyTexts) {
  post(u"-CheckForFileTimeChange", 2);
  post(u"-SearchNext");
  post(u"-CheckForFileTimeChange", 2);
  post(u"-checkforfiletimechange", 2);  // another case is another text
  post(u"");
  post(nullptr);
  post(u"/home/user/a.html", 1);
  EXPECT_EQ(texts(state->commandQueue),
            (std::vector<std::u16string>{u"/home/user/a.html", u"-SearchNext", u"-CheckForFileTimeChange",
                                         u"-checkforfiletimechange"}));
}

TEST_F(CommandPostTest, WhileTheBatchWizardIsBusyTheQueueMovesToTheHeldListWithItsMarks) {
  FakeBatchWizard wizard;
  post(u"-BringToFront", RuntimeState::kPostFromOutside);
  post(u"first.html");
  wizard.exists = true;
  wizard.job = true;
  post(u"second.html");
  post(u"-Quit", RuntimeState::kPostFromOutside);
  EXPECT_EQ(state->commandQueue.inarray, 0u);
  EXPECT_EQ(texts(wizard.held),
            (std::vector<std::u16string>{u"-BringToFront", u"first.html", u"second.html", u"-Quit"}));
  EXPECT_EQ(wizard.held.getItemInt(0, 0), RuntimeState::kPostFromOutside);
  EXPECT_EQ(wizard.held.getItemInt(1, 0), -1);
  EXPECT_EQ(wizard.held.getItemInt(3, 0), RuntimeState::kPostFromOutside);
  // Idle again but holding commands: still busy, so a post joins the held list.
  wizard.job = false;
  post(u"third.html");
  EXPECT_EQ(wizard.held.inarray, 5u);
  EXPECT_EQ(state->commandQueue.inarray, 0u);
}

TEST_F(CommandPostTest, QuitShowsTheStatusTextOnceOnTheGuiThread) {
  post(u"-quit");
  post(u"-QuitNow");
  EXPECT_TRUE(window.statusTexts.empty());  // shown by a queued call
  QCoreApplication::processEvents();
  ASSERT_EQ(window.statusTexts.size(), 1u);
  EXPECT_EQ(window.statusTexts[0].first, u"Quit signal received.");
  EXPECT_EQ(window.statusTexts[0].second, 8);
  window.exists = false;
  post(u"-QUIT");
  QCoreApplication::processEvents();
  EXPECT_EQ(window.statusTexts.size(), 1u);
}

TEST_F(CommandPostTest, RequestQuitDropsTheQueueAndAsksToRunItThenClose) {
  post(u"a.html");
  post(u"-SearchNext");
  RuntimeState::requestQuit(state);
  EXPECT_EQ(texts(state->commandQueue), (std::vector<std::u16string>{u"-Quit"}));
  EXPECT_EQ(state->commandQueue.getItemInt(0, 0), -1);
  EXPECT_TRUE(state->hasStateFlags(RuntimeState::kRunQueueThenClose));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.statusTexts.size(), 1u);
}

TEST_F(CommandPostTest, EightPostersAndADrainingMainThreadLoseNothingAndKeepEachPostersOrder) {
  constexpr int kThreads = 8, kPosts = 300;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        const std::string text = std::to_string(t) + ":" + std::to_string(i);
        RuntimeState::postCommand(state, std::u16string(text.begin(), text.end()).c_str(), 0);
      }
      --running;
    });
  }
  std::vector<std::u16string> drained;
  auto drain = [&] {
    std::unique_lock<std::recursive_mutex> lock(*app->commandQueueLock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    while (state->commandQueue.inarray > 0) {
      drained.push_back(state->commandQueue.items[0]->text.toU16String());
      state->commandQueue.removeAt(0);
    }
  };
  while (running > 0) drain();
  for (auto& p : posters) p.join();
  drain();
  ASSERT_EQ(drained.size(), size_t(kThreads * kPosts));
  std::map<int, int> next;
  for (const auto& text : drained) {
    const size_t colon = text.find(u':');
    const int t = std::stoi(std::string(text.begin(), text.begin() + colon));
    const int i = std::stoi(std::string(text.begin() + colon + 1, text.end()));
    EXPECT_EQ(i, next[t]) << "poster " << t;
    next[t] = i + 1;
  }
}

}  // namespace
}  // namespace orvane::test
