// The k7qCamera extension: frames of the first capture device, delivered as a callback in
// each yield, packed to RGB565 when the game asks for that. Without a capture library its
// initialisation fails and the game cannot obtain it.
// Calls the capture library holder, the extension kit, the surface size and the yield.
#pragma once

#include <cstdint>

#include "launcher/core/extensions/extensions.h"

namespace k7q {

BuiltinExtension CameraExtension();

// The per-yield poll: delivers a new frame while the camera runs.
void CameraPoll();

// Packs width x height pixels of bytes R, G, B in place into RGB565 words, front to back.
void CameraPackRgb565(uint8_t* pixels, int32_t width, int32_t height);

}  // namespace k7q
