// Edge set-up on small edges: the start values, gradients and flags of texture coordinates,
// intensity, colour channels and depth, worked by hand from the fixed-point rules.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

class SwEdgeTest : public SwRasterTest {
protected:
    // The dither switch is global, so it is put back here and no later test inherits the setting
    // of a dithered case.
    void TearDown() override {
        g_zuSw.dither4 = false;
        SwRasterTest::TearDown();
    }
    // An edge of set-up garbage, as the pool hands it out, built by one set-up routine.
    static ZuSwEdge Built(ZuSwEdgeSetup setup, const ZuSwSetupVertex& upper, const ZuSwSetupVertex& lower) {
        ZuSwEdge e;
        // Each byte starts as 0x5a, so a field or flag that the set-up routine leaves unwritten,
        // or expects to be zero beforehand, turns up as garbage in the comparisons.
        std::memset(&e, 0x5a, sizeof e);
        setup(&e, &upper, &lower);
        return e;
    }
};

// With the defaults both ends of an edge have the same depth, colour, s and t, so a case names
// just the quantities it wants to vary.
ZuSwSetupVertex EdgeVertex(int16_t x, int16_t y, int16_t u, int16_t v, uint32_t colour = 0, int32_t z = 4096, int16_t s = 0,
                   int16_t t = 0) {
    return ZuSwSetupVertex{colour, x, y, 0, 0, z, kZuSwCodeScreen, u, v, s, t};
}

// The slope edge (0, 4) to (80, 84): R[80] = 13421772, no pre-step (p = 0), lines 0 to 10.
// The pre-stepped edge (13, 9) to (-27, 61): R[52] = 20648881, p = 3, lines 1 to 8.
// The one-eighth edge (0, 3) to (10, 4): R[1] = 0x40000000, p = 1.
TEST_F(SwEdgeTest, StartValuesGradientsAndFlagsByKind) {
    using F = int32_t ZuSwEdge::*;
    // The member pointer lets one loop compare any 32-bit field; flags is compared on its own
    // because it is 16 bits wide.
    struct Value {
        F field;
        const char* name;
        int32_t expected;
    };
    // An empty list of values checks the flags alone, as the two threshold cases at the end of the
    // table do.
    struct Case {
        const char* what;
        ZuSwEdgeSetup setup;
        ZuSwSetupVertex upper, lower;
        bool dither;
        uint16_t flags;
        std::vector<Value> values;
    };
    // x carries 18 fraction bits and a bias of 3/8 pixel: 3 x 2^18 / 8 = 98304, and one pixel a
    // line is 2^18, less 1 from the truncated reciprocal. u gains 80 over ten lines, 8 x 65536
    // less 1. v loses 32, which is -3.2 x 65536 = -209715.2 a line, rounded down to -209716.
    const ZuSwSetupVertex slopeTop = EdgeVertex(0, 4, 16, 40), slopeBottom = EdgeVertex(80, 84, 96, 8);
    // u falls from 100 to 48 over 52 eighths, one unit an eighth or 8 a line. The pre-step of
    // three eighths therefore starts it at 97 << 16 = 6356992, less 1 for rounding down.
    const auto stepped = [](uint32_t c0, uint32_t c1, int32_t z0 = 4096, int32_t z1 = 4096, int16_t s0 = 0, int16_t s1 = 0,
                            int16_t t = 0) {
        return std::pair{EdgeVertex(13, 9, 100, 7, c0, z0, s0, t), EdgeVertex(-27, 61, 48, 7, c1, z1, s1, t)};
    };
    // Intensity has 20 fraction bits. Its step is -100 x 161319 (R[52] >> 7) = -16131900 a line,
    // and three eighths of that, rounded down to -6049463, is added to 200 << 20.
    const auto [lit0, lit1] = stepped(200, 100);
    // With dither 4 becomes 0 and 100 becomes 94, so di = 94 x 161319 = 15163986 and i starts at
    // three eighths of it, 5686494. Without dither the difference is 96 and the start adds 4 <<
    // 20.
    const auto [dim0, dim1] = stepped(4, 100);
    const auto [even0, even1] = stepped(128, 128);
    // s gains 26 over 52 eighths, 4 units a line or 262144 less 1; three eighths of that is the
    // start value 98303.
    const auto [env0, env1] = stepped(0, 0, 4096, 4096, 0, 26, 12);
    // W is R[z >> 3] << 4: R[500] gives 34359728 and R[550] gives 31236112. The difference of
    // -3123616 times 8 / 52 is -480556 a line. The edge stays affine because 500 << 4 = 8000 is
    // not below 50 x 50 = 2500.
    const auto [shallow0, shallow1] = stepped(0, 0, 4000, 4400);
    const auto [level0, level1] = stepped(0, 0, 800, 800);
    // Here 100 << 4 = 1600 is below 100 x 48 = 4800, so the edge is perspective. Then u and i stay
    // at the vertex values and the differences are not divided by the height: du = 96 - 16 = 80
    // and di = (100 - 200) x 8 = -800.
    const ZuSwSetupVertex nearTop = EdgeVertex(0, 4, 16, 7, 200, 800), farBottom = EdgeVertex(8, 84, 96, 7, 100, 1600);
    const Case cases[] = {
        {"u rising, v falling starts one unit below", &ZuSwEdgeTexAffine, slopeTop, slopeBottom, false, 0,
         {{&ZuSwEdge::x, "x", 98304}, {&ZuSwEdge::dx, "dx", 262143}, {&ZuSwEdge::endLine, "end line", 10},
          {&ZuSwEdge::u, "u", 16 << 16}, {&ZuSwEdge::du, "du", 524287},
          {&ZuSwEdge::v, "v", (40 << 16) - 1}, {&ZuSwEdge::dv, "dv", -209716}}},
        {"pre-stepped to the first row centre; v constant", &ZuSwEdgeTexAffine, lit0, lit1, false, kZuSwEdgeVConst,
         {{&ZuSwEdge::x, "x", 448670}, {&ZuSwEdge::dx, "dx", -201650}, {&ZuSwEdge::endLine, "end line", 8},
          {&ZuSwEdge::u, "u", 6356991}, {&ZuSwEdge::du, "du", -524288},
          {&ZuSwEdge::v, "v", 7 << 16}, {&ZuSwEdge::dv, "dv", 0}}},
        {"intensity falling", &ZuSwEdgeLitTexAffine, lit0, lit1, false, kZuSwEdgeVConst,
         {{&ZuSwEdge::i, "i", 203665737}, {&ZuSwEdge::di, "di", -16131900}, {&ZuSwEdge::u, "u", 6356991}}},
        {"dither lowers each intensity by 6, not below 0", &ZuSwEdgeLitTexAffine, dim0, dim1, true, kZuSwEdgeVConst,
         {{&ZuSwEdge::i, "i", 5686494}, {&ZuSwEdge::di, "di", 15163986}}},
        {"the same without dither", &ZuSwEdgeLitTexAffine, dim0, dim1, false, kZuSwEdgeVConst,
         {{&ZuSwEdge::i, "i", 10001788}, {&ZuSwEdge::di, "di", 15486624}}},
        {"equal intensities are constant", &ZuSwEdgeLitTexAffine, even0, even1, false,
         kZuSwEdgeVConst | kZuSwEdgeIConst, {{&ZuSwEdge::i, "i", 128 << 20}, {&ZuSwEdge::di, "di", 0}}},
        {"the environment pair; t constant", &ZuSwEdgeEnvTex, env0, env1, false, kZuSwEdgeVConst | kZuSwEdgeTConst,
         {{&ZuSwEdge::s, "s", 98303}, {&ZuSwEdge::ds, "ds", 262143}, {&ZuSwEdge::t, "t", 12 << 16},
          {&ZuSwEdge::dt, "dt", 0}, {&ZuSwEdge::u, "u", 6356991}}},
        {"one eighth high: raw differences, no pre-step, no s or t constant flag", &ZuSwEdgeEnvTex,
         EdgeVertex(0, 3, 10, 0, 0, 4096, 5, 5), EdgeVertex(10, 4, 30, 0, 0, 4096, 9, 5), false, kZuSwEdgeVConst,
         {{&ZuSwEdge::x, "x", 425984}, {&ZuSwEdge::u, "u", 10 << 16}, {&ZuSwEdge::du, "du", 20},
          {&ZuSwEdge::s, "s", 5 << 16}, {&ZuSwEdge::ds, "ds", 4}, {&ZuSwEdge::t, "t", 5 << 16}, {&ZuSwEdge::dt, "dt", 0}}},
        {"a deep edge is perspective: depth, reciprocal and raw differences", &ZuSwEdgeTexPersp, nearTop, farBottom,
         false, kZuSwEdgePersp | kZuSwEdgeVConst,
         {{&ZuSwEdge::dx, "dx", 26214}, {&ZuSwEdge::W, "W", 171798688}, {&ZuSwEdge::dW, "dW", -8589933},
          {&ZuSwEdge::Z0, "Z0", 102399}, {&ZuSwEdge::Q, "Q", 10737418}, {&ZuSwEdge::u, "u", 16 << 16},
          {&ZuSwEdge::du, "du", 80}}},
        {"and its intensity difference is kept raw", &ZuSwEdgeLitTexPersp, nearTop, farBottom, false,
         kZuSwEdgePersp | kZuSwEdgeVConst, {{&ZuSwEdge::i, "i", 200 << 20}, {&ZuSwEdge::di, "di", -800}}},
        {"a shallow depth edge is stepped like an affine one", &ZuSwEdgeTexPersp, shallow0, shallow1, false,
         kZuSwEdgeVConst,
         {{&ZuSwEdge::W, "W", 34179519}, {&ZuSwEdge::dW, "dW", -480556}, {&ZuSwEdge::u, "u", 6356991},
          {&ZuSwEdge::du, "du", -524288}}},
        {"equal depths keep W", &ZuSwEdgeTexPersp, level0, level1, false, kZuSwEdgeFlatDepth | kZuSwEdgeVConst,
         {{&ZuSwEdge::W, "W", 171798688}, {&ZuSwEdge::dW, "dW", 0}, {&ZuSwEdge::u, "u", 6356991}}},
        // One pixel down: perspective while (min k << 4) < |dk| ((|dx| + dy + 8) >> 1) = 30 x 8.
        {"k 14 to 44 is a perspective edge", &ZuSwEdgeGouraud, EdgeVertex(0, 4, 0, 0, 0, 112), EdgeVertex(0, 12, 0, 0, 0, 352),
         false, kZuSwEdgePersp, {}},
        {"k 15 to 45 is not", &ZuSwEdgeGouraud, EdgeVertex(0, 4, 0, 0, 0, 120), EdgeVertex(0, 12, 0, 0, 0, 360), false, 0, {}},
    };
    for (const Case& c : cases) {
        // The set-up routine reads the switch while it runs, so it has to be set before Built is
        // called.
        g_zuSw.dither4 = c.dither;
        const ZuSwEdge e = Built(c.setup, c.upper, c.lower);
        EXPECT_EQ(e.flags, c.flags) << c.what;
        for (const Value& v : c.values) EXPECT_EQ(e.*v.field, v.expected) << c.what << ": " << v.name;
    }
}

TEST_F(SwEdgeTest, RgbaChannelsStepTheRawBytes) {
    // Red 255 to 0 and alpha 0 to 128 down the pre-stepped edge; green and blue stay 0.
    const ZuSwEdge e = Built(&ZuSwEdgeRgbTexAffine, EdgeVertex(13, 9, 100, 7, 0x000000ff), EdgeVertex(-27, 61, 48, 7, 0x80000000));
    // The step -255 x 161319 is shifted down by 3 first, rounding to -5142044, and then multiplied
    // by 3. The intensity case above needs the multiply before the shift; swapping the order
    // changes the last digit.
    EXPECT_EQ(e.c[0], 251960748);
    EXPECT_EQ(e.dc[0], -41136345);
    EXPECT_EQ(e.c[1], 0);
    EXPECT_EQ(e.dc[1], 0);
    EXPECT_EQ(e.c[3], 7743312);
    EXPECT_EQ(e.dc[3], 20648832);
    EXPECT_EQ(e.u, 6356991);
}

TEST_F(SwEdgeTest, GouraudChannelsGoThroughTheChannelRamp) {
    // Red 255 to 0 and green steady at 128 through the back end's ramp, alpha 0 to 128 raw,
    // down the pre-stepped edge (R[52] >> 7 = 161319 per unit, p = 3) at one depth.
    const uint8_t* E = ZuSwChannelTable();
    const ZuSwEdge e = Built(&ZuSwEdgeGouraud, EdgeVertex(13, 9, 0, 0, 0x000080ff), EdgeVertex(-27, 61, 0, 0, 0x80008000));
    // The ramp is indexed by the top five bits of a channel: 255 >> 3 = 31 and 128 >> 3 = 16.
    const int32_t red0 = E[31] << 2, red1 = E[0] << 2, green = E[16] << 2;
    const int32_t redStep = (red1 - red0) * 161319;
    EXPECT_EQ(e.dc[0], redStep);
    EXPECT_EQ(e.c[0], (red0 << 20) + (redStep >> 3) * 3);
    EXPECT_EQ(e.dc[1], 0);
    EXPECT_EQ(e.c[1], green << 20);
    EXPECT_EQ(e.dc[3], 128 * 161319);
    EXPECT_EQ(e.c[3], ((128 * 161319) >> 3) * 3);
    // Both ends lie at the default depth, hence this flag. Equal u and v raise no constant flag
    // here, unlike in the textured routines.
    EXPECT_EQ(e.flags, kZuSwEdgeFlatDepth);
    EXPECT_EQ(e.x, 448670);
}

}  // namespace
}  // namespace zu::test
