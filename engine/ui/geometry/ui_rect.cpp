/*
 * Does the UI's integer rectangle arithmetic in place, except for Scaled and BoundsUnder, which
 * return new rectangles.
 */
#include "engine/ui/geometry/ui_rect.h"

#include <algorithm>

namespace zu {

CZuUIRect CZuUIRect::Scaled(uint32_t shift) const {
    // Shifting as unsigned keeps negative coordinates well defined, and the mask keeps the count
    // below 32.
    auto s = [shift](int32_t v) { return int32_t(uint32_t(v) << (shift & 31)); };
    return CZuUIRect(s(x), s(y), s(w), s(h));
}

void CZuUIRect::Intersect(const CZuUIRect& o) {
    int32_t x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    // Disjoint spans give 0: for 0..10 and 20..30 this is max(0, 10 - 20).
    int32_t w0 = std::max(0, std::min(x + w, o.x + o.w) - x0);
    int32_t h0 = std::max(0, std::min(y + h, o.y + o.h) - y0);
    Set(x0, y0, w0, h0);
}

void CZuUIRect::Union(const CZuUIRect& o) {
    if (IsEmpty()) {
        *this = o;
        return;
    }
    if (o.IsEmpty()) return;
    int32_t x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int32_t x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    Set(x0, y0, x1 - x0, y1 - y0);
}

// Unlike Union, an empty rectangle still counts as a point here; BoundsUnder needs that for its
// zero-size starting box.
void CZuUIRect::UnionPoint(CZuVec2 p) {
    int32_t x0 = std::min(x, p.x), y0 = std::min(y, p.y);
    int32_t x1 = std::max(x + w, p.x), y1 = std::max(y + h, p.y);
    Set(x0, y0, x1 - x0, y1 - y0);
}

void CZuUIRect::Normalise() {
    // x must move before w changes sign: x 10, w -4 becomes x 6, w 4.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
}

CZuVec2 CZuUIRect::GetCorner(int32_t which) const {
    switch (which) {
        case 0: return {x, y};
        case 1: return {x, y + h};
        case 2: return {x + w, y + h};
        case 3: return {x + w, y};
        default: return {0, 0};
    }
}

CZuUIRect CZuUIRect::BoundsUnder(const CZuMat2D& m) const {
    CZuUIRect box(m.TransformPoint(GetCorner(0)), CZuVec2{0, 0});
    for (int32_t i = 1; i < 4; ++i) box.UnionPoint(m.TransformPoint(GetCorner(i)));
    return box;
}

void CZuUIRect::Inflate(int32_t n) {
    // Shrinking stops at zero: n -5 on w 6 gives c -6, so x moves by 3 and w becomes 0.
    int32_t c = std::max(2 * n, -w), d = std::max(2 * n, -h);
    Set(x - c / 2, y - d / 2, w + c, h + d);
}

}  // namespace zu
