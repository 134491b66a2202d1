// Allocation callbacks that route zlib's memory through the launcher's OS heap.
#pragma once

namespace k7q {

// count x size zero-filled bytes; null (after the out-of-memory report) on failure or when
// the product overflows.
void* ZlibAlloc(void* opaque, unsigned count, unsigned size);
void ZlibFree(void* opaque, void* address);

}  // namespace k7q
