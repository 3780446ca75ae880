// Validating a folder of real HTML pages through the engine library (loaded by absolute path and
// bound by name, as the editor does) beside the HTML Tidy command line ("tidy -e -q") on the same
// files, in one run: files per second of each and their ratio.
//
// The pages: every *.html / *.htm under $ORVANE_BENCH_HTML_DIR, else under /usr/share/doc (Debian's
// HTML documentation), at most 400 files, in a fixed order.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/engine_bench_support.h"

extern char** environ;

namespace {

std::vector<std::filesystem::path> pages() {
  static const std::vector<std::filesystem::path> files = [] {
    const char* dir = std::getenv("ORVANE_BENCH_HTML_DIR");
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir ? dir : "/usr/share/doc",
                                                                 std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string ext = it->path().extension().string();
      if ((ext == ".html" || ext == ".htm") && it->is_regular_file(ec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    if (out.size() > 400) out.resize(400);
    return out;
  }();
  return files;
}

using orvane::bench::BenchEngine;

bool runTidy(const std::filesystem::path& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string path = file.string();
  char* argv[] = {const_cast<char*>("tidy"), const_cast<char*>("-e"), const_cast<char*>("-q"), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "tidy", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 2;  // 1 warnings, 2 errors: both are answers
}

using Clock = std::chrono::steady_clock;

void BM_ValidateFolder_EngineBesideTidyCli(benchmark::State& state) {
  const auto files = pages();
  const BenchEngine* e = orvane::bench::benchEngine();
  if (files.empty() || !e) {
    state.SkipWithError(files.empty() ? "no HTML pages found" : "the engine library cannot be loaded");
    return;
  }
  double engineSeconds = 0, tidySeconds = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const auto& f : files) failures += !e->validate(f);
    auto t1 = Clock::now();
    for (const auto& f : files) failures += !runTidy(f);
    auto t2 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    tidySeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(files.size()) * static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["engine_files_per_s"] = n / engineSeconds;
  state.counters["tidy_cli_files_per_s"] = n / tidySeconds;
  state.counters["engine_to_tidy_ratio"] = (n / engineSeconds) / (n / tidySeconds);
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_ValidateFolder_EngineBesideTidyCli)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
