// libtidy's memory within a budget: every block libtidy takes is counted and kept on a list, so that a
// run whose memory runs out (the budget, or the system refusing) leaves libtidy at once through
// longjmp and every block it held is freed. libtidy itself never sees a failed allocation.
#pragma once

#include <tidy/tidy.h>

#include <csetjmp>
#include <cstddef>

namespace qelengine {

// Use: set `escape` to a jmp_buf armed by setjmp in a function that holds nothing with a destructor
// between the setjmp and its libtidy calls; when setjmp returns non-zero, call releaseAll(). Pass
// `&base` to tidyCreateWithAllocator and tidyBufInitWithAllocator.
struct TidyBudgetAllocator {
  struct alignas(std::max_align_t) Block {
    Block* prev;
    Block* next;
    size_t size;
  };

  TidyAllocator base;  // first, so that libtidy's pointer is ours
  size_t budget = 0;
  size_t used = 0;
  Block head{&head, &head, 0};
  std::jmp_buf* escape = nullptr;

  explicit TidyBudgetAllocator(size_t limit);
  TidyBudgetAllocator(const TidyBudgetAllocator&) = delete;
  TidyBudgetAllocator& operator=(const TidyBudgetAllocator&) = delete;
  ~TidyBudgetAllocator() { releaseAll(); }

  void* allocate(size_t n);
  void* reallocate(void* block, size_t n);
  void release(void* block);
  // Frees every block still held: after an escape, or in place of libtidy's own release.
  void releaseAll();
  // Leaves the run through the escape.
  [[noreturn]] void fail();

 private:
  void link(Block* b);
  void unlink(Block* b);
};

}  // namespace qelengine
