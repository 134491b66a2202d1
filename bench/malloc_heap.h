// The launcher's base heap calls served by the C library, for benchmarks that run framework or
// SDK code without the launcher.
#pragma once

#include <cstdlib>

#include "tests/engine/core/fake_api.h"

namespace bench {

inline void* MallocHeapAlloc(size_t n) { return std::malloc(n); }
inline void* MallocHeapRealloc(void* p, size_t n) { return std::realloc(p, n); }
inline void MallocHeapFree(void* p) { std::free(p); }

// Binds api with the base heap calls set; api must outlive the run.
inline void BindMallocHeap(zu::test::FakeApi& api) {
    api.Set("k7qMallocBase", &MallocHeapAlloc)
        .Set("k7qReallocBase", &MallocHeapRealloc)
        .Set("k7qFreeBase", &MallocHeapFree);
    api.Bind();
}

}  // namespace bench
