// Validating the 530 HTML pages of Debian's python3.11-doc as 530 file targets of one Batch Wizard
// job through orvane-batch (Validate, no link check, its report written), beside the same files
// through "tidy -e -q" once per file, through the Nu HTML checker in its batch mode (npm's
// vnu-jar on Debian's Java, all files in one run), through the engine alone on one thread and
// through a bare libtidy loop, in one run. Prints each one's time on the clock, files per second,
// the peak memory of orvane-batch, and the ratios the goals are set on: the Nu checker at least 5
// times slower, orvane-batch within 1.15 of the engine alone (itself 1.5 to 1.8 times the bare
// loop), and orvane-batch under 100 MiB. Also a spell check of a page written on one long line,
// and the time orvane-batch takes to end after Ctrl+C.
//
// The peers are installed by tools/bench.sh: tidy and Java from Debian, vnu-jar into
// $XDG_CACHE_HOME/orvane/vnu (the same place tools/engine-vs-nu.py uses).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// One run of orvane-batch with its output thrown away, interrupted with SIGINT after interruptAfter
// seconds when that is above 0: its time on the clock, its processor time, the time from the
// interrupt to its end and its exit status.
struct TimedRun {
  double wall = 0, cpu = 0, afterInterrupt = 0;
  int status = -1;
};
TimedRun runTimed(const std::vector<std::string>& args, double interruptAfter) {
  TimedRun run;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  auto interrupted = t0;
  if (interruptAfter > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(interruptAfter));
    interrupted = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto t1 = std::chrono::steady_clock::now();
  run.wall = std::chrono::duration<double>(t1 - t0).count();
  if (interruptAfter > 0) run.afterInterrupt = std::chrono::duration<double>(t1 - interrupted).count();
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A spell check of a page written on one line of 1.1 million characters (as a search index is),
// with a misspelt word of its own in every twentieth, through orvane-batch; then the same over a folder of
// eight such pages, interrupted with Ctrl+C three seconds in, and the time from it to the end.
void BM_BatchSpellCheckOfALongLine_AndCtrlC(benchmark::State& state) {
  if (!benchEngine()) {
    state.SkipWithError("the engine library cannot be loaded");
    return;
  }
  Scratch scratch("spellbench");
  setenv("XDG_CONFIG_HOME", (scratch.dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.dir / "state").c_str(), 1);
  // Each misspelling a word of its own (letters only: the checker passes over words with digits).
  std::string line;
  for (int i = 0; line.size() < 1100000; ++i) {
    if (i % 20 != 0) {
      line += "the cat sat on a mat ";
      continue;
    }
    line += "qwxzvb";
    for (int k = i / 20, n = 0; n < 4; ++n, k /= 26) line += char('a' + k % 26);
    line += ' ';
  }
  const std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Index</title>"
                           "</head>\n<body><p>" + line + "</p></body></html>\n";
  std::filesystem::create_directories(scratch.dir / "one");
  std::filesystem::create_directories(scratch.dir / "eight");
  {
    std::FILE* f = std::fopen((scratch.dir / "one" / "index.html").c_str(), "wb");
    if (f) std::fwrite(page.data(), 1, page.size(), f), std::fclose(f);
    for (int i = 0; i < 8; ++i) std::filesystem::copy_file(scratch.dir / "one" / "index.html",
                                                           scratch.dir / "eight" / ("p" + std::to_string(i) + ".html"));
  }
  auto arguments = [&](const char* folder) {
    return std::vector<std::string>{ORVANE_BATCH, "--tool", "8", "--report", (scratch.dir / "report.html").string(),
                                    (scratch.dir / folder).string()};
  };
  TimedRun one, stopped;
  for (auto _ : state) {
    one = runTimed(arguments("one"), 0);
    stopped = runTimed(arguments("eight"), 3.0);
  }
  state.counters["line_chars"] = static_cast<double>(line.size());
  state.counters["spell_check_s"] = one.wall;
  state.counters["spell_check_cpu_s"] = one.cpu;
  state.counters["spell_check_status"] = one.status;
  state.counters["ctrl_c_to_exit_s"] = stopped.afterInterrupt;  // goal: within 2 s
  state.counters["ctrl_c_status"] = stopped.status;             // 1: stopped
  std::printf("spell check of one %zu-character line: %.2f s (%.2f s of processor time, status %d); Ctrl+C to exit "
              "%.2f s (status %d)\n",
              line.size(), one.wall, one.cpu, one.status, stopped.afterInterrupt, stopped.status);
}
BENCHMARK(BM_BatchSpellCheckOfALongLine_AndCtrlC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
