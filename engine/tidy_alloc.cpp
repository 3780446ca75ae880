#include "tidy_alloc.h"

#include <algorithm>
#include <cstdlib>

namespace qelengine {

namespace {

TidyBudgetAllocator& of(TidyAllocator* self) { return *reinterpret_cast<TidyBudgetAllocator*>(self); }

void* TIDY_CALL onAlloc(TidyAllocator* self, size_t n) { return of(self).allocate(n); }
void* TIDY_CALL onRealloc(TidyAllocator* self, void* block, size_t n) { return of(self).reallocate(block, n); }
void TIDY_CALL onFree(TidyAllocator* self, void* block) { of(self).release(block); }
// libtidy's panic would end the process; here it ends the run as a failed allocation does.
void TIDY_CALL onPanic(TidyAllocator* self, ctmbstr) { of(self).fail(); }

}  // namespace

TidyBudgetAllocator::TidyBudgetAllocator(size_t limit) : budget(limit) {
  static const TidyAllocatorVtbl table = {onAlloc, onRealloc, onFree, onPanic};
  base.vtbl = &table;
}

void TidyBudgetAllocator::fail() { std::longjmp(*escape, 1); }

void TidyBudgetAllocator::link(Block* b) {
  b->prev = head.prev;
  b->next = &head;
  head.prev->next = b;
  head.prev = b;
  used += b->size;
}

void TidyBudgetAllocator::unlink(Block* b) {
  b->prev->next = b->next;
  b->next->prev = b->prev;
  used -= b->size;
}

void* TidyBudgetAllocator::allocate(size_t n) {
  if (n > budget - std::min(used, budget)) fail();
  auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + n));
  if (!b) fail();
  b->size = n;
  link(b);
  return b + 1;
}

void* TidyBudgetAllocator::reallocate(void* block, size_t n) {
  if (!block) return allocate(n);
  Block* old = static_cast<Block*>(block) - 1;
  if (n > old->size && n - old->size > budget - std::min(used, budget)) fail();
  unlink(old);
  auto* b = static_cast<Block*>(std::realloc(old, sizeof(Block) + n));
  if (!b) {
    link(old);  // still libtidy's, freed with the rest
    fail();
  }
  b->size = n;
  link(b);
  return b + 1;
}

void TidyBudgetAllocator::release(void* block) {
  if (!block) return;
  Block* b = static_cast<Block*>(block) - 1;
  unlink(b);
  std::free(b);
}

void TidyBudgetAllocator::releaseAll() {
  while (head.next != &head) {
    Block* b = head.next;
    unlink(b);
    std::free(b);
  }
}

}  // namespace qelengine
