// Tokenizing a script whose string literals are joined with "+": the time per literal stays the
// same from 10,000 to 100,000 literals.
#include <benchmark/benchmark.h>

#include <string>

#include "script/programstore.h"

static void BM_Tokenize_JoinedLiterals(benchmark::State& state) {
  std::u16string text = u"$s = ";
  for (int64_t i = 0; i < state.range(0); ++i) {
    if (i) text += u" + ";
    text += u"\"ab\"";
  }
  text += u";";
  const StrStoreW source(text.c_str());
  for (auto _ : state) {
    QZProgramStore program;
    program.tokenize(source, 0);
    benchmark::DoNotOptimize(program.tokenCount);
  }
  state.counters["per_literal"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tokenize_JoinedLiterals)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
