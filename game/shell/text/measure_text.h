// The size a text takes when laid out in a font, for labels and scroll areas sized to their
// text.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"

namespace zu {
class CZuGxFont;
}

namespace wymr {

// Lays the text out in the font within width x height (both clamped to the engine's 16-bit
// layout box) with the horizontal alignment mode and the layout flags added for the call;
// answers the laid-out width and height. Nothing is laid out without a font.
zu::CZuVec2 measureText(const char* text, zu::CZuGxFont* font, int32_t width, int32_t height, int32_t mode,
                        uint32_t flags);

}  // namespace wymr
