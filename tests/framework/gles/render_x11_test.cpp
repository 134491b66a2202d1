// Both renderers on Mesa's software renderer under a private Xvfb, through the launcher's GL
// device: GL ES 1.1 (the launcher's version setting 1) and GL ES 2. Triangles are read back
// for every display rotation, a padded texture is drawn, the built-in program links and an
// off-screen target comes out clear. Skipped where Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/framework/gles/render_pixel.h"
#include "tests/support/rgba.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using k7q::test::Rgba;

class RenderX11 : public zu::test::GlLayerX11, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        StartLayer("SysGlesVersion = " + std::to_string(GetParam()) + "\n");
        if (IsSkipped() || HasFatalFailure()) return;
        DRender::create(0, GetParam() == 2);
        r_ = DRender::get();
        screen_ = DRenderTargetGL::createScreenTarget(200, 100, 0);
        r_->setRenderTarget(screen_);
    }
    void TearDown() override {
        screen_ = nullptr;
        r_ = nullptr;
        DRender::shutdown();
        GlLayerX11::TearDown();
    }
    void Clear() {
        zu::ZuGLClearColor(0, 0, 0, 1);
        zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    }
    // Two triangles over x0..x1, y0..y1 (y from the top), one colour, texture coordinates 0..u.
    void Quad(const DTextureGLPtr& t, float x0, float y0, float x1, float y1, Rgba c, float u = 1, float v = 1) {
        auto at = [&](float x, float y, float s, float tt) { return DVertex{x, y, 0, c.r, c.g, c.b, c.a, s, tt, 0, 0}; };
        DVertex q[6] = {at(x0, y0, 0, 0), at(x1, y0, u, 0), at(x1, y1, u, v),
                        at(x0, y0, 0, 0), at(x1, y1, u, v), at(x0, y1, 0, v)};
        ASSERT_TRUE(r_->addVertices(t, q, 6, kPrimTriangles));
    }
    Rgba Pixel(int x, int y) { return ReadPixel(*r_, x, y); }
    DRenderPtr r_;
    DRenderTargetGLPtr screen_;
};

constexpr Rgba kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255};

TEST_P(RenderX11, TrianglesTurnWithTheDisplay) {
    if (IsSkipped() || HasFatalFailure()) return;
    // Where the top-left 40 x 40 quad of the 200 x 100 target lands per quarter turn.
    const std::pair<int, int> inside[] = {{10, 10}, {180, 10}, {180, 90}, {10, 90}};
    for (int turns = 0; turns < 4; ++turns) {
        r_->setRotation(turns);
        r_->setRenderTarget(screen_);
        Clear();
        Quad(nullptr, 0, 0, 40, 40, kRed);
        r_->flush();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Pixel(inside[k].first, inside[k].second), k == turns ? kRed : kBlack)
                << "turns " << turns << ", corner " << k;
        EXPECT_EQ(Pixel(100, 50), kBlack) << turns;
    }
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RenderX11, PaddedTextureDrawsItsContent) {
    if (IsSkipped() || HasFatalFailure()) return;
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    DTextureGLPtr t = DTextureGL::create(kPixelRGBA8888, 3, 1, texels);
    ASSERT_EQ(t->textureWidth, 4);
    Clear();
    Quad(t, 0, 0, 30, 10, Rgba{255, 255, 255, 255}, 3.0f / 4, 1);
    r_->flush();
    EXPECT_EQ(Pixel(5, 5), kRed);
    EXPECT_EQ(Pixel(15, 5), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(25, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(35, 5), kBlack);
    // Untextured after textured: the texture is not left in use.
    Quad(nullptr, 40, 0, 50, 10, kRed);
    r_->flush();
    EXPECT_EQ(Pixel(45, 5), kRed);
}

// Framebuffer objects and programs are GL ES 2's.
class RenderX11Es2 : public RenderX11 {};

TEST_P(RenderX11Es2, OffscreenTargetIsClearAndTakesDrawing) {
    if (IsSkipped() || HasFatalFailure()) return;
    DRenderTargetGLPtr t = DRenderTargetGL::create(300, 200, false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bufferWidth, 512);
    EXPECT_EQ(t->bufferHeight, 256);
    r_->setRenderTarget(t);
    Rgba c{1, 1, 1, 1};
    ASSERT_TRUE(r_->readPixels(150, 100, 1, 1, &c));
    EXPECT_EQ(c, (Rgba{0, 0, 0, 0})) << "cleared transparent";
    Quad(nullptr, 0, 0, 20, 20, kRed);
    r_->flush();
    ASSERT_TRUE(r_->readPixels(5, 5, 1, 1, &c));
    EXPECT_EQ(c, kRed) << "y counts from the top of the target";
    r_->setRenderTarget(screen_);
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RenderX11Es2, BuiltInProgramLinks) {
    if (IsSkipped() || HasFatalFailure()) return;
    DProgramPtr p = static_cast<DRender2*>(r_.raw())->getProgram();
    ASSERT_TRUE(p);
    DMaterialPtr m = r_->getDrawMaterial();
    ASSERT_NE(m->getParam(u"proj"), nullptr);
    EXPECT_TRUE(m->getParam(u"proj")->isProj);
    ASSERT_NE(m->getParam(u"textures0"), nullptr);
    EXPECT_GE(m->units[0].samplerLocation, 0);
    EXPECT_GE(p->attributes().count(), 3);
    for (int32_t i = 0; i < p->attributes().count(); ++i) {
        const DProgram::Entry& a = p->attributes().at(i);
        const std::string name = a.name;
        const int expected = name == "pos" ? 0 : name == "color" ? 2 : name == "texCoord0" ? 3 : 4;
        EXPECT_EQ(a.location, expected) << name;
    }
}

std::string VersionName(const testing::TestParamInfo<int>& info) { return "v" + std::to_string(info.param); }
INSTANTIATE_TEST_SUITE_P(GlEs, RenderX11, testing::Values(1, 2), VersionName);
INSTANTIATE_TEST_SUITE_P(GlEs, RenderX11Es2, testing::Values(2), VersionName);

}  // namespace
}  // namespace qmt::test
