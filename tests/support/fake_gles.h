// A fake GL ES 2 behind the recording table, for tests and benchmarks that run the
// framework's drawing without a driver: it hands out names, keeps copies of every texture
// level sent (sub-images written into the last), reports the uniforms given for every linked
// program, tracks the 2D binding and can queue GL errors.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/gl_recorder.h"

namespace zu::test {

// One texture level as it was sent. pixels is the caller's own pointer, good for comparing but
// possibly dangling later; bytes is the copy to read. Compressed levels have format and type 0.
// alignment is the unpack alignment at the time of the call, needed to find where each row starts
// in bytes.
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

// One row of the active uniform list. Programs are not told apart, so each linked program reports
// the same rows.
struct FakeUniform {
    std::string name;  // as GL reports it
    GLint size;
    GLenum type;
    GLint location;
};

// The answers are plain function pointers and can't carry state, so they all reach this one shared
// instance through Get(). Tests set its fields to choose what GL replies and read them to see what
// was sent.
struct FakeGl {
    // One counter serves textures, framebuffers, renderbuffers, shaders and programs, so objects
    // of different kinds never share a name.
    GLuint nextName = 100;
    std::vector<FakeImage> images;
    std::vector<std::pair<GLenum, GLsizei>> draws;
    std::vector<FakeUniform> uniforms;
    std::map<std::string, GLint> locations;  // names without their own row (array elements)
    std::vector<GLenum> errors;             // answered by glGetError, first first
    GLenum errorOnTexImage = GL_NO_ERROR;   // queued by the next texture level
    int subImages = 0;                      // glTexSubImage2D calls written into a level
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
    // Packed types are tested first because they fix the pixel size whatever the format: GL_RGBA
    // with 4_4_4_4 takes 2 bytes, not 4. Otherwise one byte per channel is assumed, and an
    // unlisted format counts as 1.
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
        // A compressed level sent without data keeps bytes empty.
        if (pixels) im.bytes.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + size);
        // Storage made without pixels holds whatever a driver leaves there.
        else if (!compressed) im.bytes.assign(size, 0xA5);
        images.push_back(std::move(im));
        // The error is queued once and then disarmed, so only one level fails. That level is still
        // recorded in images.
        if (errorOnTexImage != GL_NO_ERROR) {
            errors.push_back(errorOnTexImage);
            errorOnTexImage = GL_NO_ERROR;
        }
    }
};

// Answers the GL entries above through the recorder (installed already), from a fresh state.
inline void InstallFakeGl(GlRecorder& rec) {
    // Whatever a test set before this call is lost, so fields such as uniforms or linkStatus must
    // be set after it.
    FakeGl::Get() = FakeGl{};
    rec.Answer(kApi_glGenTextures, +[](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i) names[i] = FakeGl::Get().nextName++;
    });
    rec.Answer(kApi_glGenFramebuffers, +[](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i) names[i] = FakeGl::Get().nextName++;
    });
    rec.Answer(kApi_glGenRenderbuffers, +[](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i) names[i] = FakeGl::Get().nextName++;
    });
    rec.Answer(kApi_glBindFramebuffer, +[](GLenum, GLuint name) { FakeGl::Get().boundFramebuffer = GLint(name); });
    rec.Answer(kApi_glCreateShader, +[](GLenum) { return FakeGl::Get().nextName++; });
    rec.Answer(kApi_glCreateProgram, +[]() { return FakeGl::Get().nextName++; });
    // Each call takes one error off the queue, so a loop that drains errors ends once the queue is
    // empty.
    rec.Answer(kApi_glGetError, +[]() -> GLenum {
        auto& e = FakeGl::Get().errors;
        if (e.empty()) return GL_NO_ERROR;
        GLenum first = e.front();
        e.erase(e.begin());
        return first;
    });
    rec.Answer(kApi_glPixelStorei, +[](GLenum name, GLint value) {
        if (name == GL_UNPACK_ALIGNMENT) FakeGl::Get().alignment = value;
    });
    rec.Answer(kApi_glTexImage2D, +[](GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format,
                                        GLenum type, const void* pixels) {
        FakeGl& gl = FakeGl::Get();
        size_t row = size_t(w) * FakeGl::PlainBytes(format, type);
        size_t a = size_t(gl.alignment);
        // Rows are padded to the unpack alignment except the last, so the copy doesn't read past a
        // tightly sized buffer. For RGB, 3 wide and 2 high at alignment 4: row 9, stride 12, size
        // 12 + 9 = 21. A height of 0 is handled apart, since h - 1 would turn into a huge size.
        size_t stride = (row + a - 1) / a * a;
        size_t size = h > 0 ? stride * size_t(h - 1) + row : 0;
        gl.Record(level, internal, w, h, format, type, false, pixels, size);
    });
    // Into the last level sent: the tests upload one texture at a time.
    rec.Answer(kApi_glTexSubImage2D, +[](GLenum, GLint, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                                           GLenum type, const void* pixels) {
        FakeGl& gl = FakeGl::Get();
        if (gl.images.empty() || !pixels) return;
        FakeImage& im = gl.images.back();
        size_t pixel = FakeGl::PlainBytes(format, type), a = size_t(gl.alignment);
        // The source rows follow the current alignment, the target rows the one in force when the
        // level was made. The pixel size comes from this call for both, so it must match the
        // level's for the offsets to fit.
        size_t srcRow = size_t(w) * pixel, srcStride = (srcRow + a - 1) / a * a;
        size_t dstRow = size_t(im.width) * pixel, dstStride = (dstRow + size_t(im.alignment) - 1) /
                                                               size_t(im.alignment) * size_t(im.alignment);
        for (GLsizei row = 0; row < h; ++row) {
            size_t at = size_t(y + row) * dstStride + size_t(x) * pixel;
            // In the 21-byte level above, a 2-pixel row at x 1, y 1 starts at 12 + 3 = 15 and ends
            // at 21, which just fits. A row that doesn't fit ends the upload: earlier rows stay
            // written, but the call isn't counted in subImages.
            if (at + srcRow > im.bytes.size()) return;
            std::memcpy(im.bytes.data() + at, static_cast<const uint8_t*>(pixels) + size_t(row) * srcStride, srcRow);
        }
        ++gl.subImages;
    });
    rec.Answer(kApi_glCompressedTexImage2D, +[](GLenum, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint,
                                                  GLsizei size, const void* data) {
        FakeGl::Get().Record(level, GLint(internal), w, h, 0, 0, true, data, size_t(size));
    });
    rec.Answer(kApi_glCheckFramebufferStatus, +[](GLenum) { return FakeGl::Get().framebufferStatus; });
    rec.Answer(kApi_glGetShaderiv, +[](GLuint, GLenum name, GLint* v) {
        *v = name == GL_COMPILE_STATUS ? FakeGl::Get().compileStatus : 0;
    });
    rec.Answer(kApi_glGetProgramiv, +[](GLuint, GLenum name, GLint* v) {
        FakeGl& gl = FakeGl::Get();
        switch (name) {
            case GL_LINK_STATUS: *v = gl.linkStatus; break;
            case GL_ACTIVE_UNIFORMS: *v = GLint(gl.uniforms.size()); break;
            // Uniform names have to fit in this length with their closing zero, which leaves 31
            // characters.
            case GL_ACTIVE_UNIFORM_MAX_LENGTH: *v = 32; break;
            default: *v = 0; break;
        }
    });
    rec.Answer(kApi_glGetActiveUniform, +[](GLuint, GLuint i, GLsizei room, GLsizei* length, GLint* size,
                                              GLenum* type, GLchar* name) {
        // An index past the list throws from at() instead of returning a GL error.
        const FakeUniform& u = FakeGl::Get().uniforms.at(i);
        std::snprintf(name, size_t(room), "%s", u.name.c_str());
        if (length) *length = GLsizei(u.name.size());
        *size = u.size;
        *type = u.type;
    });
    rec.Answer(kApi_glGetUniformLocation, +[](GLuint, const GLchar* name) -> GLint {
        FakeGl& gl = FakeGl::Get();
        // The listed uniforms win over locations. A name found in neither gives -1, GL's answer
        // for a uniform that isn't active.
        for (const FakeUniform& u : gl.uniforms)
            if (u.name == name) return u.location;
        auto it = gl.locations.find(name);
        return it == gl.locations.end() ? -1 : it->second;
    });
    // The mask keeps the unit within the eight slots of boundTexture, so unit 9 shares slot 1.
    rec.Answer(kApi_glActiveTexture, +[](GLenum unit) { FakeGl::Get().activeUnit = GLint(unit - GL_TEXTURE0) & 7; });
    rec.Answer(kApi_glBindTexture, +[](GLenum, GLuint name) {
        FakeGl::Get().boundTexture[FakeGl::Get().activeUnit] = name;
    });
    // The binding is that of the active unit, so code that saves and restores the bound texture
    // gets back the name it bound there. Names not handled here read as 0.
    rec.Answer(kApi_glGetIntegerv, +[](GLenum name, GLint* v) {
        FakeGl& gl = FakeGl::Get();
        *v = name == GL_SHADER_COMPILER ? 1 : name == GL_TEXTURE_BINDING_2D ? GLint(gl.boundTexture[gl.activeUnit]) : 0;
    });
    rec.Answer(kApi_glGetBooleanv, +[](GLenum name, GLboolean* v) {
        *v = name == GL_SHADER_COMPILER ? GL_TRUE : GL_FALSE;
    });
    // Draws, binary formats and scissors pile up in call order until the next InstallFakeGl.
    rec.Answer(kApi_glDrawArrays, +[](GLenum mode, GLint, GLsizei n) { FakeGl::Get().draws.push_back({mode, n}); });
    rec.Answer(kApi_glShaderBinary, +[](GLsizei, const GLuint*, GLenum format, const void*, GLsizei) {
        FakeGl::Get().binaryFormats.push_back(format);
    });
    rec.Answer(kApi_glScissor, +[](GLint x, GLint y, GLsizei w, GLsizei h) {
        FakeGl::Get().scissors.push_back({x, y, w, h});
    });
}

}  // namespace zu::test
