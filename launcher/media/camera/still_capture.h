// The k7qCameraCapture extension: one still picture through a live preview on the display
// surface with a "Capture" button, written as a JPEG file on the ram drive. Without a
// capture library its initialisation fails and the game cannot obtain it.
// Calls the capture library holder, the surface and main window, libjpeg and the files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/extensions/extensions.h"
#include "launcher/graphics/window/window_messages.h"

namespace k7q {

constexpr uint32_t kCaptureButtonId = 0xA625;

BuiltinExtension CameraCaptureExtension();

// The main window procedure's first step: 0 when it consumed the message (every command),
// 1 otherwise. The button's command sets the pressed flag.
intptr_t CaptureMessageHook(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The preview's button while one runs, else 0.
WindowHandle CaptureButtonWindow();

// Baseline JPEG of the quality from width x height pixels of 4 bytes (R, G, B, ignored),
// into at most `capacity` bytes; the encoded length, or 0 when it does not fit.
size_t CaptureEncodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int quality, uint8_t* out,
                         size_t capacity);

}  // namespace k7q
