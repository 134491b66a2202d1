/*
 * Keeps glyphs as equal cells in one texture and reuses the cells that have gone unused longest.
 * LookupGlyph finds or claims a cell and marks the cache dirty; the pixels come later, when
 * UpdateFrame renders the claimed cells from the TrueType renderer or the stored bits, sends the
 * texels to the texture and its tinted copies, and ages the cells. Caches register in a shared
 * list that ZuGxFontUpdateGlyphCaches walks. The owner's lineHeight must be set before a cache
 * builds its texture.
 */
#include "engine/gx/font/gx_font_cache.h"

#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_tt.h"

namespace zu {

namespace {

CZuArray<CZuGxFontGlyphCache*>* g_caches = nullptr;
constexpr int32_t kMaxStoreWords = 1 << 24;

int32_t NextPowerOfTwo(int64_t v) {
    int64_t p = 1;
    while (p < v) p <<= 1;
    return int32_t(p);
}

}  // namespace

// Picks a texture for n cells of w by h with sides up to m, halving the width while the height
// stays below it. For 192 cells of 16 by 16 and m 1024, width 1024 needs height 64, 512 needs 128,
// and 256 would need 256, which ends the loop. The result is 512 by 128 with 32 cells a row and 8
// rows, so the capacity becomes 256. If the cells do not fit at width m, the texture is m by m and
// holds fewer.
ZuGxFontCacheSize ZuGxFontCacheTextureSize(int32_t n, int32_t h, int32_t w, int32_t m) {
    if (n == -2) n = 192;
    if (n < 1) n = 1;
    if (h < 1) h = 1;
    if (w < 1) w = 1;
    auto needed = [&](int32_t b) {
        int32_t perRow = b / w;
        if (perRow < 1) return int32_t(1) << 30;
        return NextPowerOfTwo(int64_t(h) * ((n + perRow - 1) / perRow));
    };
    int32_t bw = m, bh = m;
    int32_t first = needed(m);
    if (first <= m) {
        bh = first;
        for (int32_t b = m; b > 1 && (b / 2) / w >= 1;) {
            b /= 2;
            int32_t hb = needed(b);
            if (hb >= b) break;
            bw = b;
            bh = hb;
        }
    }
    int32_t perRow = bw / w > 0 ? bw / w : 1;
    return {bw, bh, perRow, (bh / h) * perRow};
}

bool ZuGxFontGlyphStore::Bit(int64_t column, int64_t row) const {
    if (column < 0 || row < 0 || row >= rows || column >= int64_t(wordsPerRow) * 32) return false;
    // Bits run from the low end of a word: with 4 words a row, column 37 of row 2 is bit 5 of word
    // 2 * 4 + 1 = 9.
    uint32_t word = words[uint32_t(row * wordsPerRow + (column >> 5))];
    return (word >> (column & 31)) & 1;
}

CZuGxFontGlyphCache::CZuGxFontGlyphCache(CZuGxFont* owner) : font(owner) {
    if (!g_caches) {
        g_caches = new CZuArray<CZuGxFontGlyphCache*>();
        g_caches->Reserve(8);
    }
    g_caches->PushBack(this);
}

CZuGxFontGlyphCache::~CZuGxFontGlyphCache() {
    delete store;
    delete texture;
    delete material;
    if (g_caches) {
        g_caches->RemoveValue(this);
        // The list is deleted with the last cache and made again by the next constructor.
        if (g_caches->Size() == 0) {
            delete g_caches;
            g_caches = nullptr;
        }
    }
}

void CZuGxFontGlyphCache::InitTrueType(int32_t cw, int32_t cells) {
    // Rounded up to even, 7 to 8, so that in the 4-bit format, with two texels to a byte, a cell
    // starts on a whole byte.
    cellWidth = (cw + 1) & ~1;
    capacity = cells;
    palette1555 = false;
    mipmaps = false;
    glyphColour = 0xFFFF;
    BuildTexture(true);
}

void CZuGxFontGlyphCache::Serialise() {
    bool reading = ZuSerialiseIsReading();
    ZuSerialiseInt32(&capacity);
    int16_t cw = int16_t(cellWidth);
    ZuSerialiseInt16(&cw);
    cellWidth = cw;
    ZuSerialiseUInt16(&glyphColour);
    ZuSerialiseBool(&palette1555);
    if (ZuSerialiseGetVersion() == 0 || ZuSerialiseGetVersion() >= 0x30405)
        ZuSerialiseBool(&mipmaps);
    else if (reading)
        mipmaps = false;
    if (reading) {
        delete store;
        store = new ZuGxFontGlyphStore();
    }
    if (!store) store = new ZuGxFontGlyphStore();
    ZuSerialiseInt32(&store->wordsPerRow);
    ZuSerialiseInt32(&store->rows);
    if (ZuSerialiseFailed()) return;
    // Multiplied in 64 bits, so two large stored sizes cannot wrap round to a count below the
    // limit.
    int64_t count = int64_t(store->wordsPerRow) * store->rows;
    if (reading) {
        if (store->wordsPerRow < 0 || store->rows < 0 || count > kMaxStoreWords || !ZuGxFontStoredFits(uint64_t(count), 4) || cellWidth <= 0 ||
            cellWidth > 4096) {
            ZuSerialiseSetFailed();
            return;
        }
        store->words.SetSize(uint32_t(count));
    }
    if (count > 0) ZuSerialiseUInt32(store->words.Data(), uint32_t(count));
    if (reading && !ZuSerialiseFailed()) BuildTexture(false);
}

void CZuGxFontGlyphCache::BuildTexture(bool trueType) {
    trueType_ = trueType;
    int32_t lineHeight = font ? font->lineHeight : 1;
    ZuGxFontCacheSize size =
        ZuGxFontCacheTextureSize(capacity, lineHeight, cellWidth, ZuGxFontGetSettings().cacheTextureMaxSize);
    width = size.width;
    height = size.height;
    cellsPerRow = size.cellsPerRow;
    capacity = size.capacity;
    bool hardware = g_zuGx && !g_zuGx->selSwRaster;
    if (trueType)
        format = hardware ? RGBA_4444 : PALETTE4_ABGR_4444;
    else
        format = palette1555 ? PALETTE4_ABGR_1555 : PALETTE4_ABGR_4444;
    pitch_ = format == RGBA_4444 ? width * 2 : width / 2;
    texels_.SetSize(0);
    texels_.SetSize(uint32_t(pitch_ * height));
    std::memset(palette_, 0, sizeof(palette_));
    if (trueType) {
        // Entry i has i in its top four bits and the other twelve set: 0x0FFF for 0, 0x8FFF for 8,
        // 0xFFFF for 15.
        for (int32_t i = 0; i < 16; ++i) palette_[i] = uint16_t(i * 4096 + 4095);
    } else {
        palette_[1] = glyphColour;
    }
    delete texture;
    delete material;
    texture = new CZuTexture();
    // The image owns its own copy; ours is what the glyphs are rendered into. Without the
    // hardware rasteriser that copy is what the software upload reads: the image bucket holds it.
    const size_t bytes = size_t(pitch_) * size_t(height);
    if (ZuImageGetMemBucket() && !hardware) texture->image.flags |= kImageUseImageBucket;
    void* image = ZuImageAllocBuffer(texture->image.flags, bytes);
    if (image) std::memset(image, 0, bytes);
    texture->CreateImage(uint32_t(width), uint32_t(height), format, uint32_t(pitch_), image,
                         format == RGBA_4444 ? nullptr : palette_);
    texture->SetModifiable(true);
    texture->SetMipMapping(mipmaps);
    texture->Upload();
    material = new CZuMaterial();
    ZuGxFontSetupPageMaterial(material, texture, trueType);
    slots.SetSize(0);
    for (int32_t i = 0; i < capacity; ++i) slots.PushBack({kEmpty, kFree});
    // Cell steps in 1/4096 of the texture: 16 out of a width of 512 gives 128, and 16 out of a
    // height of 128 gives 512.
    uStep = cellWidth * 4096 / width;
    vStep = lineHeight * 4096 / height;
}

// Slot ages drive the choice of cell: 0 is claimed but not rendered, 1 is used since the last
// update, larger values grow by one per update, and kFree marks an empty cell.
ZuGxFontGlyphRect CZuGxFontGlyphCache::LookupGlyph(uint16_t g) {
    ZuGxFontGlyphRect empty{0, 0, 0, 0};
    if (!font || (font->blankGlyph >= 0 && g == uint16_t(font->blankGlyph)) || g >= font->glyphs.Size()) return empty;
    ZuGxFontGlyph& rec = font->glyphs[g];
    uint32_t slot = rec.a;
    // The record's slot is just a hint: the cell may have gone to another glyph since, so its
    // owner is checked.
    if (slot >= slots.Size() || slots[slot].glyph != g) {
        uint32_t first = trueType_ ? 1 : 0, found = slots.Size(), oldest = slots.Size();
        // Starting at 1 protects cells of age 0 or 1 from being replaced in the frame that uses
        // them.
        uint32_t oldestAge = 1;
        for (uint32_t i = first; i < slots.Size(); ++i) {
            if (slots[i].glyph == g && slots[i].age != kFree) {
                found = i;
                break;
            }
            if (slots[i].age > oldestAge) {
                oldestAge = slots[i].age;
                oldest = i;
            }
        }
        if (found < slots.Size()) {
            slot = found;
        } else {
            if (oldest >= slots.Size()) return empty;  // every cell was used since the last flush
            slot = oldest;
            slots[slot] = {g, 0};
            dirty = true;
        }
        rec.a = uint16_t(slot);
    }
    // An age of 0 must stay, or UpdateFrame would pass over the cell without rendering it.
    if (slots[slot].age != 0) slots[slot].age = 1;
    int32_t advance = rec.advance;
    // With 32 cells a row and steps of 128 and 512, slot 37 is column 5, row 1, at u 640 and v
    // 512; an advance of 10 in a cell 16 wide gives width 80.
    return {uint8_t(advance), uint16_t(advance * uStep / (cellWidth ? cellWidth : 1)),
            uint16_t(uStep * int32_t(slot % uint32_t(cellsPerRow))), uint16_t(vStep * int32_t(slot / uint32_t(cellsPerRow)))};
}

void CZuGxFontGlyphCache::RenderStoreGlyph(const ZuGxFontGlyphStore& s, int32_t column, int32_t row, int32_t advance,
                                           int32_t lineHeight, uint8_t* texels, int32_t pitch, int32_t x, int32_t y,
                                           int32_t cw) {
    // Bits outside the store read as clear; the glyph never writes past its cell.
    if (advance > cw) advance = cw;
    for (int32_t py = 0; py < lineHeight; ++py) {
        uint8_t* line = texels + int64_t(y + py) * pitch;
        // Runs over the full cell, not just the advance, to clear what the previous glyph left
        // there.
        for (int32_t px = 0; px < cw; ++px) {
            uint8_t index = px < advance && s.Bit(int64_t(column) + px, int64_t(row) + py) ? 1 : 0;
            int32_t cx = x + px;
            uint8_t& b = line[cx >> 1];
            // Even columns use the low half of the byte and odd ones the high half; the
            // neighbouring texel's half is kept.
            b = (cx & 1) ? uint8_t((b & 0x0F) | (index << 4)) : uint8_t((b & 0xF0) | index);
        }
    }
}

void CZuGxFontGlyphCache::RenderSlot(uint32_t slot) {
    uint16_t g = slots[slot].glyph;
    if (!font || g >= font->glyphs.Size()) return;
    int32_t x = int32_t(slot % uint32_t(cellsPerRow)) * cellWidth;
    int32_t y = int32_t(slot / uint32_t(cellsPerRow)) * font->lineHeight;
    if (y + font->lineHeight > height) return;
    const ZuGxFontGlyph& rec = font->glyphs[g];
    ++renders;
    if (trueType_) {
        CZuGxFontTTFontRenderer* r = ZuGxFontTTRenderer();
        if (r) r->RenderGlyph(rec, font->face, format, texels_.Data(), x, y, pitch_, cellWidth, font->lineHeight);
    } else if (store) {
        RenderStoreGlyph(*store, rec.b, rec.c, rec.advance, font->lineHeight, texels_.Data(), pitch_, x, y, cellWidth);
    }
}

void CZuGxFontGlyphCache::UpdateFrame() {
    if (dirty) {
        for (uint32_t i = 0; i < slots.Size(); ++i) {
            if (slots[i].age != 0) continue;
            RenderSlot(i);
            slots[i].age = 1;
        }
        if (texture) texture->ChangeTexels(texels_.Data(), format);
        for (CZuTexture* t : tinted) t->ChangeTexels(texels_.Data(), format);
        dirty = false;
    }
    for (Slot& s : slots)
        if (s.age != kFree && s.age < kFree - 1) ++s.age;
}

void ZuGxFontUpdateGlyphCaches() {
    if (!g_caches) return;
    for (CZuGxFontGlyphCache* cache : *g_caches) cache->UpdateFrame();
}

}  // namespace zu
