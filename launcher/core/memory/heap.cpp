/*
 * Supplies the launcher's own memory in three forms: a zero-filled loader heap, checked wrappers
 * round the OS heap, and guarded blocks fenced by no-access pages. The loader heap begins with one
 * malloc'd region and adds segments through OsMallocChecked when that is full; g_loaderLock covers
 * all of it. Guarded blocks are recorded in a table of atomic slots, which frees and address
 * lookups search. Failed OS allocations set one shared out-of-memory flag that stays set until a
 * caller clears it.
 */
#include "launcher/core/memory/heap.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/memory/mem_heap.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/fibres/stack_switch.h"

namespace k7q {
namespace {

// Every report of the heaps is followed by a break into an attached debugger.
#define K7Q_REPORT(...) (ErrorReport(__VA_ARGS__), DebugBreakIfAttached())

// Loader code reads this after a failure to decide whether to show the low memory message.
std::atomic<bool> g_outOfMemory{false};

// The loader heap: one fixed region, then extension segments from the OS heap, each a
// general heap of its own, linked and freed only at loader exit.
constexpr size_t kLoaderRegion = 30000;
// Segments are at least this large, so that many small requests share one OS allocation.
constexpr size_t kLoaderSegmentMin = 32768;

// Header of one OS block, with the heap's region right behind it. The alignment makes the struct
// size a multiple of 16, which keeps the start of the region aligned too.
struct LoaderSegment {
    LoaderSegment* next;
    MemHeap* heap;
    alignas(16) uint8_t state[kMemHeapHeader];
};

std::mutex g_loaderLock;
void* g_loaderBlock = nullptr;
MemHeap* g_loaderHeap = nullptr;
LoaderSegment* g_segments = nullptr;

// The caller holds g_loaderLock. Does nothing once the heap exists, so repeated calls are fine,
// and it builds a new heap after a shutdown.
void LoaderInitLocked() {
    if (g_loaderHeap) return;
    g_loaderBlock = std::malloc(kMemHeapHeader + kLoaderRegion + kHeapAlign);
    if (!g_loaderBlock) {
        g_outOfMemory = true;
        return;
    }
    auto* bytes = static_cast<uint8_t*>(g_loaderBlock);
    g_loaderHeap = MemHeapInit(bytes, bytes + kMemHeapHeader, kLoaderRegion + kHeapAlign);
}

// Finds which heap a block came from, since it must be freed and resized there. Null means the
// block is not from the loader heap.
MemHeap* LoaderHeapOf(const void* block) {
    if (g_loaderHeap && MemHeapContains(g_loaderHeap, block)) return g_loaderHeap;
    for (LoaderSegment* s = g_segments; s; s = s->next)
        if (MemHeapContains(s->heap, block)) return s->heap;
    return nullptr;
}

// Tries the fixed region, then each segment, and adds a segment only when none has room. The
// caller holds g_loaderLock.
void* LoaderAllocLocked(size_t size) {
    LoaderInitLocked();
    if (!g_loaderHeap) return nullptr;
    if (void* p = MemHeapAlloc(g_loaderHeap, size)) return p;
    for (LoaderSegment* s = g_segments; s; s = s->next)
        if (void* p = MemHeapAlloc(s->heap, size)) return p;
    // A request of 1000 bytes gets the minimum of 32768, and one of 40000 gets 40064.
    size_t region = size + 64 > kLoaderSegmentMin ? size + 64 : kLoaderSegmentMin;
    auto* segment = static_cast<LoaderSegment*>(OsMallocChecked(sizeof(LoaderSegment) + region, true));
    if (!segment) return nullptr;
    segment->heap = MemHeapInit(segment->state, segment + 1, region);
    segment->next = g_segments;
    g_segments = segment;
    return MemHeapAlloc(segment->heap, size);
}

// The records of guarded blocks, in a fixed table that the crash report reads from its
// signal handler: no lock, no allocation. A slot is 0 free, 1 being filled or emptied, 2 live.
constexpr int kGuardedSlots = 256;
// The thread that moves the state to 1 owns the record until it stores 0 or 2.
struct GuardedSlot {
    std::atomic<int> state;
    GuardedBlockRecord record;
};
GuardedSlot g_guarded[kGuardedSlots];

// Blocks beyond the table are not named by crash reports; failed allocations are not kept
// (nothing looks them up).
void GuardedRecordAdd(void* address, size_t total, const char* name) {
    if (!address) return;
    for (GuardedSlot& slot : g_guarded) {
        int expected = 0;
        // Claims a free slot in one atomic step, so two threads cannot fill the same one.
        if (!slot.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        slot.record.address = address;
        slot.record.totalSize = total;
        slot.record.name[0] = '\0';
        if (name) LibStrLCopy(slot.record.name, name, sizeof slot.record.name);
        // The release order makes the finished record visible to any thread that reads state 2
        // with acquire.
        slot.state.store(2, std::memory_order_release);
        return;
    }
}

}  // namespace

void MemoryFirstStageInit() {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    LoaderInitLocked();
}

// Frees the regions whole, so every pointer from LoaderHeapAlloc is invalid afterwards, whether or
// not it was freed.
void LoaderHeapShutdown() {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    while (g_segments) {
        LoaderSegment* next = g_segments->next;
        OsFree(g_segments);
        g_segments = next;
    }
    std::free(g_loaderBlock);
    g_loaderBlock = nullptr;
    g_loaderHeap = nullptr;
}

void* LoaderHeapAlloc(size_t size) {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    if (HeapRequestTooLarge(size, "allocate")) return nullptr;
    void* p = LoaderAllocLocked(size);
    if (!p) {
        K7Q_REPORT("Internal out of memory in k7q loader heap [alloc size = %zu] [total=%d]", size,
                    int(kLoaderRegion));
        return nullptr;
    }
    std::memset(p, 0, size);
    return p;
}

// A null block is a plain allocation, and a block from elsewhere gives null. On failure the old
// block stays valid and still belongs to the caller.
void* LoaderHeapRealloc(void* block, size_t size) {
    if (!block) return LoaderHeapAlloc(size);
    std::lock_guard<std::mutex> lock(g_loaderLock);
    MemHeap* heap = LoaderHeapOf(block);
    if (!heap) return nullptr;
    if (HeapRequestTooLarge(size, "reallocate")) return nullptr;
    // Read before the resize, because the old block may be gone afterwards and both the copy and
    // the zero fill need this size.
    size_t old = MemHeapUsableSize(block);
    void* p = MemHeapRealloc(heap, block, size);
    if (!p) {
        // The first segment is full: move the block to wherever there is room.
        p = LoaderAllocLocked(size);
        if (p) {
            std::memcpy(p, block, old < size ? old : size);
            MemHeapFree(heap, block);
        }
    }
    if (!p) {
        K7Q_REPORT("Internal out of memory in k7q loader heap [alloc size = %zu]", size);
        return nullptr;
    }
    // Loader blocks are zero-filled, also when they grow.
    size_t now = MemHeapUsableSize(p);
    // If the usable size grows from 112 to 208 bytes, bytes 112 to 207 are cleared.
    if (now > old) std::memset(static_cast<uint8_t*>(p) + old, 0, now - old);
    return p;
}

void LoaderHeapFree(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(g_loaderLock);
    if (MemHeap* heap = LoaderHeapOf(block)) MemHeapFree(heap, block);
}

bool LoaderHeapContains(const void* block) {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    return block && LoaderHeapOf(block);
}

// A size of 0 asks for one byte, so null can only mean failure.
void* OsMallocChecked(size_t size, bool report) {
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        g_outOfMemory = true;
        if (report) K7Q_REPORT("Out of memory in k7qMallocOS allocating %zu bytes", size);
    }
    return p;
}

// As with realloc, a failure leaves the old block valid. Size 0 becomes 1, because realloc may
// free the block when given 0.
void* OsReallocChecked(void* block, size_t size, bool report) {
    void* p = std::realloc(block, size ? size : 1);
    if (!p) {
        g_outOfMemory = true;
        if (report) K7Q_REPORT("Out of memory in k7qReallocOS allocating %zu bytes", size);
    }
    return p;
}

void OsFree(void* block) { std::free(block); }

bool OutOfMemoryFlag() { return g_outOfMemory; }
void OutOfMemoryFlagSet(bool value) { g_outOfMemory = value; }

// Lays out a no-access page, the data pages and another no-access page, with the block pushed
// against the last one so that writing one byte past its end faults. With 4096-byte pages, 100
// bytes take three pages and start at offset 2 * 4096 - 100 = 8092. The pointer is therefore only
// as aligned as the size is.
void* OsAllocGuarded(size_t size, const char* name, bool report, bool guard) {
    (void)guard;  // Linux has no one-shot guard pages: the front page is always no-access
    size_t pages = (size + kGuardPageSize - 1) / kGuardPageSize;
    size_t total = (pages + 2) * kGuardPageSize;
    void* address = nullptr;
    // Size 0 skips the mapping and ends as a failure, with null returned and the out-of-memory
    // flag set.
    if (size > 0 && pages < (SIZE_MAX / kGuardPageSize) - 2) {
        // Everything is reserved without access and just the middle is opened, so the outer pages
        // are closed from the beginning.
        void* reserved = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved != MAP_FAILED) {
            if (mprotect(static_cast<uint8_t*>(reserved) + kGuardPageSize, pages * kGuardPageSize,
                         PROT_READ | PROT_WRITE) == 0)
                address = reserved;
            else munmap(reserved, total);
        }
    }
    if (!address) {
        if (name) GuardedRecordAdd(nullptr, total, name);
        if (report) K7Q_REPORT("Out of memory in k7qMallocOSGuarded allocating %zu bytes", size);
        g_outOfMemory = true;
        return nullptr;
    }
    GuardedRecordAdd(address, total, name);
    return static_cast<uint8_t*>(address) + kGuardPageSize * (pages + 1) - size;
}

void OsFreeGuarded(void* data) {
    if (!data) return;
    // The data starts inside the first data page, so rounding down and stepping back one page
    // gives the start of the mapping: offset 8092 goes to 4096 and then to 0.
    uintptr_t start = (reinterpret_cast<uintptr_t>(data) & ~(kGuardPageSize - 1)) - kGuardPageSize;
    // Only what this table handed out is ever unmapped.
    for (GuardedSlot& slot : g_guarded) {
        if (slot.state.load(std::memory_order_acquire) != 2 ||
            reinterpret_cast<uintptr_t>(slot.record.address) != start)
            continue;
        int expected = 2;
        // Only one of two threads freeing the same block gets past this, so the mapping is removed
        // once.
        if (!slot.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        munmap(slot.record.address, slot.record.totalSize);
        // Emptied before the slot is marked free, since another thread may fill it from then on.
        slot.record = GuardedBlockRecord{};
        slot.state.store(0, std::memory_order_release);
        return;
    }
}

// Also matches one page before and after the mapping, to name a block for a near miss: with
// 0x1000-byte pages, a mapping at 0x10000 of 0x3000 bytes matches 0xF000 to 0x13FFF. The result
// points into the live table and is not a copy.
const GuardedBlockRecord* GuardedBlockFind(const void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    for (const GuardedSlot& slot : g_guarded) {
        if (slot.state.load(std::memory_order_acquire) != 2) continue;
        auto start = reinterpret_cast<uintptr_t>(slot.record.address);
        if (a + kGuardPageSize >= start && a < start + slot.record.totalSize + kGuardPageSize)
            return &slot.record;
    }
    return nullptr;
}

int MemProtect(void* address, size_t size, int mode) {
    if (!address || size == 0) return 1;
    int protection;
    switch (mode) {
        case 1: protection = PROT_READ; break;
        case 3: protection = PROT_READ | PROT_WRITE; break;
        case 5: protection = PROT_READ | PROT_EXEC; break;
        case 7: protection = PROT_READ | PROT_WRITE | PROT_EXEC; break;
        // Any other mode, 0 included, takes all access away.
        default: protection = PROT_NONE; break;
    }
    // Protection works on whole pages, so the range is widened and neighbours on the same pages
    // change too. With 0x1000-byte pages, 0x20 bytes at 0x1FF0 cover 0x1000 to 0x2FFF.
    uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(kGuardPageSize - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + kGuardPageSize - 1) & ~(kGuardPageSize - 1);
    return mprotect(reinterpret_cast<void*>(start), end - start, protection) == 0 ? 0 : 1;
}

// The limit itself is allowed: 2147483647 passes and 2147483648 records an error. The verb is only
// a word for the message.
bool HeapRequestTooLarge(size_t size, const char* verb) {
    if (size <= 0x7fffffffu) return false;
    ErrorSetDetail("Tried to %s %zu bytes.  k7qMemory heaps can only allocate a maximum of %d bytes.", verb,
                   size, 2147483647);
    ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_PARAM, 2);
    return true;
}

}  // namespace k7q
