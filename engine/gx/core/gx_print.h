// Drawing of the debug-text list: the built-in font, the escapes and the surface writer.
#pragma once

#include <cstdint>

namespace zu {

extern const uint8_t kZuGxDebugFont[128][7];

// 0xRRGGBB in a display pixel type (0x421 444, 0x422 565, 0x423 555, 0x445 888); 0 for others.
uint32_t ZuGxPixelFromRgb(uint32_t rgb, int32_t pixelType);

// The font texture of the debug text under GL, made on first use.
void ZuGxFreeDebugFont();

}  // namespace zu
