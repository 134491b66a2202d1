/*
 * Switches the program between its window and full screen, and reduces the display's raw modes to
 * a list without repeats against which modes are checked. On the exclusive route
 * WindowSetFullscreen checks the request and records it as pending; WindowFullscreenComplete then
 * runs WindowFullscreenApply on the app thread, which switches the GL device and posts the notice.
 * The borderless route has no pending step and moves the main window at once.
 * WindowFullscreenPrepare picks the route from the settings, so it must run before the first
 * switch. One shared State holds the route, the pending switch and the window's saved place.
 */
#include "launcher/graphics/window/fullscreen.h"

#include <atomic>
#include <mutex>

#include "api/k7q_hash.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/threads.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/host/window/window_system.h"

namespace k7q {
namespace {

constexpr uint32_t kWindowExtensionHash = Djb2Folded("k7qWindow");
enum Pending : int { kNone = 0, kEnter = 1, kLeave = 2 };

// The window system's list: RandR's modes on an X display, else one mode of the screen's
// size (the headless screen's without a display).
int ScreenModeSource(DisplayModeRaw* out, int max) { return host::WindowSystemGet().ScreenModes(out, max); }

bool ScreenDesktopSize(uint32_t* width, uint32_t* height) {
    int32_t w = 0, h = 0;
    host::WindowSystemGet().ScreenSize(&w, &h);
    if (w <= 0 || h <= 0) return false;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

bool OnAppThread() { return AppThreadCurrent() != nullptr; }

// Registrations stay for every later notice: not one-shot.
void PostCallback(int32_t id) {
    k7qEdkCallbacksEnqueue(static_cast<int32_t>(kWindowExtensionHash), id, nullptr, 0, 0, 0, nullptr, nullptr);
}

// The values are bound by position, so they must keep the member order of FullscreenHooks.
const FullscreenHooks kDefaults{ScreenModeSource, ScreenDesktopSize, GLWindowSetFullscreen, GLBackendIsAngle,
                                OnAppThread,      GLInUse,           PostCallback};
FullscreenHooks g_hooks = kDefaults;

// The app thread writes window in WindowFullscreenApply while the UI thread reads it through
// WindowActivationChanged, hence the atomics.
struct State {
    DisplayModeRecord configured{};
    std::atomic<int> pending{kNone};
    // Non-null means exclusive full screen. It can be the bare marker 1 when GL names no window,
    // so test it but do not use it as a pointer unchecked.
    std::atomic<void*> window{nullptr};
    std::atomic<bool> deactivating{false};
    std::atomic<bool> reenter{false};
    bool nonExclusive = false;
    std::atomic<bool> borderless{false};
    int32_t savedX = 0, savedY = 0;
    int32_t savedW = 0, savedH = 0;
    bool savedDecorated = true;
    bool fullscreenOnly = false;
    // While set, an exclusive switch leaves the GL device alone and takes this window as the
    // full-screen one.
    std::atomic<void*> override{nullptr};
};
State& S() {
    static State s;
    return s;
}

}  // namespace

uint32_t DisplayRefreshFromRatio(uint64_t numerator, uint64_t denominator) {
    // The division drops the fraction: 148500000 / 2475000 gives 60, while a rate of 59.94 gives
    // 59.
    return denominator == 0 ? 0 : static_cast<uint32_t>(numerator / denominator);
}

void FullscreenSetHooks(const FullscreenHooks& hooks) {
    g_hooks.modes = hooks.modes ? hooks.modes : kDefaults.modes;
    g_hooks.desktopSize = hooks.desktopSize ? hooks.desktopSize : kDefaults.desktopSize;
    g_hooks.glSwitch = hooks.glSwitch ? hooks.glSwitch : kDefaults.glSwitch;
    g_hooks.angle = hooks.angle ? hooks.angle : kDefaults.angle;
    g_hooks.appThread = hooks.appThread ? hooks.appThread : kDefaults.appThread;
    g_hooks.glInUse = hooks.glInUse ? hooks.glInUse : kDefaults.glInUse;
    g_hooks.post = hooks.post ? hooks.post : kDefaults.post;
}

// With null modes only the number of distinct modes is answered. Otherwise count brings the
// capacity in and takes the number written out; 1 means that the list could not be had.
int DisplayModesGet(DisplayModeRecord* modes, int32_t* count) {
    if (!count) return 1;
    constexpr int kMaxRaw = 512;
    static thread_local DisplayModeRaw raw[kMaxRaw];
    int n = g_hooks.modes(raw, kMaxRaw);
    if (n < 0) return 1;
    // The source answers how many modes exist, which may be more than it wrote; entries past the
    // buffer must not be read.
    if (n > kMaxRaw) n = kMaxRaw;
    // Equal size and integer refresh rate: the first stands.
    DisplayModeRecord list[kMaxRaw];
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        DisplayModeRecord m{raw[i].width, raw[i].height, 32,
                            DisplayRefreshFromRatio(raw[i].dotClock, raw[i].frameTotal), 0};
        bool seen = false;
        for (int j = 0; j < kept && !seen; ++j)
            seen = list[j].width == m.width && list[j].height == m.height && list[j].refreshHz == m.refreshHz;
        if (!seen) list[kept++] = m;
    }
    if (!modes) {
        *count = kept;
        return 0;
    }
    if (*count < 0) return 0;  // nothing fits
    // With 5 distinct modes and room for 3, three are written and count becomes 3. A caller learns
    // the full number only by asking with null modes.
    const int write = *count < kept ? *count : kept;
    for (int i = 0; i < write; ++i) modes[i] = list[i];
    *count = write;
    return 0;
}

void DesktopModeSize(uint32_t* width, uint32_t* height) {
    if (!g_hooks.desktopSize(width, height)) *width = *height = 0;
}

// A refresh rate of 0 accepts whatever rate the size has, and the bit depth is not compared. A
// mode of 1920 x 1080 at 0 Hz thus passes if that size is listed at 60 Hz.
bool DisplayModeIsValid(const DisplayModeRecord& mode) {
    DisplayModeRecord list[512];
    int32_t count = 512;
    if (DisplayModesGet(list, &count) != 0) return false;
    for (int i = 0; i < count; ++i)
        if (list[i].width == mode.width && list[i].height == mode.height &&
            (mode.refreshHz == 0 || mode.refreshHz == list[i].refreshHz))
            return true;
    return false;
}

// Takes the first listed mode of the desktop's size, with its refresh rate, from the first 32
// distinct modes. When none matches, the caller's mode stays as it was.
int DisplayModeFallbackToDesktop(DisplayModeRecord* mode) {
    DisplayModeRecord list[32];
    int32_t count = 32;
    if (DisplayModesGet(list, &count) != 0) return 1;
    uint32_t w = 0, h = 0;
    DesktopModeSize(&w, &h);
    for (int i = 0; i < count; ++i)
        if (list[i].width == w && list[i].height == h) {
            *mode = list[i];
            return 0;
        }
    return 1;
}

void WindowFullscreenPrepare() {
    State& s = S();
    uint32_t w = 0, h = 0;
    // The desktop size is asked first because it is the default for a width or height that the
    // settings leave out.
    DesktopModeSize(&w, &h);
    s.configured = {static_cast<uint32_t>(ConfigGetK7qIntOr("WinFullScreenWidth", static_cast<int32_t>(w))),
                    static_cast<uint32_t>(ConfigGetK7qIntOr("WinFullScreenHeight", static_cast<int32_t>(h))),
                    static_cast<uint32_t>(ConfigGetK7qIntOr("WinBpp", 32)),
                    static_cast<uint32_t>(ConfigGetK7qIntOr("WinRefresh", 0)), 0};
    if (!DisplayModeIsValid(s.configured)) DisplayModeFallbackToDesktop(&s.configured);
    s.nonExclusive = ConfigGetK7qIntOr("WinUseNonExclusiveModeFullscreen", 0) != 0;
    s.fullscreenOnly = ConfigGetK7qIntOr("WinFullscreenOnly", 0) != 0;
}

DisplayModeRecord WindowConfiguredMode() { return S().configured; }

void WindowFullscreenReset() {
    State& s = S();
    s.configured = {};
    s.pending = kNone;
    s.window = nullptr;
    s.deactivating = false;
    s.reenter = false;
    s.nonExclusive = false;
    s.borderless = false;
    s.savedDecorated = true;
    s.fullscreenOnly = false;
    s.override = nullptr;
}

int WindowSetFullscreen(const DisplayModeRecord* mode, bool deactivating) {
    State& s = S();
    // The borderless route needs no display mode: only whether one was passed counts, and its
    // values are not looked at.
    if (s.nonExclusive) return WindowBorderlessFullscreen(mode != nullptr);
    if (s.pending != kNone) return 1;
    if (mode) {
        // A change from one full-screen mode to another goes through the window first. That nested
        // leave can finish here only on the app thread, so other threads are refused.
        if (WindowIsFullscreen()) {
            if (!g_hooks.appThread()) return 1;
            WindowSetFullscreen(nullptr, false);
        }
        if (!DisplayModeIsValid(*mode)) {
            k7qEdkErrorSetString("k7qWindowSetFullscreen was passed an invalid display mode (%d x %d, %d Hz, %d bpp)",
                                 static_cast<int>(mode->width), static_cast<int>(mode->height),
                                 static_cast<int>(mode->refreshHz), static_cast<int>(mode->bitsPerPixel));
            k7qEdkErrorSet(static_cast<int32_t>(kWindowExtensionHash), kWindowExtensionInvalidMode, 1);
            return 1;
        }
    } else if (!WindowIsFullscreen()) {
        return 0;
    }
    // Nothing has been recorded up to here, so a refused request leaves the configured mode and
    // the pending state untouched.
    if (!g_hooks.angle()) return 1;
    s.deactivating = deactivating;
    if (mode) {
        s.configured = *mode;
        s.pending = kEnter;
    } else {
        s.pending = kLeave;
    }
    // On another thread, or with no GL in use, the request stays pending and 0 only means that it
    // was accepted; WindowFullscreenComplete must carry it out later.
    if (g_hooks.appThread() && g_hooks.glInUse()) return WindowFullscreenComplete();
    return 0;
}

int WindowFullscreenComplete() {
    State& s = S();
    // Read before the switch, since WindowFullscreenApply sets pending back to kNone.
    const int was = s.pending;
    if (WindowFullscreenApply() != 0) return 1;
    if (s.deactivating) {
        // The deactivation is told only after the switch: WindowActivationChanged ignores changes
        // while exclusive full screen is on, so an earlier call would be lost.
        OnUiThread([] {
            WindowActivationChanged(false);
            return 0;
        });
        s.deactivating = false;
        return 0;
    }
    if (was == kLeave) {
        // Back in the window after an ordinary leave, the main window is activated. The
        // deactivating path returned above, so focus is not pulled back from another program.
        WindowHandle main = MainWindowHandle();
        if (main) OnUiThread([main] { return host::WindowSystemGet().Activate(main) ? 1 : 0; });
    }
    return 0;
}

int WindowFullscreenApply() {
    State& s = S();
    const int pending = s.pending;
    if (!g_hooks.appThread() || pending == kNone) return 1;
    int result = 0;
    if (pending == kEnter) {
        if (s.override) {
            s.window = s.override.load();
        } else {
            result = g_hooks.glSwitch(&s.configured);
            // The state must become non-null even if GL reports no window, because
            // WindowIsFullscreen tests just that; 1 serves as the marker.
            if (result == 0) s.window = reinterpret_cast<void*>(GLWindowGet() ? GLWindowGet() : uintptr_t{1});
        }
    } else {
        if (s.override) {
            s.window = nullptr;
        } else {
            result = g_hooks.glSwitch(nullptr);
            if (result == 0) s.window = nullptr;
        }
    }
    // A switch that did not happen is not announced.
    if (result == 0) g_hooks.post(pending == kEnter ? kWindowCallbackEntered : kWindowCallbackLeft);
    // Cleared after a failed switch too, so that one failure does not block every later request.
    s.pending = kNone;
    return result;
}

bool WindowFullscreenSwitchPending() { return S().pending != kNone; }

// Each route has its own flag; the setting decides which one counts.
bool WindowIsFullscreen() { return S().nonExclusive ? S().borderless.load() : S().window.load() != nullptr; }

bool WindowFullscreenIsExclusive() { return !S().nonExclusive; }
bool WindowFullscreenOnlyGet() { return S().fullscreenOnly; }
void* WindowFullscreenWindow() { return S().window; }

void WindowToggleFullscreen() {
    State& s = S();
    if (s.pending != kNone) return;
    if (!WindowIsFullscreen()) {
        DisplayModeRecord mode = s.configured;
        WindowSetFullscreen(&mode, false);
    } else if (s.nonExclusive) {
        WindowBorderlessFullscreen(false);
    } else if (g_hooks.angle()) {
        // This leave does not pass through WindowSetFullscreen, so the flag is cleared here; a
        // value left from before would make WindowFullscreenComplete report a deactivation.
        s.deactivating = false;
        s.pending = kLeave;
        if (g_hooks.appThread() && g_hooks.glInUse()) WindowFullscreenComplete();
    }
}

void WindowActivationChanged(bool active) {
    State& s = S();
    // In exclusive full screen, activation changes are neither posted nor allowed to end a pause.
    if (!s.nonExclusive && WindowIsFullscreen()) return;
    if (!active) {
        if (s.nonExclusive && s.fullscreenOnly) {
            if (WindowHandle main = MainWindowHandle()) host::WindowSystemGet().Minimize(main);
        }
        g_hooks.post(kWindowCallbackDeactivated);
        return;
    }
    // A pausing device is resumed before the notice goes out.
    if (k7qDeviceGetInt(K7Q_DEVICE_STATE) == kDeviceStatePausing) PauseEnd(true);
    g_hooks.post(kWindowCallbackActivated);
}

int WindowBorderlessFullscreen(bool enter) {
    State& s = S();
    // Entering twice would save the full-screen position and size over the window's own, and the
    // way back would be lost.
    if (enter == s.borderless) return 0;
    host::WindowSystem& ws = host::WindowSystemGet();
    WindowHandle main = MainWindowHandle();
    if (enter) {
        if (main) {
            uint32_t w = 0, h = 0;
            // Position and size are read before the frame is removed and the window moved, as they
            // are what the leave restores.
            ws.Position(main, &s.savedX, &s.savedY);
            ws.ClientSize(main, &w, &h);
            s.savedW = static_cast<int32_t>(w);
            s.savedH = static_cast<int32_t>(h);
            int32_t sw = 0, sh = 0;
            ws.ScreenSize(&sw, &sh);
            s.savedDecorated = ws.SetDecorated(main, false);
            ws.Show(main, true);
            WindowMoveResizeOnOS(main, 0, 0, sw, sh);
            ws.Activate(main);
        }
        s.borderless = true;
        g_hooks.post(kWindowCallbackEntered);
        return 0;
    }
    // With full screen only there is no window to return to: the main window is minimized and
    // borderless stays true, so WindowIsFullscreen still answers true.
    if (s.fullscreenOnly) {
        if (main) ws.Minimize(main);
    } else {
        s.borderless = false;
        if (main) {
            ws.SetDecorated(main, s.savedDecorated);
            ws.Show(main, true);
            WindowMoveResizeOnOS(main, s.savedX, s.savedY, s.savedW, s.savedH);
        }
    }
    g_hooks.post(kWindowCallbackLeft);
    return 0;
}

void WindowReenterFlagSet() { S().reenter = true; }
// Reading and clearing are one atomic step, so one request is taken by one caller.
bool WindowReenterFlagTake() { return S().reenter.exchange(false); }

int WindowFullscreenOverrideSet(void* window, int32_t) {
    // Takes effect at the next switch; the current state is not changed. The surface window is
    // hidden while an override is set and shown again when it is removed.
    S().override = window;
    if (WindowHandle surface = SurfaceWindowHandle()) host::WindowSystemGet().Show(surface, window == nullptr);
    return 0;
}

}  // namespace k7q
