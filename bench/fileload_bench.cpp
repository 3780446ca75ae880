// Loading and decoding a 50 MB UTF-8 HTML file into lines with FileStoreW, beside the C library's
// iconv converting the same file from UTF-8 to UTF-16LE (what `iconv -f UTF-8 -t UTF-16LE` does).
// Both clocks cover the same work: reading the file (iconv's side with one fread), converting, and
// freeing what was built. BM_LoadVersusIconv runs both in each iteration and prints their ratio.
// BM_SaveOneLongLine saves a line of 600 million characters in windows-1252, beside iconv
// converting the same UTF-16 text and writing it with one fwrite.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  {
    FileStoreW store;
    if (store.loadFile(path.c_str(), u"rb", 65001, 0) != FileStoreW::kSuccess) std::abort();
    benchmark::DoNotOptimize(store.lines.inarray);
  }  // the store is freed on the clock
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double convertWithIconv(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    std::vector<char> bytes(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
    std::fclose(in);
    std::vector<char> out(bytes.size() * 2 + 16);
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    char* src = bytes.data();
    size_t srcLeft = bytes.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) std::abort();
    iconv_close(cd);
    benchmark::DoNotOptimize(out.data());
  }  // both blocks are freed on the clock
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
  const double ratio = theirs > 0 ? ours / theirs : 0;
  state.counters["ratio"] = ratio;
  std::printf("FileStoreW load / iconv: %.2f (%.1f ms / %.1f ms)\n", ratio, ours / n * 1000.0, theirs / n * 1000.0);
}
BENCHMARK(BM_LoadVersusIconv)->Unit(benchmark::kMillisecond)->Iterations(3);

// One line of 600 million characters: more than a single conversion call of the converters takes.
void BM_SaveOneLongLine(benchmark::State& state) {
  const size_t length = 600'000'000;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-longline-bench-XXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd < 0) std::abort();
  ::close(fd);
  FileStoreW store;
  {
    std::u16string line(length, u'a');
    for (size_t i = 0; i < length; i += 64) line[i] = u'\u00E9';
    store.addText(line.c_str());
  }
  const StrStoreW widePath(std::u16string(path.begin(), path.end()).c_str());
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (store.writeFileWithMode(widePath, 1252, 0, u"\n", 0) != 0) {
      state.SkipWithError("the long line was not saved");
      break;
    }
    auto t1 = std::chrono::steady_clock::now();
    {
      const StrStoreW* line = store.lines.items[0];
      std::vector<char> out(length + 16);
      iconv_t cd = iconv_open("WINDOWS-1252", "UTF-16LE");
      char* src = reinterpret_cast<char*>(line->buffer);
      size_t srcLeft = size_t(line->length) * 2;
      char* dst = out.data();
      size_t dstLeft = out.size();
      if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) std::abort();
      iconv_close(cd);
      *dst++ = '\n';
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(out.data(), 1, size_t(dst - out.data()), f) != size_t(dst - out.data())) std::abort();
      std::fflush(f);
      ::fsync(fileno(f));
      std::fclose(f);
    }
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  std::remove(path.c_str());
  const double n = static_cast<double>(state.iterations());
  state.counters["FileStoreW_ms"] = ours / n * 1000.0;
  state.counters["iconv_ms"] = theirs / n * 1000.0;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_SaveOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
