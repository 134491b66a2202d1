// The span rasteriser's own state: the span record and the 512-slot drawer table, the set-up
// vertices with their lists, clip routines, edges, lines and sprites. Single-threaded: the
// ordering-table walk of the software back end is its only caller, one record at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/gx/soft/sw_contract.h"

namespace zu {

// The entry points the pipeline reaches through its table (ZuSwOps).
// Fills rowShift, maxLevel and the mip table from the levels' texels; strides in bytes, level
// L's stride being level 0's >> L.
void ZuSwSetMaterialLevels(ZuSwMaterial* material, int32_t width, int32_t height, int32_t stride0,
                           const void* const* levels, int32_t count);
void ZuSwInstallSpanTable(bool dither4, bool envMap);
void ZuSwBuildEnvMapTable(int32_t* table, int32_t width, int32_t height, int32_t pitchPixels);
// False when a work buffer could not be had: the back end does not start.
bool ZuSwAllocBuffers();
void ZuSwFreeBuffers();
void ZuSwStart();
void ZuSwReduceImage(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key, const void* source,
                     void* destination, int32_t sourcePitch, int32_t destinationPitch, int32_t level,
                     const uint16_t* palette, int32_t bits);
// Levels 1 .. levels of the rectangle in one pass, each carried up from the one below; the
// same texels as a ZuSwReduceImage call for each level. destinations[i] (level i + 1, its
// row pitch in destinationPitches[i]) may be null: that level is only carried up.
void ZuSwReduceImageLevels(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key, const void* source,
                           int32_t sourcePitch, void* const* destinations, const int32_t* destinationPitches,
                           int32_t levels, const uint16_t* palette, int32_t bits);
// True while the ordering-table walk draws: a yield in that time must not change the target.
bool ZuSwDrawing();
void ZuSwBeginFrame();
void ZuSwEndFrame();

// The record every drawer reads. The fields up to alphaStep keep their historical order;
// paletteShift (log2 of the colours per shade level) follows the lit palette's own size.
struct ZuSwSpan {
    int32_t count;
    uint16_t* dest;
    uint32_t u, v;
    int32_t du, dv;
    uint32_t mask;
    const void* texels;
    const uint16_t* palette;
    uint32_t colour;
    int32_t colourStep;
    uint32_t green;
    int32_t greenStep;
    uint32_t blue;
    int32_t blueStep;
    uint32_t alpha;
    int32_t alphaStep;
    int32_t paletteShift;
};
using ZuSwSpanDrawer = void (*)(const ZuSwSpan* span);

inline constexpr int32_t kZuSwSpanSlots = 512;
inline constexpr int32_t kZuSwMaxVertices = 64;
inline constexpr uint16_t kZuSwDefaultPixel = 0xF100;

extern ZuSwSpanDrawer g_zuSwSpanTable[kZuSwSpanSlots];

// Per-polygon span state and the walkers' scan line.
struct ZuSwSpanState {
    ZuSwSpan span;
    ZuSwSpanDrawer drawer;
    int32_t mode;  // the polygon's span mode
    int32_t keyOff;
    int32_t scanLine;
    int32_t mipLevel;
    int32_t rowShift;
};
extern ZuSwSpanState g_zuSwState;

void ZuSwSpanDefault(const ZuSwSpan* span);
// One colour over n pixels: a lone first pixel when dest is not 4-byte aligned, then words.
// Inline: drawers call nothing.
inline void ZuSwFillSpan(uint16_t* d, int32_t n, uint16_t colour) {
    if (n <= 0) return;
    if (reinterpret_cast<uintptr_t>(d) & 2) *d++ = colour, --n;
    const uint32_t pair = uint32_t(colour) * 0x10001u;
    for (int32_t i = 0; i + 1 < n; i += 2) std::memcpy(d + i, &pair, 4);
    if (n & 1) d[n - 1] = colour;
}
void ZuSwSpanEmpty(const ZuSwSpan* span);
void ZuSwRowBlit4(const ZuSwSpan* span);
// The 32 drawers of the unblended block; slot = format + 8 x lighting.
ZuSwSpanDrawer ZuSwOpaqueDrawer(int32_t slot);
// Slot 9 with Force4BitGouraudDither.
void ZuSwSpanPal4GouraudDither(const ZuSwSpan* span);
// The drawers of blending blocks 1-4 (half, additive, subtractive, alpha); dithered picks the
// Force4BitGouraudDither drawer for slot 9 of the block.
ZuSwSpanDrawer ZuSwBlendDrawer(int32_t block, int32_t slot, bool dithered = false);
ZuSwSpanDrawer ZuSwAlphaDrawer(int32_t slot, bool dithered);
// The environment-mapped drawers of block 5, slot = format + 8 x lighting (lighting 0 and 1).
ZuSwSpanDrawer ZuSwEnvMapDrawer(int32_t slot);

void ZuSwResetSpanTable();
void ZuSwInstallSpansMono();
void ZuSwInstallSpans565Mono();
void ZuSwInstallSpans565Rgb();
void ZuSwInstallSpans8888Mono();
void ZuSwInstallSpans8888Rgb();
void ZuSwInstallSpansPal4Mono();
void ZuSwInstallSpansPal4Rgb();
void ZuSwInstallSpansEnvMap();
// Flat and Gouraud RGB of formats 0, 1, 2, 3, 5, 6 in blocks 0-4: the back end's own step.
void ZuSwInstallSpansRgb();

// The working vertex of set-up and clipping.
struct ZuSwSetupVertex {
    uint32_t colour;
    int16_t sx, sy;
    int32_t x, y, z;
    uint16_t code;
    int16_t u, v, s, t;
};
extern ZuSwSetupVertex* g_zuSwVertexBuffer;
extern ZuSwSetupVertex* g_zuSwClipScratch;
extern ZuSwSetupVertex* g_zuSwVertexList[kZuSwMaxVertices];
extern int32_t g_zuSwCodeList[kZuSwMaxVertices];

// One non-horizontal polygon edge as set-up leaves it, pre-stepped to its first scan line: x
// with 18 fraction bits and a 3/8 pixel bias, W = 1/z << 4, u and v (s and t) with 16 fraction
// bits, intensity and colour channels << 20, each with its gradient per line. On a
// perspective edge the gradients hold the raw differences that the walker scales by depth.
struct ZuSwEdge {
    int32_t x, dx, W, dW, Z0, Q;
    uint16_t flags;
    int32_t endLine;  // exclusive
    int32_t u, v, du, dv, i, di, s, t, ds, dt;
    int32_t c[4], dc[4];
    ZuSwEdge* next;
};
inline constexpr uint16_t kZuSwEdgeDown = 0x1, kZuSwEdgeFlatDepth = 0x4, kZuSwEdgePersp = 0x8, kZuSwEdgeUConst = 0x10,
                          kZuSwEdgeVConst = 0x20, kZuSwEdgeIConst = 0x40, kZuSwEdgeSConst = 0x80, kZuSwEdgeTConst = 0x100;

// The edge set-ups of each polygon kind and mode, from the upper to the lower vertex: every
// field but the direction bit and the link. The lit ones read Force4BitGouraudDither.
using ZuSwEdgeSetup = void (*)(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeFlat(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeGouraud(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeTexPersp(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeTexAffine(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeLitTexPersp(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeLitTexAffine(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeRgbTexPersp(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeRgbTexAffine(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeEnvTex(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);
void ZuSwEdgeLitEnvTex(ZuSwEdge* edge, const ZuSwSetupVertex* upper, const ZuSwSetupVertex* lower);

inline constexpr uint16_t kZuSwCodeOutside = 0x3f, kZuSwCodeScreen = 0x200, kZuSwCodeOrtho = 0x400;

// What the clippers read of the graphics context.
struct ZuSwView {
    int32_t nearZ, farZ;  // the planes lie at 64 times these
    int32_t scaleX, scaleY, viewportWidth, viewportHeight;
    int32_t orientation;
    int16_t centreX, centreY;
};
ZuSwView ZuSwCurrentView();

int32_t ZuSwClipPolygon(int32_t mask, int32_t count, int32_t* codes, int32_t orCodes);
int32_t ZuSwClipPolygonOrtho(int32_t mask, int32_t count, int32_t* codes, int32_t orCodes);
int32_t ZuSwClipPolygon2D(int32_t mask, int32_t count, int32_t* codes, int32_t orCodes);
int32_t ZuSwClipLine(int32_t* codes);
int32_t ZuSwClipLineOrtho(int32_t* codes);
int32_t ZuSwClipLine2D(int32_t* codes);

uint8_t ZuSwFindNearestPaletteEntry(const uint16_t* palette, int32_t low, int32_t middle, int32_t high,
                                    int32_t count);

// The pieces a perspective span of count pixels is drawn in, W changing by dWx a pixel from the
// far end's Wfar: their lengths left to right into lengths (room for 38), 16 charged for every
// piece but the last; 0 when the span stays whole.
int32_t ZuSwPlanSubspans(int32_t count, int32_t dWx, int32_t Wfar, int32_t* lengths);

// Before a span: yields through the system when the budget is spent, then charges it.
void ZuSwChargeSpan(int32_t charge);
const uint8_t* ZuSwChannelTable();
// The reciprocal table entry, the index kept inside the table.
int32_t ZuSwRecip(int64_t i);

void ZuSwPrimLine(ZuSwWord* header);
void ZuSwPrimLineTwoColour(ZuSwWord* header);
void ZuSwPrimSprite(ZuSwWord* header);
void ZuSwSetClipRect(ZuSwWord* header);
void ZuSwDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, uint8_t half);
void ZuSwDrawLineClipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, uint8_t half);

void ZuSwInstallPrimHandlers();
void ZuSwEnableRgbTexPolygons();
void ZuSwEnableEnvTexPolygons();
void ZuSwSetupFlatPolygon(ZuSwWord* header);
void ZuSwSetupGouraudPolygon(ZuSwWord* header);
void ZuSwSetupTexPolygon(ZuSwWord* header);
void ZuSwSetupLitTexPolygon(ZuSwWord* header);
void ZuSwSetupRgbTexPolygon(ZuSwWord* header);
void ZuSwSetupEnvTexPolygon(ZuSwWord* header);
void ZuSwSetupLitEnvTexPolygon(ZuSwWord* header);

// The palette a palettised draw reads, built and counted on first use; null when none.
const uint16_t* ZuSwDrawPalette(const ZuSwMaterial* material, bool shaded, int32_t* shift);
// Number of significant bits.
inline int32_t ZuSwBitLength(uint32_t v) { return v ? 32 - __builtin_clz(v) : 0; }

}  // namespace zu
