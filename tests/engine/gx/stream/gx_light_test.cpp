// Lighting on the GL paths: the light-vector encoding, the alpha copy of the GL lighting,
// environment coordinates, and the matrices a batch carries under the hardware transform.
#include <gtest/gtest.h>

#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

// Files small draws and reads the resulting batches back, or calls one lighting step directly, to
// check colours, coordinates, matrices and counts of recorded GL calls. Streams, material and the
// state in C() are set up before the draw or step that uses them. The points and normals here are
// shared by several tests. Vectors are fixed point, with 4096 standing for 1.0.
const CZuSVec3 kLitPoints[2] = {{0, 0, 100}, {10, 0, 100}};
const CZuSVec3 kNormals[2] = {{4096, 0, 0}, {0, 4096, 0}};

TEST_F(GxStreamTest, LightVectorEncodingOfTheDualTextureEffects) {
    StartGl();
    const CZuSVec3 t[2] = {{4096, 0, 0}, {4096, 0, 0}}, b[2] = {{0, 4096, 0}, {0, 4096, 0}},
                   n[2] = {{0, 0, 4096}, {0, 0, 4096}};
    // Preset 1: 128 + T.L, B.L and N.L, each times the diffuse red 128 >> 13. Preset 6: the
    // specular red 200 instead, and a half vector facing away from N.
    struct {
        uint32_t preset;
        CZuColour expected;
    } const cases[] = {{1, {160, 128, 183, 0}}, {6, {178, 128, 128, 0}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.preset);
        // Drops the previous preset's batch, so that the check for exactly one batch holds in each
        // round.
        ZuGxResetFrame();
        CZuMaterial& m = UseMaterial();
        m.SetEffectPreset(k.preset);
        m.specular = 0x040000c8;
        C().ambient = 0, C().diffuse = 0xff808080;
        // The vector has unit length and points away from the light, so its negative components
        // give positive products with T and N. For preset 1, T.L is 2048 and 2048 * 128 >> 13 =
        // 32, giving 160; N.L is 3547 and gives 55, hence 183. For preset 6, 2048 * 200 >> 13 =
        // 50, hence 178.
        C().xf.lightDir[0] = -2048, C().xf.lightDir[2] = -3547;
        ZuGxSetVertStreamModelSpace(kLitPoints, 2);
        ZuGxSetNormStream(n, 2);
        ZuGxSetTangentStreams(t, b);
        ZuGxDrawPrims(kZuGxLineList, nullptr, 2);
        auto batches = Batches();
        ASSERT_EQ(batches.size(), 1u);
        const auto* c = static_cast<const CZuColour*>(batches[0]->streams[kZuGxBatchColours]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c[0], k.expected);
    }
}

TEST_F(GxStreamTest, GlLightingCopiesColoursWithHalfAlpha) {
    StartGl();
    CZuMaterial& m = UseMaterial();
    const CZuColour colours[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ZuGxSetVertStreamModelSpace(kLitPoints, 2);
    ZuGxSetColStream(colours, 2);
    // Without alpha blending no copy is made and the result is null; the blend set next is what
    // brings the half-alpha copy.
    EXPECT_EQ(ZuGxLightHW(&m), nullptr);
    m.SetAlphaBlend(1);
    const CZuColour* out = ZuGxLightHW(&m);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[1], (CZuColour{5, 6, 7, 0x80}));
    EXPECT_EQ(C().streams.lit, nullptr);  // not kept for the next draw
}

TEST_F(GxStreamTest, EnvironmentCoordinatesFromTheNormals) {
    StartGl();
    CZuMaterial& m = UseMaterial();
    m.SetEffectPreset(2);
    ZuGxSetVertStreamModelSpace(kLitPoints, 2);
    ZuGxSetNormStream(kNormals, 2);
    ZuGxDrawPrims(kZuGxLineList, nullptr, 2);
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    const auto* uv = static_cast<const CZuSVec2*>(batches[0]->streams[kZuGxBatchUV1]);
    ASSERT_NE(uv, nullptr);
    // Each coordinate is 2048 plus half the normal's component: x = 4096 gives 2048 + 2048 = 4096,
    // and a zero component stays at the middle, 2048.
    EXPECT_EQ(uv[0], (CZuSVec2{4096, 2048}));
    EXPECT_EQ(uv[1], (CZuSVec2{2048, 4096}));
}

TEST_F(GxStreamTest, SoftwareEnvironmentBytesPerRotation) {
    StartSoftware(320, 480);
    CZuMaterial& m = UseMaterial();
    struct {
        // Each normal yields two bytes. A step of rotation turns them by a quarter: the second
        // normal's pair at rotation 0, (255, 128), is the first normal's pair at rotation 1.
        int32_t rotation;
        uint8_t bytes[4];
    } const cases[] = {{0, {127, 255, 255, 128}}, {1, {255, 128, 127, 0}}, {2, {127, 0, 0, 128}}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.rotation);
        C().rotation = t.rotation;
        C().modeFlags |= kZuGxModeEnvMap;
        ZuGxSetNormStream(kNormals, 2);
        ZuGxGenEnvMapUVsSW(&m);
        ASSERT_TRUE(C().streams.envUVsSwValid);
        EXPECT_EQ(std::vector<uint8_t>(C().streams.envUVsSw, C().streams.envUVsSw + 4),
                  std::vector<uint8_t>(t.bytes, t.bytes + 4));
    }
}

TEST_F(GxHwTransformTest, BatchMatricesUnderTheHardwareTransform) {
    StartGl();
    ZuGxSetVertStreamModelSpace(kLitPoints, 2);
    ZuGxDrawPrims(kZuGxLineList, nullptr, 2);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_FLOAT_EQ(Batches()[0]->drawMatrix[0], 1.0f);  // the view reloaded when the transform was chosen
    ZuGxResetFrame();
    CZuMat model;
    model.SetScaledIdentity(4096);
    // Halves the x axis only, so element 0 becomes 0.5 while element 4 stays 1. The translation
    // lands in elements 9 to 11 unscaled.
    model.m[0][0] = 2048;
    model.translation = {10, 20, 30};
    ZuGxSetModelMatrix(model, false);
    ZuGxSetVertStreamModelSpace(kLitPoints, 2);
    ZuGxDrawPrims(kZuGxLineList, nullptr, 2);
    // Set between the two draws: the screen-space batch takes 7 as its x translation, while the
    // batch already filed keeps the model's 10.
    C().xf.screenOrigin[0] = 7;
    const CZuSVec2 screen[2] = {{0, 0}, {5, 5}};
    ZuGxSetVertStreamScreenSpace(screen, 2, 3);
    ZuGxDrawPrims(kZuGxLineList, nullptr, 2);
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    const float* d = batches[0]->drawMatrix;
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[4], 1.0f);
    EXPECT_FLOAT_EQ(d[9], 10.0f);
    EXPECT_FLOAT_EQ(d[11], 30.0f);
    EXPECT_FLOAT_EQ(batches[0]->modelMatrix[0], 0.5f);
    EXPECT_EQ(batches[0]->kind, kZuGxModelSpace);
    EXPECT_FLOAT_EQ(batches[1]->drawMatrix[9], 7.0f);
    EXPECT_EQ(batches[1]->screenShift, 3);
    EXPECT_EQ(batches[1]->kind, kZuGxScreenSpace);
}

TEST_F(GxStreamTest, GlesOneLightingHookSetsLightOne) {
    StartGl();
    CZuMaterial& m = UseMaterial();
    ZuGxSetVertStreamModelSpace(kLitPoints, 2);
    ZuGxSetNormStream(kNormals, 2);
    C().modeFlags |= kZuGxModeDiffuse;
    ZuGxDrawPrims(kZuGxLineList, nullptr, 2);
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    Rec().ResetCounts();
    ZuGxLightBatchGLES1(batches[0]);
    EXPECT_EQ(Rec().Count("glMaterialxv"), 4);
    EXPECT_EQ(Rec().Count("glLightxv"), 4);  // light 0 ambient; light 1 diffuse, position, specular
    // The flag is set after the draw, yet the same batch now sends one plain colour and no
    // material calls, because the hook looks at the material when it runs.
    m.flags |= kMatUnlit;
    Rec().ResetCounts();
    ZuGxLightBatchGLES1(batches[0]);
    EXPECT_EQ(Rec().Count("glColor4x"), 1);
    EXPECT_EQ(Rec().Count("glMaterialxv"), 0);
}

}  // namespace
}  // namespace zu::test
