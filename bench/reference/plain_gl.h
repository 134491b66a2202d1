// What a plain program does to show one picture, written straight against Debian's libraries:
// an X11 window with an EGL GL ES 2 context, a JPEG decoded by libjpeg-turbo into a texture
// (linear filtering, no mip levels), and one full-screen textured quad, presented by the swap.
// The window can also be asked for a depth buffer, and a program built from two shaders.
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>
#include <jpeglib.h>

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

namespace plain {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// libjpeg's own error handling (it exits on a broken file), as a plain program has it.
inline bool DecodeJpeg(const char* path, Picture* out) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    out->rgb.resize(size_t(out->width) * out->height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->rgb.data() + size_t(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

// A program of the two shaders, its attributes bound to 0, 1, ... in the order given; 0 when it
// does not link.
inline GLuint BuildProgram(const char* vertex, const char* fragment, std::initializer_list<const char*> attributes) {
    const GLuint program = glCreateProgram();
    for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    GLuint index = 0;
    for (const char* name : attributes) glBindAttribLocation(program, index++, name);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

class Window {
public:
    ~Window() { Close(); }

    // depthBits 0: the first configuration with 8-bit red, green and blue; else the one with
    // exactly those, no alpha, a depth buffer of depthBits, no stencil and no multisampling.
    bool Open(int width, int height, int depthBits = 0) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return false;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, unsigned(width), unsigned(height),
                                      0, 0, 0);
        XMapWindow(display_, window_);
        egl_ = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display_));
        if (egl_ == EGL_NO_DISPLAY || !eglInitialize(egl_, nullptr, nullptr)) return false;
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, depthBits,
                                     EGL_NONE};
        EGLConfig configs[64], config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(egl_, attributes, configs, 64, &count) || count < 1) return false;
        for (EGLint i = 0; i < count && !config; ++i)
            if (depthBits == 0 || Exactly(configs[i], depthBits)) config = configs[i];
        if (!config) return false;
        surface_ = eglCreateWindowSurface(egl_, config, window_, nullptr);
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(egl_, config, EGL_NO_CONTEXT, version);
        if (surface_ == EGL_NO_SURFACE || context_ == EGL_NO_CONTEXT || !eglMakeCurrent(egl_, surface_, surface_, context_))
            return false;
        glViewport(0, 0, width, height);
        if (depthBits) return true;
        program_ = BuildProgram(kQuadVertex, kQuadFragment, {"p"});
        return program_ != 0;
    }

    void Upload(const Picture& picture) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, picture.width, picture.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     picture.rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // The quad over the whole window, then the swap.
    bool Present() {
        static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glUseProgram(program_);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        return Swap();
    }

    bool Swap() { return eglSwapBuffers(egl_, surface_) == EGL_TRUE; }

    void Close() {
        if (egl_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(egl_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(egl_, context_);
            if (surface_ != EGL_NO_SURFACE) eglDestroySurface(egl_, surface_);
            eglTerminate(egl_);
            egl_ = EGL_NO_DISPLAY;
        }
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

private:
    static constexpr const char* kQuadVertex =
        "attribute vec2 p; varying vec2 t;\n"
        "void main() { t = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }\n";
    static constexpr const char* kQuadFragment =
        "precision mediump float; varying vec2 t; uniform sampler2D s;\n"
        "void main() { gl_FragColor = texture2D(s, t); }\n";

    bool Exactly(EGLConfig config, int depthBits) const {
        const std::pair<EGLint, EGLint> wanted[] = {{EGL_RED_SIZE, 8},   {EGL_GREEN_SIZE, 8},
                                                   {EGL_BLUE_SIZE, 8},  {EGL_ALPHA_SIZE, 0},
                                                   {EGL_DEPTH_SIZE, depthBits}, {EGL_STENCIL_SIZE, 0},
                                                   {EGL_SAMPLES, 0}};
        for (auto [attribute, value] : wanted) {
            EGLint got = -1;
            if (!eglGetConfigAttrib(egl_, config, attribute, &got) || got != value) return false;
        }
        return true;
    }

    Display* display_ = nullptr;
    ::Window window_ = 0;
    EGLDisplay egl_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint program_ = 0, texture_ = 0;
};

}  // namespace plain
