#include "core/qzalloc.h"

#include <atomic>
#include <cstdlib>

static std::atomic<QzAllocFailHook> g_failHook{nullptr};

void setQzAllocFailHook(QzAllocFailHook hook) { g_failHook.store(hook); }

static bool refused(size_t bytes) {
  QzAllocFailHook h = g_failHook.load(std::memory_order_relaxed);
  return h && h(bytes);
}

bool qzRefuses(size_t bytes) { return refused(bytes); }

void* qzMalloc(size_t bytes) {
  if (refused(bytes)) return nullptr;
  return std::malloc(bytes ? bytes : 1);
}

void* qzRealloc(void* block, size_t bytes) {
  if (refused(bytes)) return nullptr;
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, bytes);
}

void qzFree(void* block) { std::free(block); }
