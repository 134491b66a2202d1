/*
 * Checks pools that hand out blocks of one size from larger chunks, and the deleter that tears
 * such pools down at exit. lazyPool fills a caller's null pointer with a new pool and registers
 * the address of that pointer, which lets deleteAll delete the pool and set the pointer back to
 * null. Once that pass has begun, registrations are refused until endRun opens the deleter for a
 * new run. The tests use deleters of their own, so one test's finished pass does not block
 * another's pools.
 */
#include <vector>

#include "framework/ostrel/src/common/lang/pool.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;

TEST(PoolTest, BlockSizesAndChunks) {
    // Sizes round up to a multiple of 4 with a minimum of 8: 33 becomes 36, 32 stays, 1 and 6
    // become 8. A chunk of one block is raised to two.
    struct Case {
        int requested, blockSize, perChunk, blocksPerChunk;
    } cases[] = {{33, 36, 32, 32}, {32, 32, 32, 32}, {1, 8, 1, 2}, {6, 8, 4, 4}};
    for (const Case& c : cases) {
        FixedSizePool pool(c.requested, c.perChunk, 1);
        EXPECT_EQ(pool.blockSize(), c.blockSize);
        EXPECT_EQ(pool.blocksPerChunk(), c.blocksPerChunk);
        EXPECT_EQ(pool.freeBlocks(), c.blocksPerChunk);
    }
}

TEST(PoolTest, ChunksAreAddedWhenFullAndFreedBlocksComeBackFirst) {
    FixedSizePool pool(33, 32, 1);
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i) blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.chunkCount(), 1);
    blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.chunkCount(), 2);
    EXPECT_EQ(pool.blocksInUse(), 33);
    // Two chunks of 32 make 64 blocks, less the 33 in use.
    EXPECT_EQ(pool.freeBlocks(), 31);
    pool.free(nullptr);
    EXPECT_EQ(pool.frees(), 0);
    pool.free(blocks[3]);
    EXPECT_EQ(pool.allocate(), blocks[3]);
    // The counter adds up calls and does not fall on a free: 33 first allocations and one reuse.
    EXPECT_EQ(pool.allocations(), 34);
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j) ASSERT_NE(blocks[i], blocks[j]);
}

// A chunk's blocks come in address order; blocks given back come first, most recent first,
// then the rest of the chunk, then the next chunk's from its start.
TEST(PoolTest, BlocksComeInAddressOrderAfterTheFreedOnes) {
    FixedSizePool pool(16, 4, 2);
    auto* a = static_cast<unsigned char*>(pool.allocate());
    EXPECT_EQ(pool.allocate(), a + 16);
    EXPECT_EQ(pool.allocate(), a + 32);
    pool.free(a + 16);
    pool.free(a);
    EXPECT_EQ(pool.allocate(), a);
    EXPECT_EQ(pool.allocate(), a + 16);
    EXPECT_EQ(pool.allocate(), a + 48);
    auto* b = static_cast<unsigned char*>(pool.allocate());
    // The first chunk spans 4 * 16 = 64 bytes from a. The second may lie on either side of it in
    // memory.
    EXPECT_TRUE(b < a || b >= a + 64) << "the second chunk";
    EXPECT_EQ(pool.allocate(), b + 16);
    EXPECT_EQ(pool.chunkCount(), 2);
    // Two chunks hold 8 blocks and 6 are out: four from a, two from b.
    EXPECT_EQ(pool.freeBlocks(), 2);
}

// Writes its number to the log when destroyed. The log is held by reference, so it must still
// exist when the deleter's pass runs.
class Ordered : public DExitDeleterItemBase {
public:
    Ordered(std::vector<int>& log, int n) : log_(log), n_(n) {}
    ~Ordered() override { log_.push_back(n_); }

private:
    std::vector<int>& log_;
    int n_;
};

TEST(ExitDeleterTest, DeletesInRegistrationOrderThenRefusesPools) {
    DExitDeleter deleter;
    std::vector<int> log;
    FixedSizePool* pool = nullptr;
    lazyPool(pool, 16, 4, 1, deleter).allocate();
    ASSERT_NE(pool, nullptr);
    // The items are handed over as bare pointers; the pass deletes them, first registered first.
    for (int n = 1; n <= 3; ++n) deleter.registerItem(new Ordered(log, n));
    EXPECT_EQ(raisedCode([&] { deleter.registerPool(nullptr); }), DNullPointerException);
    // Both a null address and the address of a null pool are refused.
    FixedSizePool* empty = nullptr;
    EXPECT_EQ(raisedCode([&] { deleter.registerPool(&empty); }), DNullPointerException);

    deleter.deleteAll();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pool, nullptr);
    EXPECT_TRUE(deleter.deleted());
    // After the pass no pool can be made, now or later.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(raisedCode([&] { lazyPool(pool, 16, 4, 1, deleter); }), DIllegalStateException);
        EXPECT_EQ(pool, nullptr);
    }
}

TEST(ExitDeleterTest, TheEndOfTheRunRunsAMissedPassAndAcceptsPoolsAgain) {
    DExitDeleter deleter;
    FixedSizePool* pool = nullptr;
    lazyPool(pool, 16, 4, 1, deleter).allocate();
    // No deleteAll came before, so endRun runs the pass itself and then leaves the deleter open.
    deleter.endRun();
    EXPECT_EQ(pool, nullptr) << "the pass the run missed";
    EXPECT_FALSE(deleter.deleted());
    lazyPool(pool, 16, 4, 1, deleter);
    deleter.deleteAll();
    EXPECT_EQ(raisedCode([&] { lazyPool(pool, 16, 4, 1, deleter); }), DIllegalStateException);
    deleter.endRun();
    EXPECT_EQ(deleter.itemCount(), 0);
    lazyPool(pool, 8, 2, 1, deleter).allocate();
    EXPECT_NE(pool, nullptr) << "a new run makes pools again";
    deleter.deleteAll();
}

TEST(ExitDeleterTest, RegistrationDuringThePassIsRefused) {
    DExitDeleter deleter;
    // Starts at 0, so a destructor that did not run would show up in the final comparison.
    uint32_t code = 0;
    class Registering : public DExitDeleterItemBase {
    public:
        Registering(DExitDeleter& d, uint32_t& code) : d_(d), code_(code) {}
        ~Registering() override {
            FixedSizePool* pool = nullptr;
            // raisedCode has to take the refusal inside the destructor, because an exception that
            // leaves a destructor normally ends the program.
            code_ = raisedCode([&] { lazyPool(pool, 8, 2, 1, d_); });
        }

    private:
        DExitDeleter& d_;
        uint32_t& code_;
    };
    deleter.registerItem(new Registering(deleter, code));
    deleter.deleteAll();
    EXPECT_EQ(code, DIllegalStateException);
}

}  // namespace
}  // namespace qmt::test
