// Peak memory of validating one large generated page through the engine library, as a multiple of
// the page's size in bytes, beside the bare libtidy loop (parse, repair and diagnostics, the engine's
// options, messages discarded) over the same page, in one run. Each part runs in a child process of
// its own, so that one's freed heap does not count as the other's, and reports the rise of its
// resident peak over its resident memory just before the run.
//
// The pages: a flat valid page of about 21 MB (400,000 paragraphs side by side in one body), a valid
// page of 10^6 elements with an id each (about 28 MB), and 500,000 empty "i" elements (4 MB). Then a
// small page that the parsers would blow up: 990 formatting elements left open in a first paragraph
// and 7,000 paragraphs after it (66 KB), which the HTML standard's parser (the b elements of today's
// HTML) or libtidy (the font elements of XHTML 1.0) would build again in each paragraph; for these
// the processor time of each part is reported too.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/corpus_bench_support.h"
#include "bench/engine_bench_support.h"

namespace {

using namespace orvane::bench;

std::filesystem::path writePage(const std::string& name, const std::function<void(std::ofstream&)>& body) {
  const auto path = std::filesystem::temp_directory_path() / ("orvane-memory-bench-" + std::to_string(getpid()) + "-" + name);
  std::ofstream out(path, std::ios::binary);
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>A large page</title>\n</head>\n<body>\n";
  body(out);
  out << "</body>\n</html>\n";
  return path;
}

// The rise of the resident peak (MB) of `run` in a child process, the processor time it took (s), and
// whether it succeeded.
struct ChildRun {
  double peakMb = -1;
  double cpuSeconds = 0;
  bool ok = false;
};
ChildRun childRun(const std::function<bool()>& run) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const double base = memoryMb("VmRSS:");
    resetPeakMemory();
    bool ok = false;
    const double cpu = cpuSeconds([&] { ok = run(); });
    const ChildRun out{memoryMb("VmHWM:") - base, cpu, ok};
    (void)!write(fds[1], &out, sizeof out);
    _exit(0);
  }
  close(fds[1]);
  ChildRun out;
  if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}
double childPeakMb(const std::function<bool()>& run) {
  const ChildRun out = childRun(run);
  return out.ok ? out.peakMb : -1;
}

void measure(benchmark::State& state, const std::filesystem::path& page) {
  BenchEngine* e = benchEngine();
  if (!e) {
    state.SkipWithError("the engine library cannot be loaded");
    return;
  }
  const double mb = static_cast<double>(std::filesystem::file_size(page)) / (1024.0 * 1024.0);
  double engine = 0, tidy = 0;
  for (auto _ : state) {
    engine = childPeakMb([&] { return e->validate(page); });
    tidy = childPeakMb([&] { return tidyAlone(page); });
  }
  std::filesystem::remove(page);
  state.counters["page_MB"] = mb;
  state.counters["engine_peak_MB"] = engine;
  state.counters["bare_libtidy_peak_MB"] = tidy;
  state.counters["engine_peak_to_page"] = engine / mb;  // goal: at most 20
  state.counters["bare_libtidy_peak_to_page"] = tidy / mb;
  std::printf("%s: page %.1f MB; engine peak %.0f MB (%.1fx the page), bare libtidy peak %.0f MB (%.1fx)\n",
              page.filename().c_str(), mb, engine, engine / mb, tidy, tidy / mb);
}

void BM_Memory_FlatPage20MB(benchmark::State& state) {
  measure(state, writePage("flat.html", [](std::ofstream& out) {
    for (int k = 0; k < 400000; ++k) out << "<p>Paragraph " << k << " of a long flat page of text.</p>\n";
  }));
}
BENCHMARK(BM_Memory_FlatPage20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Memory_MillionIds(benchmark::State& state) {
  measure(state, writePage("ids.html", [](std::ofstream& out) {
    for (int k = 0; k < 1000000; ++k) out << "<span id=\"i" << k << "\">x</span>\n";
  }));
}
BENCHMARK(BM_Memory_MillionIds)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Memory_HalfMillionEmptyElements(benchmark::State& state) {
  measure(state, writePage("empty.html", [](std::ofstream& out) {
    for (int k = 0; k < 500000; ++k) out << "<i></i>\n";
  }));
}
BENCHMARK(BM_Memory_HalfMillionEmptyElements)->Unit(benchmark::kMillisecond)->Iterations(1);

// The page with formatting elements left open, under a doctype, in the engine and in libtidy alone:
// time and peak memory of each.
void measureRebuilt(benchmark::State& state, const char* name, const char* doctype, const char* element) {
  BenchEngine* e = benchEngine();
  if (!e) {
    state.SkipWithError("the engine library cannot be loaded");
    return;
  }
  const auto page = std::filesystem::temp_directory_path() / ("orvane-memory-bench-" + std::to_string(getpid()) + "-" + name);
  {
    std::ofstream out(page, std::ios::binary);
    out << doctype << "\n<html><head><title>t</title></head><body><p>";
    for (int k = 0; k < 990; ++k) out << "<" << element << " id=" << k << ">";
    out << "</p>";
    for (int k = 0; k < 7000; ++k) out << "<p>x</p>";
    out << "</body></html>\n";
  }
  ChildRun engine, tidy;
  for (auto _ : state) {
    engine = childRun([&] { return e->validate(page); });
    tidy = childRun([&] { return tidyAlone(page); });
  }
  const double kb = static_cast<double>(std::filesystem::file_size(page)) / 1024.0;
  std::filesystem::remove(page);
  state.counters["page_KB"] = kb;
  state.counters["engine_cpu_s"] = engine.cpuSeconds;  // goal: a few seconds
  state.counters["engine_peak_MB"] = engine.peakMb;    // goal: a few hundred MB
  state.counters["bare_libtidy_cpu_s"] = tidy.cpuSeconds;
  state.counters["bare_libtidy_peak_MB"] = tidy.peakMb;
  state.counters["engine_failed"] = !engine.ok;  // a refusal in a message is a result; a failed run is not
  std::printf("%s: page %.0f KB; engine %.2f s, peak %.0f MB%s; bare libtidy %.2f s, peak %.0f MB\n", name, kb,
              engine.cpuSeconds, engine.peakMb, engine.ok ? "" : " (the run failed)", tidy.cpuSeconds, tidy.peakMb);
}

void BM_Memory_FormattingBuiltAgainPerParagraph(benchmark::State& state) {
  measureRebuilt(state, "rebuilt-b.html", "<!DOCTYPE html>", "b");
}
BENCHMARK(BM_Memory_FormattingBuiltAgainPerParagraph)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Memory_FontBuiltAgainPerParagraphXhtml(benchmark::State& state) {
  measureRebuilt(state, "rebuilt-font.html",
                 "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                 "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
                 "font");
}
BENCHMARK(BM_Memory_FontBuiltAgainPerParagraphXhtml)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
