// The 512-slot drawer table: every slot starts with the default drawer, the install routines
// fill it by texel format and lighting, and slot s + 256 always repeats slot s.
#include <initializer_list>

#include "engine/swraster/sw_raster.h"

namespace zu {

ZuSwSpanDrawer g_zuSwSpanTable[kZuSwSpanSlots] = {};
ZuSwSpanState g_zuSwState = {};

namespace {

constexpr int32_t kBlock = 32;

void Put(int32_t slot, ZuSwSpanDrawer d) {
    g_zuSwSpanTable[slot] = d;
    g_zuSwSpanTable[slot + 256] = d;
}

int32_t Slot(int32_t block, int32_t lighting, int32_t format) { return block * kBlock + lighting * 8 + format; }

// The drawers of one format and lighting in the unblended and blending blocks; the untextured
// empty slots of every blending block.
void PutOpaque(int32_t format, int32_t lighting) {
    Put(Slot(0, lighting, format), ZuSwOpaqueDrawer(lighting * 8 + format));
    for (int32_t block = 1; block <= 4; ++block) Put(Slot(block, lighting, format), ZuSwBlendDrawer(block, lighting * 8 + format));
}

}  // namespace

void ZuSwSpanDefault(const ZuSwSpan* s) { ZuSwFillSpan(s->dest, s->count, kZuSwDefaultPixel); }

void ZuSwSpanEmpty(const ZuSwSpan*) {}

void ZuSwRowBlit4(const ZuSwSpan* s) {
    // Consecutive nibbles from the start column; the column part of the mask is not applied.
    const auto* row = static_cast<const uint8_t*>(s->texels) + ((s->v >> 12) & s->mask);
    uint32_t column = s->u >> 20;
    for (int32_t i = 0; i < s->count; ++i, ++column) {
        uint8_t b = row[column >> 1];
        s->dest[i] = s->palette[(column & 1) ? b >> 4 : b & 15];
    }
}

void ZuSwResetSpanTable() {
    for (ZuSwSpanDrawer& d : g_zuSwSpanTable) d = &ZuSwSpanDefault;
}

void ZuSwInstallSpansMono() {
    for (int32_t format : {0, 1, 2, 3, 5, 6})
        for (int32_t lighting : {0, 1}) PutOpaque(format, lighting);
    PutOpaque(0, 3);
    // Flat RGB of the 4444 formats in the alpha block: the drawers the RGB step puts there too.
    Put(Slot(4, 2, 5), ZuSwBlendDrawer(4, 21));
    Put(Slot(4, 2, 6), ZuSwBlendDrawer(4, 22));
    Put(192, &ZuSwRowBlit4);
}

void ZuSwInstallSpansRgb() {
    for (int32_t format : {0, 1, 2, 3, 5, 6})
        for (int32_t lighting : {2, 3}) PutOpaque(format, lighting);
}

void ZuSwInstallSpans565Mono() { PutOpaque(4, 0), PutOpaque(4, 1); }
void ZuSwInstallSpans565Rgb() { PutOpaque(4, 2), PutOpaque(4, 3); }
void ZuSwInstallSpans8888Mono() { PutOpaque(7, 0), PutOpaque(7, 1); }
void ZuSwInstallSpans8888Rgb() { PutOpaque(7, 2), PutOpaque(7, 3); }

void ZuSwInstallSpansPal4Mono() {
    PutOpaque(1, 0);
    Put(Slot(0, 1, 1), &ZuSwSpanPal4GouraudDither);
    for (int32_t block = 1; block <= 4; ++block) Put(Slot(block, 1, 1), ZuSwBlendDrawer(block, 9, true));
}
void ZuSwInstallSpansPal4Rgb() { PutOpaque(1, 2), PutOpaque(1, 3); }

void ZuSwInstallSpansEnvMap() {
    ZuSwInstallSpansMono();
    for (int32_t lighting : {0, 1})
        for (int32_t format : {1, 2, 3, 5, 6, 7}) Put(Slot(5, lighting, format), ZuSwEnvMapDrawer(lighting * 8 + format));
    ZuSwInstallSpans565Mono();
    if (g_zuSw.dither4) ZuSwInstallSpansPal4Mono();
    ZuSwInstallSpans8888Mono();
}

void ZuSwInstallSpanTable(bool dither4, bool) {
    g_zuSw.dither4 = dither4;
    ZuSwResetSpanTable();
    ZuSwInstallPrimHandlers();
    ZuSwEnableEnvTexPolygons();
    ZuSwInstallSpansEnvMap();
    ZuSwEnableRgbTexPolygons();
    ZuSwInstallSpansMono();
    ZuSwInstallSpansRgb();
    ZuSwInstallSpans565Mono();
    ZuSwInstallSpans565Rgb();
    if (dither4) {
        ZuSwInstallSpansPal4Mono();
        ZuSwInstallSpansPal4Rgb();
    }
    ZuSwInstallSpans8888Mono();
    ZuSwInstallSpans8888Rgb();
}

}  // namespace zu
