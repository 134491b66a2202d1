// Image-set drawing read back from Mesa's software renderer under a private Xvfb: a region
// from the mirrored and the turned atlas, and a layer turned by 45 degrees cut to the clip.
// The atlas copies are made by hand here; building them is checked in sdk_gamelib_tests.
// Skipped where Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include <cmath>

#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"
#include "tests/framework/gles/render_pixel.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using k7q::test::Rgba;

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
               kBlack{0, 0, 0, 255};

class GamelibX11 : public zu::test::GlLayerX11 {
protected:
    void SetUp() override {
        StartLayer("SysGlesVersion = 2\n");
        if (IsSkipped() || HasFatalFailure()) return;
        render_.Start(200, 100);
        g_ = render_.g;
        m_ = new gamelib::ImageManager;
        region_ = new gamelib::GameImage;
        region_->owner = m_.raw();
    }
    void TearDown() override {
        region_ = nullptr;
        m_ = nullptr;
        g_ = nullptr;
        render_.Stop();
        GlLayerX11::TearDown();
    }
    static DImagePtr Picture(int32_t w, int32_t h, const std::vector<Rgba>& texels) {
        lang::DPtr<DImageGLES> image(new DImageGLES());
        image->width = w;
        image->height = h;
        image->texture = DTextureGL::create(kPixelRGBA8888, w, h, texels.data());
        return DImagePtr(image.raw());
    }
    Rgba Pixel(int x, int y) { return render_.Pixel(x, y); }
    ScreenRender render_;
    DGraphicsGLESPtr g_;
    gamelib::ImageManagerPtr m_;
    gamelib::GameImagePtr region_;
};

// A 4 x 1 atlas red, green, blue, white; the region is its first two texels.
TEST_F(GamelibX11, MirroredAndTurnedAtlasesShowTheRegion) {
    if (IsSkipped() || HasFatalFailure()) return;
    m_->atlasWidth = 4, m_->atlasHeight = 1;
    m_->atlas = Picture(4, 1, {kRed, kGreen, kBlue, kWhite});
    m_->mirroredAtlas = Picture(4, 1, {kWhite, kBlue, kGreen, kRed});
    m_->rotated90Atlas = Picture(1, 4, {kRed, kGreen, kBlue, kWhite});
    region_->width = 2, region_->height = 1;
    m_->drawImageRegion(*g_, *region_, 10, 10, 0, 2);
    EXPECT_EQ(Pixel(10, 10), kGreen);
    EXPECT_EQ(Pixel(11, 10), kRed);
    EXPECT_EQ(Pixel(12, 10), kBlack) << "cut to the region";
    m_->drawImageRegion(*g_, *region_, 20, 10, 0, 5);
    EXPECT_EQ(Pixel(20, 10), kRed);
    EXPECT_EQ(Pixel(20, 11), kGreen);
    EXPECT_EQ(Pixel(20, 12), kBlack);
    EXPECT_EQ(Pixel(21, 10), kBlack);
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A red 16 x 16 region turned by 45 degrees at (50, 20) inside the clip (50, 20, 20, 20):
// a diamond from (38.7, 31.3) to (61.3, 31.3) and (50, 42.6), of which the right half shows.
TEST_F(GamelibX11, LayerTurnedByFortyFiveDegreesIsCutToTheClip) {
    if (IsSkipped() || HasFatalFailure()) return;
    m_->atlasWidth = m_->atlasHeight = 16;
    m_->atlas = Picture(16, 16, std::vector<Rgba>(256, kRed));
    region_->width = region_->height = 16;
    g_->setClip(50, 20, 20, 20);
    const float c = std::cos(0.78539816f), s = std::sin(0.78539816f);
    m_->drawTransformed(*g_, m_->atlas, *region_, 50, 20, gamelib::Matrix3{c, -s, 0, s, c, 0, 0, 0, 1});
    EXPECT_EQ(Pixel(53, 30), kRed);
    EXPECT_EQ(Pixel(50, 38), kRed);
    EXPECT_EQ(Pixel(58, 31), kRed);
    EXPECT_EQ(Pixel(45, 31), kBlack) << "left of the clip";
    EXPECT_EQ(Pixel(50, 41), kBlack) << "below the clip";
    EXPECT_EQ(Pixel(67, 22), kBlack) << "outside the diamond";
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace qmt::test
