// Bob Jenkins' lookup3 hash (hashlittle), used by the script's name tables and by the check value
// of stored passwords, and a 64-bit millisecond tick count for time limits.
#pragma once

#include <cstddef>
#include <cstdint>

// lookup3 hashlittle: the value the published function gives on a little-endian machine, for
// any alignment of key. A null key with length 0 is allowed.
uint32_t hashlittle(const void* key, size_t length, uint32_t initval);

// Milliseconds since the system started (suspended time included); never wraps in practice.
uint64_t getTickCount64();
