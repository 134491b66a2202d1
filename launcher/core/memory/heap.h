// Launcher-internal allocation: the loader heap for the launcher's own bookkeeping, the OS
// heap with its out-of-memory flag, guarded page blocks and page protection.
// Calls the text helpers, the configuration (heap sizes) and the subsystem table; host pages via mmap.
#pragma once

#include <cstddef>

namespace k7q {

// Zero-filled blocks from the loader heap, under its lock.
void* LoaderHeapAlloc(size_t size);
// Only for blocks of the loader heap (null otherwise); a null block allocates.
void* LoaderHeapRealloc(void* block, size_t size);
// Ignored for null and for blocks outside the loader heap.
void LoaderHeapFree(void* block);
bool LoaderHeapContains(const void* block);

// Sets up the loader heap (harmless when already done); LoaderHeapShutdown frees it with
// its extension segments at loader exit.
void MemoryFirstStageInit();
void LoaderHeapShutdown();

// The C run-time heap; on failure the report flag shows an out-of-memory report, and the
// out-of-memory flag is set in every case.
void* OsMallocChecked(size_t size, bool report);
void* OsReallocChecked(void* block, size_t size, bool report);
void OsFree(void* block);

// Sizes above the heaps' 2147483647-byte limit record PARAM (verb: "allocate", ...).
bool HeapRequestTooLarge(size_t size, const char* verb);

// Set by every failed OS allocation; the loader reads it.
bool OutOfMemoryFlag();
void OutOfMemoryFlagSet(bool value);

constexpr size_t kGuardPageSize = 4096;

// A block whose data ends exactly where a no-access page begins, with a no-access page in
// front; readable and writable, never executable. Null on failure (a size of 0 fails).
void* OsAllocGuarded(size_t size, const char* name, bool report, bool guard);
void OsFreeGuarded(void* data);

struct GuardedBlockRecord {
    void* address;  // start of the reservation, null when the allocation failed
    size_t totalSize;
    char name[32];
};
// The first record whose range, widened by one page each side, holds address.
const GuardedBlockRecord* GuardedBlockFind(const void* address);

// Protection of the pages of a range: 1 read-only, 3 read-write, 5 execute-read,
// 7 execute-read-write, anything else no access. 0 on success; 1 for a null address or a
// zero size (nothing changes) and on failure.
int MemProtect(void* address, size_t size, int mode);

}  // namespace k7q
