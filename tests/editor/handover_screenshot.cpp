// The started main window under the virtual X server, idle after its start-up: a second start hands
// it a file over the hand-over socket, and the window opens and shows the file as soon as it has
// taken the hand-over, without waiting for anything else to wake it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/instancechannel.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

bool frontDocumentIs(MainWindow* window, const fs::path& path) {
  Document* front = window->currentDocument();
  return front && front->filePath.toU16String() == path.u16string();
}

TEST(HandoverScreenshot, AFileHandedToAnIdleWindowShowsAtOnce) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  InstanceChannel channel(window);
  if (!channel.listening()) GTEST_SKIP() << "no runtime folder for the hand-over socket";
  TempDir dir;
  const fs::path page = dir.path() / "b.html";
  writeFileBytes(page, "<p>handed over</p>\n");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QElapsedTimer clock;
  clock.start();
  while (window->idleTasks->idlePassCount < 10 && clock.elapsed() < kWindowEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_GE(window->idleTasks->idlePassCount, 10);
  // The window rests: its idle pass waits for an event to wake it.
  auto* idleTimer = window->findChild<QTimer*>(QStringLiteral("ApplicationEvents1"));
  ASSERT_NE(idleTimer, nullptr);
  clock.restart();
  while (idleTimer->isActive() && clock.elapsed() < kWindowEventWaitMs) QCoreApplication::processEvents();
  ASSERT_FALSE(idleTimer->isActive()) << "the window never came to rest";

  // The second start hands the file over from its own process (here a thread) and waits for the
  // answer; the window takes the hand-over from its socket's events alone.
  const std::u16string commandLine = u"\"" + page.u16string() + u"\"";
  std::atomic<int> result{-1};
  std::thread second([&] { result = int(handOverToRunningInstance(commandLine, nullptr, 60000)); });
  clock.restart();
  while (result < 0 && clock.elapsed() < kWindowEventWaitMs) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  second.join();
  ASSERT_EQ(result, int(HandoverResult::Taken));
  // What the hand-over set going runs now: the events already there, none waited for.
  for (int round = 0; round < 20 && !frontDocumentIs(window, page); ++round) QCoreApplication::processEvents();
  EXPECT_TRUE(frontDocumentIs(window, page)) << "the handed-over file was not opened when the window took it";
  EXPECT_FALSE(saveScreenshot(window, "handed-over-file").empty());
}

}  // namespace
}  // namespace orvane::test
