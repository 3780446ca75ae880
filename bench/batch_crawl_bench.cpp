// Crawling a site of 1,000 pages on 127.0.0.1, each answered after 50 ms and all linked from one
// root page (the link checker tests' fixture server): orvane-batch with the root as a URL target,
// its links followed to depth 1, Validate, link checking off, 10 HTTP requests at a time, beside
// Debian's "linkchecker" with 10 threads and its per-host request rate raised, on the same root.
// The lower bound for both is 1,000 x 50 ms / 10 = 5 s; the goal is orvane-batch within 1.2 of it.
// The server's own share is shown too: curl's parallel mode fetching the same 1,000 pages, 10 at a
// time, over kept connections (what the fixture server can give any client).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_server.h"

namespace {

using namespace orvane::bench;

constexpr int kPages = 1000;
constexpr int kDelayMs = 50;
constexpr int kRequests = 10;

void BM_CrawlSite_OrvaneBatchBesideLinkchecker(benchmark::State& state) {
  Scratch scratch("crawlbench");
  setenv("XDG_CONFIG_HOME", (scratch.dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.dir / "state").c_str(), 1);
  Server server(scratch.dir / "requests.log");
  if (server.port <= 0) {
    state.SkipWithError("the fixture server did not start");
    return;
  }
  const std::string root = server.url("/pages/" + std::to_string(kPages) + "/" + std::to_string(kDelayMs));
  const std::filesystem::path rc = scratch.dir / "linkcheckerrc";
  std::ofstream(rc) << "[checking]\nthreads=" << kRequests << "\nmaxrequestspersecond=1000\nrecursionlevel=1\n"
                    << "[filtering]\ncheckextern=1\n[output]\nlog=none\n";
  const std::filesystem::path pages = scratch.dir / "pages.curl";
  {
    std::ofstream list(pages);
    for (int k = 0; k < kPages; ++k)
      list << "url = " << server.url("/page/" + std::to_string(kDelayMs) + "/" + std::to_string(k))
           << "\noutput = /dev/null\n";
  }
  double batchWall = 0, linkcheckerWall = 0, batchPeak = 0, serverWall = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    const ProgramRun batch = runProgram({ORVANE_BATCH, "--follow", "1", "--link-check", "off", "--max-requests",
                                         std::to_string(kRequests), "--target-limit", "5000", "--verbosity",
                                         "minimum", "--report", (scratch.dir / "report.html").string(), root});
    failures += batch.status != 0;
    batchWall += batch.seconds;
    batchPeak = std::max(batchPeak, batch.peakMb);
    const ProgramRun peer = runProgram({"linkchecker", "--config", rc.string(), "--no-status", root});
    failures += peer.status < 0 || peer.status > 1;  // 1: broken links were found, still an answer
    linkcheckerWall += peer.seconds;
    const ProgramRun plain = runProgram({"curl", "--silent", "--fail", "--parallel", "--parallel-max",
                                         std::to_string(kRequests), "--config", pages.string()});
    failures += plain.status != 0;
    serverWall += plain.seconds;
  }
  const double n = static_cast<double>(state.iterations());
  const double bound = kPages * kDelayMs / 1000.0 / kRequests;
  state.counters["orvane_batch_s"] = batchWall / n;
  state.counters["orvane_batch_to_bound"] = batchWall / n / bound;  // goal: at most 1.2
  state.counters["orvane_batch_peak_MB"] = batchPeak;
  state.counters["linkchecker_s"] = linkcheckerWall / n;
  state.counters["linkchecker_to_bound"] = linkcheckerWall / n / bound;
  state.counters["fixture_server_s"] = serverWall / n;
  state.counters["failures"] = static_cast<double>(failures);
  std::printf("orvane-batch %.2f s (%.2f x the 5 s bound), linkchecker %.2f s, the server alone (curl) %.2f s\n",
              batchWall / n, batchWall / n / bound, linkcheckerWall / n, serverWall / n);
}
BENCHMARK(BM_CrawlSite_OrvaneBatchBesideLinkchecker)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
