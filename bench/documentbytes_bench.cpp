// The document byte check on 4 GiB + 3 bytes: all zero (well-formed UTF-8) but the last byte, 0xFF,
// which must be found (a count cut to 32 bits would stop short of it). The bytes are untouched
// anonymous pages, which read as zero without taking memory. A test would take most of a minute
// under the sanitizers; here it runs optimised, beside memchr over the same bytes for scale.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>

#include "core/codepages.h"

namespace {

constexpr size_t kSize = (size_t(1) << 32) + 3;

unsigned char* fourGiBPlus3() {
  static unsigned char* bytes = [] {
    void* block = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return static_cast<unsigned char*>(nullptr);
    auto* b = static_cast<unsigned char*>(block);
    b[kSize - 1] = 0xFF;
    // Map every page now, so that the rows time the reading and not the first touch.
    volatile unsigned char sink = 0;
    for (size_t i = 0; i < kSize; i += 4096) sink = sink + b[i];
    return b;
  }();
  return bytes;
}

void BM_CheckDocumentBytes_FourGiBPlus3(benchmark::State& state) {
  unsigned char* bytes = fourGiBPlus3();
  if (!bytes) {
    state.SkipWithError("no room for a 4 GiB mapping");
    return;
  }
  bool accepted = true;
  for (auto _ : state) {
    EncodingCheckRequest r;
    r.bytes = bytes;
    r.byteCount = static_cast<int64_t>(kSize);
    r.codePage = 65001;
    accepted = checkDocumentBytes(r);
  }
  if (accepted) state.SkipWithError("the bad last byte was not found");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_CheckDocumentBytes_FourGiBPlus3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Memchr_FourGiBPlus3(benchmark::State& state) {
  unsigned char* bytes = fourGiBPlus3();
  if (!bytes) {
    state.SkipWithError("no room for a 4 GiB mapping");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(bytes, 0xFF, kSize));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Memchr_FourGiBPlus3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
