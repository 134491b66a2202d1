/*
 * Loads fonts from serialised data, tells which glyph stands for a character and where it lies,
 * and makes tinted copies. Serialise reads one of three layouts: a TrueType font, which Resolve
 * finishes by opening the face; a copy, which BuildCopy fills from another font; or a bitmap font
 * with its own pages, map and glyph records. Callers get an index from GetGlyphIndex, then ask
 * GetGlyphRect, PageOf and GetMaterial about it. A glyph cache, when present, takes the place of
 * the pages in those answers.
 */
#include "engine/gx/font/gx_font.h"

#include <cstring>
#include <new>

#include "engine/core/api.h"
#include "engine/core/image/image.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/gx/font/gx_font_tt.h"

namespace zu {

namespace {

constexpr uint32_t kMaxPages = 256;
constexpr uint32_t kMaxGlyphs = 0xFFFF;  // indices are u16 and one is added at load
constexpr uint32_t kMaxKerningPairs = 0x100000;

// Reads a count and refuses it above the limit or when that many items of itemBytes would
// not fit in the rest of the stream; the stream is then marked failed.
bool CountOk(uint32_t* count, uint32_t limit, uint32_t itemBytes) {
    ZuSerialiseUInt32(count);
    if (ZuSerialiseFailed()) return false;
    if (ZuSerialiseIsReading() && *count > limit) {
        ZuSerialiseSetFailed();
        return false;
    }
    return ZuGxFontStoredFits(*count, itemBytes);
}

void SerialiseKerning(CZuArray<ZuGxFontKerningPair>* pairs) {
    uint32_t count = pairs->Size();
    if (!CountOk(&count, kMaxKerningPairs, 6)) return;
    if (ZuSerialiseIsReading()) pairs->SetSize(0);
    for (uint32_t i = 0; i < count; ++i) {
        ZuGxFontKerningPair p = ZuSerialiseIsReading() ? ZuGxFontKerningPair{} : (*pairs)[i];
        ZuSerialiseUInt16(&p.first);
        ZuSerialiseUInt16(&p.second);
        ZuSerialiseInt16(&p.amount, 1, 16);
        if (ZuSerialiseFailed()) return;
        if (ZuSerialiseIsReading()) pairs->PushBack(p);
    }
}

// The page index being read, for the old shared-texel lookup.
uint32_t g_readingPage = 0;

CZuGxFont* FindFont(uint32_t hash) {
    CZuResManager* rm = ZuResManager();
    return rm && hash ? static_cast<CZuGxFont*>(rm->GetResHashed(hash, "CZuGxFont", 0)) : nullptr;
}

// Old data names, in a page texture that shares texels, the font whose page at the same
// index holds them.
CZuTexture* OldSharedPage(CZuTexture* texture) {
    CZuGxFont* font = FindFont(texture->sharedHash);
    return font && g_readingPage < font->pages.Size() ? font->pages[g_readingPage].texture : nullptr;
}

// Scales by by/256, so 255 tinted by 128 gives 127 and 255 tinted by 255 gives 254. A fully white
// tint therefore has to bypass this to leave colours unchanged.
uint32_t Tinted(uint32_t channel, uint8_t by) { return (channel * by) >> 8; }

// refCount counts the uses beyond the first. A page shared by a font and one copy stands at 1: the
// first release lowers it to 0 and the second deletes it.
void ReleaseTexture(CZuTexture* texture) {
    if (!texture) return;
    if (texture->refCount == 0)
        delete texture;
    else
        --texture->refCount;
}

}  // namespace

// Smooth pages are filtered, blended and alpha tested against 64. The others are drawn unfiltered
// with a different blend mode, and their alpha test is left as it was.
void ZuGxFontSetupPageMaterial(CZuMaterial* material, CZuTexture* page, bool smooth) {
    bool legacy = g_zuGx && (g_zuGx->flags2 & kZuGxFlag2LegacyMaterials);
    material->emissive = 0xffffffff;
    material->ambient = material->diffuse = legacy ? 0xff000000 : 0;
    material->textures[0] = page;
    material->flags = (material->flags & ~uint32_t(3)) | kMatFlat | kMatSoftwarePass;
    if (smooth) {
        material->SetAlphaBlend(4);
        material->SetFiltering(true);
        material->SetAlphaTest(7);
        material->alphaRef = 64;
    } else {
        material->SetAlphaBlend(5);
        material->SetFiltering(false);
    }
}

CZuTexture* ZuGxFontTintTexture(CZuTexture* page, const uint8_t tint[4]) {
    if (!page) return nullptr;
    const CZuImage& from = page->image;
    bool white = tint[0] == 0xFF && tint[1] == 0xFF && tint[2] == 0xFF && tint[3] == 0xFF;
    if (white || !from.IsPalettised() || !from.texels || !from.palette) {
        // Only palettes take a tint; the page's own texels are gone once it freed them.
        if (!white) k7qDebugErrorPrintf("Font page 0x%08x cannot be tinted", page->NameHash());
        ++page->refCount;
        return page;
    }
    uint32_t bits = from.GetTexelBits();
    // The copy keeps the index size and widens the palette to 8 bits a channel, so texel indices
    // copy over unchanged and just the palette entries need converting.
    int32_t wide = bits == 4 ? PALETTE4_RGBA_8888 : bits == 8 ? PALETTE8_RGBA_8888 : from.format;
    auto* t = new CZuTexture();
    CZuImage& im = t->image;
    im.SetSize(wide, from.width, from.height);
    im.SetBuffers(nullptr, 0, nullptr);
    if (im.texels) std::memcpy(im.texels, from.texels, from.GetDataSize() < im.GetDataSize() ? from.GetDataSize() : im.GetDataSize());
    const ZuFormatRow& row = ZuImageFormatRow(from.format);
    for (uint32_t i = 0; im.palette && i < from.GetPaletteSize() && i < im.GetPaletteSize(); ++i) {
        uint32_t c[4];
        CZuImage::UnpackColour(from.GetPaletteValue(i), row, c);
        uint32_t r = ZuImageConvertChannel(row.red, 8, c[0]), g = ZuImageConvertChannel(row.green, 8, c[1]);
        uint32_t b = ZuImageConvertChannel(row.blue, 8, c[2]);
        uint32_t a = row.alpha ? ZuImageConvertChannel(row.alpha, 8, c[3]) : 255;
        im.SetPaletteValue(i, im.PackColour(Tinted(r, tint[3]), Tinted(g, tint[2]), Tinted(b, tint[1]), Tinted(a, tint[0])));
    }
    t->SetMipMapping(!(page->flags & kTexNoMipmaps));
    t->SetFiltering(!(page->flags & kTexNoFiltering));
    if (page->flags & kTexModifiable) t->SetModifiable(true);
    t->Upload();
    return t;
}

// A source that is itself a copy is refused, as is a missing source or the font itself; the copy
// then stays without pages or glyphs. Descent, character spacing and line spacing are not taken
// over, because Serialise has already read the copy's own values.
void CZuGxFont::BuildCopy(CZuGxFont* source) {
    if (!source || source == this || source->copySource) {
        k7qDebugErrorPrintf("Font 0x%08x: no source font 0x%08x to copy", NameHash(), copySource);
        return;
    }
    lineHeight = source->lineHeight;
    for (const ZuGxFontPage& from : source->pages) {
        // The struct copy carries endGlyph and glyphHeight over; texture and material are then
        // replaced, so the copy does not free the source's.
        ZuGxFontPage page = from;
        page.texture = ZuGxFontTintTexture(from.texture, tint);
        page.material = new CZuMaterial();
        if (from.material) page.material->CopyFrom(*from.material);
        page.material->textures[0] = page.texture;
        pages.PushBack(page);
    }
    delete charMap;
    charMap = source->charMap ? source->charMap->Clone() : nullptr;
    glyphs.Clear();
    // The array is constructed again in place over the source's storage instead of being filled
    // with copies. The source has to outlive the copy.
    new (&glyphs) CZuArray<ZuGxFontGlyph>(source->glyphs.Data(), source->glyphs.Size(), source->glyphs.Capacity());
    fontFlags = source->fontFlags;
    defaultGlyph = source->defaultGlyph;
    blankGlyph = source->blankGlyph;
    if (CZuGxFontGlyphCache* cache = source->glyphCache) {
        glyphCache = cache;
        ownsCache = false;
        CZuTexture* t = ZuGxFontTintTexture(cache->texture, tint);
        if (t == cache->texture) {
            --t->refCount;  // the cache deletes its texture itself
        } else {
            tintedCache = t;
            // Registered so that the cache's UpdateFrame sends new texels to this texture as well;
            // the tint sits in its palette, not in the texels.
            cache->tinted.PushBack(t);
        }
        cacheTexture = t;
        cacheMaterial = new CZuMaterial();
        if (cache->material) cacheMaterial->CopyFrom(*cache->material);
        cacheMaterial->textures[0] = t;
    }
}

CZuGxFont::~CZuGxFont() {
    ZuGxFontState& state = ZuGxFontGetState();
    if (state.font == this) state.font = nullptr;
    for (ZuGxFontPage& page : pages) {
        delete page.material;
        ReleaseTexture(page.texture);
    }
    delete charMap;
    if (ownsCache) {
        // The cache deletes its own texture and material, so cacheTexture and cacheMaterial are
        // just borrowed in this case.
        delete glyphCache;
    } else {
        delete cacheMaterial;
        // Taken off the cache's list before the delete, or the next UpdateFrame would send texels
        // to a deleted texture.
        if (tintedCache && glyphCache) glyphCache->tinted.RemoveValue(tintedCache);
        delete tintedCache;
    }
    if (face && ZuGxFontTTRenderer()) ZuGxFontTTRenderer()->CloseFace(face);
}

uint16_t CZuGxFont::AddTrueTypeGlyph(uint32_t character) {
    CZuGxFontTTFontRenderer* r = ZuGxFontTTRenderer();
    if (!r || !face || !charMap) return kZuGxFontNoGlyph;
    ZuGxFontGlyph g = r->GetGlyph(face, character);
    if (ZuGxFontTTCharacter(g) == 0 || glyphs.Size() >= kMaxGlyphs) {
        charMap->Add(character, kZuGxFontNoGlyph);
        return kZuGxFontNoGlyph;
    }
    // No cache slot yet; LookupGlyph writes the slot number here when the glyph is first asked
    // for.
    g.a = CZuGxFontGlyphCache::kEmpty;
    uint16_t index = uint16_t(glyphs.PushBack(g));
    charMap->Add(character, index);
    return index;
}

// The order matters: the map must exist before glyphs are added, and lineHeight must be set before
// the cache is built, because the cache cuts its texture into cells of that height. Without a face
// the font still gets a small cell and a cache.
void CZuGxFont::InitTrueType() {
    CZuGxFontTTFontRenderer* r = ZuGxFontTTRenderer();
    if (r && ttFont) {
        face = ttFont->path ? r->OpenFaceFile(ttFont->path, pointSize)
                            : r->OpenFaceMemory(ttFont->data, ttFont->dataSize, pointSize);
    }
    delete charMap;
    charMap = new CZuGxFontLinearMap();
    ZuGxFontCellSize cell = face ? r->GetCellSize(face) : ZuGxFontCellSize{2, 1};
    lineHeight = uint16_t(cell.height);
    // Adds the difference between the face's line height and the cell height to the stored
    // spacing: a line height of 20 with cells 18 high adds 2.
    if (face) lineSpacing += r->GetLineHeight(face) - cell.height;
    fontFlags = kZuGxFontUtf8;
    glyphs.SetSize(0);
    uint16_t space = AddTrueTypeGlyph(' ');
    AddTrueTypeGlyph(10);
    if (space == kZuGxFontNoGlyph) {  // no face: one empty glyph stands for everything
        glyphs.SetSize(0);
        space = uint16_t(glyphs.PushBack(ZuGxFontGlyph{}));
    }
    defaultGlyph = space;
    blankGlyph = int16_t(space);
    delete glyphCache;
    glyphCache = new CZuGxFontGlyphCache(this);
    glyphCache->InitTrueType(cell.width, cacheCells);
    cacheTexture = glyphCache->texture;
    cacheMaterial = glyphCache->material;
    kerning.Reserve(1024);
}

// Tries the map, then for a TrueType font asks the face and adds the glyph on the spot. A query
// can therefore grow the glyph array, so pointers from Glyph should not be held across it.
uint16_t CZuGxFont::GetGlyphIndex(uint32_t character) {
    uint16_t g = charMap ? charMap->Lookup(character) : kZuGxFontNoGlyph;
    if (g == kZuGxFontNoGlyph && ttFont) g = AddTrueTypeGlyph(character);
    if (g < glyphs.Size()) return g;
    // Unknown, or an entry past the glyph records: the default glyph, and the blank one when
    // the default itself is out of range.
    if (defaultGlyph < glyphs.Size()) return defaultGlyph;
    return blankGlyph >= 0 && uint32_t(blankGlyph) < glyphs.Size() ? uint16_t(blankGlyph) : kZuGxFontNoGlyph;
}

int32_t CZuGxFont::GetKerning(uint16_t first, uint16_t second) {
    const ZuGxFontGlyph* a = Glyph(first);
    // Without flag bit 0 the glyph starts no kerning pair, which saves the search through the
    // list.
    if (!a || !(a->flags & 1)) return 0;
    for (const ZuGxFontKerningPair& p : kerning)
        if (p.first == first && p.second == second) return p.amount;
    if (!ttFont || !face || !ZuGxFontGetSettings().ttfKerning) return 0;
    CZuGxFontTTFontRenderer* r = ZuGxFontTTRenderer();
    const ZuGxFontGlyph* b = Glyph(second);
    if (!r || !b) return 0;
    int32_t amount = r->GetKerning(face, *a, *b);
    // Zero amounts are stored too, so a repeated pair is found in the list and the face is not
    // asked again.
    kerning.PushBack({first, second, int16_t(amount)});
    return amount;
}

int32_t CZuGxFont::GetNumMaterials() const { return glyphCache ? 1 : int32_t(pages.Size()); }

CZuMaterial* CZuGxFont::GetMaterial(int32_t page) const {
    if (glyphCache) return cacheMaterial;
    return page >= 0 && uint32_t(page) < pages.Size() ? pages[uint32_t(page)].material : nullptr;
}

CZuGxFont::GlyphRect CZuGxFont::GetGlyphRect(uint16_t glyph) {
    const ZuGxFontGlyph* g = Glyph(glyph);
    if (!g) return {0, 0, 0, 0};
    if (glyphCache) {
        // Not a plain query: the lookup may claim a cell for this glyph and push another one out.
        // A page font's record already holds the finished values.
        ZuGxFontGlyphRect r = glyphCache->LookupGlyph(glyph);
        return {r.advance, r.width, r.u, r.v};
    }
    return {g->advance, g->a, g->b, g->c};
}

// Pages cover consecutive glyph ranges, so the first page whose endGlyph lies above the index
// holds it. With ends 100 and 180, glyph 99 is on page 0 and glyph 100 on page 1. The ends must be
// in ascending order.
int32_t CZuGxFont::PageOf(uint16_t glyph) const {
    if (glyph >= glyphs.Size()) return -1;
    if (glyphCache) return 0;
    for (uint32_t p = 0; p < pages.Size(); ++p)
        if (glyph < pages[p].endGlyph) return int32_t(p);
    return -1;
}

void CZuGxFont::AddBlankGlyph() {
    blankGlyph = int16_t(glyphs.PushBack(ZuGxFontGlyph{}));
    // Stretches the last page over the new glyph so that PageOf finds it: after 180 records the
    // blank is glyph 180 and the end moves to 181.
    if (pages.Size() > 0) ++pages[pages.Size() - 1].endGlyph;
}

void CZuGxFont::Resolve() {
    if (!ttFontHash) return;
    // The resolver takes a pointer field that holds the hash and puts the found resource in its
    // place, so the hash is dressed as a pointer for the call.
    auto* field = reinterpret_cast<CZuResource*>(uintptr_t(ttFontHash));
    ZuResManagerResolveHash(&field, "CZuGxFontTTFont", 0);
    ttFont = static_cast<CZuGxFontTTFont*>(field);
    InitTrueType();
}

// Reads and writes through the same calls, so their order is the stored layout, and the version
// tests keep older data readable. A failure returns early and leaves the font partly filled.
void CZuGxFont::Serialise() {
    CZuManaged::Serialise();
    if (ZuSerialiseFailed()) return;
    bool reading = ZuSerialiseIsReading();
    if (ZuSerialiseAtLeast(0x30605)) {
        bool trueType = ttFontHash != 0;
        ZuSerialiseBool(&trueType);
        if (trueType) {
            ZuSerialiseUInt32(&ttFontHash);
            ZuSerialiseInt32(&pointSize);
            ZuSerialiseInt32(&cacheCells);
            ZuSerialiseUInt8(&descent, 1, 7);
            ZuSerialiseInt8(&charSpacing, 1, 7);
            ZuSerialiseInt32(&lineSpacing);
            SerialiseKerning(&kerning);
            return;
        }
    }
    if (ZuSerialiseAtLeast(0x30405)) {
        ZuSerialiseUInt32(&copySource);
        ZuSerialiseUInt8(tint, 4);
    }
    if (!copySource) {
        // Newer data stores the flags ahead of the pages because the page materials below depend
        // on the one-bit flag; older data has them after the pages.
        if (ZuSerialiseAtLeast(0x30503)) ZuSerialiseUInt8(&fontFlags);
        uint32_t pageCount = pages.Size();
        if (ZuSerialiseAtLeast(0x30201)) {
            if (!CountOk(&pageCount, kMaxPages, 4)) return;  // a page texture's hash at least
        } else {
            pageCount = 1;
        }
        if (reading) pages.SetSize(pageCount);
        bool oldShared = reading && !ZuSerialiseAtLeast(0x30405);
        if (oldShared) ZuGxSetTextureLookupHook(0, &OldSharedPage);
        for (uint32_t p = 0; p < pages.Size(); ++p) {
            ZuGxFontPage& page = pages[p];
            if (reading) page.texture = new CZuTexture();
            g_readingPage = p;
            page.texture->Serialise();
            if (ZuSerialiseFailed()) {
                // The hook must come off on this path too, or later texture reads would still go
                // through it.
                if (oldShared) ZuGxSetTextureLookupHook(0, nullptr);
                return;
            }
            if (reading) {
                // Older data has no flags yet at this point, so the palette format decides which
                // pages count as one-bit.
                bool oneBit = ZuSerialiseAtLeast(0x30503)
                                  ? (fontFlags & kZuGxFontOneBit)
                                  : page.texture->image.format == PALETTE4_ABGR_1555 ||
                                        (!ZuSerialiseAtLeast(0x30405) && page.texture->image.format == PALETTE4_RGBA_8888);
                page.material = new CZuMaterial();
                ZuGxFontSetupPageMaterial(page.material, page.texture, !oneBit);
            }
        }
        if (oldShared) ZuGxSetTextureLookupHook(0, nullptr);
        ZuSerialiseUInt16(&lineHeight);
        if (!ZuSerialiseAtLeast(0x30405)) {
            uint16_t dropped = 0;
            ZuSerialiseUInt16(&dropped);
        }
        for (ZuGxFontPage& page : pages) {
            ZuSerialiseUInt16(&page.glyphHeight);
            if (ZuSerialiseAtLeast(0x30201)) ZuSerialiseUInt16(&page.endGlyph);
        }
        if (!ZuSerialiseAtLeast(0x30503)) ZuSerialiseUInt8(&fontFlags);
    }
    ZuSerialiseUInt8(&descent, 1, 7);
    if (ZuSerialiseAtLeast(0x30101)) ZuSerialiseInt8(&charSpacing, 1, 7);
    if (ZuSerialiseAtLeast(0x30405)) ZuSerialiseInt32(&lineSpacing);
    if (ZuSerialiseFailed()) return;
    if (copySource) {
        // Looked up during the read, so the source font must be loaded before its copy; otherwise
        // BuildCopy receives null and reports it.
        if (reading) BuildCopy(FindFont(copySource));
        return;
    }

    ZuSerialiseUInt16(&defaultGlyph);
    // Older data knows only the paged map.
    int32_t mapType = charMap && ZuSerialiseAtLeast(0x30405) ? charMap->GetType() : 0;
    if (ZuSerialiseAtLeast(0x30405)) ZuSerialiseInt32(&mapType);
    if (reading) {
        delete charMap;
        charMap = ZuGxFontCreateCharMap(mapType);
        if (!charMap) {
            ZuSerialiseSetFailed();
            return;
        }
    }
    if (charMap) charMap->Serialise();
    if (ZuSerialiseFailed()) return;

    // The stored glyph records exclude the blank glyph appended at load.
    uint32_t stored = glyphs.Size();
    if (!reading && blankGlyph >= 0 && uint32_t(blankGlyph) + 1 == stored) --stored;
    // The limit is one below kMaxGlyphs to leave room for the blank glyph. A record takes 1 + 2 +
    // 2 + 2 = 7 bytes, or 8 with the flags byte.
    if (!CountOk(&stored, kMaxGlyphs - 1, ZuSerialiseAtLeast(0x30405) ? 8 : 7)) return;
    if (reading) glyphs.SetSize(stored);
    for (uint32_t i = 0; i < stored; ++i) {
        ZuGxFontGlyph& g = glyphs[i];
        ZuSerialiseUInt8(&g.advance);
        ZuSerialiseUInt16(&g.a);
        ZuSerialiseUInt16(&g.b);
        ZuSerialiseUInt16(&g.c);
        if (ZuSerialiseAtLeast(0x30405)) ZuSerialiseUInt8(&g.flags);
        if (ZuSerialiseFailed()) return;
    }
    // The single page of this old data has no stored end, so it is made to cover all the records.
    if (!ZuSerialiseAtLeast(0x30201) && pages.Size() > 0) pages[0].endGlyph = uint16_t(stored);
    if (!ZuSerialiseAtLeast(0x30405)) {
        uint32_t count = 0;
        if (!CountOk(&count, kMaxGlyphs, 2)) return;
        for (uint32_t i = 0; i < count && !ZuSerialiseFailed(); ++i) {
            uint16_t dropped = 0;
            ZuSerialiseUInt16(&dropped);
        }
    }
    if (ZuSerialiseAtLeast(0x30201)) {
        bool hasCache = glyphCache != nullptr;
        ZuSerialiseBool(&hasCache);
        if (hasCache) {
            if (reading) {
                delete glyphCache;
                // The cache sizes its cells from this font's lineHeight, which has to be read
                // before this point.
                glyphCache = new CZuGxFontGlyphCache(this);
            }
            glyphCache->Serialise();
            if (ZuSerialiseFailed()) return;
            cacheTexture = glyphCache->texture;
            cacheMaterial = glyphCache->material;
        }
    }
    if (ZuSerialiseAtLeast(0x30405)) SerialiseKerning(&kerning);
    // Done last, so the blank gets the index after the stored records and can be left off again
    // when writing.
    if (reading && !ZuSerialiseFailed()) AddBlankGlyph();
}

}  // namespace zu
