/*
 * Wraps the library's EGL calls and records display, context and swap interval in GLStatics, which
 * the device's stop relies on for its teardown. eglGetDisplay creates the GL window, eglInitialize
 * makes it the main window's shown child, and eglTerminate puts the former child back and frees
 * the trampolines. eglSwapBuffers deals with a pending full-screen switch or a resize instead of
 * presenting; otherwise it yields until the next frame time, swaps and plans the following frame.
 */
#include "launcher/graphics/gl/gl_entries.h"

#include <cstdlib>

#include "launcher/core/device/device_api.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/fibres/thunks.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/gl/gl_surface_blit.h"
#include "launcher/graphics/gl/gles_library.h"
#include "launcher/graphics/present_pacing.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"

namespace k7q {
namespace {

// The function type is built from the arguments as passed, so callers must pass exactly the types
// of the library entry; nothing checks the match.
template <typename R, typename... A>
R Library(void (*stub)(), A... arguments) {
    return reinterpret_cast<R (*)(A...)>(stub)(arguments...);
}

struct TrampolineNode {
    const void* address;
    void* trampoline;
    TrampolineNode* next;
};
// Changed only by eglGetProcAddress and eglTerminate, on the thread that calls GL.
TrampolineNode* g_trampolines = nullptr;

int32_t SwapIntervalInForce() {
    const GLDeviceStatics& s = GLStatics();
    return s.swapIntervalAsked ? s.swapInterval : 1;
}

}  // namespace

void* GlesTrampolineGet(const void* address) {
    if (!address) return nullptr;
    for (TrampolineNode* n = g_trampolines; n; n = n->next)
        if (n->address == address) return n->trampoline;
    // The node is allocated before the trampoline and linked last, so a failure of either leaves
    // the list unchanged and nothing allocated.
    auto* node = static_cast<TrampolineNode*>(std::malloc(sizeof(TrampolineNode)));
    if (!node) return nullptr;
    node->trampoline = host::GlesTrampolineMake(address);
    if (!node->trampoline) {
        std::free(node);
        return nullptr;
    }
    node->address = address;
    node->next = g_trampolines;
    g_trampolines = node;
    return node->trampoline;
}

void GlesTrampolinesFree() {
    while (TrampolineNode* n = g_trampolines) {
        g_trampolines = n->next;
        host::GlesTrampolineFree(n->trampoline);
        std::free(n);
    }
}

int32_t GlesTrampolineCount() {
    int32_t count = 0;
    for (TrampolineNode* n = g_trampolines; n; n = n->next) ++count;
    return count;
}

void* eglGetDisplay(void* displayId) {
    // A failed load shows at the library call below, which loads again.
    if (GlesLoadAttempts() == 0) GlesLazyLoad();
    if (!GLWindowGet() && GLWindowCreate() != 0) return nullptr;
    // Only the default display is served; a non-null id gets null, although the GL window exists
    // by then.
    if (displayId) return nullptr;
    void* display = Library<void*>(k7qGlesStub_eglGetDisplay, GLNativeDisplay());
    GLStatics().display = display;
    return display;
}

uint32_t eglInitialize(void* display, int32_t* major, int32_t* minor) {
    GLStatics().eglInitialised = true;
    // The child shown until now is kept in the statics for eglTerminate to put back.
    MainWindowSetShownChild(GLWindowGet(), &GLStatics().previousShownChild);
    return Library<uint32_t>(k7qGlesStub_eglInitialize, display, major, minor);
}

void* eglCreateContext(void* display, void* config, void* shareContext, const int32_t* attributes) {
    void* context = Library<void*>(k7qGlesStub_eglCreateContext, display, config, shareContext, attributes);
    GLStatics().context = context;
    return context;
}

uint32_t eglDestroyContext(void* display, void* context) {
    // Forgotten here so that GLDeviceStop does not destroy the same context again.
    if (context == GLStatics().context) GLStatics().context = nullptr;
    return Library<uint32_t>(k7qGlesStub_eglDestroyContext, display, context);
}

uint32_t eglSwapBuffers(void* display, void* surface) {
    GlSurfaceBlit::Instance().Draw();
    if (WindowFullscreenSwitchPending()) {
        if (WindowFullscreenComplete() == 1) return 0;
        if (WindowReenterFlagTake()) WindowToggleFullscreen();
        return 1;
    }
    if (GLWindowTakeResized()) {
        // The surface is fitted to the new window size on the UI thread. This frame is not
        // presented, yet the game is told that the swap succeeded.
        OnUiThread([] { return SurfaceResizeToWindow() ? 1 : 0; });
        return 1;
    }
    // The wait is a yield, so the devices run and input ends it early.
    GLDeviceStatics& s = GLStatics();
    k7qDeviceYield(PresentWaitMs(s.nextPresentUs, SwapIntervalInForce(), SteadyUs()));
    const uint32_t swapped = Library<uint32_t>(k7qGlesStub_eglSwapBuffers, display, surface) != 0 ? 1 : 0;
    s.nextPresentUs = NextPresentUs(s.nextPresentUs, SwapIntervalInForce(), SteadyUs());
    return swapped;
}

uint32_t eglSwapInterval(void* display, int32_t interval) {
    const uint32_t accepted = Library<uint32_t>(k7qGlesStub_eglSwapInterval, display, interval);
    if (accepted) {
        GLDeviceStatics& s = GLStatics();
        s.swapIntervalAsked = true;
        s.swapInterval = interval < 0 ? 0 : interval;
        // Zero drops the frame time planned for the old interval.
        s.nextPresentUs = 0;
    }
    return accepted;
}

uint32_t eglTerminate(void* display) {
    GlSurfaceBlit::Instance().Release();
    GLStatics().eglInitialised = false;
    // From here on, pointers obtained from eglGetProcAddress must not be called: their trampolines
    // are gone.
    GlesTrampolinesFree();
    GLStatics().display = nullptr;
    uint32_t result = Library<uint32_t>(k7qGlesStub_eglTerminate, display);
    MainWindowSetShownChild(GLStatics().previousShownChild, nullptr);
    return result;
}

void* eglGetProcAddress(const char* name) {
    void* address = Library<void*>(k7qGlesStub_eglGetProcAddress, name);
    // A null address gives a null trampoline, so a name the library does not resolve answers null.
    void* trampoline = GlesTrampolineGet(address);
    if (!trampoline) return nullptr;
    return StackSwitchEnabled() ? DynamicThunkGet(trampoline, 8, false) : trampoline;
}

}  // namespace k7q
