// The launcher's system API table with its heap entries on the C heap, for test programs
// that bind module code (the framework's pools) without the memory device's heaps.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/apitable/system_api_table.h"

namespace k7q::testing {

namespace c_heap {
inline void* Alloc(size_t n) { return std::malloc(n); }
inline void* Realloc(void* p, size_t n) { return std::realloc(p, n); }
inline void Free(void* p) { std::free(p); }
}  // namespace c_heap

// The table's functions with the three heap entries replaced; `replace` may swap more by name.
template <class Replace>
std::vector<SystemApiFunction> WithCHeap(const SystemApiTable& table, Replace&& replace) {
    std::vector<SystemApiFunction> funcs(table.funcs, table.funcs + table.count);
    for (uint32_t i = 0; i < table.count; ++i)
        for (uint32_t n = 0; n < kSystemApiModuleCount; ++n) {
            if (table.hashes[i] != kSystemApiHashes[n]) continue;
            const std::string name = kSystemApiNames[n];
            if (name == "k7qMallocBase") funcs[i] = reinterpret_cast<SystemApiFunction>(&c_heap::Alloc);
            if (name == "k7qReallocBase") funcs[i] = reinterpret_cast<SystemApiFunction>(&c_heap::Realloc);
            if (name == "k7qFreeBase") funcs[i] = reinterpret_cast<SystemApiFunction>(&c_heap::Free);
            replace(name, funcs[i]);
        }
    return funcs;
}
inline std::vector<SystemApiFunction> WithCHeap(const SystemApiTable& table) {
    return WithCHeap(table, [](const std::string&, SystemApiFunction&) {});
}

}  // namespace k7q::testing
