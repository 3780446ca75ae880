// Sort Lines and Remove Duplicate Lines over a selection of 1,000,000 lines, beside GNU sort and
// "sort -u" on the same lines in a file (LC_ALL=C, the ordinal order of Sort Lines with case).
// Our clocks cover splitting the selected text, the work and joining the result; sort's cover the
// program reading the file and writing its result to /dev/null.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "document/sortlines.h"
#include "editor/selectiontools.h"

namespace {

constexpr int kLines = 1000000;

// Lines of 4 to 40 letters and digits, about one in four repeated.
const std::u16string& selection() {
  static std::u16string text = [] {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> length(4, 40), unit(0, 61), repeat(0, 3);
    std::vector<std::u16string> earlier;
    std::u16string out;
    for (int i = 0; i < kLines; ++i) {
      std::u16string line;
      if (!earlier.empty() && repeat(rng) == 0) {
        line = earlier[std::uniform_int_distribution<size_t>(0, earlier.size() - 1)(rng)];
      } else {
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
          const int u = unit(rng);
          line.push_back(static_cast<char16_t>(u < 10 ? u'0' + u : u < 36 ? u'a' + u - 10 : u'A' + u - 36));
        }
        if (earlier.size() < 50000) earlier.push_back(line);
      }
      out += line;
      out += u"\r\n";
    }
    return out;
  }();
  return text;
}

const std::string& selectionFile() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-selectiontools-bench-XXXXXX";
    const int fd = ::mkstemp(p.data());
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream file(p, std::ios::binary);
    for (char16_t c : selection())
      if (c != u'\r') file.put(static_cast<char>(c));
    return p;
  }();
  return path;
}

void BM_SortLines(benchmark::State& state) {
  const std::u16string& text = selection();
  for (auto _ : state) {
    unsigned n = 0;
    std::u16string sorted = sortTextLines(text, kSortWithCase, u"\r\n", &n);
    benchmark::DoNotOptimize(sorted);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_RemoveDuplicateLines(benchmark::State& state) {
  const std::u16string& text = selection();
  for (auto _ : state) {
    SelectionToolResult result = runSelectionTool(SelectionTool::RemoveDuplicateLines, text);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void runSort(benchmark::State& state, const char* options) {
  const std::string command = std::string("LC_ALL=C sort ") + options + " '" + selectionFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_GnuSort(benchmark::State& state) { runSort(state, ""); }
void BM_GnuSortUnique(benchmark::State& state) { runSort(state, "-u"); }

BENCHMARK(BM_SortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDuplicateLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuSortUnique)->Unit(benchmark::kMillisecond);

}  // namespace
