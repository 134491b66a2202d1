// Context shadowing on Mesa under Xvfb: a frame of a textured quad, a quad drawn by a shader
// technique and one sampled from a render surface reads back the same after a forced suspend
// and resume, the layer's own caches being off. Skipped where Xvfb cannot start.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/util/text_parser.h"
#include "engine/gx/backend/gx_gl_technique.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

const char* kTechnique =
    "param tint vec4 1 {0, 0, 1, 1}\n"
    "shader vertex {attribute highp vec4 inVert; uniform highp mat4 inPMVMat;\n"
    "  void main() { gl_Position = inPMVMat * inVert; }}\n"
    "shader fragment {uniform mediump vec4 tint; void main() { gl_FragColor = tint; }}\n";

class ShadowX11 : public GxX11 {
protected:
    void Start() {
        StartShadowed();
        if (IsSkipped() || HasFatalFailure()) return;
        static const uint32_t kTexels[4] = {0xff0000ffu, 0x00ff00ffu, 0x00ff00ffu, 0xff0000ffu};
        texture_ = GxTestTexture(kTexels, 2, 2);
        ASSERT_TRUE(texture_);
        ASSERT_EQ(texture_->image.texels, nullptr) << "the texture keeps no image: only the shadow has it";
        technique_ = std::make_unique<CZuGxShaderTechnique>();
        CZuTextParser parser;
        parser.PushMemory(kTechnique);
        for (char word[64];;) {
            parser.ReadString(word, sizeof word);
            if (!word[0]) break;
            technique_->ParseAttribute(&parser, word);
        }
        technique_->BuildProgram();
        ASSERT_TRUE(technique_->Ready());
        surface_ = std::make_unique<CZuGxSurface>();
        ASSERT_TRUE(surface_->Create(nullptr, 64, 64, 0));
        plain_ = std::make_unique<CZuMaterial>();
        plain_->SetCullMode(2);
        custom_ = std::make_unique<CZuMaterial>();
        custom_->SetCullMode(2);
        custom_->technique = technique_.get();
    }
    void TearDown() override {
        surface_.reset();
        plain_.reset();
        custom_.reset();
        technique_.reset();
        texture_.reset();
        GxX11::TearDown();
    }
    void Quad(CZuMaterial* m, CZuTexture* t, int16_t x, int16_t y, int16_t w, int16_t h) {
        GxDrawQuad(m, t, x, y, w, h, {255, 255, 255, 255});
    }
    // The frame read back on a grid.
    std::vector<Rgba> Frame() {
        surface_->MakeCurrent();
        ZuGxSetColClear(255, 255, 0, 255);
        ZuGxClear(kZuGxClearAll);
        ZuGxFlush();
        ZuGxSurfaceRestoreDefault();
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        Quad(plain_.get(), texture_.get(), 0, 0, 60, 60);
        Quad(custom_.get(), nullptr, 70, 0, 60, 60);
        Quad(plain_.get(), surface_->texture, 140, 0, 60, 60);
        std::vector<Rgba> out;
        for (int y = 5; y < 100; y += 10)
            for (int x = 5; x < 200; x += 10) out.push_back(ReadBack(x, y));
        return out;
    }

    std::unique_ptr<CZuTexture> texture_;
    std::unique_ptr<CZuGxShaderTechnique> technique_;
    std::unique_ptr<CZuGxSurface> surface_;
    std::unique_ptr<CZuMaterial> plain_, custom_;
};

TEST_F(ShadowX11, FrameIsTheSameAfterSuspendAndResume) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 4) << "texture, technique, surface and its texture";
    const std::vector<Rgba> golden = Frame();
    EXPECT_EQ(golden[size_t(9 * 20 + 1)], (Rgba{255, 0, 0, 255})) << "texture's red corner";
    EXPECT_EQ(golden[size_t(9 * 20 + 10)], (Rgba{0, 0, 255, 255})) << "the technique's tint";
    EXPECT_EQ(golden[size_t(9 * 20 + 16)], (Rgba{255, 255, 0, 255})) << "the surface's yellow";
    GlRecorder::Get().Suspend();
    GlRecorder::Get().Resume();
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the resume itself";
    // The layer's own quad program, whose shaders the switched-off caches did not keep.
    BindWhite();
    ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 1, 1, 0, 255, 0, 255);
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 255, 0, 255})) << "the blit program after the resume";
    EXPECT_EQ(Frame(), golden);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture whose first draw comes after a suspend and resume goes to GL then, and draws its
// colours; a second suspend and resume keeps it.
TEST_F(ShadowX11, APictureFirstDrawnAfterAResumeDrawsItsColours) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(texture_->glWaiting, nullptr) << "not drawn yet";
    GlRecorder::Get().Suspend();
    GlRecorder::Get().Resume();
    const std::vector<Rgba> first = Frame();
    EXPECT_EQ(texture_->glWaiting, nullptr);
    EXPECT_EQ(first[size_t(9 * 20 + 1)], (Rgba{255, 0, 0, 255})) << "texture's red corner";
    EXPECT_EQ(first[size_t(9 * 20 + 4)], (Rgba{0, 255, 0, 255})) << "texture's green corner";
    GlRecorder::Get().Suspend();
    GlRecorder::Get().Resume();
    EXPECT_EQ(Frame(), first);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A surface built again while GL is suspended leaves its texture storage to the resume, which
// builds it once more.
TEST_F(ShadowX11, ASurfaceBuiltWhileSuspendedGetsItsStorageAtTheResume) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::vector<Rgba> golden = Frame();
    GlRecorder::Get().Suspend();
    GlRecorder::Get().ResetCounts();
    surface_->Resize(64, 64);
    EXPECT_EQ(GlRecorder::Get().Count("glTexImage2D"), 0) << "no storage while suspended";
    GlRecorder::Get().Resume();
    EXPECT_GT(GlRecorder::Get().Count("glTexImage2D"), 0) << "the resume makes it";
    EXPECT_EQ(Frame(), golden);
}

}  // namespace
}  // namespace zu::test
