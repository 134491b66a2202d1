/*
 * Drives one heap through 20000 random allocations, frees and resizes, keeping a list of live
 * blocks with their size and fill byte. Each block's bytes are checked when it is freed or
 * resized, and at the end the heap must be empty and whole again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "common/memory/mem_heap.h"

using namespace k7q;

namespace {

// Random allocation patterns checked against shadow copies of every block's contents.
TEST(MemHeapAllocator, RandomPatternsKeepBlocksIntact) {
    std::vector<uint8_t> area(kMemHeapHeader + (1 << 20));
    MemHeap* heap = MemHeapInit(area.data(), area.data() + kMemHeapHeader, 1 << 20);
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 rng(99);
    struct Live {
        uint8_t* p;
        size_t n;
        uint8_t fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        unsigned op = rng() % 3;
        if (op == 0 || live.empty()) {
            size_t n = (rng() % 4 == 0) ? rng() % 9000 : rng() % 200;
            auto* p = static_cast<uint8_t*>(MemHeapAlloc(heap, n));
            // Running out of room is allowed; the step is skipped.
            if (!p) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            uint8_t fill = uint8_t(rng());
            std::memset(p, fill, n);
            live.push_back({p, n, fill});
        } else if (op == 1) {
            size_t i = rng() % live.size();
            for (size_t k = 0; k < live[i].n; ++k) ASSERT_EQ(live[i].p[k], live[i].fill);
            MemHeapFree(heap, live[i].p);
            // The last entry fills the hole, as the order of the list does not matter.
            live[i] = live.back();
            live.pop_back();
        } else {
            size_t i = rng() % live.size();
            size_t n = rng() % 3000;
            auto* p = static_cast<uint8_t*>(MemHeapRealloc(heap, live[i].p, n));
            // The old record stays, so a null result must leave the old block live and unchanged.
            if (!p) continue;
            // Only the shared part must survive: going from 500 to 120 bytes or back checks 120.
            // The refill then covers the new size for later checks.
            for (size_t k = 0; k < std::min(n, live[i].n); ++k) ASSERT_EQ(p[k], live[i].fill);
            std::memset(p, live[i].fill, n);
            live[i].p = p;
            live[i].n = n;
        }
    }
    for (Live& l : live) MemHeapFree(heap, l.p);
    EXPECT_EQ(MemHeapUsed(heap), 0u);
    // Holds only if the freed neighbours were merged back into one block.
    EXPECT_EQ(MemHeapLargestFree(heap), MemHeapRegionSize(heap) - 16);
}

}  // namespace
