// The media window: a child of the window that fills the main window ("MediaWindowClass"),
// placed in main-window client pixels, whose procedure passes mouse buttons, motion and
// touches on to its parent in the parent's coordinates. All calls on the UI thread.
#pragma once

#include "launcher/graphics/window/window_messages.h"
#include "launcher/media/mediadevice/media_device.h"

namespace k7q {

constexpr const char* kMediaWindowClass = "MediaWindowClass";

void MediaWindowRegisterClass();
intptr_t MediaWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Replaces the window that slot holds by a new one at rect; 0 (the slot stays empty when the
// window cannot be made).
int MediaWindowCreate(WindowHandle* slot, const char* title, const MediaRect& rect, void* owner);
// 0 when the slot was empty.
int MediaWindowDestroy(WindowHandle* slot);
void* MediaWindowOwner(WindowHandle window);

// A rectangle in surface pixels as main-window client pixels.
void MediaRectToWindow(const MediaRect& in, MediaRect* out);
void MediaRectSet(int32_t x, int32_t y, int32_t width, int32_t height, MediaRect* surface, MediaRect* window);

}  // namespace k7q
