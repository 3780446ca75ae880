// A driver process for timing a corpus validation from outside, by the processor time of the whole
// process: `engine_corpus_driver engine <library> [folder]` loads the engine library by its path as the
// editor does (engine_bench_support.h), sets up the editor's configuration handle and validates every
// *.html under the folder in file mode, one after the other on one thread; `engine_corpus_driver
// libtidy [folder]` runs the bare libtidy loop over the same pages instead (corpus_bench_support.h),
// and `engine_corpus_driver libtidy-whole [folder]` the same loop reading each file whole in one read,
// as the editor reads a document (a stream's read costs more than the read itself).
// The folder defaults to $ORVANE_BENCH_CORPUS_DIR, else /usr/share/doc/python3.11/html; a file in
// its place is validated alone (a big page such as genindex-all.html, its links still resolved in its
// own folder); `engine_corpus_driver gumbo [folder]` runs libgumbo's parse alone over the pages, read
// as the libtidy loop reads them, with the options the engine gives it (its own allocator aside): the
// least an HTML5 page parsed through libgumbo costs, beside the whole libtidy loop. Prints the
// number of pages and of failed runs; the exit status is 0 only when every page was validated. With
// ORVANE_BENCH_DUMP=<file> the engine's messages and link statuses of every page are written to that
// file (to compare two builds' outputs; not for timing).
//
// Time two such processes beside each other (`/usr/bin/time -f %U+%S`, or perf stat for instruction
// counts); engine_corpus_bench runs them itself.
#include <gumbo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/corpus_bench_support.h"
#include "bench/engine_bench_support.h"

namespace {

// libgumbo's parse of one file and nothing else: read whole, parsed with the engine's options (tab
// stops of one column, errors recorded up to 100,000), its output released.
bool gumboAlone(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  GumboOptions options = kGumboDefaultOptions;
  options.tab_stop = 1;
  options.max_errors = 100000;
  GumboOutput* out = gumbo_parse_with_options(&options, bytes.data(), bytes.size());
  if (!out) return false;
  gumbo_destroy_output(&options, out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane::bench;
  const bool engine = argc >= 3 && std::strcmp(argv[1], "engine") == 0;
  const bool tidyWhole = argc >= 2 && std::strcmp(argv[1], "libtidy-whole") == 0;
  const bool tidy = tidyWhole || (argc >= 2 && std::strcmp(argv[1], "libtidy") == 0);
  const bool gumbo = argc >= 2 && std::strcmp(argv[1], "gumbo") == 0;
  if (!engine && !tidy && !gumbo) {
    std::fprintf(stderr, "usage: %s engine <library> [folder] | libtidy [folder] | libtidy-whole [folder] | gumbo [folder]\n", argv[0]);
    return 2;
  }
  const int folderArg = engine ? 3 : 2;
  const std::filesystem::path dir = argc > folderArg ? std::filesystem::path(argv[folderArg]) : corpusDir();
  std::error_code ec;
  const std::vector<std::filesystem::path> files =
      std::filesystem::is_regular_file(dir, ec) ? std::vector<std::filesystem::path>{dir} : pagesUnder(dir);
  if (files.empty()) {
    std::fprintf(stderr, "no pages under %s\n", dir.c_str());
    return 2;
  }
  long failures = 0;
  if (engine) {
    BenchEngine e;
    if (!e.load(argv[2])) {
      std::fprintf(stderr, "cannot load the engine library %s\n", argv[2]);
      return 2;
    }
    const char* dumpPath = std::getenv("ORVANE_BENCH_DUMP");
    if (dumpPath && !(e.dump = std::fopen(dumpPath, "w"))) {
      std::fprintf(stderr, "cannot write %s\n", dumpPath);
      return 2;
    }
    for (const auto& f : files) failures += !e.validate(f);
    if (e.dump) std::fclose(e.dump);
  } else if (tidy) {
    for (const auto& f : files) failures += !tidyAlone(f, tidyWhole);
  } else {
    for (const auto& f : files) failures += !gumboAlone(f);
  }
  std::printf("%zu pages, %ld failed\n", files.size(), failures);
  return failures == 0 ? 0 : 1;
}
