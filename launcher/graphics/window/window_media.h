// The window procedure's messages and questions that belong to the media devices above the
// graphics: the composition root hands them over at start-up. A missing entry: the message
// is none of theirs, and the pointer reports nothing.
#pragma once

#include <cstdint>

#include "launcher/graphics/window/window_messages.h"

namespace k7q {

struct WindowMedia {
    // 0 when the still capture took the message.
    intptr_t (*captureMessage)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Whether the pointer device takes input.
    bool (*pointerEnabled)();
    // Events that the media graphs and the media player post to the main window.
    void (*mediaGraphEvent)(uintptr_t a, uintptr_t b);
    void (*mediaPlayerEvent)(uintptr_t event, uintptr_t session);
};

void WindowSetMedia(const WindowMedia& media);

}  // namespace k7q
