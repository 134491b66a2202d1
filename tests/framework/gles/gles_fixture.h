// The framework's GL drawing layer over the engine GL layer at the recording table, with
// the fake GL behind it (a fake current context, so nothing reaches a real driver). The
// fake advertises what Mesa lacks (shader binaries, PVRTC, ATC, BGRA8888, DXT3/5) through
// the extension string.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "tests/engine/gx/gl/gl_fixture.h"
#include "tests/support/fake_gles.h"

namespace qmt::test {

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
    // The built-in program's uniforms, and a tint the tests can change.
    static void BuiltInUniforms() {
        Gl().uniforms = {{"proj", 1, GL_FLOAT_MAT4, 0},
                         {"tint", 1, GL_FLOAT_VEC4, 3},
                         {"textures0", 1, GL_SAMPLER_2D, 1},
                         {"textures1", 1, GL_SAMPLER_2D, 2}};
    }
};

}  // namespace qmt::test
