// A cube texture uploaded on Mesa's GL ES 3 and sampled along each axis by a test shader.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gx/core/gx_cube_map.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

// Proves that the six faces of a cube texture arrive on the axes they belong to. The test fills
// each face with its own flat colour, uploads them as one texture, then draws a full-screen quad
// once per axis and compares a pixel read back with the colour of the face of the same index.
// Compile builds both shader stages and reports a failure without stopping, so a bad shader also
// shows up at the link check.
GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = ZuGLCreateShader(kind);
    ZuGLShaderSource(shader, 1, &source, nullptr);
    ZuGLCompileShader(shader);
    GLint ok = 0;
    ZuGLGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

class GxCubeMapX11 : public GxX11 {};

TEST_F(GxCubeMapX11, EachAxisSamplesItsFace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    StartGx("SysGlesVersion = 3\n");
    // StartGx can skip or fail from inside itself, which ends only that call; without this return
    // the test would go on with no context.
    if (IsSkipped() || HasFatalFailure()) return;
    const uint8_t colours[kZuCubeFaces][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                              {255, 255, 0, 255}, {255, 255, 255, 255}, {0, 255, 255, 255}};
    CZuImage faces[kZuCubeFaces];
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        ASSERT_TRUE(faces[k].SetSize(ABGR_8888, 8, 8));
        faces[k].SetBuffers(nullptr, 0, nullptr);
        // An 8 by 8 face has 64 texels of 4 bytes, so texel i starts at byte 4 * i.
        for (uint32_t i = 0; i < 64; ++i) std::memcpy(static_cast<uint8_t*>(faces[k].texels) + 4 * i, colours[k], 4);
    }
    CZuTexture* t = ZuGxBuildCubeTexture(faces, "sky");
    t->SetFiltering(false);
    t->Upload();
    ASSERT_TRUE(t->flags & kTexCubeMap);

    GLuint program = ZuGLCreateProgram();
    ZuGLAttachShader(program, Compile(GL_VERTEX_SHADER, "#version 300 es\nin vec2 pos;\n"
                                                        "void main() { gl_Position = vec4(pos, 0.0, 1.0); }\n"));
    ZuGLAttachShader(program, Compile(GL_FRAGMENT_SHADER,
                                      "#version 300 es\nprecision mediump float;\nuniform samplerCube cube;\n"
                                      "uniform vec3 dir;\nout vec4 colour;\n"
                                      "void main() { colour = texture(cube, dir); }\n"));
    ZuGLBindAttribLocation(program, 0, "pos");
    ZuGLLinkProgram(program);
    GLint linked = 0;
    ZuGLGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    ZuGLUseProgram(program);
    // State left by the library's start could discard or blend the quad, and the read pixel would
    // no longer be the plain sample.
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST}) ZuGLDisable(cap);
    ZuGLActiveTexture(GL_TEXTURE0);
    ZuGLBindTexture(GL_TEXTURE_CUBE_MAP, t->glName);
    ZuGLUniform1i(ZuGLGetUniformLocation(program, "cube"), 0);
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, the pointer in the next call is read as client memory, so quad must
    // outlive the draws.
    ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    ZuGLEnableVertexAttribArray(0);
    // In GL's own face order (+X, -X, +Y, -Y, +Z, -Z), so index k names both the axis and the
    // expected colour.
    const float axes[kZuCubeFaces][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        ZuGLUniform3f(ZuGLGetUniformLocation(program, "dir"), axes[k][0], axes[k][1], axes[k][2]);
        ZuGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        Rgba seen = ReadBack(100, 50);
        EXPECT_EQ(seen, (Rgba{colours[k][0], colours[k][1], colours[k][2], 255})) << k;
    }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ZuGLDisableVertexAttribArray(0);
    ZuGLUseProgram(0);
    ZuGLDeleteProgram(program);
    delete t;
}

}  // namespace
}  // namespace zu::test
