// The reference for the idle menu: a plain GL ES 2 program that draws the menu's own frame, as a
// GL trace of the sample game shows it at the window's size (bench/reference/menu_frame.h), at
// the display's refresh, 60 frames a second, paced by the clock (a server without refresh, such
// as Xvfb, does not pace the swap), for the seconds. What the game's frame has, it has: the EGL
// configuration the game chose (8-bit red, green and blue, no alpha, a 16-bit depth buffer, no
// stencil, no multisampling), two clears of colour and depth (the first with depth writes off,
// as the game leaves them), the draws with the depth test and depth writes off, blended
// (source alpha, one minus source alpha) where the game blends, over the same textures (the
// formats, sizes, mip levels, filters and wrapping of the game's; their texels are a pattern,
// which costs llvmpipe what any texels cost) and the same quads, with the game's default
// program reduced to what its defines keep, its client-side arrays in the game's types (16.16
// fixed-point positions, 16-bit texture coordinates, byte colours).
//   menu_at_60 width height seconds
#include <GLES2/gl2.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/reference/menu_frame.h"
#include "bench/reference/plain_gl.h"

namespace {

const char* kVertexShader =
    "uniform highp mat4 inPMVMat;\n"
    "attribute highp vec4 inVert;\n"
    "attribute highp vec2 inUV0;\n"
    "uniform highp vec2 inUVOffset;\n"
    "uniform highp vec2 inUVScale;\n"
    "varying mediump vec2 outUV;\n"
    "attribute lowp vec4 inCol;\n"
    "varying lowp vec4 outCol;\n"
    "void main(void) {\n"
    "    gl_Position = inPMVMat * inVert;\n"
    "    outUV = inUV0 * inUVScale + inUVOffset;\n"
    "    outCol = inCol;\n"
    "}\n";
const char* kFragmentShader =
    "precision mediump float;\n"
    "uniform sampler2D inSampler0;\n"
    "varying mediump vec2 outUV;\n"
    "varying lowp vec4 outCol;\n"
    "void main(void) {\n"
    "    mediump vec4 colour = outCol;\n"
    "    mediump vec4 texel = texture2D(inSampler0, outUV);\n"
    "    gl_FragColor = colour * texel;\n"
    "}\n";

// One draw's arrays: positions (x, y, z), texture coordinates, colours and indices.
struct DrawArrays {
    std::vector<GLfixed> positions;
    std::vector<GLshort> uvs;
    std::vector<GLubyte> colours;
    std::vector<GLushort> indices;
};

// The frame's program, textures and arrays, and the state the game leaves set.
class MenuFrame {
public:
    bool Prepare(const menu_frame::Frame& frame) {
        frame_ = &frame;
        program_ = plain::BuildProgram(kVertexShader, kFragmentShader, {"inVert", "inUV0", "inCol"});
        if (!program_) return false;
        glUseProgram(program_);
        glUniformMatrix4fv(glGetUniformLocation(program_, "inPMVMat"), 1, GL_FALSE, menu_frame::kProjection);
        glUniform2fv(glGetUniformLocation(program_, "inUVScale"), 1, menu_frame::kUVScale);
        glUniform1i(glGetUniformLocation(program_, "inSampler0"), 0);
        uint32_t seed = 1;
        for (const menu_frame::Texture& t : menu_frame::kTextures) {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const int bytes = t.format == GL_RGBA ? 4 : 3;
            for (int level = 0; level < t.levels; ++level) {
                const int w = t.width >> level ? t.width >> level : 1, h = t.height >> level ? t.height >> level : 1;
                std::vector<GLubyte> texels(size_t(w) * h * bytes);
                for (GLubyte& b : texels) b = GLubyte((seed = seed * 1103515245u + 12345u) >> 16);
                glTexImage2D(GL_TEXTURE_2D, level, GLint(t.format), w, h, 0, t.format, GL_UNSIGNED_BYTE, texels.data());
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrapS);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrapT);
            textures_.push_back(name);
        }
        static const int kJoined[6] = {0, 1, 2, 3, 0, 2}, kSplit[6] = {0, 1, 2, 2, 1, 3};
        for (int d = 0; d < frame.drawCount; ++d) {
            const menu_frame::Draw& draw = frame.draws[d];
            DrawArrays a;
            for (int v = 0; v < draw.quads * 4; ++v) {
                const int32_t* vertex = menu_frame::kVertices + size_t(draw.firstVertex + v) * 4;
                a.positions.insert(a.positions.end(), {vertex[0], vertex[1], 32768});
                a.uvs.insert(a.uvs.end(), {GLshort(vertex[2]), GLshort(vertex[3])});
                a.colours.insert(a.colours.end(), {255, 255, 255, 255});
            }
            for (int q = 0; q < draw.quads; ++q)
                for (int corner : draw.split ? kSplit : kJoined) a.indices.push_back(GLushort(q * 4 + corner));
            arrays_.push_back(std::move(a));
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
        return true;
    }

    // The game's frame: the two clears, then the draws.
    void Draw() const {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        glViewport(0, 0, frame_->width, frame_->height);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(program_);
        glDepthMask(GL_FALSE);
        for (int d = 0; d < frame_->drawCount; ++d) {
            const menu_frame::Draw& draw = frame_->draws[d];
            const DrawArrays& a = arrays_[size_t(d)];
            if (draw.blend) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D, textures_[size_t(draw.texture)]);
            glVertexAttribPointer(0, 3, GL_FIXED, GL_FALSE, 0, a.positions.data());
            glVertexAttribPointer(1, 2, GL_SHORT, GL_FALSE, 0, a.uvs.data());
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, a.colours.data());
            glDrawElements(GL_TRIANGLES, GLsizei(a.indices.size()), GL_UNSIGNED_SHORT, a.indices.data());
        }
        glEnable(GL_DEPTH_TEST);
    }

private:
    const menu_frame::Frame* frame_ = nullptr;
    GLuint program_ = 0;
    std::vector<GLuint> textures_;
    std::vector<DrawArrays> arrays_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s width height seconds\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const menu_frame::Frame* frame = nullptr;
    for (const menu_frame::Frame& f : menu_frame::kFrames)
        if (f.width == width && f.height == height) frame = &f;
    if (!frame) {
        std::fprintf(stderr, "no traced frame of the menu at %d x %d\n", width, height);
        return 2;
    }
    plain::Window window;
    MenuFrame menu;
    if (!window.Open(width, height, 16) || !menu.Prepare(*frame)) return 1;
    constexpr long kFrameNs = 1000000000L / 60;
    timespec next{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    end = next;
    end.tv_sec += std::atoi(argv[3]);
    for (;;) {
        menu.Draw();
        if (!window.Swap()) return 1;
        next.tv_nsec += kFrameNs;
        if (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, ++next.tv_sec;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec)) break;
        // A frame late by more than an interval starts the count again from now.
        const long late = (now.tv_sec - next.tv_sec) * 1000000000L + (now.tv_nsec - next.tv_nsec);
        if (late > kFrameNs) next = now;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return 0;
}
