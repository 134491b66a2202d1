// The software back end's settings, ordering-table walk, deferred clear and lighting tables.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gx/soft/gx_palette_cache.h"
#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {
namespace {

// Brings the software back end up over the fixture's small RGB565 surface and checks what it
// leaves behind: global settings, lookup tables, surface pixels and the order of recorded draws.
// Start() has to come first in a test, because it initialises the library and then swaps the
// record handlers for the recorder. Tests of drawing order queue records with Put, run ZuGxFlush
// and compare Handlers() with a list. The recorder draws no pixels, so the tests that read pixels
// go through clears, debug text or direct writes.
struct SettingsCase {
    const char* gx;
    int32_t reserved, budget;
    bool envTable;
};
// Rows two and three belong together: a reserve of 8 is kept on its own, but drops to 0 once
// ZDepthOfsSafety is 0. Four buffered spans expect 512 pixels, which is 128 for a span, while a
// yield setting of 3 expects 16 and not 3.
const SettingsCase kSettings[] = {
    {"", 0, 5120, true},
    {"PolyOTSizeSafety=8\n", 8, 5120, true},
    {"PolyOTSizeSafety=8\nZDepthOfsSafety=0\n", 0, 5120, true},
    {"NumSpansBuffered=4\n", 0, 512, true},
    {"PixelsDrawnBeforeYield=3\n", 0, 16, true},
    {"UseEnvMap=0\n", 0, 5120, false},
};

// An empty subclass gives the suite a name of its own, so its parameter list does not mix with
// that of GxSwCursor, which has the same base.
class GxSwSettings : public GxSwSettingsTest {};

TEST_P(GxSwSettings, KeysGiveReserveBudgetAndEnvironmentTable) {
    Start();
    const SettingsCase* c = nullptr;
    // The row is found by text, because GetParam() is a bare char pointer and == on two of those
    // would compare addresses. A parameter without a row stops at the assertion before c is read.
    for (const SettingsCase& k : kSettings)
        if (std::string(k.gx) == GetParam()) c = &k;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_zuGxSw.settings.polyOTSizeSafety, c->reserved);
    EXPECT_EQ(g_zuSw.pixelBudget, c->budget);
    EXPECT_EQ(g_zuSw.envTable != nullptr, c->envTable);
    EXPECT_EQ(g_zuGx->backEndKind, 1);
    EXPECT_EQ(g_zuGx->ot.tableCount, 4096);
    // Entry 0 has no quotient and is held at 0. Entry 3 is 2^30 / 3 cut to a whole number,
    // 357913941.
    EXPECT_EQ(g_zuSw.reciprocals[0], 0);
    EXPECT_EQ(g_zuSw.reciprocals[3], 0x40000000 / 3);
}
// The rows are listed by index, so a row added to kSettings is not run until it is added here as
// well.
INSTANTIATE_TEST_SUITE_P(Keys, GxSwSettings,
                         ::testing::Values(kSettings[0].gx, kSettings[1].gx, kSettings[2].gx, kSettings[3].gx,
                                           kSettings[4].gx, kSettings[5].gx));

TEST_F(GxSwTest, RasterTargetComesFromTheLaunchersSurface) {
    Start();
    const ZuSwRasterTarget& t = g_zuSw.target;
    EXPECT_EQ(t.pixels, Surface().data());
    EXPECT_EQ(t.width, kWidth);
    EXPECT_EQ(t.height, kHeight);
    EXPECT_EQ(t.pitch, kPitch);
    EXPECT_EQ(t.bytesPerPixel, 2);
    // The pitch is 160 bytes, or 80 pixels, while a row shows 64. The 32 spare bytes make a mix-up
    // of width and pitch visible.
    EXPECT_EQ(t.pitchPixels, kPitch / 2);
    EXPECT_EQ(t.clip[2], t.width);
    int32_t w = 0, h = 0, pitch = 0, type = 0;
    void* pixels = nullptr;
    ZuGxGetRasterTarget(&w, &h, &pitch, &pixels, &type);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(pitch, kPitch);
    EXPECT_EQ(type, 0x20);
    EXPECT_EQ(pixels, Surface().data());
    EXPECT_NE(g_zuSw.perPixel, nullptr);
    EXPECT_EQ(g_zuGxDispatch[kZuGxFlushHook], reinterpret_cast<ZuGxHook>(&ZuGxFlushSW));
    ZuGxSwapBuffers();
    EXPECT_EQ(shows_, 1);
}

TEST_F(GxSwTest, FlushDrawsTheQueuedDebugTextIntoTheSurface) {
    Start();
    // Blank the surface after Start(), so that a lit pixel can only come from what follows.
    std::fill(Surface().begin(), Surface().end(), 0);
    ZuGxPrintString(0, 0, "|", false);  // '|' has its centre column set on every row
    ZuGxFlush();
    int lit = 0;
    // Scans the 6 x 8 cell at the origin. Both bytes of a pixel are joined, since a 565 colour may
    // have one of them zero.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 6; ++x) lit += (Surface()[y * kPitch + 2 * x] | Surface()[y * kPitch + 2 * x + 1]) != 0;
    EXPECT_GT(lit, 0);
    EXPECT_EQ(g_zuGx->printCount, 0);
}

TEST_F(GxSwTest, WholeTableDrawsBackSlotsThen3DLastToFirstThenFrontSlotsInSubmissionOrder) {
    Start();
    ZuGxOrderingTables& ot = g_zuGx->ot;
    Put(ot.front + 0, 10), Put(ot.front + 0, 11);  // front slot 0, oldest first after the flush
    Put(ot.front + 3, 12);
    Put(ot.table + 0, 20), Put(ot.table + 0, 21);  // 3D bucket 0: newest first
    Put(ot.table + 100, 22);
    Put(ot.back + 1, 30), Put(ot.back + 1, 31);
    ZuGxFlush();
    // Put inserts at the head, so bucket 0 of the 3D table plays back as 21, 20, while slots are
    // turned round and give 30, 31 and 10, 11. Front slots also run from the high index down: slot
    // 3 (12) comes before slot 0.
    EXPECT_EQ(Handlers(), (std::vector<int32_t>{30, 31, 22, 21, 20, 12, 10, 11}));
    // One index runs over all three tables, which relies on them lying in one block that starts at
    // front.
    for (int32_t i = 0; i < ot.frontCount + ot.tableCount + ot.backCount; ++i) ASSERT_EQ(ot.front[i], kZuSwEnd);
    EXPECT_EQ(ot.recordCursor, ot.records);
}

TEST_F(GxSwTest, FifoReversesEveryListInPlace) {
    Start();
    ZuGxOTBucket b[3] = {kZuSwEnd, kZuSwEnd, kZuSwEnd};
    ZuSwWord* r1 = Put(b + 0, 1);
    ZuSwWord* r2 = Put(b + 0, 2);
    ZuSwWord* r3 = Put(b + 0, 3);
    ZuSwWord* s1 = Put(b + 2, 4);
    // Before the call the first list reads r3, r2, r1. Only the link words change; the records
    // stay where they are, so the pointers taken above remain valid. The empty list and the list
    // of one cover the ends of the loop.
    ZuGxMakeOTFifo(b, 3);
    EXPECT_EQ(b[0], reinterpret_cast<ZuSwWord>(r1));
    EXPECT_EQ(r1[0], reinterpret_cast<ZuSwWord>(r2));
    EXPECT_EQ(r2[0], reinterpret_cast<ZuSwWord>(r3));
    EXPECT_EQ(r3[0], kZuSwEnd);
    EXPECT_EQ(b[1], kZuSwEnd);
    EXPECT_EQ(b[2], reinterpret_cast<ZuSwWord>(s1));
    EXPECT_EQ(s1[0], kZuSwEnd);
}

uint16_t Pixel0() { return *reinterpret_cast<const uint16_t*>(g_zuSw.target.pixels); }

TEST_F(GxSwTest, ThirdClearFlushesAndAFourthCountsAsTheFirst) {
    Start();
    ASSERT_EQ(g_zuSw.target.bytesPerPixel, 2);
    // White becomes red 31, green 62, blue 31, and 31 << 11 | 62 << 5 | 31 is 0xFFDF.
    ZuGxSetPaletteBrightness(10);  // tops out at 62: white is 0xFFDF
    ZuGxSetColClear(255, 255, 255, 255);
    uint16_t flushes = g_zuGx->flushCount;
    ZuGxClear(kZuGxClearColour);
    ZuGxClear(kZuGxClearColour);
    EXPECT_EQ(g_zuGx->flushCount, flushes);
    ZuGxClear(kZuGxClearColour);
    EXPECT_EQ(g_zuGx->flushCount, flushes + 1);
    EXPECT_EQ(Pixel0(), 0xFFDF);  // the flush applied the pending clear
    // Black differs from the white already on the surface, so the next checks can tell a deferred
    // clear from one that was applied.
    ZuGxSetColClear(0, 0, 0, 255);
    ZuGxClear(kZuGxClearColour);
    EXPECT_EQ(g_zuGxSw.clears, 1);
    EXPECT_EQ(Pixel0(), 0xFFDF);  // deferred to the next flush
    ZuGxFlush();
    EXPECT_EQ(Pixel0(), 0);
}

TEST_F(GxSwTest, ClearGoesThroughTheRampAndAnyClearZeroesThePerPixelBuffer) {
    Start();
    // A marker in the buffer shows that even a clear with no flags set wipes it, without a flush
    // in between.
    g_zuSw.perPixel[5] = 7;
    ZuGxClear(0);
    EXPECT_EQ(g_zuSw.perPixel[5], 0u);
    ZuGxSetPaletteBrightness(10);
    // Dropping the low three bits gives the ramp index: 0x80 is 16, 0x40 is 8 and 0xF8 is 31.
    const uint8_t colour[4] = {0x80, 0x40, 0xF8, 0xFF};
    ZuGxClearRaster(colour, true);
    // Ramp 10 doubles the 5-bit index: red 16 -> 32 -> 16, green 8 -> 16, blue 31 -> 62 -> 31.
    EXPECT_EQ(Pixel0(), uint16_t(16 << 11 | 16 << 5 | 31));
}

TEST_F(GxSwTest, LightingTablesFollowTheFormula) {
    Start();
    ZuGxSetPaletteBrightness(10);
    const uint16_t* t = g_zuSw.lighting;
    ASSERT_NE(t, nullptr);
    // Works out one channel apart from the table. With v = 31 and level 16, c is 271 >> 1 = 135, s
    // is 135 * 255 >> 11 = 16, and the result is 32. At level 0, c is 7 and s falls to 0, which is
    // black.
    auto channel = [](int32_t v, int32_t level) -> uint32_t {
        if (!v) return 0;
        int32_t c = (level * 16 + 15) >> 1, s = (c * (v * 8 + 7)) >> 11;
        s = s > 31 ? 31 : s;
        return uint32_t(2 * (((s * 33) >> 2) >> 3));  // ramp 10
    };
    for (int32_t level : {0, 7, 16, 31}) {
        for (uint32_t colour : {0x0000u, 0x7FFFu, 0x1234u, 0x001Fu, 0x7C00u, 0x03E0u}) {
            uint32_t r = colour & 31, g = (colour >> 5) & 31, b = (colour >> 10) & 31;
            uint16_t expected = uint16_t((channel(int32_t(r), level) >> 1) << 11 | channel(int32_t(g), level) << 5 |
                                         channel(int32_t(b), level) >> 1);
            // The table is split to stay small: 32 levels of 1024 entries for green and blue, then
            // from 32768 on 32 levels of 32 entries for red. Colour 0x1234 at level 16 reads
            // entries 16384 + 145 and 33280 + 20. Bit 15 of the colour must be clear, or the first
            // index runs into the next level.
            uint16_t lit = uint16_t(t[level * 1024 + (colour >> 5)] | t[32768 + level * 32 + (colour & 31)]);
            EXPECT_EQ(lit, expected) << "level " << level << " colour " << colour;
        }
    }
    EXPECT_EQ(t[31 * 1024 + (0x7FFF >> 5)] | t[32768 + 31 * 32 + 31], 0xFFDF);
}

TEST_F(GxSwTest, RampsStandAsGivenAndBrightness16KeepsTheLevel) {
    Start();
    const uint8_t ramp0[32] = {0,  11, 16, 19, 22, 25, 27, 30, 32, 34, 36, 37, 39, 41, 42, 44,
                               45, 47, 48, 49, 50, 52, 53, 54, 55, 57, 58, 59, 60, 61, 62, 63};
    const uint8_t ramp15[32] = {0,  0,  2,  3,  4,  6,  8,  9,  11, 13, 15, 17, 19, 21, 23, 25,
                                27, 29, 31, 34, 36, 38, 40, 43, 45, 47, 50, 52, 55, 57, 60, 62};
    EXPECT_EQ(std::memcmp(ZuGxBrightnessRamp(0), ramp0, 32), 0);
    EXPECT_EQ(std::memcmp(ZuGxBrightnessRamp(15), ramp15, 32), 0);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(ZuGxBrightnessRamp(10)[i], 2 * i);
    for (int32_t r = 0; r < 16; ++r) EXPECT_EQ(ZuGxBrightnessRamp(r)[0], 0);
    ZuGxSetPaletteBrightness(3);
    ZuGxSetPaletteBrightness(16);
    // Ramps are numbered 0 to 15, so 16 selects none and the 3 set before it stays.
    EXPECT_EQ(g_zuGxSw.ramp, 3);
}

TEST_F(GxSwTest, SlotClipCommandsAndTheViewportClipPrecedeTheirRecords) {
    Start();
    ZuGxOrderingTables& ot = g_zuGx->ot;
    Put(ot.back + 0, 30);
    // Each word packs x in the low half and y in the high half, here the corners (10, 20) and (30,
    // 40).
    ot.backSlots[0] = ZuGxSlotRecord{10 | 20 << 16, 30 | 40 << 16, 10 | 20 << 16, 30 | 40 << 16};
    Put(ot.table + 5, 20);
    ZuGxFlush();
    const auto& drawn = RecordedDraws();
    // The second 48 puts the clip back to the whole screen before the 3D record. With no slot clip
    // set, as in the whole-table test, no clip command is expected.
    ASSERT_EQ(Handlers(), (std::vector<int32_t>{48, 30, 48, 20}));
    // The header holds x in the low 12 bits, y from bit 12 and the handler index at the top,
    // giving 0x6001400A. The second corner follows in the next word.
    EXPECT_EQ(drawn[0].kind, uint32_t(10 | (20 + 0x60000) << 12));
    EXPECT_EQ(drawn[0].record[2], ZuSwWord(30 | 40 << 16));
    EXPECT_EQ(drawn[2].record[2], ZuSwWord(uint32_t(g_zuGx->screenWidth) | uint32_t(g_zuGx->screenHeight) << 16));
    // The flush resets the slot to -1, so its clip does not carry over into the next frame.
    EXPECT_EQ(ot.backSlots[0].firstXY, -1);
}

TEST_F(GxSwTest, FullRecordBufferStopsTheFrameAndIsReportedOnce) {
    Start();
    int32_t made = 0;
    while (ZuGxAllocRecord(16)) ++made;
    EXPECT_GT(made, 0);
    EXPECT_EQ(ZuGxAllocRecord(1), nullptr);  // even a smaller one: the frame stays stopped
    EXPECT_TRUE(g_zuGxSw.recordsFullReported);
    ZuGxFlush();
    EXPECT_NE(ZuGxAllocRecord(16), nullptr);
    // Fill the buffer again, so that the reset has a stopped frame to start afresh.
    while (ZuGxAllocRecord(16)) {
    }
    ZuGxResetFrame();  // a reset without a flush starts the next frame too
    EXPECT_NE(ZuGxAllocRecord(16), nullptr);
}

TEST_F(GxSwTest, HalfResolutionHalvesTheTargetAndDoublesLinesBack) {
    Start();
    const ZuSwRasterTarget& t = g_zuSw.target;
    // t refers to the live target and changes with the mode, so the full-size values are copied
    // first.
    int32_t height = t.height, pitch = t.pitch;
    ZuGxSetHalfResMode(0);
    EXPECT_EQ(t.height, height / 2);
    // With 48 rows cut to 24 and the pitch raised from 160 to 320, drawing lands on every other
    // surface row.
    EXPECT_EQ(t.pitch, pitch * 2);
    auto* row0 = reinterpret_cast<uint16_t*>(t.pixels);
    row0[3] = 0x1234;
    ZuGxSetHalfResMode(2);
    EXPECT_EQ(t.height, height);
    // The old pitch leads to surface row 1, which was skipped while drawing and must now repeat
    // row 0.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(t.pixels + pitch)[3], 0x1234);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

class GxSwCursor : public GxSwSettingsTest {};

TEST_P(GxSwCursor, CrossHairIsFourRectanglesBeforeTheSwap) {
    Start();
    ForgetDraws();
    ZuGxSwapBuffers();
    int32_t drawn = 0;
    // Clip commands pass through the same recorder, so they are left out of the count of
    // rectangles.
    for (const ZuSwDrawn& d : RecordedDraws()) drawn += d.handler != ZuSwHandlerOf(kZuSwKindClip);
    EXPECT_EQ(drawn, std::string(GetParam()).empty() ? 0 : 4);
    EXPECT_EQ(shows_, 1);
}
INSTANTIATE_TEST_SUITE_P(Keys, GxSwCursor, ::testing::Values("DrawCursor=1\nCursorSize=50\n", ""));

}  // namespace
}  // namespace zu::test
