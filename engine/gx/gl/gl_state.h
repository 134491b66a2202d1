// The GL layer's own state, shared by its files: the process-wide layer record, the globals
// that the entry points keep whether the cache is on or off, and the state record of the
// cache. Only the layer's .cpp files include this.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/gx/gl/gl_layer.h"

namespace zu::gl {

// Framebuffer settings bits.
constexpr uint32_t kAlphaInFrameBuffer = 1, kFinishOnFboBind = 2, kSurfRecreateOnResize = 4,
                   kSurfRecreateOnResume = 8;

struct VirtualScreen {
    int32_t surfaceWidth = 0, surfaceHeight = 0, surfaceRotation = 0;
    int32_t width = 0, height = 0, rotation = 0;
    int32_t insetX = 0, insetY = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
};

struct Listener {
    int32_t key;
    ZuGLContextCallback callback;
    void* userData;
};

// Buffer targets whose bindings the layer keeps, in this order.
constexpr int32_t kBufferTargetCount = 13;
int32_t BufferTargetIndex(GLenum target);  // -1 when not one of them
GLenum BufferTarget(int32_t index);

struct StateRecord;

struct LayerState {
    int32_t initCount = 0;
    bool ready = false;
    bool glDown = true;
    bool ownsEGL = false;
    bool suspendRegistered = false;
    bool resizeRegistered = false, unpauseRegistered = false, screenSizeRegistered = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    EGLint eglMajor = 0, eglMinor = 0;
    int32_t version = 0;
    bool es2 = false, es3 = false, es31 = false;
    bool extensionPack = false, angle = false;
    int32_t rendererQuirk = 0;
    uint32_t framebufferSettings = 0;
    int32_t settings[kZuGLSettingCount] = {};
    VirtualScreen screen;
    int32_t errorLatch = 1;
    Listener listeners[kZuGLListenerMax] = {};
    int32_t listenerCount = 0;
    GLuint blitProgram = 0;
    bool blitCacheShaders = false;

    // Kept by the entry points, cache on or off.
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLuint framebuffer = 0, renderbuffer = 0;
    bool fboBound = false;
    GLuint defaultFramebuffer = 0;  // GL's name of the window's framebuffer
    GLenum matrixMode = GL_MODELVIEW;
    GLint viewport[4] = {}, scissor[4] = {};
    GLuint buffers[kBufferTargetCount] = {};
    int32_t activeUnit = 0;
    int32_t unpackAlignment = 4;

    StateRecord* record = nullptr;
    bool cacheOn = false;
};
LayerState& Layer();
// The record the caching entries compare with; none while the cache is off.
inline StateRecord* Cached() { return Layer().cacheOn ? Layer().record : nullptr; }
// Forgets everything (tests start each case from a fresh layer).
void LayerReset();

// Caching rule over integer slots: false when the cache is on and all values equal their
// slots (the call is dropped); otherwise the values are stored (cache on) and true.
bool Store(std::initializer_list<int32_t*> slots, std::initializer_list<int32_t> values);

// A tagged value: tag 0 unset, 1 set by an integer or fixed variant, 2 by a float variant.
struct Tagged {
    int32_t tag = 0;
    union {
        int32_t i[4];
        float f[4];
    } v = {};
};
bool StoreTagged(Tagged& slot, int32_t count, const int32_t* values);
bool StoreTagged(Tagged& slot, int32_t count, const float* values);
constexpr int32_t kTagFixed = 1, kTagFloat = 2;
inline void SetTaggedFloat(Tagged& t, std::initializer_list<float> values) {
    t.tag = kTagFloat;
    int32_t n = 0;
    for (float f : values) t.v.f[n++] = f;
}

// True when the screen shows bars that the scissor must keep clear.
bool Letterboxed();
// Clips a mapped box to the inset rectangle.
void ClipToInsets(GLint* box);

}  // namespace zu::gl
