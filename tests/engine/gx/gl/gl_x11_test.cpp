// The engine GL layer on Mesa's software renderer under a private Xvfb, through the
// launcher's real table with the recording table between: the contexts it makes, the
// letterbox bars and a mapped viewport read back, and the state kept over a suspend that
// really terminates EGL. Skipped where Xvfb cannot start.
#include "api/k7q_surface.h"
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include <vector>

namespace zu::test {
namespace {

using k7q::test::Rgba;

TEST_F(GlLayerX11, MesaGivesGlEs3AndGlEs1Contexts) {
    // Each setting is paired with the code the layer reports, major version in the high byte and
    // minor in the low one.
    const std::pair<const char*, int32_t> versions[] = {{"3", 0x300}, {"1", 0x101}};
    for (auto [setting, code] : versions) {
        StartLayer(std::string("SysGlesVersion = ") + setting + "\n");
        // A fatal assertion in StartLayer returns only from StartLayer, so the test has to look
        // for a skip or failure itself before it uses a context that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(ZuGLVersion(), code) << setting;
        EXPECT_EQ(ZuGLGetInt(kZuGLVersion), code);
        EXPECT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
        // No virtual size is set, so it comes from the 200 x 100 window.
        EXPECT_EQ(ZuGLGetInt(0), 200);
        ZuGLClearColor(0, 1, 0, 1);
        ZuGLClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 255, 0, 255})) << setting;
        EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "start-up leaves no GL error";
        ZuGLTerminate();
        EXPECT_EQ(ZuGLGetEGLDisplay(), EGL_NO_DISPLAY);
        // The next round needs a complete new start, so the fixture is torn down by hand. Clearing
        // started_ keeps its own TearDown after the last round from stopping the launcher's GL a
        // second time.
        TearDown();
        started_ = false;
    }
}

// 100 x 100 virtual on the 200 x 100 surface: bars of 50 on both sides.
TEST_F(GlLayerX11, LetterboxBarsAndAMappedViewportReadBack) {
    StartLayer("SysGlesVersion = 2\n[GL]\nVirtualWidth = 100\nVirtualHeight = 100\nVirtualLetterbox = 1\n");
    if (IsSkipped() || HasFatalFailure()) return;
    // The picture is 100 of the 200 pixels wide: (200 - 100) / 2 = 50 for the inset, and 100 / 200
    // = 0.5 for the scale, given as 500.
    ASSERT_EQ(ZuGLGetInt(16), 50);
    ASSERT_EQ(ZuGLGetInt(18), 500);
    ZuGLClearColor(1, 0, 0, 1);
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    // Reads are in surface pixels, not virtual ones, so x = 10 lies in the left bar. The bars must
    // be black although the clear colour is red.
    EXPECT_EQ(ReadBack(10, 50), (Rgba{0, 0, 0, 255})) << "left bar";
    EXPECT_EQ(ReadBack(100, 50), (Rgba{255, 0, 0, 255})) << "picture";
    EXPECT_EQ(ReadBack(190, 50), (Rgba{0, 0, 0, 255})) << "right bar";

    // The virtual box (0, 0, 50, 50) is (50, 0, 50, 50) on the surface.
    BindWhite();
    ZuGLViewport(0, 0, 50, 50);
    // The quad is as large as the window, so what limits the green is the viewport alone. The four
    // reads below sample inside it and, in turn, to its right, above it and in the left bar.
    ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 1, 1, 0, 255, 0, 255);
    EXPECT_EQ(ReadBack(75, 25), (Rgba{0, 255, 0, 255})) << "inside the mapped viewport";
    EXPECT_EQ(ReadBack(125, 25), (Rgba{255, 0, 0, 255})) << "right of it";
    EXPECT_EQ(ReadBack(75, 75), (Rgba{255, 0, 0, 255})) << "above it";
    EXPECT_EQ(ReadBack(25, 25), (Rgba{0, 0, 0, 255})) << "the bar";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlLayerX11, StateSurvivesASuspendThatTerminatesEgl) {
    StartLayer("SysGlesVersion = 3\n", true);
    if (IsSkipped() || HasFatalFailure()) return;
    GlRecorder& rec = GlRecorder::Get();
    ASSERT_TRUE(rec.SuspendRegistered());
    ZuGLClearColor(0, 0, 1, 1);
    ZuGLEnable(GL_BLEND);
    ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ZuGLViewport(10, 10, 50, 50);
    // Used only in a message: a new context may happen to get the old address, so the test counts
    // creations rather than comparing pointers.
    EGLContext before = ZuGLGetEGLContext();

    // Start-up has already created a context; from zero, the counts below belong to the suspend
    // and resume alone.
    rec.ResetCounts();
    rec.Suspend();
    EXPECT_EQ(rec.Count("eglTerminate"), 1);
    EXPECT_EQ(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(k7q::GlesTrampolineCount(), 0) << "the launcher freed what it handed out";

    rec.Resume();
    ASSERT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(rec.Count("eglCreateContext"), 1) << "a new context (the old was " << before << ")";
    GLfloat colour[4] = {};
    // The reads go straight to the driver. Asking the layer would only show that its record
    // survived, not that the record was applied to the new context.
    ZU_DRIVER(glGetFloatv)(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_TRUE(ZU_DRIVER(glIsEnabled)(GL_BLEND));
    GLint source = 0, viewport[4] = {};
    ZU_DRIVER(glGetIntegerv)(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    ZU_DRIVER(glGetIntegerv)(GL_VIEWPORT, viewport);
    // Without a letterbox the viewport reaches GL with the caller's numbers.
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[2], 50);
    ZuGLDisable(GL_BLEND);
    // Nothing has set the clear colour since the resume, so the blue pixel shows that the restored
    // state also takes effect when drawing.
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A forced suspend and resume: an uploaded texture and a render target never uploaded keep
// their names, sizes, parameters and pixels; a program keeps its uniforms, and a shader
// deleted while attached comes back with it.
TEST_F(GlLayerX11, ObjectsSurviveASuspendWithTheirContents) {
    StartLayer("SysGlesVersion = 2\n", true);
    if (IsSkipped() || HasFatalFailure()) return;
    GlRecorder& rec = GlRecorder::Get();
    // The contents can only come back while the layer keeps copies of textures, so the test stops
    // here if that is off.
    ASSERT_EQ(ZuGLGetInt(kZuGLCacheTextures), 1);
    // A 3 x 2 uploaded texture with nearest filtering and clamped edges.
    const uint8_t pixels[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                       9,   8, 7, 255, 6, 5,   4, 255, 3, 2, 1,   255};
    GLuint uploaded = 0, target = 0, fbo = 0;
    ZuGLGenTextures(1, &uploaded);
    ZuGLBindTexture(GL_TEXTURE_2D, uploaded);
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 3, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    // A 5 x 3 render target cleared to a colour through a framebuffer.
    ZuGLGenTextures(1, &target);
    ZuGLBindTexture(GL_TEXTURE_2D, target);
    // The null upload gives the layer no pixels to keep. The colour drawn later exists only in GL,
    // so it has to be read back before the context goes.
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 5, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    ZuGLGenFramebuffers(1, &fbo);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    ZuGLFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ZuGLViewport(0, 0, 5, 3);
    // Chosen to give whole bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, the values
    // expected after the resume.
    ZuGLClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The framebuffer goes before the suspend, so the target has to survive as a texture in its
    // own right.
    ZuGLDeleteFramebuffers(1, &fbo);
    // A program whose fragment shader is deleted while attached, with one uniform set.
    const char* vs = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "precision mediump float; uniform vec4 tint; void main() { gl_FragColor = tint; }";
    GLuint v = ZuGLCreateShader(GL_VERTEX_SHADER), f = ZuGLCreateShader(GL_FRAGMENT_SHADER);
    ZuGLShaderSource(v, 1, &vs, nullptr);
    ZuGLShaderSource(f, 1, &fs, nullptr);
    ZuGLCompileShader(v);
    ZuGLCompileShader(f);
    GLuint program = ZuGLCreateProgram();
    ZuGLAttachShader(program, v);
    ZuGLAttachShader(program, f);
    // Attribute locations take effect at the next link, so this has to come before
    // ZuGLLinkProgram.
    ZuGLBindAttribLocation(program, 0, "p");
    ZuGLLinkProgram(program);
    // GL only marks an attached shader for deletion. The resume has to restore both the attachment
    // and the mark: without the first the program is incomplete, without the second the shader
    // would outlive it.
    ZuGLDeleteShader(f);
    EXPECT_TRUE(ZuGLIsShader(f)) << "still attached";
    ZuGLUseProgram(program);
    GLint tint = ZuGLGetUniformLocation(program, "tint");
    ASSERT_GE(tint, 0);
    // These values are exact in binary, so the comparisons after the resume can ask for equality.
    ZuGLUniform4f(tint, 0.25f, 0.5f, 0.75f, 1.0f);
    // An error pending here would otherwise be blamed on the suspend.
    ASSERT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));

    rec.Suspend();
    rec.Resume();
    ASSERT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);

    // Read each texture back through a framebuffer of the new context.
    auto contents = [](GLuint texture, int w, int h) {
        GLuint readFbo = 0;
        ZU_DRIVER(glGenFramebuffers)(1, &readFbo);
        ZU_DRIVER(glBindFramebuffer)(GL_FRAMEBUFFER, readFbo);
        ZU_DRIVER(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                          gl::MapName(gl::kTextureTable, texture), 0);
        std::vector<uint8_t> out(size_t(w) * h * 4);
        ZU_DRIVER(glReadPixels)(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        ZU_DRIVER(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        ZU_DRIVER(glDeleteFramebuffers)(1, &readFbo);
        return out;
    };
    EXPECT_TRUE(ZuGLIsTexture(uploaded));
    // glReadPixels returns the rows in the order in which they were uploaded, so the bytes compare
    // without a flip.
    EXPECT_EQ(contents(uploaded, 3, 2), std::vector<uint8_t>(pixels, pixels + sizeof pixels));
    // Bound through the layer, then queried at the driver, so the answer also depends on the name
    // being mapped to the right new texture.
    ZuGLBindTexture(GL_TEXTURE_2D, uploaded);
    GLint value = 0, width = 0;
    ZU_DRIVER(glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> rt = contents(target, 5, 3);
    // Steps through the 5 x 3 target one texel at a time; i / 4 is the texel's index in a failure
    // message.
    for (size_t i = 0; i < rt.size(); i += 4)
        EXPECT_EQ((Rgba{rt[i], rt[i + 1], rt[i + 2], rt[i + 3]}), (Rgba{51, 102, 153, 255})) << i / 4;
    (void)width;

    EXPECT_TRUE(ZuGLIsProgram(program));
    GLint linked = 0;
    ZuGLGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    GLfloat kept[4] = {};
    // The location is looked up again by name rather than reusing the old value.
    ZuGLGetUniformfv(program, ZuGLGetUniformLocation(program, "tint"), kept);
    EXPECT_EQ(kept[1], 0.5f);
    EXPECT_EQ(kept[2], 0.75f);
    EXPECT_TRUE(ZuGLIsShader(f));
    // GL puts off deleting a program that is in use, and its shaders stay with it. Unbinding it
    // first makes the delete take effect at once, which in turn releases the marked shader.
    ZuGLUseProgram(0);
    ZuGLDeleteProgram(program);
    EXPECT_FALSE(ZuGLIsShader(f)) << "gone with its last program";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Under GL ES 3: a framebuffer with a renderbuffer, a buffer with its data (and a part
// written later), a sampler bound to a unit and a program's captured varyings come back
// with the same names.
TEST_F(GlLayerX11, SurfacesBuffersAndSamplersSurviveASuspend) {
    StartLayer("SysGlesVersion = 3\n", true);
    if (IsSkipped() || HasFatalFailure()) return;
    GlRecorder& rec = GlRecorder::Get();
    GLuint rb = 0, fbo = 0, buffer = 0, sampler = 0;
    ZuGLGenRenderbuffers(1, &rb);
    ZuGLBindRenderbuffer(GL_RENDERBUFFER, rb);
    // The two sides differ, so the width of 4 checked later cannot be the height by mistake.
    ZuGLRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 3);
    ZuGLGenFramebuffers(1, &fbo);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    ZuGLFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, patch[4] = {40, 41, 42, 43};
    ZuGLGenBuffers(1, &buffer);
    ZuGLBindBuffer(GL_ARRAY_BUFFER, buffer);
    ZuGLBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    // Overwrites bytes 4 to 7, so 5, 6, 7, 8 become 40, 41, 42, 43. A copy taken only at
    // ZuGLBufferData would bring back the old four.
    ZuGLBufferSubData(GL_ARRAY_BUFFER, 4, sizeof patch, patch);
    ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    ZuGLGenSamplers(1, &sampler);
    ZuGLSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Unit 1 rather than 0, so that the restore has to put the sampler back on the right unit.
    ZuGLBindSampler(1, sampler);
    // A program that captures one varying.
    const char* vs = "#version 300 es\nout float v; void main() { v = 1.0; gl_Position = vec4(0.0); }";
    const char* fs = "#version 300 es\nprecision mediump float; in float v; out vec4 c; void main() { c = vec4(v); }";
    GLuint vsh = ZuGLCreateShader(GL_VERTEX_SHADER), fsh = ZuGLCreateShader(GL_FRAGMENT_SHADER);
    ZuGLShaderSource(vsh, 1, &vs, nullptr);
    ZuGLShaderSource(fsh, 1, &fs, nullptr);
    ZuGLCompileShader(vsh);
    ZuGLCompileShader(fsh);
    GLuint capture = ZuGLCreateProgram();
    ZuGLAttachShader(capture, vsh);
    ZuGLAttachShader(capture, fsh);
    const char* varying = "v";
    // The captured names are read at link time, so they must be given before the link; a restore
    // that relinks has to repeat them in the same order.
    ZuGLTransformFeedbackVaryings(capture, 1, &varying, GL_INTERLEAVED_ATTRIBS);
    ZuGLLinkProgram(capture);
    ASSERT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));

    rec.Suspend();
    rec.Resume();
    ASSERT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_TRUE(ZuGLIsFramebuffer(fbo));
    EXPECT_TRUE(ZuGLIsRenderbuffer(rb));
    // A zero would mean that the name is known to the layer but has no driver object behind it.
    EXPECT_NE(gl::MapName(gl::kRboTable, rb), 0u);

    ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Complete only if the renderbuffer came back with its storage and was attached again.
    EXPECT_EQ(ZU_DRIVER(glCheckFramebufferStatus)(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0, width = 0;
    ZU_DRIVER(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    // The driver reports its own name for the attachment, so the caller's name is mapped before
    // the two are compared.
    EXPECT_EQ(GLuint(attached), gl::MapName(gl::kRboTable, rb));
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    ZuGLBindRenderbuffer(GL_RENDERBUFFER, rb);
    ZU_DRIVER(glGetRenderbufferParameteriv)(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 4);

    ZuGLBindBuffer(GL_ARRAY_BUFFER, buffer);
    // GL ES 3 has no call that copies a buffer back to the client, so its bytes are read through a
    // mapping. The buffer is bound through the layer first, which binds the new driver object.
    auto* mapped = static_cast<const uint8_t*>(ZU_DRIVER(glMapBufferRange)(GL_ARRAY_BUFFER, 0, 12, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(mapped, mapped + 12),
              (std::vector<uint8_t>{1, 2, 3, 4, 40, 41, 42, 43, 9, 10, 11, 12}));
    // Unmapped only after the comparison, as the pointer is invalid from here on.
    ZU_DRIVER(glUnmapBuffer)(GL_ARRAY_BUFFER);

    GLint filter = 0, bound = 0;
    ZU_DRIVER(glGetSamplerParameteriv)(gl::MapName(gl::kSamplerTable, sampler), GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    // The unit is changed behind the layer's back, so it is set back to 0 at once; otherwise the
    // layer would go on with a wrong idea of the active unit.
    ZU_DRIVER(glActiveTexture)(GL_TEXTURE1);
    ZU_DRIVER(glGetIntegerv)(GL_SAMPLER_BINDING, &bound);
    ZU_DRIVER(glActiveTexture)(GL_TEXTURE0);
    EXPECT_EQ(GLuint(bound), gl::MapName(gl::kSamplerTable, sampler));
    GLint varyings = 0, linked = 0;
    ZuGLGetProgramiv(capture, GL_LINK_STATUS, &linked);
    ZuGLGetProgramiv(capture, GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(varyings, 1);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Under GL ES 3: a storage texture filled by a sub-image, a 3D texture and a compressed
// texture come back with their pixels.
TEST_F(GlLayerX11, StorageThreeDAndCompressedTexturesSurviveASuspend) {
    StartLayer("SysGlesVersion = 3\n", true);
    if (IsSkipped() || HasFatalFailure()) return;
    GlRecorder& rec = GlRecorder::Get();
    const uint8_t quad[2 * 2 * 4] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    const uint8_t cube[2 * 2 * 2 * 4] = {1, 2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255, 10, 11, 12, 255,
                                         13, 14, 15, 255, 16, 17, 18, 255, 19, 20, 21, 255, 22, 23, 24, 255};
    // One 4 x 4 block of this format takes 8 bytes. What it decodes to does not matter: the test
    // compares two drawings of it.
    const uint8_t block[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
    GLuint storage = 0, volume = 0, packed = 0;
    ZuGLGenTextures(1, &storage);
    ZuGLBindTexture(GL_TEXTURE_2D, storage);
    // Storage of this kind holds no pixels and cannot be given a new size, so the contents come
    // solely from the sub-image call that follows.
    ZuGLTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 2, 2);
    ZuGLTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, quad);
    ZuGLGenTextures(1, &volume);
    ZuGLBindTexture(GL_TEXTURE_3D, volume);
    ZuGLTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, cube);
    ZuGLTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ZuGLGenTextures(1, &packed);
    ZuGLBindTexture(GL_TEXTURE_2D, packed);
    ZuGLCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB8_ETC2, 4, 4, 0, sizeof block, block);
    // The default minifying filter expects mipmaps. With a single level the texture would be
    // incomplete and would not sample its block.
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ZuGLBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A texture layer through a framebuffer; the compressed one drawn, as it cannot be a target.
    auto layer = [](GLuint texture, GLint z, int w, int h) {
        GLuint fbo = 0;
        ZU_DRIVER(glGenFramebuffers)(1, &fbo);
        ZU_DRIVER(glBindFramebuffer)(GL_FRAMEBUFFER, fbo);
        // A negative z selects a plain 2D texture; from 0 up it is the slice of a 3D one, which
        // needs the layer variant of the attach call.
        if (z < 0)
            ZU_DRIVER(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                              gl::MapName(gl::kTextureTable, texture), 0);
        else
            ZU_DRIVER(glFramebufferTextureLayer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 gl::MapName(gl::kTextureTable, texture), 0, z);
        std::vector<uint8_t> out(size_t(w) * h * 4);
        ZU_DRIVER(glReadPixels)(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        ZU_DRIVER(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        ZU_DRIVER(glDeleteFramebuffers)(1, &fbo);
        return out;
    };
    auto drawn = [](GLuint texture) {
        ZU_DRIVER(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        // The full device size is set so that the quad and the pixels read below do not depend on
        // a viewport left by an earlier step.
        ZU_DRIVER(glViewport)
        (0, 0, api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_WIDTH), api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_HEIGHT));
        ZU_DRIVER(glActiveTexture)(GL_TEXTURE0);
        ZU_DRIVER(glBindTexture)(GL_TEXTURE_2D, gl::MapName(gl::kTextureTable, texture));
        // White leaves the texels' colours as they are, and the quad covers the 4 x 4 pixels that
        // are read back.
        ZuGLDrawQuad(0, 0, 4, 4, 0, 0, 1, 1, 255, 255, 255, 255);
        std::vector<uint8_t> out(4 * 4 * 4);
        ZU_DRIVER(glReadPixels)(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    };
    // Taken before the suspend as the reference, so the test needs no decoded values of its own.
    std::vector<uint8_t> packedBefore = drawn(packed);
    // Guards the last comparison: if the texture had no effect on the drawing, before and after
    // would match even with its contents lost.
    ASSERT_NE(packedBefore, drawn(0)) << "the block draws something other than no texture";

    rec.Suspend();
    rec.Resume();
    ASSERT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(layer(storage, -1, 2, 2), std::vector<uint8_t>(quad, quad + sizeof quad));
    // A slice takes 2 * 2 * 4 = 16 bytes, so slice 1 is bytes 16 to 31. Taking the second one
    // shows that the depth was restored and not just the first slice.
    EXPECT_EQ(layer(volume, 1, 2, 2), std::vector<uint8_t>(cube + 16, cube + 32)) << "the second slice";
    EXPECT_EQ(drawn(packed), packedBefore);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace zu::test
