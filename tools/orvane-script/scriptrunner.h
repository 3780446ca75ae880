// The script runner: an interpreter inside a fake batch job (log, current target, script lock,
// abort request) with a fake engine and a settable clock, driven by command-line options. The
// orvane-script tool, the case-file test and the fuzz target use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "script/interpreter.h"
#include "script/scripthost.h"

// A clock that always tells the same time (or the system's with systemTime set) and never
// waits: a sleep is only counted, and asks the job once whether it was asked to stop.
class FixedScriptClock : public ScriptClock {
 public:
  ScriptLocalTime now;
  int64_t seconds = 0;
  bool systemTime = false;
  mutable std::atomic<int64_t> sleptMilliseconds{0};
  mutable std::atomic<int64_t> sleeps{0};
  ScriptLocalTime localTime() const override { return systemTime ? ScriptClock::localTime() : now; }
  int64_t secondsSince1970() const override { return systemTime ? ScriptClock::secondsSince1970() : seconds; }
  bool sleepFor(int32_t milliseconds, const ScriptJob* job) const override {
    ++sleeps;
    sleptMilliseconds += milliseconds;
    return !(job && job->abortRequested());
  }
};

// A launcher that starts nothing: it keeps each request and gives the set answer.
class FakeScriptLauncher : public ScriptLauncher {
 public:
  struct Request {
    std::u16string file;
    bool hasParameters = false, hasDirectory = false;
    std::u16string parameters, directory;
  };
  int32_t answer = 42;
  std::vector<Request> requests;
  int32_t open(const std::u16string& file, const std::u16string* parameters,
               const std::u16string* directory) override {
    requests.push_back({file, parameters != nullptr, directory != nullptr, parameters ? *parameters : u"",
                        directory ? *directory : u""});
    return answer;
  }
};

// A sound that plays nothing: it keeps each request and answers played.
class FakeScriptSound : public ScriptSound {
 public:
  std::vector<std::pair<std::u16string, int32_t>> played;
  bool play(const std::u16string& file, int32_t flags) override {
    played.emplace_back(file, flags);
    return true;
  }
};

// A priority that changes nothing: it keeps the levels asked for.
class FakeScriptPriority : public ScriptPriority {
 public:
  std::vector<int32_t> levels;
  void setLevel(int32_t level) override { levels.push_back(level); }
};

// A batch job as far as the interpreter sees one. Its interpreter starts on the job's own clock:
// the system's time, and sleeps that never wait; on its own launcher, which starts nothing;
// on its own priority, which changes nothing; and on its own sound, which plays nothing.
class FakeScriptJob : public ScriptJob {
 public:
  struct LogEntry {
    int level;
    uint32_t flags;
    std::u16string text;
  };

  InterpreterW interpreter;
  std::recursive_mutex scriptLock;  // held around every entry into the interpreter
  ErrorStoreW scriptErrors;         // the job's script error record
  VariableStore eventResult;        // the job's event result value
  bool hasTarget = false;
  ScriptTargetInfo target;
  bool quiet = false;
  bool verbose = true;
  std::atomic<bool> abort{false};
  // When not negative, abortRequested() answers true once it has been asked this many times.
  std::atomic<int64_t> abortAfterAsks{-1};
  // When above 0, every so many array elements copied (on the thread that made the job, where
  // the script runs) count as one more ask against abortAfterAsks: a loop that copies large
  // values stops after as much work as one that counts.
  int64_t copiedElementsPerAsk = 0;
  FixedScriptClock clock;
  FakeScriptLauncher launcher;
  FakeScriptPriority priority;
  FakeScriptSound sound;

  FakeScriptJob();

  void addJobMessage(int level, const std::u16string& text, uint32_t flags) override;
  bool isJobMessageLevelShown(int level) const override;
  bool currentTarget(ScriptTargetInfo& out) const override;
  bool abortRequested() const override;

  // Runs the user functions of an event as the batch job does: under the script lock, the record
  // cleared first, a missing function no error; an error is logged at level 1.
  bool fireEvent(const std::u16string& name);
  // Runs text as statements (under the script lock); the error record tells the outcome.
  void runText(const std::u16string& text);
  // Replaces the program with the tokens of text; false (with scriptErrors set) on a syntax error.
  bool loadText(const std::u16string& text);

  std::vector<LogEntry> takeLog();
  // How often the interpreter has asked for the abort request (safe from any thread).
  int64_t abortAsks() const { return asks_.load(); }

 private:
  mutable std::mutex logLock_;
  std::vector<LogEntry> log_;
  mutable std::atomic<int64_t> asks_{0};
  uint64_t copiedAtStart_ = 0;
};

// An engine with settable answers.
class FakeScriptEngine : public ScriptEngine {
 public:
  int32_t counts[4] = {0, 0, 0, 0};  // errors, warnings, messages, comments
  std::u16string text8000;
  int32_t flag1039 = -1;

  int32_t getIntegerEZ(int32_t handle, int32_t id) override;
  std::u16string getStringW(int32_t handle, int32_t id) override;
  int32_t setCookie(const char16_t* cookie, const char16_t* address) override { return 1; }
  int32_t getFlag(int32_t handle, int32_t flag, int32_t reserved) override;
};


// Runs the runner's command line (without the program name) and writes what it prints into out.
// Returns the exit code: 0, or 2 for a usage error.
int runScriptCommand(const std::vector<std::string>& args, std::string& out);

// The usage text.
const char* scriptRunnerUsage();
