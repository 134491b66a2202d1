// The framework's GL drawing layer over the engine GL layer at the recording table, with
// the fake GL behind it (a fake current context, so nothing reaches a real driver). The
// fake advertises what Mesa lacks (shader binaries, PVRTC, ATC, BGRA8888, DXT3/5) through
// the extension string.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/engine/gx/gl/gl_fixture.h"
#include "tests/support/fake_gles.h"

namespace qmt::test {

// Every case is a run of the C layer over heaps of its own: the framework's run ends with
// it, before the heaps go, also in cases that never make a pool.
class RunPerCase : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { lang::DExitDeleter::instance().joinRun(); }
};
inline const bool g_runPerCase = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RunPerCase);
    return true;
}();

using zu::test::FakeGl;
using zu::test::FakeImage;

class GlesTest : public zu::test::GlLayerTest {
protected:
    // What the fake advertises beyond GL ES 2.
    static constexpr const char* kExtensions =
        "GL_OES_rgb8_rgba8 GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA8888 "
        "GL_EXT_texture_compression_dxt1 GL_ANGLE_texture_compression_dxt3 GL_ANGLE_texture_compression_dxt5 "
        "GL_OES_compressed_ETC1_RGB8_texture GL_AMD_compressed_ATC_texture";

    virtual std::string Extensions() const { return kExtensions; }

    void SetUp() override {
        GlLayerTest::SetUp();
        zu::test::InstallFakeGl(Rec());
        ASSERT_TRUE(StartFake(0x200, 640, 480, Extensions()));
        zu::ZuGLSetStateCacheOn(false);
    }
    static FakeGl& Gl() { return FakeGl::Get(); }
    // An opaque white image of w x h over a texture of textureWidth x textureHeight stored
    // top row first.
    static microedition::lcdui::DImagePtr TextureImage(int32_t w, int32_t h, int32_t textureWidth,
                                                       int32_t textureHeight) {
        std::vector<uint8_t> pixels(size_t(w * h * 4), 0xFF);
        lang::DPtr<microedition::lcdui::DImageGLES> image(new microedition::lcdui::DImageGLES());
        image->width = w;
        image->height = h;
        image->texture = microedition::lcdui::DTextureGL::create(3, w, h, pixels.data());
        image->texture->textureWidth = textureWidth;
        image->texture->textureHeight = textureHeight;
        image->texture->topRowFirst = true;
        return microedition::lcdui::DImagePtr(image.raw());
    }
    // The renderer's batch not yet drawn.
    static std::vector<microedition::lcdui::DVertex> Batch(const microedition::lcdui::DRender& r) {
        return std::vector<microedition::lcdui::DVertex>(r.bufferData(), r.bufferData() + r.bufferCount());
    }
    // The built-in program's uniforms, and a tint the tests can change.
    static void BuiltInUniforms() {
        Gl().uniforms = {{"proj", 1, GL_FLOAT_MAT4, 0},
                         {"tint", 1, GL_FLOAT_VEC4, 3},
                         {"textures0", 1, GL_SAMPLER_2D, 1},
                         {"textures1", 1, GL_SAMPLER_2D, 2}};
    }
};

// A renderer with the built-in program and a graphics context on a 640 x 480 screen.
class GlesDrawTest : public GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        BuiltInUniforms();
        microedition::lcdui::DRender::create(0, true);
        r_ = microedition::lcdui::DRender::get();
        screen_ = microedition::lcdui::DRenderTargetGL::createScreenTarget(640, 480, 0);
        g_ = microedition::lcdui::DGraphicsGLESPtr(new microedition::lcdui::DGraphicsGLES(screen_, nullptr));
        Gl().draws.clear();
    }
    void TearDown() override {
        g_ = nullptr;
        screen_ = nullptr;
        r_ = nullptr;
        microedition::lcdui::DRender::shutdown();
        GlesTest::TearDown();
    }
    std::vector<microedition::lcdui::DVertex> Batch() const { return GlesTest::Batch(*r_); }
    microedition::lcdui::DRenderPtr r_;
    microedition::lcdui::DRenderTargetGLPtr screen_;
    microedition::lcdui::DGraphicsGLESPtr g_;
};

}  // namespace qmt::test
