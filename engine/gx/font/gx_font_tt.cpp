/*
 * Loads TrueType faces through FreeType, measures their glyphs, draws them into 4-bit-per-channel
 * or 4-bit palette texels, and stores a font's path or raw bytes. A face opened from a file or
 * from memory is handed out as an opaque pointer, which the caller passes back to the other
 * renderer methods and finally to CloseFace. GetGlyph records the character inside the glyph, and
 * GetKerning and RenderGlyph look it up again from there. All glyph loading goes through the
 * face's single glyph slot, so each load replaces the previous result.
 */
#include "engine/gx/font/gx_font_tt.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/crt/crt.h"
#include <cstring>

#include "engine/core/image/image.h"
#include "engine/core/serial/serialise.h"

namespace zu {

namespace {

// Not owned: ZuGxFontSetTTRenderer swaps the pointer without deleting the old renderer, and it is
// null until the first call.
CZuGxFontTTFontRenderer* g_renderer = nullptr;
constexpr int32_t kMaxStoredSize = 0x7fffffff;

class CZuGxFontTTFontRendererImpl : public CZuGxFontTTFontRenderer {
public:
    CZuGxFontTTFontRendererImpl() {
        // Without a library both open methods answer null, so a failed start shows up as fonts
        // that don't open.
        if (FT_Init_FreeType(&library_)) library_ = nullptr;
    }
    ~CZuGxFontTTFontRendererImpl() override {
        // FreeType also destroys any faces still open here, so close them first; their pointers
        // are dead afterwards.
        if (library_) FT_Done_FreeType(library_);
    }

    void* OpenFaceFile(const char* path, int32_t points) override {
        FT_Face face = nullptr;
        if (!library_ || FT_New_Face(library_, path, 0, &face)) return nullptr;
        SetSize(face, points);
        return face;
    }
    // FreeType reads from the bytes in place and does not copy them, so data must stay allocated
    // and unchanged until CloseFace.
    void* OpenFaceMemory(const void* data, uint32_t size, int32_t points) override {
        FT_Face face = nullptr;
        if (!library_ || FT_New_Memory_Face(library_, static_cast<const FT_Byte*>(data), FT_Long(size), 0, &face))
            return nullptr;
        SetSize(face, points);
        return face;
    }
    void CloseFace(void* face) override {
        if (face) FT_Done_Face(static_cast<FT_Face>(face));
    }
    ZuGxFontCellSize GetCellSize(void* f) override {
        auto face = static_cast<FT_Face>(f);
        const FT_Size_Metrics& m = face->size->metrics;
        // Faces without scalable outlines can report 0 units per em; 1 avoids the division by
        // zero.
        int64_t em = face->units_per_EM ? face->units_per_EM : 1;
        // Scales the box around all glyphs from font units to pixels: 2400 units at 27 pixels per
        // em of 2048 units give 31, and the final + 1 makes up for the fraction dropped.
        int64_t w = int64_t(face->bbox.xMax - face->bbox.xMin) * m.x_ppem / em;
        int64_t h = int64_t(face->bbox.yMax - face->bbox.yMin) * m.y_ppem / em;
        int64_t advance = m.max_advance >> 6;
        // Metrics are in 1/64 pixel and the descender is normally negative, so subtracting it adds
        // the part below the baseline: 1280 - (-384) = 1664, or 26 pixels.
        int64_t tall = (m.height > m.ascender - m.descender ? m.height : m.ascender - m.descender) >> 6;
        return {int32_t((w > advance ? w : advance) + 1), int32_t((h > tall ? h : tall) + 1)};
    }
    int32_t GetLineHeight(void* f) override { return int32_t(static_cast<FT_Face>(f)->size->metrics.height >> 6); }
    ZuGxFontGlyph GetGlyph(void* f, uint32_t character) override {
        ZuGxFontGlyph g;
        // A newline needs no face or glyph lookup; it carries just its character. On the failure
        // paths below the glyph goes back without a character set.
        if (character == 10) {
            SetCharacter(&g, 10);
            return g;
        }
        auto face = static_cast<FT_Face>(f);
        if (!face) return g;
        FT_UInt index = FT_Get_Char_Index(face, character);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) return g;
        g.advance = uint8_t(face->glyph->advance.x >> 6);
        g.flags = FT_HAS_KERNING(face) ? 1 : 0;
        SetCharacter(&g, character);
        return g;
    }
    int32_t GetKerning(void* f, const ZuGxFontGlyph& a, const ZuGxFontGlyph& b) override {
        auto face = static_cast<FT_Face>(f);
        FT_Vector k;
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, ZuGxFontTTCharacter(a)),
                           FT_Get_Char_Index(face, ZuGxFontTTCharacter(b)), FT_KERNING_DEFAULT, &k))
            return 0;
        // Converts 1/64 pixel to whole pixels, so -128 moves the pair 2 pixels closer.
        return int32_t(k.x >> 6);
    }
    bool RenderGlyph(const ZuGxFontGlyph& glyph, void* f, int32_t format, uint8_t* texels, int32_t x, int32_t y,
                     int32_t pitch, int32_t cellW, int32_t cellH) override;

private:
    // Width 0 means the same as the height. At 160 dpi, 12 points become 12 * 160 / 72, about 26.7
    // pixels per em.
    static void SetSize(FT_Face face, int32_t points) { FT_Set_Char_Size(face, 0, points * 64, 160, 160); }
    // Splits the character over two 16-bit fields: 0x1F600 gives b = 0xF600 and c = 1.
    static void SetCharacter(ZuGxFontGlyph* g, uint32_t c) {
        g->b = uint16_t(c);
        g->c = uint16_t(c >> 16);
    }
    FT_Library library_ = nullptr;
};

// Answers false for an unsupported format before touching the texels; any later false, such as for
// a space with no bitmap, leaves the cell blank.
bool CZuGxFontTTFontRendererImpl::RenderGlyph(const ZuGxFontGlyph& glyph, void* f, int32_t format, uint8_t* texels,
                                              int32_t x, int32_t y, int32_t pitch, int32_t cellW, int32_t cellH) {
    bool wide = format == RGBA_4444;
    if (!wide && format != PALETTE4_ABGR_4444) return false;
    auto put = [&](int32_t px, int32_t py, uint32_t level, bool mono) {
        uint8_t* row = texels + int64_t(y + py) * pitch;
        int32_t cx = x + px;
        if (wide) {
            // Colour stays white and the coverage goes into the low four bits: level 200 becomes
            // 12, so 0xFFFC.
            uint16_t v = mono ? (level ? 0xFFFF : 0xFFF0) : uint16_t(0xFFF0 | (level >> 4));
            std::memcpy(row + cx * 2, &v, 2);
        } else {
            uint8_t index = uint8_t(mono ? (level ? 15 : 0) : level >> 4);
            uint8_t& b = row[cx >> 1];
            // Two pixels share a byte, the even x in the low half. The other half is kept because
            // it may belong to the neighbouring cell.
            b = (cx & 1) ? uint8_t((b & 0x0F) | (index << 4)) : uint8_t((b & 0xF0) | index);
        }
    };
    // Clears the whole cell first, since the glyph's bitmap usually covers only part of it and old
    // texels would show around it.
    for (int32_t py = 0; py < cellH; ++py)
        for (int32_t px = 0; px < cellW; ++px) put(px, py, 0, false);
    auto face = static_cast<FT_Face>(f);
    if (!face) return false;
    FT_UInt index = FT_Get_Char_Index(face, ZuGxFontTTCharacter(glyph));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (!bm.width || !bm.rows || !bm.pitch) return false;
    int32_t bw = int32_t(bm.width), bh = int32_t(bm.rows);
    int32_t left = face->glyph->bitmap_left;
    int32_t ox = left < 0 ? 0 : left;
    // Shifts the glyph left if its bearing would push it out of the cell: bearing 3, width 10 and
    // cell 12 give 2.
    if (ox > cellW - bw) ox = cellW - bw;
    if (ox < 0) ox = 0;  // a bitmap wider than its cell is cut on the right instead
    // Places the baseline at the ascender's height: with an ascender of 25 and a bitmap top 18
    // above the baseline, drawing starts at row 7.
    int32_t oy = int32_t(face->size->metrics.ascender >> 6) - face->glyph->bitmap_top;
    if (oy < 0) oy = 0;
    for (int32_t row = 0; row < bh && oy + row < cellH; ++row) {
        const uint8_t* src = bm.buffer + int64_t(row) * bm.pitch;
        if (bm.pitch < 0) src = bm.buffer + int64_t(bh - 1 - row) * -bm.pitch;
        for (int32_t col = 0; col < bw && ox + col < cellW; ++col) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                put(ox + col, oy + row, (src[col >> 3] >> (7 - (col & 7))) & 1, true);
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                put(ox + col, oy + row, src[col], false);
        }
    }
    return true;
}

}  // namespace

CZuGxFontTTFont::~CZuGxFontTTFont() {
    free(path);
    free(data);
}

// Keeps its own copy; null just drops the old path. p must not point into the current path, which
// is freed before the copy.
void CZuGxFontTTFont::SetPath(const char* p) {
    free(path);
    path = nullptr;
    if (!p) return;
    size_t n = std::strlen(p) + 1;
    path = static_cast<char*>(malloc(n));
    if (path) std::memcpy(path, p, n);
}

// dataSize is nonzero only while data holds a copy, also when the allocation fails. bytes must not
// point into the old data, which is freed first.
void CZuGxFontTTFont::SetData(const void* bytes, uint32_t size) {
    free(data);
    data = nullptr;
    dataSize = 0;
    if (!bytes || !size) return;
    data = static_cast<uint8_t*>(malloc(size));
    if (!data) return;
    std::memcpy(data, bytes, size);
    dataSize = size;
}

// The same calls read and write, so their order is the stored format: path flag, length,
// characters, then data flag, size, bytes.
void CZuGxFontTTFont::Serialise() {
    CZuManaged::Serialise();
    bool reading = ZuSerialiseIsReading();
    bool hasPath = path != nullptr;
    ZuSerialiseBool(&hasPath);
    if (hasPath) {
        // The length includes the terminating zero, so "a.ttf" is stored as 6 and 0 is never valid
        // on reading.
        int32_t length = reading ? 0 : int32_t(std::strlen(path) + 1);
        ZuSerialiseInt32(&length);
        if (reading) {
            if (ZuSerialiseFailed() || length <= 0 || length > 4096 || !ZuGxFontStoredFits(uint32_t(length), 1)) {
                ZuSerialiseSetFailed();
                return;
            }
            free(path);
            path = static_cast<char*>(calloc(size_t(length), 1));
            if (!path) {
                ZuSerialiseSetFailed();
                return;
            }
        }
        ZuSerialiseChar(path, uint32_t(length), 8);
        // Forces termination, as the stored characters need not end in a zero.
        if (reading) path[length - 1] = 0;
    }
    bool hasData = data != nullptr;
    ZuSerialiseBool(&hasData);
    if (!hasData || ZuSerialiseFailed()) return;
    int32_t size = int32_t(dataSize);
    ZuSerialiseInt32(&size);
    if (reading) {
        if (ZuSerialiseFailed() || size <= 0 || size >= kMaxStoredSize || !ZuGxFontStoredFits(uint32_t(size), 1)) {
            ZuSerialiseSetFailed();
            return;
        }
        free(data);
        data = static_cast<uint8_t*>(malloc(size_t(size)));
        // Set before the bytes are read, because the shared call at the end takes its count from
        // dataSize in both directions.
        dataSize = data ? uint32_t(size) : 0;
        if (!data) {
            ZuSerialiseSetFailed();
            return;
        }
    }
    ZuSerialiseUInt8(data, dataSize);
}

CZuGxFontTTFontRenderer* ZuGxFontCreateTTRenderer() { return new CZuGxFontTTFontRendererImpl(); }
CZuGxFontTTFontRenderer* ZuGxFontTTRenderer() { return g_renderer; }
void ZuGxFontSetTTRenderer(CZuGxFontTTFontRenderer* renderer) { g_renderer = renderer; }

}  // namespace zu
