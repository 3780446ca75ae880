// regexMatch on long texts: an ordinary pattern whose match comes after millions of characters
// (it must be found), the patterns that backtrack without end on 1 MB, and a repeat whose every
// start scans a long run (each must stop or get its answer within a second). The work budget grows with the
// text; these rows show what that costs. Further rows: a long word before the match of an ordinary
// pattern, a lookaround inside a repeat, and a hostile pattern whose real match comes later; each
// labelled with the answer it got.
#include <benchmark/benchmark.h>

#include <string>

#include "core/strsearch.h"
#include "core/strstorew.h"

namespace {

const char* outcomeName(RegexOutcome outcome) {
  switch (outcome) {
    case RegexOutcome::matched:
      return "matched";
    case RegexOutcome::noMatch:
      return "no match";
    case RegexOutcome::badPattern:
      return "bad pattern";
    case RegexOutcome::limitReached:
      return "stopped at the limit";
    case RegexOutcome::deferred:
      return "deferred";
  }
  return "";
}

// Words and spaces, then the address: the match comes after about `length` characters.
StrStoreW wordsThenAddress(size_t length) {
  std::u16string text;
  text.reserve(length + 32);
  static const char16_t* const words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, ", u"consectetur "};
  for (size_t k = 0; text.size() < length; ++k) text += words[k % 6];
  text += u"mail someone@example.com now";
  return StrStoreW(text);
}

void BM_Regex_OrdinaryPatternLateMatch(benchmark::State& state) {
  const StrStoreW text = wordsThenAddress(static_cast<size_t>(state.range(0)));
  const StrStoreW pattern(u"(\\w+)@example\\.com");
  RegexOutcome outcome = RegexOutcome::noMatch;
  for (auto _ : state) benchmark::DoNotOptimize(regexMatch(text, pattern, nullptr, &outcome));
  if (outcome != RegexOutcome::matched) state.SkipWithError("the match was not found");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Regex_OrdinaryPatternLateMatch)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_Regex_CatastrophicStops(benchmark::State& state) {
  static const char16_t* const patterns[] = {u"(a+)+$", u"(a|aa)+b", u"^(\\w+\\s?)*$", u"(.*a){12}x"};
  const char16_t* pattern = patterns[state.range(0)];
  const std::string label(pattern, pattern + std::char_traits<char16_t>::length(pattern));
  // A run of "a" and then what spoils the match: the character each pattern requires is there
  // (so the search is really made), but after a "!".
  std::u16string body(1 << 20, u'a');
  body += state.range(0) == 1 ? u"!b" : state.range(0) == 3 ? u"!x" : u"!";
  const StrStoreW text(body);
  const StrStoreW compiled(pattern);
  RegexOutcome outcome = RegexOutcome::matched;
  for (auto _ : state) benchmark::DoNotOptimize(regexMatch(text, compiled, nullptr, &outcome));
  if (outcome == RegexOutcome::matched) state.SkipWithError("matched");
  state.SetLabel(label + ": " + outcomeName(outcome));
}
BENCHMARK(BM_Regex_CatastrophicStops)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// "a+b" over a run of "a" ended by "cb": by backtracking each start scans the whole run in one
// step of the work budget, so only the time limit stops it; the one-pass search answers "no match".
// "(?=a)a+b" must backtrack, and stops on the clock.
void BM_Regex_LongRun(benchmark::State& state) {
  const StrStoreW text(std::u16string(static_cast<size_t>(state.range(0)), u'a') + u"cb");
  const StrStoreW pattern(state.range(1) ? u"(?=a)a+b" : u"a+b");
  RegexOutcome outcome = RegexOutcome::matched;
  for (auto _ : state) benchmark::DoNotOptimize(regexMatch(text, pattern, nullptr, &outcome));
  state.SetLabel(outcomeName(outcome));
}
BENCHMARK(BM_Regex_LongRun)
    ->Args({300000, 0})
    ->Args({1 << 20, 0})
    ->Args({300000, 1})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// "[a-z]+\d" over a word of n letters and then " x9": every start inside the word reads the rest of it.
void BM_Regex_LongWordBeforeMatch(benchmark::State& state) {
  const StrStoreW text(std::u16string(static_cast<size_t>(state.range(0)), u'w') + u" x9");
  const StrStoreW pattern(u"[a-z]+\\d");
  RegexOutcome outcome = RegexOutcome::noMatch;
  for (auto _ : state) benchmark::DoNotOptimize(regexMatch(text, pattern, nullptr, &outcome));
  state.SetLabel(outcomeName(outcome));
}
BENCHMARK(BM_Regex_LongWordBeforeMatch)
    ->Arg(16000)
    ->Arg(16384)
    ->Arg(17000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A lookahead inside a repeat: the work inside the lookahead is not counted by PCRE2's match limit.
void BM_Regex_LookaroundInRepeat(benchmark::State& state) {
  const StrStoreW text(std::u16string(static_cast<size_t>(state.range(0)), u'a') + u"z");
  const StrStoreW pattern(u"(?:aa(?=[a-z]*z))+\\d");
  RegexOutcome outcome = RegexOutcome::noMatch;
  for (auto _ : state) benchmark::DoNotOptimize(regexMatch(text, pattern, nullptr, &outcome));
  state.SetLabel(outcomeName(outcome));
}
BENCHMARK(BM_Regex_LookaroundInRepeat)->Arg(8000)->Arg(17000)->Unit(benchmark::kMillisecond)->Iterations(1);

// "(a+)+b" over lines of "a" each spoilt by a "!", and then a line "ab" that matches.
void BM_Regex_HostileThenRealMatch(benchmark::State& state) {
  std::u16string body;
  while (body.size() < static_cast<size_t>(state.range(0))) body += u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!\n";
  body += u"ab\n";
  const StrStoreW text(body);
  const StrStoreW pattern(u"(a+)+b");
  RegexOutcome outcome = RegexOutcome::noMatch;
  for (auto _ : state) benchmark::DoNotOptimize(regexMatch(text, pattern, nullptr, &outcome));
  state.SetLabel(outcomeName(outcome));
}
BENCHMARK(BM_Regex_HostileThenRealMatch)->Arg(40000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

// A Find of "gamma\d" in a text of 16 M units whose first match is at offset 11, as the editor's
// Find runs it (a search from the start with a budget of its own), and a Find Next from after the
// match with the same budget (the next match is a line further on).
void BM_Regex_EarlyMatchInALongText(benchmark::State& state) {
  std::u16string body = u"alpha beta gamma1 delta\n";
  while (body.size() < (size_t(16) << 20)) body += u"epsilon zeta eta theta gamma2 iota kappa lambda mu nu\n";
  const RegexOptions options = regexMultiLine | regexValidSubjects;
  RegexPattern pattern(StrStoreW(u"gamma\\d"), options);
  RegexOutcome first = RegexOutcome::noMatch, next = RegexOutcome::noMatch;
  for (auto _ : state) {
    RegexBudget budget(body.size());
    first = pattern.match(body.data(), body.size(), state.range(0) ? 18 : 0, regexNotEmpty, budget);
    if (state.range(0)) continue;
    size_t begin = 0, end = 0;
    pattern.group(0, &begin, &end);
    next = pattern.match(body.data(), body.size(), end, regexNotEmpty, budget);
  }
  if (first != RegexOutcome::matched || (!state.range(0) && next != RegexOutcome::matched))
    state.SkipWithError("a match was not found");
  state.SetLabel(state.range(0) ? "from after the first match" : "from the start, then the next");
}
BENCHMARK(BM_Regex_EarlyMatchInALongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
