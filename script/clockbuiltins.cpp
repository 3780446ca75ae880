// Clock built-ins: random, a number below a bound from a generator seeded afresh from the clock's
// second at every call, sleep, a wait on the clock that an abort of the job ends early, and
// setPriority, the priority of the whole program.
#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>

#include "script/builtinframe.h"

namespace {

// The 64-bit linear congruential generator of random: seeding keeps 32 bits, a draw gives bits
// 32 to 62 of the next state.
class ScriptRandom {
 public:
  explicit ScriptRandom(uint64_t seed) : state_((seed * 22695477u + 1u) & 0xFFFFFFFFu) {}
  int32_t draw() {
    state_ = state_ * 22695477u + 1u;
    return static_cast<int32_t>((state_ >> 32) & 0x7FFFFFFFu);
  }

 private:
  uint64_t state_;
};

}  // namespace

int32_t InterpreterW::process_random(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 121, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    const int32_t bound = getIntArgument(p);
    if (scriptErrorPending(p)) return 0;
    frame.close();  // a missing ")" is recorded; the number is still drawn
    if (bound < 0) {
      if (p.errors) p.errors->setErrorEx(2005081901, u"argument must be non-negative for random()");
      return 0;
    }
    ScriptRandom generator(static_cast<uint64_t>(clockOrSystem().secondsSince1970()));
    if (bound == 0) return 0;
    return generator.draw() % bound;
  });
}

void InterpreterW::process_sleep(QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 138, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    const int32_t milliseconds = getIntArgument(p);
    if (scriptErrorPending(p)) return;
    // A negative count waits not at all; an abort of the job ends the wait and the script.
    if (!clockOrSystem().sleepFor(milliseconds < 0 ? 0 : milliseconds, owner)) {
      stopIfAborted(p);
      return;
    }
    frame.close();
  });
}

void ScriptPriority::setLevel(int32_t level) {
  static constexpr int kNice[] = {19, 0, -10};
  if (level < 1 || level > 3) return;
  // Nice values belong to threads on Linux: every thread of the process gets the level.
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) {
    ::setpriority(PRIO_PROCESS, 0, kNice[level - 1]);
    return;
  }
  while (const dirent* e = ::readdir(tasks)) {
    const long tid = std::strtol(e->d_name, nullptr, 10);
    if (tid > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNice[level - 1]);
  }
  ::closedir(tasks);
}

ScriptPriority& ScriptPriority::system() {
  static ScriptPriority priority;
  return priority;
}

void InterpreterW::process_setPriority(QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 136, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    const int32_t level = getIntArgument(p);
    if (scriptErrorPending(p)) return;
    if (level < 1 || level > 3) {
      if (p.errors) p.errors->setErrorEx(98122401, u"invalid priority for setPriority()");
      return;
    }
    priorityOrSystem().setLevel(level);
    frame.close();
  });
}
