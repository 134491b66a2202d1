// The debug-text list drawn straight into the display surface: 6 pixels a character, 8 a
// line, colour and background escapes after a backquote, wrapping or clipping at the edge.
#include "engine/gx/core/gx_print.h"

#include <cstring>

#include "engine/core/image/image.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"

namespace zu {

namespace {

// Letters count in lower case; any other character reads as 0.
int32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Drawing state for one entry. LayOut starts each entry with a fresh pen, so escapes do not carry
// over to the next, and nothing switches solid or inverse off before the entry ends. The surface
// writer uses colour, the textured quads use rgb.
struct Pen {
    uint32_t colour;  // in the display's pixel type
    uint32_t rgb = 0xffffff;
    bool solid = false, inverse = false;
};

// One glyph cell at screen (x, y), turned into surface coordinates by the rotation.
void DrawGlyph(const CZuGxContext& c, int32_t x, int32_t y, uint8_t ch, const Pen& pen) {
    // Bits 4 to 7 of the pixel type give the bytes per pixel: 0x422 gives 2 and 0x445 gives 4.
    uint32_t bytes = (static_cast<uint32_t>(c.pixelType) >> 4) & 0xf;
    if (!c.pixels || bytes < 1 || bytes > 4) return;
    const uint8_t* glyph = kZuGxDebugFont[ch < 128 ? ch : 0];
    for (int32_t row = 0; row < 8; ++row) {
        // The font stores seven rows; the eighth is a blank gap, which inverse turns into a filled
        // row.
        uint8_t bits = row < 7 ? glyph[row] : 0;
        // Flipping the bits here paints the cell around the character in the pen colour and leaves
        // the character's own pixels unset.
        if (pen.inverse) bits = static_cast<uint8_t>(~bits);
        for (int32_t col = 0; col < 8; ++col) {
            // Bit 0 is the leftmost column.
            bool set = (bits >> col) & 1;
            if (!set && !pen.solid) continue;
            int32_t sx = x + col, sy = y + row;
            // Clipping happens in unrotated screen coordinates, which also keeps px and py from
            // going negative in the rotations below.
            if (sx < 0 || sy < 0 || sx >= c.screenWidth || sy >= c.screenHeight) continue;
            int32_t px = sx, py = sy;
            // With rotation 1 and a screen 240 high, screen point (10, 0) lands on surface point
            // (239, 10).
            if (c.rotation == 1) px = c.screenHeight - 1 - sy, py = sx;
            if (c.rotation == 2) px = c.screenWidth - 1 - sx, py = c.screenHeight - 1 - sy;
            if (c.rotation == 3) px = sy, py = c.screenWidth - 1 - sx;
            if (px >= c.surfaceWidth || py >= c.surfaceHeight) continue;
            uint8_t* p = static_cast<uint8_t*>(c.pixels) + int64_t(py) * c.surfacePitch + int64_t(px) * bytes;
            // Unset pixels get here with a solid pen and are written as 0.
            ZuImageWriteValue(p, bytes, set ? pen.colour : 0);
        }
    }
}

// Lays one entry out; glyph(x, y, character, pen) is called for every character drawn.
template <typename Glyph>
void LayOut(const CZuGxContext& c, const ZuGxPrintEntry& e, uint32_t white, Glyph glyph) {
    Pen pen{white};
    int32_t x = e.x, y = e.y;
    for (const char* s = e.text; *s; ++s) {
        char ch = *s;
        if (ch == '\t') {
            // Tab stops are multiples of 32 from the screen's left edge, not from the entry's: x =
            // 10 moves to 32, and x = 32 moves to 64.
            x = (x / 32 + 1) * 32;
            continue;
        }
        if (ch == '\n') {
            x = e.x;
            y += 8;
            continue;
        }
        // An escape swallows the backquote and the character after it, even when the code is
        // unknown. A backquote at the very end stops the entry.
        if (ch == '`') {
            char code = s[1];
            if (!code) break;
            ++s;
            if (code == '1') pen.colour = white, pen.rgb = 0xffffff;
            if (code == 'a') pen.solid = true;
            if (code == 'i') pen.inverse = true;
            if (code == 'x') {
                uint32_t rgb = 0;
                // Takes up to six characters and stops early at the end of the text, so the
                // terminator is not stepped over. Fewer digits fill the low end: ff alone gives
                // 0x0000ff.
                for (int32_t i = 0; i < 6 && s[1]; ++i) rgb = rgb << 4 | static_cast<uint32_t>(HexDigit(*++s));
                pen.colour = ZuGxPixelFromRgb(rgb, c.pixelType);
                pen.rgb = rgb;
            }
            // A doubled backquote falls through and is drawn as one backquote.
            if (code != '`') continue;
        }
        // The whole 8-pixel cell has to fit: on a screen 320 wide, the last usable x is 312.
        if (x >= c.screenWidth - 7) {
            // Without wrapping, scanning goes on past the edge, because a later newline can bring
            // the text back into view.
            if (!e.wrap) continue;
            // Wrapped lines start two pixels to the right of the entry's own left edge.
            x = e.x + 2;
            y += 8;
        }
        // x advances even when the character is skipped, so an entry that starts left of the
        // screen comes into view at the right place. Cells are 8 wide but advance by 6, so
        // neighbours overlap by two columns.
        if (y < c.screenHeight && x >= 0) glyph(x, y, static_cast<uint8_t>(ch), pen);
        x += 6;
    }
}

// With the hardware rasteriser: textured quads over the font texture, in batches that fit
// the frame's buffers.
CZuTexture* g_font = nullptr;

// Builds a 128 x 64 atlas of 16 glyphs across and 8 down, and keeps it for later calls. If the
// image cannot be made, g_font stays null and the next call tries again.
CZuTexture* FontTexture() {
    if (g_font) return g_font;
    CZuImage image;
    if (!image.SetSize(RGBA_4444, 128, 64)) return nullptr;
    image.SetBuffers(nullptr, 0, nullptr);
    if (!image.texels) return nullptr;
    auto* texels = static_cast<uint16_t*>(image.texels);
    for (int32_t ch = 0; ch < 128; ++ch)
        for (int32_t row = 0; row < 8; ++row)
            for (int32_t col = 0; col < 8; ++col) {
                bool set = row < 7 && ((kZuGxDebugFont[ch][row] >> col) & 1);
                // The pitch is in bytes, hence the halving for 16-bit texels. Character 65 has its
                // top-left texel at x = 8, y = 32.
                texels[((ch >> 4) * 8 + row) * (image.pitch / 2) + (ch & 15) * 8 + col] = set ? 0xffff : 0;
            }
    g_font = new CZuTexture();
    g_font->CopyFromImage(image);
    g_font->SetFiltering(false);
    g_font->SetMipMapping(false);
    g_font->Upload();
    return g_font;
}

// Vertex arrays for up to limit characters, four vertices each. They come from the frame
// allocator, so nothing here frees them.
struct QuadBatch {
    CZuMaterial* material;
    int32_t count = 0, limit = 0;
    CZuSVec2* pos = nullptr;
    CZuSVec2* uv = nullptr;
    CZuColour* colour = nullptr;
};

CZuColour ColourOf(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// Characters a batch may hold: the free frame buffer less a reserve, the free vertex cache
// with the software transform, and a quarter of the sequential index list.
int32_t BatchRoom() {
    const CZuGxContext& c = *g_zuGx;
    // With 53000 bytes free, this allows (53000 - 5000) / 96 = 500 characters. Below the reserve
    // it can turn negative, which Begin treats as no room.
    int32_t room = (int32_t(c.frameDataSize - c.frameCursor) - 5000) / 96;
    if (!(c.modeFlags & kZuGxModeHwTransform)) {
        int32_t cache = (c.streams.cacheSize - c.streams.cacheCursor) / 4;
        room = cache < room ? cache : room;
    }
    int32_t sequential = c.sequentialCount / 4;
    return sequential < room ? sequential : room;
}

// The count is zeroed before anything can fail, so a batch whose Begin failed is skipped by a
// later Draw.
bool Begin(QuadBatch& b) {
    b.count = 0;
    b.limit = BatchRoom();
    if (b.limit <= 0) return false;
    b.pos = static_cast<CZuSVec2*>(ZuGxFrameAlloc(uint32_t(b.limit) * 4 * sizeof(CZuSVec2)));
    b.uv = static_cast<CZuSVec2*>(ZuGxFrameAlloc(uint32_t(b.limit) * 4 * sizeof(CZuSVec2)));
    b.colour = static_cast<CZuColour*>(ZuGxFrameAlloc(uint32_t(b.limit) * 4 * sizeof(CZuColour)));
    return b.pos && b.uv && b.colour;
}

void Draw(QuadBatch& b) {
    if (b.count == 0) return;
    ZuGxLockMaterial(b.material);
    ZuGxSetVertStreamScreenSpace(b.pos, b.count * 4, 3);
    ZuGxSetUVStream(b.uv, 0);
    ZuGxSetColStream(b.colour, b.count * 4);
    ZuGxDrawPrims(kZuGxQuadList, nullptr, b.count * 4);
    b.count = 0;
}

void Add(QuadBatch& b, int32_t x, int32_t y, uint8_t ch, CZuColour colour) {
    // Four vertices per character, in the order top left, bottom left, bottom right, top right;
    // the UVs follow the same order.
    int32_t k = b.count++ * 4;
    int16_t x0 = int16_t(x), y0 = int16_t(y), x1 = int16_t(x + 8), y1 = int16_t(y + 8);
    b.pos[k] = {x0, y0}, b.pos[k + 1] = {x0, y1}, b.pos[k + 2] = {x1, y1}, b.pos[k + 3] = {x1, y0};
    // UVs are in units of 4096 for the full texture: a column is 4096 / 16 = 256 and a row is 4096
    // / 8 = 512. Character 65 starts at u = 256, v = 2048.
    int16_t u0 = int16_t((ch & 15) * 256), v0 = int16_t((ch >> 4) * 512), u1 = int16_t(u0 + 256), v1 = int16_t(v0 + 512);
    b.uv[k] = {u0, v0}, b.uv[k + 1] = {u0, v1}, b.uv[k + 2] = {u1, v1}, b.uv[k + 3] = {u1, v0};
    for (int32_t i = 0; i < 4; ++i) b.colour[k + i] = colour;
}

void DrawEntriesGL(CZuGxContext& c) {
    CZuTexture* font = FontTexture();
    CZuMaterial* text = ZuGxAllocFrameMaterial();
    CZuMaterial* back = ZuGxAllocFrameMaterial();
    if (!font || !text || !back) return ZuGxReportDroppedDraw();
    text->textures[0] = font;
    text->SetAlphaTest(5);
    text->alphaRef = 128;
    text->flags |= kMatUnlit;
    back->flags |= kMatUnlit;
    uint32_t mode = c.modeFlags;
    CZuMaterial* locked = c.lockedMaterial;
    CZuMaterial* current = c.currentMaterial;
    c.modeFlags &= ~(kZuGxModeLightBits | kZuGxModeFog);  // the colours as given
    // Black-backed cells (solid, and the inverse text's pen-coloured cells) go first.
    QuadBatch cells{back}, glyphs{text};
    bool room = Begin(cells) && Begin(glyphs);
    for (int32_t i = 0; i < c.printCount && room; ++i) {
        LayOut(c, c.printEntries[i], 0xffffff, [&](int32_t x, int32_t y, uint8_t ch, const Pen& pen) {
            if (!room) return;
            // Both batches are flushed as soon as either is full, cells first, so no character is
            // drawn before the cell behind it. Testing before the adds leaves space for one quad
            // in each.
            if (cells.count == cells.limit || glyphs.count == glyphs.limit) {
                Draw(cells);
                Draw(glyphs);
                room = Begin(cells) && Begin(glyphs);
                if (!room) return ZuGxReportDroppedDraw();
            }
            if (pen.solid || pen.inverse) Add(cells, x, y, 0, pen.inverse ? ColourOf(pen.rgb) : CZuColour{0, 0, 0, 255});
            Add(glyphs, x, y, ch < 128 ? ch : 0, pen.inverse ? CZuColour{0, 0, 0, 255} : ColourOf(pen.rgb));
        });
    }
    Draw(cells);
    Draw(glyphs);
    // The mode bits, current material and lock saved at the top go back, so drawing the text does
    // not change them for whatever is drawn next.
    c.modeFlags = mode;
    ZuGxLockMaterial(nullptr);
    c.currentMaterial = current;
    ZuGxLockMaterial(locked);
}

}  // namespace

// Keeps the high bits of each channel. In 565, 0xff8000 becomes 31 << 11 | 32 << 5 | 0 = 0xFC00.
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
    // The printDrawing flag turns away a nested call, which would draw the same entries again and
    // empty the list while the outer loop is still walking it.
    if (c.printCount == 0 || c.printDrawing) return;
    c.printDrawing = true;
    if (c.modeFlags & kZuGxModeHwRaster) {
        DrawEntriesGL(c);
    } else {
        uint32_t white = ZuGxPixelFromRgb(0xffffff, c.pixelType);
        for (int32_t i = 0; i < c.printCount; ++i)
            LayOut(c, c.printEntries[i], white,
                   [&](int32_t x, int32_t y, uint8_t ch, const Pen& pen) { DrawGlyph(c, x, y, ch, pen); });
    }
    // The list is emptied whether or not everything found room, so entries dropped in this pass
    // are not retried.
    c.printCount = 0;
    c.printUsed = 0;
    c.printDrawing = false;
}

// Clearing the pointer lets FontTexture build a new texture if text is drawn again.
void ZuGxFreeDebugFont() {
    delete g_font;
    g_font = nullptr;
}

}  // namespace zu
