/*
 * Starts and stops the GL device, answers its properties and owns the window that EGL renders
 * into. That window is normally a child of the main window; in full screen a popup takes its place
 * as the current window while the child is kept aside. The window procedure runs on the UI thread
 * and passes a size change to the swap through the atomic resized flag, and the swap then refits
 * the surface. The EGL entries fill in the shared statics, and the stop reads them to learn what
 * is left to tear down.
 */
#include "launcher/graphics/gl/gl_device.h"

#include <atomic>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/threads.h"
#include "launcher/graphics/gl/gl_entries.h"
#include "launcher/graphics/gl/gles_library.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/window/window_system.h"

namespace k7q {
namespace {

constexpr char kGlWindowClass[] = "k7qGLWndClass";
constexpr uint32_t kStyleClipSiblings = 0x04000000, kStyleClipChildren = 0x02000000;
constexpr uint32_t kStylePopup = 0x80000000u;

GLDeviceStatics g_statics;

struct GLWindowState {
    std::atomic<WindowHandle> current{0};
    // The child window to return to, set only while a full-screen popup is the current window.
    WindowHandle savedChild = 0;
    std::atomic<bool> resized{false};  // set on the UI thread, taken by the swap
};
GLWindowState g_glWindow;

int32_t GLParamError() {
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_GL, K7Q_ERR_PARAM, 1);
    return -1;
}

void ActivationChanged(bool active) {
    // Losing activation either leaves full screen at once, when a foreground window exists, or
    // just sets the re-enter flag. The next activation takes that flag and toggles full screen.
    // During a pending switch, a deactivation is handled like an activation, so the switch does
    // not cancel itself.
    if (active || WindowFullscreenSwitchPending()) {
        if (WindowReenterFlagTake()) WindowToggleFullscreen();
        return;
    }
    if (WindowForegroundExists())
        WindowSetFullscreen(nullptr, true);
    else
        WindowReenterFlagSet();
}

// Moves and sizes the software surface's window.
void SurfaceWindowPlace(int32_t width, int32_t height) {
    if (WindowHandle surface = SurfaceWindowHandle()) {
        WindowMoveOnOS(surface, 0, 0);
        WindowResizeClientOnOS(surface, width, height);
    }
}

}  // namespace

GLDeviceStatics& GLStatics() { return g_statics; }

int32_t k7qGLGetError() { return ErrorTake(K7Q_DEVICE_GL); }
const char* k7qGLGetErrorString() { return ErrorGetText(K7Q_DEVICE_GL); }

int32_t k7qGLGetInt(int32_t property) {
    // With the device off, the two version properties answer 0 without an error, so a game can
    // probe for GL; other properties set the parameter error and return -1.
    if (SubsystemIsEnabled(kSubsystemGl))
        return property == K7Q_GL_SUSPEND_WITH_APP ? (g_statics.suspend ? 1 : 0) : GLGetIntImpl(property);
    if (property == K7Q_GL_ES_VERSION || property == K7Q_GL_EGL_VERSION) return 0;
    return GLParamError();
}

int32_t GLGetIntImpl(int32_t property) {
    switch (property) {
        case K7Q_GL_ES_VERSION: {
            int32_t version = ConfigGetK7qIntOr("SysGlesVersion", 2);
            // The setting counts 2, 3 and 31 as versions 2.0, 3.0 and 3.1; any other value, 1
            // included, answers 0x101.
            return version == 2 ? 0x200 : version == 3 ? 0x300 : version == 31 ? 0x310 : 0x101;
        }
        case K7Q_GL_EGL_VERSION: return 0x104;
        default: return GLParamError();
    }
}

// Without a display there is nothing to render to.
void* k7qGLGetNativeWindow() {
    if (!SubsystemIsEnabled(kSubsystemGl)) return nullptr;
    // Called for its side effect of creating the GL window; it also loads the library if needed
    // and records the display.
    if (!GLWindowGet()) eglGetDisplay(nullptr);
    WindowHandle window = GLWindowGet();
    return window ? reinterpret_cast<void*>(host::WindowSystemGet().NativeWindow(window)) : nullptr;
}

int GLDeviceStart() {
    if (!host::WindowSystemGet().HasDisplay()) return 1;
    StaticsZeroOnce(kStaticsGlDevice, &g_statics, sizeof g_statics);
    g_statics.suspend = true;
    if (ConfigGetK7qBoolOr("SysGlesSuspendWithApp", 0)) g_statics.suspendWithApp = true;
    GlesStubsInstall();
    return 0;
}

void GLDeviceStop() {
    GlesLoadAttemptsReset();
    host::GlesGuardBusyClear();
    if (void* display = g_statics.display) {
        // The context goes before its display is terminated. Both calls still use the statics,
        // eglTerminate for the child window to restore, so the statics are released last.
        if (g_statics.context) eglDestroyContext(display, g_statics.context);
        eglTerminate(display);
    }
    StaticsRelease(kStaticsGlDevice, &g_statics, sizeof g_statics);
}

bool GLIsAvailable() {
    return SubsystemIsEnabled(kSubsystemGl) && GLGetIntImpl(0) != 0 && GLGetIntImpl(1) != 0;
}

bool GLInUse() { return SubsystemIsEnabled(kSubsystemGl) && g_statics.eglInitialised; }
bool GLBackendIsAngle() { return GlesBackendKind() == 3; }
void* GLNativeDisplay() { return host::WindowSystemGet().NativeDisplay(); }

WindowHandle GLWindowGet() { return g_glWindow.current.load(); }

int GLWindowCreate() {
    // 1 means that no window was created, which includes the case that one exists already;
    // eglGetDisplay therefore checks first.
    if (GLWindowGet()) return 1;
    // A class left from an earlier window of this process serves again.
    WindowClassRegister(kGlWindowClass, GLWndProc);
    WindowHandle main = MainWindowHandle();
    int32_t width = 0, height = 0;
    if (!main || !WindowClientSize(main, &width, &height)) return 1;
    // The visible style is left out, so the window stays hidden until eglInitialize makes it the
    // shown child.
    WindowHandle window = WindowCreateOnOS(kGlWindowClass, "", kStyleChild | kStyleClipSiblings | kStyleClipChildren,
                                           0, 0, width, height, main);
    g_glWindow.current = window;
    return window ? 0 : 1;
}

// Reading and clearing in one step keeps a resize that the UI thread reports at the same moment
// for the next swap.
bool GLWindowTakeResized() { return g_glWindow.resized.exchange(false); }

void GLWindowForget() {
    g_glWindow.current = 0;
    g_glWindow.savedChild = 0;
    g_glWindow.resized = false;
}

intptr_t GLWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kMsgSize:
            // A full-screen popup stands in for the main window, whose children follow its
            // size: the software surface's window takes the popup's, so that the surface the
            // swap re-creates, and the picture drawn to it, are the window's size.
            if (g_glWindow.savedChild && window == g_glWindow.current) {
                int32_t width = 0, height = 0;
                if (WindowClientSize(window, &width, &height)) SurfaceWindowPlace(width, height);
            }
            g_glWindow.resized = true;
            break;
        case kMsgActivateApp: ActivationChanged(wParam != 0); break;
        // Close requests and keyboard, pointer and touch input are handled as the main window's
        // own, so they work the same while the GL window or the popup receives them. The handle
        // passed on is still this window's.
        case kMsgClose:
        case kMsgKeyDown:
        case kMsgKeyUp:
        case kMsgChar:
        case kMsgSysKeyDown:
        case kMsgSysKeyUp:
        case kMsgSysCommand:
        case kMsgMouseMove:
        case kMsgLButtonDown:
        case kMsgLButtonUp:
        case kMsgRButtonDown:
        case kMsgRButtonUp:
        case kMsgMButtonDown:
        case kMsgMButtonUp:
        case kMsgMouseWheel:
        case kMsgTouch:
        case kMsgMouseLeave: return MainWndProc(window, message, wParam, lParam);
        default: break;
    }
    return WindowDefaultProc(window, message, wParam, lParam);
}

int GLWindowSetFullscreen(const DisplayModeRecord* mode) {
    if (!AppThreadCurrent()) return 1;
    WindowHandle main = MainWindowHandle();
    if (mode) {
        WindowShowOnOS(main, false);
        g_glWindow.savedChild = GLWindowGet();
        // The popup is the window a player sees: it bears the main window's title.
        const std::string title = MainWindowTitle();
        g_glWindow.current = WindowCreateOnOS(kGlWindowClass, title.c_str(), kStylePopup | kStyleVisible, 0, 0,
                                            static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height), 0);
        MainWindowSetStandIn(g_glWindow.current);
        // Placed explicitly, because a size message that arrives while the popup is being created
        // does not yet match the current window and is skipped by GLWndProc's placing step.
        SurfaceWindowPlace(static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height));
        GLSendSuspendResume(nullptr);
        return 0;
    }
    WindowHandle popup = GLWindowGet();
    MainWindowSetStandIn(0);
    // The child becomes current again before the game is told and before the popup is destroyed,
    // so that callbacks asking for the GL window do not get the one about to go.
    g_glWindow.current = g_glWindow.savedChild;
    g_glWindow.savedChild = 0;
    GLSendSuspendResume(nullptr);
    WindowDestroyOnOS(popup);
    const bool fullscreenOnly = WindowFullscreenOnlyGet();
    if (!fullscreenOnly) WindowShowOnOS(main, true);
    int32_t width = 0, height = 0;
    if (WindowClientSize(main, &width, &height)) SurfaceWindowPlace(width, height);
    // The child may have kept its size and so had no size message; setting the flag makes the next
    // swap refit the surface anyway.
    g_glWindow.resized = true;
    if (fullscreenOnly) MainWindowPost(kMsgMinimize, 0, 0);
    return 0;
}

void GLAppSuspendNotify(bool resume) {
    if (!SubsystemIsEnabled(kSubsystemGl) || !g_statics.suspendWithApp || !AppThreadCurrent()) return;
    CallbackEvent event;
    CallbackEvent::Init(&event, K7Q_DEVICE_GL, resume ? K7Q_GL_RESUME : K7Q_GL_SUSPEND);
    CallbackEventDispatch(&event, nullptr);
}

int GLSendSuspendResume(void*) {
    // Does its work just for backend kind 3 and on an app thread, else answers 1. The suspend and
    // resume events follow each other at once, giving the game's callbacks a chance to react to
    // the changed window; before eglInitialize none are sent and the answer is still 0.
    if (!AppThreadCurrent() || GlesBackendKind() != 3) return 1;
    if (g_statics.eglInitialised) {
        CallbackEvent event;
        CallbackEvent::Init(&event, K7Q_DEVICE_GL, K7Q_GL_SUSPEND);
        CallbackEventDispatch(&event, nullptr);
        event.id = K7Q_GL_RESUME;
        CallbackEventDispatch(&event, nullptr);
    }
    return 0;
}

}  // namespace k7q
