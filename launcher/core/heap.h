// Launcher-internal allocation: the loader heap for the launcher's own bookkeeping and the
// OS heap with its out-of-memory flag.
#pragma once

#include <cstddef>

namespace k7q {

// Zero-filled blocks from the loader heap, under its lock.
void* LoaderHeapAlloc(size_t size);
// Only for blocks of the loader heap (null otherwise); a null block allocates.
void* LoaderHeapRealloc(void* block, size_t size);
// Ignored for null and for blocks outside the loader heap.
void LoaderHeapFree(void* block);

// The C run-time heap; on failure the report flag shows an out-of-memory report, and the
// out-of-memory flag is set in every case.
void* OsMallocChecked(size_t size, bool report);
void* OsReallocChecked(void* block, size_t size, bool report);
void OsFree(void* block);

// Set by every failed OS allocation; the loader reads it.
bool OutOfMemoryFlag();
void OutOfMemoryFlagSet(bool value);

}  // namespace k7q
