// The report of a Batch Wizard run over one page with many links to missing files: orvane-batch
// validates the page with the link check on and writes its report, whose link-check table and
// Master Link Report list every dead link. Timed for 10,000, 30,000 and 100,000 dead links: the
// report's own time as the run's log gives it ("Report created in"), the whole run on the clock,
// and the size of the Master Link Report's file. The goal is 100,000 dead links reported in under
// 5 s, the time growing with the number of links, not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "bench/bench_server.h"
#include "bench/corpus_bench_support.h"

namespace {

using namespace orvane::bench;

// A page whose every link names a file that does not exist.
void writeDeadLinkPage(const std::filesystem::path& path, int64_t links) {
  std::ofstream page(path, std::ios::binary);
  page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Dead links</title></head>\n<body>\n";
  for (int64_t k = 0; k < links; ++k) page << "<p><a href=\"missing/page" << k << ".html\">" << k << "</a></p>\n";
  page << "</body></html>\n";
}

// Runs a command line through the shell; its output, or empty when it could not be started.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

void BM_MasterLinkReport_DeadLinks(benchmark::State& state) {
  const int64_t links = state.range(0);
  Scratch scratch("mlrbench");
  setenv("XDG_CONFIG_HOME", (scratch.dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.dir / "state").c_str(), 1);
  const std::filesystem::path page = scratch.dir / "links.html";
  writeDeadLinkPage(page, links);
  std::filesystem::create_directories(scratch.dir / "out");
  const std::string command = std::string("'") + ORVANE_BATCH + "' --link-check on --verbosity minimum --report '" +
                              (scratch.dir / "out" / "site.html").string() + "' '" + page.string() + "' 2>&1";
  double reportSeconds = 0, runSeconds = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    std::string out;
    runSeconds += seconds([&] { out = commandOutput(command); });
    // "Report created in [H hours, ][M minutes, ]S.SS seconds."
    std::smatch took;
    if (std::regex_search(out, took,
                          std::regex("Report created in (?:([0-9]+) hours?, )?(?:([0-9]+) minutes?, )?([0-9.]+) seconds?")))
      reportSeconds += (took[1].matched ? std::stod(took[1]) * 3600 : 0.0) +
                       (took[2].matched ? std::stod(took[2]) * 60 : 0.0) + std::stod(took[3]);
    else
      ++failures;
  }
  const double n = static_cast<double>(state.iterations());
  std::error_code ec;
  const auto mlrBytes = std::filesystem::file_size(scratch.dir / "out" / "site_MLR.html", ec);
  state.counters["dead_links"] = static_cast<double>(links);
  state.counters["report_s"] = reportSeconds / n;  // goal at 100,000: under 5 s
  state.counters["run_s"] = runSeconds / n;
  state.counters["mlr_MB"] = ec ? 0.0 : static_cast<double>(mlrBytes) / (1024.0 * 1024.0);
  state.counters["failures"] = static_cast<double>(failures);
  std::printf("%lld dead links: report created in %.2f s, run %.2f s\n", static_cast<long long>(links),
              reportSeconds / n, runSeconds / n);
}
BENCHMARK(BM_MasterLinkReport_DeadLinks)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
