#include "tools/orvane-script/scriptrunner.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/utf8text.h"
#include "script/programstore.h"
#include "script/variablearraystore.h"

using orvane::platform::utf16ToUtf8;
using orvane::platform::utf8ToUtf16;

// ---- FakeScriptJob ----

FakeScriptJob::FakeScriptJob() {
  copiedAtStart_ = VariableArrayStore::elementsCopiedOnThisThread();
  interpreter.owner = this;
  clock.systemTime = true;
  interpreter.clock = &clock;
  interpreter.launcher = &launcher;
  interpreter.priority = &priority;
  interpreter.sound = &sound;
  interpreter.globals.getOrAddValue(u"_JOB", 4)->value.setType(VariableStore::typeArray);
}

void FakeScriptJob::addJobMessage(int level, const std::u16string& text, uint32_t flags) {
  if (!isJobMessageLevelShown(level) || (flags & 0x20)) return;
  std::lock_guard<std::mutex> lock(logLock_);
  log_.push_back({level, flags, text});
}

bool FakeScriptJob::isJobMessageLevelShown(int level) const {
  if (level == 2) return !quiet;
  if (level == 3) return verbose;
  return true;
}

bool FakeScriptJob::currentTarget(ScriptTargetInfo& out) const {
  if (!hasTarget) return false;
  out = target;
  return true;
}

bool FakeScriptJob::abortRequested() const {
  // Only the thread running the script asks, so the count needs no locked increment.
  const int64_t asked = asks_.load(std::memory_order_relaxed) + 1;
  asks_.store(asked, std::memory_order_relaxed);
  if (abort.load()) return true;
  const int64_t after = abortAfterAsks.load();
  if (after < 0) return false;
  int64_t copies = 0;
  if (copiedElementsPerAsk > 0)
    copies = int64_t((VariableArrayStore::elementsCopiedOnThisThread() - copiedAtStart_) / uint64_t(copiedElementsPerAsk));
  return asked + copies > after;
}

bool FakeScriptJob::fireEvent(const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> lock(scriptLock);
  if (!interpreter.program) return false;
  clearErrorRecord(scriptErrors);
  interpreter.executeFunction(eventResult, scriptErrors, name, -1,
                              InterpreterW::fnMissingIsNoError | InterpreterW::fnKeepErrors);
  if (!scriptErrors.isSet) return true;
  std::u16string line = u"An error occurred in the " + name + u"() user function: ";
  line += scriptErrors.formatted();
  addJobMessage(1, line, 2);
  return false;
}

void FakeScriptJob::runText(const std::u16string& text) {
  std::lock_guard<std::recursive_mutex> lock(scriptLock);
  clearErrorRecord(scriptErrors);
  TemporaryProgram statements(&scriptErrors);
  statements.store.tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
  if (scriptErrors.isSet) return;
  interpreter.runStatements(eventResult, statements.store, 0);
}

bool FakeScriptJob::loadText(const std::u16string& text) {
  std::lock_guard<std::recursive_mutex> lock(scriptLock);
  auto program = std::make_unique<QZProgramStore>();
  program->tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
  if (program->errors && program->errors->isSet) {
    scriptErrors = *program->errors;
    return false;
  }
  if (interpreter.program) interpreter.program->clear(0);
  interpreter.program = std::move(program);
  return true;
}

std::vector<FakeScriptJob::LogEntry> FakeScriptJob::takeLog() {
  std::lock_guard<std::mutex> lock(logLock_);
  std::vector<LogEntry> r;
  r.swap(log_);
  return r;
}

// ---- FakeScriptEngine ----

int32_t FakeScriptEngine::getIntegerEZ(int32_t handle, int32_t id) {
  if (handle < 0) return -1;
  switch (id) {
    case 6000: return counts[0];
    case 6001: return counts[1];
    case 6007: return counts[2];
    case 6008: return counts[3];
    default: return -1;
  }
}

std::u16string FakeScriptEngine::getStringW(int32_t handle, int32_t id) {
  return handle >= 0 && id == 8000 ? text8000 : std::u16string();
}

int32_t FakeScriptEngine::getFlag(int32_t handle, int32_t flag, int32_t) {
  return handle >= 0 && flag == 1039 ? flag1039 : -1;
}

// ---- The command line ----

namespace {

std::string toUtf8(std::u16string_view text) {
  if (auto r = utf16ToUtf8(text)) return *r;
  std::u16string clean(text);
  for (char16_t& c : clean)
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  return utf16ToUtf8(clean).value_or(std::string());
}

bool parseClock(const std::string& text, FixedScriptClock& clock) {
  ScriptLocalTime& t = clock.now;
  int ms = 0;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                      &ms);
  if (n < 6) return false;
  t.millisecond = n == 7 ? ms : 0;
  // Day of the week and seconds since 1970 from the civil date (proleptic Gregorian, UTC).
  int y = t.year - (t.month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int mp = (t.month + 9) % 12;
  int doy = (153 * mp + 2) / 5 + t.day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = int64_t(era) * 146097 + doe - 719468;
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);
  clock.seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return true;
}

struct Action {
  enum Kind { event, statements } kind;
  std::u16string text;
};

void printLog(FakeScriptJob& job, std::string& out) {
  for (const auto& e : job.takeLog()) {
    char head[48];
    std::snprintf(head, sizeof head, "log %d 0x%04X ", e.level, e.flags);
    out += head;
    out += toUtf8(e.text);
    out += '\n';
  }
}

}  // namespace

const char* scriptRunnerUsage() {
  return "usage: orvane-script [options] [user-function files...]\n"
         "  --event NAME        fire the event NAME as the batch job does\n"
         "  -e TEXT             run TEXT as statements\n"
         "  --target TEXT       the current target (display name and address)\n"
         "  --redirect TEXT     the address the current target was redirected to\n"
         "  --counts E,W,M,C    the engine's error, warning, message and comment counts\n"
         "  --engine-text TEXT  the engine's text 8000 of the target\n"
         "  --flag1039 N        the engine's flag 1039 (the script options)\n"
         "  --clock 'YYYY-MM-DD HH:MM:SS[.mmm]'  the clock's time\n"
         "  --set NAME=JSON     preset a global variable\n"
         "  --levels N          the highest log level shown (1 to 3, default 3)\n"
         "  --abort-after N     the job reports an abort once asked N times\n"
         "  --shell-answer N    the fake shell's answer to ShellExecute (default 42: accepted)\n"
         "  --dump NAME         print the global NAME as JSON at the end\n";
}

int runScriptCommand(const std::vector<std::string>& args, std::string& out) {
  FakeScriptJob job;
  FakeScriptEngine engine;
  FixedScriptClock clock;
  bool clockSet = false;
  std::vector<Action> actions;
  std::vector<std::string> files, dumps;
  std::vector<std::pair<std::u16string, std::u16string>> presets;

  auto usage = [&](const std::string& why) {
    out += "orvane-script: " + why + "\n";
    out += scriptRunnerUsage();
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--event" || a == "-e") {
      if (!value(v)) return usage(a + " needs a value");
      actions.push_back({a == "-e" ? Action::statements : Action::event, utf8ToUtf16(v)});
    } else if (a == "--target") {
      if (!value(v)) return usage(a + " needs a value");
      job.hasTarget = true;
      job.target.displayName = utf8ToUtf16(v);
      if (job.target.targetOrRedirect.empty()) job.target.targetOrRedirect = job.target.displayName;
      job.target.resultHandle = 1;
      job.target.jobHandle = 2;
    } else if (a == "--redirect") {
      if (!value(v)) return usage(a + " needs a value");
      job.target.targetOrRedirect = utf8ToUtf16(v);
    } else if (a == "--counts") {
      if (!value(v)) return usage(a + " needs a value");
      int32_t* c = engine.counts;
      if (std::sscanf(v.c_str(), "%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]) != 4)
        return usage("--counts takes four numbers");
    } else if (a == "--engine-text") {
      if (!value(v)) return usage(a + " needs a value");
      engine.text8000 = utf8ToUtf16(v);
    } else if (a == "--flag1039") {
      if (!value(v)) return usage(a + " needs a value");
      engine.flag1039 = static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
    } else if (a == "--clock") {
      if (!value(v) || !parseClock(v, clock)) return usage("--clock takes 'YYYY-MM-DD HH:MM:SS[.mmm]'");
      clockSet = true;
    } else if (a == "--set") {
      if (!value(v)) return usage(a + " needs a value");
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return usage("--set takes NAME=JSON");
      presets.emplace_back(utf8ToUtf16(v.substr(0, eq)), utf8ToUtf16(v.substr(eq + 1)));
    } else if (a == "--levels") {
      if (!value(v)) return usage(a + " needs a value");
      int n = static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
      job.quiet = n < 2;
      job.verbose = n >= 3;
    } else if (a == "--abort-after") {
      if (!value(v)) return usage(a + " needs a value");
      job.abortAfterAsks = std::strtoll(v.c_str(), nullptr, 10);
    } else if (a == "--shell-answer") {
      if (!value(v)) return usage(a + " needs a value");
      job.launcher.answer = static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
    } else if (a == "--dump") {
      if (!value(v)) return usage(a + " needs a value");
      dumps.push_back(v);
    } else if (a == "-h" || a == "--help") {
      out += scriptRunnerUsage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }

  job.interpreter.engine = &engine;
  if (clockSet) job.interpreter.clock = &clock;
  job.interpreter.setOptionsFromEngine(0);
  for (const auto& [name, json] : presets) {
    SymbolEntry* e = job.interpreter.globals.getOrAddValue(name.c_str(), static_cast<uint32_t>(name.size()));
    StrStoreW text(json);
    JsonReadCursor cursor(text.c_str());
    cursor.source = &text;
    if (!e->value.fromJson(cursor, 0)) return usage("--set: bad JSON for " + toUtf8(name));
  }

  auto report = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const Exception& e) {
      out += "exception " + toUtf8(e.className()) + ": " + toUtf8(e.message()) + "\n";
    } catch (const std::exception& e) {
      out += std::string("exception std::exception: ") + e.what() + "\n";
    }
    printLog(job, out);
  };

  if (!files.empty()) {
    // Loaded as the batch job loads them: one ";"-separated list.
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "" : ";") + f;
    report([&] {
      std::lock_guard<std::recursive_mutex> lock(job.scriptLock);
      clearErrorRecord(job.scriptErrors);
      job.interpreter.loadUserFunctions(job.scriptErrors, StrStoreW(utf8ToUtf16(list)), 1);
      if (job.scriptErrors.isSet) out += "load error " + toUtf8(job.scriptErrors.formatted()) + "\n";
    });
  }
  for (const Action& act : actions) {
    report([&] {
      if (act.kind == Action::event) {
        job.fireEvent(act.text);
      } else {
        job.runText(act.text);
        if (job.scriptErrors.isSet) out += "error " + toUtf8(job.scriptErrors.formatted()) + "\n";
      }
    });
  }
  for (const std::string& d : dumps) {
    std::u16string name = utf8ToUtf16(d);
    std::lock_guard<std::recursive_mutex> lock(job.scriptLock);
    SymbolEntry* e = job.interpreter.globals.findValue(name.c_str(), static_cast<uint32_t>(name.size()));
    if (!e) {
      out += "$" + d + " absent\n";
      continue;
    }
    StrStoreW json(0, size_t(0));
    e->value.toJson(json, false);
    out += "$" + d + " = " + toUtf8(json.view()) + "\n";
  }
  return 0;
}
