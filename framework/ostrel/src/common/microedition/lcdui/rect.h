// A rectangle of the drawing layer: a plain value, right edge x + width, bottom y + height.
#pragma once

#include <cstdint>

namespace qmt::microedition::lcdui {

struct DRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // The part of this rectangle inside the other. An empty result has width and height 0
    // but keeps the position the clipping moved it to.
    // Edges are summed in 64 bits, so that rectangles near the ends of the range do not
    // wrap into an overlap they do not have.
    DRect intersection(const DRect& o) const {
        int64_t rx = x, ry = y, rw = width, rh = height;
        const int64_t right = int64_t{o.x} + o.width, bottom = int64_t{o.y} + o.height;
        if (rx < o.x) rw -= o.x - rx, rx = o.x;
        if (rx + rw > right) rw = right - rx;
        if (ry < o.y) rh -= o.y - ry, ry = o.y;
        if (ry + rh > bottom) rh = bottom - ry;
        if (rw <= 0 || rh <= 0) rw = rh = 0;
        return {static_cast<int32_t>(rx), static_cast<int32_t>(ry), static_cast<int32_t>(rw),
                static_cast<int32_t>(rh)};
    }
    bool operator==(const DRect&) const = default;
};

}  // namespace qmt::microedition::lcdui
