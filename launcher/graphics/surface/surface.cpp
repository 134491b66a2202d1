/*
 * Keeps the software surface that the application draws into and brings it to the window.
 * SurfaceStart creates a child window, allocates the pixels in SurfaceResizeToWindow and makes a
 * presentation buffer in the window system's format. Drawing marks a dirty rectangle through
 * k7qSurfaceInvalidate; k7qSurfaceShow waits for the refresh, converts that part into the buffer,
 * presents it on the UI thread and resets the rectangle. A size message only raises a flag, and
 * the next show then rebuilds pixels and buffer instead of presenting.
 */
#include "launcher/graphics/surface/surface.h"

#include <strings.h>

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "api/k7q_errors.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/display_metrics.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/graphics/present_pacing.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"

namespace k7q {
namespace {

constexpr char kClassName[] = "k7qSurfaceWndClass";
constexpr uint32_t kSurfaceWindowStyle = 0x46000000;  // child, clipping siblings and children

// Zeroed on the first start in the process only.
struct SurfaceStatics {
    // Has the same pixels as device after SurfaceResizeToWindow, so it must not be freed on its
    // own.
    SurfaceDescriptor app;
    // The descriptor through which the pixels are freed and allocated.
    SurfaceDescriptor device;
    // 0 or 4, as k7qSurfaceSetup accepts; 4 leaves the turning out of the blit.
    int32_t blitDirection;
    int32_t deviceRotation;
    // Derived in SetBlitRotation from the two fields above, in quarter turns.
    int32_t blitRotation;
    int32_t left, top, right, bottom;  // dirty rectangle; left -1: none
    int32_t fixedOrientation;
};
SurfaceStatics g_s;

// The window and its presentation buffer belong to the UI thread; the app thread reads them
// while it waits for a call there.
WindowHandle g_window = 0;
// Without pixels there is nothing to present to, and k7qSurfaceShow skips the conversion.
host::PresentBuffer g_back{};
uint32_t g_backType = 0;
// Set by the window procedure and taken by k7qSurfaceShow, which run on different threads, hence
// atomic.
std::atomic<bool> g_resized{false};
// When the next frame may be presented at the display's refresh (steady microseconds; the app
// thread's): nothing else paces the software surface.
int64_t g_nextPresentUs = 0;

// The position in the list is the orientation's value, 0 to 4.
constexpr const char* kOrientationNames[] = {"Free", "Portrait", "Landscape", "FixedPortrait", "FixedLandscape"};

// Pixel formats of the window system's buffers; the last matching row wins.
struct FormatRow {
    uint32_t bits, red, green, blue, type;
};
constexpr FormatRow kFormats[] = {
    {16, 0x7C00, 0x3E0, 0x1F, 0x423},      {16, 0x1F, 0x3E0, 0x7C00, 0x823},
    {16, 0xF800, 0x7E0, 0x1F, 0x422},      {16, 0x1F, 0x7E0, 0xF800, 0x822},
    {24, 0xFF0000, 0xFF00, 0xFF, 0x435},   {24, 0xFF, 0xFF00, 0xFF0000, 0x835},
    {32, 0xFF0000, 0xFF00, 0xFF, 0x445},   {32, 0xFF, 0xFF00, 0xFF0000, 0x845},
};

// 0 when no row has the same depth and masks; PresentSetUp then gives the buffer back and fails.
uint32_t FormatOf(const host::PresentBuffer& b) {
    uint32_t type = 0;
    for (const FormatRow& row : kFormats)
        if (row.bits == b.bitsPerPixel && row.red == b.redMask && row.green == b.greenMask && row.blue == b.blueMask)
            type = row.type;
    return type;
}

void ParamError() {
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_SURFACE, K7Q_SURFACE_ERR_PARAM, 1);
}

void SetBlitRotation() {
    // The sum wraps at four quarter turns. It must be stored before the next line, since
    // DeviceDisplayRotation reads it.
    g_s.blitRotation = g_s.blitDirection == 4 ? 0 : (g_s.deviceRotation + g_s.blitDirection) & 3;
    DeviceSetSurfaceRotation(DeviceDisplayRotation());
}

// The limit itself is allowed, because right and bottom are exclusive edges.
int32_t Clamp(int32_t v, int32_t limit) { return v < 0 ? 0 : v > limit ? limit : v; }

// On the UI thread.
void PresentRelease() {
    // Resetting the buffer afterwards makes a second call do nothing.
    if (g_back.pixels) host::WindowSystemGet().BufferRelease(&g_back);
    g_back = {};
    g_backType = 0;
}

// On the UI thread: a buffer of the window's client size in the window system's format.
int PresentSetUp() {
    int32_t w = 0, h = 0;
    if (!WindowClientSize(g_window, &w, &h)) return 1;
    // Built in a local and stored only when its format is known, so a failure leaves g_back as it
    // was. An old buffer is not released here; that is the caller's part.
    host::PresentBuffer back{};
    host::WindowSystem& windows = host::WindowSystemGet();
    if (!windows.BufferCreate(g_window, static_cast<uint32_t>(w), static_cast<uint32_t>(h), &back)) return 1;
    uint32_t type = FormatOf(back);
    if (!type) {
        windows.BufferRelease(&back);
        return 1;
    }
    g_back = back;
    g_backType = type;
    return 0;
}

// The old buffer is released before the set-up, which would overwrite g_back without giving it
// back. If the set-up fails, g_back stays empty.
int PresentReset() {
    SurfaceResizeToWindow();
    PresentRelease();
    return PresentSetUp();
}

// The child window is created over the main window's client area, so input, close and system
// commands that arrive here are passed to the main window's procedure.
intptr_t SurfaceWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kMsgSize:
            // The pixels are not replaced here, as the app thread may be drawing into them;
            // k7qSurfaceShow does it between two frames.
            g_resized = true;
            break;
        case kMsgKeyDown: case kMsgKeyUp: case kMsgChar: case kMsgSysKeyDown: case kMsgSysKeyUp:
        case kMsgMouseMove: case kMsgLButtonDown: case kMsgLButtonUp: case kMsgRButtonDown:
        case kMsgRButtonUp: case kMsgMButtonDown: case kMsgMButtonUp: case kMsgMouseWheel:
        case kMsgTouch: case kMsgMouseLeave: case kMsgClose: case kMsgSysCommand:
            return MainWndProc(window, message, wParam, lParam);
        default:
            break;
    }
    return WindowDefaultProc(window, message, wParam, lParam);
}

// The class is unregistered after its window is gone. The answer is that of the window's
// destruction alone.
bool DestroyWindow() {
    const bool destroyed = WindowDestroyOnOS(g_window);
    g_window = 0;
    WindowClassUnregister(kClassName);
    return destroyed;
}

K7qSurfaceDescriptor ToApi(const SurfaceDescriptor& d) { return {d.width, d.height, d.pitch, d.type, d.pixels}; }

// Lends the surface's pixels to the debug output. They hold until the next SurfaceResizeToWindow,
// and the answer is false before the first.
bool DebugSurfaceOf(DebugSurface* out) {
    if (!g_s.app.pixels) return false;
    *out = {};
    out->pixels = g_s.app.pixels;
    out->width = static_cast<int32_t>(g_s.app.width);
    out->height = static_cast<int32_t>(g_s.app.height);
    out->pitch = g_s.app.pitch;
    out->wide = PixelTypeBits(g_s.app.type) == 32;
    return true;
}

}  // namespace

int32_t k7qSurfaceGetError() { return ErrorTake(K7Q_DEVICE_SURFACE); }
const char* k7qSurfaceGetErrorString() { return ErrorGetText(K7Q_DEVICE_SURFACE); }

// Grows the dirty rectangle to the smallest one around all areas marked since the last show.
// Marking 20 x 20 at (10, 10) and 10 x 10 at (100, 50) gives 10, 10 to 110, 60.
void k7qSurfaceInvalidate(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (g_s.left == -1) {
        g_s.left = x;
        g_s.top = y;
        g_s.right = x + width;
        g_s.bottom = y + height;
    } else {
        g_s.left = std::min(g_s.left, x);
        g_s.top = std::min(g_s.top, y);
        g_s.right = std::max(g_s.right, x + width);
        g_s.bottom = std::max(g_s.bottom, y + height);
    }
    const int32_t w = static_cast<int32_t>(g_s.app.width), h = static_cast<int32_t>(g_s.app.height);
    // The clamp also keeps left from becoming -1 through a negative x, which would read as no
    // dirty rectangle.
    g_s.left = Clamp(g_s.left, w);
    g_s.right = Clamp(g_s.right, w);
    g_s.top = Clamp(g_s.top, h);
    g_s.bottom = Clamp(g_s.bottom, h);
    // A negative width or height gives edges in the wrong order: x 50 with width -20 becomes 30 to
    // 50.
    if (g_s.right < g_s.left) std::swap(g_s.left, g_s.right);
    if (g_s.bottom < g_s.top) std::swap(g_s.top, g_s.bottom);
}

// Null until the surface has been sized. The pointer goes stale when the surface is resized, which
// k7qSurfaceShow may do, so it should be fetched again after a show.
void* k7qSurfacePtr() { return g_s.app.pixels; }

int k7qSurfaceSetDisplayID(int32_t id) {
    if (id == 0) return 0;
    ErrorSetDetail("Invalid display ID %d", id);
    ErrorSet(K7Q_DEVICE_SURFACE, K7Q_SURFACE_ERR_PARAM, 1);
    return 1;
}

int32_t k7qSurfaceGetInt(int32_t property) {
    const SurfaceDescriptor &a = g_s.app, &d = g_s.device;
    switch (property) {
        case K7Q_SURFACE_WIDTH: return static_cast<int32_t>(a.width);
        case K7Q_SURFACE_HEIGHT: return static_cast<int32_t>(a.height);
        case K7Q_SURFACE_PITCH: return a.pitch;
        case K7Q_SURFACE_PIXEL_TYPE: return static_cast<int32_t>(a.type);
        case K7Q_SURFACE_DEVICE_WIDTH: return static_cast<int32_t>(d.width);
        case K7Q_SURFACE_DEVICE_HEIGHT: return static_cast<int32_t>(d.height);
        case K7Q_SURFACE_DEVICE_PIXEL_TYPE: return static_cast<int32_t>(d.type);
        case K7Q_SURFACE_DEVICE_PITCH: return d.pitch;
        case K7Q_SURFACE_BLIT_DIRECTION: return g_s.blitDirection;
        case K7Q_SURFACE_RESERVED_9: return 0;
        case K7Q_SURFACE_RESERVED_10: return 1;
        case K7Q_SURFACE_DEVICE_ROTATION: return g_s.deviceRotation;
        case K7Q_SURFACE_DEVICE_WIDTH_CLASS: return SurfaceSizeRoundUp(static_cast<int32_t>(d.width));
        case K7Q_SURFACE_DEVICE_HEIGHT_CLASS: return SurfaceSizeRoundUp(static_cast<int32_t>(d.height));
        case K7Q_SURFACE_FIXED_ORIENTATION: return g_s.fixedOrientation;
        case K7Q_SURFACE_RESERVED_15: return 0;
        default: ParamError(); return -1;
    }
}

// Answers 1 on failure. That includes a valid orientation when full screen is not configured,
// since DisplayAutoRotationSet does not store it then.
int k7qSurfaceSetInt(int32_t property, int32_t value) {
    if (property != K7Q_SURFACE_FIXED_ORIENTATION) {
        ParamError();
        return 1;
    }
    if (value < 0 || value > 4) return 1;
    return DisplayAutoRotationSet(value) ? 0 : 1;
}

uint32_t k7qSurfaceConvertRGB(uint32_t r, uint32_t g, uint32_t b) { return PixelPack(g_s.app.type, r, g, b); }

// Accepts direction 0 or 4 and a second value of 0, and changes nothing otherwise.
int k7qSurfaceSetup(uint32_t, int32_t second, int32_t, int32_t direction) {
    if ((direction != 0 && direction != 4) || second != 0) return 1;
    g_s.blitDirection = direction;
    SetBlitRotation();
    return 0;
}

int k7qSurfaceShow() {
    // The wait is a yield, so the devices run and input ends it early.
    k7qDeviceYield(PresentWaitMs(g_nextPresentUs, 1, SteadyUs()));
    // Reads and clears the flag in one step, so a size message that comes in during the rebuild is
    // kept for the next show. The frame just drawn is dropped with its pixels.
    if (g_resized.exchange(false)) {
        OnUiThread(PresentReset);
    } else {
        K7qSurfaceBlitInfo info{ToApi(g_s.app), ToApi(g_s.device), 0, 0, static_cast<int32_t>(g_s.device.width),
                                static_cast<int32_t>(g_s.device.height), 0};
        CallbackEvent event;
        CallbackEvent::Init(&event, K7Q_DEVICE_SURFACE, K7Q_SURFACE_CALLBACK_BLIT);
        event.data = &info;
        event.dataSize = sizeof(info);
        // Dispatched before the conversion below. The event points to info on this stack frame, so
        // the data ends with this call.
        CallbackEventDispatch(&event, nullptr);
        if (g_back.pixels && g_s.device.pixels) {
            SurfaceDescriptor back{g_back.width, g_back.height, g_back.pitch, g_backType, g_back.pixels};
            if (g_s.left == -1) {
                // Without a dirty rectangle the whole surface is converted, so an application that
                // never invalidates still sees its frames.
                SurfaceConvert(g_s.device, back, 0);
            } else {
                int32_t x = g_s.left, y = g_s.top, w = g_s.right - g_s.left, h = g_s.bottom - g_s.top;
                // The rectangle is in application coordinates while the copy reads the device
                // surface, so it is turned the way the blit turns the pixels.
                RectRotate(g_s.blitRotation, static_cast<int32_t>(g_s.app.width), static_cast<int32_t>(g_s.app.height),
                           &x, &y, &w, &h);
                // The rotation is 0 because the device surface is already turned. If the buffer
                // has another size, the rectangle is scaled to it.
                SurfaceConvertRect(g_s.device, back, 0, x, y, w, h);
            }
            // The buffer is checked again on the thread that owns it, at the moment of presenting.
            OnUiThread([] { return g_back.pixels && host::WindowSystemGet().BufferPresent(g_window, g_back); });
        }
    }
    // The clock is read again, so the time spent converting and presenting counts towards the next
    // interval.
    g_nextPresentUs = NextPresentUs(g_nextPresentUs, 1, SteadyUs());
    k7qDeviceYield(0);
    g_s.left = g_s.top = g_s.right = g_s.bottom = -1;
    return 0;
}

int k7qEdkSurfaceSetSize(int32_t ignored, int32_t width, int32_t height, int32_t keepRotation) {
    return SurfaceSetSize(ignored, width, height, keepRotation);
}

// Answers 0 only when a pending full-screen switch reports 1 as its completion. While a switch is
// pending the resize argument has no effect.
int k7qEdkSurfaceCheckRotation(int resize) {
    if (WindowFullscreenSwitchPending()) {
        if (WindowFullscreenComplete() == 1) return 0;
        if (WindowReenterFlagTake()) WindowToggleFullscreen();
        return 1;
    }
    if (resize) OnUiThread(SurfaceResizeToWindow);
    return 1;
}

int k7qEdkSurfaceSupportsFullscreen(void* window, int32_t second) { return WindowFullscreenOverrideSet(window, second); }

// The native window (none without a display) is what extensions can use.
void* k7qEdkGetHwnd() {
    WindowHandle main = MainWindowHandle();
    return main ? reinterpret_cast<void*>(host::WindowSystemGet().NativeWindow(main)) : nullptr;
}

void* k7qEdkGetHinstance() { return LauncherInstanceGet(); }

int SurfaceStart() {
    // Zeroed once per process, so a later start finds the blit direction and orientation of the
    // earlier run.
    StaticsZeroOnce(kStaticsSurface, &g_s, sizeof(g_s));
    char text[kConfigValueBufferSize] = "";
    // A missing setting means orientation 0. The answer is ignored, since refusing to store it is
    // normal without full screen.
    DisplayAutoRotationSet(ConfigGetK7qString("DispFixRot", text) == 0 ? DisplayOrientationParse(text) : 0);
    if (MainWindowInit() != 0) return 1;
    // A start while the window exists fails before the class would be registered again.
    if (g_window || !WindowClassRegister(kClassName, SurfaceWndProc)) return 1;
    WindowHandle main = MainWindowHandle();
    int32_t w = 0, h = 0;
    WindowClientSize(main, &w, &h);
    g_window = WindowCreateOnOS(kClassName, "k7qSurfaceWnd", kSurfaceWindowStyle, 0, 0, w, h, main);
    if (!g_window) {
        WindowClassUnregister(kClassName);
        return 1;
    }
    WindowHandle previous = 0;
    MainWindowSetShownChild(g_window, &previous);
    if (previous && previous != g_window) return 1;
    OnUiThread(SurfaceResizeToWindow);
    if (OnUiThread(PresentSetUp) != 0) {
        // Undoes the buffer first and then the window and its class, the reverse of their
        // creation.
        OnUiThread([] {
            PresentRelease();
            return 0;
        });
        DestroyWindow();
        return 1;
    }
    g_s.left = g_s.top = g_s.right = g_s.bottom = -1;
    // 0 makes PresentWaitMs answer 0, so the first frame is shown without a wait.
    g_nextPresentUs = 0;
    // One step per 320 pixels of width and at least 1: 1280 gives 4, 200 gives 1.
    int32_t scale = static_cast<int32_t>(g_s.app.width) / 320;
    k7qDebugSetInt(K7Q_DEBUG_FONT_SCALE, scale < 1 ? 1 : scale);
    DebugSetSurfaceProvider(DebugSurfaceOf);
    return 0;
}

// 1 when there was no window, else the window destruction's answer (1 destroyed).
int SurfaceStop() {
    if (!g_window) return 1;
    // The buffer was made for this window, so it is released before the window is destroyed. The
    // surface's pixels remain until a later SurfaceResizeToWindow replaces them.
    OnUiThread([] {
        PresentRelease();
        return 0;
    });
    return DestroyWindow() ? 1 : 0;
}

void SurfaceStopDevice() { SurfaceStop(); }

void SurfaceFill(uint8_t byte) {
    if (!g_s.app.pixels) return;
    auto* row = static_cast<uint8_t*>(g_s.app.pixels);
    // Only the visible part of a row is filled, so padding up to the pitch stays untouched.
    const size_t bytes = static_cast<size_t>(g_s.app.width) * PixelTypeBits(g_s.app.type) / 8;
    for (uint32_t y = 0; y < g_s.app.height; ++y, row += g_s.app.pitch) std::memset(row, byte, bytes);
}

// Called through the UI thread. Without a window or a client size the present surface stays as it
// is. Otherwise the old pixels are freed and their content is lost.
bool SurfaceResizeToWindow() {
    int32_t w = 0, h = 0;
    if (!g_window || !WindowClientSize(g_window, &w, &h)) return true;
    SurfaceDescriptor& d = g_s.device;
    if (d.pixels) LoaderHeapFree(d.pixels);
    // Two bytes per pixel without padding: 1280 x 720 has a pitch of 2560 and takes 1843200 bytes.
    d = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 2 * w, kPixelRgb565x2, nullptr};
    d.pixels = LoaderHeapAlloc(static_cast<size_t>(d.pitch) * static_cast<size_t>(h));
    g_s.deviceRotation = 0;
    g_s.blitRotation = 0;
    DeviceSetSurfaceRotation(0);
    // Copied after the allocation, so that both descriptors share the new pixels.
    g_s.app = d;
    K7qSurfaceSizeInfo info{0, {0, 0, 0}, w, h, 0, d.pitch};
    CallbackEnqueueData(K7Q_DEVICE_SURFACE, K7Q_SURFACE_CALLBACK_SIZE, &info, sizeof(info), 0, false, nullptr, nullptr);
    return true;
}

WindowHandle SurfaceWindowHandle() { return g_window; }

// Resizes the main window only; the pixels follow when SurfaceResizeToWindow next runs. In full
// screen, or without a main window, it answers 1, though the blit rotation has been updated by
// then.
int SurfaceSetSize(int32_t, int32_t width, int32_t height, int32_t keepRotation) {
    if ((g_s.blitDirection == 0 || g_s.blitDirection == 4) && keepRotation == 0) SetBlitRotation();
    if (WindowIsFullscreen()) return 1;
    WindowHandle main = MainWindowHandle();
    if (!main) return 1;
    WindowResizeClientOnOS(main, width, height);
    return 0;
}

// The desktop window system has no rotation preference to hand the orientation to; it is
// kept for property 14 once full screen is configured.
bool DisplayAutoRotationSet(int32_t orientation) {
    if (ConfigGetK7qIntOr("WinFullScreen", 0) == 0) return false;
    // Without the non-exclusive mode just the two fixed orientations remain: 1 and 3 become 3, and
    // the others, 0 included, become 4.
    if (ConfigGetK7qIntOr("WinUseNonExclusiveModeFullscreen", 0) == 0)
        orientation = orientation == 1 || orientation == 3 ? 3 : 4;
    g_s.fixedOrientation = orientation;
    return true;
}

// With direction 4 the blit does not turn the pixels, so the device's own rotation is reported;
// otherwise the blit's.
int32_t DeviceDisplayRotation() { return g_s.blitDirection == 4 ? g_s.deviceRotation : g_s.blitRotation; }

// Names are tried first and give 0 to 4. As a number, decimal, octal or hexadecimal, only 1 and 2
// count: "0x2" gives 2, while "3" gives 0.
int32_t DisplayOrientationParse(const char* text) {
    for (int32_t i = 0; i < 5; ++i)
        if (strcasecmp(text, kOrientationNames[i]) == 0) return i;
    char* end = nullptr;
    long value = std::strtol(text, &end, 0);
    if (end == text) return 0;
    return value == 1 || value == 2 ? static_cast<int32_t>(value) : 0;
}

void SurfaceDirtyRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = g_s.left;
    *top = g_s.top;
    *right = g_s.right;
    *bottom = g_s.bottom;
}

void SurfaceBlitAppToDevice() {
    // While both descriptors share their pixels there is nothing to copy, and a conversion would
    // read and write the same memory.
    if (g_s.app.pixels && g_s.device.pixels && g_s.app.pixels != g_s.device.pixels)
        SurfaceConvert(g_s.app, g_s.device, g_s.blitRotation);
}

void SurfaceRedraw() {
    k7qSurfaceInvalidate(0, 0, static_cast<int32_t>(g_s.app.width), static_cast<int32_t>(g_s.app.height));
}

}  // namespace k7q
