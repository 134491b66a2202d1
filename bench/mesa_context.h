// A surfaceless Mesa EGL context of the benchmark's own, made current, with Mesa's EGL and
// GL ES entries put into the module's table for the GL layer to adopt.
#pragma once

#include <dlfcn.h>

#include <cstdlib>

#include "engine/core/api.h"
#include "engine/gx/gl/gl_headers.h"

namespace bench {

// The GL ES library (libGLESv2.so.2 or libGLESv1_CM.so.1) with its renderable bit and client
// version; k7qGLGetInt answers version through getInt. False where Mesa cannot give one.
inline bool StartMesaContext(const char* library, EGLint renderable, EGLint clientVersion, EGLint width,
                             EGLint height, int32_t (*getInt)(int32_t)) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    void* gles = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    if (!egl || !gles) return false;
#define K7Q_GLES_ENTRY(name, mask, binding)                                                   \
    if (void* f = dlsym(#name[0] == 'e' ? egl : gles, #name))                                 \
        zu::g_api[zu::kApi_##name].function = reinterpret_cast<void (*)()>(f);
#include "launcher/host/gl/gles_entries.def"
    zu::g_api[zu::kApi_k7qGLGetInt].function = reinterpret_cast<void (*)()>(getInt);
    auto proc = reinterpret_cast<decltype(&eglGetProcAddress)>(dlsym(egl, "eglGetProcAddress"));
    auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(proc("eglGetPlatformDisplayEXT"));
    if (!platformDisplay) return false;
    EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    auto fn = [&](const char* name) { return dlsym(egl, name); };
    auto initialize = reinterpret_cast<decltype(&eglInitialize)>(fn("eglInitialize"));
    auto bindApi = reinterpret_cast<decltype(&eglBindAPI)>(fn("eglBindAPI"));
    auto choose = reinterpret_cast<decltype(&eglChooseConfig)>(fn("eglChooseConfig"));
    auto pbuffer = reinterpret_cast<decltype(&eglCreatePbufferSurface)>(fn("eglCreatePbufferSurface"));
    auto context = reinterpret_cast<decltype(&eglCreateContext)>(fn("eglCreateContext"));
    auto makeCurrent = reinterpret_cast<decltype(&eglMakeCurrent)>(fn("eglMakeCurrent"));
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor) || !bindApi(EGL_OPENGL_ES_API)) return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                 EGL_DEPTH_SIZE,   16,              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!choose(display, attributes, &config, 1, &count) || count < 1) return false;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = pbuffer(display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    EGLContext ctx = context(display, config, EGL_NO_CONTEXT, version);
    return surface != EGL_NO_SURFACE && ctx != EGL_NO_CONTEXT && makeCurrent(display, surface, surface, ctx);
}

}  // namespace bench
