// The second-instance hand-over over local sockets: a running instance's channel in a thread of its
// own, the sender finding it by caption group, stale sockets, foreign peers, frames too long, a
// channel that refuses while shutting down, the runtime folder's checks, relative names made
// absolute, and the start-up routine ending with 7 only when the text was taken.
#include "app/instancechannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "app/startup.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// A running instance's channel, in a thread with its own event loop.
class InstanceThread : public QThread {
 public:
  ~InstanceThread() override {
    quit();
    wait();
  }
  void startAndWait() {
    start();
    while (!ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<bool> ready{false};
  std::atomic<bool> listening{false};

 protected:
  void run() override {
    auto window = std::make_unique<InstanceChannel>();
    listening = window->listening();
    ready = true;
    exec();
  }
};

class Handover : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
  }
  void TearDown() override {
    instance.reset();
    destroySplashWindow();
    setPeerUidSourceForTesting(nullptr);
    setEngineWindowsOpenCheck({});
    app.reset();
  }
  RuntimeState& state() { return *app->engineState; }
  void runInstance(const char16_t* caption = nullptr) {
    setInstanceChannelCaption(&state(), StrStoreW(caption ? caption : u""));
    instance = std::make_unique<InstanceThread>();
    instance->startAndWait();
    ASSERT_TRUE(instance->listening.load());
  }
  std::vector<std::pair<std::u16string, int>> queue() {
    std::vector<std::pair<std::u16string, int>> out;
    for (uint32_t i = 0; i < state().commandQueue.inarray; ++i)
      out.emplace_back(state().commandQueue.items[i]->text.toU16String(), state().commandQueue.getItemInt(i, 0));
    return out;
  }
  void clearQueue() { state().commandQueue.clear(); }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<InstanceThread> instance;
};

TEST_F(Handover, TextsReachTheRunningInstanceWithTheOutsideMark) {
  runInstance();
  EXPECT_EQ(handOverToRunningInstance(u"/site/a.html", nullptr), HandoverResult::Taken);
  const std::u16string long300(300, u'x');
  EXPECT_EQ(handOverToRunningInstance(long300, nullptr), HandoverResult::Taken);
  EXPECT_EQ(handOverToRunningInstance(u"-Quit", nullptr), HandoverResult::Taken);
  const auto q = queue();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].first, u"/site/a.html");
  EXPECT_EQ(q[1].first, long300);
  EXPECT_EQ(q[2].first, u"-Quit");
  for (const auto& item : q) EXPECT_EQ(item.second, RuntimeState::kPostFromOutside);

  // Too long for a frame: refused before anything is sent.
  EXPECT_EQ(handOverToRunningInstance(std::u16string(40000, u'y'), nullptr), HandoverResult::Refused);
  // While the instance shuts down it answers 0.
  state().shuttingDown = 1;
  EXPECT_EQ(handOverToRunningInstance(u"/site/b.html", nullptr), HandoverResult::Refused);
  state().shuttingDown = 0;
  EXPECT_EQ(queue().size(), 3u);
}

TEST_F(Handover, CaptionGroupsAndStaleSockets) {
  // A socket left behind by an instance that died: found first (it is older), removed, skipped.
  ASSERT_TRUE(qel::prepareRuntimeFolder(qel::runtimeFolder()).empty());
  const std::string stale = qel::handoverSocketPath(instanceChannelCaptionHash(nullptr), 999999);
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  EXPECT_EQ(handOverToRunningInstance(u"x", nullptr), HandoverResult::NoInstance);
  EXPECT_FALSE(std::filesystem::exists(stale));

  runInstance(u"Group A");
  const std::u16string groupA = u"Group A", groupB = u"Group B";
  EXPECT_EQ(handOverToRunningInstance(u"to b", &groupB), HandoverResult::NoInstance);
  EXPECT_EQ(handOverToRunningInstance(u"to a", &groupA), HandoverResult::Taken);
  EXPECT_EQ(handOverToRunningInstance(u"to any", nullptr), HandoverResult::Taken);
  ASSERT_EQ(queue().size(), 2u);
  EXPECT_EQ(queue()[0].first, u"to a");
}

uid_t foreignUid(int) { return ::getuid() + 1; }

TEST_F(Handover, ForeignPeersAndForeignFoldersAreRefused) {
  runInstance();
  setPeerUidSourceForTesting(&foreignUid);
  EXPECT_EQ(handOverToRunningInstance(u"/site/a.html", nullptr), HandoverResult::NoInstance);
  setPeerUidSourceForTesting(nullptr);
  EXPECT_TRUE(queue().empty());

  struct stat facts {};
  facts.st_uid = ::getuid();
  struct Case {
    mode_t mode;
    uid_t owner;
    bool usable;
  } cases[] = {
      {S_IFDIR | 0700, ::getuid(), true},
      {S_IFDIR | 0755, ::getuid(), false},
      {S_IFDIR | 0710, ::getuid(), false},
      {S_IFLNK | 0777, ::getuid(), false},
      {S_IFREG | 0600, ::getuid(), false},
      {S_IFDIR | 0700, ::getuid() + 1, false},
  };
  for (const Case& c : cases) {
    facts.st_mode = c.mode;
    facts.st_uid = c.owner;
    EXPECT_EQ(qel::runtimeFolderProblem(facts, ::getuid()) == nullptr, c.usable) << std::oct << c.mode;
  }
  // An open folder gets no channel: the program runs alone.
  instance.reset();
  ::chmod(qel::runtimeFolder().c_str(), 0755);
  InstanceChannel window;
  EXPECT_FALSE(window.listening());
  EXPECT_EQ(handOverToRunningInstance(u"x", nullptr), HandoverResult::NoInstance);
  ::chmod(qel::runtimeFolder().c_str(), 0700);
}

TEST_F(Handover, FramesNotOursAreDropped) {
  runInstance();
  const std::string path = qel::handoverSocketPath(instanceChannelCaptionHash(nullptr), ::getpid());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const unsigned char head[8] = {0x01, 0x80, 0, 0, 0xFF, 0xFF, 0x00, 0x00};  // 65535 units: over 64 KiB
  ASSERT_EQ(::send(fd, head, 8, MSG_NOSIGNAL), 8);
  char answer = 7;
  EXPECT_LE(::recv(fd, &answer, 1, 0), 0);  // closed without an answer
  ::close(fd);
  EXPECT_TRUE(queue().empty());
}

TEST(AbsoluteCommandLine, RelativeNamesBecomeAbsolute) {
  struct Case {
    const char16_t* line;
    const char16_t* expected;
  } cases[] = {
      {u"a.html sub/b.css /abs/c.js", u"/w/a.html /w/sub/b.css /abs/c.js"},
      {u"\"my page.html\"", u"\"/w/my page.html\""},
      {u"-v \"my page.html\" x.html", u"-v \"/w/my page.html\" /w/x.html"},
      {u"-o a.html", u"-o /w/a.html"},
      {u"-b3 list.qbl", u"-b3 /w/list.qbl"},
      {u"-B list.qbl more", u"-B /w/list.qbl more"},
      {u"-veofile out.txt", u"-veofile /w/out.txt"},
      {u"-BringToFront", u"-BringToFront"},
      {u"-LinkCheckMessage 5", u"-LinkCheckMessage 5"},
      {u"https://example.com/ a.html", u"https://example.com/ /w/a.html"},
      {u"", u""},
      // Quoted words are taken whole, their doubled quotes kept doubled.
      {u"\"we ird \"\"quo'te\"\" \u00F1.html\" b.html", u"\"/w/we ird \"\"quo'te\"\" \u00F1.html\" /w/b.html"},
      {u"\"\" a.html", u"\"\" /w/a.html"},  // an empty word stays an empty word
      {u"-o \"a \"\"b\"\".html\"", u"-o \"/w/a \"\"b\"\".html\""},
  };
  for (const Case& c : cases) EXPECT_EQ(absoluteCommandLine(c.line, u"/w"), c.expected) << QString::fromUtf16(c.line).toStdString();
}

TEST_F(Handover, StartupEndsWithSevenOnlyWhenTheTextWasTaken) {
  setEngineWindowsOpenCheck([] { return false; });
  bool quit = false;
  EXPECT_EQ(runStartup(&quit), kStartupNormal);  // nobody runs: a normal start
  clearQueue();

  runInstance();
  state().commandLine.setString(u"-v page.html");
  parseCommandLine();
  EXPECT_EQ(runStartup(&quit), kStartupHandedOver);
  EXPECT_TRUE(quit);
  const std::u16string cwd = QDir::currentPath().toStdU16String();
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].first, u"-v " + cwd + u"/page.html");
  clearQueue();

  // An empty command line: "-BringToFront", unless the question is on and answered Yes.
  state().commandLine.setString(u"");
  parseCommandLine();
  appSettings()->Flags2V45 &= ~EditorSettings::kAskRunAnotherInstance;
  EXPECT_EQ(runStartup(&quit), kStartupHandedOver);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].first, u"-BringToFront");
  clearQueue();
  appSettings()->Flags2V45 |= EditorSettings::kAskRunAnotherInstance;
  presenter.answer = mb::kIdNo;
  EXPECT_EQ(runStartup(&quit), kStartupHandedOver);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Run Another Instance?");
  EXPECT_EQ(presenter.boxes[0].type, 0x10024u);
  EXPECT_EQ(queue().size(), 1u);
  clearQueue();
  // A box backed out of runs no other instance either.
  presenter.answer = mb::kIdCancel;
  EXPECT_EQ(runStartup(&quit), kStartupHandedOver);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].first, u"-BringToFront");
  EXPECT_EQ(splashWindow(), nullptr);
  clearQueue();
  presenter.answer = mb::kIdYes;
  EXPECT_EQ(runStartup(&quit), kStartupNormal);
  EXPECT_FALSE(quit);
  EXPECT_NE(splashWindow(), nullptr);
  EXPECT_TRUE(queue().empty());
  destroySplashWindow();

  // A running instance that is shutting down answers 0: this one starts with its own file.
  state().shuttingDown = 1;
  state().commandLine.setString(u"/site/kept.html");
  parseCommandLine();
  EXPECT_EQ(runStartup(&quit), kStartupNormal);
  state().shuttingDown = 0;
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].first, u"/site/kept.html");
}

// A second instance hands every argument over as one word, whatever blanks, quotes and letters
// outside ASCII its name holds; the running instance's queue takes the names back whole.
TEST_F(Handover, NamesWithBlanksQuotesAndNonAsciiArriveWhole) {
  setEngineWindowsOpenCheck([] { return false; });
  runInstance();
  const std::string odd = "we ird \"quo'te\" \xC3\xB1\xC3\xA4\xC3\xB6 \xE2\x82\xAC.html";
  const std::string absolute = "/site/it's \"here\".html";
  std::vector<std::string> args = {"orvane", odd, "plain.html", absolute};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  state().commandLine.setString(joinCommandLine(int(argv.size()), argv.data()).c_str());
  parseCommandLine();
  bool quit = false;
  ASSERT_EQ(runStartup(&quit), kStartupHandedOver);
  const auto taken = queue();
  ASSERT_EQ(taken.size(), 1u);
  const std::u16string cwd = QDir::currentPath().toStdU16String();
  std::u16string_view rest(taken[0].first);
  EXPECT_EQ(takeCommandWord(rest), cwd + u"/we ird \"quo'te\" \u00F1\u00E4\u00F6 \u20AC.html");
  EXPECT_EQ(takeCommandWord(rest), cwd + u"/plain.html");
  EXPECT_EQ(takeCommandWord(rest), u"/site/it's \"here\".html");
  EXPECT_EQ(takeCommandWord(rest), u"");
}

TEST_F(Handover, EngineWindowLockRefusesTheStart) {
  ASSERT_TRUE(qel::prepareRuntimeFolder(qel::runtimeFolder()).empty());
  EXPECT_FALSE(engineWindowsOpen());
  // The engine's hold on the lock, taken through a descriptor of our own.
  const int held = ::open(qel::engineWindowLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  EXPECT_FALSE(engineWindowsOpen());
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(engineWindowsOpen());
  bool quit = false;
  EXPECT_EQ(runStartup(&quit), kStartupEngineWindowOpen);
  ::close(held);
  EXPECT_FALSE(engineWindowsOpen());
  EXPECT_EQ(runStartup(&quit), kStartupNormal);
}

}  // namespace
}  // namespace orvane::test
