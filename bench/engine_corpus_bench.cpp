// Validating a documentation corpus (Debian's python3.11-doc: 530 HTML pages, 67 MB, many fragment
// links between them) through the engine library, one file after another and with one thread per
// core, beside a bare libtidy loop over the same files (parse, repair and diagnostics with the
// messages discarded, one thread), in one run. Prints the time of each, their ratios and the peak
// memory of each part. The one-thread parts take turns file by file and are compared by processor
// time; the threads by the time on the clock (on a busy machine that ratio stays low).
//
// The pages: every *.html under $ORVANE_BENCH_CORPUS_DIR (for the second corpus, Debian's
// postgresql-doc-15: /usr/share/doc/postgresql-doc-15/html), else under /usr/share/doc/python3.11/html
// (tools/bench.sh installs the package).
#include <benchmark/benchmark.h>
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

#include "bench/engine_bench_support.h"

namespace {

std::vector<std::filesystem::path> corpus() {
  static const std::vector<std::filesystem::path> files = [] {
    const char* dir = std::getenv("ORVANE_BENCH_CORPUS_DIR");
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir ? dir : "/usr/share/doc/python3.11/html", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() == ".html" && it->is_regular_file(ec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

using orvane::bench::BenchEngine;

Bool TIDY_CALL muteMessage(TidyMessage) { return no; }

// What libtidy alone does for one file: read it, parse, repair and run the diagnostics, with every
// report discarded; the options are the engine's.
bool tidyAlone(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TidyDoc doc = tidyCreate();
  TidyBuffer errors;
  tidyBufInit(&errors);
  tidySetMessageCallback(doc, muteMessage);
  tidySetErrorBuffer(doc, &errors);
  tidyOptSetValue(doc, TidyInCharEncoding, "utf8");
  tidyOptSetInt(doc, TidyTabSize, 1);
  tidyOptSetBool(doc, TidyDropEmptyElems, no);
  tidyOptSetBool(doc, TidyShowInfo, no);
  tidyOptSetBool(doc, TidyShowWarnings, yes);
  tidyOptSetInt(doc, TidyShowErrors, 1000);
  tidyOptSetBool(doc, TidyQuiet, yes);
  const bool ok = tidyParseString(doc, bytes.c_str()) >= 0 && tidyCleanAndRepair(doc) >= 0 && tidyRunDiagnostics(doc) >= 0;
  tidyBufFree(&errors);
  tidyRelease(doc);
  return ok;
}

// Resident memory in MB from /proc/self/status: "VmRSS:" now, "VmHWM:" the peak since the last
// reset (reset through clear_refs).
double memoryMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0;
}
void resetPeakMemory() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Processor time of the calling thread: the one-thread parts compare by it, so that other work on
// the machine does not tilt their ratio.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
// Processor time of the whole process (all threads).
double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

template <class F>
double cpuSeconds(F&& f) {
  const double t0 = threadCpuSeconds();
  f();
  return threadCpuSeconds() - t0;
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
  state.counters["bare_to_engine_threads"] = bareWall / parallel;     // goal: at least 4 on 8 cores
  state.counters["engine_1thread_peak_MB"] = memSingle;               // goal: under 100
  state.counters["engine_threads_peak_MB"] = memParallel;
  state.counters["failures"] = static_cast<double>(failures);
  std::printf("engine one thread / bare libtidy: %.2f; bare libtidy / engine with %u threads: %.2f (%.1f cores used); "
              "peak memory: %.0f MB (one thread, engine and libtidy), %.0f MB (engine threads)\n",
              single / bare, threads, bareWall / parallel, parallelCpu / parallel, memSingle, memParallel);
}
BENCHMARK(BM_ValidateCorpus_EngineBesideBareLibtidy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
