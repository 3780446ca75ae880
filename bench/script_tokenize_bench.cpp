// Tokenizing long scripts: string literals joined with "+", and a call of many integer literals;
// the time per literal stays the same from the shortest to the longest.
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "script/programstore.h"

// Tokenizes the text once an iteration; the counter is the time per piece (state.range(0) of them).
static void tokenizeEachIteration(benchmark::State& state, const std::u16string& text, const char* counter) {
  const StrStoreW source(text.c_str());
  for (auto _ : state) {
    QZProgramStore program;
    program.tokenize(source, 0);
    benchmark::DoNotOptimize(program.tokenCount);
  }
  state.counters[counter] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void BM_Tokenize_JoinedLiterals(benchmark::State& state) {
  std::u16string text = u"$s = ";
  for (int64_t i = 0; i < state.range(0); ++i) {
    if (i) text += u" + ";
    text += u"\"ab\"";
  }
  text += u";";
  tokenizeEachIteration(state, text, "per_literal");
}
BENCHMARK(BM_Tokenize_JoinedLiterals)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// Tokenizing a call whose arguments are integer literals: the literals are taken into the call's
// integer list one by one, so the time per argument stays the same from 20,000 to 100,000. The
// Lua row beside it loads (compiles, does not run) "local v = {0, 1, ...}" of as many integers.
static void BM_Tokenize_IntegerArguments(benchmark::State& state) {
  std::u16string text = u"$v = getValueInt(";
  for (int64_t i = 0; i < state.range(0); ++i) {
    if (i) text += u", ";
    const std::string n = std::to_string(i);
    text.append(n.begin(), n.end());
  }
  text += u");";
  tokenizeEachIteration(state, text, "per_argument");
}
BENCHMARK(BM_Tokenize_IntegerArguments)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_Tokenize_IntegerArguments_Lua(benchmark::State& state) {
  std::string text = "local v = {";
  for (int64_t i = 0; i < state.range(0); ++i) {
    if (i) text += ", ";
    text += std::to_string(i);
  }
  text += "}";
  lua_State* L = luaL_newstate();
  for (auto _ : state) {
    if (luaL_loadstring(L, text.c_str()) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  lua_close(L);
  state.counters["per_argument"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tokenize_IntegerArguments_Lua)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
