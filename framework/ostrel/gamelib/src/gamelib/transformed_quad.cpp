/*
 * Turns a w by h rectangle under a matrix into a triangle list cut to the clip box, each vertex
 * carrying its position and the matching point (u, v) of the rectangle. A matrix that only scales
 * and moves takes a short path that clamps the corners. Any other is clipped as a polygon against
 * the four box sides, and the surviving points are mapped back through the inverse matrix. Both
 * paths end in fan; a result of 0 means there is nothing to draw.
 */
#include "framework/ostrel/gamelib/src/gamelib/transformed_quad.h"

#include <cmath>

namespace qmt::gamelib {

namespace {

// A convex quad gains at most one vertex per clip line; the room beyond that keeps
// degenerate (flattened) quads in bounds too.
constexpr int kPolygonCapacity = 16;

struct Point {
    float x, y;
};

// One Sutherland-Hodgman step; inside(p) and the crossing on the edge decide.
template <class Inside, class Cross>
int clipStep(const Point* in, int n, Point* out, Inside inside, Cross cross) {
    // Walks the edges in order, with % n closing the last one, so the output keeps the winding.
    // For the square from (0,0) to (10,10) and the line x = 4 with the right side inside, the
    // output is (4,0), (10,0), (10,10), (4,10).
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % n];
        const bool ina = inside(a), inb = inside(b);
        if (ina && count < kPolygonCapacity) out[count++] = a;
        if (ina != inb && count < kPolygonCapacity) out[count++] = cross(a, b);
    }
    return count;
}

Point crossX(const Point& a, const Point& b, float x) {
    // The divisor is not zero: clipStep asks for a crossing only when the two ends lie on
    // different sides of the line, so their x values differ.
    const float t = (x - a.x) / (b.x - a.x);
    return {x, a.y + (b.y - a.y) * t};
}

Point crossY(const Point& a, const Point& b, float y) {
    const float t = (y - a.y) / (b.y - a.y);
    return {a.x + (b.x - a.x) * t, y};
}

int fan(const QuadVertex* poly, int n, QuadVertex (&out)[kMaxTransformedVertices]) {
    int count = 0;
    // Works for convex polygons only, as all triangles share vertex 0. Four points give 0,1,2 and
    // 0,2,3. The bound stops before a triangle that would not fit whole.
    for (int i = 1; i + 1 < n && count + 3 <= kMaxTransformedVertices; ++i) {
        out[count++] = poly[0];
        out[count++] = poly[i];
        out[count++] = poly[i + 1];
    }
    return count;
}

int axisAligned(const Matrix3& m, float w, float h, const ClipBox& clip, QuadVertex (&out)[kMaxTransformedVertices]) {
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    QuadVertex q[4];
    for (int i = 0; i < 4; ++i) {
        float u = corners[i][0], v = corners[i][1];
        float x = m[2] + m[0] * u;
        // Moving a corner onto the clip edge must move u by the same distance in rectangle units,
        // or the picture would be squeezed. With scale 2, offset -6 and a left edge at 0, the
        // corner u = 0 lands at x = -6 and becomes x = 0, u = 3. A negative scale works too, since
        // the division carries its sign.
        if (x < clip.left) {
            u += (clip.left - x) / m[0];
            x = clip.left;
        } else if (x > clip.right) {
            u -= (x - clip.right) / m[0];
            x = clip.right;
        }
        float y = m[5] + m[4] * v;
        if (y < clip.top) {
            v += (clip.top - y) / m[4];
            y = clip.top;
        } else if (y > clip.bottom) {
            v -= (y - clip.bottom) / m[4];
            y = clip.bottom;
        }
        q[i] = {x, y, u, v};
    }
    // A quad wholly outside the box has been clamped onto one edge and has no extent left; one
    // thinner than a unit is dropped as well. Mirrored quads have negative differences, hence
    // fabs.
    if (std::fabs(q[2].x - q[0].x) < 1 || std::fabs(q[2].y - q[0].y) < 1) return 0;
    return fan(q, 4, out);
}

}  // namespace

int buildTransformedQuad(const Matrix3& m, float w, float h, const ClipBox& clip,
                         QuadVertex (&out)[kMaxTransformedVertices]) {
    // The scales must not be 0 here because axisAligned divides by them.
    if (m[1] == 0 && m[3] == 0 && m[0] != 0 && m[4] != 0) return axisAligned(m, w, h, clip, out);

    // Four clip lines add at most one vertex each to the quad.
    Point a[kPolygonCapacity], b[kPolygonCapacity];
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i)
        a[i] = {m[0] * corners[i][0] + m[1] * corners[i][1] + m[2], m[3] * corners[i][0] + m[4] * corners[i][1] + m[5]};
    // The two buffers take turns as input and output, since clipStep cannot work in place; after
    // the fourth step the result is in a. Fewer than three points enclose no area, so each step
    // may end the work.
    int n = clipStep(a, 4, b, [&](const Point& p) { return p.x >= clip.left; },
                     [&](const Point& p, const Point& q) { return crossX(p, q, clip.left); });
    if (n < 3) return 0;
    n = clipStep(b, n, a, [&](const Point& p) { return p.x <= clip.right; },
                 [&](const Point& p, const Point& q) { return crossX(p, q, clip.right); });
    if (n < 3) return 0;
    n = clipStep(a, n, b, [&](const Point& p) { return p.y >= clip.top; },
                 [&](const Point& p, const Point& q) { return crossY(p, q, clip.top); });
    if (n < 3) return 0;
    n = clipStep(b, n, a, [&](const Point& p) { return p.y <= clip.bottom; },
                 [&](const Point& p, const Point& q) { return crossY(p, q, clip.bottom); });
    if (n < 3) return 0;

    // A layer scaled by 0 has no inverse: drawing it would hand the renderer NaN
    // texture coordinates.
    const float c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (det == 0 || !std::isfinite(det)) return 0;
    // The adjugate divided by the determinant, row by row.
    const float inv[9] = {c00 / det,
                          (m[2] * m[7] - m[1] * m[8]) / det,
                          (m[1] * m[5] - m[2] * m[4]) / det,
                          c01 / det,
                          (m[0] * m[8] - m[2] * m[6]) / det,
                          (m[2] * m[3] - m[0] * m[5]) / det,
                          c02 / det,
                          (m[1] * m[6] - m[0] * m[7]) / det,
                          (m[0] * m[4] - m[1] * m[3]) / det};
    QuadVertex poly[kPolygonCapacity];
    for (int i = 0; i < n; ++i) {
        const Point& p = a[i];
        // Only the first two rows are used, without a perspective division, which relies on a last
        // matrix row of 0, 0, 1. For a quarter turn with x = 20 - v and y = u + 5, the point (16,
        // 8) gives u = 3, v = 4.
        poly[i] = {p.x, p.y, inv[0] * p.x + inv[1] * p.y + inv[2], inv[3] * p.x + inv[4] * p.y + inv[5]};
    }
    return fan(poly, n, out);
}

}  // namespace qmt::gamelib
