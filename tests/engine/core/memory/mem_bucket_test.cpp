#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

using MemBuckets = EngineTest;

TEST_F(MemBuckets, AllocationsFollowTheCurrentBucketAndFreesFindTheirBucket) {
    ZuMemorySelector* m = ZuMemManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ZuMemBucketGetCurrent(), 0);
    EXPECT_STREQ(m->Record(0)->name, "System");

    alignas(16) static uint8_t region[64 * 1024];
    auto* dl = new CZuMemBucketDLBuffer(region + 1, sizeof(region) - 1, "Scratch");
    EXPECT_EQ(dl->GetUsed(), 0);
    EXPECT_EQ(dl->GetSize() % 8, 0);
    ASSERT_TRUE(m->Register(3, dl, 0, nullptr));
    EXPECT_EQ(m->Record(0)->children, 1);
    void* inBuffer;
    {
        ZuScopedBucket scope(3);
        EXPECT_EQ(ZuMemBucketGetCurrent(), 3);
        inBuffer = malloc(100);
        EXPECT_TRUE(dl->Contains(inBuffer));
        EXPECT_GT(dl->GetUsed(), 100);
        inBuffer = realloc(inBuffer, 300);  // stays in its bucket
        EXPECT_TRUE(dl->Contains(inBuffer));
    }
    EXPECT_EQ(ZuMemBucketGetCurrent(), 0);
    void* onHeap = malloc(32);
    EXPECT_FALSE(dl->Contains(onHeap));
    free(inBuffer);  // from the system bucket's turn: still goes to its own bucket
    EXPECT_EQ(dl->GetUsed(), 0);
    free(onHeap);

    // A bucket id without a bucket: allocations fall back to the system heap.
    ZuMemBucketSet(5);
    void* fallback = malloc(16);
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(dl->Contains(fallback));
    free(fallback);
    ZuMemBucketSet(0);

    // Out of room in the buffer: reported, null.
    {
        ZuScopedBucket scope(3);
        EXPECT_EQ(malloc(1 << 20), nullptr);
    }
    EXPECT_TRUE(ErrorSeen("Bucket 'Scratch' out of memory. Allocating 1048576 bytes but only"));
    ZuMemBucketDestroy(3);
    EXPECT_EQ(m->Record(3)->bucket, nullptr);
    EXPECT_EQ(m->Record(0)->children, 0);
}

TEST_F(MemBuckets, BucketOneIsReportedAndSetAnyway) {
    ZuMemBucketSet(1);
    EXPECT_EQ(ZuMemBucketGetCurrent(), 1);
    EXPECT_EQ(EngineErrors().size(), 1u);
    EXPECT_TRUE(ErrorSeen("Can never set bucket 1 in release builds - it represents the system debug heap"));
    ZuMemBucketSet(0);
}

TEST_F(MemBuckets, SystemBucketFailureReportsHeapNumbers) {
    EXPECT_EQ(ZuMemBucketRealloc(ZuDefaultBucket(), nullptr, size_t(1) << 30), nullptr);
    // The platform heap's free bytes and largest free block, in that order.
    const int32_t free = api::k7qMemoryGetInt(2), largest = api::k7qMemoryGetInt(4);
    ASSERT_NE(free, largest);
    EXPECT_TRUE(ErrorSeen("Bucket 'System' out of memory. Allocating 1073741824 bytes but only " +
                          std::to_string(free) + " available (" + std::to_string(largest) + " LFB)"))
        << (EngineErrors().empty() ? "" : EngineErrors().back());
}

TEST_F(MemBuckets, UtilStartNestsAndMemoryOutlivesTheManager) {
    ZuUtilTerminate();
    EXPECT_EQ(ZuMemManager(), nullptr);
    void* before = malloc(24);  // platform functions
    ZuUtilInit();
    ZuUtilInit();
    void* during = malloc(24);
    ZuUtilTerminate();
    EXPECT_NE(ZuMemManager(), nullptr);
    free(before);  // found in the system bucket
    ZuUtilTerminate();
    EXPECT_EQ(ZuMemManager(), nullptr);
    EXPECT_EQ(ZuDefaultBucket(), nullptr);
    free(during);  // system memory stays valid after the stop
    ZuUtilInit();
}

TEST_F(MemBuckets, BufferBucketBounds) {
    alignas(4) static uint8_t buffer[103];
    struct Plain : CZuMemBucketBuffer {
        using CZuMemBucketBuffer::CZuMemBucketBuffer;
        void Free(void*) override {}
        void* Realloc(void*, size_t) override { return nullptr; }
    } b(buffer + 1, 102, "Plain");
    // The region starts at the next 4-byte boundary: 99 bytes left, 24 words.
    EXPECT_EQ(b.GetSize(), 96);
    EXPECT_FALSE(b.Contains(buffer + 1));
    EXPECT_TRUE(b.Contains(buffer + 4));
    EXPECT_TRUE(b.Contains(buffer + 99));
    EXPECT_FALSE(b.Contains(buffer + 100));
    EXPECT_EQ(b.GetFree(), -1);
}

}  // namespace
}  // namespace zu::test
