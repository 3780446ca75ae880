// A watch over a long test that goes through many steps: when no step ends for minutes, it prints
// what the test last said it was doing and the stack of every thread of the process, then ends the
// process with a failure, so that a test that hangs says where (instead of a bare time-out of the
// test runner).
#pragma once

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace orvane::test {

class StallWatch {
 public:
  // stall: how long no step may end before the watch reports and ends the process.
  explicit StallWatch(std::chrono::seconds stall) : stall_(stall) {
    struct sigaction action {};
    action.sa_handler = &StallWatch::printOwnStack;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, &previous_);
    stepEnded("start");
    watcher_ = std::thread([this] { watch(); });
  }
  ~StallWatch() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    sigaction(SIGUSR2, &previous_, nullptr);
  }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  // The test ended a step (or began one it names): the clock starts again.
  void stepEnded(const std::string& what) {
    std::lock_guard<std::mutex> hold(mutex_);
    last_ = what;
    lastTime_ = std::chrono::steady_clock::now();
  }

 private:
  static void printOwnStack(int) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "\n--- thread %ld ---\n", long(syscall(SYS_gettid)));
    if (n > 0) (void)!write(STDERR_FILENO, line, size_t(n));
    // The sanitizers' own stack printer prints nothing from a signal handler; glibc's does.
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  }

  void watch() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stopping_) {
      wake_.wait_for(hold, std::chrono::seconds(1));
      if (stopping_ || std::chrono::steady_clock::now() - lastTime_ < stall_) continue;
      std::fprintf(stderr, "\nNo step ended for %lld s; the last one that did: %s\nThe threads' stacks:\n",
                   static_cast<long long>(stall_.count()), last_.c_str());
      std::fflush(stderr);
      hold.unlock();
      // Each thread prints its own stack from the signal handler, one after the other.
      const long self = long(syscall(SYS_gettid));
      if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
          const long tid = std::strtol(entry->d_name, nullptr, 10);
          if (tid <= 0 || tid == self) continue;
          syscall(SYS_tgkill, long(getpid()), tid, SIGUSR2);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        closedir(tasks);
      }
      std::fflush(stderr);
      std::_Exit(3);
    }
  }

  const std::chrono::seconds stall_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::string last_;
  std::chrono::steady_clock::time_point lastTime_;
  std::thread watcher_;
  struct sigaction previous_ {};
};

}  // namespace orvane::test
