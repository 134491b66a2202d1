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
    // Edges are 32-bit sums that wrap, as the drawing layer computes them.
    DRect intersection(const DRect& o) const {
        DRect r = *this;
        if (r.x < o.x) r.width = sub(r.width, sub(o.x, r.x)), r.x = o.x;
        if (add(r.x, r.width) > add(o.x, o.width)) r.width = sub(add(o.x, o.width), r.x);
        if (r.y < o.y) r.height = sub(r.height, sub(o.y, r.y)), r.y = o.y;
        if (add(r.y, r.height) > add(o.y, o.height)) r.height = sub(add(o.y, o.height), r.y);
        if (r.width <= 0 || r.height <= 0) r.width = r.height = 0;
        return r;
    }
    bool operator==(const DRect&) const = default;

private:
    static int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
    static int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
};

}  // namespace qmt::microedition::lcdui
