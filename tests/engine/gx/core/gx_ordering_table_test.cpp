// The software back end's ordering-table block: its layout, the four selections, the frame
// reset that empties it, and sizes it refuses.
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {
namespace {

// Pins down the memory layout and the selections of the software back end's ordering tables. One
// block holds the primitive records followed by the front, depth-table and back buckets, so a
// region is a range of one contiguous bucket array, while slot records sit in arrays of their own.
// Tests allocate a block with chosen sizes, then select, dirty, reset or refuse it, and read the
// outcome from the context's shared state.
class GxOrderingTable : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        StartSoftware();
        ASSERT_NE(g_zuGx, nullptr);
    }
    // Returns a reference into the context, so a name bound to it sees later allocations,
    // selections and resets.
    static ZuGxOrderingTables& Ot() { return g_zuGx->ot; }
    static bool AllEmpty(const ZuGxOTBucket* b, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            if (b[i] != kZuGxOTEmpty) return false;
        return true;
    }
    // A firstXY of -1 marks a slot record that nothing has been drawn into.
    static bool AllUnused(const ZuGxSlotRecord* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            if (s[i].firstXY != -1) return false;
        return true;
    }
};

TEST_F(GxOrderingTable, TheBlockHoldsRecordsThenFrontTableAndBackBuckets) {
    ASSERT_TRUE(ZuGxAllocOrderingTables(0x8000 / 4, 4096, 32, 4));
    const ZuGxOrderingTables& t = Ot();
    EXPECT_EQ(t.records, t.block);
    EXPECT_EQ(t.recordCursor, t.records);
    // The mark lies 4096 bytes before the end of the records: 0x8000 - 0x1000 = 0x7000 bytes in.
    EXPECT_EQ(t.highWater, t.records + 0x8000 - 4096);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(t.front), t.block + 0x8000);
    EXPECT_EQ(t.table, t.front + 32);
    EXPECT_EQ(t.back, t.table + 4096);
    // The regions touch, so one run from front covers 32 + 4096 + 4 = 4132 buckets.
    EXPECT_TRUE(AllEmpty(t.front, 32 + 4096 + 4)) << "all three regions cleared";
    EXPECT_TRUE(AllUnused(t.frontSlots, 32));
    EXPECT_TRUE(AllUnused(t.backSlots, 4));
    EXPECT_EQ(t.current.buckets, t.table) << "records sort by depth until a slot is selected";

    // An odd word count still puts the buckets on a pointer boundary.
    ASSERT_TRUE(ZuGxAllocOrderingTables(3, 8, 0, 0));
    // Three words are 12 bytes, which is no multiple of 8, so with 8-byte pointers the buckets can
    // only be aligned if padding follows the records.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Ot().front) % alignof(ZuGxOTBucket), 0u);
    EXPECT_EQ(Ot().highWater, Ot().records) << "a buffer under 4096 bytes has its mark at the start";
}

TEST_F(GxOrderingTable, SelectorsPickRegionCountAndSlotRecords) {
    ASSERT_TRUE(ZuGxAllocOrderingTables(1024, 64, 8, 2));
    const ZuGxOrderingTables& t = Ot();
    // The whole selection counts 8 + 64 + 2 = 74 buckets in one run but needs two slot arrays,
    // since front and back slots are stored apart. The depth table alone has none.
    struct Case {
        void (*select)();
        ZuGxOTBucket* buckets;
        int32_t count;
        ZuGxSlotRecord *slots0, *slots1;
        int32_t count0, count1;
    } cases[] = {
        {&ZuGxSelectBackSlots, t.back, 2, t.backSlots, nullptr, 2, 0},
        {&ZuGxSelectFrontSlots, t.front, 8, t.frontSlots, nullptr, 8, 0},
        {&ZuGxSelectOT, t.table, 64, nullptr, nullptr, 0, 0},
        {&ZuGxSelectWholeOT, t.front, 74, t.frontSlots, t.backSlots, 8, 2},
    };
    for (const Case& c : cases) {
        c.select();
        const ZuGxOTSelection& s = t.current;
        EXPECT_EQ(s.buckets, c.buckets) << c.count;
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.slots[0], c.slots0) << c.count;
        EXPECT_EQ(s.slots[1], c.slots1) << c.count;
        EXPECT_EQ(s.slotCount[0], c.count0) << c.count;
        EXPECT_EQ(s.slotCount[1], c.count1) << c.count;
    }
}

TEST_F(GxOrderingTable, TheFrameResetEmptiesEveryRegionAndSelectsTheTable) {
    ASSERT_TRUE(ZuGxAllocOrderingTables(1024, 64, 8, 2));
    ZuGxOrderingTables& t = Ot();
    // One bucket is dirtied in each region, the last one in the table and in the back slots, so a
    // clear that stops one short is caught.
    for (ZuGxOTBucket* b : {t.front, t.table + 63, t.back + 1}) *b = reinterpret_cast<ZuGxOTBucket>(t.records);
    t.frontSlots[3] = ZuGxSlotRecord{0, 0x00100010, 0, 0x00100010};
    t.backSlots[1] = ZuGxSlotRecord{0, 0x00080008, 0, 0x00080008};
    t.recordCursor += 96;
    // Selecting something other than the table first makes the reset's return to it visible.
    ZuGxSelectBackSlots();

    ZuGxResetFrame();
    EXPECT_TRUE(AllEmpty(t.front, 74));
    EXPECT_TRUE(AllUnused(t.frontSlots, 8));
    EXPECT_TRUE(AllUnused(t.backSlots, 2));
    EXPECT_EQ(t.recordCursor, t.records);
    EXPECT_EQ(t.current.buckets, t.table);
    EXPECT_EQ(t.current.count, 64);
}

TEST_F(GxOrderingTable, SizesThatCannotBeHeldAreRefused) {
    // Negative counts come first. Then 0x7fffffff + 8 + 2 passes the int32 range, 0xffffffff words
    // times 4 passes 32 bits, and the last row asks for no buckets at all.
    struct Case {
        uint32_t words;
        int32_t table, front, back;
    } cases[] = {{1024, -1, 8, 2}, {1024, 64, -8, 2}, {1024, 64, 8, -2}, {1024, 0x7fffffff, 8, 2},
                 {0xffffffffu, 64, 8, 2}, {1024, 0, 0, 0}};
    for (const Case& c : cases) {
        // A good block comes first in each round, so the refusal has an earlier one to release.
        ASSERT_TRUE(ZuGxAllocOrderingTables(16, 4, 1, 1));
        EXPECT_FALSE(ZuGxAllocOrderingTables(c.words, c.table, c.front, c.back)) << c.words << " " << c.table;
        EXPECT_EQ(Ot().block, nullptr) << "the earlier block is gone, none is half-made";
        ZuGxResetFrame();  // nothing to reset, nothing touched
        ZuGxSelectWholeOT();
        EXPECT_EQ(Ot().current.count, 0);
    }
}

}  // namespace
}  // namespace zu::test
