// The main window's full-screen state as the window and surface code ask for it. Display
// modes and the switch itself belong to the display-mode code; until it exists the window
// stays windowed and these operations answer as a windowed launcher does.
#pragma once

#include <cstdint>

namespace k7q {

struct DisplayModeRecord {
    uint32_t width, height, bitsPerPixel, refreshHz, reserved;
};

void WindowFullscreenPrepare();
// 1: not switched.
int WindowSetFullscreen(const DisplayModeRecord* mode, bool deactivating);
bool WindowIsFullscreen();
bool WindowFullscreenIsExclusive();
void WindowToggleFullscreen();
void WindowActivationChanged(bool active);
bool WindowFullscreenSwitchPending();
int WindowFullscreenComplete();
bool WindowReenterFlagTake();
int WindowFullscreenOverrideSet(void* window, int32_t second);

}  // namespace k7q
