// The Welcome timer of the started window: the third idle pass creates it (setting on, or Shift
// held; never in a quiet start), it fires after 100 ms and waits 10 s between tests until the focus
// is in a document view, and it stops for good before the dialog opens, once per run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "editor/welcome/welcomescreen.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

class WelcomeTimerTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    IdlePass::setKeyboardModifiersForTesting([this] { return modifiers; });
    WelcomeScreen::setFocusForTesting([this](MainWindow*) { return focusReady; });
  }
  void TearDown() override {
    IdlePass::setKeyboardModifiersForTesting({});
    WelcomeScreen::setFocusForTesting({});
    app->engineState->clearStateFlags(RuntimeState::kQuietRun);
  }
  // Lets the event loop run for a while (the timer's ticks come through it).
  static void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Lets the event loop run until done() holds, a minute at most; answers done().
  template <class Done>
  static bool runUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 300000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }

  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool focusReady = false;
};

TEST_F(WelcomeTimerTest, TheThirdPassWithShiftStartsTheTimerWhichWaitsThenOpensTheDialogOnce) {
  EditorSettings* settings = appSettings();
  // The harness starts with the setting off: its passes made no timer.
  EXPECT_FALSE(settings->Flags5 & EditorSettings::kStartupTipsShown);
  EXPECT_TRUE(runUntil([&] { return window->idleTasks->idlePassCount >= 3; }));
  EXPECT_EQ(window->welcomeScreen().timer(), nullptr);
  // A quiet start makes none, Shift or not; without Shift and with the setting off, none either.
  modifiers = Qt::ShiftModifier;
  app->engineState->setStateFlags(RuntimeState::kQuietRun);
  window->idleTasks->goThirdTimeIdleStuff();
  EXPECT_EQ(window->welcomeScreen().timer(), nullptr);
  app->engineState->clearStateFlags(RuntimeState::kQuietRun);
  modifiers = Qt::NoModifier;
  window->idleTasks->goThirdTimeIdleStuff();
  EXPECT_EQ(window->welcomeScreen().timer(), nullptr);
  // Shift held at the third pass: the timer, 100 ms, running.
  modifiers = Qt::ShiftModifier;
  window->idleTasks->goThirdTimeIdleStuff();
  QTimer* timer = window->welcomeScreen().timer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 100);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->parent(), window);
  // Its first test fails (the focus is elsewhere): a test every ten seconds.
  ScriptedPresenter boxes{mb::kIdCancel};
  EXPECT_TRUE(runUntil([&] { return timer->interval() == 10000; }));
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(boxes.boxes.empty());
  // Once the focus is in a document view the next tick opens the dialog, the timer off for good.
  focusReady = true;
  timer->setInterval(50);
  EXPECT_TRUE(runUntil([&] { return !timer->isActive(); }));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Welcome!");
  // Shift pressed again later creates no second timer, and nothing opens the dialog again.
  window->idleTasks->goThirdTimeIdleStuff();
  EXPECT_EQ(window->welcomeScreen().timer(), timer);
  runFor(200);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  // The check box was left unticked: the setting stays off.
  EXPECT_FALSE(settings->Flags5 & EditorSettings::kStartupTipsShown);
}

}  // namespace
}  // namespace orvane::test
