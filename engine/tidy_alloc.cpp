#include "tidy_alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include <tidy/tidybuffio.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif


namespace qelengine {

namespace {

using Frame = TidyBudgetAllocator::Frame;
constexpr size_t kFrameBytes = TidyBudgetAllocator::kFrameBytes;
constexpr size_t kRegionBytes = kFrameBytes * TidyBudgetAllocator::kRegionFrames;

TidyBudgetAllocator& of(TidyAllocator* self) { return *reinterpret_cast<TidyBudgetAllocator*>(self); }

void* TIDY_CALL onAlloc(TidyAllocator* self, size_t n) {
  TidyBudgetAllocator& allocator = of(self);
  if (void* block = allocator.allocateFast(n)) return block;
  return allocator.allocate(n);
}
void* TIDY_CALL onRealloc(TidyAllocator* self, void* block, size_t n) { return of(self).reallocate(block, n); }
void TIDY_CALL onFree(TidyAllocator* self, void* block) {
  TidyBudgetAllocator& allocator = of(self);
  if (!allocator.releaseFast(block)) allocator.release(block);
}
// libtidy's panic would end the process; here it ends the run as a failed allocation does.
void TIDY_CALL onPanic(TidyAllocator* self, ctmbstr) { of(self).fail(); }

static_assert((kFrameBytes & (kFrameBytes - 1)) == 0, "frames are aligned to their size");
static_assert(sizeof(Frame) % 8 == 0 && sizeof(Frame) <= 64, "the blocks after a frame's head stay aligned");
static_assert((kRegionBytes & (kRegionBytes - 1)) == 0, "regions are aligned to their size");


// Regions freed by one run are kept (up to kCachedRegions) for the next one, in any thread: a region
// of 2 MB aligned to its size is more than the system allocator takes from its heap, so it would map
// and unmap each anew, and every page of every run would be a fresh one.
constexpr size_t kCachedRegions = 8;
struct RegionCache {
  std::mutex lock;
  Frame* regions = nullptr;  // linked through their first frame's `next`
  size_t count = 0;
};
RegionCache& regionCache() {
  static auto* cache = new RegionCache;  // never destroyed: a worker thread may run past static destruction
  return *cache;
}

// A region mapped from the system, aligned to its size (twice its size mapped, the rest given back)
// and offered as a huge page where the system has them: a parse that fills it faults once instead of
// 512 times. Null when the system refuses.
Frame* mapRegion() {
  void* const mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char* const begin = static_cast<char*>(mapped);
  char* const aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(begin) + kRegionBytes - 1) & ~uintptr_t(kRegionBytes - 1));
  if (aligned > begin) munmap(begin, static_cast<size_t>(aligned - begin));
  if (char* const tail = aligned + kRegionBytes; tail < begin + 2 * kRegionBytes)
    munmap(tail, static_cast<size_t>(begin + 2 * kRegionBytes - tail));
#ifdef MADV_HUGEPAGE
  madvise(aligned, kRegionBytes, MADV_HUGEPAGE);  // a hint: without huge pages the region works the same
#endif
  return reinterpret_cast<Frame*>(aligned);
}

void unmapRegion(Frame* region) { munmap(region, kRegionBytes); }

Frame* takeRegion() {
  RegionCache& cache = regionCache();
  {
    const std::lock_guard<std::mutex> hold(cache.lock);
    if (Frame* region = cache.regions) {
      cache.regions = region->next;
      --cache.count;
      return region;
    }
  }
  return mapRegion();
}

// Keeps what the cache has room for of a list of regions (with `keep`), and gives the rest back.
void giveRegions(Frame* regions, bool keep) {
  RegionCache& cache = regionCache();
  if (keep) {
    const std::lock_guard<std::mutex> hold(cache.lock);
    while (regions && cache.count < kCachedRegions) {
      Frame* const region = regions;
      regions = region->next;
      region->next = cache.regions;
      cache.regions = region;
      ++cache.count;
    }
  }
  while (regions) {
    Frame* const region = regions;
    regions = region->next;
    unmapRegion(region);
  }
}

// Takes every region out of the cache.
Frame* takeCachedRegions() {
  RegionCache& cache = regionCache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  Frame* const regions = cache.regions;
  cache.regions = nullptr;
  cache.count = 0;
  return regions;
}

size_t pageBytes() {
  static const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

}  // namespace

TidyBudgetAllocator::TidyBudgetAllocator(size_t limit) : budget(limit) {
  static const TidyAllocatorVtbl table = {onAlloc, onRealloc, onFree, onPanic};
  base.vtbl = &table;
}

void TidyBudgetAllocator::fail() { std::longjmp(*escape, 1); }

uint32_t TidyBudgetAllocator::classOf(size_t n) {
  if (n <= 256) return n == 0 ? 0 : static_cast<uint32_t>((n - 1) / 8);
  if (n > kLargestSmall) return kLarge;
  uint32_t sizeClass = 32;  // 512
  for (size_t bytes = 512; bytes < n; bytes *= 2) ++sizeClass;
  return sizeClass;
}

size_t TidyBudgetAllocator::classBytes(uint32_t sizeClass) {
  return sizeClass < 32 ? (sizeClass + 1) * 8 : size_t(512) << (sizeClass - 32);
}

void TidyBudgetAllocator::link(Frame* f) {
  f->prev = large_.prev;
  f->next = &large_;
  large_.prev->next = f;
  large_.prev = f;
}

void TidyBudgetAllocator::unlink(Frame* f) {
  f->prev->next = f->next;
  f->next->prev = f->prev;
}

void TidyBudgetAllocator::newFrame(uint32_t sizeClass) {
  if (regionNext_ == regionEnd_) {
    Frame* const region = takeRegion();
    if (!region) fail();
    region->size = 1;
    region->next = regions_;
    regions_ = region;
    regionNext_ = reinterpret_cast<char*>(region);
    regionEnd_ = regionNext_ + kRegionBytes;
    held_ += kRegionBytes;
  }
  auto* f = reinterpret_cast<Frame*>(regionNext_);
  if (regionNext_ != reinterpret_cast<char*>(regions_)) f->size = 0;
  f->sizeClass = sizeClass;
  f->live = 0;
  carve_[sizeClass] = regionNext_ + sizeof(Frame);
  carveEnd_[sizeClass] = regionNext_ + kFrameBytes;
  QEL_POISON(carve_[sizeClass], kFrameBytes - sizeof(Frame));
  regionNext_ += kFrameBytes;
}

void* TidyBudgetAllocator::allocateLarge(size_t n) {
  void* at = nullptr;
  if (n > SIZE_MAX - sizeof(Frame) || posix_memalign(&at, kFrameBytes, sizeof(Frame) + n) != 0) fail();
  auto* f = static_cast<Frame*>(at);
  f->sizeClass = kLarge;
  f->size = n;
  link(f);
  used += n;
  held_ += n;
  return f + 1;
}

void* TidyBudgetAllocator::allocate(size_t n) {
  if ((n == countedSizes[0] || n == countedSizes[1]) && n > 0 && ++counted > countLimit) {
    countExceeded = true;
    fail();
  }
  const uint32_t sizeClass = classOf(n);
  const size_t bytes = sizeClass == kLarge ? n : classBytes(sizeClass);
  if (bytes > budget - std::min(used, budget)) fail();
  if (sizeClass == kLarge) return allocateLarge(n);
  void* block;
  if (FreeBlock* f = free_[sizeClass]) {
    QEL_UNPOISON(f, bytes);
    free_[sizeClass] = f->next;
    block = f;
  } else {
    if (static_cast<size_t>(carveEnd_[sizeClass] - carve_[sizeClass]) < bytes) newFrame(sizeClass);
    block = carve_[sizeClass];
    carve_[sizeClass] += bytes;
    QEL_UNPOISON(block, bytes);
  }
  if (draining_) ++frameOf(block)->live;
  used += bytes;
  return block;
}

void* TidyBudgetAllocator::reallocate(void* block, size_t n) {
  if (!block) return allocate(n);
  const Frame* f = frameOf(block);
  // A small block holds its whole class: a size within it keeps the block where it is.
  if (f->sizeClass != kLarge && n > 0 && classOf(n) == f->sizeClass) return block;
  const size_t held = f->sizeClass == kLarge ? f->size : classBytes(f->sizeClass);
  void* moved = allocate(n);
  std::memcpy(moved, block, std::min(held, n));
  release(block);
  return moved;
}

void TidyBudgetAllocator::release(void* block) {
  if (!block) return;
  Frame* f = frameOf(block);
  if (f->sizeClass == kLarge) {
    used -= f->size;
    held_ -= f->size;
    unlink(f);
    std::free(f);
    return;
  }
  const uint32_t sizeClass = f->sizeClass;
  used -= classBytes(sizeClass);
  if (draining_) {
    QEL_POISON(block, classBytes(sizeClass));
    if (--f->live == 0) spend(f);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_[sizeClass];
  free_[sizeClass] = freed;
  QEL_POISON(block, classBytes(sizeClass));
}

// A class's frame whose blocks are all released is given back to the system with the next batch; it
// stays in its region, which is freed by releaseAll.
void TidyBudgetAllocator::spend(Frame* f) {
  const uint32_t sizeClass = f->sizeClass;
  if (carveEnd_[sizeClass] == reinterpret_cast<char*>(f) + kFrameBytes) carve_[sizeClass] = carveEnd_[sizeClass] = nullptr;
  spent_[spentCount_++] = f;
  if (spentCount_ == kSpentBatch) giveBackSpent();
}

// Gives the spent frames back, neighbours in one range. A region's first frame keeps the page of its
// head, which links the regions.
void TidyBudgetAllocator::giveBackSpent() {
  std::sort(spent_, spent_ + spentCount_);
  const size_t page = pageBytes();
  for (size_t k = 0; k < spentCount_;) {
    char* const from = reinterpret_cast<char*>(spent_[k]) + (spent_[k]->size == 1 ? page : 0);
    char* to = reinterpret_cast<char*>(spent_[k]) + kFrameBytes;
    for (++k; k < spentCount_ && reinterpret_cast<char*>(spent_[k]) == to && spent_[k]->size != 1; ++k) to += kFrameBytes;
    if (kFrameBytes % page == 0 && from < to && madvise(from, static_cast<size_t>(to - from), MADV_DONTNEED) == 0)
      held_ -= static_cast<size_t>(to - from);
  }
  spentCount_ = 0;
}

// Frames count their live blocks only while draining, off the parsers' path: here each frame's count
// starts as the blocks carved from it (all that fit, but for each class's newest frame) less those on
// the free lists.
void TidyBudgetAllocator::startDraining() {
  if (draining_) return;
  const auto forEachFrame = [this](auto&& visit) {
    for (Frame* region = regions_; region; region = region->next) {
      char* const begin = reinterpret_cast<char*>(region);
      char* const end = region == regions_ ? regionNext_ : begin + kRegionBytes;
      for (char* at = begin; at < end; at += kFrameBytes) visit(reinterpret_cast<Frame*>(at));
    }
  };
  forEachFrame([this](Frame* f) {
    const size_t bytes = classBytes(f->sizeClass);
    char* const first = reinterpret_cast<char*>(f) + sizeof(Frame);
    char* const end = carveEnd_[f->sizeClass] == reinterpret_cast<char*>(f) + kFrameBytes ? carve_[f->sizeClass]
                                                                                           : reinterpret_cast<char*>(f) + kFrameBytes;
    f->live = static_cast<uint32_t>(static_cast<size_t>(end - first) / bytes);
  });
  for (uint32_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass) {
    for (FreeBlock* block = free_[sizeClass]; block;) {
      QEL_UNPOISON(block, sizeof(FreeBlock));
      FreeBlock* const next = block->next;
      QEL_POISON(block, sizeof(FreeBlock));
      --frameOf(block)->live;
      block = next;
    }
  }
  draining_ = true;
  std::fill(std::begin(free_), std::end(free_), nullptr);
  std::fill(std::begin(carve_), std::end(carve_), nullptr);
  std::fill(std::begin(carveEnd_), std::end(carveEnd_), nullptr);
  forEachFrame([this](Frame* f) {
    if (f->live == 0) spend(f);
  });
  giveBackSpent();
}

void TidyBudgetAllocator::releaseAll() {
  while (large_.next != &large_) {
    Frame* f = large_.next;
    unlink(f);
    std::free(f);
  }
  for (Frame* region = regions_; region; region = region->next) QEL_UNPOISON(region, kRegionBytes);
  giveRegions(regions_, !draining_);  // a drained run's regions were a large output's: none is kept
  regions_ = nullptr;
  regionNext_ = regionEnd_ = nullptr;
  std::fill(std::begin(free_), std::end(free_), nullptr);
  std::fill(std::begin(carve_), std::end(carve_), nullptr);
  std::fill(std::begin(carveEnd_), std::end(carveEnd_), nullptr);
  used = 0;
  held_ = 0;
  draining_ = false;
  spentCount_ = 0;
}

size_t parserMadeLimit(std::string_view utf8) {
  size_t written = 0;
  size_t k = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time: a page is read once more here, before its parse.
  const __m128i less = _mm_set1_epi8('<');
  const __m128i equals = _mm_set1_epi8('=');
  for (; k + 16 <= utf8.size(); k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + k));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, less), _mm_cmpeq_epi8(v, equals));
    written += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(hit))));
  }
#endif
  for (; k < utf8.size(); ++k) written += utf8[k] == '<' || utf8[k] == '=';
  return parserMadeLimit(written);
}

namespace {

// An allocator that remembers the size of every block it hands out.
struct SizeRecorder {
  TidyAllocator base;  // first, so that libtidy's pointer is ours
  std::unordered_map<const void*, size_t> sizes;

  static SizeRecorder& of(TidyAllocator* self) { return *reinterpret_cast<SizeRecorder*>(self); }
  static void* TIDY_CALL allocate(TidyAllocator* self, size_t n) {
    void* block = std::malloc(n ? n : 1);
    if (!block) std::abort();  // a few hundred bytes, once
    of(self).sizes[block] = n;
    return block;
  }
  static void* TIDY_CALL reallocate(TidyAllocator* self, void* block, size_t n) {
    if (block) of(self).sizes.erase(block);
    void* moved = std::realloc(block, n ? n : 1);
    if (!moved) std::abort();
    of(self).sizes[moved] = n;
    return moved;
  }
  static void TIDY_CALL release(TidyAllocator* self, void* block) {
    if (!block) return;
    of(self).sizes.erase(block);
    std::free(block);
  }
  static void TIDY_CALL panic(TidyAllocator*, ctmbstr) { std::abort(); }

  size_t sizeOf(const void* block) const {
    const auto it = block ? sizes.find(block) : sizes.end();
    return it == sizes.end() ? 0 : it->second;
  }
};

Bool TIDY_CALL muteReport(TidyMessage) { return no; }

}  // namespace

TidyRecordSizes tidyRecordSizes() {
  static const TidyRecordSizes sizes = [] {
    static const TidyAllocatorVtbl table = {SizeRecorder::allocate, SizeRecorder::reallocate, SizeRecorder::release,
                                            SizeRecorder::panic};
    SizeRecorder recorder;
    recorder.base.vtbl = &table;
    TidyRecordSizes out;
    TidyDoc doc = tidyCreateWithAllocator(&recorder.base);
    TidyBuffer errors;
    tidyBufInitWithAllocator(&errors, &recorder.base);
    tidySetErrorBuffer(doc, &errors);
    tidySetMessageCallback(doc, muteReport);
    tidyOptSetBool(doc, TidyQuiet, yes);
    if (tidyParseString(doc, "<p id=x>x</p>") >= 0) {
      if (const TidyNode body = tidyGetBody(doc)) {
        out.node = recorder.sizeOf(body);
        if (const TidyNode p = tidyGetChild(body)) out.attribute = recorder.sizeOf(tidyAttrFirst(p));
      }
    }
    tidyBufFree(&errors);
    tidyRelease(doc);
    return out;
  }();
  return sizes;
}

void countTidyRecordsOf(TidyBudgetAllocator& allocator, std::string_view utf8) { countTidyRecords(allocator, parserMadeLimit(utf8)); }

void countTidyRecords(TidyBudgetAllocator& allocator, size_t madeLimit) {
  const TidyRecordSizes records = tidyRecordSizes();
  allocator.countedSizes[0] = records.node;
  allocator.countedSizes[1] = records.attribute;
  allocator.countLimit = madeLimit;
}

void TidyBudgetAllocator::dropCachedRegions() { giveRegions(takeCachedRegions(), false); }

size_t TidyBudgetAllocator::cachedRegionCount() {
  RegionCache& cache = regionCache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  return cache.count;
}

}  // namespace qelengine
