// The framework's GL drawing layer over the engine GL layer at the recording table, with a
// fake GL behind it (a fake current context, so nothing reaches a real driver): it hands
// out names, keeps copies of every texture level sent, reports the uniforms the test gives
// for every linked program, and can queue GL errors. The fake advertises what Mesa lacks
// (shader binaries, PVRTC, ATC, BGRA8888, DXT3/5) through the extension string.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "tests/engine/gx/gl/gl_fixture.h"

namespace qmt::test {

struct FakeImage {
    GLint level;
    GLint internalFormat;
    GLsizei width, height;
    GLenum format, type;
    bool compressed;
    const void* pixels;
    std::vector<uint8_t> bytes;
    GLint alignment;
};

struct FakeUniform {
    std::string name;  // as GL reports it
    GLint size;
    GLenum type;
    GLint location;
};

struct FakeGl {
    GLuint nextName = 100;
    std::vector<FakeImage> images;
    std::vector<std::pair<GLenum, GLsizei>> draws;
    std::vector<FakeUniform> uniforms;
    std::map<std::string, GLint> locations;  // names without their own row (array elements)
    std::vector<GLenum> errors;             // answered by glGetError, first first
    GLenum errorOnTexImage = GL_NO_ERROR;   // queued by the next texture level
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    GLint compileStatus = GL_TRUE, linkStatus = GL_TRUE;
    GLint alignment = 4;
    std::vector<GLenum> binaryFormats;
    std::vector<std::vector<GLint>> scissors;
    GLint boundFramebuffer = 0;
    GLuint boundTexture[8] = {};
    GLint activeUnit = 0;

    static FakeGl& Get() {
        static FakeGl gl;
        return gl;
    }
    static uint32_t PlainBytes(GLenum format, GLenum type) {
        if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)
            return 2;
        switch (format) {
            case GL_RGBA: case 0x80E1: return 4;
            case GL_RGB: return 3;
            case GL_LUMINANCE_ALPHA: return 2;
            default: return 1;
        }
    }
    void Record(GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLenum format, GLenum type, bool compressed,
                const void* pixels, size_t size) {
        FakeImage im{level, internalFormat, w, h, format, type, compressed, pixels, {}, alignment};
        if (pixels) im.bytes.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + size);
        images.push_back(std::move(im));
        if (errorOnTexImage != GL_NO_ERROR) {
            errors.push_back(errorOnTexImage);
            errorOnTexImage = GL_NO_ERROR;
        }
    }
};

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
        FakeGl::Get() = FakeGl{};
        using namespace zu;
        Rec().Answer(kApi_glGenTextures, +[](GLsizei n, GLuint* names) {
            for (GLsizei i = 0; i < n; ++i) names[i] = FakeGl::Get().nextName++;
        });
        Rec().Answer(kApi_glGenFramebuffers, +[](GLsizei n, GLuint* names) {
            for (GLsizei i = 0; i < n; ++i) names[i] = FakeGl::Get().nextName++;
        });
        Rec().Answer(kApi_glGenRenderbuffers, +[](GLsizei n, GLuint* names) {
            for (GLsizei i = 0; i < n; ++i) names[i] = FakeGl::Get().nextName++;
        });
        Rec().Answer(kApi_glBindFramebuffer, +[](GLenum, GLuint name) { FakeGl::Get().boundFramebuffer = GLint(name); });
        Rec().Answer(kApi_glCreateShader, +[](GLenum) { return FakeGl::Get().nextName++; });
        Rec().Answer(kApi_glCreateProgram, +[]() { return FakeGl::Get().nextName++; });
        Rec().Answer(kApi_glGetError, +[]() -> GLenum {
            auto& e = FakeGl::Get().errors;
            if (e.empty()) return GL_NO_ERROR;
            GLenum first = e.front();
            e.erase(e.begin());
            return first;
        });
        Rec().Answer(kApi_glPixelStorei, +[](GLenum name, GLint value) {
            if (name == GL_UNPACK_ALIGNMENT) FakeGl::Get().alignment = value;
        });
        Rec().Answer(kApi_glTexImage2D, +[](GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format,
                                            GLenum type, const void* pixels) {
            FakeGl& gl = FakeGl::Get();
            size_t row = size_t(w) * FakeGl::PlainBytes(format, type);
            size_t a = size_t(gl.alignment);
            size_t stride = (row + a - 1) / a * a;
            size_t size = h > 0 ? stride * size_t(h - 1) + row : 0;
            gl.Record(level, internal, w, h, format, type, false, pixels, size);
        });
        Rec().Answer(kApi_glCompressedTexImage2D, +[](GLenum, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint,
                                                      GLsizei size, const void* data) {
            FakeGl::Get().Record(level, GLint(internal), w, h, 0, 0, true, data, size_t(size));
        });
        Rec().Answer(kApi_glCheckFramebufferStatus, +[](GLenum) { return FakeGl::Get().framebufferStatus; });
        Rec().Answer(kApi_glGetShaderiv, +[](GLuint, GLenum name, GLint* v) {
            *v = name == GL_COMPILE_STATUS ? FakeGl::Get().compileStatus : 0;
        });
        Rec().Answer(kApi_glGetProgramiv, +[](GLuint, GLenum name, GLint* v) {
            FakeGl& gl = FakeGl::Get();
            switch (name) {
                case GL_LINK_STATUS: *v = gl.linkStatus; break;
                case GL_ACTIVE_UNIFORMS: *v = GLint(gl.uniforms.size()); break;
                case GL_ACTIVE_UNIFORM_MAX_LENGTH: *v = 32; break;
                default: *v = 0; break;
            }
        });
        Rec().Answer(kApi_glGetActiveUniform, +[](GLuint, GLuint i, GLsizei room, GLsizei* length, GLint* size,
                                                  GLenum* type, GLchar* name) {
            const FakeUniform& u = FakeGl::Get().uniforms.at(i);
            std::snprintf(name, size_t(room), "%s", u.name.c_str());
            if (length) *length = GLsizei(u.name.size());
            *size = u.size;
            *type = u.type;
        });
        Rec().Answer(kApi_glGetUniformLocation, +[](GLuint, const GLchar* name) -> GLint {
            FakeGl& gl = FakeGl::Get();
            for (const FakeUniform& u : gl.uniforms)
                if (u.name == name) return u.location;
            auto it = gl.locations.find(name);
            return it == gl.locations.end() ? -1 : it->second;
        });
        Rec().Answer(kApi_glActiveTexture, +[](GLenum unit) { FakeGl::Get().activeUnit = GLint(unit - GL_TEXTURE0) & 7; });
        Rec().Answer(kApi_glBindTexture, +[](GLenum, GLuint name) {
            FakeGl::Get().boundTexture[FakeGl::Get().activeUnit] = name;
        });
        Rec().Answer(kApi_glGetIntegerv, +[](GLenum name, GLint* v) {
            FakeGl& gl = FakeGl::Get();
            *v = name == GL_SHADER_COMPILER ? 1 : name == GL_TEXTURE_BINDING_2D ? GLint(gl.boundTexture[gl.activeUnit]) : 0;
        });
        Rec().Answer(kApi_glGetBooleanv, +[](GLenum name, GLboolean* v) {
            *v = name == GL_SHADER_COMPILER ? GL_TRUE : GL_FALSE;
        });
        Rec().Answer(kApi_glDrawArrays, +[](GLenum mode, GLint, GLsizei n) { FakeGl::Get().draws.push_back({mode, n}); });
        Rec().Answer(kApi_glShaderBinary, +[](GLsizei, const GLuint*, GLenum format, const void*, GLsizei) {
            FakeGl::Get().binaryFormats.push_back(format);
        });
        Rec().Answer(kApi_glScissor, +[](GLint x, GLint y, GLsizei w, GLsizei h) {
            FakeGl::Get().scissors.push_back({x, y, w, h});
        });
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
