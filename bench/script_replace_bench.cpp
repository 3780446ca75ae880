// replaceRegEx beside replaceStringCase over a text in which every character is a match: at 256K
// characters that is 262,144 matches. The time per character stays the same from 64K to 256K
// (a search per match does not check the rest of the text again), for a text with a lone
// surrogate near its end too.
#include <benchmark/benchmark.h>

#include <string>

#include "script/regexreplace.h"

namespace {

std::u16string everyCharacterMatches(int64_t n, bool loneSurrogate) {
  std::u16string text(static_cast<size_t>(n), u'a');
  if (loneSurrogate) text[text.size() - 2] = char16_t(0xD800);
  return text;
}

void perCharacter(benchmark::State& state) {
  state.counters["per_char"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_ReplaceStringCase_EveryCharacter(benchmark::State& state) {
  const std::u16string text = everyCharacterMatches(state.range(0), false);
  for (auto _ : state) {
    StrStoreW t(text);
    t.replaceAllEx(u"a", u"b", true, 0);
    benchmark::DoNotOptimize(t.length);
  }
  perCharacter(state);
}

void BM_ReplaceRegEx_EveryCharacter(benchmark::State& state) {
  const std::u16string text = everyCharacterMatches(state.range(0), state.range(1) != 0);
  const StrStoreW pattern(std::u16string(u"a")), with(std::u16string(u"b"));
  for (auto _ : state) {
    StrStoreW t(text);
    replaceRegExRP(t, pattern, with, 0);
    benchmark::DoNotOptimize(t.length);
  }
  perCharacter(state);
}

}  // namespace

BENCHMARK(BM_ReplaceStringCase_EveryCharacter)->Arg(64 << 10)->Arg(128 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceRegEx_EveryCharacter)
    ->Args({64 << 10, 0})
    ->Args({128 << 10, 0})
    ->Args({256 << 10, 0})
    ->Args({256 << 10, 1})
    ->Unit(benchmark::kMillisecond);
