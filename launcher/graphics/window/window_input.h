// Where the window procedure sends user input: the keyboard and pointer devices install their
// entries when they start and remove them when they stop; a missing entry drops the input.
#pragma once

#include <cstdint>

namespace k7q {

struct WindowInput {
    void (*keyEvent)(uint32_t virtualKey, bool down);
    void (*charEvent)(uint16_t unit);
    // Releases every held key, sending key-up events first when asked.
    void (*keyboardReset)(bool sendKeyUps);
    // The pointer device's entries; touch id -1 for the plain pointer.
    void (*motionEvent)(int32_t x, int32_t y, int32_t touchId, int32_t pressure);
    void (*touchEvent)(int32_t touchId, bool pressed, int32_t x, int32_t y, int32_t pressure);
    void (*buttonEvent)(int32_t button, bool pressed, int32_t x, int32_t y);
    void (*releaseAll)();
};

void WindowInputSet(const WindowInput& input);
WindowInput WindowInputGet();

}  // namespace k7q
