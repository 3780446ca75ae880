// Loading and decoding a 50 MB UTF-8 HTML file into lines with FileStoreW, beside the C library's
// iconv converting the same file from UTF-8 to UTF-16LE (what `iconv -f UTF-8 -t UTF-16LE` does).
// BM_LoadVersusIconv runs both in each iteration and reports their times and the ratio.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/filestorew.h"

namespace {

const std::string& sampleFile() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-fileload-bench-XXXXXX.html";
    int fd = ::mkstemps(p.data(), 5);
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    const std::string row =
        "<tr><td class=\"name\">Caf\xC3\xA9 \xE2\x82\xAC</td><td>na\xC3\xAFve r\xC3\xA9sum\xC3\xA9</td>"
        "<td><a href=\"https://example.org/x?y=1&amp;z=2\">link</a></td></tr>\r\n";
    out << "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>t</title></head><body><table>\r\n";
    size_t written = 0;
    while (written < 50u * 1024 * 1024) {
      out << row;
      written += row.size();
    }
    out << "</table></body></html>\r\n";
    static char removeAtExit[4096];
    std::snprintf(removeAtExit, sizeof removeAtExit, "%s", p.c_str());
    std::atexit([] { std::remove(removeAtExit); });
    return p;
  }();
  return path;
}

double loadWithFileStore(const std::u16string& path) {
  auto start = std::chrono::steady_clock::now();
  FileStoreW store;
  if (store.loadFile(path.c_str(), u"rb", 65001, 0) != FileStoreW::kSuccess) std::abort();
  benchmark::DoNotOptimize(store.lines.inarray);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double convertWithIconv(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<char> out(bytes.size() * 2 + 16);
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  char* src = bytes.data();
  size_t srcLeft = bytes.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) std::abort();
  iconv_close(cd);
  benchmark::DoNotOptimize(out.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::u16string widePath() {
  const std::string& p = sampleFile();
  return std::u16string(p.begin(), p.end());
}

void BM_FileStoreW_LoadUtf8Html(benchmark::State& state) {
  const std::u16string path = widePath();
  for (auto _ : state) loadWithFileStore(path);
}
BENCHMARK(BM_FileStoreW_LoadUtf8Html)->Unit(benchmark::kMillisecond);

void BM_Iconv_Utf8ToUtf16(benchmark::State& state) {
  const std::string& path = sampleFile();
  for (auto _ : state) convertWithIconv(path);
}
BENCHMARK(BM_Iconv_Utf8ToUtf16)->Unit(benchmark::kMillisecond);

void BM_LoadVersusIconv(benchmark::State& state) {
  const std::u16string path = widePath();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours += loadWithFileStore(path);
    theirs += convertWithIconv(sampleFile());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["FileStoreW_ms"] = ours / n * 1000.0;
  state.counters["iconv_ms"] = theirs / n * 1000.0;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_LoadVersusIconv)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
