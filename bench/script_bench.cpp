// The script interpreter beside Lua 5.4, both run in one process on the same small programs:
// ten million additions in a for loop, a million string appends, an array of a million keys
// written and read back, a recursive user function (a million calls, 200 deep) and a million calls
// by name spread over 500 small functions, a shell sort of 200,000 integers, a 1000 x 1000 array of
// arrays filled and summed, a JSON round trip of 100,000 records and 100,000 records of three keys
// sorted by one of them through an array of their indexes. The Lua programs are written as Lua is
// usually written: their variables are locals of the chunk, of its functions and of its loops
// (the script's variables are all global, as the language has no other kind); each chunk returns
// the figure it is checked by. The 500 small functions, more than Lua takes as locals of one
// function, are fields of a local table, as a Lua module keeps its functions. Beside them: a word
// count over a 5 MB text against Lua with locals, that text assigned from an array element to a
// variable 2,000 times, and dissect of 4 Mi pieces and readFile of 60 MB alone; a sieve to
// 2,000,000, a breadth-first walk through a queue kept in an array and a million short texts in an
// array; a text of 200,000 characters reversed by characters, a text of 400,000 characters kept in
// an array gone through by characters, and a growing array read as a number.
// Each benchmark reports both times and the ratio (interpreter time / Lua time); the times are the
// running thread's processor time, so that other work on the machine counts for neither side, and
// the shortest of a few runs.
// The machine being shared, times alone are noisy: with SCRIPT_BENCH_SIDE set to "script" or "lua"
// each benchmark runs only that side, once, so that an instruction count taken around the whole
// process (valgrind --tool=cachegrind --cache-sim=no) counts that side's work and little else.
// The BM_Resources_ rows run every program again, each side in a new process of its own (this
// program started again with "--side"), for user + system time and peak memory, loading included;
// one more runs 2000 small functions, 200 times each, for the memory a loaded program takes for its
// size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
    "local s = 0 for i = 0, 9999999 do s = s + i end return s"};

const Program kStrings{
    u"function main() { $str = \"\"; for ($i = 0; $i < 1000000; $i++) { $str += \"ab\"; } $len = $str.stringLength(); }",
    "local t = {} for i = 1, 1000000 do t[#t + 1] = 'ab' end local str = table.concat(t) return #str"};

const Program kKeys{
    u"function main() { for ($i = 0; $i < 1000000; $i++) { $a[\"k\" + $i] = $i; }\n"
    u"  $sum = 0; for ($i = 0; $i < 1000000; $i++) { $sum += $a[\"k\" + $i]; } }",
    "local a = {} for i = 0, 999999 do a['k' .. i] = i end\n"
    "local sum = 0 for i = 0, 999999 do sum = sum + a['k' .. i] end return sum"};

const Program kRecursion{
    u"function rec() { $calls++; $depth++; if ($depth < 200) { rec(); } $depth--; }\n"
    u"function main() { $calls = 0; $depth = 0; for ($k = 0; $k < 5000; $k++) { rec(); } }",
    "local calls, depth = 0, 0\n"
    "local function rec() calls = calls + 1 depth = depth + 1 if depth < 200 then rec() end depth = depth - 1 end\n"
    "for k = 1, 5000 do rec() end return calls"};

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
    "local n, seed, a = 200000, 12345, {}\n"
    "for i = 0, n - 1 do seed = (seed * 75 + 74) % 65537 a[i] = seed end\n"
    "local h = 1 while h < n // 3 do h = h * 3 + 1 end\n"
    "while h >= 1 do\n"
    "  for i = h, n - 1 do\n"
    "    local v, j, go = a[i], i, true\n"
    "    while go do\n"
    "      if j < h then go = false else local w = a[j - h]\n"
    "        if w > v then a[j] = w j = j - h else go = false end end\n"
    "    end\n"
    "    a[j] = v\n"
    "  end\n"
    "  h = h // 3\n"
    "end\n"
    "local bad = 0 for i = 1, n - 1 do if a[i - 1] > a[i] then bad = bad + 1 end end return bad"};

// A 1000 x 1000 array of arrays filled element by element, then summed element by element.
const Program kNestedArray{
    u"function main() { for ($i = 0; $i < 1000; $i++) { for ($j = 0; $j < 1000; $j++) { $m[$i][$j] = $i + $j; } }\n"
    u"  $sum = 0; for ($i = 0; $i < 1000; $i++) { for ($j = 0; $j < 1000; $j++) { $sum += $m[$i][$j]; } } }",
    "local m = {} for i = 0, 999 do m[i] = {} for j = 0, 999 do m[i][j] = i + j end end\n"
    "local sum = 0 for i = 0, 999 do for j = 0, 999 do sum = sum + m[i][j] end end return sum"};

// 100,000 records (an id, a name and a list of two tags) built in a loop, written as JSON text,
// read back and summed by their second tags. Lua uses its JSON module (lua-cjson), which is
// written in C as the interpreter's JSON built-ins are.
const Program kJsonRoundTrip{
    u"function main() { for ($i = 0; $i < 100000; $i++) {\n"
    u"    $r[$i][\"id\"] = $i; $r[$i][\"name\"] = \"item \" + $i; $r[$i][\"tags\"][0] = \"a\"; $r[$i][\"tags\"][1] = $i % 7; }\n"
    u"  $text = json_encode($r); $back = json_decode($text);\n"
    u"  $sum = 0; for ($i = 0; $i < 100000; $i++) { $sum += $back[$i][\"tags\"][1]; } }",
    "local cjson = require('cjson') local r = {}\n"
    "for i = 0, 99999 do r[i + 1] = {} r[i + 1].id = i r[i + 1].name = 'item ' .. i r[i + 1].tags = {} "
    "r[i + 1].tags[1] = 'a' r[i + 1].tags[2] = i % 7 end\n"
    "local text = cjson.encode(r) local back = cjson.decode(text)\n"
    "local sum = 0 for i = 0, 99999 do sum = sum + back[i + 1].tags[2] end return sum"};

// 100,000 records of three keys (an id, a name and a score from the generator above), sorted by
// their scores through an array of their indexes with the same shell sort, then the pairs out of
// order counted. Each comparison looks a key up in a record.
const Program kRecordSort{
    u"function main() { $n = 100000; $seed = 12345;\n"
    u"  for ($i = 0; $i < $n; $i++) { $seed = (($seed * 75) + 74) % 65537;\n"
    u"    $rec[$i][\"id\"] = $i; $rec[$i][\"name\"] = \"item \" + $i; $rec[$i][\"score\"] = $seed; $idx[$i] = $i; }\n"
    u"  $h = 1; while ($h < ($n / 3)) { $h = ($h * 3) + 1; }\n"
    u"  while ($h >= 1) {\n"
    u"    for ($i = $h; $i < $n; $i++) {\n"
    u"      $v = $idx[$i]; $s = $rec[$v][\"score\"]; $j = $i; $go = 1;\n"
    u"      while ($go) {\n"
    u"        if ($j < $h) { $go = 0; } else { $w = $idx[$j - $h];\n"
    u"          if ($rec[$w][\"score\"] > $s) { $idx[$j] = $w; $j -= $h; } else { $go = 0; } }\n"
    u"      }\n"
    u"      $idx[$j] = $v;\n"
    u"    }\n"
    u"    $h = $h / 3;\n"
    u"  }\n"
    u"  $bad = 0; for ($i = 1; $i < $n; $i++) { if ($rec[$idx[$i - 1]][\"score\"] > $rec[$idx[$i]][\"score\"]) { $bad++; } } }",
    "local n, seed, rec, idx = 100000, 12345, {}, {}\n"
    "for i = 0, n - 1 do seed = (seed * 75 + 74) % 65537\n"
    "  rec[i] = {id = i, name = 'item ' .. i, score = seed} idx[i] = i end\n"
    "local h = 1 while h < n // 3 do h = h * 3 + 1 end\n"
    "while h >= 1 do\n"
    "  for i = h, n - 1 do\n"
    "    local v, j, go = idx[i], i, true\n"
    "    local s = rec[v].score\n"
    "    while go do\n"
    "      if j < h then go = false else local w = idx[j - h]\n"
    "        if rec[w].score > s then idx[j] = w j = j - h else go = false end end\n"
    "    end\n"
    "    idx[j] = v\n"
    "  end\n"
    "  h = h // 3\n"
    "end\n"
    "local bad = 0 for i = 1, n - 1 do if rec[idx[i - 1]].score > rec[idx[i]].score then bad = bad + 1 end end\n"
    "return bad"};

// 500 functions f0 ... f499, each adding its number to a global, and a loop calling all of them
// 2000 times; and 2000 such functions called 200 times, where the memory a program takes for each
// of its words stands out.
Program manyFunctions(int kFunctions = 500, int kRounds = 2000) {
  Program p;
  std::string calls, luaCalls;
  p.lua = "local n = 0 local M = {}\n";
  for (int i = 0; i < kFunctions; ++i) {
    const std::string n = std::to_string(i);
    const std::string script = "function f" + n + "() { $n += " + n + "; }\n";
    p.script.append(script.begin(), script.end());
    p.lua += "function M.f" + n + "() n = n + " + n + " end\n";
    calls += "f" + n + "(); ";
    luaCalls += "M.f" + n + "() ";
  }
  const std::string rounds = std::to_string(kRounds);
  const std::string main = "function main() { $n = 0; for ($k = 0; $k < " + rounds + "; $k++) { " + calls + "} }";
  p.script.append(main.begin(), main.end());
  p.lua += "for k = 1, " + rounds + " do " + luaCalls + "end return n";
  return p;
}

const Program kManyFunctions = manyFunctions();
const Program kManyFunctions2000 = manyFunctions(2000, 200);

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
    // The chunk's last value is the figure. Lua's JSON module reads every number as a float.
    ok = lua_isnumber(L, -1) && lua_tonumber(L, -1) == static_cast<double>(check.value);
  }
  lua_close(L);
  return ok ? seconds : -1;
}

// Each side runs kRounds times, in turn with the other, and keeps its shortest time: on a machine
// shared with other work a pause lengthens single runs, never the shortest of several.
constexpr int kRounds = 5;

// The one side SCRIPT_BENCH_SIDE names ("script" or "lua"), or null for both.
const char* onlySide() {
  const char* side = std::getenv("SCRIPT_BENCH_SIDE");
  return side && (std::strcmp(side, "script") == 0 || std::strcmp(side, "lua") == 0) ? side : nullptr;
}

// Runs both sides kRounds times in turn and reports the sum of each side's shortest times over the
// iterations, and their ratio; a side that fails (a negative time) ends the benchmark with its error.
template <class RunScript, class RunLua>
void compareRounds(benchmark::State& state, RunScript runScriptSide, RunLua runLuaSide) {
  double script = 0, lua = 0;
  for (auto _ : state) {
    double bestScript = -1, bestLua = -1;
    for (int round = 0; round < kRounds; ++round) {
      const double s = runScriptSide();
      const double l = runLuaSide();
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

void compare(benchmark::State& state, const Program& p, const Check& check = {}) {
  if (const char* side = onlySide()) {
    for (auto _ : state) {
      const double t = std::strcmp(side, "script") == 0 ? runScript(p, check) : runLua(p, check);
      if (t < 0) state.SkipWithError("the program failed or gave another result");
      state.counters[std::string(side) + "_s"] = t;
    }
    return;
  }
  compareRounds(state, [&] { return runScript(p, check); }, [&] { return runLua(p, check); });
}

// A text of 200,000 characters taken apart by characters from its end and put back together:
// every character is one getMidString of the whole text.
const Program kTextByCharacters{
    u"function main() { $s = \"\"; for ($i = 0; $i < 20000; $i++) { $s += \"abcdefghij\"; }\n"
    u"  $r = \"\"; for ($i = strlen($s) - 1; $i >= 0; $i--) { $r += getMidString($s, $i, 1); }\n"
    u"  $ok = strlen($r); if (getMidString($r, 0, 1) != \"j\") { $ok = -1; } }",
    "local s = string.rep('abcdefghij', 20000)\n"
    "local t = {} for i = #s, 1, -1 do t[#t + 1] = s:sub(i, i) end local r = table.concat(t)\n"
    "if r:sub(1, 1) ~= 'j' then return -1 end return #r"};

// A text of 400,000 characters kept in an array under a key, as a page's text is, gone through
// character by character: the loop asks for its length on every pass and takes each character with
// getMidString, counting one letter.
const Program kTextLoopByCharacters{
    u"function main() { $page[\"text\"] = \"\";\n"
    u"  for ($i = 0; $i < 40000; $i++) { $page[\"text\"] += \"abcdefghij\"; }\n"
    u"  $n = 0; for ($i = 0; $i < strlen($page[\"text\"]); $i++) {\n"
    u"    $c = getMidString($page[\"text\"], $i, 1); if ($c == \"e\") { $n++; } } }",
    "local page = {text = string.rep('abcdefghij', 40000)}\n"
    "local n = 0 for i = 1, #page.text do local c = page.text:sub(i, i) if c == 'e' then n = n + 1 end end\n"
    "return n"};

// An array grown by one element at a time and read whole as an operand of "!" and "-" and as the
// argument of toInt after every step (an array reads as the number 0 there).
const Program kArrayAsNumber{
    u"function main() { $c = 0; for ($i = 0; $i < 20000; $i++) { $w[] = $i; $x = !$w; $y = -$w; $z = toInt($w);"
    u" $c += $x + $y + $z; } }",
    "local w, c = {}, 0\n"
    "for i = 0, 19999 do w[#w + 1] = i local x = w and 1 or 0 local y = -(tonumber(w) or 0)"
    " local z = tonumber(w) or 0 c = c + x + y + z end return c"};

constexpr int64_t kSievePrimes = 148933;
constexpr int64_t kBreadthFirstReached = 500000;

// A sieve of Eratosthenes to 2,000,000: an array of 2,000,001 flags written in order, crossed out
// by steps, then the primes counted.
const Program kSieve{
    u"function main() { $n = 2000000; for ($i = 0; $i <= $n; $i++) { $p[$i] = 1; } $p[0] = 0; $p[1] = 0;\n"
    u"  for ($i = 2; ($i * $i) <= $n; $i++) { if ($p[$i]) { for ($j = $i * $i; $j <= $n; $j += $i) { $p[$j] = 0; } } }\n"
    u"  $c = 0; for ($i = 0; $i <= $n; $i++) { if ($p[$i]) { $c++; } } }",
    "local n, p = 2000000, {} for i = 0, n do p[i] = true end p[0] = false p[1] = false\n"
    "for i = 2, n do if i * i > n then break end if p[i] then for j = i * i, n, i do p[j] = false end end end\n"
    "local c = 0 for i = 0, n do if p[i] then c = c + 1 end end return c"};

// A breadth-first walk over 500,000 numbers, each leading to two others, through a queue kept in
// an array with a head and a tail index; every number's distance is kept in a second array.
const Program kBreadthFirst{
    u"function main() { $n = 500000; $dist[0] = 0; for ($i = 1; $i < $n; $i++) { $dist[$i] = -1; }\n"
    u"  $q[0] = 0; $head = 0; $tail = 1;\n"
    u"  while ($head < $tail) { $v = $q[$head]; $head++; $d = $dist[$v] + 1;\n"
    u"    $w = (($v * 2) + 1) % $n; if ($dist[$w] < 0) { $dist[$w] = $d; $q[$tail] = $w; $tail++; }\n"
    u"    $w = (($v * 3) + 1) % $n; if ($dist[$w] < 0) { $dist[$w] = $d; $q[$tail] = $w; $tail++; } }\n"
    u"  $reached = $tail; }",
    "local n, dist, q = 500000, {}, {} dist[0] = 0 for i = 1, n - 1 do dist[i] = -1 end\n"
    "q[0] = 0 local head, tail = 0, 1\n"
    "while head < tail do local v = q[head] head = head + 1 local d = dist[v] + 1\n"
    "  local w = (v * 2 + 1) % n if dist[w] < 0 then dist[w] = d q[tail] = w tail = tail + 1 end\n"
    "  w = (v * 3 + 1) % n if dist[w] < 0 then dist[w] = d q[tail] = w tail = tail + 1 end end\n"
    "return tail"};

// A million short texts ("t0" ... "t999999") kept in an array, then their lengths summed.
const Program kShortTexts{
    u"function main() { for ($i = 0; $i < 1000000; $i++) { $a[$i] = \"t\" + $i; }\n"
    u"  $len = 0; for ($i = 0; $i < 1000000; $i++) { $len += strlen($a[$i]); } }",
    "local a = {} for i = 0, 999999 do a[i] = 't' .. i end\n"
    "local len = 0 for i = 0, 999999 do len = len + #a[i] end return len"};

void BM_Script_vs_Lua_Additions(benchmark::State& s) { compare(s, kAdditions); }
void BM_Script_vs_Lua_StringAppends(benchmark::State& s) { compare(s, kStrings, {u"len", 2000000}); }
void BM_Script_vs_Lua_MillionKeys(benchmark::State& s) { compare(s, kKeys); }
void BM_Script_vs_Lua_Recursion(benchmark::State& s) { compare(s, kRecursion, {u"calls", 1000000}); }
void BM_Script_vs_Lua_ManyFunctions(benchmark::State& s) { compare(s, kManyFunctions, {u"n", 249500000}); }
void BM_Script_vs_Lua_ShellSort(benchmark::State& s) { compare(s, kShellSort, {u"bad", 0}); }
void BM_Script_vs_Lua_NestedArray(benchmark::State& s) { compare(s, kNestedArray, {u"sum", 999000000}); }
void BM_Script_vs_Lua_JsonRoundTrip(benchmark::State& s) { compare(s, kJsonRoundTrip, {u"sum", 299995}); }
void BM_Script_vs_Lua_RecordSort(benchmark::State& s) { compare(s, kRecordSort, {u"bad", 0}); }
void BM_Script_vs_Lua_TextByCharacters(benchmark::State& s) { compare(s, kTextByCharacters, {u"ok", 200000}); }
void BM_Script_vs_Lua_TextLoopByCharacters(benchmark::State& s) {
  compare(s, kTextLoopByCharacters, {u"n", 40000});
}
void BM_Script_vs_Lua_ArrayAsNumber(benchmark::State& s) { compare(s, kArrayAsNumber, {u"c", 20000}); }
void BM_Script_vs_Lua_Sieve(benchmark::State& s) { compare(s, kSieve, {u"c", kSievePrimes}); }
void BM_Script_vs_Lua_BreadthFirst(benchmark::State& s) { compare(s, kBreadthFirst, {u"reached", kBreadthFirstReached}); }
void BM_Script_vs_Lua_ShortTexts(benchmark::State& s) { compare(s, kShortTexts, {u"len", 6888890}); }
BENCHMARK(BM_Script_vs_Lua_Additions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_StringAppends)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_MillionKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_Recursion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ManyFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ShellSort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_NestedArray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_JsonRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_RecordSort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_TextByCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_TextLoopByCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ArrayAsNumber)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_Sieve)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_BreadthFirst)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_vs_Lua_ShortTexts)->Iterations(1)->Unit(benchmark::kMillisecond);


// ---- Word count over a 5 MB text (and over one with a few characters above U+00FF) ----
// A text of about 5 MB (lines of twelve words drawn from 20,000 made-up words, one space between
// words) is read from a file and its words counted: the script with readFile, dissect(2, ...) and
// "$c[$w[$i]]++", Lua as it is usually written, with local variables and gmatch. Both count the
// same pieces: the text between single spaces (so a line end joins the last word of a line and
// the first of the next into one piece, on both sides).

struct WordText {
  std::string path;
  int64_t words = 0;
  WordText() = default;
  WordText(WordText&&) = default;
  ~WordText() {
    if (!path.empty()) unlink(path.c_str());
  }
};

// The word text; with wide set, one word in fifty of the vocabulary holds a character above
// U+00FF (a dash, a euro sign or a snowman: three bytes in UTF-8), as real text does.
WordText makeWordText(bool wide) {
    WordText t;
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFFFF;
    };
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 20000; ++i) {
      std::string w;
      const int length = 2 + static_cast<int>(next() % 8);
      for (int k = 0; k < length; ++k) w += static_cast<char>('a' + next() % 26);
      static const char* const kWide[] = {"\xE2\x80\x94", "\xE2\x82\xAC", "\xE2\x98\x83"};
      if (wide && i % 50 == 0) w.insert(w.size() / 2, kWide[i / 50 % 3]);
      vocabulary.push_back(w);
    }
    // Written line by line, with no 5 MB buffer held at once.
    char path[] = "/tmp/script_bench_wordsXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return t;
    size_t size = 0;
    int64_t words = 1;
    bool written = true;
    std::string line;
    while (size < 5u * 1024 * 1024) {
      line.clear();
      for (int k = 0; k < 12; ++k) {
        line += vocabulary[next() % vocabulary.size()];
        line += k == 11 ? '\n' : ' ';
      }
      words += 11;  // the pieces between single spaces: a line end joins two words
      size += line.size();
      written = written && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    close(fd);
    t.path = path;
    t.words = written ? words : -1;
    return t;
}

const WordText& wordText() {
  static const WordText text = makeWordText(false);
  return text;
}

const WordText& wideWordText() {
  static const WordText text = makeWordText(true);
  return text;
}

double runWordCountScript(const WordText& text) {
  FakeScriptJob job;
  job.interpreter.options |= 1;  // readFile
  const std::string script = "function main() { $text = readFile(\"" + text.path +
                             "\"); $w = dissect(2, $text); $n = $w.arrayLength();\n"
                             "  for ($i = 0; $i < $n; $i++) { $c[$w[$i]]++; } $words = $n; }";
  if (!job.loadText(std::u16string(script.begin(), script.end()))) return -1;
  const double t0 = threadSeconds();
  if (!job.fireEvent(u"main")) return -1;
  const double seconds = threadSeconds() - t0;
  return scriptGlobal(job, u"words") == text.words ? seconds : -1;
}

double runWordCountLua(const WordText& text) {
  const std::string lua = "local f = io.open('" + text.path +
                          "', 'rb') local text = f:read('a') f:close()\n"
                          "local c = {} local n = 0\n"
                          "for w in text:gmatch('[^ ]+') do c[w] = (c[w] or 0) + 1 n = n + 1 end\n"
                          "return n";
  return runLua(Program{u"", lua}, Check{u"words", text.words});
}

void BM_Script_vs_Lua_WordCount(benchmark::State& state) {
  const WordText& text = wordText();
  if (text.path.empty() || text.words < 0) {
    state.SkipWithError("the text could not be written");
    return;
  }
  if (const char* side = onlySide()) {
    for (auto _ : state) {
      const double t = std::strcmp(side, "script") == 0 ? runWordCountScript(text) : runWordCountLua(text);
      if (t < 0) state.SkipWithError("the program failed or gave another result");
      state.counters[std::string(side) + "_s"] = t;
    }
    return;
  }
  compareRounds(state, [&] { return runWordCountScript(text); }, [&] { return runWordCountLua(text); });
}
BENCHMARK(BM_Script_vs_Lua_WordCount)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- A page's text assigned to a variable 2,000 times ----
// The word text read into $page["text"], as a page's text is kept, then taken into a variable
// 2,000 times and its length checked: each assignment holds the one text rather than copying it,
// as a Lua string is held. Lua reads it with io.read into a field of a local table.

constexpr int kTextAssignments = 2000;

// Both sides count the assignments after which the variable holds as many characters as the text
// read: all of them.
double runTextAssignmentsScript(const WordText& text) {
  FakeScriptJob job;
  job.interpreter.options |= 1;  // readFile
  const std::string rounds = std::to_string(kTextAssignments);
  const std::string script = "function main() { $page[\"text\"] = readFile(\"" + text.path + "\");\n"
                             "  $len = strlen($page[\"text\"]); $same = 0;\n"
                             "  for ($k = 0; $k < " + rounds + "; $k++) { $c = $page[\"text\"]; if (strlen($c) == $len) { $same++; } } }";
  if (!job.loadText(std::u16string(script.begin(), script.end()))) return -1;
  const double t0 = threadSeconds();
  if (!job.fireEvent(u"main")) return -1;
  const double seconds = threadSeconds() - t0;
  return scriptGlobal(job, u"same") == kTextAssignments && scriptGlobal(job, u"len") > 0 ? seconds : -1;
}

double runTextAssignmentsLua(const WordText& text) {
  const std::string rounds = std::to_string(kTextAssignments);
  const std::string lua = "local f = io.open('" + text.path + "', 'rb') local page = {text = f:read('a')} f:close()\n"
                          "local len, same = #page.text, 0\n"
                          "for k = 1, " + rounds + " do local c = page.text if #c == len then same = same + 1 end end\n"
                          "return same";
  return runLua(Program{u"", lua}, Check{u"same", kTextAssignments});
}

void BM_Script_vs_Lua_TextAssignments(benchmark::State& state) {
  const WordText& text = wordText();
  if (text.path.empty() || text.words < 0) {
    state.SkipWithError("the text could not be written");
    return;
  }
  compareRounds(state, [&] { return runTextAssignmentsScript(text); }, [&] { return runTextAssignmentsLua(text); });
}
BENCHMARK(BM_Script_vs_Lua_TextAssignments)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- User + system time and peak memory, each side in a process of its own ----
// Processor time of the thread leaves out the system time a program causes (growing its heap by
// many small steps, giving pages back) and says nothing of memory. Here each side runs once in a
// new process of its own: this program started again with "--side SIDE ROW" (the word rows add the
// text's file and its count of words), which runs that one side of that one row and ends. A forked
// child would share the parent's heap, and the heap left by the rows before it (free blocks already
// resident, a threshold for mapping large blocks raised by earlier frees) changed its peak from run
// to run; a process of its own starts from the heap a script or a Lua program is given in use.
// The new process first maps every page of the files it has mapped (its code, its libraries' code
// and read-only data), so that the code a side runs is not counted as its memory, then takes its
// user + system time and its resident memory as its start; the parent takes the process's figures
// when it ends (wait4) and the start off them. What is left is the side's own: loading its program
// and running it. Each side runs kResourceRounds times in turn and keeps its smallest figures.

struct Resources {
  double cpuSeconds = -1;  // user + system
  double peakMb = -1;      // peak resident memory above the process's start
};

constexpr int kResourceRounds = 3;
constexpr int kSideReportFd = 3;  // where a side's process writes its start figures

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs one side of the named row in a new process of this program; text is the word text for the
// rows that read it.
Resources inProcess(const char* side, const std::string& row, const WordText* text = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> args = {"script_bench", "--side", side, row};
  if (text) {
    args.push_back(text->path);
    args.push_back(std::to_string(text->words));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    if (dup2(fds[1], kSideReportFd) < 0) _exit(126);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string report;
  char buffer[128];
  ssize_t got = 0;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  long startKb = 0;
  double startCpu = 0;
  if (std::sscanf(report.c_str(), "%ld %lf", &startKb, &startCpu) != 2) return {};
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime) - startCpu, static_cast<double>(usage.ru_maxrss - startKb) / 1024.0};
}

void compareResources(benchmark::State& state, const std::string& row, const WordText* text = nullptr) {
  if (text && (text->path.empty() || text->words < 0)) {
    state.SkipWithError("the text could not be written");
    return;
  }
  for (auto _ : state) {
    Resources script, lua;
    for (int round = 0; round < kResourceRounds; ++round) {
      const Resources s = inProcess("script", row, text);
      const Resources l = inProcess("lua", row, text);
      if (s.cpuSeconds < 0 || l.cpuSeconds < 0) {
        state.SkipWithError(s.cpuSeconds < 0 ? "the script failed or gave another result" : "Lua failed or gave another result");
        return;
      }
      if (script.cpuSeconds < 0 || s.cpuSeconds < script.cpuSeconds) script.cpuSeconds = s.cpuSeconds;
      if (lua.cpuSeconds < 0 || l.cpuSeconds < lua.cpuSeconds) lua.cpuSeconds = l.cpuSeconds;
      if (script.peakMb < 0 || s.peakMb < script.peakMb) script.peakMb = s.peakMb;
      if (lua.peakMb < 0 || l.peakMb < lua.peakMb) lua.peakMb = l.peakMb;
    }
    state.counters["script_cpu_s"] = script.cpuSeconds;
    state.counters["lua_cpu_s"] = lua.cpuSeconds;
    state.counters["cpu_ratio"] = lua.cpuSeconds > 0 ? script.cpuSeconds / lua.cpuSeconds : 0;
    state.counters["script_peak_mb"] = script.peakMb;
    state.counters["lua_peak_mb"] = lua.peakMb;
    state.counters["peak_ratio"] = lua.peakMb > 0 ? script.peakMb / lua.peakMb : 0;
  }
}

void BM_Resources_Additions(benchmark::State& s) { compareResources(s, "Additions"); }
void BM_Resources_StringAppends(benchmark::State& s) { compareResources(s, "StringAppends"); }
void BM_Resources_MillionKeys(benchmark::State& s) { compareResources(s, "MillionKeys"); }
void BM_Resources_Recursion(benchmark::State& s) { compareResources(s, "Recursion"); }
void BM_Resources_ManyFunctions(benchmark::State& s) { compareResources(s, "ManyFunctions"); }
void BM_Resources_ManyFunctions2000(benchmark::State& s) { compareResources(s, "ManyFunctions2000"); }
void BM_Resources_ShellSort(benchmark::State& s) { compareResources(s, "ShellSort"); }
void BM_Resources_NestedArray(benchmark::State& s) { compareResources(s, "NestedArray"); }
void BM_Resources_JsonRoundTrip(benchmark::State& s) { compareResources(s, "JsonRoundTrip"); }
void BM_Resources_RecordSort(benchmark::State& s) { compareResources(s, "RecordSort"); }
void BM_Resources_TextByCharacters(benchmark::State& s) { compareResources(s, "TextByCharacters"); }
void BM_Resources_TextLoopByCharacters(benchmark::State& s) { compareResources(s, "TextLoopByCharacters"); }
void BM_Resources_ArrayAsNumber(benchmark::State& s) { compareResources(s, "ArrayAsNumber"); }
void BM_Resources_Sieve(benchmark::State& s) { compareResources(s, "Sieve"); }
void BM_Resources_BreadthFirst(benchmark::State& s) { compareResources(s, "BreadthFirst"); }
void BM_Resources_ShortTexts(benchmark::State& s) { compareResources(s, "ShortTexts"); }
void BM_Resources_WordCount(benchmark::State& s) { compareResources(s, "WordCount", &wordText()); }
void BM_Resources_WordCountWide(benchmark::State& s) { compareResources(s, "WordCount", &wideWordText()); }
void BM_Resources_TextAssignments(benchmark::State& s) { compareResources(s, "TextAssignments", &wordText()); }
BENCHMARK(BM_Resources_Additions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_StringAppends)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_MillionKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_Recursion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_ManyFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_ManyFunctions2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_ShellSort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_NestedArray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_JsonRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_RecordSort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_TextByCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_TextLoopByCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_ArrayAsNumber)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_Sieve)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_BreadthFirst)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_ShortTexts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_WordCount)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_WordCountWide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resources_TextAssignments)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Costs of the script alone, in a process of its own ----
// readFile of a sparse file of 1 GiB that holds a short text and then a hole, and of
// /proc/self/pagemap (which reports no size and reads as zero bytes first), and the first run of a
// function whose body nests 1,500 ifs (Lua refuses so deep a nest): user + system time and peak
// memory of the child, as the rows beside Lua report them.

void scriptAlone(benchmark::State& state, const std::string& row, const WordText* file = nullptr) {
  for (auto _ : state) {
    Resources best;
    for (int round = 0; round < kResourceRounds; ++round) {
      const Resources r = inProcess("script", row, file);
      if (r.cpuSeconds < 0) {
        state.SkipWithError("the script failed or gave another result");
        return;
      }
      if (best.cpuSeconds < 0 || r.cpuSeconds < best.cpuSeconds) best.cpuSeconds = r.cpuSeconds;
      if (best.peakMb < 0 || r.peakMb < best.peakMb) best.peakMb = r.peakMb;
    }
    state.counters["script_cpu_s"] = best.cpuSeconds;
    state.counters["script_peak_mb"] = best.peakMb;
  }
}

double readFileLength(const std::string& path, int64_t expected) {
  FakeScriptJob job;
  job.interpreter.options |= 1;
  const std::string statement = "$txt = readFile(\"" + path + "\"); $n = strlen($txt);";
  const double t0 = threadSeconds();
  job.runText(std::u16string(statement.begin(), statement.end()));
  const double seconds = threadSeconds() - t0;
  return scriptGlobal(job, u"n") == expected ? seconds : -1;
}

void BM_ScriptAlone_ReadFileSparse1GiB(benchmark::State& state) {
  char path[] = "/tmp/script_bench_sparseXXXXXX";
  const int fd = mkstemp(path);
  const std::string text = "hello";
  const bool made = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
                    ftruncate(fd, off_t(1) << 30) == 0;
  if (fd >= 0) close(fd);
  WordText file;  // removes the file at the end
  file.path = path;
  file.words = 5;
  if (!made) {
    state.SkipWithError("no file");
  } else {
    scriptAlone(state, "ReadFileSparse1GiB", &file);
  }
}
BENCHMARK(BM_ScriptAlone_ReadFileSparse1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScriptAlone_ReadFilePagemap(benchmark::State& state) {
  scriptAlone(state, "ReadFilePagemap");
}
BENCHMARK(BM_ScriptAlone_ReadFilePagemap)->Iterations(1)->Unit(benchmark::kMillisecond);

Program nestedIfs(int depth) {
  Program p;
  std::string text = "function main() { $r = 0; ";
  for (int i = 0; i < depth; ++i) text += "if ($r >= 0) { $r++; ";
  for (int i = 0; i < depth; ++i) text += "} ";
  text += "}";
  p.script.assign(text.begin(), text.end());
  return p;
}

const Program kNestedIfs1500 = nestedIfs(1500);

void BM_ScriptAlone_NestedIfs1500(benchmark::State& state) { scriptAlone(state, "NestedIfs1500"); }
BENCHMARK(BM_ScriptAlone_NestedIfs1500)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Texts split and read whole ----
// dissect of 4 Mi pieces ("a,a,...") and readFile of a 60 MB text, each timed alone (the
// processor time of the running thread).

void BM_Script_Dissect4Mi(benchmark::State& state) {
  for (auto _ : state) {
    FakeScriptJob job;
    job.runText(u"$s = \"a,\"; $i = 0; while ($i < 22) { $s += $s; $i++; } $s += \"a\";");
    const double t0 = threadSeconds();
    job.runText(u"$d = dissect(3, $s); $n = $d.arrayLength();");
    state.counters["script_s"] = threadSeconds() - t0;
    if (scriptGlobal(job, u"n") != (int64_t(1) << 22) + 1) state.SkipWithError("the pieces were not made");
  }
}
BENCHMARK(BM_Script_Dissect4Mi)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Script_ReadFile60MB(benchmark::State& state) {
  char path[] = "/tmp/script_bench_readXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no file");
    return;
  }
  const std::string line = "twelve words of a line that goes on for a while, and then ends\n";
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += line;
  bool written = true;
  for (int i = 0; i < 60; ++i) written = written && write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
  close(fd);
  for (auto _ : state) {
    FakeScriptJob job;
    job.interpreter.options |= 1;
    const std::string statement = "$txt = readFile(\"" + std::string(path) + "\"); $n = $txt.stringLength();";
    const double t0 = threadSeconds();
    job.runText(std::u16string(statement.begin(), statement.end()));
    state.counters["script_s"] = threadSeconds() - t0;
    if (!written || scriptGlobal(job, u"n") <= 0) state.SkipWithError("the text was not read");
  }
  unlink(path);
}
BENCHMARK(BM_Script_ReadFile60MB)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- One side of one resource row, in a process of its own ----

// What the named side of the named row runs; text is the file the word rows read (and the sparse
// file's row). Empty for an unknown row.
std::function<double()> sideRun(const std::string& side, const std::string& row, const WordText& text) {
  struct Row {
    const char* name;
    const Program* program;
    Check check;
  };
  static const Row rows[] = {
      {"Additions", &kAdditions, {}},
      {"StringAppends", &kStrings, {u"len", 2000000}},
      {"MillionKeys", &kKeys, {}},
      {"Recursion", &kRecursion, {u"calls", 1000000}},
      {"ManyFunctions", &kManyFunctions, {u"n", 249500000}},
      {"ManyFunctions2000", &kManyFunctions2000, {u"n", 399800000}},
      {"ShellSort", &kShellSort, {u"bad", 0}},
      {"NestedArray", &kNestedArray, {u"sum", 999000000}},
      {"JsonRoundTrip", &kJsonRoundTrip, {u"sum", 299995}},
      {"RecordSort", &kRecordSort, {u"bad", 0}},
      {"TextByCharacters", &kTextByCharacters, {u"ok", 200000}},
      {"TextLoopByCharacters", &kTextLoopByCharacters, {u"n", 40000}},
      {"ArrayAsNumber", &kArrayAsNumber, {u"c", 20000}},
      {"Sieve", &kSieve, {u"c", kSievePrimes}},
      {"BreadthFirst", &kBreadthFirst, {u"reached", kBreadthFirstReached}},
      {"ShortTexts", &kShortTexts, {u"len", 6888890}},
      {"NestedIfs1500", &kNestedIfs1500, {u"r", 1500}},
  };
  const bool script = side == "script";
  for (const Row& r : rows) {
    if (row != r.name) continue;
    if (script) return [&r] { return runScript(*r.program, r.check); };
    return [&r] { return runLua(*r.program, r.check); };
  }
  if (row == "WordCount") {
    if (script) return [&text] { return runWordCountScript(text); };
    return [&text] { return runWordCountLua(text); };
  }
  if (row == "TextAssignments") {
    if (script) return [&text] { return runTextAssignmentsScript(text); };
    return [&text] { return runTextAssignmentsLua(text); };
  }
  if (script && row == "ReadFileSparse1GiB") return [&text] { return readFileLength(text.path, text.words); };
  if (script && row == "ReadFilePagemap") return [] { return readFileLength("/proc/self/pagemap", 0); };
  return {};
}

// Maps every page of every file this process maps readably (its code, its libraries' code and
// read-only data), so that the code a side goes on to run is resident before its start is taken.
void mapFilePages() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device;
    unsigned long inode = 0;
    fields >> range >> perms >> offset >> device >> inode;
    const size_t dash = range.find('-');
    if (inode == 0 || perms.empty() || perms[0] != 'r' || dash == std::string::npos) continue;
    ranges.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16), std::stoull(range.substr(dash + 1), nullptr, 16));
  }
  // MADV_POPULATE_READ fills the page table as reads would, and answers with an error, not a
  // signal, for a page past the end of its file.
  for (const auto& [begin, end] : ranges) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
}

// "--side SIDE ROW [FILE WORDS]": runs that side of that row once and ends, after writing its
// resident memory (kB) and its user + system time (s) at the start to kSideReportFd; the exit
// status says whether the side gave the row's result.
int runOneSide(int argc, char** argv) {
  static WordText text;  // the parent's file: never destroyed here, as the process ends by _exit
  if (argc >= 6) {
    text.path = argv[4];
    text.words = std::atoll(argv[5]);
  }
  const std::function<double()> run = sideRun(argv[2], argv[3], text);
  if (!run) _exit(2);
  mapFilePages();
  rusage start{};
  getrusage(RUSAGE_SELF, &start);
  const bool ok = run() >= 0;
  char report[96];
  const int length = std::snprintf(report, sizeof report, "%ld %.6f\n", start.ru_maxrss,
                                   seconds(start.ru_utime) + seconds(start.ru_stime));
  if (write(kSideReportFd, report, static_cast<size_t>(length)) != length) _exit(3);
  _exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--side") == 0) return runOneSide(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
