/*
 * Converts a texture's image to a software texel format, copies it into a rectangle of a texture
 * page and fills in the material the drawers read. An upload first releases what the texture held,
 * then converts, finds a rectangle or borrows that of a shared source, fetches the palette and its
 * lit forms, copies the rows and builds mip levels from them. The object behind swObject ties
 * these together, and its placed flag tells whose rectangle it is. Atlas storage takes the same
 * path but keeps level 0 only, and tiles are then written straight into the page.
 */
#include "engine/gx/soft/gx_texture_sw.h"

#include <cstring>

#include "engine/core/image/image.h"
#include "engine/gx/core/gx_build_data.h"
#include "engine/gx/core/gx_texture.h"

namespace zu {

namespace {

constexpr uint32_t kTexAlphaFlag = 0x2;  // translucent, as the rasteriser reads it

int32_t PaletteFormat(uint32_t colours) {
    return colours <= 16    ? PALETTE4_ABGR_1555
           : colours <= 32  ? PALETTE5_ABGR_1555
           : colours <= 64  ? PALETTE6_ABGR_1555
           : colours <= 128 ? PALETTE7_ABGR_1555
                            : PALETTE8_ABGR_1555;
}

// Lit palettes come in 16, 32, 64, 128 and 256 colours.
int32_t LitColours(uint32_t colours) {
    // The smallest of these sizes that holds the palette: 17 colours give 32, and anything above
    // 128 gives 256.
    int32_t n = 16;
    while (uint32_t(n) < colours && n < 256) n *= 2;
    return n;
}

ZuGxSwTexture* Sw(CZuTexture* t) { return static_cast<ZuGxSwTexture*>(t->swObject); }

// Also runs on uploads that stopped early, so each part is tested before it is given back. The
// cache entry goes first because the cache was handed the address of sw->source, which dies with
// sw. A texture with borrowed texels has placed false and must not free the rectangle, which
// belongs to its source.
void Release(CZuTexture* t) {
    ZuGxSwTexture* sw = Sw(t);
    if (!sw) return;
    if (t->paletteLighting) ZuGxPaletteCacheReleaseEntry(static_cast<ZuGxPaletteEntry*>(t->paletteLighting));
    t->paletteLighting = nullptr;
    // The manager keeps unused palettes for reuse.
    if (sw->placement.clut && sw->placement.clut->uses > 0) --sw->placement.clut->uses;
    if (sw->placed) ZuGxTPageFree(sw->placement);
    delete sw;
    t->swObject = nullptr;
}

// Levels 1, 2 ... of the page's mip area for the placed rectangle, built from level 0.
void BuildMips(ZuGxSwTexture& sw, uint32_t texelWidth, uint32_t bits, uint32_t key) {
    ZuGxTPagePlacement& p = sw.placement;
    const ZuGxTPage& page = g_zuGxTPages->pages[size_t(p.page)];
    if (!page.mipmapped || !page.mipArea) return;
    uint32_t rowBytes = uint32_t(page.width) * 2, offset = 0;
    // Texels in one 16-bit unit of page width: 4 for 4-bit texels, so u = 16 becomes texel column
    // 64 in the reduce call below.
    uint32_t perUnit = 16 / bits;
    void* levels[7] = {};
    int32_t strides[7] = {};
    int32_t count = 0;
    for (uint32_t f = 1; f < 8 && (texelWidth >> f) && (p.height >> f); ++f) {
        // Level f is laid out as the whole page shrunk by 2^f, so the rectangle sits at its own u
        // and v shifted by f. In a page 256 units wide, level 1 rows are 256 bytes apart, and a
        // rectangle at u = 16, v = 8 starts 4 rows and 16 bytes in.
        uint32_t stride = rowBytes >> f;
        uint8_t* level = page.mipArea + offset;
        levels[count] = level;
        strides[count++] = int32_t(stride);
        p.levelData[f] = level + size_t(p.v >> f) * stride + ((size_t(p.u) * 2) >> f);
        p.levelStride[f] = stride;
        p.levels = uint8_t(f + 1);
        uint32_t bytes = stride * (uint32_t(page.height) >> f);
        // The step covers the full page height, not the rectangle's, so all textures of a page
        // agree on where a level starts.
        offset += bytes < 4 ? 4 : bytes;
    }
    // Each level from the one below, in one pass over the rectangle.
    if (count > 0)
        g_zuSwOps.reduceImageLevels(int32_t(p.u * perUnit), p.v, int32_t(texelWidth), p.height, key, page.texels,
                                    int32_t(rowBytes), levels, strides, count, p.clutEntries, int32_t(bits));
}

// The drawers' masks and texel pointers of every placed level.
void SetLevels(ZuGxSwTexture& sw, uint32_t width, uint32_t height) {
    // Runs once levels, levelData and levelStride are final, as the material is filled from their
    // values at the time of the call.
    const ZuGxTPagePlacement& p = sw.placement;
    const void* levels[8] = {};
    for (int32_t i = 0; i < 8 && i < p.levels; ++i) levels[i] = p.levelData[i];
    g_zuSwOps.setMaterialLevels(&sw.material, int32_t(width), int32_t(height), int32_t(p.levelStride[0]), levels, p.levels);
}

}  // namespace

// The order of the tests matters: PALETTE4_ABGR_4444 must be caught before the palette test turns
// it into a 1555 format, and so must the two formats with alpha beside the index, whose alpha
// needs more than the one bit of 1555. kTexSw565 therefore touches unpalettised images only, where
// it wins over ABGR_4444.
int32_t ZuGxSwFormatFor(const CZuTexture* t) {
    int32_t f = t->image.format;
    if (ZuImageFormatIsCompressed(f)) return -1;
    if (f == PALETTE4_ABGR_4444) return f;
    if (f == A5_PALETTE3_BGR_555 || f == A3_PALETTE5_BGR_555) return ABGR_4444;
    if (uint32_t n = GetFormatPaletteSize(f)) return PaletteFormat(n);
    if (f == RGB_565 || (t->flags & kTexSw565)) return RGB_565;
    if (f == ABGR_1555 || f == ABGR_4444) return f;
    return ABGR_1555;
}

void ZuGxTextureCreateSW(CZuTexture* t) {
    t->paletteLighting = nullptr;
    t->swObject = nullptr;
}

// A failure after the object is made leaves swObject set with placed false, which ZuGxSwHasStorage
// reports as no storage. The caller's work image receives the converted texels and keeps the
// chosen format.
void ZuGxTextureUploadSW(CZuTexture* t, CZuImage* work) {
    Release(t);
    if (!g_zuGxTPages || !t->image.texels) return;
    auto* sw = new ZuGxSwTexture;
    t->swObject = sw;
    int32_t f = ZuGxSwFormatFor(t);
    work->flags = (work->flags & kImageUseImageBucket) | (t->image.flags & (kImageHasAlpha | kImageNoColourKey));
    if (f < 0) {
        // A compressed image has no software form: a 2 x 2 stand-in keeps the texture usable.
        if (!work->SetSize(ABGR_1555, 2, 2)) return;
        work->SetBuffers(nullptr, 0, nullptr);
        if (work->texels) std::memset(work->texels, 0xff, work->GetDataSize());
    } else {
        if (!work->SetSize(f, t->image.width, t->image.height)) return;
        if (!t->image.ConvertInto(work, nullptr, 0, nullptr, 0)) return;
    }
    if (!work->texels) return;
    // A source of an atlas being read goes into its parts of the pages instead.
    if (ZuGxBuildDataPlaceTexture(t, work, true)) {
        delete sw;
        t->swObject = nullptr;
        return;
    }
    bool palettised = work->IsPalettised();
    if (!palettised && work->HasAlphaBelow(255)) t->flags |= kTexTranslucent;
    if (t->flags & kTexTranslucent) t->flags |= kTexAlphaFlag;

    uint32_t bits = work->GetTexelBits();
    // Page widths count 16-bit units, rounded up: 10 texels of 4 bits are 40 bits and take 3
    // units.
    uint32_t units = (uint32_t(work->width) * bits + 15) / 16;
    ZuGxTPagePlacement& p = sw->placement;
    p.width = uint16_t(units), p.height = work->height;
    p.kind = ZuSwTexelKindOf(work->format);
    CZuTexture* shared = (t->flags & kTexShared) ? t->LookUpShared() : nullptr;
    const ZuGxSwTexture* from = shared && shared != t ? Sw(shared) : nullptr;
    if (from && from->placement.page >= 0) {
        // The source's texels serve: its rectangle and levels, this texture's own palette.
        const ZuGxTPagePlacement& q = from->placement;
        // These pointers lead into the source's rectangle, so they hold only while the source
        // keeps it.
        p.page = q.page, p.u = q.u, p.v = q.v, p.levels = q.levels;
        std::memcpy(p.levelData, q.levelData, sizeof(p.levelData));
        std::memcpy(p.levelStride, q.levelStride, sizeof(p.levelStride));
        // The alpha flags have to describe the borrowed texels, so the source's replace this
        // texture's.
        t->flags = (t->flags & ~(kTexPage | 0x2u | kTexTranslucent | kTexOpaque)) |
                   (shared->flags & (0x2u | kTexTranslucent | kTexOpaque));
    } else {
        uint32_t x = 0, y = 0;
        if (!ZuGxTPageAlloc(units, work->height, !(t->flags & kTexNoMipmaps), &p.page, &x, &y)) return;
        p.u = uint16_t(x), p.v = uint16_t(y);
        sw->placed = true;
        t->flags |= kTexPage;
    }
    // Taken only after the allocation, which may append a page and move the vector's elements.
    const ZuGxTPage& page = g_zuGxTPages->pages[size_t(p.page)];

    if (palettised && work->palette) {
        uint32_t n = work->GetPaletteSize();
        // The zeroed tail matters for short palettes: the clut lookup compares and copies all its
        // entries, not just the n that the image has.
        uint16_t colours[256] = {};
        std::memcpy(colours, work->palette, size_t(n < 256 ? n : 256) * 2);
        p.clut = n <= 16 ? static_cast<CZuClut*>(ZuGxGetClut16(colours)) : ZuGxGetClut256(colours);
        if (p.clut) {
            p.clutEntries = p.clut->Entries();
            sw->source = ZuGxPaletteSource{p.clutEntries, t->table32};
            // Made from the clut's address, so textures sharing a clut ask the cache with the same
            // key.
            auto key = uint32_t(reinterpret_cast<uintptr_t>(p.clut) >> 4);
            // 4444 palettes are drawn as they stand: their entry keeps a plain copy.
            t->paletteLighting = ZuGxPaletteCacheGetEntry(key, &sw->source, LitColours(n), false,
                                                          work->format == PALETTE4_ABGR_4444);
        }
    }
    if (!sw->placed) {
        sw->material = ZuSwMaterial{t->flags, int32_t(work->height), int32_t(work->width), p.levelData[0], p.kind,
                                    t->paletteLighting};
        SetLevels(*sw, work->width, work->height);
        return;
    }
    // Rows of the work image may be padded; the page takes whole units.
    uint32_t rowBytes = units * 2;
    auto* in = static_cast<const uint8_t*>(work->texels);
    // With rows of 6 bytes in the page, a pitch of 8 copies 6 and skips the padding, while a pitch
    // of 5 copies 5 and clears the last byte.
    const uint32_t copied = work->pitch < rowBytes ? work->pitch : rowBytes;
    for (uint32_t r = 0; r < work->height; ++r) {
        auto* out = reinterpret_cast<uint8_t*>(page.texels + size_t(p.v + r) * page.width + p.u);
        std::memcpy(out, in + size_t(r) * work->pitch, copied);
        std::memset(out + copied, 0, rowBytes - copied);
    }
    // Level 0 is complete before BuildMips, which reads it back from the page and raises levels as
    // it adds to the chain.
    p.levels = 1;
    p.levelData[0] = reinterpret_cast<uint8_t*>(page.texels + size_t(p.v) * page.width + p.u);
    p.levelStride[0] = uint32_t(page.width) * 2;
    // Colour 0 is transparent when the palette's first entry has its top bit clear.
    uint32_t key = palettised && p.clutEntries && !(p.clutEntries[0] & 0x8000) ? 0 : 0xFFFFFFFFu;
    // A texture without mipmapping may still land in a page with mipmap room: it keeps one level.
    if (!(t->flags & kTexNoMipmaps)) BuildMips(*sw, work->width, bits, key);
    sw->material = ZuSwMaterial{t->flags, int32_t(work->height), int32_t(work->width), p.levelData[0], p.kind,
                                t->paletteLighting};
    SetLevels(*sw, work->width, work->height);
}

void ZuGxTextureDestroySW(CZuTexture* t) { Release(t); }

// An image without texels gets temporary buffers, so that the normal upload has something to
// convert, and loses them again once that is done. Texels that were there before are left alone.
bool ZuGxSwCreateStorage(CZuTexture* t) {
    if (!(t->flags & kTexSoftware)) return false;
    CZuImage& im = t->image;
    const bool borrowed = im.texels != nullptr;
    if (!borrowed) {
        if (ZuImageGetMemBucket()) im.flags |= kImageUseImageBucket;
        im.SetBuffers(nullptr, 0, nullptr);
    }
    CZuImage work;
    if (ZuImageGetMemBucket()) work.flags |= kImageUseImageBucket;
    ZuGxTextureUploadSW(t, &work);
    if (!borrowed) im.FreeBuffers();
    t->swFormat = static_cast<uint8_t>(work.format);
    ZuGxSwTexture* sw = Sw(t);
    if (!sw || !sw->placed) return false;
    // Parts are written into level 0 later: a chain made now would stay empty.
    sw->placement.levels = 1;
    SetLevels(*sw, t->image.width, t->image.height);
    return true;
}

// Borrowed texels do not count, which keeps ZuGxSwWriteTile from changing the picture of a shared
// source.
bool ZuGxSwHasStorage(const CZuTexture* t) {
    const auto* sw = static_cast<const ZuGxSwTexture*>(t->swObject);
    return sw && sw->placed && g_zuGxTPages;
}

bool ZuGxSwWriteTile(CZuTexture* t, const CZuImage& tile, int32_t x, int32_t y) {
    if (!ZuGxSwHasStorage(t) || !tile.texels || tile.GetTexelBits() != 16) return false;
    const ZuGxTPagePlacement& p = Sw(t)->placement;
    // A tile is written whole or refused, not clipped. With 16-bit texels a unit is a texel, so a
    // tile 64 wide at x = 200 needs a placement at least 264 wide.
    if (x < 0 || y < 0 || x + tile.width > p.width || y + tile.height > p.height) return false;
    const ZuGxTPage& page = g_zuGxTPages->pages[size_t(p.page)];
    const auto* in = static_cast<const uint8_t*>(tile.texels);
    for (uint32_t r = 0; r < tile.height; ++r)
        std::memcpy(page.texels + size_t(p.v + y + r) * page.width + p.u + x, in + size_t(r) * tile.pitch,
                    size_t(tile.width) * 2);
    return true;
}

void ZuGxInstallTextureHooksSW() {
    g_zuTexSwHooks = ZuTextureHooks{&ZuGxTextureCreateSW, &ZuGxTextureUploadSW, &ZuGxTextureDestroySW};
}

}  // namespace zu
