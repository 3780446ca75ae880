// Building a long text piece by piece (reports, messages, pages): StrStoreW beside std::u16string.
#include <benchmark/benchmark.h>

#include <string>

#include "core/strstorew.h"

static void BM_StrStoreW_Append(benchmark::State& state) {
  for (auto _ : state) {
    StrStoreW s;
    for (int i = 0; i < state.range(0); ++i) s.append(u"<td class=\"x\">cell</td>");
    benchmark::DoNotOptimize(s.buffer);
  }
}
BENCHMARK(BM_StrStoreW_Append)->Arg(1000)->Arg(100000);

static void BM_U16String_Append(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (int i = 0; i < state.range(0); ++i) s.append(u"<td class=\"x\">cell</td>");
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_U16String_Append)->Arg(1000)->Arg(100000);
