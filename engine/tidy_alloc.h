// libtidy's and libgumbo's memory within a budget: every block they take is counted and kept, so that a
// run whose memory runs out (the budget, or the system refusing) leaves the library at once through
// longjmp and every block it held is freed. The library itself never sees a failed allocation.
//
// Both parsers take and give back millions of small blocks per large page; those come from size
// classes carved out of frames of 64 KB, aligned to their size and taken from the system 32 at a time
// (a region of 2 MB, aligned to its size and offered to the system as one huge page, so that the
// first touches of a large parse's memory fault once per region instead of once per page; up to eight
// regions are kept for later runs), and are reused from a free list per class. A frame's head says its class, so a block carries no header: releasing it reads the
// head at its address rounded down to the frame. A larger block has a frame of its own, whose head
// says so. The budget counts a small block as its class's bytes (what
// it really holds) and a large one as the bytes asked for.
//
// A parser's output that is read once and then dropped can be given back while it is read: after
// startDraining(), a frame whose blocks have all been released returns its memory to the system
// soon after (spent frames are given back 64 at a time, 4 MB, the first page of a region kept for
// its head), so the reader's own copy can grow while the parser's shrinks.
#pragma once

#include <tidy/tidy.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Under the address sanitizer a released block and a frame's room not yet handed out are poisoned, so
// that a parser (or a reader of its output) touching a block it no longer holds is reported.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ARENA_POISONS 1
#endif
#endif
#ifdef QEL_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#define QEL_POISON(at, n) ASAN_POISON_MEMORY_REGION(at, n)
#define QEL_UNPOISON(at, n) ASAN_UNPOISON_MEMORY_REGION(at, n)
#else
#define QEL_POISON(at, n) ((void)(at), (void)(n))
#define QEL_UNPOISON(at, n) ((void)(at), (void)(n))
#endif

namespace qelengine {

// Use: set `escape` to a jmp_buf armed by setjmp in a function that holds nothing with a destructor
// between the setjmp and its libtidy calls; when setjmp returns non-zero, call releaseAll(). Pass
// `&base` to tidyCreateWithAllocator and tidyBufInitWithAllocator.
struct TidyBudgetAllocator {
  // The head of every frame. Both libraries keep only pointers, integers and doubles in their blocks,
  // so eight bytes align the blocks that follow it.
  struct alignas(16) Frame {
    uint32_t sizeClass;  // kLarge for a frame holding one large block
    uint32_t live;       // a class's frame while draining: its blocks handed out and not released
    size_t size;         // a large block's bytes; a class's frame: 1 when it opens a region
    Frame* prev;         // a large block: the allocator's list of large blocks
    Frame* next;         // the same list; a region's first frame: the allocator's next region
  };
  static constexpr uint32_t kLarge = ~uint32_t(0);
  static constexpr uint32_t kClassCount = 36;  // 8 to 256 bytes in steps of 8, then 512 to 4096
  static constexpr size_t kLargestSmall = 4096;
  static constexpr size_t kFrameBytes = 64 * 1024;
  static constexpr size_t kRegionFrames = 32;  // the frames taken from the system at once
  static constexpr size_t kLargestFast = 256;   // the classes of 8 to 256 bytes, in steps of 8

  TidyAllocator base;  // first, so that libtidy's pointer is ours
  size_t budget = 0;
  size_t used = 0;
  std::jmp_buf* escape = nullptr;
  // The blocks of up to two sizes (a parser's node and attribute records) are counted: past
  // `countLimit` of them the run leaves through the escape, as when the budget runs out, with
  // `countExceeded` set. A size of 0 counts nothing.
  size_t countedSizes[2] = {0, 0};
  size_t countLimit = SIZE_MAX;
  size_t counted = 0;
  bool countExceeded = false;

  explicit TidyBudgetAllocator(size_t limit);
  TidyBudgetAllocator(const TidyBudgetAllocator&) = delete;
  TidyBudgetAllocator& operator=(const TidyBudgetAllocator&) = delete;
  ~TidyBudgetAllocator() { releaseAll(); }

  void* allocate(size_t n);
  void* reallocate(void* block, size_t n);
  void release(void* block);
  // The common cases of allocate and release, inline for a parser that calls them millions of times
  // per page: a block of at most 256 bytes taken from its class's free list or the rest of its newest
  // frame within the budget and the count, and such a block given back to its list. allocateFast
  // answers null and releaseFast false where the full path must decide (which then counts the block).
  void* allocateFast(size_t n) {
    if (n - 1 >= kLargestFast || draining_) return nullptr;
    const bool isCounted = n == countedSizes[0] || n == countedSizes[1];
    if (isCounted && counted >= countLimit) return nullptr;
    const uint32_t sizeClass = static_cast<uint32_t>((n - 1) / 8);
    const size_t bytes = size_t(sizeClass + 1) * 8;
    if (used > budget || bytes > budget - used) return nullptr;
    void* block;
    if (FreeBlock* f = free_[sizeClass]) {
      QEL_UNPOISON(f, bytes);
      free_[sizeClass] = f->next;
      block = f;
    } else if (static_cast<size_t>(carveEnd_[sizeClass] - carve_[sizeClass]) >= bytes) {
      block = carve_[sizeClass];
      carve_[sizeClass] += bytes;
      QEL_UNPOISON(block, bytes);
    } else {
      return nullptr;
    }
    used += bytes;
    counted += isCounted;
    return block;
  }
  bool releaseFast(void* block) {
    if (!block || draining_) return false;
    const uint32_t sizeClass = frameOf(block)->sizeClass;
    if (sizeClass >= kLargestFast / 8) return false;
    const size_t bytes = size_t(sizeClass + 1) * 8;
    used -= bytes;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_[sizeClass];
    free_[sizeClass] = freed;
    QEL_POISON(block, bytes);
    return true;
  }
  // Frees every block still held: after an escape, or in place of the library's own release.
  void releaseAll();
  // From now on a frame whose blocks are all released goes back to the system at once (and so do those
  // already empty); released blocks are no longer reused. For an output that is read and released
  // block by block; allocating stays possible.
  void startDraining();
  // The bytes taken from the system and not yet given back.
  size_t heldBytes() const { return held_; }
  // Leaves the run through the escape.
  [[noreturn]] void fail();

  // Frees the regions kept for later runs (when the host says it is idle).
  static void dropCachedRegions();
  static size_t cachedRegionCount();

  static uint32_t classOf(size_t n);
  static size_t classBytes(uint32_t sizeClass);
  // The head of the frame that holds a block.
  static Frame* frameOf(void* block) {
    return reinterpret_cast<Frame*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kFrameBytes - 1));
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  void newFrame(uint32_t sizeClass);
  void* allocateLarge(size_t n);
  void spend(Frame* frame);
  void giveBackSpent();
  void link(Frame* f);
  void unlink(Frame* f);

  Frame large_{0, 0, 0, &large_, &large_};  // the list of large blocks
  Frame* regions_ = nullptr;
  char* regionNext_ = nullptr;  // the next unused frame of the newest region
  char* regionEnd_ = nullptr;
  FreeBlock* free_[kClassCount] = {};
  char* carve_[kClassCount] = {};  // the unused rest of each class's newest frame
  char* carveEnd_[kClassCount] = {};
  size_t held_ = 0;
  bool draining_ = false;
  // Frames spent while draining, given back together: each return to the system costs a flush of the
  // address translations, which neighbouring frames then share.
  static constexpr size_t kSpentBatch = 64;
  Frame* spent_[kSpentBatch] = {};
  size_t spentCount_ = 0;
};

// How many nodes and attributes a parser may make of a text: a parser re-creates the formatting
// elements left open (the HTML standard's parser at each paragraph's text, libtidy at each block),
// so that a page of a few thousand tags can make millions of them. Real pages make about one and a
// half for each tag or attribute value written ('<' and '=' of the text); past kMadePerWritten of them
// (and kMadeFloor more) a page is refused instead of parsed.
inline constexpr size_t kMadePerWritten = 8;
inline constexpr size_t kMadeFloor = 65536;
size_t parserMadeLimit(std::string_view utf8);
// The same, told how many '<' and '=' the text has (each is one byte in UTF-8, and no byte of another
// character's UTF-8 is either): a caller that counted them already does not read the text again.
inline size_t parserMadeLimit(size_t written) { return kMadePerWritten * written + kMadeFloor; }
// What a parser may hold of a text of `bytes` bytes: the count above bounds the records, not what they
// hold (each re-created element copies its attributes' values), so the memory is bounded too, by
// kHeldPerByte times the text (real pages take up to twenty) and kHeldFloor more, within `budget`.
inline constexpr size_t kHeldPerByte = 64;
inline constexpr size_t kHeldFloor = 64u * 1024 * 1024;
inline size_t parserMemoryLimit(size_t bytes, size_t budget) {
  return bytes >= (budget - std::min(budget, kHeldFloor)) / kHeldPerByte ? budget : kHeldFloor + kHeldPerByte * bytes;
}

// The sizes of libtidy's node and attribute records, which its installed header does not declare:
// read once from a small parse, by the blocks that hold its body element and that element's first
// child's attribute. Zero for a size that could not be read (nothing of that size is then counted).
struct TidyRecordSizes {
  size_t node = 0;
  size_t attribute = 0;
};
TidyRecordSizes tidyRecordSizes();
// Sets the allocator to count libtidy's node and attribute records against what a parser may make
// of the text `utf8` (parserMadeLimit).
void countTidyRecordsOf(TidyBudgetAllocator& allocator, std::string_view utf8);
// The same against a limit the caller has (parserMadeLimit of the text).
void countTidyRecords(TidyBudgetAllocator& allocator, size_t madeLimit);

}  // namespace qelengine
