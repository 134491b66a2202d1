// The UI's integer rectangle: top-left corner and size in pixels; empty when w or h is 0.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"

namespace zu {

struct CZuUIRect {
    int32_t x = 0, y = 0, w = 0, h = 0;

    CZuUIRect() = default;
    CZuUIRect(int32_t px, int32_t py, int32_t pw, int32_t ph) : x(px), y(py), w(pw), h(ph) {}
    CZuUIRect(CZuVec2 pos, CZuVec2 size) : x(pos.x), y(pos.y), w(size.x), h(size.y) {}
    CZuUIRect(int16_t px, int16_t py, int16_t pw, int16_t ph) : x(px), y(py), w(pw), h(ph) {}
    // Every field shifted left by shift (0 to 31).
    CZuUIRect Scaled(uint32_t shift) const;

    void Set(int32_t px, int32_t py, int32_t pw, int32_t ph) { x = px, y = py, w = pw, h = ph; }
    bool IsEmpty() const { return w == 0 || h == 0; }
    void Intersect(const CZuUIRect& o);
    void Union(const CZuUIRect& o);
    void UnionPoint(CZuVec2 p);
    void Normalise();
    // Inline: the batch lists test overlaps for every primitive against every batch.
    bool Overlaps(const CZuUIRect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool ContainsRect(const CZuUIRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
    bool ContainsPoint(CZuVec2 p) const { return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h; }
    // 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right; (0, 0) for any other.
    CZuVec2 GetCorner(int32_t which) const;
    // The axis-aligned box around this rectangle's corners under m.
    CZuUIRect BoundsUnder(const CZuMat2D& m) const;
    // Grows by n on every side, never below zero size.
    void Inflate(int32_t n);
    bool operator==(const CZuUIRect&) const = default;
};

}  // namespace zu
