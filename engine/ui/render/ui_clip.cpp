/*
 * Builds and intersects the regions that UI drawing is clipped to: a rectangle, a rectangle under
 * a matrix, or a convex polygon. ZuUIClipFromRect makes the first two. ZuUIClipIntersect goes from
 * the cheapest case to the dearest, so two rectangles become a polygon only when their matrices
 * differ beyond the translation and neither contains the other. Matrices are 12-bit fixed point,
 * 4096 being 1. Matrix copies and polygon vertices come from ZuGxDrawAlloc, so a region must not
 * outlive the per-frame buffer; when that has no room the result is empty.
 */
#include <algorithm>
#include <cmath>

#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/render/ui_render.h"

namespace zu {

namespace {

// Not the engine's global: that one is only set once the geometry tables are built.
constexpr CZuMat2D kIdentity{4096, 0, 0, 4096, {0, 0}};

constexpr int32_t kStackPoints = 64;

// Each product is shifted down by itself, so tiny scales reach 0: with 32 on the diagonal, 32 * 32
// >> 12 is 0 and ZuUIClipFromRect gives an empty region.
int32_t Det(const CZuMat2D& m) {
    return int32_t((int64_t(m.m00) * m.m11) >> 12) - int32_t((int64_t(m.m01) * m.m10) >> 12);
}

bool SamePart(const CZuMat2D& a, const CZuMat2D& b) {
    return a.m00 == b.m00 && a.m01 == b.m01 && a.m10 == b.m10 && a.m11 == b.m11;
}

CZuUIRect BoxOf(const CZuVec2* p, int32_t n) {
    CZuUIRect r(p[0], CZuVec2{0, 0});
    for (int32_t i = 1; i < n; ++i) r.UnionPoint(p[i]);
    return r;
}

// A rectangle under a matrix is stored in its own space and has to be transformed first; a
// polygon's rect is already the box that MakePolygon left there.
CZuUIRect BoundsOf(const ZuUIClipRegion& r) {
    if (r.isRect && !r.matrix) return r.rect;
    CZuVec2 p[4];
    if (r.isRect) {
        r.GetPoints(p, 4);
        return BoxOf(p, 4);
    }
    return r.rect;
}

void MakeEmpty(ZuUIClipRegion* out) { *out = ZuUIClipRegion{}; }

// Inside the edge p -> q when strictly on the inner side of its line.
int64_t Side(CZuVec2 v, CZuVec2 p, CZuVec2 q) {
    // Negative is inside, 0 on the line. For the edge (0, 0) to (0, 8) the normal is (-8, 0), so
    // (4, 4) gives -32 and (-1, 4) gives 8.
    int64_t nx = -(int64_t(q.y) - p.y), ny = int64_t(q.x) - p.x;
    return (int64_t(v.x) - p.x) * nx + (int64_t(v.y) - p.y) * ny;
}

// Points on an edge count as contained here, unlike the strict test in GeneralIntersect. Testing
// vertices is enough because both shapes are convex.
bool ContainsAll(const CZuVec2* outer, int32_t n, const CZuVec2* inner, int32_t m) {
    for (int32_t e = 0; e < n; ++e)
        for (int32_t i = 0; i < m; ++i)
            if (Side(inner[i], outer[e], outer[(e + 1) % n]) > 0) return false;
    return true;
}

// Writes the polygon into the per-frame buffer; empty below 3 points or without room.
void MakePolygon(ZuUIClipRegion* out, const CZuVec2* p, int32_t n) {
    if (n < 3) return MakeEmpty(out);
    auto* v = static_cast<ZuUIClipVertex*>(ZuGxDrawAlloc(uint32_t(n) * sizeof(ZuUIClipVertex)));
    if (!v) return MakeEmpty(out);
    for (int32_t i = 0; i < n; ++i) {
        CZuVec2 q = p[(i + 1) % n];
        double ex = double(q.x) - p[i].x, ey = double(q.y) - p[i].y, len = std::sqrt(ex * ex + ey * ey);
        int32_t dx = len > 0 ? int32_t(std::lround(ex * 4096 / len)) : 0;
        int32_t dy = len > 0 ? int32_t(std::lround(ey * 4096 / len)) : 0;
        // The fifth value is the edge line's offset along the normal (-dy, dx): an edge from (16,
        // 0) to (16, 24) has direction (0, 4096) and offset -16.
        v[i] = {p[i].x, p[i].y, dx, dy, int32_t((-int64_t(p[i].x) * dy + int64_t(p[i].y) * dx) >> 12), int32_t(len)};
    }
    out->isRect = 0;
    out->matrix = nullptr;
    out->vertices = v;
    out->count = n;
    out->rect = BoxOf(p, n);
    if (out->IsEmpty()) MakeEmpty(out);
}

// Clips polygon a against every edge of the convex polygon b.
void GeneralIntersect(ZuUIClipRegion* out, const ZuUIClipRegion& a, const ZuUIClipRegion& b) {
    CZuVec2 stackA[kStackPoints], stackB[kStackPoints], stackC[kStackPoints];
    int32_t na = a.isRect ? 4 : a.count, nb = b.isRect ? 4 : b.count;
    // One clip edge adds at most one point to a convex polygon, so na + nb already bounds the
    // result.
    int32_t cap = na + nb + 4;
    CZuVec2 *pa = stackA, *pb = stackB, *pc = stackC;
    if (cap > kStackPoints) {
        pa = static_cast<CZuVec2*>(ZuGxDrawAlloc(uint32_t(cap) * sizeof(CZuVec2) * 3));
        if (!pa) return MakeEmpty(out);
        pb = pa + cap;
        pc = pb + cap;
    }
    a.GetPoints(pa, cap);
    b.GetPoints(pb, cap);
    // Every vertex of a strictly inside b: a stands as it is.
    bool inside = true;
    for (int32_t e = 0; e < nb && inside; ++e)
        for (int32_t i = 0; i < na && inside; ++i) inside = Side(pa[i], pb[e], pb[(e + 1) % nb]) < 0;
    if (inside) {
        *out = a;
        return;
    }
    CZuVec2* cur = pa;
    CZuVec2* next = pc;
    int32_t n = na;
    for (int32_t e = 0; e < nb && n >= 3; ++e) {
        CZuVec2 p = pb[e], q = pb[(e + 1) % nb];
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            CZuVec2 s = cur[i], t = cur[(i + 1) % n];
            int64_t ss = Side(s, p, q), st = Side(t, p, q);
            bool sin = ss < 0, tin = st < 0;
            if (sin) next[m++] = s;
            if (sin != tin && ss != st) {
                // Sides of -32 and 96 give f = 0.25, a quarter of the way from s to t. A t exactly
                // on the line gives f = 1 and so is kept as the crossing.
                double f = double(ss) / double(ss - st);
                next[m++] = {int32_t(std::lround(s.x + (double(t.x) - s.x) * f)), int32_t(std::lround(s.y + (double(t.y) - s.y) * f))};
            }
        }
        n = m;
        std::swap(cur, next);
    }
    MakePolygon(out, cur, n);
}

}  // namespace

int32_t ZuUIClipRegion::GetPoints(CZuVec2* out, int32_t max) const {
    if (isRect) {
        if (max < 4) return 0;
        for (int32_t i = 0; i < 4; ++i) out[i] = matrix ? matrix->TransformPoint(rect.GetCorner(i)) : rect.GetCorner(i);
        return 4;
    }
    int32_t n = std::min(count, max);
    for (int32_t i = 0; i < n; ++i) out[i] = {vertices[i].x, vertices[i].y};
    return n;
}

void ZuUIClipFromRect(ZuUIClipRegion* out, const CZuUIRect& rect, const CZuMat2D* matrix) {
    MakeEmpty(out);
    if (rect.w <= 0 || rect.h <= 0) return;
    if (!matrix) {
        out->rect = rect;
        return;
    }
    CZuMat2D m = *matrix;
    if (Det(m) < 0) {
        // Mirror so that the corners keep their turning order; the same points are covered.
        int64_t k = 2 * int64_t(rect.y) + rect.h;
        // Replaces y by k - y: for y = 8 and h = 16, k is 32, so the top row 8 lands where the
        // bottom row 24 was.
        m.translation.x += int32_t((k * m.m10) >> 12);
        m.translation.y += int32_t((k * m.m11) >> 12);
        m.m10 = -m.m10;
        m.m11 = -m.m11;
    }
    if (Det(m) == 0) return;
    if (m.m10 != 0 && (m.m00 != 0 || m.m01 != 0)) {
        auto* copy = static_cast<CZuMat2D*>(ZuGxDrawAlloc(sizeof(CZuMat2D)));
        if (!copy) return;
        *copy = m;
        out->rect = rect;
        out->matrix = copy;
        return;
    }
    CZuVec2 p0 = m.TransformPoint({rect.x, rect.y}), p1 = m.TransformPoint({rect.x + rect.w, rect.y + rect.h});
    out->rect = CZuUIRect(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y);
    out->rect.Normalise();
}

// out may be a itself, as in ZuUIRenderContext::ClipToRect, so each path finishes reading the
// inputs before it writes out.
void ZuUIClipIntersect(ZuUIClipRegion* out, const ZuUIClipRegion& a, const ZuUIClipRegion& b) {
    CZuUIRect box = BoundsOf(a);
    box.Intersect(BoundsOf(b));
    if (a.IsEmpty() || b.IsEmpty() || box.w <= 0 || box.h <= 0) return MakeEmpty(out);
    if (a.isRect && b.isRect) {
        if (!a.matrix && !b.matrix) {
            ZuUIClipRegion r;
            r.rect = box;
            *out = r;
            return;
        }
        const CZuMat2D& ma = a.matrix ? *a.matrix : kIdentity;
        const CZuMat2D& mb = b.matrix ? *b.matrix : kIdentity;
        if (SamePart(ma, mb)) {
            CZuUIRect r = b.rect;
            if (!(ma.translation == mb.translation)) {
                CZuMat2D inv;
                // Brings b's rectangle into a's space: the difference of the translations goes
                // through the inverse of the shared part, so under a doubling matrix a difference
                // of 80 is a shift of 40.
                ma.GetInverse(&inv);
                CZuVec2 d = CZuMat2D::FromPart(inv, {0, 0})
                                .TransformVector({mb.translation.x - ma.translation.x, mb.translation.y - ma.translation.y});
                r.x += d.x;
                r.y += d.y;
            }
            r.Intersect(a.rect);
            ZuUIClipRegion res;
            res.rect = r;
            res.matrix = a.matrix;
            if (res.IsEmpty()) return MakeEmpty(out);
            *out = res;
            return;
        }
        CZuVec2 pa[4], pb[4];
        a.GetPoints(pa, 4);
        b.GetPoints(pb, 4);
        // Containment returns one input as it stands, which keeps the rectangle form and needs no
        // buffer space.
        if (ContainsAll(pb, 4, pa, 4)) {
            *out = a;
            return;
        }
        if (ContainsAll(pa, 4, pb, 4)) {
            *out = b;
            return;
        }
    }
    GeneralIntersect(out, a, b);
}

}  // namespace zu
