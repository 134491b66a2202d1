// TrueType fonts: the font-file resource and the renderer over FreeType.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/gx/font/gx_font.h"

namespace zu {

class CZuGxFontTTFont : public CZuResource {
public:
    CZuGxFontTTFont() = default;
    ~CZuGxFontTTFont() override;
    CZuGxFontTTFont(const CZuGxFontTTFont&) = delete;
    CZuGxFontTTFont& operator=(const CZuGxFontTTFont&) = delete;

    void Serialise() override;
    bool HandleEvent(void*) override { return false; }
    const char* GetClassName() const override { return "CZuGxFontTTFont"; }

    void SetPath(const char* path);
    void SetData(const void* data, uint32_t size);

    char* path = nullptr;
    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};

struct ZuGxFontCellSize {
    int32_t width, height;
};

class CZuGxFontTTFontRenderer {
public:
    virtual ~CZuGxFontTTFontRenderer() = default;
    virtual void* OpenFaceFile(const char* path, int32_t points) = 0;
    virtual void* OpenFaceMemory(const void* data, uint32_t size, int32_t points) = 0;
    virtual void CloseFace(void* face) = 0;
    virtual ZuGxFontCellSize GetCellSize(void* face) = 0;
    virtual int32_t GetLineHeight(void* face) = 0;
    // A record with character code 0 is not a glyph.
    virtual ZuGxFontGlyph GetGlyph(void* face, uint32_t character) = 0;
    virtual int32_t GetKerning(void* face, const ZuGxFontGlyph& first, const ZuGxFontGlyph& second) = 0;
    // Renders into the cell at (x, y) of texels with the given pitch in bytes; only RGBA_4444
    // and PALETTE4_ABGR_4444 texels.
    virtual bool RenderGlyph(const ZuGxFontGlyph& glyph, void* face, int32_t format, uint8_t* texels, int32_t x,
                             int32_t y, int32_t pitch, int32_t cellWidth, int32_t cellHeight) = 0;
};

// The character code a TrueType glyph record keeps in its last two fields.
inline uint32_t ZuGxFontTTCharacter(const ZuGxFontGlyph& g) { return g.b | (uint32_t(g.c) << 16); }

CZuGxFontTTFontRenderer* ZuGxFontCreateTTRenderer();
// The renderer of the running font library, or null.
CZuGxFontTTFontRenderer* ZuGxFontTTRenderer();
void ZuGxFontSetTTRenderer(CZuGxFontTTFontRenderer* renderer);

}  // namespace zu
