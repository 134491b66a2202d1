// Fitting a video frame into its rectangle of the surface, and the frame copy (no GL needed).
#include <gtest/gtest.h>

#include <vector>

#include "launcher/graphics/gl/gl_surface_blit.h"
#include "launcher/graphics/surface/surface.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"

namespace k7q {
namespace {

// Fixture with a surface of 800 x 800, so one pixel is 2/800 of the clip range on either axis.
class GlSurfaceBlitTest : public testing::GraphicsTest {
protected:
    void SetUp() override {
        Start("[K7Q]\nWinWidth = 800\nWinHeight = 800\n");
        ASSERT_EQ(SurfaceStart(), 0);
        ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 800);
        ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 800);
    }
    void TearDown() override {
        // The blit object is one instance for the whole process, so its frame and rectangle would
        // carry over into the next test.
        blit().Release();
        testing::GraphicsTest::TearDown();
    }
    static GlSurfaceBlit& blit() { return GlSurfaceBlit::Instance(); }
};

TEST_F(GlSurfaceBlitTest, FrameKeepsItsShapeInTheRectangle) {
    struct Case {
        int32_t right, bottom;
        float left, top, rightX, bottomY;  // clip coordinates of the fitted quad
    };
    // The frame is 4:3. In 800 x 800 it is 600 high, which leaves 100 above and gives y = 1 - 2 *
    // 100 / 800 = 0.75. In 800 x 400 it is about 533 wide, which leaves 133 at each side, and
    // bottom 400 is clip y 0.
    const Case cases[] = {
        {800, 800, -1.0f, 0.75f, 1.0f, -0.75f},                   // taller: top 100, bottom 700
        {800, 400, 2.0f * 133 / 800 - 1, 1.0f, 2.0f * 667 / 800 - 1, 0.0f},  // wider: left 133, right 667
    };
    std::vector<uint8_t> frame(640 * 480 * 4, 0);
    for (const Case& c : cases) {
        blit().SetVideoRect(0, 0, c.right, c.bottom);
        blit().SetVideoFrame(frame.data(), 640, 480);
        // The corners go top left, bottom left, bottom right, top right; texture v grows
        // downwards, so the bottom has v = 1.
        const GlSurfaceBlit::Vertex* v = blit().Vertices();
        SCOPED_TRACE(c.bottom);
        EXPECT_FLOAT_EQ(v[0].x, c.left);
        EXPECT_FLOAT_EQ(v[0].y, c.top);
        EXPECT_FLOAT_EQ(v[1].y, c.bottomY);
        EXPECT_FLOAT_EQ(v[2].x, c.rightX);
        EXPECT_FLOAT_EQ(v[3].y, c.top);
        EXPECT_EQ(v[1].v, 1.0f);
        EXPECT_EQ(v[3].u, 1.0f);
        blit().Release();
    }
}

TEST_F(GlSurfaceBlitTest, FrameOfANewSizeRefitsAndIsCopiedRedBlueExchanged) {
    blit().SetVideoRect(0, 0, 800, 800);
    const uint8_t pixel[4] = {0x10, 0x20, 0x30, 0x40};
    blit().SetVideoFrame(pixel, 1, 1);
    // A square frame fills the square rectangle, so the top is at the clip edge.
    EXPECT_FLOAT_EQ(blit().Vertices()[0].y, 1.0f);
    const uint8_t* copy = blit().PixelCopy();
    ASSERT_NE(copy, nullptr);
    // Bytes 0 and 2 change places; green and alpha stay where they were.
    EXPECT_EQ((std::vector<uint8_t>(copy, copy + 4)), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));
    blit().SetVideoFrame(pixel, 1, 1);
    EXPECT_EQ(blit().PixelCopy(), copy) << "a frame of the same size reuses the copy";
}

}  // namespace
}  // namespace k7q
