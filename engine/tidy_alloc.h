// libtidy's and libgumbo's memory within a budget: every block they take is counted and kept, so that a
// run whose memory runs out (the budget, or the system refusing) leaves the library at once through
// longjmp and every block it held is freed. The library itself never sees a failed allocation.
//
// Both parsers take and give back millions of small blocks per large page; those come from size
// classes carved out of large chunks and are reused from a free list per class, so that a parse
// costs few calls to the system allocator. Larger blocks are taken one by one. The budget counts the
// bytes asked for, whatever the class rounds them to.
#pragma once

#include <tidy/tidy.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>

namespace qelengine {

// Use: set `escape` to a jmp_buf armed by setjmp in a function that holds nothing with a destructor
// between the setjmp and its libtidy calls; when setjmp returns non-zero, call releaseAll(). Pass
// `&base` to tidyCreateWithAllocator and tidyBufInitWithAllocator.
struct TidyBudgetAllocator {
  // What precedes every small block handed out: the bytes asked for and the size class. Both
  // libraries keep only pointers, integers and doubles in their blocks, so eight bytes align them.
  struct Header {
    uint32_t size;
    uint32_t sizeClass;
  };
  // What precedes a block of its own: its place on the list of large blocks and its size; its last
  // member lies where a small block's header does, so that release tells the two apart.
  struct alignas(std::max_align_t) Block {
    Block* prev;
    Block* next;
    size_t size;
    uint32_t unused;
    uint32_t sizeClass;  // kLarge
  };
  static constexpr uint32_t kLarge = ~uint32_t(0);
  static constexpr uint32_t kClassCount = 36;  // 8 to 256 bytes in steps of 8, then 512 to 4096
  static constexpr size_t kLargestSmall = 4096;
  static constexpr size_t kChunkBytes = 64 * 1024;

  TidyAllocator base;  // first, so that libtidy's pointer is ours
  size_t budget = 0;
  size_t used = 0;
  Block head{&head, &head, 0, 0, kLarge};
  std::jmp_buf* escape = nullptr;

  explicit TidyBudgetAllocator(size_t limit);
  TidyBudgetAllocator(const TidyBudgetAllocator&) = delete;
  TidyBudgetAllocator& operator=(const TidyBudgetAllocator&) = delete;
  ~TidyBudgetAllocator() { releaseAll(); }

  void* allocate(size_t n);
  void* reallocate(void* block, size_t n);
  void release(void* block);
  // Frees every block still held: after an escape, or in place of the library's own release.
  void releaseAll();
  // Leaves the run through the escape.
  [[noreturn]] void fail();

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Chunk {
    Chunk* next;
  };
  static uint32_t classOf(size_t n);
  static size_t classBytes(uint32_t sizeClass);
  void* allocateSmall(size_t n, uint32_t sizeClass);
  void* allocateLarge(size_t n);
  void link(Block* b);
  void unlink(Block* b);

  FreeBlock* free_[kClassCount] = {};
  Chunk* chunks_ = nullptr;
  char* carve_ = nullptr;  // the unused rest of the newest chunk
  char* carveEnd_ = nullptr;
};

}  // namespace qelengine
