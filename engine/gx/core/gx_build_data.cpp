// Texture build data: the stored form, the pages and page materials made at load, the part
// lookup and the placement of source textures into their pages.
//
// Stored form: scale (2 x i16); from 0x30501 the kept sources (u32 count, u32 hashes); the
// batches (u32 count), each: flags (u32); from 0x30600 the materials (one before 0x30606,
// then a u32 count), each a CZuMaterial in place, and the page flags (u32); the border (u32);
// the pages (u32 count), each: size (2 x i16), with baked pages the page texture in place,
// the parts (u32 count), each: source hash (u32), x, y, width, height (i16).
#include "engine/gx/core/gx_build_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/soft/gx_texture_sw.h"

namespace zu {

namespace {

// Turns a group's stored atlas layout into page textures and materials, and finds the place of
// source textures in them. ZuGxBuildDataSerialise reads batches, pages and parts;
// ZuGxBuildDataCreatePages gives pages their textures and materials, and ZuGxBuildDataBuildLookup
// collects the parts. Only then can ZuGxBuildDataPlaceTexture tile sources into pages and
// ZuGxBuildDataFindPart map a source material to its page. The lookup points into the vectors of
// the batches, so these must not change size afterwards. A bad stored value marks the serialise
// run as failed, and the readers stop on that mark.
bool Fail(const char* what, uint32_t value) {
    k7qDebugErrorPrintf("Texture build data: bad %s %u", what, value);
    ZuSerialiseSetFailed();
    return false;
}

// Reads or writes a count; a count read whose records (at least minBytes each) cannot fit
// in the rest of the block fails.
bool Count(uint32_t* count, uint32_t minBytes, const char* what) {
    ZuSerialiseUInt32(count);
    if (ZuSerialiseFailed()) return false;
    if (!ZuSerialiseIsReading()) return true;
    int64_t left = ZuResBlockRemaining();
    // The product needs 64 bits: 0x40000000 parts of 12 bytes would wrap to 0 in 32 bits and pass.
    if (uint64_t(*count) * minBytes > uint64_t(left < 0 ? 0 : left)) return Fail(what, *count);
    return true;
}

// Takes one reference, which the destructor of the build data gives back.
void Hold(CZuResGroupBuildData* data, CZuResource* r) {
    ++r->refCount;
    data->held.push_back(r);
}

void SerialisePage(CZuResGroupBuildData* data, ZuGxBuildPage& page, bool baked) {
    bool reading = ZuSerialiseIsReading();
    ZuSerialiseInt16(page.size, 2);
    if (reading && !ZuSerialiseFailed() && (page.size[0] <= 0 || page.size[1] <= 0)) {
        // Reports the first bad side as its 16 stored bits, so -5 appears as 65531.
        Fail("page size", uint32_t(uint16_t(page.size[page.size[0] <= 0 ? 0 : 1])));
        return;
    }
    if (baked) {
        if (reading) {
            page.texture = new CZuTexture();
            // Held before it is read, so that the texture is freed even if its own read fails.
            Hold(data, page.texture);
        }
        if (page.texture) page.texture->Serialise();
        if (ZuSerialiseFailed()) return;
    }
    uint32_t parts = uint32_t(page.parts.size());
    // 12 bytes are the source hash and four i16 values.
    if (!Count(&parts, 12, "part count")) return;
    if (reading) page.parts.resize(parts);
    for (ZuGxBuildPart& part : page.parts) {
        ZuSerialiseUInt32(&part.source);
        ZuSerialiseInt16(part.rect, 4);
    }
}

// The page flags have to be known before the pages, because they decide whether each page carries
// a texture. The materials read here belong to the batch and are deleted with the build data,
// without reference counts.
void SerialiseBatch(CZuResGroupBuildData* data, ZuGxBuildBatch& batch) {
    bool reading = ZuSerialiseIsReading();
    ZuSerialiseUInt32(&batch.flags);
    if (ZuSerialiseAtLeast(0x30600)) {
        uint32_t count = uint32_t(batch.materials.size());
        if (ZuSerialiseAtLeast(0x30606)) {
            if (!Count(&count, 9, "material count")) return;
        } else if (reading) {
            // The older form stores no count, so one material is made for the read below.
            count = 1;
        }
        if (reading) {
            batch.materials.reserve(count);
            for (uint32_t i = 0; i < count; ++i) batch.materials.push_back(new CZuMaterial());
        }
        // Before 0x30606 exactly one is stored.
        for (uint32_t i = 0; i < count && i < batch.materials.size() && !ZuSerialiseFailed(); ++i)
            batch.materials[i]->Serialise();
        ZuSerialiseUInt32(&batch.pageFlags);
    } else if (reading) {
        batch.pageFlags = 0;
    }
    ZuSerialiseUInt32(&batch.border);
    uint32_t pages = uint32_t(batch.pages.size());
    // A page takes at least 8 bytes: its size and its part count.
    if (!Count(&pages, 8, "page count")) return;
    if (reading) batch.pages.resize(pages);
    for (ZuGxBuildPage& page : batch.pages) {
        SerialisePage(data, page, batch.pageFlags & kBuildPagesBaked);
        if (ZuSerialiseFailed()) return;
    }
}

// "G%xB%dP%d" and the names made from it.
void PageName(char* out, size_t size, uint32_t group, uint32_t batch, uint32_t page) {
    // Group 0x1a2b, batch 0, page 2 gives "G1a2bB0P2". The longest result has 31 characters, which
    // fits the callers' buffers with the material suffix added.
    std::snprintf(out, size, "G%xB%uP%u", group, batch, page);
}

// GL takes rows tightly packed: odd 24-bit rows lose their padding byte.
const uint8_t* TightRows(const CZuImage& im, std::vector<uint8_t>* copy) {
    // Five texels of 24 bits take 15 bytes; with a pitch of 16 the rows are copied together. The
    // result points into the image or into copy, so both must outlive its use.
    uint32_t row = (im.GetTexelBits() * im.width + 7) / 8;
    if (im.pitch == row) return static_cast<const uint8_t*>(im.texels);
    copy->resize(size_t(row) * im.height);
    for (uint32_t y = 0; y < im.height; ++y)
        std::memcpy(copy->data() + size_t(y) * row, static_cast<const uint8_t*>(im.texels) + size_t(y) * im.pitch, row);
    return copy->data();
}

// Where a back end keeps a page's texels: the format a tile is converted to, and how a tile
// is written at a place of the page.
struct PageStore {
    // ready tells whether the page can be written to at all; the other two are called only after
    // it said yes.
    bool (*ready)(const CZuTexture* page);
    int32_t (*format)(const CZuTexture* page);
    bool (*write)(CZuTexture* page, const CZuImage& tile, int32_t x, int32_t y);
};

bool GLReady(const CZuTexture* page) {
    uint32_t glFormat = 0, glType = 0;
    // A GL name alone is not enough: the page's format also needs a GL counterpart for the upload.
    return (page->flags & kTexGLName) && ZuGxGLFormatOf(page->image.format, &glFormat, &glType);
}
int32_t GLFormat(const CZuTexture* page) { return page->image.format; }
bool GLWrite(CZuTexture* page, const CZuImage& tile, int32_t x, int32_t y) {
    uint32_t glFormat = 0, glType = 0;
    if (!ZuGxGLFormatOf(tile.format, &glFormat, &glType)) return false;
    std::vector<uint8_t> copy;
    const uint8_t* texels = TightRows(tile, &copy);
    ZuGLBindTexture(GL_TEXTURE_2D, page->glName);
    // The rows have no padding now, and GL's default alignment of 4 would misread those whose size
    // is not a multiple of 4.
    ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Pages made at load have no mipmaps and baked pages are not written to, so level 0 is all.
    ZuGLTexSubImage2D(GL_TEXTURE_2D, 0, x, y, tile.width, tile.height, glFormat, glType, texels);
    return true;
}
int32_t SwFormat(const CZuTexture* page) { return page->swFormat; }

// PlacePart works through one of these two tables, so it needs no knowledge of the back end.
constexpr PageStore kGLStore = {&GLReady, &GLFormat, &GLWrite};
constexpr PageStore kSwStore = {&ZuGxSwHasStorage, &SwFormat, &ZuGxSwWriteTile};

bool HasStorage(const CZuTexture* page) { return GLReady(page) || ZuGxSwHasStorage(page); }

// The texture tiled into one part inside its border; false when not one whole tile fits.
bool PlacePart(CZuTexture* t, const ZuGxBuildPart& part, const PageStore& store) {
    CZuTexture* page = part.page;
    // A stored border is a full u32; the cap keeps the cast and the doubling inside int32. Two
    // borders of 0x4000 make 32768, more than an i16 width can hold, so nothing is left inside.
    int32_t b = int32_t(std::min<uint32_t>(part.border, 0x4000));
    int32_t x = part.rect[0] + b, y = part.rect[1] + b, w = part.rect[2] - 2 * b, h = part.rect[3] - 2 * b;
    const CZuImage& src = t->image;
    if (!src.texels || !src.width || !src.height || w < src.width || h < src.height) return false;
    if (ZuImageFormatIsCompressed(src.format)) {
        k7qDebugErrorPrintf("Texture 0x%08x: a compressed texture cannot go into an atlas page", t->NameHash());
        return false;
    }
    CZuImage tile;
    // Only these two flags are taken over; the format is the page's, not the source's.
    tile.flags = src.flags & (kImageHasAlpha | kImageNoColourKey);
    if (!tile.SetSize(store.format(page), src.width, src.height) || !src.ConvertInto(&tile, nullptr, 0, nullptr, 0))
        return false;
    // Keyed texels can only become transparent if the page's format has alpha to store it.
    if ((t->flags & kTexTranslucent) && src.UsesColourKey() && src.HasColourKey() && ZuImageFormatRow(tile.format).alpha)
        tile.MakeTransparent(0, 255, 0, 255);
    // A 68 x 68 part with border 2 has 64 x 64 inside: a 32 x 20 source fits 2 times across and 3
    // times down, and the last 4 rows stay unwritten. A failed write returns false with the
    // earlier tiles already in the page.
    for (int32_t ty = 0; ty + src.height <= h; ty += src.height)
        for (int32_t tx = 0; tx + src.width <= w; tx += src.width)
            if (!store.write(page, tile, x + tx, y + ty)) return false;
    return true;
}

// ---- the resource manager's hooks

CZuResGroupBuildData* HookCreate() { return new CZuResGroupBuildData(); }

// Both steps get the same hash, so the material names made by the first match the name hashes
// stored by the second.
void HookBuild(CZuResGroupBuildData* data, CZuResGroup* group) {
    ZuGxBuildDataCreatePages(data, group->NameHash());
    ZuGxBuildDataBuildLookup(data, group->NameHash());
}

void HookApply(CZuResGroupBuildData* data, CZuResGroup* group) {
    for (CZuResource* r : data->materials) {
        auto* m = static_cast<CZuMaterial*>(r);
        group->AddRes("CZuMaterial", m);
        CZuTexture* t = m->textures[0];
        // The materials of one page share its texture, so it is added only if the group does not
        // have it yet. The list may be null before the first texture goes in, so it is fetched
        // again each time.
        CZuResList* textures = group->GetListNamed("CZuTexture");
        if (t && !(textures && textures->resources.GetObjHashed(t->NameHash()))) group->AddRes("CZuTexture", t);
    }
}

CZuResource* HookFindPart(CZuResGroupBuildData* data, CZuResource* material, ZuResPartRect* out) {
    // A resource that is not a material has no part.
    auto* m = dynamic_cast<CZuMaterial*>(material);
    return m ? ZuGxBuildDataFindPart(data, m, out) : nullptr;
}

void HookDestroy(CZuResGroupBuildData* data) { delete data; }

const ZuBuildDataHooks kHooks = {&HookCreate, &ZuGxBuildDataSerialise, &HookBuild,
                                 &HookApply,  &HookFindPart,           &HookDestroy};

}  // namespace

CZuResGroupBuildData::~CZuResGroupBuildData() {
    for (ZuGxBuildBatch& b : batches)
        for (CZuMaterial* m : b.materials) delete m;
    // Gives back the reference from Hold. A page or material that is still referenced elsewhere
    // survives the build data.
    for (CZuResource* r : held) {
        if (r->refCount > 0) --r->refCount;
        if (r->refCount == 0) delete r;
    }
}

// Full alpha wins over one-bit alpha when both flags are set: with 16 bits that gives RGBA_4444.
// Without kBuild16Bit either alpha flag leads to ABGR_8888.
int32_t ZuGxBuildDataFormat(uint32_t f) {
    if (f & kBuild16Bit) return (f & kBuildAlphaFull) ? RGBA_4444 : (f & kBuildAlpha1) ? RGBA_5551 : RGB_565;
    return (f & (kBuildAlpha1 | kBuildAlphaFull)) ? ABGR_8888 : BGR_888;
}

// Divides in 12-bit fixed point and clamps to 16 bits: 256 over 512 gives 2048, while 4096 over
// 256 would give 65536 and becomes 65535. A size of 0 or less also gives 65535 instead of a
// division by zero.
uint16_t ZuGxBuildDataUVScale(uint32_t scale, int32_t size) {
    if (size <= 0) return 0xffff;
    uint64_t v = uint64_t(scale) * 4096 / uint32_t(size);
    return v < 65536 ? uint16_t(v) : 0xffff;
}

// Reads or writes the whole layout but makes no storage for pages that are not baked. After a
// failed read the data is incomplete and later steps should not run on it.
void ZuGxBuildDataSerialise(CZuResGroupBuildData* data) {
    bool reading = ZuSerialiseIsReading();
    ZuSerialiseInt16(data->scale, 2);
    if (reading && !ZuSerialiseFailed() && (data->scale[0] <= 0 || data->scale[1] <= 0)) {
        Fail("page scale", uint32_t(uint16_t(data->scale[0] <= 0 ? data->scale[0] : data->scale[1])));
        return;
    }
    // Older data has no such list; kept then stays as it was.
    if (ZuSerialiseAtLeast(0x30501)) {
        uint32_t count = uint32_t(data->kept.size());
        if (!Count(&count, 4, "kept source count")) return;
        if (reading) data->kept.resize(count);
        if (count) ZuSerialiseUInt32(data->kept.data(), count);
    }
    uint32_t count = uint32_t(data->batches.size());
    // 12 bytes are the flags, the border and the page count, which each version stores.
    if (!Count(&count, 12, "batch count")) return;
    if (reading) data->batches.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ZuGxBuildBatch& batch = data->batches[i];
        // Set in both directions; the page names are built from it.
        batch.index = i;
        SerialiseBatch(data, batch);
        if (ZuSerialiseFailed()) return;
        if (!reading) continue;
        for (ZuGxBuildPage& page : batch.pages)
            for (ZuGxBuildPart& part : page.parts) {
                // Copied down to the parts because the lookup hands out parts alone, without their
                // batch.
                part.baked = batch.pageFlags & kBuildPagesBaked;
                part.border = batch.border;
            }
    }
}

// To be run once for each loaded build data: a second run would divide the texture scales again
// and add every material twice.
void ZuGxBuildDataCreatePages(CZuResGroupBuildData* data, uint32_t groupHash) {
    for (ZuGxBuildBatch& b : data->batches)
        for (uint32_t p = 0; p < b.pages.size(); ++p) {
            ZuGxBuildPage& page = b.pages[p];
            CZuTexture* t = page.texture;
            // A baked page brought its texture along; the others get an empty one here.
            if (!t) {
                t = new CZuTexture();
                Hold(data, t);
                page.texture = t;
                if (b.flags & kBuildAlpha1) t->flags |= kTexTranslucent;
                // The scale is 12-bit fixed point: size 512 with scale 2048 gives 512 * 2048 >> 12
                // = 256 texels. Both factors are positive i16 values, so the product fits 32 bits,
                // and a result of 0 is raised to 1.
                uint32_t w = uint32_t(page.size[0]) * uint32_t(data->scale[0]) >> 12;
                uint32_t h = uint32_t(page.size[1]) * uint32_t(data->scale[1]) >> 12;
                t->image.SetSize(ZuGxBuildDataFormat(b.flags), w ? w : 1, h ? h : 1);
                t->flags |= kTexNoMipmaps;
                // Empty storage: the parts fill it as their sources upload.
                ZuGxGLCreateStorage(t);
                // Both back ends are asked for storage; HasStorage later accepts either.
                ZuGxSwCreateStorage(t);
                t->flags |= kTexUploaded;
                ZuGxContextShadowAddStorage(t);
            }
            // The divisor is the stored page size, not the scaled texel size.
            t->uvScale[0] = ZuGxBuildDataUVScale(t->uvScale[0], page.size[0]);
            t->uvScale[1] = ZuGxBuildDataUVScale(t->uvScale[1], page.size[1]);
            char name[48];
            PageName(name, sizeof(name), groupHash, b.index, p);
            t->SetName(name);
            // A batch's materials serve all its pages, so each page gets its own copies with the
            // page texture in stage 0.
            for (uint32_t k = 0; k < b.materials.size(); ++k) {
                auto* m = new CZuMaterial();
                Hold(data, m);
                m->CopyFrom(*b.materials[k]);
                char materialName[64];
                std::snprintf(materialName, sizeof(materialName), "%sM%u", name, k);
                m->SetName(materialName);
                m->textures[0] = t;
                m->flags |= kMatStage0Direct;
                data->materials.push_back(m);
            }
            // PlacePart finds the page to write to through this pointer.
            for (ZuGxBuildPart& part : page.parts) part.page = t;
        }
}

// Parts are listed in order of batch, page and place in the page. That order decides which part
// ZuGxBuildDataFindPart takes when a source occurs more than once.
void ZuGxBuildDataBuildLookup(CZuResGroupBuildData* data, uint32_t groupHash) {
    data->lookup.clear();
    for (ZuGxBuildBatch& b : data->batches)
        for (uint32_t p = 0; p < b.pages.size(); ++p) {
            char name[64];
            PageName(name, sizeof(name), groupHash, b.index, p);
            // Has to match the name ZuGxBuildDataCreatePages gives the page's first material, as
            // the two meet only through the hash. In a batch without materials the hash matches
            // nothing.
            std::strncat(name, "M0", sizeof(name) - std::strlen(name) - 1);
            for (ZuGxBuildPart& part : b.pages[p].parts) {
                part.firstMaterial = ZuStringHash(name);
                data->lookup.push_back(&part);
            }
        }
}

// Matches by the hash of the material's first texture. The first part with that source decides: if
// its page cannot be used, null is returned without trying later parts.
CZuMaterial* ZuGxBuildDataFindPart(CZuResGroupBuildData* data, const CZuMaterial* material, ZuResPartRect* out) {
    const CZuTexture* source = material ? material->textures[0] : nullptr;
    if (!data || !source) return nullptr;
    for (const ZuGxBuildPart* part : data->lookup) {
        if (part->source != source->NameHash()) continue;
        CZuMaterial* page = nullptr;
        for (CZuResource* m : data->materials)
            if (m->NameHash() == part->firstMaterial) page = static_cast<CZuMaterial*>(m);
        const CZuTexture* t = page ? page->textures[0] : nullptr;
        // A made page that got no storage stays empty: the material keeps its own texture.
        if (!t || (!part->baked && !HasStorage(t))) return nullptr;
        int64_t unitX = int64_t(t->image.width) * t->uvScale[0] >> 12;
        int64_t unitY = int64_t(t->image.height) * t->uvScale[1] >> 12;
        // Both units are divisors below and can shift down to 0 for a very small texture.
        if (unitX <= 0 || unitY <= 0) return nullptr;
        int64_t b = part->border;
        if (out) {
            // The rectangle excludes the border and is in 4096ths of the unit: with unitX 1024, x
            // 256 and border 2 give 258 * 4096 / 1024 = 1032, and width 68 gives 64 * 4096 / 1024
            // = 256.
            out->x = int32_t((part->rect[0] + b) * 4096 / unitX);
            out->y = int32_t((part->rect[1] + b) * 4096 / unitY);
            out->width = int32_t((part->rect[2] - 2 * b) * 4096 / unitX);
            out->height = int32_t((part->rect[3] - 2 * b) * 4096 / unitY);
        }
        return page;
    }
    return nullptr;
}

// Writes the texture into every unbaked part that names it, not only the first. False leaves the
// texture to go up by itself; work->format reports the page format used, or 0 when a part could
// not be filled.
bool ZuGxBuildDataPlaceTexture(CZuTexture* t, CZuImage* work, bool software) {
    CZuResManager* m = ZuResManager();
    CZuResGroup* g = m ? m->current : nullptr;
    constexpr uint32_t kFlags = CZuResGroup::kBuildData | CZuResGroup::kBuildPending;
    // Pages are filled only while the current group has build data and its build is still pending.
    if (!g || (g->flags & kFlags) != kFlags || !g->buildData) return false;
    CZuResGroupBuildData* data = g->buildData;
    const PageStore& store = software ? kSwStore : kGLStore;
    bool found = false;
    for (const ZuGxBuildPart* part : data->lookup) {
        // The texels of a baked part came with its page.
        if (part->source != t->NameHash() || part->baked) continue;
        // A page without storage holds nothing: the source then goes up as itself.
        if (!part->page || !store.ready(part->page)) continue;
        found = true;
        // The first part that fails ends the search, and later parts are not tried.
        if (!PlacePart(t, *part, store)) {
            work->format = 0;
            return true;
        }
        work->format = store.format(part->page);
    }
    if (!found) return false;
    // A kept source has been placed as well, but false is returned so that it also goes up as a
    // texture of its own.
    bool kept = std::find(data->kept.begin(), data->kept.end(), t->NameHash()) != data->kept.end();
    return !kept;
}

// Only the address of the table is passed on; kHooks is static and lives as long as the program.
void ZuGxInstallBuildDataHooks() { ZuResSetBuildDataHooks(&kHooks); }

}  // namespace zu
