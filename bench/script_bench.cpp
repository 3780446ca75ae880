// The script interpreter beside Lua 5.4, both run in one process on the same small programs:
// ten million additions in a for loop, a million string appends, an array of a million keys
// written and read back, a recursive user function (a million calls, 200 deep) and a million calls
// by name spread over 500 small functions, a shell sort of 200,000 integers, a 1000 x 1000 array of
// arrays filled and summed, and a JSON round trip of 100,000 records. The Lua programs use globals
// where the script does.
// Each benchmark reports both times and the ratio (interpreter time / Lua time); the times are the
// running thread's processor time, so that other work on the machine counts for neither side, and
// the shortest of a few runs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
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

// Shell sort (Knuth's gaps) of 200,000 integers from a small linear congruential generator that
// stays within 32 bits, then a count of the pairs out of order (0 when sorted). Operators in the
// script group from the right without precedence, hence the parentheses.
const Program kShellSort{
    u"function main() { $n = 200000; $seed = 12345;\n"
    u"  for ($i = 0; $i < $n; $i++) { $seed = (($seed * 75) + 74) % 65537; $a[$i] = $seed; }\n"
    u"  $h = 1; while ($h < ($n / 3)) { $h = ($h * 3) + 1; }\n"
    u"  while ($h >= 1) {\n"
    u"    for ($i = $h; $i < $n; $i++) {\n"
    u"      $v = $a[$i]; $j = $i; $go = 1;\n"
    u"      while ($go) {\n"
    u"        if ($j < $h) { $go = 0; } else { $w = $a[$j - $h];\n"
    u"          if ($w > $v) { $a[$j] = $w; $j -= $h; } else { $go = 0; } }\n"
    u"      }\n"
    u"      $a[$j] = $v;\n"
    u"    }\n"
    u"    $h = $h / 3;\n"
    u"  }\n"
    u"  $bad = 0; for ($i = 1; $i < $n; $i++) { if ($a[$i - 1] > $a[$i]) { $bad++; } } }",
    "n = 200000 seed = 12345 a = {}\n"
    "for i = 0, n - 1 do seed = (seed * 75 + 74) % 65537 a[i] = seed end\n"
    "h = 1 while h < n // 3 do h = h * 3 + 1 end\n"
    "while h >= 1 do\n"
    "  for i = h, n - 1 do\n"
    "    v = a[i] j = i go = true\n"
    "    while go do\n"
    "      if j < h then go = false else w = a[j - h]\n"
    "        if w > v then a[j] = w j = j - h else go = false end end\n"
    "    end\n"
    "    a[j] = v\n"
    "  end\n"
    "  h = h // 3\n"
    "end\n"
    "bad = 0 for i = 1, n - 1 do if a[i - 1] > a[i] then bad = bad + 1 end end"};

// A 1000 x 1000 array of arrays filled element by element, then summed element by element.
const Program kNestedArray{
    u"function main() { for ($i = 0; $i < 1000; $i++) { for ($j = 0; $j < 1000; $j++) { $m[$i][$j] = $i + $j; } }\n"
    u"  $sum = 0; for ($i = 0; $i < 1000; $i++) { for ($j = 0; $j < 1000; $j++) { $sum += $m[$i][$j]; } } }",
    "m = {} for i = 0, 999 do m[i] = {} for j = 0, 999 do m[i][j] = i + j end end\n"
    "sum = 0 for i = 0, 999 do for j = 0, 999 do sum = sum + m[i][j] end end"};

// 100,000 records (an id, a name and a list of two tags) built in a loop, written as JSON text,
// read back and summed by their second tags. Lua uses its JSON module (lua-cjson), which is
// written in C as the interpreter's JSON built-ins are.
const Program kJsonRoundTrip{
    u"function main() { for ($i = 0; $i < 100000; $i++) {\n"
    u"    $r[$i][\"id\"] = $i; $r[$i][\"name\"] = \"item \" + $i; $r[$i][\"tags\"][0] = \"a\"; $r[$i][\"tags\"][1] = $i % 7; }\n"
    u"  $text = json_encode($r); $back = json_decode($text);\n"
    u"  $sum = 0; for ($i = 0; $i < 100000; $i++) { $sum += $back[$i][\"tags\"][1]; } }",
    "local cjson = require('cjson') r = {}\n"
    "for i = 0, 99999 do r[i + 1] = {} r[i + 1].id = i r[i + 1].name = 'item ' .. i r[i + 1].tags = {} "
    "r[i + 1].tags[1] = 'a' r[i + 1].tags[2] = i % 7 end\n"
    "text = cjson.encode(r) back = cjson.decode(text)\n"
    "sum = 0 for i = 0, 99999 do sum = sum + back[i + 1].tags[2] end"};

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

// The integer a program left in a global (the checks below), or -1.
int64_t scriptGlobal(FakeScriptJob& job, const char16_t* name) {
  const std::u16string n(name);
  const SymbolEntry* e = job.interpreter.globals.findValue(n.c_str(), static_cast<uint32_t>(n.size()));
  return e && e->value.type == VariableStore::typeInteger ? e->value.intValue : -1;
}

// What a program must leave in a global on both sides, so that neither side is timed doing less.
struct Check {
  const char16_t* name = nullptr;
  int64_t value = 0;
};

double runScript(const Program& p, const Check& check) {
  FakeScriptJob job;
  if (!job.loadText(p.script)) return -1;
  const double t0 = threadSeconds();
  if (!job.fireEvent(u"main")) return -1;
  const double seconds = threadSeconds() - t0;
  if (check.name && scriptGlobal(job, check.name) != check.value) return -1;
  return seconds;
}

double runLua(const Program& p, const Check& check) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const double t0 = threadSeconds();
  bool ok = luaL_dostring(L, p.lua.c_str()) == LUA_OK;
  const double seconds = threadSeconds() - t0;
  if (ok && check.name) {
    const std::u16string& n = check.name;
    lua_getglobal(L, std::string(n.begin(), n.end()).c_str());
    // Lua's JSON module reads every number as a float.
    ok = lua_isnumber(L, -1) && lua_tonumber(L, -1) == static_cast<double>(check.value);
  }
  lua_close(L);
  return ok ? seconds : -1;
}

// Each side runs kRounds times, in turn with the other, and keeps its shortest time: on a machine
// shared with other work a pause lengthens single runs, never the shortest of several.
constexpr int kRounds = 5;

void compare(benchmark::State& state, const Program& p, const Check& check = {}) {
  double script = 0, lua = 0;
  for (auto _ : state) {
    double bestScript = -1, bestLua = -1;
    for (int round = 0; round < kRounds; ++round) {
      const double s = runScript(p, check);
      const double l = runLua(p, check);
      if (s < 0 || l < 0) {
        state.SkipWithError(s < 0 ? "the script failed or gave another result" : "Lua failed or gave another result");
        return;
      }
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
void BM_Script_vs_Lua_ShellSort(benchmark::State& s) { compare(s, kShellSort, {u"bad", 0}); }
void BM_Script_vs_Lua_NestedArray(benchmark::State& s) { compare(s, kNestedArray, {u"sum", 999000000}); }
void BM_Script_vs_Lua_JsonRoundTrip(benchmark::State& s) { compare(s, kJsonRoundTrip, {u"sum", 299995}); }
BENCHMARK(BM_Script_vs_Lua_Additions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_StringAppends)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_MillionKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_Recursion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ManyFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ShellSort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_NestedArray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_JsonRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
