// The debug-text list drawn straight into the display surface: 6 pixels a character, 8 a
// line, colour and background escapes after a backquote, wrapping or clipping at the edge.
#include "engine/gx/core/gx_print.h"

#include <cstring>

#include "engine/core/image/image.h"
#include "engine/gx/core/gx_context.h"

namespace zu {

namespace {

int32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

struct Pen {
    uint32_t colour;
    bool solid = false, inverse = false;
};

// One glyph cell at screen (x, y), turned into surface coordinates by the rotation.
void DrawGlyph(const CZuGxContext& c, int32_t x, int32_t y, uint8_t ch, const Pen& pen) {
    uint32_t bytes = (static_cast<uint32_t>(c.pixelType) >> 4) & 0xf;
    if (!c.pixels || bytes < 1 || bytes > 4) return;
    const uint8_t* glyph = kZuGxDebugFont[ch < 128 ? ch : 0];
    for (int32_t row = 0; row < 8; ++row) {
        uint8_t bits = row < 7 ? glyph[row] : 0;
        if (pen.inverse) bits = static_cast<uint8_t>(~bits);
        for (int32_t col = 0; col < 8; ++col) {
            bool set = (bits >> col) & 1;
            if (!set && !pen.solid) continue;
            int32_t sx = x + col, sy = y + row;
            if (sx < 0 || sy < 0 || sx >= c.screenWidth || sy >= c.screenHeight) continue;
            int32_t px = sx, py = sy;
            if (c.rotation == 1) px = c.screenHeight - 1 - sy, py = sx;
            if (c.rotation == 2) px = c.screenWidth - 1 - sx, py = c.screenHeight - 1 - sy;
            if (c.rotation == 3) px = sy, py = c.screenWidth - 1 - sx;
            if (px >= c.surfaceWidth || py >= c.surfaceHeight) continue;
            uint8_t* p = static_cast<uint8_t*>(c.pixels) + int64_t(py) * c.surfacePitch + int64_t(px) * bytes;
            ZuImageWriteValue(p, bytes, set ? pen.colour : 0);
        }
    }
}

void DrawEntry(const CZuGxContext& c, const ZuGxPrintEntry& e, uint32_t white) {
    Pen pen{white};
    int32_t x = e.x, y = e.y;
    for (const char* s = e.text; *s; ++s) {
        char ch = *s;
        if (ch == '\t') {
            x = (x / 32 + 1) * 32;
            continue;
        }
        if (ch == '\n') {
            x = e.x;
            y += 8;
            continue;
        }
        if (ch == '`') {
            char code = s[1];
            if (!code) break;
            ++s;
            if (code == '1') pen.colour = white;
            if (code == 'a') pen.solid = true;
            if (code == 'i') pen.inverse = true;
            if (code == 'x') {
                uint32_t rgb = 0;
                for (int32_t i = 0; i < 6 && s[1]; ++i) rgb = rgb << 4 | static_cast<uint32_t>(HexDigit(*++s));
                pen.colour = ZuGxPixelFromRgb(rgb, c.pixelType);
            }
            if (code != '`') continue;
        }
        if (x >= c.screenWidth - 7) {
            if (!e.wrap) continue;
            x = e.x + 2;
            y += 8;
        }
        if (y < c.screenHeight && x >= 0) DrawGlyph(c, x, y, static_cast<uint8_t>(ch), pen);
        x += 6;
    }
}

}  // namespace

uint32_t ZuGxPixelFromRgb(uint32_t rgb, int32_t pixelType) {
    uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    switch (pixelType) {
    case 0x421: return (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case 0x422: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case 0x423: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 0x445: return rgb & 0xffffff;
    default: return 0;
    }
}

void ZuGxPrintDraw() {
    CZuGxContext& c = *g_zuGx;
    if (c.printCount == 0 || c.printDrawing) return;
    c.printDrawing = true;
    // With the hardware rasteriser the glyphs become textured quads, which need the vertex
    // streams; without those the list is only emptied.
    if (!(c.modeFlags & 0x400)) {
        uint32_t white = ZuGxPixelFromRgb(0xffffff, c.pixelType);
        for (int32_t i = 0; i < c.printCount; ++i) DrawEntry(c, c.printEntries[i], white);
    }
    c.printCount = 0;
    c.printUsed = 0;
    c.printDrawing = false;
}

}  // namespace zu
