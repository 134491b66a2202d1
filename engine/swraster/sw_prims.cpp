// Lines, sprites and the clip-rectangle command, and what every primitive shares: the yield
// budget, the reciprocal table, the channel ramp and the palettes of palettised materials.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "engine/core/api.h"
#include "engine/gx/soft/gx_palette_cache.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

namespace {

// ---- lines ------------------------------------------------------------------------------------

struct Box {
    int32_t left, top, right, bottom;  // pixels, right and bottom exclusive
};

// A pen holds one finished 565 colour and the blend choice for a single line; Walk picks the
// pixels and Plot writes them. Only the horizontal and vertical paths of Walk test the box, so a
// slanted line must arrive already cut to any rectangle smaller than the surface.
struct LinePen {
    uint16_t colour;
    bool half;
    const ZuSwRasterTarget& t = g_zuSw.target;

    void Plot(int32_t x, int32_t y) const {
        // Whatever the caller promised, nothing lands outside the surface.
        if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
        // The pitch counts pixels, not bytes, hence the cast before the offset. In the half case
        // 0x7BEF clears the bit each channel's shift pushes into its neighbour, so the sum cannot
        // carry across channels: 0xFFFF over 0 gives 0x7BEF.
        uint16_t* p = reinterpret_cast<uint16_t*>(t.pixels) + std::ptrdiff_t(y) * t.pitchPixels + x;
        *p = half ? uint16_t(((colour >> 1) & 0x7BEF) + ((*p >> 1) & 0x7BEF)) : colour;
    }

    // x0, y0, x1, y1 in moved eighths; the slope and major axis come from the uncut deltas.
    void Walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t dxu, int64_t dyu, const Box& box) const {
        // Eighths 8k-3 to 8k+4 all land on pixel k: 4 gives 0, 5 gives 1. ZuSwDrawLineClipped
        // derives its cutting limits from this same rounding, so the two must change together.
        auto pixel = [](int32_t p) { return (p + 3) >> 3; };
        int32_t X0 = pixel(x0), Y0 = pixel(y0), X1 = pixel(x1), Y1 = pixel(y1);
        if (Y0 == Y1) {
            if (Y0 < box.top || Y0 > box.bottom - 1) return;
            for (int32_t x = std::max(std::min(X0, X1), box.left); x <= std::min(std::max(X0, X1), box.right - 1); ++x)
                Plot(x, Y0);
            return;
        }
        if (X0 == X1) {
            if (X0 < box.left || X0 > box.right - 1) return;
            for (int32_t y = std::max(std::min(Y0, Y1), box.top); y <= std::min(std::max(Y0, Y1), box.bottom - 1); ++y)
                Plot(X0, y);
            return;
        }
        // A tie goes to the y axis. The minor step therefore never exceeds one pixel per major
        // step, and the walk leaves no gaps.
        bool xMajor = std::llabs(dyu) < std::llabs(dxu);
        // The walk along the major axis a, the minor axis b.
        int32_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0, a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
        int64_t da = xMajor ? dxu : dyu, db = xMajor ? dyu : dxu;
        if (da == 0) return;
        // The walk only counts upwards, so the ends are put in ascending order. The deltas belong
        // to the uncut line and are turned round separately; negating both keeps their ratio.
        if (a0 > a1) std::swap(a0, a1), std::swap(b0, b1);
        if (da < 0) da = -da, db = -db;
        int32_t A0 = pixel(a0), B0 = pixel(b0), A1 = pixel(a1), B1 = pixel(b1);
        auto plot = [&](int32_t a, int32_t b) { xMajor ? Plot(a, b) : Plot(b, a); };
        int64_t slope = (db << 16) / da;
        // acc is the minor coordinate in 16.16 pixels. Adding 0x3FFFF, just under four eighths,
        // gives whole eighths the same rounding as pixel(). The last term slides b0 along the
        // slope from a0 to the grid point of A0: with a0 = 10, A0 is 1 and the slide is 8 - 10 =
        // -2 eighths. It is zero when a0 is a multiple of 8.
        int64_t acc = ((int64_t(b0) << 16) + 0x3FFFF + ((a0 & 7) ? (8 * int64_t(A0) - a0) * slope : 0)) >> 3;
        int32_t a = A0;
        // Here the grid point of the first pixel lies before the line starts, so acc would
        // extrapolate backwards; the end's own rounded B0 is used instead. The last pixel gets B1
        // for the same reason when its grid point is at or past a1.
        if ((a0 & 7) && 8 * A0 < a0) plot(A0, B0), acc += slope, a = A0 + 1;
        for (; a <= A1 - 1; ++a, acc += slope) plot(a, int32_t(acc >> 16));
        if (A1 > A0) plot(A1, 8 * A1 >= a1 ? B1 : int32_t(acc >> 16));
    }
};

// The low byte of c ends in the top five bits. Each byte is cut to five bits to index the ramp;
// the middle channel takes the entry whole and the outer two halve it, so three entries of 63 make
// 0xFFFF.
uint16_t LineColour(uint32_t c) {
    const uint8_t* E = ZuSwChannelTable();
    return uint16_t((E[(c & 0xff) >> 3] >> 1) << 11 | E[((c >> 8) & 0xff) >> 3] << 5 | (E[((c >> 16) & 0xff) >> 3] >> 1));
}

// The 3 taken off here cancels the 3 that pixel() adds, so in the plain orientation 8 to 15 all
// fall on pixel 1. The turned orientations move a further whole pixel. It must run before any
// cutting, as the limits are in moved eighths.
void Move(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    int32_t o = ZuSwCurrentView().orientation;
    int32_t mx = (o == 1 || o == 2) ? 8 : 0, my = (o == 2 || o == 3) ? 8 : 0;
    x0 -= 3 + mx, x1 -= 3 + mx, y0 -= 3 + my, y1 -= 3 + my;
}

void LineRecord(ZuSwWord* h, bool twoColours) {
    if (!g_zuSwVertexBuffer || !g_zuSw.target.pixels) return;
    auto header = uint32_t(h[0]);
    // Word 2 is the first end in both layouts. A two-colour record puts its second colour in word
    // 3, which pushes the second end to word 4.
    const ZuGxTransformedVertex* ends[2] = {reinterpret_cast<const ZuGxTransformedVertex*>(h[2]),
                                            reinterpret_cast<const ZuGxTransformedVertex*>(h[twoColours ? 4 : 3])};
    uint32_t colours[2] = {uint32_t(h[1]), uint32_t(h[twoColours ? 3 : 1])};
    int32_t codes[2];
    for (int32_t k = 0; k < 2; ++k) {
        if (!ends[k]) return;
        ZuSwSetupVertex& o = g_zuSwVertexBuffer[k];
        o.colour = colours[k];
        o.sx = ends[k]->sx, o.sy = ends[k]->sy, o.x = ends[k]->x, o.y = ends[k]->y, o.z = ends[k]->z;
        o.code = ends[k]->flags;
        codes[k] = o.code;
        g_zuSwVertexList[k] = &o;
    }
    // A bit set in both codes means both ends lie beyond the same boundary, so no part of the line
    // can show.
    if (codes[0] & codes[1] & kZuSwCodeOutside) return;
    int32_t flags = codes[0] | codes[1];
    bool clipped = false;
    if (flags & kZuSwCodeOrtho) {
        if ((flags & ~kZuSwCodeOrtho) && !ZuSwClipLineOrtho(codes)) return;
    } else if (flags & kZuSwCodeScreen) {
        // Two-colour lines skip this clipper and rely on the cut to the clip rectangle inside
        // ZuSwDrawLineClipped, which every line on this branch goes through.
        if (!twoColours && (flags & kZuSwCodeOutside) && !ZuSwClipLine2D(codes)) return;
        clipped = true;
    } else if (flags && !ZuSwClipLine(codes)) {
        return;
    }
    // The ends are fetched through the list only after clipping, so the line is drawn from the
    // working vertices and not from the record's own.
    const ZuSwSetupVertex &a = *g_zuSwVertexList[0], &b = *g_zuSwVertexList[1];
    // These are the bits a sprite reads as its blending block. A line knows one blend, so any
    // nonzero block draws it half and half.
    uint8_t half = (header & 0xe0) ? 1 : 0;
    (clipped ? &ZuSwDrawLineClipped : &ZuSwDrawLine)(a.sx, a.sy, b.sx, b.sy, colours[0], half);
}

// ---- sprites ----------------------------------------------------------------------------------

void Sprite(ZuSwWord* h) {
    const ZuSwRasterTarget& target = g_zuSw.target;
    auto header = uint32_t(h[0]);
    const auto* m = reinterpret_cast<const ZuSwMaterial*>(h[1]);
    const auto* corner = reinterpret_cast<const ZuGxTransformedVertex*>(h[3]);
    // Without a material there are no texels to draw.
    if (!(header & (1u << 27)) || !m || !m->mip[0].texels || !corner || !target.pixels) return;
    auto colour = uint32_t(h[2]), uv = uint32_t(h[4]), wh = uint32_t(h[5]);
    // The texel origin is unsigned but the size is signed, and a negative size mirrors that axis:
    // a low half of 0xFFF8 is 8 pixels wide with u running downwards.
    int32_t u = uint16_t(uv), v = uint16_t(uv >> 16), width = int16_t(wh), height = int16_t(wh >> 16);
    int32_t du = width < 0 ? -1 : 1, dv = height < 0 ? -1 : 1;
    width = std::abs(width), height = std::abs(height);
    // The texel format comes from the material, whatever the record says. The nine bits kept in
    // mode index the 512-slot drawer table directly.
    header = (header & ~7u) | (m->format & 7);
    if (!(m->flags & 0x40)) header |= 0x100;
    int32_t mode = int32_t(header & 0x1ff);
    // Slot 192 is chosen below, for palettes that suit it; the record never names it.
    if (((mode >> 5) & 7) >= 6) return;
    int32_t x = (corner->sx + 3) >> 3, y = (corner->sy + 3) >> 3;
    const int32_t* r = target.clip;
    if (!(x >= r[0] && y >= r[1] && x + width <= r[2] && y + height <= r[3])) {
        if (x >= r[2] || y >= r[3] || x + width <= r[0] || y + height <= r[1]) return;
        // Trimming the left or top edge must skip as many texels as pixels, in the drawing
        // direction. With x = 7, width 8, r[0] = 10 and du = -1, u drops by 3 and 5 pixels remain
        // from x = 10. The right and bottom edges only shorten the count.
        if (x < r[0]) u += du * (r[0] - x), width -= r[0] - x, x = r[0];
        if (x + width > r[2]) width = r[2] - x;
        if (y < r[1]) v += dv * (r[1] - y), height -= r[1] - y, y = r[1];
        if (y + height > r[3]) height = r[3] - y;
        if (width <= 0 || height <= 0) return;
    }
    // The clip rectangle is the caller's: the target's bounds hold whatever it says.
    if (x < 0 || y < 0 || x + width > target.width || y + height > target.height) return;
    ZuSwSpanState& st = g_zuSwState;
    ZuSwSpan& s = st.span;
    int32_t format = mode & 7;
    bool palettised = format == 1 || format == 2 || format == 5;
    if (palettised) {
        s.palette = ZuSwDrawPalette(m, format != 5, &s.paletteShift);
        if (!s.palette) return;
        const auto* e = static_cast<const ZuGxPaletteEntry*>(m->palette);
        // The row blit reads on without wrapping: only a row inside the texture may use it.
        if (e->kind == 5 && width <= 16 && du == 1 && e->transparentWord == -1 && u + width <= m->uScale) mode = 192;
    }
    uint32_t light = palettised && m->preLit ? 0 : (colour & 0xff) << 20;
    st.keyOff = (m->flags & 2) ? 0 : 1;
    st.mode = mode;
    st.drawer = g_zuSwSpanTable[mode];
    int32_t shift = m->rowShift;
    // Coordinates have 20 fraction bits, and 0x70000 starts the sample 7/16 of a texel in.
    // Mirrored, it steps back instead, so u = 8 with width -8 covers texels 7 down to 0.
    uint32_t uu = (uint32_t(u) << 20) + uint32_t(du * 0x70000), vv = (uint32_t(v) << 20) + uint32_t(dv * 0x70000);
    uint16_t* dest = reinterpret_cast<uint16_t*>(target.pixels) + std::ptrdiff_t(y) * target.pitchPixels + x;
    for (int32_t row = 0; row < height; ++row) {
        s.count = width, s.dest = dest, s.u = uu, s.v = vv << shift;
        s.mask = m->mip[0].mask, s.texels = m->mip[0].texels;
        // The row blit gets no step or light; those fields of the shared span keep whatever an
        // earlier draw left.
        if (mode != 192) s.du = int32_t(uint32_t(du) << 20), s.dv = 0, s.colour = light;
        ZuSwChargeSpan(width);
        st.drawer(&s);
        vv += uint32_t(dv) << 20;
        dest += target.pitchPixels;
    }
}

}  // namespace

void ZuSwPrimLine(ZuSwWord* h) { LineRecord(h, false); }
void ZuSwPrimLineTwoColour(ZuSwWord* h) { LineRecord(h, true); }
void ZuSwPrimSprite(ZuSwWord* h) { Sprite(h); }

// The first word packs x and y in 12 bits each, the second a signed 16-bit width and height:
// 0x0F0140 and 0x00F00140 give 320, 240, 640, 480. Nothing is limited to the surface here, so each
// user of the rectangle checks the target's bounds itself.
void ZuSwSetClipRect(ZuSwWord* h) {
    auto first = uint32_t(h[0]), size = uint32_t(h[1]);
    int32_t* c = g_zuSw.target.clip;
    c[0] = int32_t(first & 0xfff), c[1] = int32_t((first >> 12) & 0xfff);
    c[2] = c[0] + int16_t(size), c[3] = c[1] + int16_t(size >> 16);
}

void ZuSwDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, uint8_t half) {
    if (!g_zuSw.target.pixels) return;
    Move(x0, y0, x1, y1);
    LinePen pen{LineColour(colour), half != 0};
    pen.Walk(x0, y0, x1, y1, int64_t(x1) - x0, int64_t(y1) - y0, Box{0, 0, g_zuSw.target.width, g_zuSw.target.height});
}

void ZuSwDrawLineClipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, uint8_t half) {
    if (!g_zuSw.target.pixels) return;
    Move(x0, y0, x1, y1);
    const int32_t* c = g_zuSw.target.clip;
    Box box{c[0], c[1], c[2], c[3]};
    LinePen pen{LineColour(colour), half != 0};
    // Taken before any cut, so that the pieces left keep the slope of the whole line.
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    auto pixel = [](int32_t p) { return (p + 3) >> 3; };
    if (pixel(y0) != pixel(y1) && pixel(x0) != pixel(x1)) {
        // These are the outermost eighths that still round into the rectangle: for c[0] = 10, 77
        // gives pixel 10 and 76 gives 9; for c[2] = 20, 156 gives 19 and 157 gives 20.
        int32_t xmin = c[0] * 8 - 3, xmax = (c[2] - 1) * 8 + 4, ymin = c[1] * 8 - 3, ymax = (c[3] - 1) * 8 + 4;
        auto cutX = [&](int32_t& x, int32_t& y, int32_t edge) {
            if (dx) y += int32_t(int64_t(edge - x) * dy / dx);
            x = edge;
        };
        auto cutY = [&](int32_t& x, int32_t& y, int32_t edge) {
            if (dy) x += int32_t(int64_t(edge - y) * dx / dy);
            y = edge;
        };
        if (x0 < xmin && x1 < xmin) return;
        if (x0 < xmin) cutX(x0, y0, xmin);
        if (x1 < xmin) cutX(x1, y1, xmin);
        if (x0 > xmax && x1 > xmax) return;
        if (x0 > xmax) cutX(x0, y0, xmax);
        if (x1 > xmax) cutX(x1, y1, xmax);
        // The y tests see ends already cut in x, so a line that passes a corner outside the
        // rectangle is dropped here.
        if (y0 < ymin && y1 < ymin) return;
        if (y0 < ymin) cutY(x0, y0, ymin);
        if (y1 < ymin) cutY(x1, y1, ymin);
        if (y0 > ymax && y1 > ymax) return;
        if (y0 > ymax) cutY(x0, y0, ymax);
        if (y1 > ymax) cutY(x1, y1, ymax);
    }
    // The box still matters after cutting, as the shortened line may now fit in one row or column
    // and take a straight path.
    pen.Walk(x0, y0, x1, y1, dx, dy, box);
}

// ---- shared -----------------------------------------------------------------------------------

void ZuSwChargeSpan(int32_t charge) {
    // The test comes before the charge, so a span that overspends is still drawn and the next one
    // yields. The debt is not carried over: 10 less 300 leaves -290, then the reload replaces it.
    if (g_zuSw.pixelBudget < 0) {
        // Hosts that draw without the launcher's table (tools, benchmarks) leave the entry empty.
        if (g_api[kApi_k7qDeviceYield].function) api::k7qDeviceYield(K7Q_DEVICE_YIELD_NO_WAIT);
        g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload;
    }
    g_zuSw.pixelBudget = int32_t(uint32_t(g_zuSw.pixelBudget) - uint32_t(charge));
}

// Negative indices read entry 0 and large ones entry 0x7fff, so the table needs at least 32768
// entries.
int32_t ZuSwRecip(int64_t i) { return g_zuSw.reciprocals[std::clamp<int64_t>(i, 0, 0x7fff)]; }

const uint8_t* ZuSwChannelTable() { return ZuGxBrightnessRamp(g_zuGxSw.ramp); }

// The entry is built on first use, even when the unshaded source colours are wanted. Kinds 0 to 4
// give shifts 4 to 8, kind 6 gives 8 and the rest 4. When there is no entry or the build yields no
// memory, the result is null and shift is left untouched, so callers must test the pointer first.
const uint16_t* ZuSwDrawPalette(const ZuSwMaterial* m, bool shaded, int32_t* shift) {
    auto* e = static_cast<ZuGxPaletteEntry*>(const_cast<void*>(m->palette));
    if (!e) return nullptr;
    if (!e->memory) ZuGxPaletteCacheBuildEntry(e);
    if (!e->memory) return nullptr;
    // In use this frame: the cache keeps its memory.
    e->age = 1;
    *shift = e->kind >= 0 && e->kind <= 4 ? 4 + e->kind : e->kind == 6 ? 8 : 4;
    if (shaded) return e->memory;
    const auto* source = static_cast<const ZuGxPaletteSource*>(e->source);
    return source ? source->colours : nullptr;
}

void ZuSwStart() {
    ZuSwBeginFrame();
    ZuSwEndFrame();
}

}  // namespace zu
