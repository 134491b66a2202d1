// Polygon set-up and scan conversion: a record's vertices are gathered, rejected or clipped,
// turned into one edge per non-horizontal side with fixed-point starts and gradients, and
// walked down the screen line by line; every span between a downward and an upward edge goes
// to the drawer of the polygon's span mode.
//
// Numbers: screen x, y in eighths of a pixel; edge x with 18 fraction bits and a 3/8 bias;
// u, v with 16 fraction bits over texels x 16; colours and intensity << 20. The set-up's
// 32-bit arithmetic wraps: products that may leave 32 bits are formed unsigned.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "engine/gx/stream/gx_stream.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

namespace {

// The value indexes kKinds, so the enumerators and the table rows must stay in the same order.
// BuildEdge, Walk::Attributes and Walk::Step also branch on it, so a new kind needs a case in
// each.
enum Kind { kFlat, kGouraud, kTex, kLitTex, kRgbTex, kEnv, kLitEnv };

// Which optional words a record of the kind carries, read by Gather, and the mask handed to the
// clippers. In the table below, mask bit 1 goes with a material, 2 with vertex colours and 4 with
// environment coordinates, while 8 is set for the flat, Gouraud and RGB-lit kinds.
struct KindInfo {
    bool vertexColour, polygonColour, material, env;
    int32_t clipMask;
};
constexpr KindInfo kKinds[7] = {
    {false, true, false, false, 8},  {true, false, false, false, 10}, {false, true, true, false, 1},
    {true, false, true, false, 3},   {true, false, true, false, 11},  {false, true, true, true, 5},
    {true, false, true, true, 7},
};

constexpr uint16_t kDown = kZuSwEdgeDown, kFlatDepth = kZuSwEdgeFlatDepth, kPersp = kZuSwEdgePersp,
                   kUConst = kZuSwEdgeUConst, kVConst = kZuSwEdgeVConst, kIConst = kZuSwEdgeIConst,
                   kSConst = kZuSwEdgeSConst, kTConst = kZuSwEdgeTConst;

using Edge = ZuSwEdge;

// One polygon's edges at a time: Edges refills the pool from slot 0, so an edge pointer is only
// good until the next polygon is set up.
Edge g_pool[kZuSwMaxVertices];
// Heads of the edge lists, indexed by the line where an edge starts and linked through Edge::next.
// Edges expects each list to be empty, and Run empties each one it passes.
std::vector<Edge*> g_buckets;
bool g_drawing = false;

inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Shl(int32_t a, int32_t n) { return int32_t(uint32_t(a) << n); }
// Zero counts as positive. Multiplying a shifted magnitude by the sign rounds towards zero, where
// shifting a negative number would round down.
inline int32_t Sgn(int32_t a) { return a < 0 ? -1 : 1; }

// The shifts in this code take ZuSwRecip(n) as 2^30 / n. From 32768 up the argument is divided by
// 8 and so is the result: 40000 reads ZuSwRecip(5000) >> 3.
int32_t Rz(int32_t k) { return k < 32768 ? ZuSwRecip(k) : ZuSwRecip(k >> 3) >> 3; }
// Turns a W value, with 14 fraction bits, back into a depth by interpolating two neighbouring
// reciprocals. X = 0x6000 is 1.5 and gives the midpoint of ZuSwRecip(1) and ZuSwRecip(2). The
// clamp at 32766 keeps i + 1 within 32767.
int32_t Dz(int32_t X) {
    int32_t i = std::clamp(X >> 14, 0, 32766);
    int32_t a = ZuSwRecip(i), b = ZuSwRecip(i + 1);
    return a + int32_t((int64_t(b - a) * (X & 0x3fff)) >> 14);
}
int32_t Reciprocal(int32_t i) {
    int32_t a = std::abs(i);
    int32_t r = a < 32768 ? ZuSwRecip(a) : ZuSwRecip(a >> 3) >> 3;
    return i < 0 ? -r : r;
}
// The reciprocal of J read with 14-bit interpolation.
int32_t InterpolatedReciprocal(int32_t J) {
    // The shift rounds down and the mask gives a positive fraction, so negative values interpolate
    // correctly too: -0x6000 yields K = -2 with fraction 0x2000, halfway between Reciprocal(-2)
    // and Reciprocal(-1).
    int32_t K = J >> 14;
    int32_t a = Reciprocal(K), b = Reciprocal(K + 1);
    return a + int32_t((int64_t(b - a) * (J & 0x3fff)) >> 14);
}

int32_t LineOf(int32_t y) { return (y + 3) >> 3; }

// The level of a texel-per-pixel ratio m (20 fraction bits): 1.25 or more per level step.
int32_t MipLevelOf(uint32_t m, int32_t M) {
    int32_t L = 0;
    // A binary search over thresholds that double from 1.25: 2.5 gives level 2, 5 gives 3 and 10
    // gives 4. A ratio of 6.0 fails the first test, passes the second with L = 2 and m = 1.5, and
    // then passes the third for level 3. M caps the result.
    if ((m >> 4) >= 0xa0000) L = 4, m >>= 4;
    if ((m >> 2) >= 0xa0000) L += 2, m >>= 2;
    if ((m & ~1u) >= 0x140000) L += 1;
    return std::min(L, M);
}

// a is the upper vertex and p the distance in eighths from a to the first line centre. dx is the x
// step per line, and x is moved down to that centre before the walk starts.
void Position(Edge& e, const ZuSwSetupVertex& a, const ZuSwSetupVertex& b, int32_t Rdy, int32_t p) {
    int32_t dx = int32_t((int64_t(b.sx - a.sx) * Rdy) >> 12);
    int32_t m = Mul(dx, p);
    e.dx = dx;
    // Adding 3 eighths makes x >> 18 the first pixel whose centre is at or right of the edge, the
    // rule LineOf applies to lines. The pre-step dx * p / 8 is rounded towards zero for both
    // directions.
    e.x = Add(Shl(a.sx + 3, 15), m < 0 ? -((-m) >> 3) : m >> 3);
    e.endLine = LineOf(b.sy);
}

// Sets up W, a scaled reciprocal of depth that is linear on the screen, and decides whether this
// edge needs correction. kFlatDepth and kPersp are never both set, and equal depths leave Z0 and Q
// unwritten.
void Depth(Edge& e, const ZuSwSetupVertex& a, const ZuSwSetupVertex& b, int32_t dy, int32_t Rdy, int32_t p) {
    int32_t k0 = a.z >> 3, k1 = b.z >> 3, W0 = Rz(k0);
    if (k0 == k1) {
        e.W = Shl(W0, 4), e.dW = 0, e.flags |= kFlatDepth;
        return;
    }
    int32_t W1 = Rz(k1), D = W1 - W0;
    int32_t dW = int32_t((int64_t(std::abs(D)) * Rdy) >> 23);
    e.dW = D < 0 ? -dW : dW;
    // The pre-step is dW * p / 8, with the shift split in two so that the product stays smaller.
    e.W = Add(Shl(W0, 4), ((e.dW >> 1) * p) >> 2);
    int32_t spread = (std::abs(b.sx - a.sx) + dy + 8) >> 1;
    // Correction is used when the depth change, weighed by the edge's length, outgrows the nearer
    // depth. With an |x| + y extent of 312 eighths, spread is 160: depths 1000 and 1100 compare
    // 16000 with 16000 and stay linear, while 1000 and 1101 compare 16000 with 16160 and set
    // kPersp.
    if (Shl(std::min(k0, k1), 4) < Mul(std::abs(k1 - k0), spread)) {
        e.flags |= kPersp;
        // Z0 comes from W through Dz, the same path Values takes later, so a W equal to the start
        // value gives exactly t = 0. Q is the reciprocal of the depth difference between the ends.
        e.Z0 = Dz(Shl(W0, 4));
        e.Q = InterpolatedReciprocal(Shl(Dz(Shl(W1, 4)) - e.Z0, 4));
    }
}

// u' or v' along the edge.
void TexCoord(int32_t a0, int32_t a1, int32_t Rdy, int32_t p, bool persp, uint16_t constant, Edge& e, int32_t& value,
              int32_t& gradient) {
    // A falling coordinate starts one unit lower, so that a start exactly on a texel boundary
    // truncates into the texel it is moving towards.
    value = Shl(a0, 16) - (a1 < a0 ? 1 : 0);
    if (a0 == a1) {
        e.flags |= constant;
        gradient = 0;
        return;
    }
    // On a perspective edge the gradient holds the whole difference between the ends, not a step
    // per line, and the value stays at the upper vertex. Values interpolates between them, and
    // Step must leave both alone.
    if (persp) {
        gradient = a1 - a0;
        return;
    }
    // A height of one eighth. Such a side reaches a line centre only with p = 0 and covers just
    // that line, so it needs no pre-step and its gradient is not used to step. The usual formula
    // would shift the difference up by 19 bits here.
    if (Rdy == 0x40000000) {
        gradient = a1 - a0;
        return;
    }
    gradient = int32_t((int64_t(a1 - a0) * Rdy) >> 11);
    value = Add(value, ((gradient >> 2) * p) >> 1);
}

// Colour counterpart of TexCoord. On a perspective edge the gradient is the whole difference << 3,
// which the >> 13 in Values brings back to 20 fraction bits; otherwise it is the step per line.
void Channel(int32_t c0, int32_t c1, int32_t Rdy, int32_t p, bool persp, int32_t& value, int32_t& gradient) {
    value = Shl(c0, 20);
    if (persp) {
        gradient = Shl(c1 - c0, 3);
        return;
    }
    gradient = Mul(c1 - c0, Rdy >> 7);
    value = Add(value, Mul(gradient >> 3, p));
}

// The dithered walk raises some pixels by one level and lowers none; with dithering the intensity
// is taken 6 lower beforehand. It stops at 0, so 4 becomes 0 and not -2.
int32_t Intensity(uint32_t colour, bool dither) { return std::max(0, int32_t(colour & 0xff) - (dither ? 6 : 0)); }

// One edge of a polygon of this kind; perspective: a textured polygon with depth-corrected edges.
void BuildEdge(Kind kind, bool perspective, bool dither, Edge& e, const ZuSwSetupVertex& a, const ZuSwSetupVertex& b) {
    // a must be the upper vertex and the two must lie on different lines, which makes dy positive.
    // Edges arranges this before it calls a set-up function.
    int32_t dy = b.sy - a.sy;
    // p is the distance from a to its first line centre, 0 to 7 eighths. For a.sy = 10 the line is
    // 1 with its centre at 12, and 7 - (13 & 7) = 2.
    int32_t Rdy = ZuSwRecip(dy), p = 7 - ((a.sy + 3) & 7);
    // Pool slots are reused, so flags of an earlier edge must go. It also means that kDown has to
    // be added after set-up.
    e.flags = 0;
    Position(e, a, b, Rdy, p);
    if (kind == kFlat) return;
    // Gouraud edges always carry depth, since Pieces may split their spans. Linear textured and
    // environment edges skip it, and their W must not be read.
    bool depth = kind == kGouraud || perspective;
    if (depth) Depth(e, a, b, dy, Rdy, p);
    bool persp = (e.flags & kPersp) != 0;
    if (kind == kGouraud) {
        // Colours pass through a 32-entry table of 6-bit values, brought to the 8-bit scale by <<
        // 2. Alpha below is already 8-bit and skips the table.
        const uint8_t* E = ZuSwChannelTable();
        for (int32_t k = 0; k < 3; ++k) {
            int32_t c0 = E[((a.colour >> (8 * k)) & 0xff) >> 3] << 2, c1 = E[((b.colour >> (8 * k)) & 0xff) >> 3] << 2;
            Channel(c0, c1, Rdy, p, persp, e.c[k], e.dc[k]);
        }
        Channel(int32_t(a.colour >> 24), int32_t(b.colour >> 24), Rdy, p, persp, e.c[3], e.dc[3]);
        return;
    }
    TexCoord(a.u, b.u, Rdy, p, persp, kUConst, e, e.u, e.du);
    TexCoord(a.v, b.v, Rdy, p, persp, kVConst, e, e.v, e.dv);
    if (kind == kRgbTex) {
        for (int32_t k = 0; k < 4; ++k)
            Channel(int32_t((a.colour >> (8 * k)) & 0xff), int32_t((b.colour >> (8 * k)) & 0xff), Rdy, p, persp, e.c[k],
                    e.dc[k]);
    }
    if (kind == kLitTex || kind == kLitEnv) {
        int32_t i0 = Intensity(a.colour, dither), i1 = Intensity(b.colour, dither);
        e.i = Shl(i0, 20);
        if (persp) {
            e.di = Shl(i1 - i0, 3);
        } else {
            e.di = Mul(i1 - i0, Rdy >> 7);
            e.i = Add(e.i, ((e.di >> 1) * p) >> 2);
        }
        if (i0 == i1) e.flags |= kIConst, e.di = 0;
    }
    if (kind == kEnv || kind == kLitEnv) {
        // Environment coordinates are always linear along the edge. The early return is the same
        // one-eighth case as in TexCoord.
        auto pair = [&](int32_t a0, int32_t a1, uint16_t constant, int32_t& value, int32_t& gradient) {
            value = Shl(a0, 16);
            if (Rdy == 0x40000000) {
                gradient = a1 - a0;
                return;
            }
            if (a0 == a1) e.flags |= constant;
            gradient = int32_t((int64_t(a1 - a0) * Rdy) >> 11);
            value = Add(value, ((gradient >> 1) * p) >> 2);
        };
        pair(a.s, b.s, kSConst, e.s, e.ds);
        pair(a.t, b.t, kTConst, e.t, e.dt);
    }
}

// Only the three plain textured kinds have a perspective variant; the other kinds ignore the
// argument.
ZuSwEdgeSetup EdgeSetupOf(Kind kind, bool perspective) {
    switch (kind) {
        case kFlat: return &ZuSwEdgeFlat;
        case kGouraud: return &ZuSwEdgeGouraud;
        case kTex: return perspective ? &ZuSwEdgeTexPersp : &ZuSwEdgeTexAffine;
        case kLitTex: return perspective ? &ZuSwEdgeLitTexPersp : &ZuSwEdgeLitTexAffine;
        case kRgbTex: return perspective ? &ZuSwEdgeRgbTexPersp : &ZuSwEdgeRgbTexAffine;
        case kEnv: return &ZuSwEdgeEnvTex;
        case kLitEnv: return &ZuSwEdgeLitEnvTex;
    }
    return &ZuSwEdgeFlat;
}

// State of the one polygon being drawn. kind, info and dither must be set before Gather; Gather
// fills the vertices and perspective, Edges needs those and fills first, end and sums, and
// AffineLevel needs the sums.
struct Polygon {
    Kind kind;
    const KindInfo* info;
    uint32_t header;
    uint32_t colourWord;
    const ZuSwMaterial* material;
    int32_t n;
    bool perspective;  // textured kinds with depth-corrected edges
    bool dither;
    // Lines covered by the polygon; end is exclusive.
    int32_t first, end;
    int32_t edges;
    int32_t sums[5];  // Suy, Svy, Sux, Svx, Sxy

    // Reads the record's words in order: header, colour, material, then for each vertex its
    // colour, vertex pointer, u/v pair and s/t pair, where the kind has them. A false return means
    // that nothing is to be drawn, and no edge has been queued yet.
    bool Gather(ZuSwWord* h) {
        header = uint32_t(h[0]);
        n = int32_t((header >> kZuSwVertexCountShift) & 63);
        if (n < 3 || !g_zuSwVertexBuffer || !g_zuSw.reciprocals || !g_zuSw.target.pixels) return false;
        int32_t w = 1;
        colourWord = info->polygonColour ? uint32_t(h[w++]) : 0;
        material = info->material ? reinterpret_cast<const ZuSwMaterial*>(h[w++]) : nullptr;
        if (info->material && (!material || !material->mip[0].texels)) return false;
        // An outcode bit that survives the AND means all vertices lie outside the same plane, so
        // the polygon is dropped. A bit in the OR means that some vertex is outside and clipping
        // is needed.
        int32_t andCodes = 0x3f, orCodes = 0;
        int32_t zmin = 0x7f000000, zmax = 0, xmin = 0x7f00, xmax = 0, ymin = 0x7f00, ymax = 0;
        for (int32_t k = 0; k < n; ++k) {
            ZuSwSetupVertex& o = g_zuSwVertexBuffer[k];
            if (info->vertexColour) o.colour = uint32_t(h[w++]);
            const auto* sv = reinterpret_cast<const ZuGxTransformedVertex*>(h[w++]);
            if (!sv) return false;
            o.sx = sv->sx, o.sy = sv->sy, o.x = sv->x, o.y = sv->y, o.z = sv->z, o.code = sv->flags;
            if (info->material) {
                auto uv = uint32_t(h[w++]);
                // The scale has 8 fraction bits, so 256 keeps the coordinate. The product is cut
                // to 16 bits after the shift.
                o.u = int16_t(Mul(int16_t(uv), material->uScale) >> 8);
                o.v = int16_t(Mul(int16_t(uv >> 16), material->vScale) >> 8);
            }
            if (info->env) {
                auto st = uint32_t(h[w++]);
                o.s = int16_t(st), o.t = int16_t(st >> 16);
            }
            g_zuSwVertexList[k] = &o;
            g_zuSwCodeList[k] = o.code;
            andCodes &= o.code, orCodes |= o.code;
            zmin = std::min(zmin, o.z), zmax = std::max(zmax, o.z);
            xmin = std::min<int32_t>(xmin, o.sx), xmax = std::max<int32_t>(xmax, o.sx);
            ymin = std::min<int32_t>(ymin, o.sy), ymax = std::max<int32_t>(ymax, o.sy);
        }
        if (andCodes) return false;
        bool clipped = false;
        if (orCodes & 0x3f) {
            // The first vertex's code picks the clipper for the whole polygon. Clipping works on
            // the vertex and code lists and changes n, so later steps must read g_zuSwVertexList
            // and not the vertex buffer.
            uint16_t c = g_zuSwVertexList[0]->code;
            auto clip = (c & kZuSwCodeScreen) ? &ZuSwClipPolygon2D : (c & kZuSwCodeOrtho) ? &ZuSwClipPolygonOrtho : &ZuSwClipPolygon;
            n = clip(info->clipMask, n, g_zuSwCodeList, orCodes);
            if (n < 3) return false;
            clipped = true;
        }
        perspective = false;
        if (kind == kTex || kind == kLitTex || kind == kRgbTex) {
            int32_t spread = ((xmax - xmin) + (ymax - ymin) + 8) >> 4;
            // The extents were taken before clipping, so a clipped polygon is treated as
            // perspective without the test. Otherwise depth range is weighed against size: with
            // extents adding up to 392 eighths spread is 25, and for zmin = 1000 a range of 80
            // stays affine (2000 against 2000) while 81 does not (2000 against 2025).
            perspective = clipped || !(Mul(2, zmin) >= Mul(Sub(zmax, zmin), spread));
        }
        return true;
    }

    // Edges into the line buckets; false when the polygon covers no row centre or lies where
    // the buckets do not reach.
    bool Edges() {
        ZuSwSetupVertex** list = g_zuSwVertexList;
        int32_t lines[kZuSwMaxVertices];
        // The last vertex seeds the range because the loop further down closes the outline with
        // the side from it to vertex 0.
        first = end = LineOf(list[n - 1]->sy);
        for (int32_t k = 0; k < n; ++k) {
            lines[k] = LineOf(list[k]->sy);
            first = std::min(first, lines[k]), end = std::max(end, lines[k]);
        }
        if (first == end) return false;
        int32_t height = int32_t(g_buckets.size());
        if (first < 0 || first >= height) return false;
        end = std::min(end, height);
        std::fill(std::begin(sums), std::end(sums), 0);
        edges = 0;
        const ZuSwEdgeSetup setup = EdgeSetupOf(kind, perspective);
        const ZuSwSetupVertex* prev = list[n - 1];
        int32_t Lp = lines[n - 1];
        for (int32_t k = 0; k < n; ++k) {
            const ZuSwSetupVertex* cur = list[k];
            int32_t Lc = lines[k];
            if (material) {
                // Shoelace sums over all sides, horizontal ones included, so they come before the
                // line test. Divided by the x-y area in sums[4], the other four give the u and v
                // change per unit of x and y.
                int32_t dyv = prev->sy - cur->sy, sx = cur->sx + prev->sx;
                sums[0] = Add(sums[0], Mul(cur->u + prev->u, dyv));
                sums[1] = Add(sums[1], Mul(cur->v + prev->v, dyv));
                sums[2] = Add(sums[2], Mul(prev->u - cur->u, sx));
                sums[3] = Add(sums[3], Mul(prev->v - cur->v, sx));
                sums[4] = Add(sums[4], Mul(prev->sx - cur->sx, cur->sy + prev->sy));
            }
            // A side whose ends fall on the same line crosses no line centre and gets no edge.
            if (Lc != Lp) {
                bool down = Lp < Lc;
                int32_t start = down ? Lp : Lc;
                if (start < height) {
                    Edge& e = g_pool[edges++];
                    // Set-up functions want the upper vertex first; the side's original direction
                    // survives only in kDown, which Walk uses for its winding count.
                    setup(&e, down ? prev : cur, down ? cur : prev);
                    if (down) e.flags |= kDown;
                    // Pushed at the front: order within a bucket does not matter, because Run
                    // sorts the active edges by x.
                    e.next = g_buckets[size_t(start)];
                    g_buckets[size_t(start)] = &e;
                }
            }
            prev = cur, Lp = Lc;
        }
        return true;
    }

    // One mip level for an affine polygon, from its largest texel gradient. Texture units are
    // sixteenths of a texel and screen units eighths of a pixel, so the ratio T / A is halved,
    // hence << 19 for 20 fraction bits. T = 5A means 2.5 texels per pixel and gives level 2. A
    // polygon with no area takes the smallest image.
    int32_t AffineLevel() const {
        int32_t M = material->maxLevel;
        if (M == 0) return 0;
        uint32_t T = 0;
        for (int32_t k = 0; k < 4; ++k) T = std::max(T, uint32_t(std::abs(int64_t(sums[k]))));
        int64_t A = std::abs(int64_t(sums[4]));
        if (A == 0) return M;
        return MipLevelOf(uint32_t((int64_t(T) << 19) / A), M);
    }
};

// floor(64 x sqrt(h)) as the 12-bit square-root table gives it.
int32_t SquareRoot64(int32_t h) {
    auto v = uint32_t(h);
    auto entry = [](uint32_t i) { return uint32_t(std::sqrt(double(uint64_t(i) << 36))); };
    // __builtin_clz is undefined for 0, so zero is given 32 leading zeros by hand.
    int32_t zeros = v ? __builtin_clz(v) : 32;
    if (zeros <= 21) {
        // The shift is kept even because its square root, half the shift, is undone on the result.
        // h = 4096 gives s = 2 and index 1024, whose entry 2^23 >> 11 is 4096 = 64 x 64. The bit
        // just below the index rounds it.
        int32_t s = (22 - zeros) & ~1;
        uint32_t index = (v >> s) + (s > 0 ? (v >> (s - 1)) & 1 : 0);
        return int32_t(entry(index) >> (12 - s / 2));
    }
    // Small values are shifted up first for precision: h = 4 becomes 256, whose entry 2^22 >> 3 >>
    // 12 is 128 = 64 x 2.
    int32_t s = (zeros - 22) & ~1;
    return int32_t((entry(v << s) >> (s / 2)) >> 12);
}

// ---- span emission --------------------------------------------------------------------------

struct Walk {
    // Walks one polygon down the screen. A textured polygon needs SetLevel before Run, as the
    // span's mask and texels come from there. w and E belong to the span or piece being set up and
    // must be set before Attributes.
    Polygon& poly;
    uint16_t* row = nullptr;
    int32_t w = 0, E = 0;  // reciprocal of the span's width in eighths, pre-step to the first centre

    // Mask and texels must change together. rowShift stays that of the base level, which TexAffine
    // makes up for when it scales v.
    void SetLevel(int32_t L) {
        ZuSwSpanState& st = g_zuSwState;
        st.mipLevel = L;
        st.span.mask = poly.material->mip[L].mask;
        st.span.texels = poly.material->mip[L].texels;
    }

    // The steps have 20 fraction bits per texel, the scale MipLevelOf expects; the larger of the
    // two decides.
    static int32_t SpanLevel(int32_t du, int32_t dv, int32_t M) {
        return MipLevelOf(uint32_t(std::max(std::abs(int64_t(du)), std::abs(int64_t(dv)))), M);
    }

    // Edge attributes at this line: stepped, or from the depth on a perspective edge.
    struct At {
        int32_t u, v, i, c[4];
    };
    At Values(const Edge& e) const {
        At a{e.u, e.v, e.i, {e.c[0], e.c[1], e.c[2], e.c[3]}};
        if (!(e.flags & kPersp)) return a;
        // t is the share of the edge's depth range passed so far, with 30 fraction bits, so
        // 0x40000000 is 1.0. Anything from there up is pulled back to 255/256 of the way.
        int64_t t = (int64_t(Dz(e.W) - e.Z0) * e.Q) >> 10;
        if (t >= 0x40000000) t = 0x3fc00000;
        auto coord = [&](int32_t base, int32_t diff, bool constant) {
            // The sum is formed without the low two bits to leave headroom. A difference of 100 at
            // t = 0.5 adds 100 << 13, then << 2, which is 50 << 16.
            return constant ? Shl(base >> 2, 2) : Shl(Add(base >> 2, int32_t((int64_t(diff) * t) >> 16)), 2);
        };
        a.u = coord(e.u, e.du, e.flags & kUConst), a.v = coord(e.v, e.dv, e.flags & kVConst);
        if (!(e.flags & kIConst)) a.i = Add(e.i, int32_t((int64_t(e.di) * t) >> 13));
        for (int32_t k = 0; k < 4; ++k) a.c[k] = Add(e.c[k], int32_t((int64_t(e.dc[k]) * t) >> 13));
        return a;
    }

    void Channels(const int32_t* cl, const int32_t* cr, int32_t count) {
        ZuSwSpan& s = g_zuSwState.span;
        uint32_t* values[4] = {&s.colour, &s.green, &s.blue, &s.alpha};
        int32_t* steps[4] = {&s.colourStep, &s.greenStep, &s.blueStep, &s.alphaStep};
        for (int32_t k = 0; k < 4; ++k) {
            // Ends are cut to 3 fraction bits. The step comes out with 20 fraction bits and the
            // start value with 8, held in 16 bits; ZuSwLitWalk shifts the start up by 12 to match.
            // A left value of 100 becomes 800 and then 25600 = 100 x 256.
            int32_t step = Mul((cr[k] >> 17) - (cl[k] >> 17), w >> 10);
            *steps[k] = step;
            *values[k] = uint32_t(int32_t(int16_t(Add(int32_t((int64_t(step >> 2) * E) >> 13), Shl(cl[k] >> 17, 5)))));
        }
        (void)count;
    }

    void IntensitySpan(int32_t il, int32_t ir) {
        ZuSwSpan& s = g_zuSwState.span;
        int32_t f = std::min(il >> 17, 2032), g = std::min(ir >> 17, 2032);
        // Bits 6 to 10 of these values are the light level. Ends of 800 and 830 are both level 12,
        // so without dithering the span needs no step; dithering also uses the fraction and always
        // takes the stepped form.
        if (((f ^ g) & 0x7c0) || poly.dither) {
            int32_t step = Mul(w >> 10, g - f);
            s.colourStep = step;
            s.colour = uint32_t(Add(int32_t((int64_t(step >> 2) * E) >> 1), Shl(f, 17)));
        } else {
            // The OR sets bit 31 of the colour, which marks a constant intensity. colourStep still
            // holds an older value here, and the walk and Draw ignore it because of that bit.
            s.colour = uint32_t(f | ~0x3fff) << 17;
        }
    }

    // Finds the texel start and step from the two ends. The affine form stays on the polygon's
    // level; the perspective form picks a level for each span or piece from its own steps.
    void TexAffine(const At& l, const At& r, int32_t count, bool perspectiveForm) {
        ZuSwSpan& s = g_zuSwState.span;
        int32_t L = g_zuSwState.mipLevel, sh = g_zuSwState.rowShift;
        int32_t Du = (r.u >> 14) - (l.u >> 14), Dv = (r.v >> 14) - (l.v >> 14);
        // The same one-unit bias as in TexCoord, for coordinates that fall from left to right.
        int32_t u0 = Shl(l.u >> 14, 14) - (Du < 0 ? 1 : 0), v0 = Shl(l.v >> 14, 14) - (Dv < 0 ? 1 : 0);
        if (count == 1) {
            // f is the pre-step as a share of the width, with 16 fraction bits: a width of 16
            // eighths and E = 4 give 0x4000, a quarter. No level is chosen here, so a single pixel
            // uses the one set last.
            int32_t f = ((w >> 10) * E) >> 4;
            s.u = uint32_t(Add(u0, Mul(Du >> 2, f)) >> L);
            s.v = uint32_t(Shl(Add(v0, Mul(Dv >> 2, f)) >> (2 * L), sh));
            return;
        }
        int32_t du = Sgn(Du) * int32_t((int64_t(std::abs(Du)) * w) >> 13);
        int32_t dv = Sgn(Dv) * int32_t((int64_t(std::abs(Dv)) * w) >> 13);
        if (!perspectiveForm) {
            s.u = uint32_t(Add(u0 >> L, ((((du >> L) >> 1) * E) >> 2)));
            s.du = du >> L;
            // v is shifted by L twice: once because coordinates shrink with the level, and once
            // because the rows of level L are 2^L times shorter while sh is still the base level's
            // row shift.
            s.v = uint32_t(Shl(Add(v0 >> L, (((dv >> L) >> 1) * E) >> 2) >> L, sh));
            s.dv = Shl((dv >> L) >> L, sh);
            return;
        }
        if (poly.material->maxLevel) {
            // Steps are measured at base scale before the shifts by L below, so the choice does
            // not depend on the level in use. SetLevel runs only on a change.
            int32_t level = SpanLevel(du, dv, poly.material->maxLevel);
            if (level != L) SetLevel(level), L = level;
        }
        u0 >>= L, du >>= L, v0 >>= L, dv >>= L;
        int32_t u = Add(u0, Sgn(du) * int32_t((int64_t(std::abs(du)) * E) >> 3));
        int32_t v = Add(v0, Sgn(dv) * int32_t((int64_t(std::abs(dv)) * E) >> 3));
        s.u = uint32_t(u), s.du = du;
        s.v = uint32_t(Shl(v, sh) >> L), s.dv = Shl(dv, sh) >> L;
    }

    // Environment coordinates travel in the span's green and blue fields, so an environment span
    // has no room for RGB light there. The start is stored with 4 fraction bits in 16 bits, the
    // step with 16 fraction bits.
    void EnvPair(const Edge& l, const Edge& r) {
        ZuSwSpan& s = g_zuSwState.span;
        auto one = [&](int32_t a, int32_t b, uint32_t& value, int32_t& step) {
            int32_t D = (b - a) >> 16;
            int32_t d = Sgn(D) * int32_t((int64_t(std::abs(D)) * w) >> 11);
            step = d;
            value = uint32_t(int32_t(int16_t(Add(a, Sgn(d) * int32_t((int64_t(std::abs(d)) * E) >> 3)) >> 12)));
        };
        one(l.s, r.s, s.green, s.greenStep);
        one(l.t, r.t, s.blue, s.blueStep);
    }

    // The attributes of one span or piece from its two ends.
    void Attributes(const At& a, const At& b, int32_t count) {
        switch (poly.kind) {
            case kFlat: break;
            case kGouraud: Channels(a.c, b.c, count); break;
            default:
                TexAffine(a, b, count, poly.perspective);
                if (poly.kind == kLitTex) IntensitySpan(a.i, b.i);
                if (poly.kind == kRgbTex) Channels(a.c, b.c, count);
                break;
        }
    }

    void Span(const Edge& l, const Edge& r) {
        ZuSwSpanState& st = g_zuSwState;
        ZuSwSpan& s = st.span;
        // Eighths with the 3/8 bias still included. Edges at 21 and 47 give pixels 2 to 4: count =
        // 5 - 2 = 3, and E = 7 - 5 = 2 eighths from the left edge to the centre of pixel 2.
        int32_t xl = l.x >> 15, xr = r.x >> 15;
        int32_t count = (r.x >> 18) - (l.x >> 18);
        s.count = count;
        s.dest = row + (xl >> 3);
        E = 7 - (xl & 7);
        w = ZuSwRecip(int64_t(xr) - xl);
        if (poly.kind == kFlat) {
            ZuSwChargeSpan(count + 16);
            Draw(l.x >> 18);
            return;
        }
        At a = Values(l), b = Values(r);
        if (poly.kind == kEnv || poly.kind == kLitEnv) {
            TexAffine(a, b, count, true);
            EnvPair(l, r);
            if (poly.kind == kLitEnv) IntensitySpan(a.i, b.i);
        } else if ((poly.kind == kGouraud || poly.perspective) && Pieces(l, r, a, b, count)) {
            ZuSwChargeSpan(count + 16);
            return;
        } else {
            Attributes(a, b, count);
        }
        ZuSwChargeSpan(count + 16);
        Draw(l.x >> 18);
    }

    // A long span with a steep depth ratio drawn as affine pieces whose ends are correct.
    bool Pieces(const Edge& l, const Edge& r, const At& a, const At& b, int32_t count) {
        int32_t WL = l.W >> 4, WR = r.W >> 4;
        // Short spans and spans of constant depth gain nothing from splitting.
        if (count <= 11 || WL == WR) return false;
        int32_t dW = WR - WL;
        // Compares the change of W, weighed by the length, with the smaller W. For count = 24 and
        // a smaller W of 4000, a change of 496 gives 992 against 1000 and stays whole; 504 gives
        // 1008 and is split.
        if (!((std::min(WL, WR) >> 2) < Mul(std::abs(dW) >> 3, (count + 8) >> 1))) return false;
        int32_t dWx = Sgn(dW) * int32_t((int64_t(std::abs(dW)) * w) >> 23);
        int32_t lengths[38];
        int32_t pieces = ZuSwPlanSubspans(count, dWx, std::min(WL, WR), lengths);
        if (!pieces) return false;
        ZuSwSpan& s = g_zuSwState.span;
        int32_t ZL = Dz(Shl(WL, 4));
        int32_t Q = InterpolatedReciprocal(Shl(Dz(Shl(WR, 4)) - ZL, 4));
        int32_t DU = (b.u >> 2) - (a.u >> 2), DV = (b.v >> 2) - (a.v >> 2), DI = b.i - a.i;
        int32_t Dc[4] = {b.c[0] - a.c[0], b.c[1] - a.c[1], b.c[2] - a.c[2], b.c[3] - a.c[3]};
        int32_t E0 = E, x = l.x >> 18;
        uint16_t* dest = s.dest;
        At start = a;
        int32_t Wb = 0;
        for (int32_t k = 0; k < pieces; ++k) {
            int32_t m = lengths[k];
            bool last = k + 1 == pieces;
            At end = b;
            int32_t distance;
            if (k == 0) {
                // A piece ends at the centre of the next piece's first pixel. The first one
                // therefore spans the pre-step E0 plus 8 eighths per pixel, and later ones start
                // on a centre with E = 0.
                Wb = Add(Shl(WL, 4), int32_t((int64_t(dWx >> 1) * (E0 + 8 * m)) >> 2));
                distance = E0 + 8 * m;
            } else {
                distance = 8 * m;
            }
            if (last) {
                // The last piece runs to the true right edge, not to a pixel centre. 8 * x + 7 is
                // the centre of pixel x in biased eighths. A plan has at least two pieces, so the
                // first is never the last.
                distance = (r.x >> 15) - (8 * x + 7);
            } else {
                if (k > 0) Wb = Add(Wb, Mul(dWx, m));
                int64_t t = (int64_t(Dz(Wb) - ZL) * Q) >> 10;
                end.u = Add(a.u & ~1, Mul(2, int32_t((int64_t(DU) * t) >> 29)));
                end.v = Add(a.v & ~1, Mul(2, int32_t((int64_t(DV) * t) >> 29)));
                end.i = Add(a.i, int32_t((int64_t(DI) * t) >> 30));
                for (int32_t c = 0; c < 4; ++c) end.c[c] = Add(a.c[c], int32_t((int64_t(Dc[c]) * t) >> 30));
            }
            s.count = m, s.dest = dest;
            E = k == 0 ? E0 : 0;
            w = ZuSwRecip(distance);
            // Attributes reads the w and E of this piece, and Draw may clip the span's count and
            // dest. That is why position and destination are tracked in locals.
            Attributes(start, end, m);
            Draw(x);
            dest += m, x += m, start = end;
        }
        return true;
    }

    // Keeps the span inside the target; pixels left of it are stepped over.
    void Draw(int32_t x) {
        ZuSwSpanState& st = g_zuSwState;
        ZuSwSpan& s = st.span;
        int32_t width = g_zuSw.target.width;
        // Taken before x is moved to 0. A span wholly left of the target then ends with a count of
        // 0 or less and calls no drawer.
        int32_t last = std::min(x + s.count, width);
        if (x < 0) {
            int32_t k = std::min(-x, s.count);
            uint32_t kk = uint32_t(k);
            s.dest += k, s.u += uint32_t(s.du) * kk, s.v += uint32_t(s.dv) * kk;
            int32_t lighting = (st.mode >> 3) & 3;
            if ((lighting == 1 && !(s.colour & 0x80000000u)) || lighting == 3) s.colour += uint32_t(s.colourStep) * kk;
            if (lighting == 3) s.green += uint32_t(s.greenStep) * kk, s.blue += uint32_t(s.blueStep) * kk;
            x = 0;
        }
        s.count = last - x;
        if (s.count > 0) st.drawer(&s);
    }

    // Moves an edge down one line. On a perspective edge only x and W move: its attributes stay at
    // the upper vertex, because Values works them out from W. Constant attributes are skipped too.
    void Step(Edge& e) const {
        e.x = Add(e.x, e.dx);
        switch (poly.kind) {
            case kFlat: return;
            case kGouraud:
                if (!(e.flags & kFlatDepth)) e.W = Add(e.W, e.dW);
                if ((e.flags & kFlatDepth) || !(e.flags & kPersp))
                    for (int32_t k = 0; k < 4; ++k) e.c[k] = Add(e.c[k], e.dc[k]);
                return;
            default: break;
        }
        bool linear = true;
        if (poly.perspective) {
            if (!(e.flags & kFlatDepth)) e.W = Add(e.W, e.dW);
            linear = (e.flags & kFlatDepth) || !(e.flags & kPersp);
        }
        if (!linear) return;
        if (!(e.flags & kUConst)) e.u = Add(e.u, e.du);
        if (!(e.flags & kVConst)) e.v = Add(e.v, e.dv);
        if ((poly.kind == kLitTex || poly.kind == kLitEnv) && !(e.flags & kIConst)) e.i = Add(e.i, e.di);
        if (poly.kind == kRgbTex)
            for (int32_t k = 0; k < 4; ++k) e.c[k] = Add(e.c[k], e.dc[k]);
        if (poly.kind == kEnv || poly.kind == kLitEnv) {
            if (!(e.flags & kSConst)) e.s = Add(e.s, e.ds);
            if (!(e.flags & kTConst)) e.t = Add(e.t, e.dt);
        }
    }

    // The left edge must run downward, so a polygon wound the other way draws nothing. The second
    // test guarantees at least one pixel and a width above zero for ZuSwRecip.
    static bool Drawn(const Edge* l, const Edge* r) { return (l->flags & kDown) && (r->x >> 18) > (l->x >> 18); }

    // Keeps the active edges sorted by x and emits the spans of each line. It visits each line
    // from first to end - 1, which is what leaves the buckets empty for the next polygon.
    void Run() {
        const ZuSwRasterTarget& t = g_zuSw.target;
        int32_t pitch = t.pitchPixels;
        int32_t line = poly.first, remaining = poly.end - poly.first - 1;
        row = reinterpret_cast<uint16_t*>(t.pixels) + std::ptrdiff_t(line) * pitch;
        Edge* active[kZuSwMaxVertices];
        int32_t count = 0;
        auto advance = [&]() {
            row += pitch, ++line;
            if (remaining == 0) return false;
            --remaining;
            return true;
        };
        // Drops edges that end at the new line and steps the rest. It must run before the line's
        // bucket is read, since new edges already stand at their first centre.
        auto update = [&]() {
            int32_t kept = 0;
            for (int32_t k = 0; k < count; ++k)
                if (active[k]->endLine > line) Step(*active[k]), active[kept++] = active[k];
            count = kept;
        };
        for (;;) {
            g_zuSwState.scanLine = line;
            for (Edge* e = g_buckets[size_t(line)]; e; e = e->next)
                if (count < kZuSwMaxVertices) active[count++] = e;
            // Clearing the list here spares a pass over the buckets between polygons.
            g_buckets[size_t(line)] = nullptr;
            // Two edges are the common convex case and need only a swap, not a sort or a winding
            // count.
            if (count == 2) {
                bool more = true;
                for (;;) {
                    g_zuSwState.scanLine = line;
                    if (active[1]->x < active[0]->x) std::swap(active[0], active[1]);
                    if (Drawn(active[0], active[1])) Span(*active[0], *active[1]);
                    if (!advance()) {
                        more = false;
                        break;
                    }
                    // A new edge means the pair is about to change. The loop is left without
                    // stepping because update does that for the edges that stay.
                    if (g_buckets[size_t(line)]) break;
                    // No end check is needed: in a closed outline a side that ends above the last
                    // line is followed by one starting on that same line, which the test above
                    // catches.
                    Step(*active[0]), Step(*active[1]);
                }
                if (!more) return;
                update();
                continue;
            }
            // Insertion sort, quick here because the order rarely changes from one line to the
            // next.
            for (int32_t k = 1; k < count; ++k)
                for (int32_t j = k; j > 0 && active[j]->x < active[j - 1]->x; --j) std::swap(active[j], active[j - 1]);
            // Spans pair the edge where the winding rises to 1 with the one where it is 0 again.
            auto reach = [&](int32_t& k, int32_t& winding, int32_t target) {
                for (; k < count; ++k) {
                    winding += (active[k]->flags & kDown) ? 1 : -1;
                    if (winding == target) return k++;
                }
                return -1;
            };
            for (int32_t k = 0; k < count;) {
                // With sorted edges down, down, up, up the winding runs 1, 2, 1, 0, giving one
                // span from the first to the fourth, so overlapping parts are painted once.
                int32_t winding = 0, left = reach(k, winding, 1);
                if (left < 0) break;
                int32_t right = reach(k, winding, 0);
                if (right < 0) break;
                if (Drawn(active[left], active[right])) Span(*active[left], *active[right]);
            }
            if (!advance()) return;
            update();
        }
    }
};

// Draws one record: gather, choose mode and palette, queue the edges, then walk. Once Edges has
// returned true, Run must follow, or the queued edges would stay in the buckets for the next
// polygon. Each rejection therefore comes no later than Edges.
void Draw(ZuSwWord* header, Kind kind) {
    Polygon poly{};
    poly.kind = kind;
    poly.info = &kKinds[kind];
    poly.dither = g_zuSw.dither4;
    if (!poly.Gather(header)) return;
    ZuSwSpanState& st = g_zuSwState;
    ZuSwSpan& span = st.span;
    // The texel format is the material's: format bits in a header would pair a drawer with
    // texels it was not made for.
    uint32_t h = poly.header & ~7u;
    const ZuSwMaterial* m = poly.material;
    uint32_t format = m ? (m->format & 7) : 0, k100 = m && !(m->flags & 0x40) ? 0x100 : 0;
    // The table index holds the texel format in bits 0 to 2, the lighting in bits 3 and 4, the
    // block in bits 5 to 7 and a material flag in bit 8. s0 keeps the lighting and format bits
    // that the environment kinds change in mode.
    int32_t s0 = 0, mode = 0;
    switch (kind) {
        case kFlat: mode = s0 = int32_t(h & 0x1ff); break;
        case kGouraud: mode = s0 = int32_t((h & 0x1e0) | 0x18); break;
        case kTex: mode = s0 = int32_t((h | ((h >> 22) & 0x10) | format | k100) & 0x1ff); break;
        case kLitTex: mode = s0 = int32_t((h | format | 0x8 | k100) & 0x1ff); break;
        case kRgbTex: mode = s0 = int32_t((h | format | 0x18 | k100) & 0x1ff); break;
        case kEnv:
        case kLitEnv:
            s0 = int32_t((h | (kind == kEnv ? 0xa0 | ((h >> 22) & 0x10) : 0xa8) | format | k100) & 0x1ff);
            mode = (s0 | ((m->flags & 2) ? 4 : 0)) & ~0x10;
            break;
    }
    // Blocks 6 and 7 belong to sprites: no polygon is drawn with them.
    if (((mode >> 5) & 7) >= 6) return;
    if (kind == kFlat) {
        const uint8_t* E = ZuSwChannelTable();
        uint32_t c = poly.colourWord;
        uint32_t rg = ((uint32_t(E[(c >> 3) & 31] & ~1u) << 10) | uint32_t(E[(c >> 11) & 31]) << 5) & 0xffff;
        span.colour = rg | (E[(c >> 19) & 31] >> 1) | (c >> 24) << 24;
    } else if (kind == kTex || kind == kEnv) {
        uint32_t c = poly.colourWord;
        // Bit 4 selects a flat RGB light, packed as 5-6-5. Otherwise the low byte is an intensity
        // << 20, which puts the level in bits 23 to 27: 0x80 is level 16.
        if (kind == kTex && (s0 & 0x10))
            span.colour = ((c & 0xf8) << 8) | ((c >> 5) & 0x7e0) | ((c >> 19) & 0x1f) | (c >> 24) << 24;
        else
            span.colour = m->preLit && (s0 & 7) != 5 ? 0 : (c & 0xff) << 20;
    }
    if (m) {
        st.rowShift = m->rowShift;
        st.keyOff = (m->flags & 2) ? 0 : 1;
        // Formats 1, 2 and 5 go through a palette; without one the polygon is dropped before any
        // edge is queued.
        int32_t f = s0 & 7;
        if (f == 1 || f == 2 || f == 5) {
            // Intensity lighting reads the shaded levels; RGB lighting and 4444 entries the source.
            // The environment block reads intensity-lit palettes even under an RGB header.
            bool shaded = f != 5 && !(mode & 0x10);
            span.palette = ZuSwDrawPalette(m, shaded, &span.paletteShift);
            if (!span.palette) return;
        }
    }
    if (!poly.Edges()) return;
    st.mode = mode;
    st.drawer = g_zuSwSpanTable[mode];
    // The environment block reads 1555 palettes and texels only: 4444 ones would index a
    // palette they do not have, so they show the default fill as untextured ones do.
    if ((kind == kEnv || kind == kLitEnv) && (format == 5 || format == 6)) st.drawer = &ZuSwSpanDefault;
    if (m) {
        // These polygons start at level 0 and let TexAffine change it span by span. The others
        // keep one level for the whole polygon.
        bool spanLevels = poly.perspective || kind == kEnv || kind == kLitEnv;
        Walk walk{poly};
        walk.SetLevel(spanLevels ? 0 : poly.AffineLevel());
        g_zuSw.pixelBudget = Add(g_zuSw.pixelBudget, -32);
        walk.Run();
        return;
    }
    g_zuSw.pixelBudget = Add(g_zuSw.pixelBudget, -32);
    Walk walk{poly};
    walk.Run();
}

void Nothing(ZuSwWord*) {}

}  // namespace

// Piece lengths from the near end by the square-root law, listed left to right; 0 when the span
// stays whole.
int32_t ZuSwPlanSubspans(int32_t count, int32_t dWx, int32_t Wfar, int32_t* lengths) {
    // Dividing by |dWx| turns W into pixels with 13 fraction bits: h is Wfar over |dWx|, and g is
    // about -8192, one pixel.
    int32_t a = std::abs(dWx), idx = a >> 5;
    int32_t r = idx < 32768 ? ZuSwRecip(idx) : ZuSwRecip(idx >> 5) >> 5;
    int64_t h = (int64_t(Shl(Wfar, 4)) * r) >> 22, g = (int64_t(-a) * r) >> 22;
    int32_t planned[38], n = 0, rest = count;
    while (n < 37) {
        // When h stands for 512 pixels, the root term is 64 and the piece 52 pixels long. Pieces
        // never start out shorter than 8.
        int32_t A = std::max(8, (SquareRoot64(int32_t(h)) >> 11) - 12);
        if (A >= rest) break;
        // When less than two pieces' worth remains, it is halved so that no sliver is left: 20
        // pixels with a length of 12 become 10 and 10.
        if (2 * A > rest) A = rest >> 1;
        planned[n++] = A, rest -= A, h += int64_t(A) * g;
        if (rest <= 8) break;
    }
    if (!n) return 0;
    g_zuSw.pixelBudget = Add(g_zuSw.pixelBudget, -16 * n);
    // The loop stops at 37 pieces, so this remainder fills at most slot 38, the size of both
    // arrays.
    planned[n++] = rest;
    // Planned from the near end: the right one when W grows to the right.
    for (int32_t k = 0; k < n; ++k) lengths[k] = dWx > 0 ? planned[n - 1 - k] : planned[k];
    return n;
}


void ZuSwEdgeFlat(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) { BuildEdge(kFlat, false, false, *e, *a, *b); }
void ZuSwEdgeGouraud(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kGouraud, false, false, *e, *a, *b);
}
void ZuSwEdgeTexPersp(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) { BuildEdge(kTex, true, false, *e, *a, *b); }
void ZuSwEdgeTexAffine(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kTex, false, false, *e, *a, *b);
}
// Lit kinds read the dither flag at set-up. Draw copies the same flag into Polygon::dither for the
// spans, so it must not change in between.
void ZuSwEdgeLitTexPersp(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kLitTex, true, g_zuSw.dither4, *e, *a, *b);
}
void ZuSwEdgeLitTexAffine(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kLitTex, false, g_zuSw.dither4, *e, *a, *b);
}
void ZuSwEdgeRgbTexPersp(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kRgbTex, true, false, *e, *a, *b);
}
void ZuSwEdgeRgbTexAffine(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kRgbTex, false, false, *e, *a, *b);
}
void ZuSwEdgeEnvTex(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) { BuildEdge(kEnv, false, false, *e, *a, *b); }
void ZuSwEdgeLitEnvTex(ZuSwEdge* e, const ZuSwSetupVertex* a, const ZuSwSetupVertex* b) {
    BuildEdge(kLitEnv, false, g_zuSw.dither4, *e, *a, *b);
}

void ZuSwSetupFlatPolygon(ZuSwWord* h) { Draw(h, kFlat); }
void ZuSwSetupGouraudPolygon(ZuSwWord* h) { Draw(h, kGouraud); }
void ZuSwSetupTexPolygon(ZuSwWord* h) { Draw(h, kTex); }
void ZuSwSetupLitTexPolygon(ZuSwWord* h) { Draw(h, kLitTex); }
void ZuSwSetupRgbTexPolygon(ZuSwWord* h) { Draw(h, kRgbTex); }
void ZuSwSetupEnvTexPolygon(ZuSwWord* h) { Draw(h, kEnv); }
void ZuSwSetupLitEnvTexPolygon(ZuSwWord* h) { Draw(h, kLitEnv); }

// Fills the whole table, which also clears the optional kinds. The two enable functions below must
// therefore be called after it.
void ZuSwInstallPrimHandlers() {
    for (ZuSwRecordHandler& h : g_zuSwHandlers) h = &Nothing;
    // Kind 49 and kinds above 100 are never produced: they do nothing too.
    g_zuSwHandlers[0] = &ZuSwPrimLine;
    g_zuSwHandlers[1] = &ZuSwPrimLineTwoColour;
    g_zuSwHandlers[16] = g_zuSwHandlers[20] = &ZuSwPrimSprite;
    g_zuSwHandlers[32] = g_zuSwHandlers[34] = &ZuSwSetupFlatPolygon;
    g_zuSwHandlers[33] = g_zuSwHandlers[35] = &ZuSwSetupGouraudPolygon;
    g_zuSwHandlers[36] = g_zuSwHandlers[38] = &ZuSwSetupTexPolygon;
    g_zuSwHandlers[37] = &ZuSwSetupLitTexPolygon;
    g_zuSwHandlers[48] = g_zuSwHandlers[98] = &ZuSwSetClipRect;
}

void ZuSwEnableRgbTexPolygons() { g_zuSwHandlers[39] = &ZuSwSetupRgbTexPolygon; }
void ZuSwEnableEnvTexPolygons() {
    g_zuSwHandlers[44] = g_zuSwHandlers[46] = &ZuSwSetupEnvTexPolygon;
    g_zuSwHandlers[45] = g_zuSwHandlers[47] = &ZuSwSetupLitEnvTexPolygon;
}

bool ZuSwDrawing() { return g_drawing; }

void ZuSwBeginFrame() {
    // Between frames only: one bucket per line of the target.
    size_t lines = size_t(std::max(g_zuSw.target.height, 0));
    // Existing buckets are already empty after a completed walk, so they are rebuilt only when the
    // height changes. With no lines at all, Edges rejects each polygon.
    if (g_buckets.size() != lines) g_buckets.assign(lines, nullptr);
    g_drawing = true;
}

void ZuSwEndFrame() { g_drawing = false; }

}  // namespace zu
