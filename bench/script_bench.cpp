// The script interpreter beside Lua 5.4, both run in one process on the same small programs:
// ten million additions in a for loop, a million string appends, an array of a million keys
// written and read back, a recursive user function (a million calls, 200 deep) and a million calls
// by name spread over 500 small functions. The Lua programs use globals where the script does.
// Each benchmark reports both times and the ratio (interpreter time / Lua time); the times are the
// running thread's processor time, so that other work on the machine counts for neither side, and
// the shortest of a few runs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "tools/orvane-script/scriptrunner.h"

namespace {

// Seconds of processor time the calling thread has used.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Program {
  std::u16string script;  // user functions, among them "main"
  std::string lua;
};

const Program kAdditions{
    u"function main() { $s = 0; for ($i = 0; $i < 10000000; $i++) { $s += $i; } }",
    "s = 0; for i = 0, 9999999 do s = s + i end"};

const Program kStrings{
    u"function main() { $str = \"\"; for ($i = 0; $i < 1000000; $i++) { $str += \"ab\"; } $len = $str.stringLength(); }",
    "local t = {} for i = 1, 1000000 do t[#t + 1] = 'ab' end str = table.concat(t) len = #str"};

const Program kKeys{
    u"function main() { for ($i = 0; $i < 1000000; $i++) { $a[\"k\" + $i] = $i; }\n"
    u"  $sum = 0; for ($i = 0; $i < 1000000; $i++) { $sum += $a[\"k\" + $i]; } }",
    "a = {} for i = 0, 999999 do a['k' .. i] = i end sum = 0 for i = 0, 999999 do sum = sum + a['k' .. i] end"};

const Program kRecursion{
    u"function rec() { $calls++; $depth++; if ($depth < 200) { rec(); } $depth--; }\n"
    u"function main() { $calls = 0; $depth = 0; for ($k = 0; $k < 5000; $k++) { rec(); } }",
    "function rec() calls = calls + 1 depth = depth + 1 if depth < 200 then rec() end depth = depth - 1 end "
    "calls = 0 depth = 0 for k = 1, 5000 do rec() end"};

// 500 functions f0 ... f499, each adding its number to a global, and a loop calling all of them
// 2000 times.
Program manyFunctions() {
  constexpr int kFunctions = 500;
  Program p;
  std::string calls;
  for (int i = 0; i < kFunctions; ++i) {
    const std::string n = std::to_string(i);
    const std::string script = "function f" + n + "() { $n += " + n + "; }\n";
    p.script.append(script.begin(), script.end());
    p.lua += "function f" + n + "() n = n + " + n + " end\n";
    calls += "f" + n + "(); ";
  }
  const std::string main = "function main() { $n = 0; for ($k = 0; $k < 2000; $k++) { " + calls + "} }";
  p.script.append(main.begin(), main.end());
  std::string luaCalls;
  for (char c : calls)
    if (c != ';') luaCalls += c;
  p.lua += "n = 0 for k = 1, 2000 do " + luaCalls + "end";
  return p;
}

const Program kManyFunctions = manyFunctions();

double runScript(const Program& p) {
  FakeScriptJob job;
  if (!job.loadText(p.script)) return -1;
  const double t0 = threadSeconds();
  if (!job.fireEvent(u"main")) return -1;
  return threadSeconds() - t0;
}

double runLua(const Program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const double t0 = threadSeconds();
  const bool ok = luaL_dostring(L, p.lua.c_str()) == LUA_OK;
  const double seconds = threadSeconds() - t0;
  lua_close(L);
  return ok ? seconds : -1;
}

// Each side runs kRounds times, in turn with the other, and keeps its shortest time: on a machine
// shared with other work a pause lengthens single runs, never the shortest of several.
constexpr int kRounds = 5;

void compare(benchmark::State& state, const Program& p) {
  double script = 0, lua = 0;
  for (auto _ : state) {
    double bestScript = -1, bestLua = -1;
    for (int round = 0; round < kRounds; ++round) {
      const double s = runScript(p);
      const double l = runLua(p);
      if (bestScript < 0 || s < bestScript) bestScript = s;
      if (bestLua < 0 || l < bestLua) bestLua = l;
    }
    script += bestScript;
    lua += bestLua;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["script_s"] = script / n;
  state.counters["lua_s"] = lua / n;
  state.counters["ratio_script_to_lua"] = lua > 0 ? script / lua : 0;
}

void BM_Script_vs_Lua_Additions(benchmark::State& s) { compare(s, kAdditions); }
void BM_Script_vs_Lua_StringAppends(benchmark::State& s) { compare(s, kStrings); }
void BM_Script_vs_Lua_MillionKeys(benchmark::State& s) { compare(s, kKeys); }
void BM_Script_vs_Lua_Recursion(benchmark::State& s) { compare(s, kRecursion); }
void BM_Script_vs_Lua_ManyFunctions(benchmark::State& s) { compare(s, kManyFunctions); }
BENCHMARK(BM_Script_vs_Lua_Additions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_StringAppends)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_MillionKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_Recursion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ManyFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
