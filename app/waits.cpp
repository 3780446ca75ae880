#include "app/waits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <chrono>
#include <thread>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/hash.h"

namespace {

class SystemWaitClock final : public WaitClock {
 public:
  uint64_t tickCount64() override { return getTickCount64(); }
  void sleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void waitForInput(uint32_t ms) override {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher) {
      sleepMs(ms);
      return;
    }
    // The timer wakes the dispatcher at the latest after ms; any other event wakes it sooner.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(static_cast<int>(std::min<uint32_t>(ms, std::numeric_limits<int>::max())));
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
  }
};

std::atomic<bool> gTerminating{false};

// Handles the calling thread's pending events, without waiting for more.
void processPendingEvents() {
  if (!QAbstractEventDispatcher::instance(QThread::currentThread())) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

WaitClock& systemWaitClock() {
  static SystemWaitClock clock;
  return clock;
}

namespace {

// The engine state of the application object, when both exist.
RuntimeState* runningEngineState() {
  EditorApplication* application = editorApplication;
  return application ? application->engineState : nullptr;
}

}  // namespace

bool isApplicationTerminating() {
  if (gTerminating.load() || QCoreApplication::closingDown()) return true;
  RuntimeState* state = runningEngineState();
  return state && state->shuttingDown.load() != 0;
}

void setApplicationTerminating(bool terminating) {
  gTerminating.store(terminating);
  if (RuntimeState* state = runningEngineState()) state->shuttingDown.store(terminating ? 1 : 0);
}

void pumpMessages() {
  guardedCall(u"2012113001: ", [] { processPendingEvents(); });
}

void waitForInputThenProcessEvents(uint32_t ms, WaitClock& clock) {
  clock.waitForInput(ms);
  processPendingEvents();
}

void stopWebBrowserAndWait(WebBrowserControl* browser, unsigned flags, WaitClock& clock) {
  if (!browser || isApplicationTerminating()) return;
  QPointer<WebBrowserControl> guard(browser);
  if (flags & kBrowserStopAndWait) {
    processPendingEvents();
    if (guard && guard->isBusy()) guard->stop();
    while (guard && guard->isBusy()) waitForInputThenProcessEvents(500, clock);
  } else if (flags & kBrowserWaitIdle) {
    for (;;) {
      processPendingEvents();
      if (!guard || !guard->isBusy()) return;
      clock.waitForInput(500);
    }
  }
}

void waitForWebBrowserReady(QPointer<WebBrowserControl>& browser, bool& ready, WaitClock& clock) {
  ready = false;
  if (!browser) return;
  if (browser->isPageComplete()) {
    ready = true;
    return;
  }
  const uint64_t deadline = clock.tickCount64() + 5000;
  for (;;) {
    if (clock.tickCount64() >= deadline) return;
    waitForInputThenProcessEvents(500, clock);
    if (!browser) return;
    if (browser->isPageComplete()) {
      ready = true;
      return;
    }
  }
}
