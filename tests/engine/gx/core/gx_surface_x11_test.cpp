// Every hardware kind of render surface on Mesa under Xvfb: a red surface with a green top-left
// quarter is drawn into, then sampled onto the screen's left half and read back, so that a
// lost or upside-down copy shows. Skipped where Xvfb cannot start.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/stream/gx_stream.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

// Draws into an off-screen surface, samples its texture onto the display and judges the result by
// pixels read back. Each test passes Start settings that leave one surface kind to be chosen, and
// works on only if Start neither skipped nor failed. The white texture and the material belong to
// the fixture, so Quad can paint plain colours and also show a surface's texture. The order that
// matters is create, make current, draw, restore the default surface, sample. TearDown releases
// these objects while the library and the GL context still exist.
class SurfaceX11 : public GlLayerX11 {
protected:
    void Start(const std::string& settings) {
        StartLayer(settings);
        // A skip or fatal failure inside StartLayer returns only from StartLayer, so it has to be
        // asked for here, and again by each test after Start.
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster);
        // With one white texel the tests can expect exactly the colour given to Quad.
        static const uint32_t kWhite = 0xffffffffu;
        white_ = GxTestTexture(&kWhite, 1, 1);
        ASSERT_TRUE(white_);
        material_ = std::make_unique<CZuMaterial>();
        material_->SetCullMode(2);
        material_->SetAlphaBlend(0);
    }
    void TearDown() override {
        // The three objects go before the library is terminated, and the library before the base
        // class. After a skipped start the pointers are empty and reset does nothing.
        surface_.reset();
        material_.reset();
        white_.reset();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerX11::TearDown();
    }
    void Quad(int16_t x, int16_t y, int16_t w, int16_t h, CZuTexture* texture, CZuColour colour) {
        GxDrawQuad(material_.get(), texture, x, y, w, h, colour);
    }
    // Draws into a 64 x 64 surface, samples it onto the left half, and checks what came back.
    void DrawAndSample(int32_t wantKind) {
        // Kept in the fixture rather than in a local, because the pbuffer test looks at the
        // surface's kind again after this returns.
        surface_ = std::make_unique<CZuGxSurface>();
        ASSERT_TRUE(surface_->Create(nullptr, 64, 64, 0));
        EXPECT_EQ(surface_->kind, wantKind);
        surface_->MakeCurrent();
        ASSERT_EQ(ZuGxCurrentSurface(), surface_.get());
        // Only these two kinds draw through a framebuffer object; for the others the GL layer must
        // report none bound.
        const bool framebuffer = wantKind == kZuSurfFbo || wantKind == kZuSurfFboOes;
        EXPECT_EQ(gl::Layer().fboBound, framebuffer) << "the GL layer sees the surface's framebuffer bound";
        ZuGxSetColClear(255, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        // Covers x and y from 0 to 31, the top-left quarter; the rest keeps the red of the clear.
        Quad(0, 0, 32, 32, white_.get(), {0, 255, 0, 255});
        ZuGxSurfaceRestoreDefault();
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        // The 64 surface pixels are stretched over 100, so the green ends at 50. Point (20, 20)
        // falls near surface pixel 12 and is green, 80 falls near 51 and is red, and x = 150 lies
        // outside the quad and stays black.
        Quad(0, 0, 100, 100, surface_->texture, {255, 255, 255, 255});
        const int H = g_zuGx->surfaceHeight;
        // ReadBack counts rows from the bottom, while the checks count from the top. With a height
        // of 240, y = 20 becomes row 219.
        auto at = [&](int x, int y) { return ReadBack(x, H - 1 - y); };
        EXPECT_EQ(at(20, 20), (Rgba{0, 255, 0, 255})) << "top left of the surface is green";
        EXPECT_EQ(at(80, 20), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(at(20, 80), (Rgba{255, 0, 0, 255})) << "not upside down";
        EXPECT_EQ(at(150, 50), (Rgba{0, 0, 0, 255}));
        // A recorded GL error stays until it is read, so this check at the end can also catch one
        // from an earlier step.
        EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::unique_ptr<CZuTexture> white_;
    std::unique_ptr<CZuMaterial> material_;
    std::unique_ptr<CZuGxSurface> surface_;
};

TEST_F(SurfaceX11, FramebufferObjectOnGlEs2) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start("SysGlesVersion = 2\n");
    if (IsSkipped() || HasFatalFailure()) return;
    DrawAndSample(kZuSurfFbo);
}

TEST_F(SurfaceX11, FramebufferObjectThroughTheExtensionOnGlEs1) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start("SysGlesVersion = 1\n");
    if (IsSkipped() || HasFatalFailure()) return;
    // Makes sure the GL ES 1 setting took effect before the surface kind is judged.
    ASSERT_EQ(g_zuGx->backEndKind, 2);
    DrawAndSample(kZuSurfFboOes);
}

TEST_F(SurfaceX11, PbufferWhenFramebufferObjectsAreOff) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start("SysGlesVersion = 2\n[GX]\nDisableFBOSurface = 1\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(g_zuGx->quirks & kZuGxAllowEGLSurfaces) << "Mesa's config offers pbuffers";
    // Stays 0 if the query fails, which makes the copied kind the expected one.
    EGLint binds = 0;
    ZU_DRIVER(eglGetConfigAttrib)(ZuGLGetEGLDisplay(), gl::Layer().config, EGL_BIND_TO_TEXTURE_RGB, &binds);
    DrawAndSample(binds ? kZuSurfPbufferBound : kZuSurfPbufferCopied);
    if (binds) {
        // The surface starts as the bound kind, as DrawAndSample checks right after Create, and
        // has changed to the copied kind once it has been sampled.
        EXPECT_EQ(surface_->kind, kZuSurfPbufferCopied) << "Mesa claims binding and then refuses it";
    }
}

// The colour mask GL holds after a flush's clear: red, green, blue, alpha.
std::array<GLboolean, 4> ColourMaskAfterClear() {
    // The mask is read only after the flush, since the clear has to reach GL first. GL writes four
    // values for this query, which is the size of the array.
    ZuGxClear(kZuGxClearAll);
    ZuGxFlush();
    std::array<GLboolean, 4> mask{};
    ZU_DRIVER(glGetBooleanv)(GL_COLOR_WRITEMASK, mask.data());
    return mask;
}

TEST_F(SurfaceX11, ASurfaceWithAlphaNobodyAskedForKeepsItsAlphaAfterTheClear) {
    SKIP_WITH_MESA_UNDER_ASAN();
    // Asks for an alpha channel in the config, so a pbuffer can have alpha although its Create
    // call passes no flags.
    Start("SysGlesVersion = 2\n[GX]\nDisableFBOSurface = 1\n[GL]\nEGL_ALPHA_SIZE = 8\n");
    if (IsSkipped() || HasFatalFailure()) return;
    using Mask = std::array<GLboolean, 4>;
    const Mask all{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}, noAlpha{GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE};
    surface_ = std::make_unique<CZuGxSurface>();
    ASSERT_TRUE(surface_->Create(nullptr, 64, 64, 0));
    if (!(surface_->flags & kZuSurfHasAlpha)) GTEST_SKIP() << "the pbuffer config has no alpha";
    surface_->MakeCurrent();
    // With alpha writes off after the clear, later drawing cannot change the alpha the clear left.
    EXPECT_EQ(ColourMaskAfterClear(), noAlpha);
    ZuGxSurfaceRestoreDefault();
    EXPECT_EQ(ColourMaskAfterClear(), all) << "the display writes alpha again";
    // A local object, so the default surface is restored below before it is destroyed at the end
    // of the test.
    auto wanted = std::make_unique<CZuGxSurface>();
    ASSERT_TRUE(wanted->Create(nullptr, 64, 64, kZuSurfAlpha));
    wanted->MakeCurrent();
    EXPECT_EQ(ColourMaskAfterClear(), all) << "a surface that asked for alpha";
    ZuGxSurfaceRestoreDefault();
}

TEST_F(SurfaceX11, CopyToImageWhenOnlyItIsAllowed) {
    SKIP_WITH_MESA_UNDER_ASAN();
    // Both framebuffer objects and EGL surfaces are switched off, which leaves copy-to-image as
    // the kind to choose.
    Start("SysGlesVersion = 2\n[GX]\nDisableFBOSurface = 1\nDisableEGLSurface = 1\nAllowCTISurfaces = 1\n");
    if (IsSkipped() || HasFatalFailure()) return;
    DrawAndSample(kZuSurfCopyToImage);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// Copy-to-image draws in the back buffer: a surface left for another one keeps what was drawn
// into it only when it is copied out at the switch.
TEST_F(SurfaceX11, CopyToImageKeepsItsDrawingWhenAnotherSurfaceBecomesCurrent) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start("SysGlesVersion = 2\n[GX]\nDisableFBOSurface = 1\nDisableEGLSurface = 1\nAllowCTISurfaces = 1\n");
    if (IsSkipped() || HasFatalFailure()) return;
    surface_ = std::make_unique<CZuGxSurface>();
    CZuGxSurface other;
    ASSERT_TRUE(surface_->Create(nullptr, 64, 64, 0));
    ASSERT_TRUE(other.Create(nullptr, 64, 64, 0));
    ASSERT_EQ(surface_->kind, kZuSurfCopyToImage);
    surface_->MakeCurrent();
    ZuGxSetColClear(0, 255, 0, 255);
    ZuGxClear(kZuGxClearAll);
    Quad(0, 0, 64, 64, white_.get(), {0, 255, 0, 255});
    // Switches straight from one surface to the other, without the default surface in between; the
    // first one's green has to be saved at this call.
    other.MakeCurrent();
    ZuGxSetColClear(0, 0, 255, 255);
    ZuGxClear(kZuGxClearAll);
    Quad(0, 0, 64, 64, white_.get(), {0, 0, 255, 255});
    ZuGxSurfaceRestoreDefault();
    ZuGxSetColClear(0, 0, 0, 255);
    ZuGxClear(kZuGxClearAll);
    Quad(0, 0, 100, 100, surface_->texture, {255, 255, 255, 255});
    // The surfaces are shown side by side, x from 0 to 99 and from 100 to 199, so the reads at 50
    // and 150 fall in the middle of each.
    Quad(100, 0, 100, 100, other.texture, {255, 255, 255, 255});
    const int H = g_zuGx->surfaceHeight;
    // H - 51 is row 50 counted from the top, since ReadBack counts from the bottom.
    EXPECT_EQ(ReadBack(50, H - 51), (Rgba{0, 255, 0, 255})) << "the first surface kept its green";
    EXPECT_EQ(ReadBack(150, H - 51), (Rgba{0, 0, 255, 255}));
    other.Destroy();
}

}  // namespace
}  // namespace zu::test
