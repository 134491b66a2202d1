/*
 * Serves the application's allocations from numbered heaps that are set up from the configuration.
 * MemoryStart fills g_heaps and has to run first; k7qMalloc, k7qRealloc and k7qFree then go
 * through the calling thread's manager table, whose default entries lead back to the Base
 * functions. Those take new blocks from the thread's current heap but find the owner of an
 * existing heap block by its address, so it can still be resized or freed after the current heap
 * has changed. g_heaps is shared by all threads, while the current heap and the manager belong to
 * one thread.
 */
#include "launcher/core/memory/memory_api.h"

#include <malloc.h>
#include <unistd.h>

#include <cstring>

#include "common/memory/mem_heap.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/fibres/thunks.h"

namespace k7q {
namespace {

// Every report of the heaps is followed by a break into an attached debugger.
#define K7Q_REPORT(...) (ErrorReport(__VA_ARGS__), DebugBreakIfAttached())

// At most one of heap and stack is set, and both point into block, the guarded reservation that
// holds allocator state and region together. An OS-direct record has none of the three, so its
// flag is what tells it apart from a heap not created.
struct MemHeapRecord {
    int32_t size;
    void* block;
    uint32_t flags;
    MemHeap* heap;
    StackHeap* stack;
};

MemHeapRecord g_heaps[K7Q_MEMORY_HEAP_COUNT];
// Grows in HeapCreateCore and is not reduced by HeapRelease, so destroying and recreating a
// 1000-byte heap counts 2000.
int64_t g_heapTotal = 0;
bool g_quiet = false;

// Used when the configured size is missing or out of range: 3 MiB for the default heap, 50 KiB for
// the run-time heap. The other heaps then get size 0 and stay inactive.
constexpr int32_t kHeap0Default = 3145728;
constexpr int32_t kHeap7Default = 51200;
// Rounds the state's size up to a multiple of kHeapAlign, which must be a power of two for the
// mask to work. With an alignment of 16, a 40-byte state would take 48.
constexpr size_t kStackHeapHeader = (sizeof(StackHeap) + kHeapAlign - 1) & ~(kHeapAlign - 1);

// Made on demand by ThreadMemStateCreate. A thread without one uses the default heap and
// kDirectManager.
struct ThreadMemState {
    int32_t currentHeap;
    K7qMemoryManager manager;
};
thread_local ThreadMemState* t_memState = nullptr;

// Plain function addresses without thunks, so that a thread with no state can allocate before
// anything has been set up for it.
constexpr K7qMemoryManager kDirectManager = {k7qMallocBase, k7qReallocBase, k7qFreeBase};

// The defaults, each through its thunk so that it runs like any other API call.
K7qMemoryManager DefaultManager() {
    // Falls back to the function's own address when no thunk can be had, so the table never ends
    // up with a null entry. The second argument is the size of the result: 8 for a pointer, 0 for
    // free, which returns nothing.
    auto thunk = [](const void* function, int32_t returnSize) {
        void* t = DynamicThunkGet(function, returnSize, false);
        return t ? t : const_cast<void*>(function);
    };
    K7qMemoryManager m;
    m.malloc = reinterpret_cast<void* (*)(size_t)>(thunk(reinterpret_cast<const void*>(k7qMallocBase), 8));
    m.realloc = reinterpret_cast<void* (*)(void*, size_t)>(thunk(reinterpret_cast<const void*>(k7qReallocBase), 8));
    m.free = reinterpret_cast<void (*)(void*)>(thunk(reinterpret_cast<const void*>(k7qFreeBase), 0));
    return m;
}

struct FlagWord {
    const char* word;
    uint32_t flag;
};
// Compared without regard to case by ParseFlags; a word not listed here is reported and sets no
// bit.
constexpr FlagWord kFlagWords[] = {
    {"NO_MSG_ON_FAIL", K7Q_MEMORY_NO_MSG_ON_FAIL},
    {"USE_STACK_ALLOCATOR", K7Q_MEMORY_USE_STACK_ALLOCATOR},
    {"INACTIVE", K7Q_MEMORY_INACTIVE},
    {"OS_DIRECT", K7Q_MEMORY_OS_DIRECT},
};

// Records a PARAM error itself, so callers only have to return their failure value. Must pass
// before an application's id is used as an index into g_heaps.
bool ValidHeapId(int32_t id) {
    if (id >= 0 && id < K7Q_MEMORY_HEAP_COUNT) return true;
    ErrorSetDetail("Invalid heapID %d", id);
    ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_PARAM, 2);
    return false;
}

int32_t CurrentHeapId() { return t_memState ? t_memState->currentHeap : K7Q_MEMORY_HEAP_DEFAULT; }

// A record without an allocator, whether OS-direct or not created, gives 0.
int32_t FreeBytes(const MemHeapRecord& r) {
    if (r.heap) return int32_t(MemHeapRegionSize(r.heap) - MemHeapUsed(r.heap));
    if (r.stack) return int32_t(StackHeapFreeBytes(r.stack));
    return 0;
}

// A stack heap's free space is one piece, but the next block's header comes out of it. Space no
// larger than that header gives 0, as the unsigned subtraction would otherwise wrap.
int32_t LargestFree(const MemHeapRecord& r) {
    if (r.heap) return int32_t(MemHeapLargestFree(r.heap));
    if (r.stack) {
        size_t free = StackHeapFreeBytes(r.stack);
        return free > kStackBlockHeader ? int32_t(free - kStackBlockHeader) : 0;
    }
    return 0;
}

// Silences only the visible report; callers still record the error for k7qMemoryGetError.
bool NoMessage(const MemHeapRecord& r) { return (r.flags & K7Q_MEMORY_NO_MSG_ON_FAIL) || g_quiet; }

// sysconf returns -1 for a value it cannot supply, which is turned into 0 here.
int64_t AvailableMemory() {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
}

// Keeps large byte counts printable with %d: 3221225472 becomes 2147483647 instead of a negative
// number.
int32_t Clamp32(int64_t v) { return v > 2147483647 ? 2147483647 : int32_t(v); }

// "MemSize%d" and the like: section K7Q first, then CORE.
bool SettingInt(const char* key, int32_t* out) {
    // The second section is read only when the first lookup fails, so a value in K7Q wins over one
    // in CORE.
    return k7qConfigGetInt("K7Q", key, out) == 0 || k7qConfigGetInt("CORE", key, out) == 0;
}

bool SettingString(const char* key, char* out) {
    return k7qConfigGetString("K7Q", key, out) == 0 || k7qConfigGetString("CORE", key, out) == 0;
}

// Splits at commas and bars, so "inactive, OS_DIRECT|foo" sets two flags and reports foo. Blanks
// separate nothing: "INACTIVE OS_DIRECT" is one unknown word.
uint32_t ParseFlags(const char* text, const char* settingName) {
    uint32_t flags = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == '|') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ',' && *p != '|') ++p;
        // Drops the blanks before the separator. The word's first character is not a blank, so at
        // least one character is left.
        const char* end = p;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
        char word[128];
        // A word longer than 127 characters is cut to leave room for the terminator.
        size_t n = size_t(end - start) < sizeof word - 1 ? size_t(end - start) : sizeof word - 1;
        std::memcpy(word, start, n);
        word[n] = '\0';
        bool known = false;
        for (const FlagWord& f : kFlagWords) {
            if (LibStrICompare(word, f.word) == 0) {
                flags |= f.flag;
                known = true;
            }
        }
        if (!known) K7Q_REPORT("Invalid flag %s in %s setting", word, settingName);
    }
    return flags;
}

// Builds the heap from the size and flags already in the record; id must be valid. An existing
// heap is refused with INVALID_STATE, since overwriting the record would lose its block.
bool HeapCreateCore(int32_t id, bool report) {
    MemHeapRecord& r = g_heaps[id];
    if (r.heap || r.stack) {
        ErrorSetDetail(nullptr);
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_INVALID_STATE, 1);
        return false;
    }
    // Nothing is reserved for an OS-direct heap: k7qMallocBase sends its requests to the C
    // run-time heap, so being active is just a flag.
    if (r.flags & K7Q_MEMORY_OS_DIRECT) {
        r.flags &= ~uint32_t(K7Q_MEMORY_INACTIVE);
        return true;
    }
    bool stack = r.flags & K7Q_MEMORY_USE_STACK_ALLOCATOR;
    size_t header = stack ? kStackHeapHeader : kMemHeapHeader;
    size_t size = r.size > 0 ? size_t(r.size) : 0;
    g_heapTotal += int64_t(size);
    char name[16];
    LibSnprintf(name, sizeof name, "heap%d", id);
    // Room for the header, the region and the alignment of both: the guarded block ends at
    // its guard page, so its start is aligned only as far as the size is.
    size_t total = size + header + 2 * kHeapAlign;
    // Asked to stay silent, because the failure is reported below with the heap's number and size.
    auto* block = static_cast<uint8_t*>(OsAllocGuarded(total, name, false, false));
    if (!block) {
        if (report)
            K7Q_REPORT("Out of system memory creating game heap %d [%d bytes] (%d bytes free)", id, r.size,
                        Clamp32(AvailableMemory()));
        ErrorSetDetail("Out of system memory creating game heap %d [%d bytes] (%d bytes free)", id, r.size,
                       Clamp32(AvailableMemory()));
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_NO_MEM, 2);
        return false;
    }
    // A fresh mapping reads zero already; clearing it again would fault in every page of
    // heaps that the game may never fill.
    r.block = block;
    // Rounds up to the next multiple of kHeapAlign; with 16, an address ending in 0x09 moves to
    // 0x10.
    auto align = [](uint8_t* p) {
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kHeapAlign - 1) & ~(kHeapAlign - 1));
    };
    uint8_t* state = align(block);
    uint8_t* region = align(state + header);
    // Each of the two alignments skips at most kHeapAlign - 1 bytes, and total has 2 * kHeapAlign
    // to spare, so room is never below size. With an alignment of 16, at most 30 of the 32 spare
    // bytes are lost.
    size_t room = static_cast<size_t>(block + total - region);
    if (stack) {
        r.stack = reinterpret_cast<StackHeap*>(state);
        StackHeapInit(r.stack, region, room);
        // Cuts the region back to the configured size, so that left-over alignment bytes do not
        // become extra capacity.
        if (r.stack->size > size) r.stack->size = size;
    } else {
        r.heap = MemHeapInit(state, region, room);
        // The first call shows how much the allocator makes of the whole room; only when that
        // exceeds the configured size is the heap, still empty, set up again with the smaller
        // limit.
        if (MemHeapRegionSize(r.heap) > size) MemHeapInit(state, region, size);
    }
    r.flags &= ~uint32_t(K7Q_MEMORY_INACTIVE);
    return true;
}

// Every block handed out from the heap becomes invalid. The size and the other flags stay, so
// k7qMemoryHeapCreate can build the same heap again.
void HeapRelease(MemHeapRecord& r) {
    OsFreeGuarded(r.block);
    r.block = nullptr;
    r.heap = nullptr;
    r.stack = nullptr;
    r.flags |= K7Q_MEMORY_INACTIVE;
}

void RecordNotInitialised(int32_t id) {
    ErrorSetDetail("heap %d not initialised", id);
    ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_INVALID_STATE, 2);
}

// Gate of the public allocation calls; records UNAVAIL when the device is not enabled.
bool MemoryDeviceUp() {
    if (SubsystemIsEnabled(kSubsystemMemory)) return true;
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_UNAVAIL, 1);
    return false;
}

// Returned by value, so a call already under way keeps its table even if the callback sets another
// manager.
K7qMemoryManager CurrentManager() { return t_memState ? t_memState->manager : kDirectManager; }

}  // namespace

// Returns 0 on success and 1 on the first failure; heaps made before that stay until MemoryStop
// releases them. Records are reset without releasing their blocks, so a second start needs a
// MemoryStop before it.
int MemoryStart() {
    // The C library's heap, once a process: blocks below 4 MiB come from the heap, and what is
    // freed stays there up to 64 MiB. Otherwise a game that makes and frees the same large
    // buffers again and again (a save's 100-200 KiB) hands the top of the heap back after each
    // and faults it in again on the next.
    static const bool tuned = mallopt(M_MMAP_THRESHOLD, 4 << 20) && mallopt(M_TRIM_THRESHOLD, 64 << 20);
    (void)tuned;
    // Read before the loop, which copies it into the flags of each heap.
    g_quiet = ConfigGetK7qIntOr("MemNoMsgOnFail", 0) != 0;
    for (int32_t id = 0; id < K7Q_MEMORY_HEAP_COUNT; ++id) {
        MemHeapRecord& r = g_heaps[id];
        r = MemHeapRecord{};
        char key[32];
        LibSnprintf(key, sizeof key, "MemSize%d", id);
        int32_t size = 0;
        bool found = SettingInt(key, &size);
        // The default heap also accepts the name without a number, but "MemSize0" style keys with
        // its id come first.
        if (!found && id == K7Q_MEMORY_HEAP_DEFAULT) found = SettingInt("MemSize", &size);
        // The upper limit leaves room for the rounding below: 2147483644 + 3 is 2147483647, the
        // largest int32_t.
        bool usable = found && size >= 1 && size <= 2147483644;
        if (id == K7Q_MEMORY_HEAP_DEFAULT && !usable) size = kHeap0Default;
        else if (id == K7Q_MEMORY_HEAP_RUNTIME && !usable) size = kHeap7Default;
        else if (!usable) size = 0;
        // Rounds up to a multiple of four, so 1001 becomes 1004.
        r.size = (size + 3) & ~3;

        char flags[kConfigValueBufferSize];
        LibSnprintf(key, sizeof key, "MemFlags%d", id);
        if (SettingString(key, flags)) r.flags = ParseFlags(flags, key);
        if (g_quiet) r.flags |= K7Q_MEMORY_NO_MSG_ON_FAIL;
        // A heap marked INACTIVE keeps its configured size and can be created later with
        // k7qMemoryHeapCreate.
        if (r.size > 0 && !(r.flags & K7Q_MEMORY_INACTIVE)) {
            if (!HeapCreateCore(id, false)) return 1;
        } else {
            r.flags |= K7Q_MEMORY_INACTIVE;
        }
    }
    // A trial block, freed at once, checks that the C run-time heap can still serve requests after
    // the heaps have been reserved; if not, the start fails.
    void* probe = OsMallocChecked(70000, false);
    if (!probe) {
        OutOfMemoryFlagSet(true);
        return 1;
    }
    OsFree(probe);
    return ThreadMemStateCreate() ? 0 : 1;
}

// Invalidates all blocks of the heaps. Only the calling thread's state is freed here; other
// threads have to call ThreadMemStateFree themselves.
void MemoryStop() {
    for (int32_t id = 0; id < K7Q_MEMORY_HEAP_COUNT; ++id) {
        MemHeapRecord& r = g_heaps[id];
        if (r.heap || r.stack) HeapRelease(r);
        else RecordNotInitialised(id);
    }
    ThreadMemStateFree();
}

// Does nothing when the thread already has a state, so a chosen heap and manager survive repeated
// calls.
bool ThreadMemStateCreate() {
    if (t_memState) return true;
    auto* state = static_cast<ThreadMemState*>(OsMallocChecked(sizeof(ThreadMemState), true));
    if (!state) return false;
    *state = ThreadMemState{0, DefaultManager()};
    t_memState = state;
    return true;
}

// Has to run on the thread that owns the state. Afterwards that thread is back on the default heap
// and the direct manager.
void ThreadMemStateFree() {
    if (!t_memState) return;
    std::memset(t_memState, 0, sizeof *t_memState);
    OsFree(t_memState);
    t_memState = nullptr;
}

int64_t HeapTotalSize() { return g_heapTotal; }

int32_t k7qMemoryGetError() { return ErrorTake(K7Q_DEVICE_MEMORY); }
const char* k7qMemoryGetErrorString() { return ErrorGetText(K7Q_DEVICE_MEMORY); }

// Allocates from the calling thread's current heap, with no fallback to another one when it is
// full. A heap that was never created gives INVALID_STATE, a failed request NO_MEM, both with a
// null result.
void* k7qMallocBase(size_t size) {
    int32_t id = CurrentHeapId();
    MemHeapRecord& r = g_heaps[id];
    void* p = nullptr;
    // Tested first because an OS-direct record has neither allocator and would otherwise count as
    // not created.
    if (r.flags & K7Q_MEMORY_OS_DIRECT) {
        p = OsMallocChecked(size, !NoMessage(r));
    } else if (r.heap) {
        if (!HeapRequestTooLarge(size, "allocate")) p = MemHeapAlloc(r.heap, size);
    } else if (r.stack) {
        p = StackHeapAlloc(r.stack, size);
    } else {
        ErrorSetDetail("k7qMallocBase [%ld bytes] failed because heap %d is not created", long(size), id);
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_INVALID_STATE, 2);
        if (!NoMessage(r)) K7Q_REPORT("k7qMallocBase [%zu bytes] failed because heap %d is not created", size, id);
        return nullptr;
    }
    if (p) return p;
    // Both read 0 for an OS-direct heap, which has no region to measure.
    int32_t free = FreeBytes(r), largest = LargestFree(r);
    ErrorSetDetail("heap %d failed to allocate %zu bytes (%d free, %d LFB)", id, size, free, largest);
    ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_NO_MEM, 2);
    if (!NoMessage(r)) {
        // Names the setting to raise: "MemSize" for the default heap, "MemSize3" for heap 3.
        char setting[16];
        if (id == K7Q_MEMORY_HEAP_DEFAULT) LibStrLCopy(setting, "MemSize", sizeof setting);
        else LibSnprintf(setting, sizeof setting, "MemSize%d", id);
        K7Q_REPORT("Heap %d out of memory. Allocating %zu bytes but only %d available (%d LFB). \n"
                    "Increase ekv setting [k7q] %s (current value is %d).",
                    id, size, free, largest, setting, r.size);
    }
    return nullptr;
}

// Resizes within the heap that holds the block, whichever heap is current; a null block is a plain
// allocation from the current heap.
void* k7qReallocBase(void* block, size_t size) {
    if (!block) return k7qMallocBase(size);
    int32_t holder = -1;
    bool osDirect = false;
    for (int32_t id = 0; id < K7Q_MEMORY_HEAP_COUNT && holder < 0; ++id) {
        const MemHeapRecord& r = g_heaps[id];
        if (r.flags & K7Q_MEMORY_OS_DIRECT) osDirect = true;
        if ((r.heap && MemHeapContains(r.heap, block)) || (r.stack && StackHeapContains(r.stack, block)))
            holder = id;
    }
    // An address outside all heaps goes to the C run-time heap only while the thread's current
    // heap is OS-direct. Otherwise the block is left alone and INVALID_PTR is recorded.
    if (holder < 0) {
        const MemHeapRecord& current = g_heaps[CurrentHeapId()];
        if (osDirect && (current.flags & K7Q_MEMORY_OS_DIRECT)) return OsReallocChecked(block, size, !NoMessage(current));
        ErrorSetDetail("Invalid pointer %p passed to k7qReallocBase", block);
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_INVALID_PTR, 2);
        if (!g_quiet) K7Q_REPORT("Invalid pointer %p passed to k7qReallocBase", block);
        return nullptr;
    }
    MemHeapRecord& r = g_heaps[holder];
    void* p = nullptr;
    if (r.heap) {
        if (!HeapRequestTooLarge(size, "reallocate")) p = MemHeapRealloc(r.heap, block, size);
    } else {
        p = StackHeapRealloc(r.stack, block, size);
    }
    if (p) return p;
    int32_t free = FreeBytes(r), largest = LargestFree(r);
    ErrorSetDetail("k7q k7qReallocBase failed on heap %d allocating %ld bytes (%d free, %d LFB)", holder,
                   long(size), free, largest);
    ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_NO_MEM, 2);
    if (!NoMessage(r))
        K7Q_REPORT("k7q k7qReallocBase failed on heap %d allocating %zu bytes (%d free, %d LFB)", holder, size,
                    free, largest);
    return nullptr;
}

// Looks for the owner by address. What no heap contains is passed to the C run-time heap if some
// record, not necessarily the current one, is OS-direct; else it is reported and left alone.
void k7qFreeBase(void* block) {
    if (!block) return;
    bool osDirect = false;
    for (MemHeapRecord& r : g_heaps) {
        if (r.flags & K7Q_MEMORY_OS_DIRECT) osDirect = true;
        if (r.heap && MemHeapContains(r.heap, block)) return MemHeapFree(r.heap, block);
        if (r.stack && StackHeapContains(r.stack, block)) return StackHeapFree(r.stack, block);
    }
    if (osDirect) OsFree(block);
    else K7Q_REPORT("Invalid pointer %p passed to k7qFreeBase", block);
}

// Runs the thread's manager through AppCallbackCall, which takes the arguments as an array of
// machine words and their count. With the default table the call ends in k7qMallocBase.
void* k7qMalloc(size_t size) {
    if (!MemoryDeviceUp()) return nullptr;
    K7qMemoryManager m = CurrentManager();
    if (!m.malloc) return nullptr;
    uintptr_t words[] = {size};
    return reinterpret_cast<void*>(uintptr_t(AppCallbackCall(reinterpret_cast<const void*>(m.malloc), 1, words)));
}

// The words must stand in the order of the callback's parameters: block, then size.
void* k7qRealloc(void* block, size_t size) {
    if (!MemoryDeviceUp()) return nullptr;
    K7qMemoryManager m = CurrentManager();
    if (!m.realloc) return nullptr;
    uintptr_t words[] = {reinterpret_cast<uintptr_t>(block), size};
    return reinterpret_cast<void*>(uintptr_t(AppCallbackCall(reinterpret_cast<const void*>(m.realloc), 2, words)));
}

// The device is checked before the pointer, so even a null block records UNAVAIL while the device
// is down.
void k7qFree(void* block) {
    if (!MemoryDeviceUp() || !block) return;
    K7qMemoryManager m = CurrentManager();
    if (!m.free) return;
    uintptr_t words[] = {reinterpret_cast<uintptr_t>(block)};
    AppCallbackCall(reinterpret_cast<const void*>(m.free), 1, words);
}

int k7qMemoryGetUserMemMgr(K7qMemoryManager* out) {
    if (!out) {
        ErrorSetDetail("NULL ptr argument");
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_PARAM, 2);
        return 1;
    }
    *out = CurrentManager();
    return 0;
}

// Applies to the calling thread only. The table must be complete, as a block has to be resized and
// freed by the manager that made it; it is copied, so the caller need not keep it. Null brings
// back the defaults.
int k7qMemorySetUserMemMgr(const K7qMemoryManager* table) {
    if (table && (!table->malloc || !table->realloc || !table->free)) {
        ErrorSetDetail("NULL ptr argument");
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_PARAM, 2);
        return 1;
    }
    if (!ThreadMemStateCreate()) return 1;
    t_memState->manager = table ? *table : DefaultManager();
    return 0;
}

// Answers for the calling thread's current heap. USED is derived: a size of 3145728 with 3000000
// free gives 145728. An unknown property records PARAM and gives -1.
int32_t k7qMemoryGetInt(int32_t property) {
    int32_t id = CurrentHeapId();
    const MemHeapRecord& r = g_heaps[id];
    switch (property) {
        case K7Q_MEMORY_PROP_HEAP_ID: return id;
        case K7Q_MEMORY_PROP_SIZE: return r.size;
        case K7Q_MEMORY_PROP_FREE: return FreeBytes(r);
        case K7Q_MEMORY_PROP_USED: return r.size - FreeBytes(r);
        case K7Q_MEMORY_PROP_LARGEST_FREE: return LargestFree(r);
        case K7Q_MEMORY_PROP_FLAGS: return int32_t(r.flags);
        case K7Q_MEMORY_PROP_GUARD_PAGE: return int32_t(kGuardPageSize);
        default:
            ErrorSetDetail(nullptr);
            ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_PARAM, 1);
            return -1;
    }
}

// Only the current heap can be set. The id is checked for range, not for existence, so choosing a
// heap not yet created succeeds and the next allocation fails.
int k7qMemorySetInt(int32_t property, int32_t value) {
    if (property != K7Q_MEMORY_PROP_HEAP_ID) {
        ErrorSetDetail(nullptr);
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_ERR_PARAM, 1);
        return 1;
    }
    if (!ValidHeapId(value) || !ThreadMemStateCreate()) return 1;
    t_memState->currentHeap = value;
    return 0;
}

// Uses the size and flags that MemoryStart read. The flag alone decides on the report, because
// MemoryStart has already merged the global quiet setting into it.
int k7qMemoryHeapCreate(int32_t heap) {
    if (!ValidHeapId(heap)) return 1;
    return HeapCreateCore(heap, !(g_heaps[heap].flags & K7Q_MEMORY_NO_MSG_ON_FAIL)) ? 0 : 1;
}

int k7qMemoryHeapDestroy(int32_t heap, int32_t refuseIfUsed) {
    if (!ValidHeapId(heap)) return 1;
    MemHeapRecord& r = g_heaps[heap];
    if (!r.heap && !r.stack) {
        RecordNotInitialised(heap);
        return 1;
    }
    // Up to four used bytes still count as empty in a general heap; a stack heap is empty once its
    // top is back at its base.
    bool inUse = r.heap ? MemHeapUsed(r.heap) >= 5 : r.stack->top > r.stack->base;
    // With refuseIfUsed at 0 the heap goes even when blocks are live, and pointers to them become
    // invalid.
    if (refuseIfUsed && inUse) {
        int32_t used = r.size - FreeBytes(r);
        if (!(r.flags & K7Q_MEMORY_NO_MSG_ON_FAIL))
            K7Q_REPORT("Attempt to destroy non-empty heap %d (%d bytes used)", heap, used);
        ErrorSetDetail("Attempt to destroy non-empty heap %d (%d bytes used)", heap, used);
        ErrorSet(K7Q_DEVICE_MEMORY, K7Q_MEMORY_ERR_INVALID_STATE, 2);
        return 1;
    }
    HeapRelease(r);
    return 0;
}

// Gives the start of the reservation, which lies before the allocator state and the region, so it
// is not the address of a first block. An OS-direct heap has none and records an error.
void* k7qMemoryHeapAddress(int32_t heap) {
    if (!ValidHeapId(heap)) return nullptr;
    if (!g_heaps[heap].block) {
        RecordNotInitialised(heap);
        return nullptr;
    }
    return g_heaps[heap].block;
}

}  // namespace k7q
