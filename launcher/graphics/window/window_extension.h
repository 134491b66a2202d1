// The "k7qWindow" built-in extension: the game's control of the desktop window, full screen,
// display modes and the mouse cursor.
#pragma once

#include <cstdint>

#include "launcher/core/extensions/extensions.h"
#include "launcher/graphics/window/fullscreen.h"

namespace k7q {

// The extension's globals: a mode and, at byte 40, a full-screen request.
struct WindowExtGlobals {
    DisplayModeRecord mode;
    uint8_t unused[20];
    uint8_t request;
    uint8_t tail[3];
};
static_assert(sizeof(WindowExtGlobals) == 44);

BuiltinExtension WindowExtension();
int WindowExtInit();
// Carries out a full-screen request left in the globals.
int WindowExtCheckRequest();

}  // namespace k7q
