#include "tidy_alloc.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace qelengine {

namespace {

TidyBudgetAllocator& of(TidyAllocator* self) { return *reinterpret_cast<TidyBudgetAllocator*>(self); }

void* TIDY_CALL onAlloc(TidyAllocator* self, size_t n) { return of(self).allocate(n); }
void* TIDY_CALL onRealloc(TidyAllocator* self, void* block, size_t n) { return of(self).reallocate(block, n); }
void TIDY_CALL onFree(TidyAllocator* self, void* block) { of(self).release(block); }
// libtidy's panic would end the process; here it ends the run as a failed allocation does.
void TIDY_CALL onPanic(TidyAllocator* self, ctmbstr) { of(self).fail(); }

using Header = TidyBudgetAllocator::Header;
using Block = TidyBudgetAllocator::Block;

static_assert(sizeof(Block) % alignof(std::max_align_t) == 0 &&
                  offsetof(Block, sizeClass) == sizeof(Block) - sizeof(Header) + offsetof(Header, sizeClass),
              "a large block's class lies where a small block's does");

Header* headerOf(void* block) { return static_cast<Header*>(block) - 1; }
Block* blockOf(void* block) { return static_cast<Block*>(block) - 1; }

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

void TidyBudgetAllocator::link(Block* b) {
  b->prev = head.prev;
  b->next = &head;
  head.prev->next = b;
  head.prev = b;
}

void TidyBudgetAllocator::unlink(Block* b) {
  b->prev->next = b->next;
  b->next->prev = b->prev;
}

void* TidyBudgetAllocator::allocateSmall(size_t n, uint32_t sizeClass) {
  Header* h;
  if (FreeBlock* f = free_[sizeClass]) {
    free_[sizeClass] = f->next;
    h = reinterpret_cast<Header*>(f);
  } else {
    const size_t bytes = sizeof(Header) + classBytes(sizeClass);
    if (static_cast<size_t>(carveEnd_ - carve_) < bytes) {
      // The rest of the old chunk is too small for this class: it stays unused until releaseAll.
      auto* chunk = static_cast<Chunk*>(std::malloc(kChunkBytes));
      if (!chunk) fail();
      chunk->next = chunks_;
      chunks_ = chunk;
      carve_ = reinterpret_cast<char*>(chunk + 1);
      carveEnd_ = reinterpret_cast<char*>(chunk) + kChunkBytes;
    }
    h = reinterpret_cast<Header*>(carve_);
    carve_ += bytes;
  }
  h->size = static_cast<uint32_t>(n);
  h->sizeClass = sizeClass;
  used += n;
  return h + 1;
}

void* TidyBudgetAllocator::allocateLarge(size_t n) {
  auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + n));
  if (!b) fail();
  link(b);
  b->size = n;
  b->sizeClass = kLarge;
  used += n;
  return b + 1;
}

void* TidyBudgetAllocator::allocate(size_t n) {
  if (n > budget - std::min(used, budget)) fail();
  const uint32_t sizeClass = classOf(n);
  return sizeClass == kLarge ? allocateLarge(n) : allocateSmall(n, sizeClass);
}

void* TidyBudgetAllocator::reallocate(void* block, size_t n) {
  if (!block) return allocate(n);
  Header* old = headerOf(block);
  if (old->sizeClass != kLarge) {
    const size_t oldSize = old->size;
    if (n > oldSize && n - oldSize > budget - std::min(used, budget)) fail();
    if (n > 0 && classOf(n) == old->sizeClass) {
      used = used - oldSize + n;
      old->size = static_cast<uint32_t>(n);
      return block;
    }
    void* moved = allocate(n);
    std::memcpy(moved, block, std::min(oldSize, n));
    release(block);
    return moved;
  }
  Block* b = blockOf(block);
  const size_t oldSize = b->size;
  if (n > oldSize && n - oldSize > budget - std::min(used, budget)) fail();
  unlink(b);
  auto* grown = static_cast<Block*>(std::realloc(b, sizeof(Block) + n));
  if (!grown) {
    link(b);  // still the library's, freed with the rest
    fail();
  }
  link(grown);
  used = used - oldSize + n;
  grown->size = n;
  return grown + 1;
}

void TidyBudgetAllocator::release(void* block) {
  if (!block) return;
  Header* h = headerOf(block);
  if (h->sizeClass != kLarge) {
    const uint32_t sizeClass = h->sizeClass;
    used -= h->size;
    auto* f = reinterpret_cast<FreeBlock*>(h);  // over the header
    f->next = free_[sizeClass];
    free_[sizeClass] = f;
    return;
  }
  Block* b = blockOf(block);
  used -= b->size;
  unlink(b);
  std::free(b);
}

void TidyBudgetAllocator::releaseAll() {
  while (head.next != &head) {
    Block* b = head.next;
    unlink(b);
    std::free(b);
  }
  while (chunks_) {
    Chunk* c = chunks_;
    chunks_ = c->next;
    std::free(c);
  }
  std::fill(std::begin(free_), std::end(free_), nullptr);
  carve_ = carveEnd_ = nullptr;
  used = 0;
}

}  // namespace qelengine
