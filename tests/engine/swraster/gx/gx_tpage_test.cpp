// Texture pages and shared palettes of the software back end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/image/image.h"
#include "engine/gx/soft/gx_tpage.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {
namespace {

// Exercises the texture page allocator directly: cutting rectangles out of pages, joining pages
// for wide textures, merging freed room back, and sharing palettes. Manager() creates the page
// manager from the settings Gx() returns, so a test calls it before it allocates, and TearDown
// destroys it ahead of the base fixture. Sizes and positions are in 16-bit units across and rows
// down, with an ordinary page at 128 x 256. A placement handed back must carry the same page,
// position and size that the allocation gave.
class GxTPageTest : public GxTest {
protected:
    void TearDown() override {
        ZuGxDestroyTPageManager();
        GxTest::TearDown();
    }
    CZuGxTPageManager& Manager() {
        ZuGxCreateTPageManager();
        return *g_zuGxTPages;
    }
    // A placed texture of w units x h rows.
    static ZuGxTPagePlacement Placed(uint16_t w, uint16_t h, bool mipmapped) {
        // The allocator reports positions in 32 bits and the placement keeps 16, so they go
        // through x and y.
        ZuGxTPagePlacement t;
        t.width = w;
        t.height = h;
        uint32_t x = 0, y = 0;
        EXPECT_TRUE(ZuGxTPageAlloc(w, h, mipmapped, &t.page, &x, &y));
        t.u = uint16_t(x);
        t.v = uint16_t(y);
        return t;
    }
    static bool Overlap(const ZuGxRect16& a, const ZuGxRect16& b) {
        // Edges are half-open, so neighbours that touch do not overlap: a rectangle ending at x =
        // 32 and one starting there fail the strict comparison.
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
};

class GxThreePagesTest : public GxTPageTest {
protected:
    // Three requested pages yield two in the pool, and a single pooled 16-colour palette makes the
    // second one overflow.
    std::string Gx() const override { return "NumTPages = 3\nNumPalettes16 = 1\n"; }
};

class GxUnrecordedPagesTest : public GxTPageTest {
protected:
    // With a limit of 0 the pages keep no list of what was placed in them.
    std::string Gx() const override { return "MaxTexturesPerTPage = 0\n"; }
};

TEST_F(GxUnrecordedPagesTest, FreedRectanglesOnlyMergeBack) {
    CZuGxTPageManager& m = Manager();
    ZuGxTPagePlacement t = Placed(32, 32, true);
    EXPECT_TRUE(m.pages[0].placed.empty());
    EXPECT_EQ(m.pages[0].inOrder, -1);
    ZuGxTPageFree(t);
    // The free pieces are {32, 0, 96, 32} and {0, 32, 128, 224}. The returned {0, 0, 32, 32} joins
    // the first into a full-width strip, and that joins the second into the whole page.
    EXPECT_EQ(m.pages[0].freeRects, (std::vector<ZuGxRect16>{{0, 0, 128, 256}}));
    EXPECT_FALSE(m.pages[0].needsCompaction);
}

TEST_F(GxTPageTest, UnknownRectanglesAndOutsideReadsAreRefused) {
    CZuGxTPageManager& m = Manager();
    ZuGxTPagePlacement t = Placed(32, 32, true);
    const std::vector<ZuGxRect16> before = m.pages[0].freeRects;
    ZuGxTPagePlacement other = t;
    // Pages that keep a list can tell that nothing was placed at this position, so the free
    // changes neither the list nor the free room.
    other.u = 64;  // never placed there
    ZuGxTPageFree(other);
    EXPECT_EQ(m.pages[0].freeRects, before);
    EXPECT_EQ(m.pages[0].placed.size(), 1u);
    // 120 + 32 = 152 runs over the page width of 128, and the read answers with null.
    other.u = 120;  // runs past the page
    EXPECT_EQ(ZuGxTPageReadTexels(other), nullptr);
}

TEST_F(GxTPageTest, DefaultsAndTheFirstPlacementCutHorizontally) {
    CZuGxTPageManager& m = Manager();
    EXPECT_EQ(m.mipPages, 8);
    EXPECT_EQ(m.plainPages, 0);
    ASSERT_EQ(m.pages.size(), 8u);
    // Level 0 takes 128 * 256 * 2 = 65536 bytes, which leaves 21876 of each page's 87412 to the
    // reduced levels.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m.pages[1].texels) - reinterpret_cast<uint8_t*>(m.pages[0].texels), 87412);
    EXPECT_EQ(m.pages[0].mipArea - reinterpret_cast<uint8_t*>(m.pages[0].texels), 65536);
    ASSERT_NE(m.clut16Bucket, nullptr);
    EXPECT_EQ(m.clut16Bucket->BlockCount(), 192u);
    EXPECT_EQ(m.clut256Bucket->BlockCount(), 64u);

    int32_t page = -1;
    // Starting at 9 proves that the zeros below were written by the allocator.
    uint32_t x = 9, y = 9;
    ASSERT_TRUE(ZuGxTPageAlloc(32, 32, true, &page, &x, &y));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(y, 0u);
    // The piece on the right is only as tall as the texture, while the piece below keeps the full
    // width of the page.
    EXPECT_EQ(m.pages[0].freeRects, (std::vector<ZuGxRect16>{{32, 0, 96, 32}, {0, 32, 128, 224}}));

    // A 64 x 64 four-bit texture takes 16 units; aligned to 32 rows, only the lower rectangle
    // holds it.
    ASSERT_TRUE(ZuGxTPageAlloc((64 * 4 + 15) / 16, 64, true, &page, &x, &y));
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(y, 32u);
    ASSERT_TRUE(ZuGxTPageAlloc(3, 5, true, &page, &x, &y));
    EXPECT_EQ(x % 2, 0u);  // e = 4: x on multiples of 2 units, y of 4 rows
    EXPECT_EQ(y % 4, 0u);
}

TEST_F(GxThreePagesTest, OutOfPagesReportsAndGivesAPageOfItsOwn) {
    CZuGxTPageManager& m = Manager();
    ASSERT_EQ(m.pages.size(), 2u);
    int32_t page = -1;
    uint32_t x = 0, y = 0;
    // Each request fills a whole page, so two of them use up the pool.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(ZuGxTPageAlloc(128, 256, true, &page, &x, &y));
    // Emptied here so that the count below covers the next allocation alone.
    EngineErrors().clear();
    ASSERT_TRUE(ZuGxTPageAlloc(128, 256, true, &page, &x, &y));
    // The extra page is added behind the pool and owns its memory, unlike the pool pages. The
    // request still succeeds although an error is reported.
    EXPECT_EQ(page, 2);
    EXPECT_TRUE(m.pages[2].ownsStorage);
    ASSERT_EQ(EngineErrors().size(), 1u);
    EXPECT_NE(EngineErrors()[0].find("Out of Mipmapped T-Pages.  Please increase the number of pages (using [GX] "
                                     "NumTPages - currently 4)"),
              std::string::npos);
    // Too big for a page of its own: reported, and refused.
    EXPECT_FALSE(ZuGxTPageAlloc(256, 256, false, &page, &x, &y));
    EXPECT_NE(EngineErrors().back().find("currently 4 and 0 respectively"), std::string::npos);
}

TEST_F(GxTPageTest, WideTexturesJoinPagesAndFreeingRestoresThem) {
    CZuGxTPageManager& m = Manager();
    int32_t page = -1;
    uint32_t x = 0, y = 0;
    // A joined run needs wholly free pages, so a small texture in page 0 pushes the run to page 1.
    ASSERT_TRUE(ZuGxTPageAlloc(8, 8, true, &page, &x, &y));  // page 0 is no longer free
    ASSERT_TRUE(ZuGxTPageAlloc(300, 100, true, &page, &x, &y));
    // A page has 128 * 256 = 32768 units, which at a width of 512 gives 64 rows. 100 rows
    // therefore take two pages, 128 rows in all.
    EXPECT_EQ(page, 1);  // W 512, 64 rows a page: two pages
    EXPECT_EQ(m.pages[1].span, 2);
    EXPECT_EQ(m.pages[1].width, 512);
    EXPECT_EQ(m.pages[1].height, 128);
    // The joined texels fill 131072 bytes, level 0 of two pages, and the reduced levels start
    // behind them.
    EXPECT_EQ(m.pages[1].mipArea - reinterpret_cast<uint8_t*>(m.pages[1].texels), 512 * 128 * 2);
    ZuGxTPagePlacement t;
    t.page = page;
    t.u = uint16_t(x);
    t.v = uint16_t(y);
    t.width = 300;
    t.height = 100;
    ZuGxTPageFree(t);
    // Freeing the only texture splits the run, and the page has its ordinary shape again.
    EXPECT_EQ(m.pages[1].span, 1);
    EXPECT_EQ(m.pages[1].width, 128);
    EXPECT_EQ(m.pages[1].freeRects, (std::vector<ZuGxRect16>{{0, 0, 128, 256}}));
    // Next search steps over the page again one at a time.
    ASSERT_TRUE(ZuGxTPageAlloc(128, 200, true, &page, &x, &y));
    EXPECT_EQ(page, 1);
}

TEST_F(GxTPageTest, RandomPlacingAndFreeingNeverOverlaps) {
    CZuGxTPageManager& m = Manager();
    // A fixed seed repeats the same sequence in each run, so a failing step can be reached again.
    std::mt19937 rng(54);
    std::vector<ZuGxTPagePlacement> live;
    for (int step = 0; step < 3000; ++step) {
        // Below 20 live textures it places, from 20 to 59 it tosses a coin, and at 60 it frees.
        // The pages stay fairly full without the list growing further.
        if (live.size() < 20 || (live.size() < 60 && rng() % 2)) {
            ZuGxTPagePlacement t;
            t.width = uint16_t(1 + rng() % 64);
            t.height = uint16_t(1 + rng() % 96);
            uint32_t x = 0, y = 0;
            // A refused placement is not an error here; the step is skipped, along with its check.
            if (!ZuGxTPageAlloc(t.width, t.height, rng() % 2, &t.page, &x, &y)) continue;
            t.u = uint16_t(x);
            t.v = uint16_t(y);
            live.push_back(t);
        } else {
            size_t i = rng() % live.size();
            ZuGxTPageFree(live[i]);
            live.erase(live.begin() + std::ptrdiff_t(i));
        }
        // The check compares rectangles pair by pair, so it runs on every 50th step only.
        if (step % 50) continue;
        for (size_t p = 0; p < m.pages.size(); ++p) {
            std::vector<ZuGxRect16> used;
            for (const ZuGxTPagePlacement& t : live)
                if (t.page == int32_t(p)) used.push_back({t.u, t.v, t.width, t.height});
            std::vector<ZuGxRect16> all = used;
            // Used and free rectangles go into one list, so a free piece lying over a live texture
            // is caught just like two textures on top of each other.
            all.insert(all.end(), m.pages[p].freeRects.begin(), m.pages[p].freeRects.end());
            uint32_t area = 0;
            for (size_t a = 0; a < all.size(); ++a) {
                // The bounds are those of a single page. They hold because widths stay at 64 or
                // below and so never call for joined pages.
                ASSERT_LE(all[a].x + all[a].w, 128) << "step " << step;
                ASSERT_LE(all[a].y + all[a].h, 256) << "step " << step;
                area += uint32_t(all[a].w) * all[a].h;
                for (size_t b = a + 1; b < all.size(); ++b)
                    ASSERT_FALSE(Overlap(all[a], all[b])) << "step " << step << " page " << p;
            }
            // This is an upper bound, so room missing from both lists passes here. The final check
            // catches it, as each page must come back as one full rectangle.
            EXPECT_LE(area, 128u * 256u);
        }
    }
    // Emptied pages come back whole.
    for (const ZuGxTPagePlacement& t : live) ZuGxTPageFree(t);
    for (const ZuGxTPage& p : m.pages) EXPECT_EQ(p.freeRects, (std::vector<ZuGxRect16>{{0, 0, 128, 256}}));
}

TEST_F(GxTPageTest, TexelsGoInAndOutWithThePageStride) {
    CZuGxTPageManager& m = Manager();
    ZuGxTPagePlacement t = Placed(3, 2, false);
    const uint16_t data[6] = {1, 2, 3, 4, 5, 6};
    ZuGxTPageWriteTexels(t, data);
    // The source is packed three to a row while the page steps 128 units a row, so the last value
    // belongs at row 1, column 2.
    EXPECT_EQ(m.pages[size_t(t.page)].texels[(t.v + 1) * 128 + t.u + 2], 6);
    uint16_t* back = ZuGxTPageReadTexels(t);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(back, back + 6), std::vector<uint16_t>(data, data + 6));
    // The read returns a packed array made with new[], and the caller has to delete it.
    delete[] back;
}

TEST_F(GxThreePagesTest, EqualPalettesShareOneWhileTheModeAsks) {
    StartSoftware();
    CZuGxTPageManager& m = Manager();
    uint16_t colours[16] = {0x8000, 1, 2, 3};
    // Sharing is decided at the time of the request: the flag is on for a and b, and turning it
    // off later leaves them sharing.
    g_zuGx->modeFlags |= kZuGxModeShareClut16;
    CZuClut16* a = ZuGxGetClut16(colours);
    CZuClut16* b = ZuGxGetClut16(colours);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->uses, 2);
    EXPECT_TRUE(m.clut16Bucket->Contains(a));
    g_zuGx->modeFlags &= ~kZuGxModeShareClut16;
    CZuClut16* c = ZuGxGetClut16(colours);
    EXPECT_NE(c, a);
    EXPECT_FALSE(m.clut16Bucket->Contains(c));  // the one-block bucket is full: the heap
    // Setting the count to 0 by hand marks the palette as unused, as if its last user had gone.
    c->uses = 0;
    colours[1] = 7;
    EXPECT_EQ(ZuGxGetClut16(colours), c);  // an unused one is taken again
    EXPECT_EQ(c->entries[1], 7);
    // Still two, a and c: the last request refilled c in place and did not add a third.
    EXPECT_EQ(m.cluts16.size(), 2u);
}

TEST(GxFixedBucketTest, BlocksComeAndGoThroughTheLists) {
    alignas(8) uint8_t buffer[3 * 40 + 8];
    CZuMemBucketFixedSize bucket(buffer, sizeof buffer, 21, "test");
    // A requested size of 21 is rounded up to 24, so 24 bytes fit and 25 are refused.
    EXPECT_EQ(bucket.GetBlockSize(nullptr), 24);
    EXPECT_EQ(bucket.BlockCount(), sizeof buffer / CZuMemBucketFixedSize::SlotSizeFor(21));
    const int32_t n = int32_t(bucket.BlockCount());
    EXPECT_EQ(bucket.Realloc(nullptr, 25), nullptr);
    std::vector<void*> got;
    while (void* p = bucket.Realloc(nullptr, 24)) got.push_back(p);
    ASSERT_EQ(int32_t(got.size()), n);
    // A used block that is already large enough comes back unmoved, even with no free block left.
    EXPECT_EQ(bucket.Realloc(got[0], 10), got[0]);
    EXPECT_EQ(bucket.GetLargestFreeBlock(), -1);
    // Usage counts whole blocks of 24 bytes, whatever size was asked for.
    EXPECT_EQ(bucket.GetUsed(), n * 24);
    bucket.Free(got[1]);
    EXPECT_EQ(bucket.GetFree(), 24);
    int32_t seen = 0;
    // A result other than 0 ends the walk and becomes its return value. The callback gives 7 on
    // the second block, so exactly two are seen; with got[1] freed, that takes a bucket of at
    // least three blocks.
    auto secondStops = [](CZuMemBucket*, void*, void* u) { return ++*static_cast<int32_t*>(u) == 2 ? 7 : 0; };
    EXPECT_EQ(bucket.ForEachUsedBlock(secondStops, &seen), 7);
    EXPECT_EQ(seen, 2);
    // got[1] is the one free block, so even a request for 4 bytes must receive it.
    EXPECT_EQ(bucket.Realloc(nullptr, 4), got[1]);
}

TEST(GxTexelKindTest, FormatsMapBothWays) {
    const std::pair<int32_t, uint8_t> rows[] = {{PALETTE4_ABGR_1555, 1}, {PALETTE8_ABGR_1555, 2}, {ABGR_1555, 3},
                                                {RGB_565, 4}, {PALETTE4_ABGR_4444, 5}, {ABGR_4444, 6},
                                                {ARGB_8888, 7}, {RGBA_8888, 0}};
    for (auto [format, kind] : rows) {
        EXPECT_EQ(ZuSwTexelKindOf(format), kind) << format;
        // Kind 0 stands for a format without a texel kind, so it has no way back and the reverse
        // lookup is skipped.
        if (kind) {
            EXPECT_EQ(ZuSwImageFormatOf(kind), format);
        }
    }
}

}  // namespace
}  // namespace zu::test
