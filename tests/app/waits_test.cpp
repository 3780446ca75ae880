#include "app/waits.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/testsupport.h"

namespace {

// Time moves only when the waits sleep or wait; hooks act at those moments.
class FakeClock : public WaitClock {
 public:
  uint64_t now = 5'000'000;
  int reads = 0;
  int sleeps = 0;
  int waits = 0;
  std::function<void()> onSleep;
  std::function<void()> onWait;
  uint64_t tickCount64() override {
    ++reads;
    return now;
  }
  void sleepMs(uint32_t ms) override {
    now += ms;
    ++sleeps;
    if (onSleep) onSleep();
  }
  void waitForInput(uint32_t ms) override {
    now += ms;
    ++waits;
    if (onWait) onWait();
  }
};

// Holds a lock on its own thread until told to let it go.
class LockHolder {
 public:
  explicit LockHolder(std::recursive_timed_mutex& m) : thread_([this, &m] {
      m.lock();
      held_.set_value();
      release_.get_future().wait();
      m.unlock();
      released_.set_value();
    }) {
    held_.get_future().wait();
  }
  ~LockHolder() {
    releaseNow();
    thread_.join();
  }
  void releaseNow() {
    if (done_) return;
    done_ = true;
    release_.set_value();
    released_.get_future().wait();
  }

 private:
  std::promise<void> held_, release_, released_;
  bool done_ = false;
  std::thread thread_;
};

TEST(TimedTryEnter, FreeHeldAndReentered) {
  std::recursive_timed_mutex m;
  FakeClock clock;
  EXPECT_TRUE(timedTryEnter(m, 200, clock));
  EXPECT_EQ(clock.reads, 0);  // the first try needs no clock
  // The owner enters again at once, even with a limit of 0.
  EXPECT_TRUE(timedTryEnter(m, 0, clock));
  m.unlock();
  m.unlock();
  {
    LockHolder holder(m);
    EXPECT_FALSE(timedTryEnter(m, 0, clock));
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_FALSE(timedTryEnter(m, 200, clock));
    EXPECT_EQ(clock.sleeps, 4);  // 50 ms steps up to the limit
    clock.sleeps = 0;
    EXPECT_FALSE(timedTryEnter(m, 201, clock));
    EXPECT_EQ(clock.sleeps, 5);  // the limit rounded up to the next step
  }
}

TEST(TimedTryEnter, ReleasedByAnotherThreadBeforeTheLimit) {
  std::recursive_timed_mutex m;
  FakeClock clock;
  LockHolder holder(m);
  clock.onSleep = [&] {
    if (clock.sleeps == 2) holder.releaseNow();
  };
  EXPECT_TRUE(timedTryEnter(m, 200, clock));
  EXPECT_EQ(clock.sleeps, 2);
  m.unlock();
}

class Receiver : public QObject {
 public:
  static constexpr QEvent::Type kThrow = static_cast<QEvent::Type>(QEvent::User + 1);
  int received = 0;
  bool event(QEvent* e) override {
    if (e->type() == kThrow) throw EOutOfMemoryError(u"handler failed");
    if (e->type() == QEvent::User) {
      ++received;
      return true;
    }
    return QObject::event(e);
  }
};

TEST(PumpMessages, DispatchesWhatIsQueued) {
  pumpMessages();  // an empty queue returns at once
  Receiver r;
  QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
  pumpMessages();
  EXPECT_EQ(r.received, 2);
}

TEST(PumpMessages, HandlerFailureIsWrappedAndTheRestStaysQueued) {
  Receiver r;
  QCoreApplication::postEvent(&r, new QEvent(Receiver::kThrow));
  QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
  try {
    pumpMessages();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "2012113001: EOutOfMemoryError: handler failed");
  }
  EXPECT_EQ(r.received, 0);
  pumpMessages();
  EXPECT_EQ(r.received, 1);
}

TEST(PumpMessages, ThreadsWithoutEventLoopReturnAtOnce) {
  // A plain thread has no event dispatcher: pumping returns, and a wait only sleeps its limit
  // instead of waiting for input that can never come.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> finished = done->get_future();
  std::thread t([done] {
    const bool noDispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()) == nullptr;
    pumpMessages();
    waitForInputThenProcessEvents(1);
    done->set_value(noDispatcher);
  });
  if (finished.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
    t.detach();  // a hang is the fault: report it rather than block the suite
    FAIL() << "pumpMessages or waitForInputThenProcessEvents blocked on a thread without an event loop";
  }
  t.join();
  EXPECT_TRUE(finished.get());
}

TEST(WaitForInput, PostedEventEndsTheWaitEarly) {
  Receiver r;
  QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
  waitForInputThenProcessEvents(60'000);  // returns because of the event, long before the limit
  EXPECT_EQ(r.received, 1);
}

class FakeBrowser : public WebBrowserControl {
 public:
  mutable int busyAnswers = 0;  // isBusy answers true this many more times; -1: always
  int stops = 0;
  bool complete = false;
  bool isBusy() const override {
    if (busyAnswers < 0) return true;
    if (busyAnswers == 0) return false;
    --busyAnswers;
    return true;
  }
  void stop() override { ++stops; }
  bool isPageComplete() const override { return complete; }
};

class BrowserWaits : public ::testing::Test {
 protected:
  void TearDown() override { setApplicationTerminating(false); }
  FakeClock clock;
};

TEST_F(BrowserWaits, StopReturnsAtOnceWithoutWork) {
  FakeBrowser b;
  b.busyAnswers = -1;
  stopWebBrowserAndWait(&b, 0, clock);
  stopWebBrowserAndWait(nullptr, kBrowserStopAndWait, clock);
  setApplicationTerminating(true);
  stopWebBrowserAndWait(&b, kBrowserStopAndWait | kBrowserWaitIdle, clock);
  EXPECT_EQ(b.stops, 0);
  EXPECT_EQ(clock.waits, 0);
}

TEST_F(BrowserWaits, EndingFollowsTheEngineStateWhileTheApplicationExists) {
  orvane::test::ScopedXdgHome xdg;
  {
    EditorApplication app(&editorApplication);
    EXPECT_FALSE(isApplicationTerminating());
    app.engineState->shuttingDown = 1;
    EXPECT_TRUE(isApplicationTerminating());
    FakeBrowser b;
    b.busyAnswers = -1;
    stopWebBrowserAndWait(&b, kBrowserStopAndWait, clock);
    EXPECT_EQ(b.stops, 0);
    app.engineState->shuttingDown = 0;
    setApplicationTerminating(true);
    EXPECT_EQ(app.engineState->shuttingDown.load(), 1);
    setApplicationTerminating(false);
    EXPECT_EQ(app.engineState->shuttingDown.load(), 0);
  }
  EXPECT_FALSE(isApplicationTerminating());
}

TEST_F(BrowserWaits, StopABusyBrowserAndWaitUntilIdle) {
  FakeBrowser b;
  b.busyAnswers = 4;  // one answer before stopping, three while waiting
  stopWebBrowserAndWait(&b, kBrowserStopAndWait, clock);
  EXPECT_EQ(b.stops, 1);
  EXPECT_EQ(clock.waits, 3);

  FakeBrowser idle;
  stopWebBrowserAndWait(&idle, kBrowserStopAndWait, clock);
  EXPECT_EQ(idle.stops, 0);
}

TEST_F(BrowserWaits, WaitUntilIdleWithoutStopping) {
  FakeBrowser b;
  b.busyAnswers = 2;
  stopWebBrowserAndWait(&b, kBrowserWaitIdle, clock);
  EXPECT_EQ(b.stops, 0);
  EXPECT_EQ(clock.waits, 2);
}

TEST_F(BrowserWaits, BrowserDestroyedWhileStopping) {
  for (unsigned flags : {kBrowserStopAndWait, kBrowserWaitIdle}) {
    auto* b = new FakeBrowser;
    b->busyAnswers = -1;
    clock.waits = 0;
    clock.onWait = [&] {
      if (clock.waits == 2) delete b;
    };
    stopWebBrowserAndWait(b, flags, clock);
    EXPECT_EQ(clock.waits, 2) << flags;
  }
}

TEST_F(BrowserWaits, ReadyAtOnceLaterOrNever) {
  FakeBrowser b;
  QPointer<WebBrowserControl> browser(&b);
  bool ready = false;

  b.complete = true;
  waitForWebBrowserReady(browser, ready, clock);
  EXPECT_TRUE(ready);
  EXPECT_EQ(clock.waits, 0);

  b.complete = false;
  clock.onWait = [&] {
    if (clock.waits == 3) b.complete = true;
  };
  waitForWebBrowserReady(browser, ready, clock);
  EXPECT_TRUE(ready);
  EXPECT_EQ(clock.waits, 3);

  b.complete = false;
  clock.onWait = nullptr;
  clock.waits = 0;
  waitForWebBrowserReady(browser, ready, clock);
  EXPECT_FALSE(ready);
  EXPECT_EQ(clock.waits, 10);  // 5 seconds in 500 ms steps

  QPointer<WebBrowserControl> none;
  ready = true;
  waitForWebBrowserReady(none, ready, clock);
  EXPECT_FALSE(ready);
}

TEST_F(BrowserWaits, BrowserDestroyedWhileWaitingForThePage) {
  QPointer<WebBrowserControl> browser(new FakeBrowser);
  clock.onWait = [&] { delete browser.data(); };
  bool ready = true;
  waitForWebBrowserReady(browser, ready, clock);
  EXPECT_FALSE(ready);
  EXPECT_TRUE(browser.isNull());
  EXPECT_EQ(clock.waits, 1);
}

}  // namespace
