/*
 * Tests the k7qMemory calls, the loader's own heap and the guarded blocks inside the test process,
 * without running the launcher. The MemoryTest cases write their heap sizes and flags as
 * configuration text, and Start parses it before it starts the memory subsystem, because the heaps
 * are laid out from those settings. A test then selects a heap for its thread with property 0,
 * allocates, and judges the result by the integer properties and the last recorded error. The
 * LoaderHeap and GuardedBlocks cases need no subsystem and call their functions directly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;

namespace {

std::string MemoryErrorText() { return k7qMemoryGetErrorString(); }

// The memory subsystem is not started in SetUp, since each test brings its own settings and one
// checks the calls made before the start. TearDown undoes the steps of SetUp in reverse order.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ConfigDeviceStart();
    }
    // With empty settings the heaps take their defaults. A failed ASSERT in this helper leaves
    // only the helper, so the test body would still go on.
    void Start(const std::string& settings = "") {
        ConfigParseText(settings.data(), settings.size(), "test");
        SubsystemSetHandlers(kSubsystemMemory, MemoryStart, MemoryStop);
        ASSERT_EQ(SubsystemsStart(kSubsystemMemory), 0);
        k7qMemoryGetError();
    }
    void TearDown() override {
        SubsystemsStop(kSubsystemMemory | kSubsystemDeviceCore);
        // The handlers are taken out after the stop, which still needs MemoryStop.
        SubsystemSetHandlers(kSubsystemMemory, nullptr, nullptr);
        ConfigDeviceStop();
        ErrorRecordingLower();
        ThreadRecordRelease();
    }
};

TEST_F(MemoryTest, DefaultHeapsAndPropertySums) {
    Start();
    EXPECT_EQ(k7qMemoryGetInt(K7Q_MEMORY_PROP_SIZE), 3145728);
    void* a = k7qMallocBase(1000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    // Properties 2 and 3 are the free and the used bytes and add up to the size, property 1. A
    // block uses more than was asked for, so 1000 bytes count as over 1000.
    EXPECT_EQ(k7qMemoryGetInt(2) + k7qMemoryGetInt(3), k7qMemoryGetInt(1));
    EXPECT_GT(k7qMemoryGetInt(3), 1000);
    EXPECT_EQ(k7qMemoryGetInt(6), 4096);
    EXPECT_EQ(k7qMemoryGetInt(9), -1);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_ERR_PARAM);
    k7qFreeBase(a);
    EXPECT_EQ(k7qMemoryGetInt(3), 0);

    ASSERT_EQ(k7qMemorySetInt(0, 7), 0);
    EXPECT_EQ(k7qMemoryGetInt(1), 51200);
    // Selecting a heap that was not created succeeds; only the allocation from it fails.
    ASSERT_EQ(k7qMemorySetInt(0, 3), 0);
    EXPECT_EQ(k7qMallocBase(16), nullptr);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_MEMORY_ERR_INVALID_STATE);
    EXPECT_NE(MemoryErrorText().find("k7qMallocBase [16 bytes] failed because heap 3 is not created"),
              std::string::npos);
}

TEST_F(MemoryTest, HeapIdsOutOfRangeAreRefusedAndTheCurrentHeapIsPerThread) {
    Start();
    // Valid ids run from 0 to 7, so 8 is the first one past the end. The refused calls leave heap
    // 0 selected.
    for (int32_t id : {8, -1, 1000}) {
        EXPECT_EQ(k7qMemorySetInt(0, id), 1);
        EXPECT_EQ(k7qMemoryGetError(), K7Q_ERR_PARAM);
        EXPECT_NE(MemoryErrorText().find("Invalid heapID " + std::to_string(id)), std::string::npos);
        EXPECT_EQ(k7qMemoryHeapCreate(id), 1);
        EXPECT_EQ(k7qMemoryHeapDestroy(id, 0), 1);
        EXPECT_EQ(k7qMemoryHeapAddress(id), nullptr);
    }
    EXPECT_EQ(k7qMemoryGetInt(0), 0);
    ASSERT_EQ(k7qMemorySetInt(0, 7), 0);
    // Starting at -1 shows that the 0 was really read by the new thread, which begins on heap 0
    // although this one is on heap 7.
    int32_t other = -1;
    std::thread([&] { other = k7qMemoryGetInt(0); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(k7qMemoryGetInt(0), 7);
}

TEST_F(MemoryTest, ExhaustedHeapFailsAndKeepsItsBlocks) {
    Start("[K7Q]\nMemSize2=4096\nMemFlags2=NO_MSG_ON_FAIL\n");
    ASSERT_EQ(k7qMemorySetInt(0, 2), 0);
    std::vector<void*> blocks;
    while (void* p = k7qMallocBase(100)) {
        std::memset(p, 0xab, 100);
        blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 20u);
    // 4096 / 100 allows 40 blocks at most, and the bookkeeping of each block makes it fewer.
    EXPECT_LE(blocks.size(), 4096u / 100);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_MEMORY_ERR_NO_MEM);
    EXPECT_NE(MemoryErrorText().find("heap 2 failed to allocate 100 bytes"), std::string::npos);
    // As an unsigned size this is just below the largest value, where adding a header or rounding
    // up would wrap round to a small number. It must fail instead.
    EXPECT_EQ(k7qMallocBase(size_t(-5)), nullptr);
    for (void* p : blocks) k7qFreeBase(p);
    EXPECT_EQ(k7qMemoryGetInt(3), 0);
    EXPECT_GE(k7qMemoryGetInt(4), 4000);
}

TEST_F(MemoryTest, DestroyRefusesNonEmptyHeap) {
    Start("[K7Q]\nMemSize1=65536\nMemFlags1=no_msg_on_fail\n");
    ASSERT_EQ(k7qMemorySetInt(0, 1), 0);
    void* p = k7qMallocBase(10);
    ASSERT_NE(p, nullptr);
    // With 1 as the second argument the live block makes the call fail. With 0 the heap goes and p
    // with it, so p is not freed afterwards.
    EXPECT_EQ(k7qMemoryHeapDestroy(1, 1), 1);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_MEMORY_ERR_INVALID_STATE);
    EXPECT_NE(MemoryErrorText().find("Attempt to destroy non-empty heap 1"), std::string::npos);
    EXPECT_EQ(k7qMemoryHeapDestroy(1, 0), 0);
    EXPECT_EQ(k7qMemoryHeapAddress(1), nullptr);
    EXPECT_EQ(k7qMemoryHeapDestroy(1, 0), 1);
    EXPECT_NE(MemoryErrorText().find("heap 1 not initialised"), std::string::npos);
    EXPECT_EQ(k7qMemoryHeapCreate(1), 0);
    EXPECT_NE(k7qMemoryHeapAddress(1), nullptr);
    EXPECT_EQ(k7qMemoryHeapCreate(1), 1);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_MEMORY_ERR_INVALID_STATE);
}

// Every byte a new heap hands out reads zero, also in a heap created again after its blocks
// were written.
TEST_F(MemoryTest, BlocksOfANewHeapReadZero) {
    Start("[K7Q]\nMemSize1=65536\nMemFlags1=NO_MSG_ON_FAIL\nMemSize2=65536\nMemFlags2=USE_STACK_ALLOCATOR | "
          "NO_MSG_ON_FAIL\n");
    // Heap 1 is an ordinary heap and heap 2 a stack heap. The first round leaves 0xab in the
    // memory, so the second would see it if the heap created again were not cleared.
    for (int32_t id : {1, 2})
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(k7qMemorySetInt(0, id), 0);
            std::vector<uint8_t*> blocks;
            while (auto* p = static_cast<uint8_t*>(k7qMallocBase(1000))) blocks.push_back(p);
            ASSERT_GT(blocks.size(), 50u) << id;
            for (uint8_t* p : blocks) {
                EXPECT_EQ(std::count(p, p + 1000, 0), 1000) << "heap " << id << " round " << round;
                std::memset(p, 0xab, 1000);
            }
            // Backwards, so that on the stack heap each block freed is the top one. The destroy
            // with 1 then also proves that the heap is empty.
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) k7qFreeBase(*it);
            ASSERT_EQ(k7qMemoryHeapDestroy(id, 1), 0);
            ASSERT_EQ(k7qMemoryHeapCreate(id), 0);
        }
}

TEST_F(MemoryTest, StackHeapGivesMemoryBackOnlyFromTheTop) {
    Start("[K7Q]\nMemSize3=65536\nMemFlags3=USE_STACK_ALLOCATOR | NO_MSG_ON_FAIL\n");
    ASSERT_EQ(k7qMemorySetInt(0, 3), 0);
    EXPECT_EQ(k7qMemoryGetInt(5) & 3, 3);
    int32_t empty = k7qMemoryGetInt(2);
    void* a = k7qMallocBase(100);
    void* b = k7qMallocBase(200);
    void* c = k7qMallocBase(300);
    int32_t full = k7qMemoryGetInt(2);
    k7qFreeBase(b);
    EXPECT_EQ(k7qMemoryGetInt(2), full);
    k7qFreeBase(a);
    EXPECT_EQ(k7qMemoryGetInt(2), full);
    // Blocks a and b were freed while c lay above them, which gave nothing back. Freeing c
    // releases all three at once.
    k7qFreeBase(c);
    EXPECT_EQ(k7qMemoryGetInt(2), empty);
    void* d = k7qReallocBase(nullptr, 64);
    void* e = k7qReallocBase(d, 1000);  // the last block grows in place
    EXPECT_EQ(d, e);
    EXPECT_EQ(k7qMemoryGetInt(2) + k7qMemoryGetInt(3), 65536);
}

TEST_F(MemoryTest, ReallocKeepsContentsAndRefusesForeignPointers) {
    Start("[K7Q]\nMemNoMsgOnFail=1\n");
    auto* p = static_cast<uint8_t*>(k7qMallocBase(64));
    for (int i = 0; i < 64; ++i) p[i] = uint8_t(i);
    void* filler = k7qMallocBase(32);  // keeps p from growing in place
    auto* q = static_cast<uint8_t*>(k7qReallocBase(p, 5000));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], i);
    k7qFreeBase(filler);
    k7qFreeBase(q);

    void* foreign = std::malloc(16);
    // A refused pointer is left alone, so the C heap still owns it and std::free below is valid.
    EXPECT_EQ(k7qReallocBase(foreign, 32), nullptr);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_MEMORY_ERR_INVALID_PTR);
    int32_t used = k7qMemoryGetInt(3);
    k7qFreeBase(foreign);  // shown as a report, nothing changes
    EXPECT_EQ(k7qMemoryGetInt(3), used);
    std::free(foreign);
}

TEST_F(MemoryTest, OsDirectHeapUsesTheProcessHeap) {
    // The size of 100 does not limit this heap: 100000 bytes succeed because the blocks come from
    // the process heap.
    Start("[K7Q]\nMemSize4=100\nMemFlags4=OS_DIRECT\n");
    ASSERT_EQ(k7qMemorySetInt(0, 4), 0);
    void* p = k7qMallocBase(100000);
    ASSERT_NE(p, nullptr);
    p = k7qReallocBase(p, 200000);
    ASSERT_NE(p, nullptr);
    k7qFreeBase(p);
}

TEST_F(MemoryTest, UserMemoryManager) {
    // Static, because the functions of a local class cannot use the automatic variables around it.
    static int calls = 0;
    struct Counting {
        static void* Malloc(size_t n) { return ++calls, std::malloc(n); }
        static void* Realloc(void* p, size_t n) { return ++calls, std::realloc(p, n); }
        static void Free(void* p) { ++calls, std::free(p); }
    };
    EXPECT_EQ(k7qMalloc(8), nullptr);  // memory device not started
    EXPECT_EQ(k7qMemoryGetError(), K7Q_ERR_UNAVAIL);
    Start();
    K7qMemoryManager table{Counting::Malloc, Counting::Realloc, Counting::Free};
    ASSERT_EQ(k7qMemorySetUserMemMgr(&table), 0);
    void* p = k7qMalloc(10);
    p = k7qRealloc(p, 20);
    k7qFree(p);
    k7qFree(nullptr);
    // One call each for malloc, realloc and free; freeing null does not reach the table.
    EXPECT_EQ(calls, 3);
    K7qMemoryManager got{};
    ASSERT_EQ(k7qMemoryGetUserMemMgr(&got), 0);
    EXPECT_EQ(got.malloc, table.malloc);
    EXPECT_EQ(k7qMemoryGetUserMemMgr(nullptr), 1);
    K7qMemoryManager partial{Counting::Malloc, nullptr, Counting::Free};
    EXPECT_EQ(k7qMemorySetUserMemMgr(&partial), 1);
    EXPECT_NE(MemoryErrorText().find("NULL ptr argument"), std::string::npos);
    // Null brings back the built-in heaps, which the used bytes below confirm.
    ASSERT_EQ(k7qMemorySetUserMemMgr(nullptr), 0);
    p = k7qMalloc(10);
    EXPECT_NE(p, nullptr);
    EXPECT_GT(k7qMemoryGetInt(3), 0);
    k7qFree(p);
}

TEST(LoaderHeap, ZeroFilledGrowsBeyondItsRegionAndIgnoresForeignBlocks) {
    MemoryFirstStageInit();
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) {
        auto* p = static_cast<uint8_t*>(LoaderHeapAlloc(1000));
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 1000; ++k) ASSERT_EQ(p[k], 0);
        std::memset(p, 0x5a, 1000);
        blocks.push_back(p);
    }
    auto* grown = static_cast<uint8_t*>(LoaderHeapRealloc(blocks[0], 3000));
    ASSERT_NE(grown, nullptr);
    // Byte 999 is the last of the old block and must be kept; byte 2999 is the last of the added
    // part and must read zero.
    EXPECT_EQ(grown[999], 0x5a);
    EXPECT_EQ(grown[2999], 0);
    // The old pointer is no longer valid after the move, and the loop at the end frees each entry
    // once.
    blocks[0] = grown;
    void* foreign = std::malloc(8);
    EXPECT_EQ(LoaderHeapRealloc(foreign, 16), nullptr);
    LoaderHeapFree(foreign);
    std::free(foreign);
    for (void* p : blocks) LoaderHeapFree(p);
}

TEST(GuardedBlocks, OverrunFaultsAtOnce) {
    auto* data = static_cast<char*>(OsAllocGuarded(100, "test", false, false));
    ASSERT_NE(data, nullptr);
    std::memset(data, 1, 100);
    // The block ends exactly on a page boundary, so the first byte past it lies in the guard page.
    // The total of three pages is a guard page, the data page and another guard page.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data + 100) % kGuardPageSize, 0u);
    const GuardedBlockRecord* record = GuardedBlockFind(data);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "test");
    EXPECT_EQ(record->totalSize, 3 * kGuardPageSize);
    EXPECT_DEATH({ data[100] = 1; }, "");
    // The index is -4097. With pages of 4096 bytes the data starts at 3996 in its page, so this
    // lands 101 bytes before that page, in the leading guard. Each death runs in a child process,
    // so the block is still there for the free.
    EXPECT_DEATH({ data[-4096 + 99 - 100] = 1; }, "");
    OsFreeGuarded(data);
    EXPECT_EQ(GuardedBlockFind(data), nullptr);
    EXPECT_EQ(OsAllocGuarded(0, "zero", false, false), nullptr);
    EXPECT_TRUE(OutOfMemoryFlag());
    // The refused size of 0 raised the flag, which would otherwise stay up for later tests.
    OutOfMemoryFlagSet(false);
}

TEST(GuardedBlocks, MemProtectModes) {
    // One whole page of data also starts on a page boundary, so the protection covers the block
    // and nothing else. Mode 1 takes writing away and mode 3 gives it back; null or a length of 0
    // is refused with 1.
    auto* data = static_cast<char*>(OsAllocGuarded(kGuardPageSize, "prot", false, false));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(MemProtect(nullptr, 10, 3), 1);
    EXPECT_EQ(MemProtect(data, 0, 3), 1);
    EXPECT_EQ(MemProtect(data, kGuardPageSize, 1), 0);
    EXPECT_DEATH({ data[0] = 1; }, "");
    EXPECT_EQ(MemProtect(data, kGuardPageSize, 3), 0);
    data[0] = 1;
    OsFreeGuarded(data);
}

}  // namespace
