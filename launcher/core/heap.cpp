/*
 * Provides two allocators that share one out-of-memory flag. Loader blocks carry a header just
 * before the address handed out, and realloc and free check it under the loader lock. The OS
 * functions wrap the C heap without header or lock, so a loader block must go back through
 * LoaderHeapFree, not OsFree.
 */
#include "launcher/core/heap.h"

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

#include "launcher/core/errors.h"

namespace k7q {
namespace {

// Stays set after a failure until OutOfMemoryFlagSet lowers it; atomic because the OS functions
// set it without the loader lock.
std::atomic<bool> g_outOfMemory{false};

// Each loader block carries its size in front so that realloc can zero the new tail.
struct LoaderBlockHeader {
    size_t size;
    size_t magic;
};
constexpr size_t kLoaderMagic = 0x4c4f4144u;  // "LOAD"

std::mutex g_loaderLock;

LoaderBlockHeader* HeaderOf(void* block) {
    auto* h = static_cast<LoaderBlockHeader*>(block) - 1;
    return h->magic == kLoaderMagic ? h : nullptr;
}

}  // namespace

void* LoaderHeapAlloc(size_t size) {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    auto* h = static_cast<LoaderBlockHeader*>(std::calloc(1, sizeof(LoaderBlockHeader) + size));
    if (!h) {
        g_outOfMemory = true;
        return nullptr;
    }
    h->size = size;
    h->magic = kLoaderMagic;
    return h + 1;
}

void* LoaderHeapRealloc(void* block, size_t size) {
    // Handed over before the lock is taken, since LoaderHeapAlloc takes the same non-recursive
    // mutex itself.
    if (!block) return LoaderHeapAlloc(size);
    std::lock_guard<std::mutex> lock(g_loaderLock);
    LoaderBlockHeader* h = HeaderOf(block);
    if (!h) return nullptr;
    size_t old = h->size;
    // When this fails the old block is still valid and still belongs to the caller.
    auto* n = static_cast<LoaderBlockHeader*>(std::realloc(h, sizeof(LoaderBlockHeader) + size));
    if (!n) {
        g_outOfMemory = true;
        return nullptr;
    }
    // Growing from 100 to 160 bytes clears bytes 100 to 159.
    if (size > old) std::memset(reinterpret_cast<char*>(n + 1) + old, 0, size - old);
    n->size = size;
    return n + 1;
}

void LoaderHeapFree(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(g_loaderLock);
    LoaderBlockHeader* h = HeaderOf(block);
    if (!h) return;
    h->magic = 0;
    std::free(h);
}

void* OsMallocChecked(size_t size, bool report) {
    // Zero becomes one byte, so that a null result can only mean failure.
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        g_outOfMemory = true;
        if (report) ErrorReport("Out of memory in k7qMallocOS allocating %zu bytes", size);
    }
    return p;
}

void* OsReallocChecked(void* block, size_t size, bool report) {
    void* p = std::realloc(block, size ? size : 1);
    if (!p) {
        g_outOfMemory = true;
        if (report) ErrorReport("Out of memory in k7qReallocOS allocating %zu bytes", size);
    }
    return p;
}

void OsFree(void* block) { std::free(block); }

bool OutOfMemoryFlag() { return g_outOfMemory; }
void OutOfMemoryFlagSet(bool value) { g_outOfMemory = value; }

}  // namespace k7q
