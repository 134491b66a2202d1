// Textures on the software back end: formats, placement in texture pages, shared palettes and
// the generated mip chain.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/image/image.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {
namespace {

// Uploads small textures of one fill value and checks where the software back end puts them: the
// page rectangle, the palette, the lighting entry and the mip levels. Make builds and uploads a
// texture, and Sw reaches the back end's object behind it, which exists only after a successful
// upload. Page and palette bookkeeping is read from the global page manager and palette cache.
// Textures are locals of the test body, so they are released before the fixture is torn down.
class GxTextureSwTest : public GxSwTest {
protected:
    std::unique_ptr<CZuTexture> Make(int32_t format, uint32_t w, uint32_t h, uint8_t fill, uint16_t firstColour = 0x8000,
                                     bool shared = false) {
        // Two bytes a texel is enough for the widest format made here; narrower ones use only the
        // front of the buffer. The buffers live in the fixture, and growth of the outer vector
        // moves the inner ones without moving their data, so earlier pointers hold.
        texels_.emplace_back(size_t(w) * h * 2, fill);
        palettes_.emplace_back(256, uint16_t(0x8000 | 0x1234));
        // Changing entry 0 alone is enough to make two palettes differ.
        palettes_.back()[0] = firstColour;
        auto t = std::make_unique<CZuTexture>();
        t->CreateImage(w, h, format, 0, texels_.back().data(),
                       GetFormatPaletteSize(format) ? palettes_.back().data() : nullptr);
        // The flag has to be set before Upload, which is where the source of shared texels is
        // looked up.
        if (shared) t->flags |= kTexShared;
        t->Upload();
        return t;
    }
    static ZuGxSwTexture& Sw(const CZuTexture& t) { return *static_cast<ZuGxSwTexture*>(t.swObject); }
    std::vector<std::vector<uint8_t>> texels_;
    std::vector<std::vector<uint16_t>> palettes_;
};

TEST_F(GxTextureSwTest, ImagesTakeTheirSoftwareFormats) {
    Start();
    struct Case {
        int32_t from, to;
    };
    // Palette indices keep their width while 8-bit palette colours shrink to 1555. The format with
    // alpha in the index becomes direct 4444, and ETC has no software format, shown by -1.
    const Case cases[] = {{PALETTE4_RGB_888, PALETTE4_ABGR_1555}, {PALETTE8_RGBA_8888, PALETTE8_ABGR_1555},
                          {PALETTE4_ABGR_4444, PALETTE4_ABGR_4444}, {A5_PALETTE3_BGR_555, ABGR_4444},
                          {RGB_565, RGB_565},  {ABGR_4444, ABGR_4444}, {RGBA_8888, ABGR_1555}, {ETC, -1}};
    for (const Case& c : cases) {
        CZuTexture t;
        t.image.format = c.from;
        EXPECT_EQ(ZuGxSwFormatFor(&t), c.to) << c.from;
    }
}

TEST_F(GxTextureSwTest, PalettisedTextureIsPlacedWithASharedPaletteAndALitEntry) {
    Start();
    // Set after Start(), which sets up g_zuGx. The flags ask for equal palettes to share one
    // table.
    g_zuGx->modeFlags |= kZuGxModeShareClut16 | kZuGxModeShareClut256;
    auto a = Make(PALETTE4_ABGR_1555, 64, 64, 0x11);
    ASSERT_NE(a->swObject, nullptr);
    const ZuGxTPagePlacement& p = Sw(*a).placement;
    EXPECT_GE(p.page, 0);
    // Width counts 16-bit units, not texels: 64 texels of 4 bits fill 16 units. Height stays in
    // rows.
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 64);
    EXPECT_EQ(p.kind, kZuSwTexPalette4_1555);
    ASSERT_NE(p.clut, nullptr);
    EXPECT_EQ(p.clut->Count(), 16u);
    ASSERT_NE(a->paletteLighting, nullptr);
    auto b = Make(PALETTE4_ABGR_1555, 32, 32, 0x22);
    // b differs in size and fill but has the same colours, so it gets the same palette table and a
    // second reference to the lighting entry.
    EXPECT_EQ(Sw(*b).placement.clut, p.clut);
    EXPECT_EQ(b->paletteLighting, a->paletteLighting);
    auto* entry = static_cast<ZuGxPaletteEntry*>(a->paletteLighting);
    EXPECT_EQ(entry->references, 2);
    EXPECT_EQ(entry->kind, 0);
    // Texels in the page, the material the records point to.
    EXPECT_EQ(Sw(*a).material.texture, p.levelData[0]);
    // One byte holds two 4-bit texels, so 0x11 is index 1 twice.
    EXPECT_EQ(*static_cast<const uint8_t*>(Sw(*a).material.texture), 0x11);
    EXPECT_EQ(Sw(*a).material.uScale, 64);
    // The order matters: while a lives the entry stays and can be read. Releasing a drops the last
    // reference and removes the entry, so it must not be touched after that.
    b.reset();
    EXPECT_EQ(entry->references, 1);
    a.reset();
    EXPECT_TRUE(g_zuGxPaletteCache->entries.empty());
}

TEST_F(GxTextureSwTest, PaletteKindsFollowTheFormat) {
    Start();
    struct Case {
        int32_t format;
        int32_t kind;
    } cases[] = {{PALETTE4_ABGR_1555, 0}, {PALETTE8_ABGR_1555, 4}, {PALETTE4_ABGR_4444, 7}};
    for (const Case& c : cases) {
        // The format number goes into the first colour, so each case has a palette of its own.
        auto t = Make(c.format, 16, 16, 0x12, uint16_t(0x8000 | c.format));
        ASSERT_NE(t->paletteLighting, nullptr) << c.format;
        EXPECT_EQ(static_cast<ZuGxPaletteEntry*>(t->paletteLighting)->kind, c.kind) << c.format;
    }
}

// The lookup hook below captures nothing, so it finds the source texture through this global.
CZuTexture* g_source = nullptr;

TEST_F(GxTextureSwTest, SharedTexelsUseTheSourcesRectangleAndTheirOwnPalette) {
    Start();
    auto source = Make(PALETTE4_ABGR_1555, 32, 32, 0x33);
    g_source = source.get();
    // The source itself gets null and any other texture gets the source, so the source never ends
    // up sharing with itself.
    ZuGxSetTextureLookupHook(1, [](CZuTexture* t) { return t == g_source ? nullptr : g_source; });
    auto copy = Make(PALETTE4_ABGR_1555, 32, 32, 0x44, 0x8001, true);
    ZuGxSetTextureLookupHook(1, nullptr);
    const ZuGxTPagePlacement &a = Sw(*source).placement, &b = Sw(*copy).placement;
    EXPECT_EQ(b.page, a.page);
    EXPECT_EQ(b.u, a.u);
    EXPECT_EQ(b.v, a.v);
    EXPECT_FALSE(copy->flags & kTexPage);
    EXPECT_NE(b.clut, a.clut);  // palettes differ
    // The copy was filled with 0x44, but its placement shows the source's 0x33: its own texels
    // were not put in the page.
    EXPECT_EQ(*b.levelData[0], 0x33);
    // Releasing the copy must not hand back a rectangle that the source still uses; the count of
    // free rectangles would change if it did.
    size_t freeRects = g_zuGxTPages->pages[size_t(a.page)].freeRects.size();
    copy.reset();
    EXPECT_EQ(g_zuGxTPages->pages[size_t(a.page)].freeRects.size(), freeRects);  // the source keeps its room
    g_source = nullptr;
}

TEST_F(GxTextureSwTest, WithoutMipmappingATextureInAMipmappedPageKeepsOneLevel) {
    Start();
    CZuTexture t;
    ASSERT_TRUE(t.image.SetSize(ABGR_1555, 16, 16));
    t.image.SetBuffers(nullptr, 0, nullptr);
    t.SetMipMapping(false);
    t.Upload();
    ASSERT_NE(t.swObject, nullptr);
    const ZuGxTPagePlacement& p = Sw(t).placement;
    // The page has room for reduced levels, so the single level below comes from the texture's own
    // setting.
    ASSERT_TRUE(g_zuGxTPages->pages[size_t(p.page)].mipmapped);
    EXPECT_EQ(p.levels, 1);
}

TEST_F(GxTextureSwTest, MipChainAveragesLevelZero) {
    Start();
    auto t = Make(ABGR_1555, 16, 16, 0);
    const ZuGxTPagePlacement& p = Sw(*t).placement;
    ASSERT_TRUE(g_zuGxTPages->pages[size_t(p.page)].mipmapped);
    EXPECT_EQ(p.levels, 5);  // 16, 8, 4, 2, 1
    // Two colours in columns: level 1 averages each 2 x 2 block.
    auto* level0 = reinterpret_cast<uint16_t*>(p.levelData[0]);
    // The stride is in bytes, hence the division by 2 for 16-bit texels. This writes over level 0
    // after the upload, so the chain is stale until the reduction is run again.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) level0[size_t(y) * (p.levelStride[0] / 2) + x] = (x & 1) ? 0x001F : 0x0001;
    ZuSwReduceImage(p.u, p.v, 16, 16, 0xFFFFFFFFu, g_zuGxTPages->pages[size_t(p.page)].texels,
                    g_zuGxTPages->pages[size_t(p.page)].mipArea, int32_t(p.levelStride[0]), int32_t(p.levelStride[1]), 1,
                    nullptr, 16);
    // Each 2 x 2 block holds 1 and 31 twice: 64 / 4 = 16.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(p.levelData[1])[0], 16);  // (1 + 31) / 2 red
    EXPECT_EQ(p.levelStride[1], p.levelStride[0] / 2);
}

TEST_F(GxTextureSwTest, KeyTexelsWinTheirBlock) {
    Start();
    // Three key texels of four keep the key; one of four does not.
    uint8_t level0[2][2] = {{0, 0}, {0, 5}}, level1 = 0xEE;
    uint16_t palette[256] = {0, 0x1F};
    // The other entries get scattered colours, so that index 1 is the match for 0x1F.
    for (int32_t i = 2; i < 256; ++i) palette[i] = uint16_t(i * 97) & 0x7fff;
    ZuSwReduceImage(0, 0, 2, 2, 0, level0, &level1, 2, 1, 1, palette, 8);
    EXPECT_EQ(level1, 0);
    uint8_t mostly[2][2] = {{1, 1}, {1, 0}};
    // The one key texel is left out of the average; the three others share colour 0x1F, which
    // leads back to index 1.
    ZuSwReduceImage(0, 0, 2, 2, 0, mostly, &level1, 2, 1, 1, palette, 8);
    EXPECT_EQ(level1, 1);
}

}  // namespace
}  // namespace zu::test
namespace zu::test {
namespace {

// A kept texture changed after its upload: the page the rasteriser reads follows the change.
TEST_F(GxTextureSwTest, ChangedTexelsAndPaletteReachThePage) {
    Start();
    CZuTexture t;
    ASSERT_TRUE(t.image.SetSize(PALETTE4_ABGR_1555, 16, 16));
    t.image.SetBuffers(nullptr, 0, nullptr);
    ASSERT_NE(t.image.texels, nullptr);
    std::memset(t.image.texels, 0x11, t.image.GetDataSize());
    t.SetModifiable(true);
    t.Upload();
    ASSERT_NE(t.swObject, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(Sw(t).material.texture), 0x11);
    // 16 x 16 texels of 4 bits take 128 bytes.
    std::vector<uint8_t> texels(128, 0x44);
    t.ChangeTexels(texels.data(), PALETTE4_ABGR_1555);
    // The pointer is fetched from the material again after the change, so the check holds even if
    // the texels were placed anew.
    EXPECT_EQ(*static_cast<const uint8_t*>(Sw(t).material.texture), 0x44);
    std::vector<uint16_t> palette(16, 0x801f);
    t.ChangePalette(palette.data(), PALETTE4_ABGR_1555);
    ASSERT_NE(Sw(t).placement.clutEntries, nullptr);
    EXPECT_EQ(Sw(t).placement.clutEntries[3], 0x801f);
}

}  // namespace
}  // namespace zu::test
