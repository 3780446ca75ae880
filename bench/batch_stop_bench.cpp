// How soon a Batch Wizard run ends after Ctrl+C while the engine validates one large page:
// orvane-batch validates a page of about 22 MB (nested blocks and paragraphs, as a generated
// document is), is interrupted a fixed moment into the page's run, and the time from the interrupt
// to the program's exit is measured, beside the time the same page's whole run takes. The goal is
// an exit within 2 s of the interrupt, however long the page's run would have taken.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_server.h"

namespace {

using namespace orvane::bench;
using Clock = std::chrono::steady_clock;

void writeLargePage(const std::filesystem::path& path, size_t bytes) {
  std::ofstream page(path, std::ios::binary);
  page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Large</title></head>\n<body>\n";
  size_t written = 0;
  for (long k = 0; written < bytes; ++k) {
    const std::string block = "<div class=\"c" + std::to_string(k % 50) + "\"><p>Paragraph <b>" + std::to_string(k) +
                              "</b> of a <a href=\"#p" + std::to_string(k) + "\">large</a> page.</p></div>\n";
    page << block;
    written += block.size();
  }
  page << "</body></html>\n";
}

// Starts orvane-batch on the page, its output thrown away; its process id.
pid_t startRun(const std::filesystem::path& page, const std::filesystem::path& report) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::FILE* out = std::freopen("/dev/null", "w", stdout);
    if (!out) ::_exit(99);
    ::dup2(::fileno(stdout), 2);
    ::execl(ORVANE_BATCH, ORVANE_BATCH, "--report", report.c_str(), page.c_str(), static_cast<char*>(nullptr));
    ::_exit(98);
  }
  return child;
}

void BM_CtrlCDuringALargePage(benchmark::State& state) {
  Scratch scratch("stopbench");
  setenv("XDG_CONFIG_HOME", (scratch.dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.dir / "state").c_str(), 1);
  const std::filesystem::path page = scratch.dir / "large.html";
  writeLargePage(page, 22'700'000);
  std::filesystem::create_directories(scratch.dir / "out");
  const std::filesystem::path report = scratch.dir / "out" / "site.html";
  const auto interruptAfter = std::chrono::milliseconds(state.range(0));
  double exitSeconds = 0, wholeSeconds = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    // The whole run, for comparison.
    int status = 0;
    const auto start = Clock::now();
    pid_t child = startRun(page, report);
    ::waitpid(child, &status, 0);
    wholeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    // Interrupted a moment into the run.
    child = startRun(page, report);
    std::this_thread::sleep_for(interruptAfter);
    const auto interrupted = Clock::now();
    ::kill(child, SIGINT);
    ::waitpid(child, &status, 0);
    exitSeconds += std::chrono::duration<double>(Clock::now() - interrupted).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) ++failures;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["interrupt_after_s"] = static_cast<double>(state.range(0)) / 1000.0;
  state.counters["exit_after_ctrl_c_s"] = exitSeconds / n;  // goal: under 2 s
  state.counters["whole_run_s"] = wholeSeconds / n;
  state.counters["failures"] = static_cast<double>(failures);
  std::printf("Ctrl+C %.1f s into a 22.7 MB page: exit %.2f s later (the whole run %.2f s)\n",
              static_cast<double>(state.range(0)) / 1000.0, exitSeconds / n, wholeSeconds / n);
}
BENCHMARK(BM_CtrlCDuringALargePage)->Arg(1000)->Arg(2300)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
