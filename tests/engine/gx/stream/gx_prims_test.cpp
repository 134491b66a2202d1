// Primitive submission: index tables per type, degenerate and culled primitives, polygon
// lists, sprites, screen rectangles and draws that do not fit the frame's buffers.
#include <gtest/gtest.h>

#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

// A zigzag of screen points (whole pixels) without three in a line.
const CZuSVec2 kPoints[8] = {{10, 10}, {10, 50}, {50, 50}, {50, 10}, {60, 10}, {60, 50}, {100, 55}, {100, 5}};

struct IndexCase {
    const char* name;
    int32_t type;
    std::vector<uint16_t> indices;  // empty: none given
    int32_t count;
    std::vector<Tri> expected;
};

TEST_F(GxStreamTest, IndexTablesPerTypeOverTransformedVertices) {
    const IndexCase cases[] = {
        {"quad list without indices", kZuGxQuadList, {}, 8, {{0, 1, 3}, {3, 1, 2}, {4, 5, 7}, {7, 5, 6}}},
        {"strip of five, the middle one swapped", kZuGxTriangleStrip, {0, 1, 2, 3, 4}, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
        {"fan", kZuGxTriangleFan, {0, 1, 2, 3, 4}, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {"quad strip", kZuGxQuadStrip, {0, 1, 2, 3, 4, 5}, 6, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}},
        {"triangle with two equal indices", kZuGxTriangleList, {0, 0, 1, 0, 1, 2, 2, 3, 2}, 9, {{0, 1, 2}}},
        {"quad list entry (a, b, c, a)", kZuGxQuadList, {0, 1, 2, 0, 4, 5, 6, 7}, 8, {{4, 5, 7}, {7, 5, 6}}},
        {"strip quad with b = d", kZuGxQuadStrip, {0, 1, 2, 1}, 4, {}},
        {"index past the stream", kZuGxTriangleList, {0, 1, 9, 0, 1, 2}, 6, {{0, 1, 2}}},
    };
    StartGl();
    for (const IndexCase& t : cases) {
        SCOPED_TRACE(t.name);
        ZuGxResetFrame();
        ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);
        ZuGxDrawPrims(t.type, t.indices.empty() ? nullptr : t.indices.data(), t.count);
        EXPECT_EQ(Triangles(), t.expected);
    }
}

TEST_F(GxHwTransformTest, QuadsAreConvertedWhenFiled) {
    StartGl();
    ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);
    ZuGxDrawPrims(kZuGxQuadList, nullptr, 8);
    const uint16_t strip[6] = {0, 1, 2, 3, 4, 5};
    ZuGxDrawPrims(kZuGxQuadStrip, strip, 6);
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->type, kZuGxTriangleList);
    EXPECT_EQ(IndexList(batches[0]), (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    EXPECT_EQ(batches[1]->type, kZuGxTriangleStrip);
    EXPECT_EQ(IndexList(batches[1]), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(batches[0]->transformed, nullptr);
    EXPECT_EQ(batches[0]->streams[kZuGxBatchVerts], kPoints);
}

TEST_F(GxStreamTest, CullModesWithAnEdgeOnTriangle) {
    const CZuSVec2 points[6] = {{10, 10}, {10, 50}, {50, 10}, {10, 60}, {20, 60}, {30, 60}};
    const uint16_t indices[9] = {0, 1, 2, 0, 2, 1, 3, 4, 5};
    const Tri front{0, 1, 2}, back{0, 2, 1}, edgeOn{3, 4, 5};
    struct {
        int32_t mode;
        std::vector<Tri> drawn;
    } const cases[] = {{2, {front, back, edgeOn}}, {1, {front}}, {0, {back, edgeOn}}};
    StartGl();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.mode);
        ZuGxResetFrame();
        material_->SetCullMode(t.mode);
        ZuGxSetVertStreamScreenSpace(points, 6, 3);
        ZuGxDrawPrims(kZuGxTriangleList, indices, 9);
        EXPECT_EQ(Triangles(), t.drawn);
    }
}

TEST_F(GxStreamTest, PrimitivesOutsideOneSideAreDropped) {
    // Everything left of the screen shares ClipNegX; a triangle across the edge stays.
    const CZuSVec2 points[5] = {{-300, 10}, {-300, 50}, {-200, 10}, {100, 50}, {100, 10}};
    const uint16_t indices[6] = {0, 1, 2, 0, 3, 4};
    StartGl();
    ZuGxSetVertStreamScreenSpace(points, 5, 3);
    ZuGxDrawPrims(kZuGxTriangleList, indices, 6);
    EXPECT_EQ(Triangles(), (std::vector<Tri>{{0, 3, 4}}));
}

TEST_F(GxStreamTest, StripWithoutSurvivorsFilesNothing) {
    StartGl();
    material_->SetCullMode(1);
    ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);
    uint32_t before = C().frameCursor;
    const uint16_t strip[3] = {0, 2, 1};  // faces away
    ZuGxDrawPrims(kZuGxTriangleStrip, strip, 3);
    EXPECT_TRUE(Batches().empty());
    EXPECT_LT(C().frameCursor - before, sizeof(ZuGxBatch));  // the lit colours only
}

TEST_F(GxStreamTest, LinesAreProjectedWhenDrawn) {
    const CZuSVec3 points[3] = {{0, 0, 100}, {50, 0, 100}, {50, 0, 100}};
    StartGl();
    ZuGxSetVertStreamModelSpace(points, 3);
    EXPECT_TRUE(C().streams.current[0].flags & kZuGxNeedsProjection);
    const uint16_t lines[4] = {0, 1, 2, 2};  // the second segment is degenerate
    ZuGxDrawPrims(kZuGxLineList, lines, 4);
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->type, kZuGxLineList);
    EXPECT_EQ(IndexList(batches[0]), (std::vector<uint16_t>{0, 1}));
    const ZuGxTransformedVertex* v = C().streams.current;
    EXPECT_FALSE(v[0].flags & kZuGxNeedsProjection);
    EXPECT_TRUE(v[2].flags & kZuGxNeedsProjection);
    // The centre of the 640 x 480 screen, and 50 units right at the projection distance 100.
    EXPECT_EQ(v[0].sx, 320 * 8);
    EXPECT_EQ(v[0].sy, 240 * 8);
    EXPECT_NEAR(v[1].sx - v[0].sx, 50 * 160 / 100 * 8, 8);
}

// Polygons on the hardware-transform path, where the fan result shows in the batch type.
struct PolygonCase {
    const char* name;
    std::vector<CZuSVec2> points;
    std::vector<uint16_t> indices;
    int32_t type;
    int32_t triangles;  // fans: corners
    int64_t area2;      // twice the signed area of what is covered
};

int64_t Area2(const std::vector<CZuSVec2>& p, uint16_t a, uint16_t b, uint16_t c) {
    return (int64_t(p[b].x) - p[a].x) * (p[c].y - p[a].y) - (int64_t(p[b].y) - p[a].y) * (p[c].x - p[a].x);
}

TEST_F(GxHwTransformTest, PolygonLists) {
    const std::vector<CZuSVec2> square = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    const std::vector<CZuSVec2> two = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {50, 0}, {90, 0}, {90, 40}, {50, 40}};
    // An L, counter-clockwise and clockwise, whose first candidate ear is the reflex corner.
    const std::vector<CZuSVec2> ell = {{60, 20}, {20, 20}, {20, 60}, {0, 60}, {0, 0}, {60, 0}};
    const std::vector<CZuSVec2> ellCw = {{60, 20}, {60, 0}, {0, 0}, {0, 60}, {20, 60}, {20, 20}};
    const std::vector<CZuSVec2> line = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
    const PolygonCase cases[] = {
        {"one convex quad", square, {0, 1, 2, 3}, kZuGxTriangleFan, 4, 3200},
        {"two polygons", two, {0, 1, 2, 3, 3, 4, 5, 6, 7}, kZuGxTriangleList, 4, 6400},
        {"concave", ell, {0, 1, 2, 3, 4, 5}, kZuGxTriangleList, 4, 4000},
        {"concave, clockwise", ellCw, {0, 1, 2, 3, 4, 5}, kZuGxTriangleList, 4, -4000},
        {"collinear", line, {0, 1, 2, 3}, kZuGxTriangleFan, 4, 0},
    };
    StartGl();
    for (const PolygonCase& t : cases) {
        SCOPED_TRACE(t.name);
        ZuGxResetFrame();
        ZuGxSetVertStreamScreenSpace(t.points.data(), int32_t(t.points.size()), 3);
        ZuGxDrawPrims(kZuGxPolygonList, t.indices.data(), int32_t(t.indices.size()));
        auto batches = Batches();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0]->type, t.type);
        if (t.type == kZuGxTriangleFan) {
            EXPECT_EQ(batches[0]->indexCount, t.triangles);
            continue;
        }
        ASSERT_EQ(batches[0]->indexCount, t.triangles * 3);
        // Every triangle keeps the polygon's winding, and together they cover its area.
        int64_t sum = 0;
        const uint16_t* idx = Indices(batches[0]);
        for (int32_t k = 0; k < batches[0]->indexCount; k += 3) {
            int64_t a = Area2(t.points, idx[k], idx[k + 1], idx[k + 2]);
            EXPECT_EQ(a > 0, t.area2 > 0) << k;
            sum += a;
        }
        EXPECT_EQ(sum, t.area2);
    }
}

TEST(GxEarClip, AttemptLimitFallsBackToAFan) {
    // A square walked twice: every candidate ear holds its twin corner, so none is found.
    const ZuGxPolygonXY p[8] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    uint16_t out[18];
    int32_t scratch[8];
    EXPECT_TRUE(ZuGxEarClip(p, 8, out, scratch));
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i * 3], 0);
        EXPECT_EQ(out[i * 3 + 1], i + 1);
        EXPECT_EQ(out[i * 3 + 2], i + 2);
    }
}

TEST_F(GxStreamTest, SpritesAndScreenRectangles) {
    StartHardware();
    CZuTexture texture;
    texture.image.width = 64, texture.image.height = 64;
    texture.flags |= kTexUploaded;
    CZuMaterial& m = UseMaterial();
    m.textures[0] = &texture;
    m.flags |= kMatFlat | kMatUnlit;
    ZuGxSetMaterial(&m);

    const CZuSVec2 pos[1] = {{5, 7}};
    const CZuSVec2 uv[2] = {{0, 0}, {2048, 2048}};
    ZuGxSetVertStreamScreenSpace(pos, 1, 3);
    ZuGxSetUVStream(uv, 0);
    ZuGxDrawPrims(kZuGxSpriteList, nullptr, 1);
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    const auto* corners = static_cast<const CZuSVec2*>(batches[0]->streams[kZuGxBatchVerts]);
    EXPECT_EQ(corners[2], (CZuSVec2{37, 39}));  // 32 x 32
    EXPECT_EQ(IndexList(batches[0]), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    // Texel for pixel and unlit: one sprite; with colours: the two triangles of a quad.
    ZuGxResetFrame();
    ZuGxDrawRect({10, 20}, {64, 64});
    const CZuColour colours[4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    ZuGxDrawRectColoured({10, 20}, {64, 64}, colours);
    batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(IndexList(batches[0]), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(static_cast<const CZuSVec2*>(batches[0]->streams[kZuGxBatchVerts])[2], (CZuSVec2{74, 84}));
    EXPECT_EQ(IndexList(batches[1]), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(batches[1]->streams[kZuGxBatchColours], colours);
    m.textures[0] = nullptr;
}

// The UI renderer resets the stream bindings between its batches of one frame: a draw filed
// before the reset keeps its transformed vertices, which the next draw must not overwrite.
TEST_F(GxStreamTest, AStreamResetBetweenDrawsKeepsTheFiledVertices) {
    StartGl();
    ZuGxSetVertStreamScreenSpace(kPoints, 4, 3);
    ZuGxDrawPrims(kZuGxQuadList, nullptr, 4);
    ASSERT_EQ(Batches().size(), 1u);
    ASSERT_NE(Batches()[0]->transformed, nullptr);
    std::vector<std::pair<int16_t, int16_t>> first;
    for (int i = 0; i < 4; ++i) first.emplace_back(Batches()[0]->transformed[i].sx, Batches()[0]->transformed[i].sy);
    ZuGxResetStreams();
    ZuGxSetMaterial(material_.get());
    ZuGxSetVertStreamScreenSpace(kPoints + 4, 4, 3);
    ZuGxDrawPrims(kZuGxQuadList, nullptr, 4);
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_NE(batches[0]->transformed, nullptr);
    ASSERT_NE(batches[1]->transformed, nullptr);
    EXPECT_NE(batches[0]->transformed, batches[1]->transformed);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(batches[0]->transformed[i].sx, first[size_t(i)].first) << i;
        EXPECT_EQ(batches[0]->transformed[i].sy, first[size_t(i)].second) << i;
    }
    EXPECT_NE(batches[1]->transformed[0].sx, first[0].first) << "the second draw has its own place";
    // The frame's reset empties the cache.
    ZuGxResetFrame();
    EXPECT_EQ(C().streams.cacheCursor, 0);
}

TEST_F(GxStreamTest, ColourStreamCountZeroMeansTheVertexCount) {
    StartGl();
    ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);
    const CZuColour colours[8] = {};
    ZuGxSetColStream(colours, 0);
    EXPECT_EQ(C().streams.colourCount, 8);
}

TEST_F(GxHwTransformTest, TypesAboveEightAreRefused) {
    StartGl();
    ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);
    ZuGxDrawPrims(9, nullptr, 3);
    ZuGxDrawPrims(-1, nullptr, 3);
    EXPECT_TRUE(Batches().empty());
}

// Small buffers: a draw that does not fit is dropped, reported once a frame, and nothing is
// written past either buffer.
class GxSmallBuffersTest : public GxStreamTest {
protected:
    std::string Gx() const override { return "DataCacheSizeHW = 1024\nVertCacheSizeHW = 12\n"; }
};

TEST_F(GxSmallBuffersTest, DrawsThatDoNotFitAreDroppedAndReportedOnce) {
    StartGl();
    EngineErrors().clear();
    ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);
    ZuGxSetVertStreamScreenSpace(kPoints, 8, 3);  // 16 records wanted, 12 held
    EXPECT_EQ(C().streams.current, nullptr);
    ZuGxDrawPrims(kZuGxQuadList, nullptr, 8);
    EXPECT_TRUE(Batches().empty());
    ASSERT_EQ(EngineErrors().size(), 1u);

    // Fill the frame buffer with draws; the ones that fit are kept whole.
    ZuGxResetFrame();
    int32_t drawn = 0;
    for (int32_t i = 0; i < 20; ++i) {
        ZuGxSetVertStreamScreenSpace(kPoints, 4, 3);
        ZuGxDrawPrims(kZuGxQuadList, nullptr, 4);
        ZuGxResetVertCache();
        drawn = int32_t(Batches().size());
    }
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 20);
    EXPECT_LE(C().frameCursor, C().frameDataSize);
    EXPECT_EQ(Triangles().size(), size_t(2 * drawn));
    EXPECT_EQ(EngineErrors().size(), 2u);  // once more in the new frame
}

}  // namespace
}  // namespace zu::test
