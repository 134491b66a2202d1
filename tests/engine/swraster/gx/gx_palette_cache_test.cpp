// Lit palettes of the software rasteriser: memory from the block pools, eviction and ageing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/soft/gx_palette_cache.h"
#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {
namespace {

// Builds lit and unlit palettes from generated colours and checks where their memory comes from,
// what they contain and when they lose it. Getting an entry finds or creates it by key and counts
// a reference; building gives it memory from a pool and fills it; releasing the last reference
// returns both. The cache is global and exists once Start has run, so the free-list counts
// asserted here depend on what the same test has built before.
class GxPaletteCacheTest : public GxSwTest {
protected:
    // The cache keeps a pointer to the source, so each one is allocated separately and its address
    // survives growth of the vector. Colour i is key * 7 + i * 3 in 15 bits: key 5 starts at 35,
    // while key 0 starts at 0, the black that counts as transparent.
    ZuGxPaletteEntry* Entry(uint32_t key, int32_t colours, bool unlit = false) {
        sources_.push_back(std::make_unique<Source>());
        Source& s = *sources_.back();
        for (int32_t i = 0; i < 256; ++i) s.colours[i] = uint16_t(key * 7 + i * 3) & 0x7fff;
        s.source = ZuGxPaletteSource{s.colours, nullptr};
        return ZuGxPaletteCacheGetEntry(key, &s.source, colours, unlit);
    }
    struct Source {
        uint16_t colours[256];
        ZuGxPaletteSource source;
    };
    std::vector<std::unique_ptr<Source>> sources_;
};

std::vector<void*>& CLayerBlocks() {
    // A plain function pointer cannot capture anything, so RecordingAlloc reaches its list through
    // this static.
    static std::vector<void*> blocks;
    return blocks;
}
void* RecordingAlloc(size_t size) {
    void* p = api::k7qMallocBase(size);
    CLayerBlocks().push_back(p);
    return p;
}

// The entry pool and the three block pools are the module's memory, from its C layer.
TEST_F(GxPaletteCacheTest, PoolsComeFromTheModulesCLayer) {
    Start();
    // Start has already made a cache with the normal allocator; it has to go before one can be
    // created under the recorder.
    ZuGxPaletteCacheDelete();
    MemoryFunctions saved{};
    crt_get_memory_functions(&saved);
    MemoryFunctions recording = saved;
    recording.alloc = &RecordingAlloc;
    CLayerBlocks().clear();
    crt_set_memory_functions(&recording);
    ZuGxPaletteCacheCreate();
    // Restored before the first assertion, since a failing ASSERT leaves the test at once and
    // would keep the recorder installed.
    crt_set_memory_functions(&saved);
    ASSERT_NE(g_zuGxPaletteCache, nullptr);
    const ZuGxPaletteCache& c = *g_zuGxPaletteCache;
    std::vector<void*> pools = {c.pool[0], c.blockMemory[0], c.blockMemory[1], c.blockMemory[2]};
    for (void* p : pools) EXPECT_NE(std::find(CLayerBlocks().begin(), CLayerBlocks().end(), p), CLayerBlocks().end());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.blocks) % 32, 0u);
}

TEST_F(GxPaletteCacheTest, SeventeenthFullPaletteInOneFrameTakesADrawnOnesBlock) {
    Start();
    std::vector<ZuGxPaletteEntry*> entries;
    for (uint32_t k = 1; k <= 17; ++k) entries.push_back(Entry(k, 256));
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(ZuGxPaletteCacheBuildEntry(entries[size_t(i)]), 0) << i;
        EXPECT_NE(entries[size_t(i)]->memory, nullptr);
    }
    // The 16 blocks are used up by palettes of this same frame. The 17th still gets memory, and
    // the result 1 reports that a palette in use had to give up its block.
    EXPECT_EQ(ZuGxPaletteCacheBuildEntry(entries[16]), 1);
    ASSERT_NE(entries[16]->memory, nullptr);
    int32_t without = 0;
    for (ZuGxPaletteEntry* e : entries) without += e->memory == nullptr;
    EXPECT_EQ(without, 1);
    // A frame later the unused ones are candidates and give up their memory quietly.
    ZuGxPaletteCacheNewFrame();
    ZuGxPaletteCacheNewFrame();
    ZuGxPaletteEntry* late = Entry(99, 256);
    EXPECT_EQ(ZuGxPaletteCacheBuildEntry(late), 0);
    EXPECT_NE(late->memory, nullptr);
}

TEST_F(GxPaletteCacheTest, LitLevelsComeFromTheLightingTablesFollowedByTheCopy) {
    Start();
    ZuGxPaletteEntry* e = Entry(5, 16);
    ASSERT_EQ(ZuGxPaletteCacheBuildEntry(e), 0);
    const uint16_t* t = g_zuSw.lighting;
    const auto* s = static_cast<const ZuGxPaletteSource*>(e->source);
    for (int32_t level : {0, 13, 31})
        for (int32_t i : {0, 7, 15}) {
            uint16_t c = s->colours[i];
            // The upper ten bits of a colour index 1024 entries per level, the low five bits 32
            // entries per level after the first 32 * 1024. Colour 7 of key 5 is 56, so level 13
            // combines t[13313] and t[33208] and is stored at memory[215].
            EXPECT_EQ(e->memory[level * 16 + i], uint16_t(t[level * 1024 + (c >> 5)] | t[32768 + level * 32 + (c & 31)]));
        }
    EXPECT_EQ(e->unlitOffset, 16 * 31);
    EXPECT_EQ(e->transparentKind, 0);
    EXPECT_EQ(e->transparentWord, -1);
    // Colour 0 black: transparent.
    ZuGxPaletteEntry* black = Entry(0, 16);
    ASSERT_EQ(static_cast<const ZuGxPaletteSource*>(black->source)->colours[0], 0);
    ZuGxPaletteCacheBuildEntry(black);
    EXPECT_EQ(black->transparentWord, 0);
    EXPECT_EQ(black->transparentKind, 80);
}

class GxPaletteCacheSettings : public GxSwSettingsTest {};

TEST_P(GxPaletteCacheSettings, SaturationMovesTheUnlitLevelAndBadCountsFallBack) {
    Start();
    std::string gx = GetParam();
    bool saturated = gx.find("PaletteSaturation=1") != std::string::npos;
    uint16_t colours[16] = {1, 2, 3};
    ZuGxPaletteSource source{colours, nullptr};
    ZuGxPaletteEntry* e = ZuGxPaletteCacheGetEntry(1, &source, 16, false);
    ZuGxPaletteCacheBuildEntry(e);
    // The offset is a level times the 16 colours: level 17 gives 272 with saturation, level 31
    // gives 496 without.
    EXPECT_EQ(e->unlitOffset, saturated ? 272 : 496);
    EXPECT_EQ(g_zuGxPaletteCache->blockCount, 16);
    bool bad = gx.find("NumPaletteCacheBlocks=0") != std::string::npos;
    bool printed = false;
    for (const std::string& e : EngineErrors())
        printed |= e.find("Config File Error: NumPaletteCacheBlocks must have value >0") != std::string::npos;
    EXPECT_EQ(printed, bad);
}
INSTANTIATE_TEST_SUITE_P(Keys, GxPaletteCacheSettings,
                         ::testing::Values("PaletteSaturation=1\n", "", "NumPaletteCacheBlocks=0\n"));

TEST_F(GxPaletteCacheTest, ReleasingTheLastReferenceFreesTheEntryAndItsSubBlocks) {
    Start();
    ZuGxPaletteEntry* a = Entry(7, 64);
    EXPECT_EQ(Entry(7, 64), a);
    EXPECT_EQ(a->references, 2);
    // 256 >> 2 is 64 colours, so a block is shared out in quarters. One palette is still enough to
    // take the block off the free list, and it returns when its last quarter is free.
    EXPECT_EQ(a->shift, 2);
    ZuGxPaletteCacheBuildEntry(a);
    EXPECT_EQ(g_zuGxPaletteCache->freeBlocks.size(), 15u);
    ZuGxPaletteCacheReleaseEntry(a);
    EXPECT_NE(a->memory, nullptr);
    ZuGxPaletteCacheReleaseEntry(a);
    EXPECT_EQ(g_zuGxPaletteCache->freeBlocks.size(), 16u);
    EXPECT_TRUE(g_zuGxPaletteCache->entries.empty());
    ZuGxPaletteEntry* again = Entry(7, 64);
    EXPECT_EQ(again->references, 1);
    EXPECT_EQ(again->memory, nullptr);
}

TEST_F(GxPaletteCacheTest, UnlitAndSmallKindsUseTheirOwnPools) {
    Start();
    ZuGxPaletteEntry* small = Entry(1, 16, true);
    ZuGxPaletteEntry* large = Entry(2, 256, true);
    EXPECT_EQ(small->kind, 5);
    EXPECT_EQ(large->kind, 6);
    ZuGxPaletteCacheBuildEntry(small);
    ZuGxPaletteCacheBuildEntry(large);
    EXPECT_EQ(g_zuGxPaletteCache->freeSmall.size(), 23u);
    EXPECT_EQ(g_zuGxPaletteCache->freeLarge.size(), 3u);
    EXPECT_EQ(g_zuGxPaletteCache->freeBlocks.size(), 16u);
    EXPECT_EQ(small->unlitOffset, 0);
    // Brightness changes drop every lit palette.
    ZuGxSetPaletteBrightness(4);
    // This entry was created as unlit, yet it loses its memory too, and the pool is back at 24.
    EXPECT_EQ(small->memory, nullptr);
    EXPECT_EQ(g_zuGxPaletteCache->freeSmall.size(), 24u);
}

TEST_F(GxPaletteCacheTest, PartialRebuildRedoesOnlyChangedGroups) {
    Start();
    ZuGxPaletteEntry* e = Entry(3, 64);
    ZuGxPaletteCacheBuildEntry(e);
    auto* s = const_cast<ZuGxPaletteSource*>(static_cast<const ZuGxPaletteSource*>(e->source));
    uint16_t* colours = const_cast<uint16_t*>(s->colours);
    // The planted values show which words were rewritten. The rebuild is given just the entry and
    // has to find the changed colour by itself.
    e->memory[5] = 0x1111;   // group 0, untouched source: kept
    colours[40] ^= 0x1f;     // group 1 changed: rebuilt
    e->memory[40] = 0x2222;
    ZuGxPaletteCacheRebuildEntry(e);
    EXPECT_EQ(e->memory[5], 0x1111);
    EXPECT_NE(e->memory[40], 0x2222);
}

}  // namespace
}  // namespace zu::test
