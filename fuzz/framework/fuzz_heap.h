// The module table that framework fuzz targets run over: memory from the C heap, every
// other function answering 0.
#pragma once

#include <cstdlib>

#include "tests/engine/core/fake_api.h"

namespace fuzz {

inline void* HeapAlloc(size_t n) { return std::malloc(n); }
inline void* HeapRealloc(void* p, size_t n) { return std::realloc(p, n); }
inline void HeapFree(void* p) { std::free(p); }

// Binds once per process.
inline void BindFrameworkHeap() {
    static zu::test::FakeApi api;
    api.Set("k7qMallocBase", &HeapAlloc).Set("k7qReallocBase", &HeapRealloc).Set("k7qFreeBase", &HeapFree);
    api.Bind();
}

}  // namespace fuzz
