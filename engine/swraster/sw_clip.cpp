// Clipping of polygons and lines, plane by plane, against the perspective frustum, the
// orthographic box or the clip rectangle. Created vertices go to the clip scratch from its start
// on every call; those inside every plane are projected at once.
#include <algorithm>
#include <cstdlib>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_transform.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

namespace {

// Cuts polygons and lines to the visible region, working in place on g_zuSwVertexList and the
// caller's codes. Each entry point builds a fresh Clipper with a snapshot of the view, which then
// handles one plane after another: ends on opposite sides of a plane go to a cut, and the cut's
// result is finished and put into the list. A code bit marks a vertex as outside one plane, and a
// result of 0 means nothing is left to draw. Created vertices live in shared scratch storage, so
// the list is good only until the next clip call.
enum Flavour { kPerspective, kOrtho, kScreen };

// State of a single clip call. The code bits are 0x01 near, 0x02 far, 0x04 and 0x08 for x above
// and below its limits, 0x10 and 0x20 the same for y; screen space uses only the last four.
struct Clipper {
    Flavour flavour;
    int32_t mask;
    ZuSwView view;
    int32_t depth = 0;      // screen space: the depth created vertices take
    uint32_t colour = 0;    // lines: the colour of created ends
    bool line = false;
    int32_t created = 0;
    bool failed = false;    // a cut that cannot be computed drops the primitive

    // Perspective bounds x and y by the vertex's own z, so a point is inside when |x| <= z. The
    // orthographic box is fixed at 4096 either side.
    int32_t Limit(int32_t z) const { return flavour == kOrtho ? 4096 : z; }
    uint16_t SideBits(int32_t x, int32_t y, int32_t z) const {
        // The comparison is done in 64 bits because negating the lowest 32-bit value would
        // overflow.
        int64_t l = Limit(z);
        uint16_t c = x > l ? 0x04 : -int64_t(x) > l ? 0x08 : 0;
        return uint16_t(c | (y > l ? 0x10 : -int64_t(y) > l ? 0x20 : 0));
    }
    uint16_t YBits(int32_t y, int32_t z) const {
        int64_t l = Limit(z);
        return y > l ? 0x10 : -int64_t(y) > l ? 0x20 : 0;
    }

    // Both branches map the limit to half the scale: with scaleX = 5120, x = z in perspective and
    // x = 4096 in ortho both give 2560. Fails only for a perspective vertex with z = 0.
    bool Project(ZuSwSetupVertex* o) {
        int64_t px, py;
        if (flavour == kOrtho) {
            px = (int64_t(view.scaleX) * o->x) >> 13, py = (int64_t(view.scaleY) * o->y) >> 13;
            px = int16_t(px), py = int16_t(py);
        } else {
            if (o->z == 0) return false;
            px = ((int64_t(o->x) * 2048) / o->z * view.scaleX) >> 12;
            py = ((int64_t(o->y) * 2048) / o->z * view.scaleY) >> 12;
        }
        int32_t x = int32_t(px), y = int32_t(py), sx = x, sy = y;
        // Quarter turns about the centre. ~x is -x - 1, so position 0 mirrors to -1 and not onto
        // itself.
        switch (view.orientation & 3) {
            case 1: sx = ~y, sy = x; break;
            case 2: sx = ~x, sy = ~y; break;
            case 3: sx = y, sy = ~x; break;
            default: break;
        }
        // The sum is taken on unsigned 16-bit values and then wraps into the signed 16-bit screen
        // coordinate.
        o->sx = int16_t(uint16_t(sx) + uint16_t(view.centreX));
        o->sy = int16_t(uint16_t(sy) + uint16_t(view.centreY));
        return true;
    }

    // Attributes of a created vertex at fraction t (16 or 12 fraction bits) from a to b.
    void Interpolate(ZuSwSetupVertex* o, const ZuSwSetupVertex& a, const ZuSwSetupVertex& b, int64_t t, int32_t shift) {
        auto lerp = [&](int32_t p, int32_t q) { return int32_t(p + ((int64_t(q - p) * t) >> shift)); };
        // A line has one flat colour, so its created ends need no texture coordinates or blending.
        if (line) {
            o->colour = colour;
            return;
        }
        if (mask & 1) o->u = int16_t(lerp(a.u, b.u)), o->v = int16_t(lerp(a.v, b.v));
        if (mask & 4) o->s = int16_t(lerp(a.s, b.s)), o->t = int16_t(lerp(a.t, b.t));
        if (mask & 2) {
            // With mask bit 1 set and bit 8 clear only the lowest colour byte is interpolated; the
            // upper three keep what the scratch slot held.
            int32_t bytes = (mask & 1) && !(mask & 8) ? 1 : 4;
            uint32_t c = o->colour;
            for (int32_t k = 0; k < bytes; ++k) {
                uint32_t p = (a.colour >> (8 * k)) & 0xff, q = (b.colour >> (8 * k)) & 0xff;
                c = (c & ~(0xffu << (8 * k))) | (uint32_t(lerp(int32_t(p), int32_t(q))) & 0xff) << (8 * k);
            }
            o->colour = c;
        }
    }

    // The vertex where the edge from inside a to outside b crosses the plane; null when none.
    ZuSwSetupVertex* Cut(int32_t plane, const ZuSwSetupVertex& a, const ZuSwSetupVertex& b, int32_t* code) {
        if (created >= kZuSwMaxVertices) {
            failed = true;
            return nullptr;
        }
        // The slot is claimed only when Finish raises created, so a cut that yields nothing leaves
        // it for the next one.
        ZuSwSetupVertex* o = g_zuSwClipScratch + created;
        if (flavour == kScreen) return CutScreen(plane, a, b, code, o);
        int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y, dz = int64_t(b.z) - a.z;
        bool ortho = flavour == kOrtho;
        int64_t num = 0, den = 0;
        // The view's near and far distances are scaled by 64 to match the units of vertex z.
        int32_t n = view.nearZ * 64, f = view.farZ * 64;
        switch (plane) {
            case 0x01: num = n - int64_t(a.z), den = dz; break;
            case 0x02: num = f - int64_t(a.z), den = dz; break;
            // The fraction is num / den. For the plane x = z, a at x = 0 and b at x = 200, both
            // with z = 100, give -100 / -200, so t is 32768 and the new x is 100.
            case 0x04: ortho ? (num = 4096 - int64_t(a.x), den = dx) : (num = int64_t(a.x) - a.z, den = dz - dx); break;
            case 0x08: ortho ? (num = int64_t(a.x) + 4096, den = -dx) : (num = -(int64_t(a.x) + a.z), den = dz + dx); break;
            case 0x10: ortho ? (num = 4096 - int64_t(a.y), den = dy) : (num = int64_t(a.y) - a.z, den = dz - dy); break;
            default: ortho ? (num = int64_t(a.y) + 4096, den = -dy) : (num = int64_t(a.y) + a.z, den = -(dz + dy)); break;
        }
        // An edge with no depth change cannot meet the near or far plane, so the whole primitive
        // is dropped. At the side planes a nearly parallel edge only goes without its new vertex.
        if (plane <= 0x02) {
            if (den == 0) {
                failed = true;
                return nullptr;
            }
        } else if (std::llabs(den) < 3) {
            return nullptr;
        }
        // The crossing lies on the edge: wild coordinates, whose quotient would not, stay at its ends.
        const int64_t t = std::clamp<int64_t>((num << 16) / den, 0, int64_t(1) << 16);
        auto step = [&](int32_t p, int64_t d) { return int32_t(p + ((t * d) >> 16)); };
        o->x = step(a.x, dx), o->y = step(a.y, dy);
        uint16_t bits;
        if (plane <= 0x02) {
            // z is set to the plane itself, not interpolated, so rounding cannot leave the vertex
            // slightly in front of or behind it.
            o->z = plane == 0x01 ? n : f;
            bits = SideBits(o->x, o->y, o->z);
        } else {
            o->z = step(a.z, dz);
            // Only planes still to come are tested: a cut at near or far may lie outside any side,
            // one at an x plane only outside a y plane, and one at a y plane has nothing left to
            // fail.
            bits = plane <= 0x08 ? YBits(o->y, o->z) : 0;
        }
        Interpolate(o, a, b, t, 16);
        return Finish(o, bits, code);
    }

    // Works on sx and sy in eighths of a pixel. With the right edge at pixel 20 the edge is 160;
    // going from sx 80 to 180 gives t = (80 << 12) / 100 = 3276, and a sy rising from 0 to 100
    // becomes 79.
    ZuSwSetupVertex* CutScreen(int32_t plane, const ZuSwSetupVertex& a, const ZuSwSetupVertex& b, int32_t* code,
                               ZuSwSetupVertex* o) {
        const int32_t* r = g_zuSw.target.clip;  // left, top, right, bottom
        bool vertical = plane <= 0x08;          // a cut at the left or right edge
        int32_t edge = 8 * (plane == 0x04 ? r[2] : plane == 0x08 ? r[0] : plane == 0x10 ? r[3] : r[1]);
        int32_t a0 = vertical ? a.sx : a.sy, d0 = (vertical ? b.sx : b.sy) - a0;
        int32_t a1 = vertical ? a.sy : a.sx, d1 = (vertical ? b.sy : b.sx) - a1;
        if (std::abs(d0) < 3) return nullptr;
        int64_t t = (int64_t(edge - a0) << 12) / d0;
        int64_t p = t * d1;
        // The negative case is shifted as a positive number, so the offset rounds towards zero in
        // both directions.
        auto other = int16_t(a1 + (p >= 0 ? p >> 12 : -((-p) >> 12)));
        if (vertical) o->sx = int16_t(edge), o->sy = other;
        else o->sy = int16_t(edge), o->sx = other;
        uint16_t bits = 0;
        if (vertical) bits = o->sy > 8 * r[3] ? 0x10 : o->sy < 8 * r[1] ? 0x20 : 0;
        Interpolate(o, a, b, t, 12);
        return Finish(o, bits, code);
    }

    ZuSwSetupVertex* Finish(ZuSwSetupVertex* o, uint16_t bits, int32_t* code) {
        *code = bits;
        // A vertex with bits left will be removed by a later plane, so it is counted but not
        // projected.
        if (bits) {
            o->code = bits;
        } else if (flavour == kScreen) {
            o->code = kZuSwCodeScreen;
            o->z = depth;
            // Screen-space vertices carry their packed position in both x and y, with sx in the
            // low half and sy in the high half.
            o->x = o->y = int32_t(uint32_t(uint16_t(o->sx)) | uint32_t(uint16_t(o->sy)) << 16);
        } else {
            o->code = flavour == kOrtho ? kZuSwCodeOrtho : 0;
            if (!Project(o)) {
                failed = true;
                return nullptr;
            }
        }
        ++created;
        return o;
    }

    // Returns the new vertex count. The codes array needs room for kZuSwMaxVertices entries,
    // because cuts can make the polygon longer than it came in.
    int32_t Polygon(int32_t count, int32_t* codes, int32_t orCodes) {
        if (count < 1 || count > kZuSwMaxVertices || !g_zuSwClipScratch) return 0;
        // In screen space each created vertex takes the depth of the first vertex.
        depth = g_zuSwVertexList[0]->z;
        int32_t run = orCodes, n = count;
        const int32_t none = flavour == kScreen ? 0x3c : 0x3f;
        // Near and far come first because the perspective side limits depend on z.
        for (int32_t plane = flavour == kScreen ? 0x04 : 0x01; plane <= 0x20; plane <<= 1) {
            if (!(run & plane)) continue;
            ZuSwSetupVertex* in[kZuSwMaxVertices] = {};
            int32_t inCodes[kZuSwMaxVertices] = {};
            // The pass writes its output over the shared list, so it reads from copies.
            std::copy_n(g_zuSwVertexList, n, in);
            std::copy_n(codes, n, inCodes);
            int32_t out = 0, orOut = 0, andOut = none;
            auto append = [&](ZuSwSetupVertex* v, int32_t c) {
                if (out >= kZuSwMaxVertices) {
                    failed = true;
                    return;
                }
                g_zuSwVertexList[out] = v, codes[out] = c;
                orOut |= c, andOut &= c, ++out;
            };
            // The first vertex goes in before the loop, which ends with the closing edge back to
            // it; the cur != 0 test below keeps it from being added twice.
            if (!(inCodes[0] & plane)) append(in[0], inCodes[0]);
            for (int32_t i = 1, prev = 0; i <= n; ++i) {
                int32_t cur = i == n ? 0 : i;
                if ((inCodes[prev] ^ inCodes[cur]) & plane) {
                    bool prevInside = !(inCodes[prev] & plane);
                    int32_t c = 0;
                    // The cut always runs from the inside end to the outside end. Neighbours that
                    // walk a shared edge in opposite directions thus compute the same point and
                    // leave no gap.
                    ZuSwSetupVertex* v = prevInside ? Cut(plane, *in[prev], *in[cur], &c) : Cut(plane, *in[cur], *in[prev], &c);
                    if (v) append(v, c);
                }
                if (cur != 0 && !(inCodes[cur] & plane)) append(in[cur], inCodes[cur]);
                if (failed) return 0;
                prev = cur;
            }
            // A bit common to all remaining vertices means the polygon lies wholly beyond one
            // plane.
            if (andOut != 0 || out == 0) return 0;
            if (!(orOut & 0x3f)) return out;
            // Taking the codes afresh skips planes that no remaining vertex crosses and picks up
            // bits set on created vertices.
            n = out, run = orOut;
        }
        return n;
    }

    // Returns 2 when a segment remains and 0 otherwise, keeping the order of the two ends.
    int32_t Line(int32_t* codes) {
        if (!g_zuSwClipScratch) return 0;
        line = true;
        colour = g_zuSwVertexList[0]->colour;
        int32_t run = codes[0] | codes[1];
        const int32_t none = flavour == kScreen ? 0x3c : 0x3f;
        for (int32_t plane = flavour == kScreen ? 0x04 : 0x01; plane <= 0x20; plane <<= 1) {
            if (!(run & plane)) continue;
            ZuSwSetupVertex* in[2] = {g_zuSwVertexList[0], g_zuSwVertexList[1]};
            int32_t inCodes[2] = {codes[0], codes[1]};
            int32_t out = 0, orOut = 0, andOut = none;
            auto append = [&](ZuSwSetupVertex* v, int32_t c) {
                if (out < 2) g_zuSwVertexList[out] = v, codes[out] = c;
                orOut |= c, andOut &= c, ++out;
            };
            bool firstInside = !(inCodes[0] & plane), secondInside = !(inCodes[1] & plane);
            if (firstInside) append(in[0], inCodes[0]);
            if (firstInside != secondInside) {
                const ZuSwSetupVertex& a = firstInside ? *in[0] : *in[1];
                // A created end takes the depth of the inside end in screen space.
                depth = a.z;
                int32_t c = 0;
                ZuSwSetupVertex* v = Cut(plane, a, firstInside ? *in[1] : *in[0], &c);
                if (failed) return 0;
                if (v) append(v, c);
            }
            if (secondInside) append(in[1], inCodes[1]);
            // Fewer than two ends remain when both were outside this plane, or when the edge was
            // too close to parallel for a cut.
            if (out != 2 || andOut != 0) return 0;
            if (!(orOut & 0x3f)) return 2;
            run = orOut;
        }
        return 2;
    }
};

// A new Clipper starts with created at 0, so each call overwrites the scratch vertices of the one
// before.
Clipper Make(Flavour f, int32_t mask) { return Clipper{f, mask, ZuSwCurrentView()}; }

}  // namespace

// Without a context the view is all zeros. The centre is cut to 16 bits, the width in which
// Project adds it.
ZuSwView ZuSwCurrentView() {
    ZuSwView v{};
    if (!g_zuGx) return v;
    const CZuGxContext& c = *g_zuGx;
    v.nearZ = c.xf.scaledNear, v.farZ = c.xf.scaledFar;
    v.scaleX = c.xf.projMulX, v.scaleY = c.xf.projMulY;
    v.viewportWidth = c.xf.vpWidth, v.viewportHeight = c.xf.vpHeight;
    v.orientation = c.rotation & 3;
    v.centreX = int16_t(c.xf.rotCentreX), v.centreY = int16_t(c.xf.rotCentreY);
    return v;
}

int32_t ZuSwClipPolygon(int32_t mask, int32_t count, int32_t* codes, int32_t orCodes) {
    return Make(kPerspective, mask).Polygon(count, codes, orCodes);
}
int32_t ZuSwClipPolygonOrtho(int32_t mask, int32_t count, int32_t* codes, int32_t orCodes) {
    return Make(kOrtho, mask).Polygon(count, codes, orCodes);
}
int32_t ZuSwClipPolygon2D(int32_t mask, int32_t count, int32_t* codes, int32_t orCodes) {
    return Make(kScreen, mask).Polygon(count, codes, orCodes);
}
// The line forms pass a mask of 0, because Interpolate returns before reading it.
int32_t ZuSwClipLine(int32_t* codes) { return Make(kPerspective, 0).Line(codes); }
int32_t ZuSwClipLineOrtho(int32_t* codes) { return Make(kOrtho, 0).Line(codes); }
int32_t ZuSwClipLine2D(int32_t* codes) { return Make(kScreen, 0).Line(codes); }

}  // namespace zu
