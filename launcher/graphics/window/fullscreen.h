// Display modes and the main window's full-screen state: the mode list, the configured mode,
// and the switches between the window and full screen (exclusive through the GL device, or
// borderless on the main window), announced through the window extension's callbacks.
#pragma once

#include <cstdint>

namespace k7q {

struct DisplayModeRecord {
    uint32_t width, height, bitsPerPixel, refreshHz, reserved;
};

// One raw mode as the display reports it; the refresh rate is numerator / denominator.
struct DisplayModeRaw {
    uint32_t width, height;
    uint64_t numerator, denominator;
};

// Integer refresh rate; 0 when the denominator is 0.
uint32_t DisplayRefreshFromRatio(uint64_t numerator, uint64_t denominator);

// Where modes come from: writes up to max raw modes, answers how many exist, -1 on failure.
using DisplayModeSource = int (*)(DisplayModeRaw* out, int max);

// Hooks that tests replace; null members keep the launcher's own.
struct FullscreenHooks {
    DisplayModeSource modes;
    bool (*desktopSize)(uint32_t* width, uint32_t* height);
    int (*glSwitch)(const DisplayModeRecord* mode);
    bool (*angle)();
    bool (*appThread)();
    bool (*glInUse)();
    void (*post)(int32_t id);
};
void FullscreenSetHooks(const FullscreenHooks& hooks);

// Callbacks of the window extension.
constexpr int32_t kWindowCallbackEntered = 0, kWindowCallbackLeft = 1, kWindowCallbackDeactivated = 2,
                  kWindowCallbackActivated = 3;
constexpr uint32_t kWindowExtensionInvalidMode = 1;

int DisplayModesGet(DisplayModeRecord* modes, int32_t* count);
void DesktopModeSize(uint32_t* width, uint32_t* height);
bool DisplayModeIsValid(const DisplayModeRecord& mode);
int DisplayModeFallbackToDesktop(DisplayModeRecord* mode);

// Reads the settings (before the main window is made) and builds the configured mode.
void WindowFullscreenPrepare();
DisplayModeRecord WindowConfiguredMode();
// 1: not switched.
int WindowSetFullscreen(const DisplayModeRecord* mode, bool deactivating);
bool WindowIsFullscreen();
bool WindowFullscreenIsExclusive();
bool WindowFullscreenOnlyGet();
void* WindowFullscreenWindow();
void WindowToggleFullscreen();
void WindowActivationChanged(bool active);
bool WindowFullscreenSwitchPending();
int WindowFullscreenComplete();
int WindowFullscreenApply();
int WindowBorderlessFullscreen(bool enter);
void WindowReenterFlagSet();
bool WindowReenterFlagTake();
int WindowFullscreenOverrideSet(void* window, int32_t second);
// Back to windowed with no settings read (tests).
void WindowFullscreenReset();

}  // namespace k7q
