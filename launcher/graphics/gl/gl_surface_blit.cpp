/*
 * Holds a private RGBA copy of the latest video frame and draws it as one textured quad with GL ES
 * 2. A new frame is copied in under the lock, and a change of its size or of the video rectangle
 * recomputes the quad's corners. Drawing creates the texture and program on first use, uploads the
 * copy, and puts back the program and texture binding it read. Release drops the copy and the GL
 * objects together, and a later frame and draw build them again.
 */
#include "launcher/graphics/gl/gl_surface_blit.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "launcher/graphics/gl/gl_entries.h"
#include "launcher/graphics/surface/surface.h"

namespace k7q {
namespace {

constexpr char kVertexSource[] =
    "attribute vec4 a_position;   \n"
    "attribute vec2 a_texCoord;   \n"
    "varying vec2 v_texCoord;     \n"
    "void main()                  \n"
    "{                            \n"
    "    gl_Position = a_position;\n"
    "    v_texCoord = a_texCoord; \n"
    "}                            \n";
static_assert(sizeof kVertexSource - 1 == 240);

constexpr char kFragmentSource[] =
    "precision mediump float;                            \n"
    "varying vec2 v_texCoord;                            \n"
    "uniform sampler2D s_texture;                        \n"
    "void main()                                         \n"
    "{                                                   \n"
    "    gl_FragColor = texture2D(s_texture, v_texCoord);\n"
    "}                                                   \n";
static_assert(sizeof kFragmentSource - 1 == 371);

// Two triangles sharing the diagonal from corner 0 (top left) to corner 2 (bottom right), in the
// order UpdateQuad fills vertices_.
constexpr GLushort kIndices[6] = {0, 1, 2, 0, 2, 3};
constexpr int32_t kPlayerStatusStopped = 1;

std::atomic<int32_t (*)()> g_status{nullptr};

}  // namespace

GlSurfaceBlit& GlSurfaceBlit::Instance() {
    static GlSurfaceBlit instance;
    return instance;
}

// At process exit the GL context is gone with the libraries' own state: only memory is freed.
GlSurfaceBlit::~GlSurfaceBlit() {
    std::lock_guard guard(lock_);
    FreePixels();
}

// Call with lock_ held. A null pixels_ is the mark for no frame that Draw, FirstPixel and
// ReleaseLocked test; the size fields keep their values.
void GlSurfaceBlit::FreePixels() {
    std::free(pixels_);
    pixels_ = nullptr;
}

void GlSurfaceBlit::SetVideoFrame(const void* pixels, uint32_t width, uint32_t height) {
    if (!pixels) return;
    std::lock_guard guard(lock_);
    if (width != width_ || height != height_) {
        FreePixels();
        width_ = width;
        height_ = height;
        UpdateQuad();
    }
    size_t bytes = size_t{width} * height * 4;
    // A frame of the same size reuses the buffer. malloc(0) may return null, which would read as
    // out of memory, so an empty frame asks for one byte.
    if (!pixels_) pixels_ = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!pixels_) return;
    std::memcpy(pixels_, pixels, bytes);
    // Blue and red trade places so Draw can upload as GL_RGBA: bytes 10 20 30 FF become 30 20 10
    // FF.
    for (size_t i = 0; i < bytes; i += 4) {
        uint8_t blue = pixels_[i];
        pixels_[i] = pixels_[i + 2];
        pixels_[i + 2] = blue;
    }
}

bool GlSurfaceBlit::FirstPixel(uint8_t out[4]) {
    std::lock_guard guard(lock_);
    // An empty frame has a non-null buffer of one byte, so the size is tested too before four
    // bytes are read.
    if (!pixels_ || width_ == 0 || height_ == 0) return false;
    std::memcpy(out, pixels_, 4);
    return true;
}

void GlSurfaceBlit::SetVideoRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rect_[0] = left;
    rect_[1] = top;
    rect_[2] = right;
    rect_[3] = bottom;
    // Before the first frame there is no aspect ratio to keep; the rectangle waits in rect_ until
    // SetVideoFrame brings a size.
    if (height_ != 0) UpdateQuad();
}

void GlSurfaceBlit::UpdateQuad() {
    if (width_ == 0 || height_ == 0) return;
    float sw = static_cast<float>(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH)),
          sh = static_cast<float>(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT));
    if (sw <= 0 || sh <= 0) return;
    float fw = static_cast<float>(width_), fh = static_cast<float>(height_);
    int32_t l = rect_[0], t = rect_[1], r = rect_[2], b = rect_[3];
    float w = static_cast<float>(r - l), h = static_cast<float>(b - t);
    // Spare height is split above and below: a 1920 x 1080 frame in a 1000 x 1000 rectangle needs
    // 562.5 rows, so m is 218 and the quad runs from 218 to 782.
    if (h >= w * fh / fw) {
        auto m = static_cast<int32_t>((h - w * fh / fw) * 0.5f);
        t += m;
        b -= m;
    } else {
        auto m = static_cast<int32_t>((w - h * fw / fh) * 0.5f);
        l += m;
        r -= m;
    }
    auto x = [sw](int32_t v) { return 2.0f * static_cast<float>(v) / sw - 1.0f; };
    // GL's y grows upwards, so the surface's is flipped: with sh 720, row 0 maps to 1, row 180 to
    // 0.5 and row 720 to -1.
    auto y = [sh](int32_t v) { return 2.0f * (sh - static_cast<float>(v)) / sh - 1.0f; };
    vertices_[0] = {x(l), y(t), 0, 0, 0};
    vertices_[1] = {x(l), y(b), 0, 0, 1};
    vertices_[2] = {x(r), y(b), 0, 1, 1};
    vertices_[3] = {x(r), y(t), 0, 1, 0};
}

uint32_t GlCompileShader(uint32_t type, const char* source) {
    GLuint shader = K7Q_GLES(glCreateShader)(type);
    if (!shader) return 0;
    K7Q_GLES(glShaderSource)(shader, 1, &source, nullptr);
    K7Q_GLES(glCompileShader)(shader);
    GLint compiled = 0;
    K7Q_GLES(glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    K7Q_GLES(glDeleteShader)(shader);
    return 0;
}

uint32_t GlLinkProgram(const char* vertexSource, const char* fragmentSource) {
    GLuint vertex = GlCompileShader(GL_VERTEX_SHADER, vertexSource);
    if (!vertex) return 0;
    GLuint fragment = GlCompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragment) {
        K7Q_GLES(glDeleteShader)(vertex);
        return 0;
    }
    GLuint program = K7Q_GLES(glCreateProgram)();
    if (!program) return 0;
    K7Q_GLES(glAttachShader)(program, vertex);
    K7Q_GLES(glAttachShader)(program, fragment);
    K7Q_GLES(glLinkProgram)(program);
    GLint linked = 0;
    K7Q_GLES(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    if (linked) {
        // Deleting an attached shader only marks it; GL frees it with the program, so
        // ReleaseLocked deletes just the program.
        K7Q_GLES(glDeleteShader)(vertex);
        K7Q_GLES(glDeleteShader)(fragment);
        return program;
    }
    K7Q_GLES(glDeleteProgram)(program);
    return 0;
}

void GlSurfaceBlit::CreateProgram() {
    K7Q_GLES(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    K7Q_GLES(glGenTextures)(1, &texture_);
    program_ = GlLinkProgram(kVertexSource, kFragmentSource);
    positionLocation_ = K7Q_GLES(glGetAttribLocation)(program_, "a_position");
    texCoordLocation_ = K7Q_GLES(glGetAttribLocation)(program_, "a_texCoord");
    samplerLocation_ = K7Q_GLES(glGetUniformLocation)(program_, "s_texture");
}

void GlSurfaceBlit::SetStatusSource(int32_t (*status)()) { g_status = status; }

// Without a player nothing reports a stopped video: a frame is drawn until released.
void GlSurfaceBlit::Draw() {
    std::lock_guard guard(lock_);
    if (!pixels_) return;
    // Loaded once, so the pointer tested is the pointer called. The callback runs with lock_ held
    // and must not call a method that takes it, as std::mutex isn't recursive.
    if (int32_t (*status)() = g_status.load(); status && status() == kPlayerStatusStopped) {
        ReleaseLocked();
        return;
    }
    // texture_ stands for all the GL objects here: 0 means they are still to be made, at the start
    // and after a release.
    if (!texture_) CreateProgram();
    GLint savedTexture = 0, savedProgram = 0;
    K7Q_GLES(glGetIntegerv)(GL_TEXTURE_BINDING_2D, &savedTexture);
    K7Q_GLES(glActiveTexture)(GL_TEXTURE0);
    K7Q_GLES(glBindTexture)(GL_TEXTURE_2D, texture_);
    // Each draw redefines the whole image, so a changed frame size needs no other step; lock_
    // keeps the copy from being replaced meanwhile.
    K7Q_GLES(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0,
                           GL_RGBA, GL_UNSIGNED_BYTE, pixels_);
    reinterpret_cast<int32_t (*)()>(&k7qGlesStub_eglGetError)();
    // The default minifying filter wants mipmaps; with only level 0 given, the texture would be
    // incomplete and sample as black.
    K7Q_GLES(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    K7Q_GLES(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    K7Q_GLES(glGetIntegerv)(GL_CURRENT_PROGRAM, &savedProgram);
    K7Q_GLES(glUseProgram)(program_);
    auto position = static_cast<GLuint>(positionLocation_), texCoord = static_cast<GLuint>(texCoordLocation_);
    K7Q_GLES(glVertexAttribPointer)(position, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices_[0].x);
    K7Q_GLES(glVertexAttribPointer)(texCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices_[0].u);
    K7Q_GLES(glEnableVertexAttribArray)(position);
    K7Q_GLES(glEnableVertexAttribArray)(texCoord);
    K7Q_GLES(glUniform1i)(samplerLocation_, 0);
    K7Q_GLES(glDrawElements)(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
    K7Q_GLES(glUseProgram)(static_cast<GLuint>(savedProgram));
    K7Q_GLES(glBindTexture)(GL_TEXTURE_2D, static_cast<GLuint>(savedTexture));
}

void GlSurfaceBlit::Release() {
    std::lock_guard guard(lock_);
    ReleaseLocked();
}

// Split from Release because Draw already holds lock_ when it finds the player stopped, and must
// not lock it twice.
void GlSurfaceBlit::ReleaseLocked() {
    if (!pixels_) return;
    // Nothing was made in GL before the first draw.
    if (texture_) {
        K7Q_GLES(glDeleteTextures)(1, &texture_);
        texture_ = 0;
        K7Q_GLES(glDeleteProgram)(program_);
        program_ = 0;
    }
    FreePixels();
}

}  // namespace k7q
