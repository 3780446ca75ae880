// Validating the 530 HTML pages of Debian's python3.11-doc as 530 file targets of one Batch Wizard
// job through orvane-batch (Validate, no link check, its report written), beside the same files
// through "tidy -e -q" once per file, through the Nu HTML checker in its batch mode (npm's
// vnu-jar on Debian's Java, all files in one run), through the engine alone on one thread and
// through a bare libtidy loop, in one run. Prints each one's time on the clock, files per second,
// the peak memory of orvane-batch, and the ratios the goals are set on: the Nu checker at least 5
// times slower, orvane-batch within 1.15 of the engine alone (itself 1.5 to 1.8 times the bare
// loop), and orvane-batch under 100 MiB.
//
// The peers are installed by tools/bench.sh: tidy and Java from Debian, vnu-jar into
// $XDG_CACHE_HOME/orvane/vnu (the same place tools/engine-vs-nu.py uses).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "bench/corpus_bench_support.h"
#include "bench/engine_bench_support.h"

namespace {

using namespace orvane::bench;

std::filesystem::path vnuJar() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path root =
      cache && *cache ? std::filesystem::path(cache) : std::filesystem::path(home ? home : "/tmp") / ".cache";
  return root / "orvane" / "vnu" / "node_modules" / "vnu-jar" / "build" / "dist" / "vnu.jar";
}

void BM_BatchValidateCorpus_BesideTidyNuAndTheEngine(benchmark::State& state) {
  const auto files = corpus();
  BenchEngine* engine = benchEngine();
  if (files.empty() || !engine) {
    state.SkipWithError(files.empty() ? "no corpus (install python3.11-doc)" : "the engine library cannot be loaded");
    return;
  }
  Scratch scratch("batchbench");
  // The runner's settings and report stay in the scratch folder.
  setenv("XDG_CONFIG_HOME", (scratch.dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.dir / "state").c_str(), 1);
  std::vector<std::string> batch{ORVANE_BATCH, "--link-check", "off", "--verbosity", "minimum",
                                 "--target-limit", "100000", "--report", (scratch.dir / "report.html").string()};
  std::vector<std::string> nu{"java", "-jar", vnuJar().string(), "--errors-only", "--format", "text"};
  for (const auto& f : files) {
    batch.push_back(f.string());
    nu.push_back(f.string());
  }
  const bool haveNu = std::filesystem::exists(vnuJar());
  double batchWall = 0, tidyWall = 0, nuWall = 0, engineWall = 0, bareWall = 0, batchPeak = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    const ProgramRun run = runProgram(batch);
    failures += run.status != 0;
    batchWall += run.seconds;
    batchPeak = std::max(batchPeak, run.peakMb);
    tidyWall += seconds([&] {
      for (const auto& f : files) failures += runProgram({"tidy", "-e", "-q", f.string()}).status < 0;
    });
    if (haveNu) {
      const ProgramRun checked = runProgram(nu);
      failures += checked.status < 0;
      nuWall += checked.seconds;
    }
    engine->reset();
    engineWall += seconds([&] {
      for (const auto& f : files) failures += !engine->validate(f);
    });
    bareWall += seconds([&] {
      for (const auto& f : files) failures += !tidyAlone(f);
    });
  }
  const double n = static_cast<double>(state.iterations());
  const double count = static_cast<double>(files.size());
  state.counters["files"] = count;
  state.counters["orvane_batch_s"] = batchWall / n;
  state.counters["orvane_batch_files_per_s"] = count * n / batchWall;
  state.counters["orvane_batch_peak_MB"] = batchPeak;  // goal: under 100 MiB
  state.counters["tidy_loop_s"] = tidyWall / n;
  state.counters["engine_alone_s"] = engineWall / n;
  state.counters["bare_libtidy_s"] = bareWall / n;
  state.counters["orvane_batch_to_engine"] = batchWall / engineWall;  // goal: at most 1.15
  state.counters["engine_to_bare_libtidy"] = engineWall / bareWall;   // measured at 1.5 to 1.8
  state.counters["tidy_loop_to_orvane_batch"] = tidyWall / batchWall;
  if (haveNu) {
    state.counters["nu_s"] = nuWall / n;
    state.counters["nu_to_orvane_batch"] = nuWall / batchWall;  // goal: at least 5
  }
  state.counters["failures"] = static_cast<double>(failures);
  std::printf("orvane-batch %.2f s (%.0f files/s, peak %.0f MB); engine alone %.2f s; bare libtidy %.2f s; "
              "tidy per file %.2f s; Nu checker %s\n",
              batchWall / n, count * n / batchWall, batchPeak, engineWall / n, bareWall / n, tidyWall / n,
              haveNu ? (std::to_string(nuWall / n) + " s").c_str() : "not installed (run tools/bench.sh)");
}
BENCHMARK(BM_BatchValidateCorpus_BesideTidyNuAndTheEngine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
