// Polygon lists: split at repeated indices, each polygon ear-clipped over its 2D points.
#include <cstring>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

namespace {

// Twice the signed area of the triangle o, a, b: (0,0), (4,0), (0,4) gives 16, and swapping a and
// b gives -16. The coordinates are widened before the subtraction so that neither differences nor
// products overflow 32 bits.
int64_t Cross(const ZuGxPolygonXY& o, const ZuGxPolygonXY& a, const ZuGxPolygonXY& b) {
    return (int64_t(a.x) - o.x) * (int64_t(b.y) - o.y) - (int64_t(a.y) - o.y) * (int64_t(b.x) - o.x);
}

// Writes n - 2 triangles around corner 0; n = 5 gives (0,1,2), (0,2,3), (0,3,4).
void Fan(int32_t n, uint16_t* out) {
    for (int32_t i = 2; i < n; ++i, out += 3) out[0] = 0, out[1] = uint16_t(i - 1), out[2] = uint16_t(i);
}

}  // namespace

// Cuts one polygon into n - 2 triangles of local corner numbers. out needs room for (n - 2) * 3
// entries and list for n. True means the result amounts to a fan around corner 0, which lets the
// caller draw a fan instead; false with n of 3 or more still leaves a full triangle list in out.
bool ZuGxEarClip(const ZuGxPolygonXY* p, int32_t n, uint16_t* out, int32_t* list) {
    if (n < 3) return false;
    int64_t area = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ZuGxPolygonXY &a = p[i], &b = p[(i + 1) % n];
        area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    // Without area there is no winding to go by, so the corners are simply fanned.
    if (area == 0) {
        Fan(n, out);
        return true;
    }
    // Corners in the order of positive area, the first one kept first.
    for (int32_t i = 0; i < n; ++i) list[i] = area > 0 ? i : (i == 0 ? 0 : n - i);
    int32_t m = n, cursor = 0, attempts = 0, emitted = 0;
    // A polygon of negative area is walked backwards, and swapping the ends here gives its
    // triangles the original winding again. Four corners are walked as 0, 3, 2, 1, and the first
    // ear comes out as (2, 3, 0).
    auto emit = [&](int32_t a, int32_t b, int32_t c) {
        uint16_t* t = out + emitted++ * 3;
        if (area > 0)
            t[0] = uint16_t(a), t[1] = uint16_t(b), t[2] = uint16_t(c);
        else
            t[0] = uint16_t(c), t[1] = uint16_t(b), t[2] = uint16_t(a);
    };
    while (m > 3) {
        // A polygon that crosses itself may never offer another ear; the bound ends the search and
        // the fan overwrites whatever was cut so far.
        if (++attempts > kZuGxEarClipAttempts) {
            Fan(n, out);
            return true;
        }
        int32_t ia = cursor, ib = (cursor + 1) % m, ic = (cursor + 2) % m;
        const ZuGxPolygonXY &A = p[list[ia]], &B = p[list[ib]], &C = p[list[ic]];
        int64_t turn = Cross(A, B, C);
        // A corner on a straight line is cut at once, since its triangle covers nothing.
        bool ear = turn == 0;
        if (turn > 0) {
            ear = true;
            for (int32_t k = 0; k < m && ear; ++k) {
                if (k == ia || k == ib || k == ic) continue;
                const ZuGxPolygonXY& P = p[list[k]];
                // Points on edges AB and BC block the ear, but a point on the cut line CA does
                // not.
                if (Cross(A, B, P) >= 0 && Cross(B, C, P) >= 0 && Cross(C, A, P) > 0) ear = false;
            }
        }
        if (!ear) {
            cursor = (cursor + 1) % m;
            continue;
        }
        emit(list[ia], list[ib], list[ic]);
        std::memmove(list + ib, list + ib + 1, sizeof(int32_t) * size_t(m - ib - 1));
        --m;
        // Happens when the ear's tip wrapped round to the start of the list. With m = 5 and the
        // cursor at 4, entry 0 is removed and the cursor's corner moves to 3.
        if (ib < cursor) --cursor;
        if (cursor >= m) cursor = 0;
    }
    ++attempts;
    emit(list[0], list[1], list[2]);
    // The counts agree only if no corner was rejected. The cursor then never left corner 0, and
    // the cuts are those of a fan.
    return attempts == emitted;
}

// A repeated index ends a polygon: 5 6 7 7 8 9 10 11 holds a triangle and a quad and gives 9
// indices. Null means there was no room. fan is set only for a single polygon that ZuGxEarClip
// reported as a fan.
uint16_t* ZuGxTriangulatePolygons(const uint16_t* indices, int32_t count, ZuGxPolygonProjector project,
                                  const void* user, int32_t* outCount, bool* fan) {
    *outCount = 0;
    *fan = false;
    // One polygon over all indices gives the most triangles, count - 2, and splitting only lowers
    // that. The smallest request is one index, so that a list without triangles still returns a
    // pointer.
    uint16_t* out = static_cast<uint16_t*>(ZuGxDrawAlloc(uint32_t(count > 2 ? (count - 2) * 3 : 1) * 2));
    if (!out) return nullptr;
    // Scratch for one polygon: its corners, their order and its local triangles.
    uint32_t mark = g_zuGx->frameCursor;
    auto* corners = static_cast<ZuGxPolygonXY*>(ZuGxDrawAlloc(uint32_t(count) * sizeof(ZuGxPolygonXY)));
    auto* list = static_cast<int32_t*>(ZuGxDrawAlloc(uint32_t(count) * sizeof(int32_t)));
    auto* local = static_cast<uint16_t*>(ZuGxDrawAlloc(uint32_t(count > 2 ? (count - 2) * 3 : 1) * 2));
    if (!corners || !list || !local) {
        g_zuGx->frameCursor = mark;
        return nullptr;
    }
    int32_t polygons = 0, triangles = 0;
    bool lastFan = false;
    for (int32_t start = 0; start < count;) {
        int32_t end = start + 1;
        while (end < count && indices[end] != indices[end - 1]) ++end;
        int32_t n = end - start;
        ++polygons;
        if (n >= 3) {
            project(user, indices + start, n, corners);
            lastFan = ZuGxEarClip(corners, n, local, list);
            // The local corner numbers are turned back into the caller's vertex indices.
            for (int32_t t = 0; t < (n - 2) * 3; ++t) out[triangles * 3 + t] = indices[start + local[t]];
            triangles += n - 2;
        }
        start = end + 1;  // the repeated index closes the polygon
    }
    g_zuGx->frameCursor = mark;
    *outCount = triangles * 3;
    *fan = polygons == 1 && lastFan;
    return out;
}

}  // namespace zu
