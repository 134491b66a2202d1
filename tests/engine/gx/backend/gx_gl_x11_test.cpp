// The hardware rasteriser drawing on Mesa under Xvfb through the product's own components,
// read back: a textured, vertex-coloured, blended screen-space quad in every rotation, the
// alpha test and the brightness overlay. Skipped where Xvfb cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_state_record.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

struct Point {
    int x, y;
};

class GxGLX11 : public GlLayerX11 {
protected:
    // The launcher's context of that GL ES version, and the graphics library on it with the
    // product's transform, lighting and GL back end.
    void StartGx(const char* version, const std::string& gx = "") {
        StartLayer(std::string("SysGlesVersion = ") + version + "\n[GX]\n" + gx);
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
    }
    void TearDown() override {
        material_.reset();
        texture_.reset();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerX11::TearDown();
    }
    // 2 x 2 texels: red, green on top; blue, white below.
    CZuTexture* Texture() {
        texture_ = std::make_unique<CZuTexture>();
        // RGBA_8888 words hold red in their top byte.
        static const uint32_t kTexels[4] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffffffffu};
        CZuImage im;
        EXPECT_TRUE(im.SetSize(RGBA_8888, 2, 2));
        im.SetBuffers(nullptr, 0, nullptr);
        std::memcpy(im.texels, kTexels, sizeof(kTexels));
        texture_->CopyFromImage(im);
        texture_->SetMipMapping(false);
        texture_->SetFiltering(false);
        texture_->Upload();
        EXPECT_TRUE(texture_->IsUploaded());
        return texture_.get();
    }
    CZuMaterial& Material(uint32_t alphaBlend) {
        material_ = std::make_unique<CZuMaterial>();
        material_->SetCullMode(2);
        material_->SetAlphaBlend(alphaBlend);
        return *material_;
    }
    // The top-left quarter of the screen, drawn over black with half-alpha white corners.
    void DrawQuad(CZuMaterial& m) {
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        ZuGxSetMaterial(&m);
        const CZuColour half = {255, 255, 255, 128};
        const CZuColour corners[4] = {half, half, half, half};
        const int16_t w = int16_t(g_zuGx->screenWidth / 2), h = int16_t(g_zuGx->screenHeight / 2);
        ZuGxDrawRectFull({0, 0}, {w, h}, {0, 0}, {4096, 4096}, corners);
        ZuGxFlush();
    }
    // A screen point on the surface in GL's read-back coordinates (y up).
    static Point OnSurface(int32_t rotation, int sx, int sy) {
        const int W = g_zuGx->surfaceWidth, H = g_zuGx->surfaceHeight;
        int x = sx, down = sy;
        switch (rotation) {
        case 1: x = W - 1 - sy, down = sx; break;
        case 2: x = W - 1 - sx, down = H - 1 - sy; break;
        case 3: x = sy, down = H - 1 - sx; break;
        default: break;
        }
        return {x, H - 1 - down};
    }
    static bool Near(Rgba a, Rgba b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    std::unique_ptr<CZuTexture> texture_;
    std::unique_ptr<CZuMaterial> material_;
};

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's exit-time tracer crashes in a process where Mesa ran.
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "leak tracer crash under ASan"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

// The software transform projects the corners itself; the hardware one leaves them to GL.
class GxGLX11Transform : public GxGLX11, public testing::WithParamInterface<const char*> {};

TEST_P(GxGLX11Transform, BlendedTexturedQuadInEveryRotationOnGlEs1) {
    SKIP_UNDER_ASAN();
    StartGx("1", std::string("Transform = ") + GetParam() + "\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(g_zuGx->backEndKind, 2);
    ASSERT_EQ((g_zuGx->modeFlags & kZuGxModeHwTransform) != 0, std::string(GetParam()) == "HW");
    CZuMaterial& m = Material(1);
    m.textures[0] = Texture();
    for (int32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        ZuGxSetScreenRotation(r);
        DrawQuad(m);
        const int sw = g_zuGx->screenWidth, sh = g_zuGx->screenHeight;
        // Texel quarters of the quad, then a point outside it.
        const struct {
            int sx, sy;
            Rgba colour;
        } probes[] = {
            {sw / 8, sh / 8, {128, 0, 0, 255}},
            {sw * 3 / 8, sh / 8, {0, 128, 0, 255}},
            {sw / 8, sh * 3 / 8, {0, 0, 128, 255}},
            {sw * 3 / 8, sh * 3 / 8, {128, 128, 128, 255}},
            {sw * 3 / 4, sh * 3 / 4, {0, 0, 0, 255}},
        };
        for (const auto& p : probes) {
            const Point at = OnSurface(r, p.sx, p.sy);
            const Rgba seen = ReadBack(at.x, at.y);
            EXPECT_TRUE(Near(seen, p.colour, 3))
                << "screen (" << p.sx << ", " << p.sy << ") at surface (" << at.x << ", " << at.y << "): "
                << int(seen.r) << " " << int(seen.g) << " " << int(seen.b);
        }
    }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GxGLX11Transform, ModelSpaceQuadInFrontOfTheCamera) {
    SKIP_UNDER_ASAN();
    StartGx("1", std::string("Transform = ") + GetParam() + "\n");
    if (IsSkipped() || HasFatalFailure()) return;
    CZuMaterial& m = Material(0);
    ZuGxSetColClear(0, 0, 0, 255);
    ZuGxClear(kZuGxClearAll);
    ZuGxSetMaterial(&m);
    const CZuSVec3 corners[4] = {{-100, -100, 1000}, {-100, 100, 1000}, {100, -100, 1000}, {100, 100, 1000}};
    const CZuColour red = {255, 0, 0, 255};
    const CZuColour colours[4] = {red, red, red, red};
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    ZuGxSetVertStreamModelSpace(corners, 4);
    ZuGxSetColStream(colours, 4);
    ZuGxDrawPrims(kZuGxTriangleList, kQuad, 6);
    ZuGxFlush();
    // 200 units wide at 1000 ahead with the perspective multiplier 160: 32 pixels, either way.
    const struct {
        int x, y;
        bool inside;
    } probes[] = {{100, 50, true}, {114, 50, true}, {119, 50, false}, {86, 50, true}, {81, 50, false},
                  {100, 64, true}, {100, 69, false}, {100, 36, true}, {100, 31, false}, {2, 2, false}};
    for (const auto& p : probes)
        EXPECT_EQ(ReadBack(p.x, p.y), (p.inside ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255})) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Transforms, GxGLX11Transform, testing::Values("SW", "HW"));

TEST_F(GxGLX11, AlphaTestModeOneDiscardsEverything) {
    SKIP_UNDER_ASAN();
    StartGx("1");
    if (IsSkipped() || HasFatalFailure()) return;
    CZuMaterial& m = Material(0);
    m.textures[0] = Texture();
    m.SetAlphaTest(1);
    DrawQuad(m);
    for (int y = 5; y < 100; y += 10)
        for (int x = 5; x < 200; x += 10) ASSERT_EQ(ReadBack(x, y), (Rgba{0, 0, 0, 255})) << x << ", " << y;
    m.SetAlphaTest(0);
    DrawQuad(m);
    EXPECT_EQ(ReadBack(25, 90), (Rgba{255, 0, 0, 255})) << "drawn again without the test, unblended";
}

// What each draw of a present saw: the blend factors and the first vertex colour.
struct OverlayDraw {
    int32_t source, destination;
    CZuColour colour;
};
std::vector<OverlayDraw>& OverlayDraws() {
    static std::vector<OverlayDraw> draws;
    return draws;
}

TEST_F(GxGLX11, BrightnessOverlayPerLevel) {
    SKIP_UNDER_ASAN();
    StartGx("1");
    if (IsSkipped() || HasFatalFailure()) return;
    GlRecorder::Get().Answer(kApi_glDrawElements, +[](GLenum, GLsizei, GLenum, const void*) {
        const gl::StateRecord& r = *gl::Layer().record;
        CZuColour first{};
        if (r.colourPointer.pointer) std::memcpy(&first, r.colourPointer.pointer, sizeof(first));
        OverlayDraws().push_back({r.blendSrcRgb, r.blendDstRgb, first});
    });
    const struct {
        int16_t level;
        size_t draws;
        int32_t source, destination;
        CZuColour colour;
    } cases[] = {
        {10, 0, 0, 0, {}},
        {8, 1, GL_SRC_ALPHA, GL_ONE, {0, 0, 0, 255}},
        {0, 1, GL_SRC_ALPHA, GL_ONE, {64, 64, 64, 255}},
        {15, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {0, 0, 0, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ZuGxSetBrightness(c.level);
        OverlayDraws().clear();
        CZuMaterial& game = Material(0);
        ZuGxSetMaterial(&game);
        ZuGxSwapBuffers();
        EXPECT_EQ(g_zuGx->currentMaterial, &game) << "the game's material stays current";
        ASSERT_EQ(OverlayDraws().size(), c.draws);
        if (!c.draws) continue;
        EXPECT_EQ(OverlayDraws()[0].source, c.source);
        EXPECT_EQ(OverlayDraws()[0].destination, c.destination);
        EXPECT_EQ(OverlayDraws()[0].colour, c.colour);
    }
}

}  // namespace
}  // namespace zu::test
