// Shared by the benchmarks that run Qt widgets and compare our time with a peer's in one run: the
// offscreen application, and the side-by-side run that prints the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

namespace orvane::bench {

// Creates the application once (offscreen unless QT_QPA_PLATFORM says otherwise); afterStart runs
// once, right after.
inline void ensureBenchApplication(void (*afterStart)() = nullptr) {
  static int argc = 1;
  static char name[] = "orvane-bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [afterStart] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new QApplication(argc, argv);
    if (afterStart) afterStart();
    return made;
  }();
  (void)app;
}

// Runs ours and theirs (each returning its seconds) in every iteration, sets the counters
// "<oursName>_ms", "<theirsName>_ms" and "ratio", and prints "<title>: ratio (ours ms / theirs ms)".
template <class Ours, class Theirs>
void runVersus(benchmark::State& state, const char* oursName, const char* theirsName, const char* title, Ours ours,
               Theirs theirs) {
  double oursTotal = 0, theirsTotal = 0;
  for (auto _ : state) {
    oursTotal += ours();
    theirsTotal += theirs();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string(oursName) + "_ms"] = oursTotal / n * 1000.0;
  state.counters[std::string(theirsName) + "_ms"] = theirsTotal / n * 1000.0;
  const double ratio = theirsTotal > 0 ? oursTotal / theirsTotal : 0;
  state.counters["ratio"] = ratio;
  std::printf("%s: %.2f (%.1f ms / %.1f ms)\n", title, ratio, oursTotal / n * 1000.0, theirsTotal / n * 1000.0);
}

}  // namespace orvane::bench
