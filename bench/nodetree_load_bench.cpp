// Reading a 20 MB node-tree file (a target list with options, comments, texts and references)
// with QZNodeClassW::loadNodeTreeFromFile, beside libxml2's xmlReadMemory parsing the same bytes
// after reading them from the file. BM_LoadVersusLibxml2 runs both in each iteration and reports
// their times and the ratio (ours / libxml2). Freeing the trees is not timed.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/qznodeclassw.h"

namespace {

const std::string& sampleFile() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-nodetree-bench-XXXXXX.xml";
    int fd = ::mkstemps(p.data(), 4);
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qelbatchwizardtargetlist version=\"2\">\r\n"
           " <options tool=\"3\" depth=\"2\" report=\"C:/reports/site\" />\r\n";
    size_t written = 0;
    for (unsigned i = 0; written < 20u * 1024 * 1024; ++i) {
      std::string row = " <target url=\"https://example.org/section/page" + std::to_string(i) +
                        ".html?a=1&amp;b=2\" flags=\"7\" fllimitto=\"https://example.org/\" "
                        "flextensions=\"htm,html,php\">\r\n"
                        "  <!-- added by the wizard -->\r\n"
                        "  <note>Caf\xC3\xA9 &#233; &lt;notes&gt; for page " +
                        std::to_string(i) +
                        "</note>\r\n"
                        "  <options agent=\"Mozilla/5.0\" acceptlanguage=\"en-US,en;q=0.5\" />\r\n"
                        " </target>\r\n";
      out << row;
      written += row.size();
    }
    out << "</qelbatchwizardtargetlist>\r\n";
    static char removeAtExit[4096];
    std::snprintf(removeAtExit, sizeof removeAtExit, "%s", p.c_str());
    std::atexit([] { std::remove(removeAtExit); });
    return p;
  }();
  return path;
}

std::u16string widePath() {
  const std::string& p = sampleFile();
  return std::u16string(p.begin(), p.end());
}

double loadWithNodeTree(const std::u16string& path) {
  auto container = std::make_unique<QZNodeClassW>();
  auto start = std::chrono::steady_clock::now();
  if (container->loadNodeTreeFromFile(path.c_str(), 3) < 0) std::abort();
  benchmark::DoNotOptimize(container->childCount());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  container.reset();
  return seconds;
}

double loadWithLibxml2(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "bench.xml", nullptr, 0);
  if (!doc) std::abort();
  benchmark::DoNotOptimize(doc);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  xmlFreeDoc(doc);
  return seconds;
}

void BM_NodeTree_LoadFromFile(benchmark::State& state) {
  const std::u16string path = widePath();
  for (auto _ : state) state.SetIterationTime(loadWithNodeTree(path));
}
BENCHMARK(BM_NodeTree_LoadFromFile)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Libxml2_ReadMemory(benchmark::State& state) {
  const std::string& path = sampleFile();
  for (auto _ : state) state.SetIterationTime(loadWithLibxml2(path));
}
BENCHMARK(BM_Libxml2_ReadMemory)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadVersusLibxml2(benchmark::State& state) {
  const std::u16string path = widePath();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double a = loadWithNodeTree(path);
    const double b = loadWithLibxml2(sampleFile());
    ours += a;
    theirs += b;
    state.SetIterationTime(a + b);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["nodetree_ms"] = ours / n * 1000.0;
  state.counters["libxml2_ms"] = theirs / n * 1000.0;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_LoadVersusLibxml2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
