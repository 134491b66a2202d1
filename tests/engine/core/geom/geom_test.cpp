/*
 * Checks fixed-point geometry against pinned values and against results worked out in floating
 * point. Angles run 4096 to the turn, and 4096 also stands for 1.0 in sines, normalised vectors
 * and integer matrices. The fixture calls ZuGeomInit before each test and ZuGeomTerminate after
 * it, so sines, roots and lengths are read between the two.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/geom/geom.h"

namespace zu {
namespace {

class GeomTest : public ::testing::Test {
protected:
    void SetUp() override { ZuGeomInit(); }
    void TearDown() override { ZuGeomTerminate(); }
};

TEST_F(GeomTest, SineAndCosineFollowTheQuarterWaveTable) {
    struct Case {
        int32_t angle, sin;
    } cases[] = {{0, 0}, {1, 6}, {1024, 4096}, {2048, 0}, {3072, -4096}, {512, 2896}, {4096 + 512, 2896}, {-1024, -4096}};
    for (const Case& c : cases) EXPECT_EQ(ZuSin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(ZuCos(0), 4096);
    EXPECT_EQ(ZuCos(1024), 0);
    EXPECT_EQ(ZuCos(2048), -4096);
    // Cosine is sine a quarter turn ahead. From a = 3072 on, a + 1024 passes a full turn, so the
    // wrap is compared too.
    for (int32_t a = 0; a < 4096; a += 37) EXPECT_EQ(ZuCos(a), ZuSin(a + 1024)) << a;
    // The whole quarter wave: floor(4096 sin(i pi / 2048)).
    for (int32_t i = 0; i <= 1024; ++i)
        EXPECT_EQ(ZuSin(i), int32_t(std::floor(4096.0L * std::sin(i * 3.14159265358979323846L / 2048.0L)))) << i;
}

TEST_F(GeomTest, BitByBitRootsAndTheirTables) {
    // Squares come out exact, other roots approximate: 2 gives 6144, which is 1.5 * 4096, where
    // the true root would give 5792.
    EXPECT_EQ(ZuSqrtScaled4096(2), 6144u);
    EXPECT_EQ(ZuSqrtScaled4096(5), 9216u);
    EXPECT_EQ(ZuSqrtScaled4096(8192), 370752u);
    for (uint32_t r : {0u, 1u, 3u, 100u, 4095u}) {
        EXPECT_EQ(ZuSqrtScaled4096(r * r), 4096 * r);
        EXPECT_EQ(ZuSqrtScaled64(r * r), 64 * r);
    }
    EXPECT_EQ(ZuRootTable[0], 0u);
    EXPECT_EQ(ZuRootTable[1], 262144u);
    EXPECT_EQ(ZuRootTable[4096], 16777216u);
    // Entry 0 holds 0, as 1/sqrt(0) has no value. The others are 32768 / sqrt(i) in whole numbers:
    // 32768 / 63.99 is 512 for i = 4095.
    EXPECT_EQ(ZuInvRootTable[0], 0);
    EXPECT_EQ(ZuInvRootTable[1], 32768);
    EXPECT_EQ(ZuInvRootTable[4095], 512);
}

TEST_F(GeomTest, LengthsFromTheTables) {
    struct Case {
        // Lengths are whole numbers and lose some precision when large: (1, 1) gives 1, and
        // (30000, 40000) gives 49998, not 50000.
        int32_t x, y, length;
    } cases[] = {{3, 4, 5}, {30000, 40000, 49998}, {4096, 0, 4096}, {1, 1, 1}, {0, 0, 0}, {-3, -4, 5}};
    for (const Case& c : cases) EXPECT_EQ((CZuVec2{c.x, c.y}.GetLength()), c.length) << c.x << "," << c.y;
    EXPECT_EQ((CZuVec2{3, 4}.GetLengthSquared()), 25);
    EXPECT_EQ((CZuVec3{1, 2, 3}.GetLengthSquared()), 14);
}

TEST_F(GeomTest, NormalisingGivesLength4096) {
    CZuVec2 v{3, 4};
    v.Normalise();
    // 3/5 of 4096 is 2457.6 and 4/5 is 3276.8; both fractions are dropped.
    EXPECT_EQ(v.x, 2457);
    EXPECT_EQ(v.y, 3276);
    CZuVec2 zero{0, 0};
    zero.Normalise();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    // The square of 90000 is 8.1e9, more than 32 bits hold.
    for (CZuVec3 w : {CZuVec3{1, 0, 0}, CZuVec3{-500, 700, 90000}, CZuVec3{12345, -54321, 999}}) {
        w.Normalise();
        double l = std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z);
        EXPECT_NEAR(l, 4096, 20);
    }
    for (CZuSVec3 s : {CZuSVec3{1, 1, 1}, CZuSVec3{-30000, 200, 5}, CZuSVec3{0, 0, 7}}) {
        CZuSVec3 a = s, b = s;
        a.Normalise();
        b.NormaliseExact();
        EXPECT_NEAR(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z), 4096, 20);
        EXPECT_NEAR(std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z), 4096, 20);
    }
    CZuSVec3 z{0, 0, 0};
    z.NormaliseExact();
    EXPECT_TRUE(z.IsZero());
}

TEST_F(GeomTest, InverseOfA2DTransform) {
    CZuMat2D out;
    CZuMat2D{4096, 0, 0, 4096, {10, -20}}.GetInverse(&out);
    EXPECT_EQ(out.m00, 4096);
    EXPECT_EQ(out.translation.x, -10);
    EXPECT_EQ(out.translation.y, 20);
    // The determinant is 4096 * 4096 - 8192 * 2048 = 0, so there is no inverse and the identity
    // with no translation is expected.
    CZuMat2D{4096, 8192, 2048, 4096, {5, 5}}.GetInverse(&out);
    EXPECT_EQ(out.m00, 4096);
    EXPECT_EQ(out.m01, 0);
    EXPECT_EQ(out.m10, 0);
    EXPECT_EQ(out.translation.x, 0);
    CZuMat2D{8192, 0, 0, 16384, {4096, 4096}}.GetInverse(&out);
    EXPECT_EQ(out.m00, 2048);
    EXPECT_EQ(out.m11, 1024);
    EXPECT_EQ(out.translation.x, -2048);
    EXPECT_EQ(out.translation.y, -1024);
}

TEST_F(GeomTest, FloatVectorsAndIdentities) {
    CZuFVec2 f{3, 4};
    EXPECT_FLOAT_EQ(f.GetLength(), 5.0f);
    f.Normalise();
    EXPECT_FLOAT_EQ(f.x, 0.6f);
    CZuFVec3 z{0, 0, 0};
    z.Normalise();
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(ZuMatIdentity.m[1][1], 4096);
    EXPECT_EQ(ZuMatIdentity.m[0][1], 0);
    EXPECT_EQ(ZuFMatIdentity.m[2][2], 1.0f);
    EXPECT_EQ(ZuMat2DIdentity.m11, 4096);
}

}  // namespace
}  // namespace zu
