// The glyph cache of TrueType and 1-bit glyph-store fonts: one texture of equal cells, filled
// on demand, least recently used cells reused, updated once per flush.
#pragma once

#include <cstdint>

#include "engine/core/objects/zu_array.h"

namespace zu {

class CZuGxFont;
class CZuTexture;
class CZuMaterial;

struct ZuGxFontCacheSize {
    int32_t width, height, cellsPerRow, capacity;
};
// The texture for capacity cells (-2: 192) of cellWidth x lineHeight, at most maxSize wide.
ZuGxFontCacheSize ZuGxFontCacheTextureSize(int32_t capacity, int32_t lineHeight, int32_t cellWidth,
                                           int32_t maxSize);

struct ZuGxFontGlyphRect {
    uint8_t advance;
    uint16_t width, u, v;  // 1/4096 of the texture
};

// 1-bit glyphs, least significant bit leftmost.
struct ZuGxFontGlyphStore {
    int32_t wordsPerRow = 0, rows = 0;
    CZuArray<uint32_t> words;
    bool Bit(int64_t column, int64_t row) const;
};

class CZuGxFontGlyphCache {
public:
    static constexpr uint16_t kEmpty = 0x2FFF, kFree = 0xFFFF;
    struct Slot {
        uint16_t glyph, age;
    };

    explicit CZuGxFontGlyphCache(CZuGxFont* font);
    ~CZuGxFontGlyphCache();
    CZuGxFontGlyphCache(const CZuGxFontGlyphCache&) = delete;
    CZuGxFontGlyphCache& operator=(const CZuGxFontGlyphCache&) = delete;

    void InitTrueType(int32_t cellWidth, int32_t capacity);
    void Serialise();
    ZuGxFontGlyphRect LookupGlyph(uint16_t glyph);
    void UpdateFrame();

    // Renders one glyph-store glyph into a 4-bit cell.
    static void RenderStoreGlyph(const ZuGxFontGlyphStore& store, int32_t column, int32_t row, int32_t advance,
                                 int32_t lineHeight, uint8_t* texels, int32_t pitch, int32_t x, int32_t y,
                                 int32_t cellWidth);

    CZuGxFont* font;
    CZuArray<Slot> slots;
    int32_t cellWidth = 0;
    int32_t uStep = 0, vStep = 0;
    int32_t cellsPerRow = 1;
    int32_t width = 0, height = 0;
    ZuGxFontGlyphStore* store = nullptr;
    bool palette1555 = false;
    bool mipmaps = false;
    uint16_t glyphColour = 0xFFFF;
    int32_t capacity = -2;
    CZuMaterial* material = nullptr;
    CZuTexture* texture = nullptr;
    bool dirty = false;
    int32_t format = 0;
    int32_t renders = 0;  // glyphs rendered so far, for the curious
    // Tinted copies of the texture (copy fonts' own), given the new texels with it.
    CZuArray<CZuTexture*> tinted;

private:
    void BuildTexture(bool trueType);
    void RenderSlot(uint32_t slot);
    bool trueType_ = false;
    int32_t pitch_ = 0;
    CZuArray<uint8_t> texels_;
    uint16_t palette_[16] = {};
};

// Every cache's frame update; the font library runs it before each flush.
void ZuGxFontUpdateGlyphCaches();

}  // namespace zu
