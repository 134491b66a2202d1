// Primitive records of the software rasteriser: layouts, kind words, buckets, culling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_palette_cache.h"

#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {
namespace {

// Draws small primitives and inspects the records the software rasteriser's builder leaves in the
// ordering table, before or after a flush. A draw takes the current stream, material and clip
// rectangle, picks a layout by mode, writes the record at the record cursor and links it into a
// bucket. Records hold pointers to transformed vertices instead of copies, so tests compare them
// with addresses in the current stream. Loops that draw several cases reset the frame in between,
// or old records would be counted again.
TEST(GxSwDepthCue, EncodesExponentAndMantissa) {
    // The value is first divided by 4096, so 4095 still encodes as 0. The low four bits hold the
    // bit length and the high four the top three bits: 3 << 20 gives 768, ten bits long and
    // starting with 110, hence 0x6A; 4096 gives 1, hence 0x41.
    const std::pair<int32_t, uint32_t> cases[] = {
        {0, 0}, {4095, 0}, {4096, 0x41}, {8192, 0x42}, {3 << 20, 0x6A},
    };
    for (auto [v, byte] : cases) EXPECT_EQ(ZuGxEncodeDepthCue(v), byte) << v;
    EXPECT_NE(ZuGxEncodeDepthCue(-4096), 0u);  // negative values are never the zero level
}

TEST(GxSwLayouts, TableGivesKindsAndSizes) {
    struct Row {
        int32_t mode;
        uint32_t kind;
        int32_t triangleBytes, quadBytes;
    };
    // Mode bit 0 adds a colour per vertex, bit 1 texture coordinates and bit 2 the environment
    // word. Mode 3 thus has three words per vertex after three leading ones: 12 words or 48 bytes
    // for a triangle, 15 words or 60 bytes for a quad.
    const Row rows[] = {{0, 0x40000000, 24, 28}, {1, 0x42000000, 32, 40}, {2, 0x48000000, 40, 48},
                        {3, 0x4A000000, 48, 60}, {6, 0x58000000, 52, 64}, {7, 0x5A000000, 60, 76}};
    for (const Row& r : rows) {
        const ZuGxRecordLayout* l = ZuGxRecordLayoutFor(r.mode);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->kind, r.kind);
        EXPECT_EQ(l->triangleWords * 4, r.triangleBytes);
        EXPECT_EQ(l->quadWords * 4, r.quadBytes);
        // The last vertex's last word is the record's last word.
        int32_t last = std::max({l->vertex, l->colour, l->uv, l->env});
        if (r.mode & 1) {
            // last is the final word of the first vertex, and two more vertices follow. In mode 3
            // that is word 5, and 5 + 2 * 3 + 1 gives the 12 words.
            EXPECT_EQ(last + 2 * l->perVertex + 1, l->triangleWords) << r.mode;
        }
    }
    // Environment mapping without a texture has no layout, so callers have to expect null for
    // these modes.
    EXPECT_EQ(ZuGxRecordLayoutFor(4), nullptr);
    EXPECT_EQ(ZuGxRecordLayoutFor(5), nullptr);
}

class GxSwBuilderTest : public GxSwTest {
protected:
    // The points move into the fixture so that they outlive this call and are still there for the
    // draws. The default shift turns whole pixels into eighths.
    void Screen(std::vector<CZuSVec2> points, int16_t slot = 0, int32_t shift = 3) {
        points_ = std::move(points);
        C().streams.screenSlot = slot;
        ZuGxSetVertStreamScreenSpace(points_.data(), int32_t(points_.size()), shift);
    }
    // Records of one bucket, newest first.
    static std::vector<ZuSwWord*> In(ZuGxOTBucket bucket) {
        std::vector<ZuSwWord*> out;
        // Word 0 of a record links to the next one. Record addresses are even, so a set low bit
        // marks the end of the list, and an empty bucket yields no records.
        for (ZuSwWord link = bucket; !(link & 1); link = reinterpret_cast<ZuSwWord*>(link)[0])
            out.push_back(reinterpret_cast<ZuSwWord*>(link));
        return out;
    }
    static ZuSwWord V(int32_t i) { return reinterpret_cast<ZuSwWord>(C().streams.current + i); }
    std::vector<CZuSVec2> points_;
};

// Facing the viewer in screen space (y downwards): (B - A) x (C - B) < 0.
const std::vector<CZuSVec2> kFront = {{10, 10}, {10, 20}, {20, 10}};

TEST_F(GxSwBuilderTest, FlatTriangleRecordGoesToItsSlotBucket) {
    Start();
    Screen(kFront, 0);
    ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
    auto records = In(C().ot.front[0]);
    ASSERT_EQ(records.size(), 1u);
    ZuSwWord* r = records[0];
    // The vertex count sits at bit 19: 3 << 19 is 0x180000, and a quad has 0x200000.
    EXPECT_EQ(uint32_t(r[1]), 0x40000000u | 0x180000u);
    EXPECT_EQ(r[3], V(0));
    EXPECT_EQ(r[4], V(1));
    EXPECT_EQ(r[5], V(2));
    EXPECT_EQ(C().ot.recordCursor - reinterpret_cast<uint8_t*>(r), ptrdiff_t(6 * sizeof(ZuSwWord)));

    Screen(kFront, -1);
    ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
    // Negative slots count from the far end of the back table: -1 is its last bucket.
    EXPECT_EQ(In(C().ot.back[C().ot.backCount - 1]).size(), 1u);
    ZuGxFlush();
    // The back slot was used: one viewport clip; both slots kept the whole screen.
    EXPECT_EQ(Handlers(), (std::vector<int32_t>{32, 48, 32}));
}

TEST_F(GxSwBuilderTest, CullModesDrawAsIsReversedOrNothing) {
    struct Case {
        int32_t cull;
        bool front;
        int32_t first;  // vertex in the first vertex word; -1 nothing drawn
    };
    // Mode 2 draws both windings, 0 drops the front-facing triangle and 1 the reversed one. A
    // reversed triangle that is drawn has its vertices turned round, so its record starts with
    // vertex 2 and the rasteriser sees one winding.
    const Case cases[] = {{2, true, 0}, {2, false, 2}, {0, true, -1}, {0, false, 2}, {1, true, 0}, {1, false, -1}};
    Start();
    for (const Case& k : cases) {
        UseMaterial().SetCullMode(k.cull);
        Screen(k.front ? kFront : std::vector<CZuSVec2>{{10, 10}, {20, 10}, {10, 20}});
        ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
        auto records = In(C().ot.front[0]);
        if (k.first < 0) {
            EXPECT_TRUE(records.empty()) << k.cull << k.front;
        } else {
            ASSERT_EQ(records.size(), 1u) << k.cull << k.front;
            EXPECT_EQ(records[0][3], V(k.first)) << k.cull << k.front;
        }
        ZuGxResetFrame();
    }
}

TEST_F(GxSwBuilderTest, PolygonsUpTo63Vertices) {
    Start();
    // The count field is six bits wide: 63 is the largest value that fits, and 64 would read back
    // as 0, so that polygon is not drawn at all.
    for (int32_t n : {63, 64}) {
        std::vector<CZuSVec2> ring;
        for (int32_t i = 0; i < n; ++i) {
            // Eighths of a pixel, so that rounding keeps the ring convex.
            double a = -6.283185307179586 * i / n;
            // With shift 0 these are eighths already: a radius of 187.5 pixels around (32, 24).
            // The negative angle makes the ring face the viewer.
            ring.push_back({int16_t(std::lround(256 + 1500 * std::cos(a))), int16_t(std::lround(192 + 1500 * std::sin(a)))});
        }
        Screen(ring, 0, 0);
        ZuGxDrawPrims(kZuGxPolygonList, nullptr, n);
        auto records = In(C().ot.front[0]);
        if (n == 64) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_FALSE(records.empty());
            EXPECT_EQ((uint32_t(records[0][1]) >> kZuSwVertexCountShift) & 63, 63u);
            EXPECT_EQ(records[0][3], V(0));  // flat: colour, then a vertex word per vertex
            EXPECT_EQ(records[0][3 + 62], V(62));
        }
        ZuGxResetFrame();
    }
}

TEST_F(GxSwBuilderTest, ClippedLineTakesTheLongForm) {
    Start();
    Screen({{10, 10}, {30, 30}, {-40, 10}});
    const uint16_t inside[2] = {0, 1}, clipped[2] = {0, 2};
    ZuGxDrawPrims(kZuGxLineList, inside, 2);
    ZuGxDrawPrims(kZuGxLineList, clipped, 2);
    auto records = In(C().ot.front[0]);
    ASSERT_EQ(records.size(), 2u);
    // The newest record comes first, so the line drawn first is at index 1.
    ZuSwWord* flat = records[1];
    ZuSwWord* longForm = records[0];
    ASSERT_TRUE(C().streams.current[2].flags & kZuGxClipOutside);
    EXPECT_EQ(uint32_t(flat[1]), 0u);
    EXPECT_EQ(flat[3], V(0));
    EXPECT_EQ(flat[4], V(1));
    EXPECT_EQ(uint32_t(longForm[1]), kZuSwKindGouraudLine);
    EXPECT_EQ(longForm[2], longForm[4]);  // the first endpoint's colour twice
    EXPECT_EQ(longForm[3], V(0));
    EXPECT_EQ(longForm[5], V(2));
    // The flat line takes five words: link, kind, colour and two vertices. The long form starts
    // right behind it.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(longForm) - reinterpret_cast<uint8_t*>(flat), ptrdiff_t(5 * sizeof(ZuSwWord)));
}

TEST_F(GxSwBuilderTest, NewClipRectangleInASlotPutsAClipCommandBetween) {
    Start();
    Screen(kFront, 2);
    ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
    ZuGxSetClipRect(4, 6, 30, 20);
    ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
    ZuGxFlush();
    std::vector<int32_t> handlers = Handlers();
    // The first triangle keeps the whole screen it started under.
    ASSERT_EQ(handlers, (std::vector<int32_t>{32, 48, 32}));
    const ZuSwDrawn& clip = RecordedDraws()[1];
    EXPECT_EQ(clip.kind & 0xfff, uint32_t(g_zuGx->clip[0]));
    // The clip command packs its rectangle: clip[0] is in the low 12 bits of the kind word,
    // clip[2] and clip[3] are the halves of word 2.
    EXPECT_EQ(clip.record[2], ZuSwWord(uint32_t(g_zuGx->clip[2]) | uint32_t(g_zuGx->clip[3]) << 16));
}

TEST_F(GxSwBuilderTest, TexturedGouraudRecordCarriesColoursUVsAndTheMaterial) {
    Start();
    CZuTexture texture;
    texture.image.width = 32, texture.image.height = 16;
    // A draw is dropped while the material's texture is not uploaded, so the flag stands in for a
    // real upload.
    texture.flags |= kTexUploaded;
    CZuMaterial& m = UseMaterial();
    m.textures[0] = &texture;
    m.SetAlphaBlend(2);
    ZuGxSetMaterial(&m);
    Screen(kFront);
    const CZuSVec2 uvs[3] = {{0, 0}, {4096, 0}, {0, 4096}};
    const CZuColour colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    ZuGxSetUVStream(uvs, 0);
    ZuGxSetColStream(colours, 3);
    ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
    auto records = In(C().ot.front[0]);
    // The texture is a local and the material belongs to the fixture. It is detached before the
    // first ASSERT, which could leave the test early with the pointer still set.
    m.textures[0] = nullptr;
    ASSERT_EQ(records.size(), 1u);
    ZuSwWord* r = records[0];
    EXPECT_EQ(uint32_t(r[1]), 0x4A000000u | 0x180000u | 2u << 5);
    EXPECT_EQ(C().ot.recordCursor - reinterpret_cast<uint8_t*>(r), ptrdiff_t(12 * sizeof(ZuSwWord)));
    const auto* sw = reinterpret_cast<const ZuSwMaterial*>(r[2]);
    EXPECT_EQ(sw->uScale, 32);
    EXPECT_EQ(sw->vScale, 16);
    for (int32_t k = 0; k < 3; ++k) {
        uint32_t c;
        std::memcpy(&c, &colours[k], 4);
        EXPECT_EQ(r[3 + 3 * k], ZuSwWord(c));
        EXPECT_EQ(r[4 + 3 * k], V(k));
        // u is the low half and v the high half, so (0, 4096) becomes 0x10000000.
        EXPECT_EQ(r[5 + 3 * k], ZuSwWord(uint16_t(uvs[k].x) | uint32_t(uint16_t(uvs[k].y)) << 16));
    }
}

TEST_F(GxSwBuilderTest, FlatQuadsTurnIntoTrianglesOnlyWhenAPairOfColoursDiffers) {
    Start();
    for (bool differ : {false, true}) {
        CZuMaterial& m = UseMaterial();
        m.flags |= kMatFlat;
        Screen({{10, 10}, {10, 20}, {20, 20}, {20, 10}, {30, 10}, {30, 20}, {40, 20}, {40, 10}});
        CZuColour colours[8];
        for (CZuColour& c : colours) c = {200, 100, 50, 255};
        if (differ) colours[3] = {1, 2, 3, 255};
        ZuGxSetColStream(colours, 8);
        ZuGxDrawPrims(kZuGxQuadList, nullptr, 8);
        auto records = In(C().ot.front[0]);
        // One differing corner in the first quad splits the whole list, giving four triangles.
        // records[0] belongs to the second quad, whose own colours agree, and it is a triangle as
        // well.
        ASSERT_EQ(records.size(), differ ? 4u : 2u);
        EXPECT_EQ(uint32_t(records[0][1]) & 0x1F80000u, differ ? 0x180000u : 0x200000u);
        ZuGxResetFrame();
    }
}

TEST_F(GxSwBuilderTest, WhiteMaterialRemovesATintRampAndGreyKeepsIt) {
    Start();
    CZuTexture texture;
    uint16_t colours[16] = {0, 0x7fff};
    ZuGxPaletteSource source{colours, nullptr};
    texture.paletteLighting = ZuGxPaletteCacheGetEntry(77, &source, 16, false);
    CZuMaterial m;
    m.ambient = 0xff2080c0;  // not grey: a ramp ending in the colour
    ZuGxUpdateTintRamp(&texture, &m);
    ASSERT_NE(texture.table32, nullptr);
    EXPECT_EQ(texture.table32[31], 0xff2080c0u);
    EXPECT_EQ(texture.table32[0], ZuGxScaleColour(0xff2080c0u, 128));
    m.ambient = 0xff808080;  // grey: kept
    // Grey leaves the table as it is, so this step needs the ramp made just before; on a fresh
    // texture it would show nothing.
    ZuGxUpdateTintRamp(&texture, &m);
    EXPECT_NE(texture.table32, nullptr);
    m.ambient = 0xffffffff;  // white: removed
    ZuGxUpdateTintRamp(&texture, &m);
    EXPECT_EQ(texture.table32, nullptr);
    ZuGxPaletteCacheReleaseEntry(static_cast<ZuGxPaletteEntry*>(texture.paletteLighting));
    texture.paletteLighting = nullptr;
}

class GxSwBucketShift : public GxSwSettingsTest {};

TEST_P(GxSwBucketShift, BucketCountNeverExceedsTheTable) {
    Start();
    // A very wide depth range, so that a small shift asks for far more buckets than the table has
    // and the count has to be limited.
    C().xf.scaledNear = 5, C().xf.scaledFar = 1 << 20, C().xf.zScale = 4096;
    ZuGxUpdateDepthMapping(5, 1 << 20);
    EXPECT_LE(g_zuGxDepth.buckets, C().ot.tableCount);
    EXPECT_GT(g_zuGxDepth.buckets, 0);
    EXPECT_GE(ZuGxDepthToBucket(64 * 6), 0);
}
INSTANTIATE_TEST_SUITE_P(Shift, GxSwBucketShift, ::testing::Values("OTBucketShift=0\n", "OTBucketShift=12\n", ""));

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

class GxSwEnvMap : public GxSwSettingsTest {};

TEST_P(GxSwEnvMap, EnvironmentRecordsOnlyWithTheTable) {
    Start();
    bool table = std::string(GetParam()).empty();
    EXPECT_EQ(g_zuSw.envTable != nullptr, table);
    CZuTexture texture;
    texture.flags |= kTexUploaded;
    CZuMaterial& m = UseMaterial();
    m.textures[0] = &texture;
    m.SetEffectPreset(3);
    ZuGxSetMaterial(&m);
    const std::vector<CZuSVec2> points = {{10, 10}, {10, 20}, {20, 10}};
    const CZuSVec3 normals[3] = {{0, 0, 4096}, {0, 4096, 0}, {4096, 0, 0}};
    const CZuSVec2 uvs[3] = {};
    ZuGxSetVertStreamScreenSpace(points.data(), 3, 3);
    ZuGxSetUVStream(uvs, 0);
    ZuGxSetNormStream(normals, 3);
    ZuGxDrawPrims(kZuGxTriangleList, nullptr, 3);
    m.textures[0] = nullptr;
    ZuGxOTBucket b = g_zuGx->ot.front[0];
    // An empty bucket is an end marker with the low bit set, not an address, so it must not be
    // followed.
    ASSERT_FALSE(b & 1);
    uint32_t kind = uint32_t(reinterpret_cast<ZuSwWord*>(b)[1]);
    // The mask leaves out the per-vertex colour bit 0x02000000. Without the table the draw falls
    // back to the plain textured kind, 0x48000000.
    EXPECT_EQ(kind & 0x58000000u, table ? 0x58000000u : 0x48000000u);
}
INSTANTIATE_TEST_SUITE_P(Keys, GxSwEnvMap, ::testing::Values("", "UseEnvMap=0\n"));

}  // namespace
}  // namespace zu::test
