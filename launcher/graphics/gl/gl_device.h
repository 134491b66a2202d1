// The GL device (device 20): its start and stop with the EGL teardown, the k7qGL family,
// and the GL window that EGL renders into, a hidden child of the main window until
// eglInitialize shows it. Without a display the device does not start: GL is absent, its
// properties say so and the graphics entries of the system API answer 0.
#pragma once

#include <cstdint>

#include "api/k7q_gl.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/host/gl/gles_stubs.h"
#include "launcher/graphics/window/window_messages.h"

namespace k7q {

// System API.
int32_t k7qGLGetError();
const char* k7qGLGetErrorString();
int32_t k7qGLGetInt(int32_t property);
void* k7qGLGetNativeWindow();
inline constexpr auto* k7qGLUnavailable = &host::ReturnZero;

int GLDeviceStart();
void GLDeviceStop();
int32_t GLGetIntImpl(int32_t property);
bool GLIsAvailable();
bool GLInUse();
bool GLBackendIsAngle();

WindowHandle GLWindowGet();
int GLWindowCreate();
bool GLWindowTakeResized();
// Forgets the GL window (with the main window's reset, in tests).
void GLWindowForget();
int GLWindowSetFullscreen(const DisplayModeRecord* mode);
int GLSendSuspendResume(void* ignored);
// The application's suspend and resume (the device's pause) tell the game's GL callbacks
// when SysGlesSuspendWithApp asked for it; only on an app thread.
void GLAppSuspendNotify(bool resume);
intptr_t GLWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The statics that the EGL entries keep (zeroed at the first start and at each stop).
struct GLDeviceStatics {
    void* display;
    void* context;
    bool suspend;
    bool suspendWithApp;
    bool eglInitialised;
    WindowHandle previousShownChild;
    // eglSwapInterval's last accepted value, when the game asked (EGL's default is 1), and
    // when the next frame may be presented at that interval (steady microseconds).
    bool swapIntervalAsked;
    int32_t swapInterval;
    int64_t nextPresentUs;
};
GLDeviceStatics& GLStatics();

// The EGL X11 display the GL window lives on (the window system's own connection).
void* GLNativeDisplay();

}  // namespace k7q
