// The system API table the checker binds the module's code to: the three heap calls go to
// the C library's heap, every other entry answers 0 (the checker opens no device).
#pragma once

#include <cstdlib>
#include <cstring>

#include "engine/core/api.h"

namespace wxs {

inline void BindHeapOnlyApi() {
    struct Heap {
        static void* Alloc(size_t n) { return std::malloc(n); }
        static void* Realloc(void* p, size_t n) { return std::realloc(p, n); }
        static void Free(void* p) { std::free(p); }
        static uintptr_t Zero() { return 0; }
    };
    static uint32_t hashes[k7q::kSystemApiModuleCount];
    static k7q::SystemApiFunction funcs[k7q::kSystemApiModuleCount];
    static const struct {
        const char* name;
        k7q::SystemApiFunction function;
    } heap[] = {
        {"k7qMallocBase", reinterpret_cast<k7q::SystemApiFunction>(&Heap::Alloc)},
        {"k7qReallocBase", reinterpret_cast<k7q::SystemApiFunction>(&Heap::Realloc)},
        {"k7qFreeBase", reinterpret_cast<k7q::SystemApiFunction>(&Heap::Free)},
    };
    for (uint32_t i = 0; i < k7q::kSystemApiModuleCount; ++i) {
        hashes[i] = k7q::kSystemApiHashes[i];
        funcs[i] = reinterpret_cast<k7q::SystemApiFunction>(&Heap::Zero);
        for (const auto& h : heap)
            if (std::strcmp(k7q::kSystemApiNames[i], h.name) == 0) funcs[i] = h.function;
    }
    static k7q::SystemApiTable table{};
    table.count = k7q::kSystemApiModuleCount;
    table.hashes = hashes;
    table.funcs = funcs;
    zu::ApiBind(&table);
}

}  // namespace wxs
