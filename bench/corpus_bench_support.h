// What the corpus benchmarks share: the pages of the corpus, the bare libtidy run of one file with
// the engine's options (the file read through a stream, or whole in one read as the editor reads a
// document), peak memory from /proc, and the clocks (the clock on the wall, and the
// processor time of this thread and of the whole process).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane::bench {

// Every *.html under a folder, sorted; a file named in the folder's place is the one page.
inline std::vector<std::filesystem::path> pagesUnder(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir, ec)) return {dir};
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".html" && it->is_regular_file(ec)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The corpus folder (or one page): $ORVANE_BENCH_CORPUS_DIR, else /usr/share/doc/python3.11/html.
inline std::filesystem::path corpusDir() {
  const char* dir = std::getenv("ORVANE_BENCH_CORPUS_DIR");
  return dir ? dir : "/usr/share/doc/python3.11/html";
}

// The pages: every *.html under the corpus folder.
inline std::vector<std::filesystem::path> corpus() {
  static const std::vector<std::filesystem::path> files = pagesUnder(corpusDir());
  return files;
}

inline Bool TIDY_CALL muteMessage(TidyMessage) { return no; }

// The whole of a file as the editor reads a document: one open, one status, one read of its size.
inline bool readWhole(const std::filesystem::path& file, std::string& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  bytes.resize(ok ? static_cast<size_t>(st.st_size) : 0);
  size_t filled = 0;
  while (ok && filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  ::close(fd);
  return ok;
}

// What libtidy alone does for one file: read it (through a stream, or with `wholeRead` as the editor
// reads a document), parse, repair and run the diagnostics, with every report discarded; the options
// are the engine's.
inline bool tidyAlone(const std::filesystem::path& file, bool wholeRead = false) {
  std::string bytes;
  if (wholeRead) {
    if (!readWhole(file, bytes)) return false;
  } else {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  TidyDoc doc = tidyCreate();
  TidyBuffer errors;
  tidyBufInit(&errors);
  tidySetMessageCallback(doc, muteMessage);
  tidySetErrorBuffer(doc, &errors);
  tidyOptSetValue(doc, TidyInCharEncoding, "utf8");
  tidyOptSetInt(doc, TidyTabSize, 1);
  tidyOptSetBool(doc, TidyDropEmptyElems, no);
  tidyOptSetBool(doc, TidyShowInfo, no);
  tidyOptSetBool(doc, TidyShowWarnings, yes);
  tidyOptSetInt(doc, TidyShowErrors, 1000);
  tidyOptSetBool(doc, TidyQuiet, yes);
  const bool ok = tidyParseString(doc, bytes.c_str()) >= 0 && tidyCleanAndRepair(doc) >= 0 && tidyRunDiagnostics(doc) >= 0;
  tidyBufFree(&errors);
  tidyRelease(doc);
  return ok;
}

// Resident memory in MB from /proc/self/status: "VmRSS:" now, "VmHWM:" the peak since the last
// reset (reset through clear_refs).
inline double memoryMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0;
}
inline void resetPeakMemory() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Processor time of the calling thread: the one-thread parts compare by it, so that other work on
// the machine does not tilt their ratio.
inline double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
// Processor time of the whole process (all threads).
inline double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

template <class F>
double cpuSeconds(F&& f) {
  const double t0 = threadCpuSeconds();
  f();
  return threadCpuSeconds() - t0;
}

}  // namespace orvane::bench
