// Start and end of the C library layer, its locks, error number, memory routing and exit.
#include <cstdint>
#include <cstdio>
#include <new>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"

namespace zu {

namespace {

// malloc, realloc and free go through a table of three functions that ThreadTable makes for each
// thread on first use. The manager handed to the API points at dispatchers that read the same
// table, so requests from both sides meet there. Until CrtStart has made the locks and the key,
// locking does nothing and g_fallback serves. CrtEnd runs the exit functions first, while streams,
// locks and tables still work, and then takes those down. The error number is one plain variable
// shared by all threads.
int g_errno;
bool g_started;
bool g_runtimeStarted;
bool g_aborting;
int32_t g_locks[4];
PthreadKey g_memoryKey;

constexpr int kAtExitMax = 64;
void (*g_atExit[kAtExitMax])();
int g_atExitCount;

void* DefaultAlloc(size_t n) { return api::k7qMallocBase(n); }
void* DefaultRealloc(void* p, size_t n) { return api::k7qReallocBase(p, n); }
void DefaultFree(void* p) { api::k7qFreeBase(p); }
constexpr MemoryFunctions kDefaults{DefaultAlloc, DefaultRealloc, DefaultFree};
// Before the key exists (or without room for a table) the platform defaults serve.
MemoryFunctions g_fallback = kDefaults;

MemoryFunctions* ThreadTable();
void* DispatchMalloc(size_t n) { return ThreadTable()->alloc(n); }
void* DispatchRealloc(void* p, size_t n) { return ThreadTable()->realloc(p, n); }
void DispatchFree(void* p) { ThreadTable()->free(p); }

MemoryFunctions* ThreadTable() {
    if (!g_memoryKey) return &g_fallback;
    auto* table = static_cast<MemoryFunctions*>(pthread_getspecific(g_memoryKey));
    if (table) return table;
    // CrtInternalAlloc goes straight to the base allocator. Calling malloc here would come back
    // into ThreadTable before the table exists and never end.
    table = static_cast<MemoryFunctions*>(CrtInternalAlloc(sizeof(MemoryFunctions)));
    if (!table) return &g_fallback;
    if (pthread_setspecific(g_memoryKey, table) != 0) {
        CrtInternalFree(table);
        return &g_fallback;
    }
    *table = kDefaults;
    // Static, because the API is given its address and this call returns.
    static constexpr K7qMemoryManager kDispatchers{DispatchMalloc, DispatchRealloc, DispatchFree};
    api::k7qMemorySetUserMemMgr(&kDispatchers);
    *table = kDefaults;
    return table;
}

// Last registered runs first. The count drops before the call, so a function that registers
// another gets it run next, and one that calls exit is not entered twice.
void RunAtExit() {
    while (g_atExitCount > 0) g_atExit[--g_atExitCount]();
}

}  // namespace

int& Errno() { return g_errno; }

// The heap property is switched to the runtime heap for this one allocation and put back
// afterwards, on failure too, so the caller's choice of heap survives.
void* CrtInternalAlloc(size_t size) {
    int32_t previous = api::k7qMemoryGetInt(K7Q_MEMORY_PROP_HEAP_ID);
    api::k7qMemorySetInt(K7Q_MEMORY_PROP_HEAP_ID, K7Q_MEMORY_HEAP_RUNTIME);
    void* p = api::k7qMallocBase(size);
    if (!p) {
        k7qDebugErrorPrintf("CRT out of memory (%d)", static_cast<int>(size));
        if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
    }
    api::k7qMemorySetInt(K7Q_MEMORY_PROP_HEAP_ID, previous);
    return p;
}

// Also the destructor of the memory key: it frees a thread's table itself, so it must not go
// through that table.
void CrtInternalFree(void* p) {
    if (p) api::k7qFreeBase(p);
}

// which must be 0 to 3. A zero lock was never created or is already destroyed, and is passed over.
void CrtLock(int which) {
    if (g_locks[which]) k7qThreadLockAcquire(g_locks[which], -1);
}
void CrtUnlock(int which) {
    if (g_locks[which]) k7qThreadLockRelease(g_locks[which]);
}

void CrtStart() {
    FilesReset();
    if (ExtLoadSilently(kExtThread)) {
        for (int32_t& lock : g_locks) lock = k7qThreadLockCreate();
    }
    pthread_key_create(&g_memoryKey, CrtInternalFree, 127);
    // Makes the starting thread's table now, which also registers the dispatchers with the API.
    ThreadTable();
    g_started = g_runtimeStarted = true;
}

void CrtEnd() {
    g_started = g_runtimeStarted = false;
    RunAtExit();
    for (int32_t& lock : g_locks) {
        if (lock) k7qThreadLockDestroy(lock);
        // Zero makes later CrtLock and CrtUnlock calls skip the destroyed lock.
        lock = 0;
    }
    for (int i = 0; i < kFileCount; ++i) std::memset(StdStream(i), 0, sizeof(FILE));
    // What the layer took for itself goes back with the run: console buffers and redirect
    // files, the memory key with every thread's table, the value tables.
    ConsoleEnd();
    PthreadKey key = g_memoryKey;
    g_memoryKey = nullptr;  // from here on the defaults serve
    ThreadsEnd(key);
    // Drops functions that crt_set_memory_functions may have stored in the fallback.
    g_fallback = kDefaults;
}

bool CrtStarted() { return g_started; }

void CrtDetach() {
    // The exit functions belong to a run that ended elsewhere; the launcher may already be
    // tearing down, so nothing here calls the API.
    if (!g_runtimeStarted) return;
    g_started = g_runtimeStarted = false;
    g_atExitCount = 0;
}

bool CrtAtExitListed(void (*function)()) {
    for (int i = 0; i < g_atExitCount; ++i)
        if (g_atExit[i] == function) return true;
    return false;
}

void* malloc(size_t size) { return ThreadTable()->alloc(size); }
void* realloc(void* p, size_t size) { return ThreadTable()->realloc(p, size); }
void free(void* p) {
    if (p) ThreadTable()->free(p);
}
void* calloc(size_t count, size_t size) {
    // count * size must not wrap into a small block.
    if (size && count > SIZE_MAX / size) {
        g_errno = kENOMEM;
        return nullptr;
    }
    void* p = malloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

int crt_get_memory_functions(MemoryFunctions* out) {
    *out = *ThreadTable();
    return 0;
}
// Changes the calling thread's table only, or the shared fallback when that serves. Null restores
// the defaults.
int crt_set_memory_functions(const MemoryFunctions* table) {
    *ThreadTable() = table ? *table : kDefaults;
    return 0;
}

// Takes 64 functions at most. Duplicates are kept and run once per entry; CrtAtExitListed lets a
// caller check first.
int atexit(void (*function)()) {
    if (!function || g_atExitCount == kAtExitMax) return -1;
    g_atExit[g_atExitCount++] = function;
    return 0;
}

// Unlike exit, leaves the registered functions unrun.
void abort() {
    g_aborting = true;
    api::k7qDeviceExit(255);
    __builtin_unreachable();
}

void exit(int code) {
    RunAtExit();
    api::k7qDeviceExit(code);
    __builtin_unreachable();
}

// Formats into a static buffer, so CrtInternalAlloc can report that memory is out without asking
// for more. Text beyond 2047 characters is cut.
int k7qDebugErrorPrintf(const char* format, ...) {
    static char text[2048];
    if (!format || !*format) return api::k7qDebugErrorShow(0, "Error");
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return api::k7qDebugErrorShow(0, text);
}

namespace {
CZuDefaultMallocRouter* g_router;
}

// The router constructed last becomes the current one; the destructor clears the pointer only if
// no later router has replaced it.
CZuDefaultMallocRouter::CZuDefaultMallocRouter() { g_router = this; }
CZuDefaultMallocRouter::~CZuDefaultMallocRouter() {
    if (g_router == this) g_router = nullptr;
}
void* CZuDefaultMallocRouter::Alloc(size_t size, size_t) { return malloc(size); }
void CZuDefaultMallocRouter::Free(void* p, size_t) { free(p); }
void* CZuDefaultMallocRouter::Realloc(void* p, size_t size, size_t) { return realloc(p, size); }

CZuDefaultMallocRouter* ZuMallocRouterCurrent() {
    if (!g_router) {
        // Placement into static storage: no destructor runs behind the layer's end.
        alignas(CZuDefaultMallocRouter) static unsigned char storage[sizeof(CZuDefaultMallocRouter)];
        new (storage) CZuDefaultMallocRouter();
    }
    return g_router;
}
void ZuMallocRouterFree(void* p, size_t elementSize) { ZuMallocRouterCurrent()->Free(p, elementSize); }
void* ZuMallocRouterRealloc(void* p, size_t size, size_t elementSize) {
    return ZuMallocRouterCurrent()->Realloc(p, size, elementSize);
}

}  // namespace zu
