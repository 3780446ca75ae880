// Validating a documentation corpus (Debian's python3.11-doc: 530 HTML pages, 67 MB, many fragment
// links between them) through the engine library, one file after another and with one thread per
// core, beside a bare libtidy loop over the same files (parse, repair and diagnostics with the
// messages discarded, one thread), in one run. Prints the time of each, their ratios and the peak
// memory of each part. The one-thread parts take turns file by file and are compared by processor
// time; the threads by the time on the clock (on a busy machine that ratio stays low). The engine is
// set up and asked as the editor sets it up and asks it (engine_bench_support.h). A driver outside
// runs the engine over every file and then libtidy over every file: the same two loops, one after the
// other and each timed whole by the processor time of the process, are reported beside the turns
// (taken in turns, the two parts see the same machine; in loops, each part sees its own moment). A
// driver's process also loads the engine, with its libraries (QtCore and its own, some
// twenty, which the editor holds already) and sets up its configuration: that cost, which the editor
// never pays per validation, is timed in a child process and reported apart. Last, what a driver
// outside measures, measured the same way: engine_corpus_driver run as three processes (the engine's
// loop, the bare libtidy loop, and the libtidy loop that reads each file whole as the editor reads a
// document) in turns, each pinned to the same one processor and the order reversed every other round,
// ten rounds, compared by each process's processor time, with the machine's load beside them.
//
// The pages: every *.html under $ORVANE_BENCH_CORPUS_DIR (for the second corpus, Debian's
// postgresql-doc-15: /usr/share/doc/postgresql-doc-15/html), or the one page it names (such as
// /usr/share/doc/python3.11/html/genindex-all.html, whose links reach 421 files of its folder), else
// every *.html under /usr/share/doc/python3.11/html (tools/bench.sh installs the package).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

#include "bench/corpus_bench_support.h"
#include "bench/engine_bench_support.h"

namespace {

using orvane::bench::BenchEngine;
using namespace orvane::bench;

// This program started again with ORVANE_BENCH_ENGINE_LOAD_ONLY set loads the engine library, sets up
// the configuration handle as the editor does, and ends, before anything else runs.
[[maybe_unused]] const bool kLoadOnly = [] {
  if (std::getenv("ORVANE_BENCH_ENGINE_LOAD_ONLY")) {
    BenchEngine loaded;
    _exit(loaded.load() ? 0 : 1);
  }
  return false;
}();

// Runs a program to its end with its output discarded; answers its processor time (user and system),
// negative when it could not run or failed.
double childCpuSeconds(const char* program, std::vector<std::string> args, bool loadOnly = false, int cpu = -1) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    if (loadOnly) setenv("ORVANE_BENCH_ENGINE_LOAD_ONLY", "1", 1);
    if (FILE* null = std::freopen("/dev/null", "w", stdout); !null) _exit(2);
    execv(program, argv.data());
    _exit(2);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor time of a process that only loads the engine and sets up its configuration.
double engineLoadCpuSeconds() { return childCpuSeconds("/proc/self/exe", {}, true); }

// What a driver outside measures (engine_corpus_driver): one process validating every page through the
// engine library loaded by its path, beside one running the bare libtidy loop and one running the
// libtidy loop that reads each file whole, each timed whole by its processor time; they take turns,
// `rounds` rounds, all pinned to the last processor this program may use, the order reversed every
// other round. The ratios are the medians (and ranges) of the rounds' ratios (each round sees the
// machine at one moment); negative when a run failed. The load is the one-minute load average before
// the first and after the last round.
struct DriverFigures {
  double engine = -1, bare = -1, whole = -1, ratio = -1, wholeRatio = -1;
  double ratioLow = -1, ratioHigh = -1, wholeLow = -1, wholeHigh = -1;
  double loadBefore = -1, loadAfter = -1;
  int cpu = -1;
};
DriverFigures driverRuns(int rounds) {
  const std::string dir = corpusDir().string();
  cpu_set_t allowed;
  int cpu = -1;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) cpu = c;
  DriverFigures out;
  out.cpu = cpu;
  double load[1] = {-1};
  if (getloadavg(load, 1) == 1) out.loadBefore = load[0];
  std::vector<double> engine, bare, whole, ratio, wholeRatio;
  for (int r = 0; r < rounds; ++r) {
    double e = -1, b = -1, w = -1;
    const auto runEngine = [&] { e = childCpuSeconds(QEL_BENCH_DRIVER, {"engine", QEL_BENCH_LIBRARY, dir}, false, cpu); };
    const auto runBare = [&] { b = childCpuSeconds(QEL_BENCH_DRIVER, {"libtidy", dir}, false, cpu); };
    const auto runWhole = [&] { w = childCpuSeconds(QEL_BENCH_DRIVER, {"libtidy-whole", dir}, false, cpu); };
    if (r % 2 == 0) {
      runEngine();
      runBare();
      runWhole();
    } else {
      runWhole();
      runBare();
      runEngine();
    }
    if (e < 0 || b <= 0 || w <= 0) return out;
    engine.push_back(e);
    bare.push_back(b);
    whole.push_back(w);
    ratio.push_back(e / b);
    wholeRatio.push_back(e / w);
  }
  if (getloadavg(load, 1) == 1) out.loadAfter = load[0];
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  out.engine = median(engine);
  out.bare = median(bare);
  out.whole = median(whole);
  out.ratio = median(ratio);
  out.wholeRatio = median(wholeRatio);
  out.ratioLow = *std::min_element(ratio.begin(), ratio.end());
  out.ratioHigh = *std::max_element(ratio.begin(), ratio.end());
  out.wholeLow = *std::min_element(wholeRatio.begin(), wholeRatio.end());
  out.wholeHigh = *std::max_element(wholeRatio.begin(), wholeRatio.end());
  return out;
}

void BM_ValidateCorpus_EngineBesideBareLibtidy(benchmark::State& state) {
  const auto files = corpus();
  BenchEngine* e = orvane::bench::benchEngine();
  if (files.empty() || !e) {
    state.SkipWithError(files.empty() ? "no corpus (install python3.11-doc)" : "the engine library cannot be loaded");
    return;
  }
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  double parallelCpu = 0;
  double single = 0, parallel = 0, bare = 0, bareWall = 0, memSingle = 0, memParallel = 0;
  double engineLoop = 0, bareLoop = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    // One thread: each file through the engine and then through libtidy alone, so that both see the
    // machine as it is at that moment.
    e->reset();
    double base = memoryMb("VmRSS:");
    resetPeakMemory();
    for (const auto& f : files) {
      single += cpuSeconds([&] { failures += !e->validate(f); });
      bareWall += seconds([&] { bare += cpuSeconds([&] { failures += !tidyAlone(f); }); });
    }
    memSingle = std::max(memSingle, memoryMb("VmHWM:") - base);

    // The two loops one after the other, each from a fresh engine's start as a driver's run would be.
    e->reset();
    double before = processCpuSeconds();
    for (const auto& f : files) failures += !e->validate(f);
    engineLoop += processCpuSeconds() - before;
    before = processCpuSeconds();
    for (const auto& f : files) failures += !tidyAlone(f);
    bareLoop += processCpuSeconds() - before;

    e->reset();
    base = memoryMb("VmRSS:");
    resetPeakMemory();
    const double cpuBefore = processCpuSeconds();
    parallel += seconds([&] {
      std::atomic<size_t> next{0};
      std::atomic<int64_t> failed{0};
      std::vector<std::thread> pool;
      for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
          for (size_t i; (i = next.fetch_add(1)) < files.size();) failed += !e->validate(files[i]);
        });
      for (auto& t : pool) t.join();
      failures += failed.load();
    });
    parallelCpu += processCpuSeconds() - cpuBefore;
    memParallel = std::max(memParallel, memoryMb("VmHWM:") - base);
  }
  const double load = engineLoadCpuSeconds();
  const DriverFigures outside = driverRuns(10);
  const double n = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["threads"] = threads;
  state.counters["engine_1thread_cpu_s"] = single / n;
  state.counters["engine_threads_wall_s"] = parallel / n;
  // Processor time over time on the clock: the cores the threads really had.
  state.counters["engine_threads_cores_used"] = parallelCpu / parallel;
  state.counters["bare_libtidy_cpu_s"] = bare / n;
  state.counters["bare_libtidy_wall_s"] = bareWall / n;
  state.counters["engine_1thread_to_bare"] = single / bare;           // goal: at most 1.3
  state.counters["engine_loop_cpu_s"] = engineLoop / n;
  state.counters["bare_libtidy_loop_cpu_s"] = bareLoop / n;
  state.counters["engine_loop_to_bare_loop"] = engineLoop / bareLoop;
  state.counters["engine_load_cpu_s"] = load;  // a driver's process pays it once; the editor does not
  state.counters["driver_engine_cpu_s"] = outside.engine;
  state.counters["driver_bare_libtidy_cpu_s"] = outside.bare;
  state.counters["driver_engine_to_bare"] = outside.ratio;
  state.counters["driver_whole_read_libtidy_cpu_s"] = outside.whole;
  state.counters["driver_engine_to_whole_read"] = outside.wholeRatio;  // goal: at most 1.0
  state.counters["driver_load_before"] = outside.loadBefore;
  state.counters["driver_load_after"] = outside.loadAfter;
  state.counters["bare_to_engine_threads"] = bareWall / parallel;     // goal: at least 4 on 8 cores
  state.counters["engine_1thread_peak_MB"] = memSingle;               // goal: under 100
  state.counters["engine_threads_peak_MB"] = memParallel;
  state.counters["failures"] = static_cast<double>(failures);
  std::printf("engine one thread / bare libtidy: %.2f (%.2f s / %.2f s in turns; %.2f in loops, %.2f s / %.2f s; "
              "loading the engine in a process of its own: %.2f s); "
              "bare libtidy / engine with %u threads: %.2f (%.1f cores used); "
              "peak memory: %.0f MB (one thread, engine and libtidy), %.0f MB (engine threads)\n"
              "driver processes pinned to processor %d, by processor time over 10 rounds in turns: engine / bare libtidy %.3f "
              "(%.3f-%.3f; %.2f s / %.2f s), engine / libtidy reading whole files %.3f (%.3f-%.3f; %.2f s); load %.1f before, %.1f after\n",
              single / bare, single / n, bare / n, engineLoop / bareLoop, engineLoop / n, bareLoop / n, load, threads,
              bareWall / parallel, parallelCpu / parallel, memSingle, memParallel, outside.cpu, outside.ratio, outside.ratioLow,
              outside.ratioHigh, outside.engine, outside.bare, outside.wholeRatio, outside.wholeLow, outside.wholeHigh, outside.whole,
              outside.loadBefore, outside.loadAfter);
}
BENCHMARK(BM_ValidateCorpus_EngineBesideBareLibtidy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
