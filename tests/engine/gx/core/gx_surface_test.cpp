// Render surfaces on a fake GL ES 2 context: size fitting, the refusal that touches no GL,
// and one current surface at a time.
#include <gtest/gtest.h>

#include <string>

#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {
namespace {

// Covers how render surfaces get their size, storage and turn as the drawing target. The fitting
// function is checked alone on a table of sizes; the other tests restart the library with their
// own settings on a recorded fake context and create real surface objects. Making a surface
// current changes the shared context's screen size and face order, and restoring the default puts
// the display's back.
TEST(SurfaceFit, PowerOfTwoAspectAndKeptSizes) {
    const struct {
        int32_t w, h;
        bool npot;
        uint32_t flags;
        // Scales are parts of 4096. Fitting 300x200 into 256x256 leaves 256 * 200 / 300 = 170
        // rows, and 170 * 4096 / 256 = 2720. Keeping the size in 512x256 gives 300 * 4096 / 512 =
        // 2400 and 200 * 4096 / 256 = 3200.
        ZuGxSurfaceFit want;
    } cases[] = {
        {300, 200, false, 0, {256, 256, 4096, 2720, true}},
        {300, 200, true, kZuSurfKeepSize, {300, 200, 4096, 4096, true}},
        {300, 200, false, kZuSurfNoAspect, {256, 256, 4096, 4096, false}},
        {200, 300, false, 0, {256, 256, 2720, 4096, true}},
        {300, 200, false, kZuSurfKeepSize, {512, 256, 2400, 3200, true}},
        {5000, 100, true, kZuSurfNoAspect, {2048, 100, 4096, 4096, false}},
        // 192 lies as near 128 as 256 (and 96 as near 64 as 128): a tie goes to the candidate.
        {192, 96, false, kZuSurfNoAspect, {256, 128, 4096, 4096, false}},
        {191, 97, false, kZuSurfNoAspect, {128, 128, 4096, 4096, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " flags " << c.flags);
        // Both limits are 2048, which is why the request for a width of 5000 comes back as 2048.
        const ZuGxSurfaceFit f = ZuGxFitSurfaceSize(c.w, c.h, 2048, 2048, c.npot, c.flags);
        EXPECT_EQ(f.width, c.want.width);
        EXPECT_EQ(f.height, c.want.height);
        EXPECT_EQ(f.scaleX, c.want.scaleX);
        EXPECT_EQ(f.scaleY, c.want.scaleY);
        EXPECT_EQ(f.scaled, c.want.scaled);
    }
}

// Names not listed leave the caller's value as it was.
void AnswerLimits(GLenum name, GLint* value) {
    if (name == GL_MAX_TEXTURE_SIZE || name == GL_MAX_RENDERBUFFER_SIZE) *value = 2048;
    else if (name == GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) *value = 8;
}

class Surface : public GxTest {
protected:
    std::string Gx() const override { return gx_; }
    // The fixture is already up when a test body runs, so it is taken down and set up again with
    // gx_ filled in first. The answers go in after SetUp and before StartHardware, so that the
    // library's start already sees them.
    void Start(const std::string& gx, void (*answers)() = nullptr) {
        gx_ = gx;
        TearDown();
        SetUp();
        Rec().Answer(kApi_glGetIntegerv, &AnswerLimits);
        Rec().Answer(kApi_glCheckFramebufferStatus, +[](GLenum) -> GLenum { return GL_FRAMEBUFFER_COMPLETE; });
        if (answers) answers();
        StartHardware();
    }
    std::string gx_;
};

TEST_F(Surface, Power2SurfacesFitsTheFramebufferTexture) {
    Start("Power2Surfaces = 1\n");
    CZuGxSurface s;
    ASSERT_TRUE(s.Create(nullptr, 300, 200, 0));
    EXPECT_EQ(s.kind, kZuSurfFbo);
    EXPECT_EQ(s.hwWidth, 256);
    EXPECT_EQ(s.hwHeight, 256);
    EXPECT_EQ(s.GetScale()[0], 4096);
    EXPECT_EQ(s.GetScale()[1], 2720);
    // The visible part follows from the scale: 256 * 2720 / 4096 = 170 rows.
    EXPECT_EQ(s.GetVisibleHeight(), 170);
    EXPECT_TRUE(s.texture->flags & kTexUploaded);
    EXPECT_TRUE(g_zuGx->flags2 & kZuGxFlag2SurfaceMade);
}

TEST_F(Surface, KeptSizeWithoutPowerOfTwoIsTheRequest) {
    Start("");
    CZuGxSurface kept;
    ASSERT_TRUE(kept.Create(nullptr, 300, 200, kZuSurfKeepSize));
    EXPECT_EQ(kept.hwWidth, 300);
    EXPECT_EQ(kept.hwHeight, 200);
    EXPECT_EQ(kept.GetScale()[0], 4096);
    EXPECT_EQ(kept.GetScale()[1], 4096);
    EXPECT_TRUE(kept.texture->flags & kTexClamp) << "a size that is not a power of two clamps";
}

TEST_F(Surface, DisableSurfacesFailsWithoutAGlCall) {
    Start("DisableSurfaces = 1\n");
    CZuTexture t;
    CZuGxSurface s;
    // Starting the library makes GL calls of its own, so the count is cleared to cover Create
    // alone.
    Rec().ResetCounts();
    EXPECT_FALSE(s.Create(&t, 64, 64, 0));
    EXPECT_EQ(Rec().GlCalls(), 0);
    EXPECT_FALSE(t.flags & kTexUploaded);
    // The refused Create still leaves the caller's texture marked as a render target; Destroy has
    // to take the mark off again.
    EXPECT_TRUE(t.flags & kTexRenderTarget);
    s.Destroy();
    EXPECT_FALSE(t.flags & kTexRenderTarget);
}

TEST_F(Surface, SecondMakeCurrentEndsTheFirst) {
    Start("");
    CZuGxSurface a, b;
    ASSERT_TRUE(a.Create(nullptr, 64, 64, 0));
    // The two sizes differ, so the screen width and height tell which surface is current.
    ASSERT_TRUE(b.Create(nullptr, 128, 32, 0));
    a.MakeCurrent();
    EXPECT_EQ(ZuGxCurrentSurface(), &a);
    EXPECT_EQ(g_zuGx->screenWidth, 64);
    EXPECT_TRUE(g_zuGx->flags2 & kZuGxFlag2SurfaceFlipped) << "faces swap while a surface is drawn into";
    b.MakeCurrent();
    EXPECT_EQ(ZuGxCurrentSurface(), &b);
    EXPECT_FALSE(a.runFlags & kZuSurfCurrent);
    EXPECT_TRUE(b.runFlags & kZuSurfCurrent);
    EXPECT_EQ(g_zuGx->screenWidth, 128);
    EXPECT_EQ(g_zuGx->screenHeight, 32);
    ZuGxSurfaceRestoreDefault();
    EXPECT_EQ(ZuGxCurrentSurface(), nullptr);
    // 640 is the width of the display surface the fixture's StartHardware answers with.
    EXPECT_EQ(g_zuGx->screenWidth, 640);
    EXPECT_FALSE(g_zuGx->flags2 & kZuGxFlag2SurfaceFlipped);
    // Leaving the surface clears its current state but not its bound flag, so the two flags must
    // not be read as one.
    EXPECT_TRUE(b.runFlags & kZuSurfBound);
}

TEST_F(Surface, FailedBeginLeavesTheDisplayCurrentAndSaysSo) {
    // With framebuffer objects disabled the surface falls back to a pbuffer, whose switch goes
    // through eglMakeCurrent and can be refused.
    Start("DisableFBOSurface = 1\n", [] {
        Rec().Answer(kApi_eglCreatePbufferSurface, +[](EGLDisplay, EGLConfig, const EGLint*) -> EGLSurface {
            // Any handle other than EGL_NO_SURFACE will do; the fake never looks behind it.
            return reinterpret_cast<EGLSurface>(0x5e);
        });
        // The config reports pbuffer support and a width limit of 4096 and answers 0 to the rest,
        // including bind-to-texture, which leads to the copied kind.
        Rec().Answer(kApi_eglGetConfigAttrib, +[](EGLDisplay, EGLConfig, EGLint name, EGLint* v) -> EGLBoolean {
            *v = name == EGL_SURFACE_TYPE ? EGL_PBUFFER_BIT : name == EGL_MAX_PBUFFER_WIDTH ? 4096 : 0;
            return EGL_TRUE;
        });
    });
    // Installed after the start, so the refusal meets the surface's own switch and not the
    // library's initialisation.
    Rec().Answer(kApi_eglMakeCurrent, +[](EGLDisplay, EGLSurface, EGLSurface, EGLContext) -> EGLBoolean { return EGL_FALSE; });
    g_zuGx->quirks |= kZuGxAllowEGLSurfaces;  // the fake context has no config to ask
    CZuGxSurface s;
    ASSERT_TRUE(s.Create(nullptr, 64, 64, 0));
    EXPECT_EQ(s.kind, kZuSurfPbufferCopied) << "no bind-to-texture in the config";
    s.MakeCurrent();
    // A refused switch must leave both records untouched, the context's current surface and the
    // surface's own flag; otherwise later drawing would be sized for a target that is not there.
    EXPECT_EQ(ZuGxCurrentSurface(), nullptr);
    EXPECT_FALSE(s.runFlags & kZuSurfCurrent);
    EXPECT_TRUE(ErrorSeen("could not be made the drawing target"));
}

}  // namespace
}  // namespace zu::test
