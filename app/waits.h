// Waiting without freezing a thread's windows: taking a lock within a time limit, processing the
// calling thread's pending events, and waiting for the integrated browser to stop or to finish a
// page. Every wait reads its time through a `WaitClock`, which tests replace.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWidget;

#include <cstdint>
#include <stdexcept>

// The clock and the idle waits of the wait functions.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  // Milliseconds since the system started (64 bits).
  virtual uint64_t tickCount64() = 0;
  // Sleeps the calling thread.
  virtual void sleepMs(uint32_t ms) = 0;
  // Waits up to ms for an event for the calling thread, returning early when one arrives (the
  // system clock handles what woke it; the caller then processes the rest).
  virtual void waitForInput(uint32_t ms) = 0;
};

// The system's clock: getTickCount64, a thread sleep, and a wait in the thread's event dispatcher
// (a plain sleep on a thread without one).
WaitClock& systemWaitClock();

// Whether the program is ending: the engine state's shutting-down mark while the application object
// exists (setting it sets that mark too), else a mark of its own; also true while the Qt
// application object is being destroyed. Waits and focus changes stop then.
bool isApplicationTerminating();
void setApplicationTerminating(bool terminating);

// Takes a lock with try_lock (a recursive lock is entered again at once by its owner): one try,
// then a try every 50 ms until the limit has run out. True when this thread now holds the lock
// and must release it; false when the limit ran out (a limit of 0 gives up after the first try).
template <class Lock>
bool timedTryEnter(Lock& lock, uint32_t limitMs, WaitClock& clock = systemWaitClock()) {
  if (lock.try_lock()) return true;
  const uint64_t start = clock.tickCount64();
  for (;;) {
    if (clock.tickCount64() - start >= limitMs) return false;
    clock.sleepMs(50);
    if (lock.try_lock()) return true;
  }
}

// Processes the calling thread's pending events without waiting; returns at once on a thread
// without an event dispatcher. An Exception raised by a handler comes out as
// "2012113001: <class>: <message>"; what is still queued stays for the next call.
void pumpMessages();

// Waits up to ms for input to the calling thread, then processes its pending events (the one
// idle step of the browser waits and the exit sequence's wait for the link checker).
void waitForInputThenProcessEvents(uint32_t ms, WaitClock& clock = systemWaitClock());

// Raised by a browser factory that finds, before it makes anything, that its browser cannot start
// here; what() says why, in words for the user.
class WebBrowserUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The integrated browser: what the waits and the main window's preview use of it. Callers hold it
// in a QPointer: a browser destroyed while events are processed reads as null. The main window's
// control is a widget of the browser library (view()); tests use fakes.
class WebBrowserControl : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Loading or otherwise working.
  virtual bool isBusy() const = 0;
  virtual void stop() = 0;
  // The page has loaded completely (the ready state "complete").
  virtual bool isPageComplete() const = 0;
  // The widget that shows the pages (null for a control without one).
  virtual QWidget* view() { return nullptr; }
  // Shows an address (a web address, or a local path, which becomes its file address).
  virtual void navigate(const QString& address) {}
  virtual void refresh() {}
  // Back and forward through the history; nothing without a page to go to.
  virtual void goBack() {}
  virtual void goForward() {}
  virtual bool canGoBack() const { return false; }
  virtual bool canGoForward() const { return false; }
  // The address shown.
  virtual QUrl location() const { return {}; }
  virtual QString title() const { return {}; }
  // Silent mode: the page's script dialogs (alerts, questions, prompts) are not shown.
  virtual void setSilent(bool silent) {}
  virtual bool silent() const { return false; }
  // The members below with bodies are what a control offers beyond the waits; a control without
  // them (the waits' fakes) answers "cannot", and every caller reports that answer to the user.
  // Looks for text on the page (after the selection, without regard to case, marking what it
  // finds); false when this control cannot search.
  virtual bool findText(const QString& text) { return false; }
  // Prints the page after the print dialog (owned by owner); false when the page cannot be printed.
  virtual bool printPage(QWidget* owner) { return false; }
  // Writes the page's main resource as it was received (from the cache, no new request) over the
  // file path, processing events while it is written, however long that takes: the wait ends when
  // the file is written, the writing failed, the page was left (a new load started), the control is
  // destroyed or the application ends. False unless the file was written (it is then left as it was
  // or incomplete); sourceSaveLeftPage() tells whether the page was left meanwhile. A control that cannot
  // save answers false, which every caller tells the user as a failed save.
  virtual bool saveSource(const QString& path) { return false; }
  // Whether the last saveSource ended because a new load started before the page was written; a
  // control that cannot save (false above, said to the user as a failed save) never left a page.
  virtual bool sourceSaveLeftPage() const { return false; }
  // What the about box says of the control: its engine and versions (empty: no box).
  virtual QString aboutText() const { return {}; }

 signals:
  // The status text, the availability of back, forward and stop, the title, and a finished page.
  void statusTextChanged(const QString& text);
  void commandStateChanged();
  void titleChanged(const QString& title);
  void documentComplete(bool ok);
  // The page asked to close its window (a script's window.close()).
  void closeRequested();
};

// Flags of stopWebBrowserAndWait.
constexpr unsigned kBrowserStopAndWait = 1;  // stop a busy browser, then wait until it is idle
constexpr unsigned kBrowserWaitIdle = 2;     // only wait until it is idle

// Stops the browser and/or waits until it is no longer busy, processing events meanwhile (in
// steps of at most 500 ms). There is no overall limit; the wait ends when the browser is
// destroyed meanwhile. Nothing happens for a null browser, without a flag, or while the
// application is ending. Main thread only.
void stopWebBrowserAndWait(WebBrowserControl* browser, unsigned flags, WaitClock& clock = systemWaitClock());

// ready = whether the browser's page completes within about 5 seconds, processing events
// meanwhile. The pointer is read again after each step: a browser destroyed meanwhile ends the
// wait with ready false. Main thread only.
void waitForWebBrowserReady(QPointer<WebBrowserControl>& browser, bool& ready, WaitClock& clock = systemWaitClock());
