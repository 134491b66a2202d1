// Transforms and lighting: clip flags against the frustum, screen-space vertices, projection
// per rotation, the position-only shortcut, the float path and the software lighting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

// Runs small hand-made vertices through the transform, projection and lighting at 320 by 480 and
// compares the results left in the graphics context. A ZuGxSetVertStream call leaves its
// transformed vertices at streams.current, where the tests read them. The context is shared state:
// tests write flags, matrices or the rotation into it directly, then call the function that picks
// the change up, so the order of those two steps matters. This helper returns the outside-frustum
// bits of one model-space vertex, or 0xffff, which no case expects, when there is no current
// stream.
uint16_t Flags(const CZuSVec3& v) {
    ZuGxSetVertStreamModelSpace(&v, 1);
    return g_zuGx->streams.current ? g_zuGx->streams.current->flags & kZuGxClipOutside : 0xffff;
}

TEST_F(GxStreamTest, FrustumEdgesOn320By480) {
    StartSoftware(320, 480);
    EXPECT_EQ(C().xf.scaledNear, 12);
    // The side planes lie at |x| = z: x 160 at z 160 is on the edge and still inside, 161 is out.
    // In depth, 31 is accepted and 30 is already too near.
    struct {
        CZuSVec3 v;
        uint16_t flags;
    } const cases[] = {
        {{0, 0, 31}, 0},           {{0, 0, 30}, kZuGxClipNear},   {{160, 0, 160}, 0},
        {{161, 0, 160}, kZuGxClipPosX}, {{-161, 0, 160}, kZuGxClipNegX}, {{0, 0, 0x3001}, kZuGxClipFar},
    };
    for (const auto& t : cases) {
        ZuGxResetVertCache();
        EXPECT_EQ(Flags(t.v), t.flags) << t.v.x << "," << t.v.z;
    }
}

TEST_F(GxStreamTest, EveryKindTransformsLikeTheModelSpaceStream) {
    StartSoftware(320, 480);
    const CZuSVec3 v16[1] = {{40, -30, 200}};
    const CZuVec3 v32[1] = {{40, -30, 200}};
    struct {
        const char* name;
        void (*set)(const CZuSVec3*, const CZuVec3*);
    } const kinds[] = {
        {"model space", [](const CZuSVec3* a, const CZuVec3*) { ZuGxSetVertStreamModelSpace(a, 1); }},
        {"view space", [](const CZuSVec3* a, const CZuVec3*) { ZuGxSetVertStreamViewSpace(a, 1); }},
        {"camera space", [](const CZuSVec3* a, const CZuVec3*) { ZuGxSetVertStreamCameraSpace(a, 1); }},
        {"camera space 32", [](const CZuSVec3*, const CZuVec3* b) { ZuGxSetVertStreamCameraSpace32(b, 1); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ZuGxResetVertCache();
        k.set(v16, v32);
        const ZuGxTransformedVertex& o = *C().streams.current;
        // x and z grow by about 25.59 (5118 / 200) and y by two thirds of that, the ratio 320 /
        // 480. Fractions round down: 40 gives 1023.6 and so 1023, while -30 gives -511.8 and so
        // -512.
        EXPECT_EQ(o.x, 1023);
        EXPECT_EQ(o.y, -512);
        EXPECT_EQ(o.z, 5118);
        EXPECT_EQ(o.flags, kZuGxNeedsProjection);
        EXPECT_EQ(o.frameTag, C().flushCount);
    }
    C().xf.cameraOffset.x = 10;
    // Nothing has set v16 since the last cache reset, so it is transformed afresh. The offset is
    // added before scaling: (40 + 10) * 25.59 is 1279.5, stored as 1279.
    ZuGxSetVertStreamCameraSpace(v16, 1);
    EXPECT_EQ(C().streams.current->x, 1279);
}

int32_t g_handedType = -1, g_handedCount = 0;
void HandOff(int32_t type, const uint16_t*, int32_t count) { g_handedType = type, g_handedCount = count; }

TEST_F(GxStreamTest, SoftwareRasterisationHandsDrawsToItsBuilder) {
    // HandOff sits in the second slot, the one a draw reaches. The table is static so that the
    // pointer given to the library outlives the test body, and it is provided before StartSoftware
    // runs ZuGxInit.
    static const ZuGxHook kRaster[kZuGxCandidateCount] = {&GxNothing, reinterpret_cast<ZuGxHook>(&HandOff),
                                                          &GxNothing, &GxNothing, &GxNothing, &GxNothing};
    ZuGxProvideComponent(kZuGxSwRaster, kRaster);
    StartSoftware(320, 480);
    const CZuSVec2 v[3] = {{0, 0}, {0, 9}, {9, 0}};
    ZuGxSetVertStreamScreenSpace(v, 3, 3);
    ZuGxDrawPrims(kZuGxTriangleFan, nullptr, 3);
    EXPECT_EQ(g_handedType, kZuGxTriangleFan);
    EXPECT_EQ(g_handedCount, 3);
    // Nothing with a zero count, or while the material's texture is not uploaded.
    g_handedType = -1;
    ZuGxDrawPrims(kZuGxTriangleFan, nullptr, 0);
    C().flags2 |= kZuGxFlag2NoDraw;
    ZuGxDrawPrims(kZuGxTriangleFan, nullptr, 3);
    EXPECT_EQ(g_handedType, -1);
}

TEST_F(GxStreamTest, ScreenSpaceVertexOnTheSoftwareRasteriser) {
    StartSoftware(320, 480);
    const CZuSVec2 v[1] = {{10, 20}};
    struct {
        int32_t shift;
        int16_t sx, sy;
    } const cases[] = {{3, 80, 160}, {0, 10, 20}};
    for (const auto& t : cases) {
        ZuGxResetVertCache();
        ZuGxSetVertStreamScreenSpace(v, 1, t.shift);
        const ZuGxTransformedVertex& o = *C().streams.current;
        EXPECT_EQ(o.sx, t.sx);
        EXPECT_EQ(o.sy, t.sy);
        EXPECT_EQ(o.flags & (kZuGxScreenSpaceVert | kZuGxClipOutside), kZuGxScreenSpaceVert);
    }
}

TEST_F(GxStreamTest, ProjectionPerRotation) {
    StartSoftware(320, 480);
    ZuGxTransformedVertex base{0, 0, 1000, -700, 4000, kZuGxNeedsProjection, 0};
    ZuGxTransformedVertex v = base;
    ZuGxProjectVertex(&v);
    int32_t px = v.sx - C().xf.rotCentreX, py = v.sy - C().xf.rotCentreY;
    // Offsets from the rotation centre are flipped with ~, not minus, so 5 becomes -6. One quarter
    // turn maps (x, y) to (~y, x); two give (~x, ~y), three give (y, ~x) and four lead back to the
    // start, which is how the rows follow from each other.
    struct {
        int32_t rotation, x, y;
    } const cases[] = {{1, ~py, px}, {2, ~px, ~py}, {3, py, ~px}};
    for (const auto& t : cases) {
        C().rotation = t.rotation;
        ZuGxUpdateViewport();
        // Projection clears kZuGxNeedsProjection, so each rotation has to start from the untouched
        // base vertex.
        v = base;
        ZuGxProjectVertex(&v);
        EXPECT_EQ(v.sx - C().xf.rotCentreX, t.x) << t.rotation;
        EXPECT_EQ(v.sy - C().xf.rotCentreY, t.y) << t.rotation;
        EXPECT_FALSE(v.flags & kZuGxNeedsProjection);
    }
    // A clipped vertex is never projected.
    v = base;
    v.flags |= kZuGxClipNear;
    ZuGxProjectVertex(&v);
    EXPECT_TRUE(v.flags & kZuGxNeedsProjection);
}

TEST_F(GxStreamTest, ClipRectangleRoundTripsThroughTheRotation) {
    StartSoftware(320, 480);
    for (int32_t r = 0; r < 4; ++r) {
        ZuGxSetScreenRotation(r);
        // The arguments are x, y, width and height. Clamping x from -5 to 0 takes the 5 lost
        // columns off the width, 100 to 95, so the right edge stays at 95. The rectangle fits both
        // 320 by 480 and 480 by 320, so no other side is cut.
        ZuGxSetClipRect(-5, 10, 100, 40);
        int16_t back[4];
        ZuGxGetClipRect(back);
        EXPECT_EQ(back[0], 0) << r;
        EXPECT_EQ(back[1], 10) << r;
        EXPECT_EQ(back[2], 95) << r;
        EXPECT_EQ(back[3], 40) << r;
    }
}

// The screen's sides follow the rotation: a quarter turn to the other odd rotation keeps them.
TEST_F(GxStreamTest, ScreenSidesSwapOnlyWhenTheRotationChangesParity) {
    StartSoftware(320, 480);
    struct Step {
        int32_t rotation, width, height;
    } steps[] = {{1, 480, 320}, {3, 480, 320}, {2, 320, 480}, {0, 320, 480}, {3, 480, 320}};
    // The steps build on each other: 1 to 3 and 2 to 0 keep the sides, while 0 to 1, 3 to 2 and 0
    // to 3 swap them.
    for (const Step& s : steps) {
        ZuGxSetScreenRotation(s.rotation);
        EXPECT_EQ(C().rotation, s.rotation);
        EXPECT_EQ(C().screenWidth, s.width) << s.rotation;
        EXPECT_EQ(C().screenHeight, s.height) << s.rotation;
    }
}

// 4096 stands for 1.0. Any non-zero angleSteps gives the same single quarter turn, not a multiple
// of it.
CZuMat Mat(int32_t angleSteps, int32_t tx) {
    CZuMat m;
    m.SetScaledIdentity(4096);
    if (angleSteps) {  // a quarter turn about z
        m.m[0][0] = 0, m.m[0][1] = 4096, m.m[1][0] = -4096, m.m[1][1] = 0;
    }
    m.translation = {tx, 0, 500};
    return m;
}

TEST_F(GxStreamTest, PositionOnlyShortcutKeepsTheLastRotation) {
    StartSoftware(320, 480);
    ZuGxSetModelMatrix(Mat(0, 0), false);
    ZuGxSetModelMatrix(Mat(1, 10), true);  // first position-only call: a full update
    EXPECT_EQ(C().xf.modelView.m[0][1], 4096);
    ZuGxSetModelMatrix(Mat(0, 20), true);  // later ones: translations only
    EXPECT_EQ(C().xf.modelView.m[0][1], 4096);
    EXPECT_EQ(C().xf.modelView.translation.x, 20);
    // Despite its name, this copy holds the shortcut's result: the quarter turn kept from before
    // with the new translation 20. The full update below gets the same turn and translation and
    // must match it byte for byte.
    CZuMat full = C().xf.projected;
    ZuGxSetModelMatrix(Mat(1, 20), false);
    EXPECT_EQ(std::memcmp(&full, &C().xf.projected, sizeof(full)), 0);
}

// The float path agrees with the fixed one, perspective and orthographic.
class GxFloatTest : public GxStreamTest {
protected:
    std::string Gx() const override { return "ForceFloatTransform = 1\n"; }
};

TEST_F(GxFloatTest, FloatPathAgreesWithTheFixedPath) {
    StartSoftware(320, 480);
    const CZuSVec3 points[3] = {{100, -40, 300}, {-20, 70, 90}, {5, 5, 2000}};
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho);
        if (ortho) {
            // The bit is not cleared again in this test, so the perspective pass has to come
            // first.
            C().modeFlags |= kZuGxModeOrtho;
            C().xf.ortho[0] = 0, C().xf.ortho[1] = 0, C().xf.ortho[2] = 320, C().xf.ortho[3] = 480;
        }
        ZuGxTransformedVertex fixed[3], floats[3];
        C().flags2 &= ~kZuGxFlag2ForceFloat;
        ZuGxSetModelMatrix(Mat(1, 30), false);
        ZuGxTransformVerts(kZuGxModelSpace, points, 3, 0, fixed);
        C().flags2 |= kZuGxFlag2ForceFloat;
        // The matrix is set again after the flag change because this call chooses the path; the
        // assertion below checks that it switched to float.
        ZuGxSetModelMatrix(Mat(1, 30), false);
        ASSERT_TRUE(C().modeFlags & kZuGxModeFloat);
        ZuGxTransformVerts(kZuGxModelSpace, points, 3, 0, floats);
        for (int32_t i = 0; i < 3; ++i) {
            // The fixed path's orthographic scale is an integer 8192 / width.
            EXPECT_NEAR(fixed[i].x, floats[i].x, 40 + std::abs(fixed[i].x) / 32) << i;
            // The relative slack covers the truncated scale: 8192 / 320 is 25.6 but becomes 25, an
            // error of 2.3 per cent, below the 1/32 (3.1 per cent) allowed. For y, 8192 / 480 is
            // 17.07 and becomes 17.
            EXPECT_NEAR(fixed[i].y, floats[i].y, 40 + std::abs(fixed[i].y) / 32) << i;
            EXPECT_NEAR(fixed[i].z, floats[i].z, 40) << i;
            EXPECT_EQ(fixed[i].flags, floats[i].flags) << i;
        }
        if (ortho) {
            CZuMat t = Mat(0, 0);
            t.translation = {0, 0, 0};
            ZuGxSetModelMatrix(t, false);
            // The origin is the corner of the 320 by 480 rectangle and lands on -4096; the full
            // 8192 units across then put the opposite edge on +4096.
            EXPECT_FLOAT_EQ(C().xf.fProjected.translation[0], -4096.0f);
            EXPECT_FLOAT_EQ(C().xf.fProjected.translation[1], -4096.0f);
        }
    }
    // A model at the camera position has no model-view translation.
    C().xf.fView.translation[0] = 7, C().xf.fView.translation[2] = 9;
    CZuMat at = Mat(0, 7);
    at.translation.z = 9;
    ZuGxSetModelMatrix(at, false);
    EXPECT_FLOAT_EQ(C().xf.fModelView.translation[0], 0.0f);
    EXPECT_FLOAT_EQ(C().xf.fModelView.translation[2], 0.0f);
}

// Software lighting over a model-space stream.
class GxLightTest : public GxStreamTest {
protected:
    void SetUp() override {
        GxStreamTest::SetUp();
        StartSoftware(320, 480);
        CZuMaterial& m = UseMaterial();
        m.ambient = 0xff808080;
        ZuGxSetMaterial(&m);
        C().ambient = 0xff808080;
        ZuGxSetVertStreamModelSpace(points_, 2);
        ZuGxSetNormStream(normals_, 2);
    }
    // Lights both vertices with just the given mode bits and returns the first colour. Clearing
    // lit drops the previous result, so that repeated calls in one test compute anew. A null
    // result becomes {0, 0, 0, 0}, which no test expects.
    CZuColour Light(uint32_t modeBits) {
        C().modeFlags = (C().modeFlags & ~(kZuGxModeLightBits | kZuGxModeFog)) | modeBits;
        C().streams.drawIndices = nullptr;
        C().streams.drawCount = 2;
        C().streams.lit = nullptr;
        const CZuColour* out = ZuGxLightSW(material_.get());
        return out ? out[0] : CZuColour{0, 0, 0, 0};
    }
    const CZuSVec3 points_[2] = {{0, 0, 100}, {0, 0, 200}};
    const CZuSVec3 normals_[2] = {{0, 0, -4096}, {0, 0, -4096}};
};

TEST_F(GxLightTest, AmbientDividesBy256AndAlphaBlendOneHalvesAlpha) {
    EXPECT_EQ(Light(kZuGxModeAmbient), (CZuColour{127, 127, 127, 254}));
    EXPECT_EQ(Light(0), (CZuColour{128, 128, 128, 255}));
    material_->SetAlphaBlend(1);
    EXPECT_EQ(Light(kZuGxModeAmbient), (CZuColour{127, 127, 127, 128}));
}

TEST_F(GxLightTest, DiffuseAndSpecularTerms) {
    C().xf.lightDir[2] = 4096;  // the light looks along +z, towards the normals' back
    C().ambient = 0;
    C().diffuse = 0xffffffff;
    // Direction and normal are opposed, which is the fully lit case. The result is 254 and not 255
    // because of the division by 256: 255 * 255 / 256 is 254.
    EXPECT_EQ(Light(kZuGxModeDiffuse), (CZuColour{254, 254, 254, 254}));
    // Exponent 0: full specular even where N . H is zero.
    material_->specular = 0x00ffffff;
    C().xf.lightDir[2] = -4096, C().xf.lightDir[0] = -4096;  // H is (1, 0, 0)
    CZuColour s = Light(kZuGxModeSpecular);
    EXPECT_EQ(s.r, 254);
    EXPECT_EQ(s.a, 255);
    EXPECT_EQ(ZuGxSpecularPower(2048, 0), 4096);
    // 2048 is one half, so the power 3 gives 4096 / 8 = 512 and the power 5 gives 4096 / 32 = 128.
    // With 64, or 1/64, the cube is far below one unit and ends as 0.
    EXPECT_EQ(ZuGxSpecularPower(2048, 3), 512);
    EXPECT_EQ(ZuGxSpecularPower(2048, 5), 128);
    EXPECT_EQ(ZuGxSpecularPower(64, 3), 0);
}

TEST_F(GxLightTest, FogFactorKeepsItsValueWhenNearEqualsFar) {
    ZuGxSetFogRange(300, 50);
    int32_t factor = C().xf.fogFactor;
    ZuGxSetFogRange(60, 60);
    // A range of zero width has no slope, so the factor of the 300 and 50 range stays. The
    // distances themselves are still taken over: the vertex at z 100 lies between 50 and 300 but
    // beyond 60, and comes out black below.
    EXPECT_EQ(C().xf.fogFactor, factor);
    // Beyond far everything is black; alpha is not fogged.
    EXPECT_EQ(Light(kZuGxModeFog), (CZuColour{0, 0, 0, 255}));
    ZuGxSetFogRange(400, 150);
    // z 100 is nearer than both distances, so the colour keeps its unfogged 128.
    EXPECT_EQ(Light(kZuGxModeFog), (CZuColour{128, 128, 128, 255}));
}

}  // namespace
}  // namespace zu::test
