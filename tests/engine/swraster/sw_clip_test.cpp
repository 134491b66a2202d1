#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_transform.h"
#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

class SwClipTest : public SwRasterTest {
protected:
    void SetUp() override {
        SwRasterTest::SetUp();
        ZuGxTransformState& x = g_zuGx->xf;
        x.scaledNear = 10, x.scaledFar = 1000, x.projMulX = 511, x.projMulY = 383;
        x.rotCentreX = 256, x.rotCentreY = 192;
        g_zuGx->rotation = 0;
    }
    // Camera-space vertices with their codes, as the graphics library computes them.
    int32_t Put(const std::vector<std::array<int32_t, 3>>& points, bool screen = false) {
        int32_t orCodes = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            ZuSwSetupVertex& v = g_zuSwVertexBuffer[i];
            v = ZuSwSetupVertex{};
            v.x = points[i][0], v.y = points[i][1], v.z = points[i][2];
            if (screen) {
                v.sx = int16_t(points[i][0]), v.sy = int16_t(points[i][1]);
                const int32_t* r = g_zuSw.target.clip;
                v.code = uint16_t(kZuSwCodeScreen | (v.sx > 8 * r[2] ? 4 : 0) | (v.sx < 8 * r[0] ? 8 : 0) |
                                  (v.sy > 8 * r[3] ? 0x10 : 0) | (v.sy < 8 * r[1] ? 0x20 : 0));
            } else {
                int32_t z = v.z;
                v.code = uint16_t((v.x > z ? 4 : 0) | (-v.x > z ? 8 : 0) | (v.y > z ? 0x10 : 0) | (-v.y > z ? 0x20 : 0) |
                                  (z < 640 ? 1 : 0) | (z > 64000 ? 2 : 0));
            }
            v.u = int16_t(100 * i), v.colour = uint32_t(0x40 * i);
            g_zuSwVertexList[i] = &v;
            g_zuSwCodeList[i] = v.code;
            orCodes |= v.code;
        }
        return orCodes;
    }
};

TEST_F(SwClipTest, NearPlaneCutsATriangleIntoAQuadAsTheExactLineDoes) {
    const std::vector<std::array<int32_t, 3>> p = {{-300, 100, 2000}, {300, -50, 2000}, {50, 20, 100}};
    int32_t orCodes = Put(p);
    int32_t n = ZuSwClipPolygon(3, 3, g_zuSwCodeList, orCodes);
    ASSERT_EQ(n, 4);
    int32_t created = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ZuSwSetupVertex& v = *g_zuSwVertexList[i];
        if (v.z != 640) continue;
        ++created;
        EXPECT_EQ(g_zuSwCodeList[i], 0);
        // The edge from the inside vertex to (50, 20, 100), in doubles.
        const auto& a = p[v.x < 0 ? 0 : 1];
        double t = (640.0 - a[2]) / (100.0 - a[2]);
        EXPECT_NEAR(v.x, a[0] + t * (50 - a[0]), 1.0);
        EXPECT_NEAR(v.y, a[1] + t * (20 - a[1]), 1.0);
        EXPECT_NEAR(v.u, (v.x < 0 ? 0 : 100) + t * (200 - (v.x < 0 ? 0 : 100)), 1.0);
        // Projected at once.
        EXPECT_NEAR(v.sx, 256 + std::trunc(v.x * 2048.0 / 640) * 511 / 4096, 1.0);
    }
    EXPECT_EQ(created, 2);
}

TEST_F(SwClipTest, SidePlaneCodesCarryToTheNextPass) {
    // Crosses x = z and y = -z: the x cut first, its vertices carry only y bits.
    int32_t orCodes = Put({{0, 0, 1000}, {3000, 0, 1000}, {0, -3000, 1000}});
    int32_t n = ZuSwClipPolygon(1, 3, g_zuSwCodeList, orCodes);
    ASSERT_GE(n, 3);
    for (int32_t i = 0; i < n; ++i) {
        const ZuSwSetupVertex& v = *g_zuSwVertexList[i];
        EXPECT_LE(v.x, v.z + 2);
        EXPECT_GE(v.y, -v.z - 2);
    }
}

TEST_F(SwClipTest, SliverLeftOutsideAfterAPassIsGone) {
    // Cut by the near plane, then wholly right of x = z.
    int32_t orCodes = Put({{5000, 0, 1000}, {5000, 10, 100}, {5100, 0, 100}});
    EXPECT_EQ(ZuSwClipPolygon(1, 3, g_zuSwCodeList, orCodes), 0);
}

TEST_F(SwClipTest, NearlyParallelSideEdgeMakesNoVertex) {
    for (int32_t d : {-2, -1, 0, 1, 2}) {
        // An edge along x = z whose denominator dz - dx is d.
        int32_t orCodes = Put({{1000, 0, 1000}, {1000 + 500, 10, 1000 + 500 + d}});
        g_zuSwCodeList[0] = 0, g_zuSwCodeList[1] = 4;
        g_zuSwVertexList[0]->code = 0, g_zuSwVertexList[1]->code = 4;
        EXPECT_EQ(ZuSwClipLine(g_zuSwCodeList), 0) << d;
        (void)orCodes;
    }
}

// Codes that do not fit the coordinates (a stream's own): the cut stays on the edge, with no
// overflow on the way, however far apart its ends are.
TEST_F(SwClipTest, ACutOfWildCoordinatesStaysOnTheEdge) {
    // Against x = z the quotient is 4e9 / 3, and 2e9 further along y.
    Put({{2000000000, 0, -2000000000}, {2000001000, 2000000000, -1999998997}});
    g_zuSwCodeList[0] = 0, g_zuSwCodeList[1] = 4;
    g_zuSwVertexList[0]->code = 0, g_zuSwVertexList[1]->code = 4;
    const ZuSwSetupVertex a = *g_zuSwVertexList[0], b = *g_zuSwVertexList[1];
    if (ZuSwClipLine(g_zuSwCodeList) == 0) return;
    for (int32_t i = 0; i < 2; ++i) {
        const ZuSwSetupVertex& v = *g_zuSwVertexList[i];
        EXPECT_TRUE(v.x >= a.x && v.x <= b.x) << v.x;
        EXPECT_TRUE(v.y >= a.y && v.y <= b.y) << v.y;
    }
}

TEST_F(SwClipTest, ZeroDepthCutsDropThePrimitive) {
    // With the near plane at depth 0 the cut vertices sit at depth 0: no projection, nothing traps.
    int32_t orCodes = Put({{0, 0, 100}, {0, 0, 50}, {0, 0, 2000}});
    g_zuGx->xf.scaledNear = 0;
    for (int32_t i = 0; i < 3; ++i) g_zuSwCodeList[i] = i == 2 ? 0 : 1;
    EXPECT_EQ(ZuSwClipPolygon(1, 3, g_zuSwCodeList, orCodes | 1), 0);  // the created vertex has depth 0
}

TEST_F(SwClipTest, OrientationOneTurnsCreatedVertices) {
    g_zuGx->rotation = 1;
    g_zuGx->xf.rotCentreX = g_zuGx->xf.rotCentreY = 0;
    // Orthographic: px = 511 * x >> 13, py = 383 * y >> 13.
    int32_t x = (10 << 13) / 511 + 1, y = (20 << 13) / 383 + 1;
    Put({{x, y, 640 + 640}, {x, y, 0}});
    for (int32_t i = 0; i < 2; ++i) g_zuSwVertexList[i]->code |= kZuSwCodeOrtho;
    g_zuSwCodeList[0] = 0, g_zuSwCodeList[1] = 1;
    ASSERT_EQ(ZuSwClipLineOrtho(g_zuSwCodeList), 2);
    const ZuSwSetupVertex& v = *g_zuSwVertexList[1];
    EXPECT_EQ(v.sx, -21);
    EXPECT_EQ(v.sy, 10);
}

// The vertex a cut creates, plane by plane, from the inside end A towards the outside end B:
// t = (distance << 16) / difference, truncated, coordinates A + ((t x difference) >> 16), then
// projected at once (perspective ((x 2048 / z) 511) >> 12 + centre; orthographic (511 x) >> 13).
// near 640, far 64000, centre (256, 192). A created vertex still outside a later plane is cut
// again there.
TEST_F(SwClipTest, CreatedVerticesPlaneByPlane) {
    const struct {
        const char* what;
        bool ortho;
        std::array<int32_t, 3> a, b, created;
        int32_t sx, sy;
    } cases[] = {
        {"near", false, {100, -50, 2000}, {-30, 40, 100}, {6, 14, 640}, 258, 196},
        {"far", false, {100, 50, 60000}, {300, -200, 70000}, {179, -50, 64000}, 256, 191},
        {"x = z", false, {100, 20, 1000}, {1500, 60, 1200}, {1150, 50, 1150}, 511, 200},
        {"-x = z", false, {-100, 20, 1000}, {-1500, 60, 1200}, {-1150, 50, 1150}, 0, 200},
        {"y = z", false, {20, 100, 1000}, {60, 1500, 1200}, {50, 1150, 1150}, 267, 383},
        {"-y = z", false, {20, -100, 1000}, {60, -1500, 1200}, {50, -1150, 1150}, 267, 0},
        {"x = 4096", true, {1000, 20, 2000}, {6000, 60, 2000}, {4095, 44, 2000}, 511, 194},
        {"y = -4096", true, {20, -1000, 2000}, {60, -6000, 2000}, {44, -4096, 2000}, 258, 0},
        // Cut by the near plane at y = 4431, beyond 4096: cut again by y = 4096.
        {"near, then y = 4096", true, {3000, 3000, 2000}, {3000, 5000, 100}, {3000, 4095, 958}, 443, 383},
    };
    for (const auto& c : cases) {
        Put({c.a, c.b});
        if (c.ortho) {
            for (int32_t i = 0; i < 2; ++i) {
                ZuSwSetupVertex& v = *g_zuSwVertexList[i];
                int32_t code = (v.x > 4096 ? 4 : 0) | (-v.x > 4096 ? 8 : 0) | (v.y > 4096 ? 0x10 : 0) |
                               (-v.y > 4096 ? 0x20 : 0) | (v.z < 640 ? 1 : 0);
                v.code = uint16_t(code | kZuSwCodeOrtho);
                g_zuSwCodeList[i] = code;
            }
        }
        ASSERT_EQ((c.ortho ? &ZuSwClipLineOrtho : &ZuSwClipLine)(g_zuSwCodeList), 2) << c.what;
        const ZuSwSetupVertex& v = *g_zuSwVertexList[1];
        EXPECT_EQ(v.x, c.created[0]) << c.what;
        EXPECT_EQ(v.y, c.created[1]) << c.what;
        EXPECT_EQ(v.z, c.created[2]) << c.what;
        EXPECT_EQ(v.code, c.ortho ? kZuSwCodeOrtho : 0) << c.what;
        EXPECT_EQ(g_zuSwCodeList[1], 0) << c.what;
        EXPECT_EQ(v.sx, c.sx) << c.what;
        EXPECT_EQ(v.sy, c.sy) << c.what;
    }
}

// The four screen orientations of a created vertex at px = 10, py = 20 (centre 0): NOT is the
// complement, -v - 1.
TEST_F(SwClipTest, OrientationsTurnCreatedVertices) {
    g_zuGx->xf.rotCentreX = g_zuGx->xf.rotCentreY = 0;
    const int32_t x = (10 << 13) / 511 + 1, y = (20 << 13) / 383 + 1;
    const std::array<int32_t, 2> turned[4] = {{10, 20}, {-21, 10}, {-11, -21}, {20, -11}};
    for (int32_t o = 0; o < 4; ++o) {
        g_zuGx->rotation = o;
        Put({{x, y, 1280}, {x, y, 0}});
        for (int32_t i = 0; i < 2; ++i) g_zuSwVertexList[i]->code |= kZuSwCodeOrtho;
        g_zuSwCodeList[0] = 0, g_zuSwCodeList[1] = 1;
        ASSERT_EQ(ZuSwClipLineOrtho(g_zuSwCodeList), 2) << o;
        EXPECT_EQ(g_zuSwVertexList[1]->sx, turned[o][0]) << o;
        EXPECT_EQ(g_zuSwVertexList[1]->sy, turned[o][1]) << o;
    }
}

// A line's created end takes the colour of the line's first end, whichever end it replaces; a
// polygon's created vertex interpolates only the colour bytes its mask names (the intensity
// byte alone for a textured mask without bit 3) and leaves the others as the scratch held them.
TEST_F(SwClipTest, CreatedColours) {
    Put({{50, 20, 100}, {-300, 100, 2000}});  // the first end is in front of the near plane
    g_zuSwVertexList[0]->colour = 0x11223344, g_zuSwVertexList[1]->colour = 0x55667788;
    ASSERT_EQ(ZuSwClipLine(g_zuSwCodeList), 2);
    EXPECT_NE(g_zuSwVertexList[0], &g_zuSwVertexBuffer[0]);
    EXPECT_EQ(g_zuSwVertexList[0]->z, 640);
    EXPECT_EQ(g_zuSwVertexList[0]->colour, 0x11223344u);
    EXPECT_EQ(g_zuSwVertexList[1], &g_zuSwVertexBuffer[1]);
    for (int32_t mask : {3, 11}) {
        for (int32_t i = 0; i < kZuSwMaxVertices; ++i) g_zuSwClipScratch[i].colour = 0xA5A5A5A5;
        const std::vector<std::array<int32_t, 3>> p = {{-300, 100, 2000}, {300, -50, 2000}, {50, 20, 100}};
        int32_t orCodes = Put(p);
        g_zuSwVertexBuffer[0].colour = g_zuSwVertexBuffer[1].colour = 0x10101010;
        g_zuSwVertexBuffer[2].colour = 0x90909090;
        ASSERT_EQ(ZuSwClipPolygon(mask, 3, g_zuSwCodeList, orCodes), 4);
        for (int32_t i = 0; i < 4; ++i) {
            const ZuSwSetupVertex& v = *g_zuSwVertexList[i];
            if (v.z != 640) continue;
            uint32_t first = v.colour & 0xff;
            EXPECT_GT(first, 0x10u) << mask;
            EXPECT_LT(first, 0x90u) << mask;
            for (int32_t k = 1; k < 4; ++k) {
                EXPECT_EQ((v.colour >> (8 * k)) & 0xff, mask == 11 ? first : 0xA5u) << mask << " byte " << k;
            }
        }
    }
}

// Screen space: a cut at the right edge below the rectangle is cut again at the bottom edge; an
// edge whose x differs by less than 3 across the right edge makes no vertex and loses the line;
// a created end takes the depth of the inside end.
TEST_F(SwClipTest, ScreenSpaceLineCuts) {
    Put({{100, 300, 55}, {700, 500, 66}}, true);
    ASSERT_EQ(ZuSwClipLine2D(g_zuSwCodeList), 2);
    EXPECT_EQ(g_zuSwVertexList[1]->sx, 352);
    EXPECT_EQ(g_zuSwVertexList[1]->sy, 384);
    EXPECT_EQ(g_zuSwVertexList[1]->z, 55);
    EXPECT_EQ(g_zuSwVertexList[1]->code, kZuSwCodeScreen);
    Put({{511, 40, 0}, {513, 300, 0}}, true);
    EXPECT_EQ(ZuSwClipLine2D(g_zuSwCodeList), 0);
    Put({{510, 40, 0}, {513, 300, 0}}, true);
    EXPECT_EQ(ZuSwClipLine2D(g_zuSwCodeList), 2);
}

TEST_F(SwClipTest, ScreenCutsLandOnTheRectangleWithThePolygonsDepth) {
    g_zuSw.target.clip[0] = 4;
    int32_t orCodes = Put({{0, 8, 0}, {200, 8, 0}, {200, 200, 0}}, true);
    g_zuSwVertexList[0]->z = 777;
    int32_t n = ZuSwClipPolygon2D(1, 3, g_zuSwCodeList, orCodes);
    ASSERT_GE(n, 3);
    int32_t onEdge = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ZuSwSetupVertex& v = *g_zuSwVertexList[i];
        EXPECT_GE(v.sx, 32);
        if (v.sx != 32) continue;
        ++onEdge;
        EXPECT_EQ(v.z, 777);
        EXPECT_EQ(v.code, kZuSwCodeScreen);
    }
    EXPECT_EQ(onEdge, 2);
}

}  // namespace
}  // namespace zu::test
