// The programmable drawer's arithmetic without a GL: projections and inPMVMat, and the
// flat-shading expansion of indexed, coloured batches.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/gx/backend/gx_gl_prog.h"
#include "engine/gx/core/gx_material.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

// Fills a batch by hand, lets the drawer's functions derive a projection or rewrite the batch, and
// compares the numbers that come out. The projection tests set a projection first and then push
// points through Project, which asks for the combined matrix of the same batch. The flat-shading
// test reads its results from the batch's own streams. Rotation and flags live in the context
// behind C(), so they are set before a call and put back afterwards.
class GxGLProgTest : public GxHwTransformTest {
protected:
    void SetUp() override {
        GxHwTransformTest::SetUp();
        StartHardware();
        batch_ = {};
        batch_.material = &material_;
    }
    // p x (model-view x projection), divided by w.
    std::array<float, 3> Project(float x, float y, float z) {
        float m[16];
        ZuGxGLComputePMV(&batch_, m);
        float out[4];
        // Points are row vectors: component j sums x, y and z times m[j], m[4 + j] and m[8 + j],
        // and m[12 + j] is the translation.
        for (int32_t j = 0; j < 4; ++j) out[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
        return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    }

    CZuMaterial material_;
    ZuGxBatch batch_{};
};

TEST_F(GxGLProgTest, ScreenProjectionMapsTheScreenToClipSpacePerRotation) {
    ASSERT_TRUE(C().modeFlags & kZuGxModeHwTransform);
    batch_.kind = kZuGxScreenSpace;
    batch_.screenShift = 3;  // whole pixels
    batch_.modeFlags = kZuGxModeHwTransform;
    const float w = float(C().screenWidth), h = float(C().screenHeight);
    // Two opposite corners are enough to tell the four rotations apart: the first quarter turn
    // moves the image of (0, 0) from (-1, 1) to (1, 1).
    struct Case {
        int32_t rotation;
        std::array<float, 2> topLeft, bottomRight;
    } cases[] = {
        {0, {-1, 1}, {1, -1}},
        {1, {1, 1}, {-1, -1}},
        {2, {1, -1}, {-1, 1}},
        {3, {-1, -1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        C().rotation = c.rotation;
        ZuGxGLSetScreenProjection(&batch_);
        auto tl = Project(0, 0, 0), br = Project(w, h, 0);
        EXPECT_NEAR(tl[0], c.topLeft[0], 1e-5);
        EXPECT_NEAR(tl[1], c.topLeft[1], 1e-5);
        EXPECT_NEAR(br[0], c.bottomRight[0], 1e-5);
        EXPECT_NEAR(br[1], c.bottomRight[1], 1e-5);
    }
    C().rotation = 0;
    // The draw translation moves the quad; depth runs from 0 to -2 at the far z.
    batch_.drawMatrix[9] = w / 2, batch_.drawMatrix[10] = h / 2;
    ZuGxGLSetScreenProjection(&batch_);
    auto centre = Project(0, 0, float(C().xf.farZ));
    EXPECT_NEAR(centre[0], 0, 1e-5);
    EXPECT_NEAR(centre[1], 0, 1e-5);
    EXPECT_NEAR(centre[2], -2, 1e-5);
    // Eighths of a pixel (shift 0) cover the same screen.
    batch_.screenShift = 0;
    // The translation must go back to zero first. At shift 0 a coordinate counts eighths, so w * 8
    // is the right edge and gives x = 1.
    batch_.drawMatrix[9] = batch_.drawMatrix[10] = 0;
    ZuGxGLSetScreenProjection(&batch_);
    EXPECT_NEAR(Project(w * 8, h * 8, 0)[0], 1, 1e-5);
    // Under a render surface y runs the other way.
    C().flags2 |= kZuGxFlag2SurfaceFlipped;
    ZuGxGLSetScreenProjection(&batch_);
    EXPECT_NEAR(Project(0, 0, 0)[1], -1, 1e-5);
    C().flags2 &= ~kZuGxFlag2SurfaceFlipped;
}

TEST_F(GxGLProgTest, PerspectiveAndOrthographicProjections) {
    ZuGxTransformState& x = C().xf;
    batch_.kind = kZuGxViewSpace;
    for (int32_t i = 0; i < 3; ++i) batch_.drawMatrix[i * 4] = 1;  // identity draw matrix
    ZuGxGLSetProjectionProg(&batch_, 1.0f);
    const ZuGxAffine& p = ZuGxGLProgProjection();
    // The near distance is an integer quotient, truncated before it becomes a float; the product
    // with 4096 is formed in 64 bits. The far value is read as unsigned 16 bits.
    const float n = float(int64_t(x.scaledNear) * 4096 / x.zScale), f = float(uint16_t(x.farZ));
    // At z = -n these two terms give ((f + n)n - 2fn) / (f - n) = -n, and dividing by w = n gives
    // the near plane's -1.
    EXPECT_NEAR(p.a[2][2], -(f + n) / (f - n), 1e-5);
    EXPECT_NEAR(p.t[2], -2 * f * n / (f - n), 1e-2);
    EXPECT_GT(p.a[0][0], 0);
    // Straight ahead (+z before the model-view turns y and z) at the near and far planes.
    EXPECT_NEAR(Project(0, 0, n)[2], -1, 1e-4);
    EXPECT_NEAR(Project(0, 0, f)[2], 1, 1e-3);

    // Orthographic: the rectangle fills clip space and w stays 1.
    batch_.modeFlags = kZuGxModeOrtho;
    // The rectangle is x, y, width and height, so its opposite corner is (10 + 100, 20 + 50) =
    // (110, 70), the point tested last.
    batch_.orthoRect[0] = 10, batch_.orthoRect[1] = 20, batch_.orthoRect[2] = 100, batch_.orthoRect[3] = 50;
    ZuGxGLSetProjectionProg(&batch_, 1.0f);
    auto corner = Project(10, 20, 0);
    EXPECT_NEAR(corner[0], -1, 1e-5);
    EXPECT_NEAR(corner[1], 1, 1e-5) << "y of the model-view is turned: the rectangle's top";
    auto other = Project(110, 70, 0);
    EXPECT_NEAR(other[0], 1, 1e-5);
    EXPECT_NEAR(other[1], -1, 1e-5);
}

TEST_F(GxGLProgTest, FlatShadingGivesEachTriangleTheColourOfItsLastVertex) {
    C().flags2 |= kZuGxFlag2FlatShading;
    const CZuSVec3 positions[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    const CZuColour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const CZuColour colours[5] = {red, green, blue, white, red};
    const CZuSVec2 uvs[5] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {20, 20}};
    // Rebuilds the whole batch for each case, because the expansion changes type, counts and
    // streams in place. The batch holds bare pointers, so the index vector passed in must outlive
    // its use.
    auto batch = [&](int32_t type, const std::vector<uint16_t>& indices) {
        batch_ = {};
        batch_.material = &material_;
        batch_.kind = kZuGxModelSpace;
        batch_.type = type;
        batch_.vertexCount = 5;
        batch_.indexCount = int32_t(indices.size());
        batch_.streams[kZuGxBatchVerts] = positions;
        batch_.streams[kZuGxBatchColours] = colours;
        batch_.streams[kZuGxBatchUV0] = uvs;
        batch_.streams[kZuGxBatchIndices] = indices.data();
    };
    auto colourAt = [&](int32_t i) { return static_cast<const CZuColour*>(batch_.streams[kZuGxBatchColours])[i]; };
    auto uvAt = [&](int32_t i) { return static_cast<const CZuSVec2*>(batch_.streams[kZuGxBatchUV0])[i].x; };

    const std::vector<uint16_t> strip = {0, 1, 2, 3};
    batch(kZuGxTriangleStrip, strip);
    ASSERT_TRUE(ZuGxExpandFlatShaded(&batch_));
    EXPECT_EQ(batch_.type, kZuGxTriangleList);
    // Four strip indices make two triangles, hence six separate vertices. They already stand in
    // drawing order, so no index stream is left.
    EXPECT_EQ(batch_.indexCount, 6);
    EXPECT_EQ(batch_.vertexCount, 6);
    EXPECT_EQ(batch_.streams[kZuGxBatchIndices], nullptr);
    // (0,1,2) and, wound the other way, (2,1,3).
    const std::vector<int> uvX = {0, 10, 0, 0, 10, 10};
    // The u values follow the winding: (0,1,2) reads 0, 10, 0 and (2,1,3) reads 0, 10, 10. The
    // colours come from vertices 2 and 3, the last of each triangle.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(colourAt(i), i < 3 ? blue : white) << i;
        EXPECT_EQ(uvAt(i), uvX[size_t(i)]) << i;
    }

    const std::vector<uint16_t> quads = {0, 1, 3, 2, 4, 4, 4, 3};  // the second quad is half degenerate
    batch(kZuGxQuadList, quads);
    // Eight indices would make four triangles; the two that repeat an index are left out, so 2 x 3
    // = 6 remain.
    ASSERT_TRUE(ZuGxExpandFlatShaded(&batch_));
    EXPECT_EQ(batch_.indexCount, 6) << "(0,1,3), (0,3,2); (4,4,4) and (4,4,3) dropped";

    const std::vector<uint16_t> fan = {0, 1, 2, 3};
    batch(kZuGxTriangleFan, fan);
    ASSERT_TRUE(ZuGxExpandFlatShaded(&batch_));
    EXPECT_EQ(colourAt(0), blue);
    EXPECT_EQ(colourAt(3), white) << "(0,2,3) takes vertex 3's colour";

    const CZuColour same[5] = {red, red, red, red, red};
    const std::vector<uint16_t> one = {0, 1, 2}, line = {0, 1};
    batch(kZuGxTriangleList, one);
    // Replaces the mixed colours that the helper has just set, so the refusal comes from the
    // colours and not from the type.
    batch_.streams[kZuGxBatchColours] = same;
    EXPECT_FALSE(ZuGxExpandFlatShaded(&batch_)) << "one colour already";
    batch(kZuGxLineList, line);
    EXPECT_FALSE(ZuGxExpandFlatShaded(&batch_)) << "lines are not expanded";
    C().flags2 &= ~kZuGxFlag2FlatShading;
}

}  // namespace
}  // namespace zu::test
