/*
 * Serves zlib's allocation callbacks from the OS heap; both ignore the opaque pointer, so they
 * need no per-stream state.
 */
#include "launcher/core/compression/zlib_alloc.h"

#include <cstdint>
#include <cstring>

#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"

namespace k7q {

void* ZlibAlloc(void* /*opaque*/, unsigned count, unsigned size) {
    size_t bytes = 0;
    // With a 32-bit size_t, 65536 x 65536 would wrap to 0 and yield far too small a block.
    if (__builtin_mul_overflow(static_cast<size_t>(count), static_cast<size_t>(size), &bytes)) {
        OutOfMemoryFlagSet(true);
        ErrorReport("Out of memory in k7qMallocOS allocating %zu bytes", SIZE_MAX);
        return nullptr;
    }
    void* block = OsMallocChecked(bytes, true);
    if (block) std::memset(block, 0, bytes);
    return block;
}

void ZlibFree(void* /*opaque*/, void* address) { OsFree(address); }

}  // namespace k7q
