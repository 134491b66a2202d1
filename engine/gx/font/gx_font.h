// Bitmap and TrueType fonts: the resource, its glyph records and kerning pairs.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/core/objects/zu_array.h"
#include "engine/gx/font/gx_font_maps.h"

namespace zu {

class CZuTexture;
class CZuMaterial;
class CZuGxFontTTFont;
class CZuGxFontGlyphCache;

enum : uint8_t {
    kZuGxFontUtf8 = 0x4,
    kZuGxFontOneBit = 0x8,
};

// Page fonts: width, u, v (1/4096 of the page). Glyph-store fonts: slot, bit column, row.
// TrueType fonts: slot, then the character code in the last two.
struct ZuGxFontGlyph {
    uint8_t advance = 0;
    uint8_t flags = 0;  // bit 0: has kerning pairs
    uint16_t a = 0, b = 0, c = 0;
};

struct ZuGxFontPage {
    CZuTexture* texture = nullptr;
    CZuMaterial* material = nullptr;
    uint16_t endGlyph = 0;
    uint16_t glyphHeight = 0;  // line height in 1/4096 of the page height
};

struct ZuGxFontKerningPair {
    uint16_t first, second;
    int16_t amount;
};

class CZuGxFont : public CZuResource {
public:
    CZuGxFont() = default;
    ~CZuGxFont() override;
    CZuGxFont(const CZuGxFont&) = delete;
    CZuGxFont& operator=(const CZuGxFont&) = delete;

    void Serialise() override;
    void Resolve() override;
    bool HandleEvent(void*) override { return false; }
    const char* GetClassName() const override { return "CZuGxFont"; }

    // The glyph of a character: the default glyph when the map does not know it.
    uint16_t GetGlyphIndex(uint32_t character);
    int32_t GetKerning(uint16_t first, uint16_t second);
    int32_t GetNumMaterials() const;
    CZuMaterial* GetMaterial(int32_t page) const;
    uint32_t GlyphCount() const { return glyphs.Size(); }
    // The record of a glyph index, or null past the glyph count.
    const ZuGxFontGlyph* Glyph(uint16_t glyph) const {
        return glyph < glyphs.Size() ? &glyphs[glyph] : nullptr;
    }
    struct GlyphRect {
        int32_t advance, width, u, v;  // 1/4096 of the texture
    };
    // Where a glyph lies in its page, or in the glyph cache (empty while the cache is full).
    GlyphRect GetGlyphRect(uint16_t glyph);
    // The page holding a glyph (0 for cached glyphs), or -1.
    int32_t PageOf(uint16_t glyph) const;
    // Opens the face and sets up the map, glyphs and cache of a TrueType font.
    void InitTrueType();
    // Asks the renderer for a character's glyph and enters the answer in the map.
    uint16_t AddTrueTypeGlyph(uint32_t character);
    // Appends the empty glyph that spaces and unknown sequences draw with.
    void AddBlankGlyph();

    uint8_t descent = 0;
    int8_t charSpacing = 0;
    uint16_t lineHeight = 0;
    uint8_t fontFlags = 0;
    int32_t lineSpacing = 0;
    uint16_t defaultGlyph = 0;
    int16_t blankGlyph = -1;
    CZuArray<ZuGxFontPage> pages;
    CZuGxFontTTFont* ttFont = nullptr;
    uint32_t ttFontHash = 0;
    int32_t pointSize = 0;
    int32_t cacheCells = -2;
    void* face = nullptr;
    CZuGxFontCharMapBase* charMap = nullptr;
    CZuArray<ZuGxFontGlyph> glyphs;
    CZuGxFontGlyphCache* glyphCache = nullptr;
    CZuTexture* cacheTexture = nullptr;
    CZuMaterial* cacheMaterial = nullptr;
    CZuArray<ZuGxFontKerningPair> kerning;
    uint32_t copySource = 0;
    uint8_t tint[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // A copy shares its source's glyph records and glyph cache; its tinted cache texture is
    // its own.
    bool ownsCache = true;
    CZuTexture* tintedCache = nullptr;

    // Builds a tinted copy of the font: pages, map, glyphs and cache from the source.
    void BuildCopy(CZuGxFont* source);
};

// A texture with the page's texels and its palette multiplied by the tint (t0 alpha, t1
// blue, t2 green, t3 red); the page itself, one use more, for a white tint.
CZuTexture* ZuGxFontTintTexture(CZuTexture* page, const uint8_t tint[4]);

// A font page (or glyph cache) material for the given page texture.
void ZuGxFontSetupPageMaterial(CZuMaterial* material, CZuTexture* page, bool smooth);

}  // namespace zu
