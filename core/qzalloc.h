// The C-heap calls of the containers, in one place, so that tests can make the heap refuse a
// request and check that every container keeps its data and reports the failure.
#pragma once

#include <cstddef>

void* qzMalloc(size_t bytes);
void* qzRealloc(void* block, size_t bytes);
void qzFree(void* block);
// Whether the test hook below refuses a request of bytes, for a block taken from elsewhere than
// qzMalloc that tests should still be able to refuse.
bool qzRefuses(size_t bytes);

// Test hook: when set, a request for which the hook returns true is refused (null is returned,
// as a refusing heap would). Pass nullptr to remove it.
using QzAllocFailHook = bool (*)(size_t bytes);
void setQzAllocFailHook(QzAllocFailHook hook);
