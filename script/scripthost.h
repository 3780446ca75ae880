// The interfaces through which the script interpreter reaches outside itself: the batch job that
// owns it (log, current target, abort), the validator engine's few calls, and the clock. The
// batch job and the engine binding fill them in; tests and the script runner use small fakes.
#pragma once

#include <cstdint>
#include <string>

// What a script may read of the target whose event is running.
struct ScriptTargetInfo {
  std::u16string displayName;       // the document title, or the target's path or address
  std::u16string targetOrRedirect;  // the redirected address when there is one, else the target text
  int32_t resultHandle = -1;        // the engine result handle of the target's validation, -1 when none
  int32_t jobHandle = -1;           // the engine job handle of the target, -1 when none
};

// The batch job that owns an interpreter.
class ScriptJob {
 public:
  virtual ~ScriptJob() = default;
  // Adds a line to the job's log (level 1 always shown, 2 unless quiet, 3 only when verbose).
  virtual void addJobMessage(int level, const std::u16string& text, uint32_t flags) = 0;
  virtual bool isJobMessageLevelShown(int level) const = 0;
  // The target whose event is running; false when there is none.
  virtual bool currentTarget(ScriptTargetInfo& out) const = 0;
  // Whether the job has been asked to stop (bit 0 of its control word). Loops and calls of user
  // functions ask it and end the script when it is set.
  virtual bool abortRequested() const = 0;
};

// The validator engine calls the built-ins make. With no engine installed every call gives the
// engine's failure value.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  virtual int32_t getIntegerEZ(int32_t handle, int32_t id) { return -1; }
  virtual std::u16string getStringW(int32_t handle, int32_t id) { return {}; }
  // A null cookie text with address "*" makes the engine forget every cookie.
  virtual int32_t setCookie(const char16_t* cookie, const char16_t* address) { return -1; }
  virtual int32_t getInteger5W(int32_t key, const std::u16string& text, int32_t* out) {
    if (out) *out = 0;
    return -1;
  }
  virtual int32_t getFlag(int32_t handle, int32_t flag, int32_t reserved) { return -1; }

  // The engine used when none is installed.
  static ScriptEngine& none();
};

// Local time as the date and time built-ins read it.
struct ScriptLocalTime {
  int year = 1970, month = 1, day = 1;  // month 1-12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

class ScriptClock {
 public:
  virtual ~ScriptClock() = default;
  virtual ScriptLocalTime localTime() const;
  virtual int64_t secondsSince1970() const;
  // Waits the milliseconds (0: gives up the rest of the time slice), asking the job every few
  // milliseconds whether it was asked to stop; false when that ended the wait early.
  virtual bool sleepFor(int32_t milliseconds, const ScriptJob* job) const;

  // The system clock.
  static ScriptClock& system();
};

// The shell's open for ShellExecute. Answers above 32 mean accepted; 32 or less is the refusal's
// code: 2 the file is not found, 3 the working folder is not a folder, 31 nothing opens it, 0 the
// program could not be started.
class ScriptLauncher {
 public:
  virtual ~ScriptLauncher() = default;
  // parameters and directory are null when the script gave none.
  virtual int32_t open(const std::u16string& file, const std::u16string* parameters,
                       const std::u16string* directory);

  // Starts an executable file as a program with the words of the parameters as its arguments
  // (never through a shell); hands other files, folders and web or mail addresses to the desktop.
  static ScriptLauncher& system();
};

// The sound call of playSound: flags 0 plays to the end (true when the sound played), 1 returns
// once the sound started, 2 starts the sound player (true once it runs); other bits are ignored.
class ScriptSound {
 public:
  virtual ~ScriptSound() = default;
  virtual bool play(const std::u16string& file, int32_t flags);

  // Plays through "paplay", started with an argument list; a file that does not exist plays nothing.
  static ScriptSound& system();
};

// The priority of the whole program for setPriority: level 1 idle, 2 normal, 3 high.
class ScriptPriority {
 public:
  virtual ~ScriptPriority() = default;
  // Sets every thread of the process to the level's nice value (19, 0, -10); a refusal (raising
  // needs privilege) is ignored, as the script is told nothing of the outcome.
  virtual void setLevel(int32_t level);

  static ScriptPriority& system();
};
