// The module's heap in framework tests: the C heap, bounded when the test says so to the bytes
// a heap of that size would still hand out (freed blocks give theirs back). A bounded heap
// tells its size and largest free block through k7qMemoryGetInt, as the launcher's heaps do,
// and counts the blocks it refused: in the launcher each refusal sounds the heap's alarm.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "api/k7q_memory.h"

namespace qmt::test {

struct BoundedHeap {
    // Bytes the heap may still hand out; below 0, no bound.
    static inline int64_t left = -1;
    static inline int refused = 0;

    static void* alloc(size_t n) {
        if (left >= 0 && static_cast<int64_t>(n) > left) return refuse();
        void* p = std::malloc(n);
        if (left >= 0) left -= usable(p);
        return p;
    }
    static void* realloc(void* p, size_t n) {
        const int64_t before = usable(p);
        if (left >= 0 && static_cast<int64_t>(n) > left + before) return refuse();
        void* q = std::realloc(p, n);
        if (q && left >= 0) left += before - usable(q);
        return q;
    }
    static void free(void* p) {
        if (left >= 0) left += usable(p);
        std::free(p);
    }
    // An unbounded heap tells no size.
    static int32_t getInt(int32_t property) {
        if (left < 0) return 0;
        if (property == K7Q_MEMORY_PROP_SIZE) return 1 << 30;
        if (property == K7Q_MEMORY_PROP_LARGEST_FREE) return static_cast<int32_t>(std::min<int64_t>(left, 1 << 30));
        return 0;
    }
    // The memory functions of a zu::test::FakeApi.
    template <class Api>
    static Api& install(Api& api) {
        return api.Set("k7qMallocBase", &alloc)
            .Set("k7qReallocBase", &realloc)
            .Set("k7qFreeBase", &free)
            .Set("k7qMemoryGetInt", &getInt);
    }

private:
    static int64_t usable(void* p) { return p ? static_cast<int64_t>(malloc_usable_size(p)) : 0; }
    static void* refuse() {
        ++refused;
        return nullptr;
    }
};

}  // namespace qmt::test
