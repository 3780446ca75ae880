// Engine work on worker threads. See enginebackground.h.
//
// Each run has a std::thread of its own; a thread that has ended is joined by the next start or
// wait, so that none is left joinable when the program ends.
#include "app/enginebackground.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Run {
  std::thread thread;
  std::atomic<bool> ended{false};
};

class Runs {
 public:
  ~Runs() { waitAll(); }

  void start(std::function<int32_t()> work, std::function<void(int32_t)> done) {
    std::lock_guard<std::mutex> hold(lock_);
    joinEnded();
    auto run = std::make_unique<Run>();
    Run* self = run.get();
    running_.fetch_add(1);
    run->thread = std::thread([this, self, work = std::move(work), done = std::move(done)]() mutable {
      const int32_t answer = work();
      // Posted before the run counts as ended, so that a waiter that sees no run left finds every
      // answer already queued.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
      running_.fetch_sub(1);
      self->ended.store(true);
    });
    runs_.push_back(std::move(run));
  }

  int running() const { return running_.load(); }

  void waitAll() {
    std::list<std::unique_ptr<Run>> all;
    {
      std::lock_guard<std::mutex> hold(lock_);
      all.swap(runs_);
    }
    for (auto& run : all)
      if (run->thread.joinable()) run->thread.join();
  }

 private:
  void joinEnded() {
    for (auto it = runs_.begin(); it != runs_.end();) {
      if (!(*it)->ended.load()) {
        ++it;
        continue;
      }
      (*it)->thread.join();
      it = runs_.erase(it);
    }
  }

  std::mutex lock_;
  std::list<std::unique_ptr<Run>> runs_;
  std::atomic<int> running_{0};
};

Runs& runs() {
  static Runs all;
  return all;
}

}  // namespace

bool runEngineWorkInBackground(std::function<int32_t()> work, std::function<void(int32_t)> done) {
  if (!QCoreApplication::instance() || !work || !done) return false;
  runs().start(std::move(work), std::move(done));
  return true;
}

int backgroundEngineWorkRunning() { return runs().running(); }

void waitForBackgroundEngineWork() { runs().waitAll(); }
