// Textures: construction, the stored form, file loading with mipmap files, the generic
// upload over the back ends' hooks, alpha classification and the texel and palette changes.
//
// Stored form after the name hash: flags (u32), software and hardware formats (u8 each), the
// UV scales (2 x u16, from 0x30501); unless 0x2000000 the image (with 0x1000 only the
// shared source's hash and the image header); has-mipmaps (u8), count (u32) and per entry
// present (u8) and the image; from 0x30502 with 0x400 the 32-word table.
#include "engine/gx/core/gx_texture.h"

#include <cstdio>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/serial/serialise.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_context_shadow.h"

namespace zu {

// One set of operations per back end. Entries may be null, so each is tested before it is called.
ZuTextureHooks g_zuTexSwHooks, g_zuTexHwHooks;

namespace {

ZuTextureLookup g_lookups[2];
constexpr uint32_t kMaxMipmaps = 16;

// Counts the bits needed to hold the value, not the ones in it: 5 gives 3, 64 gives 7 and 0 gives
// 0.
uint32_t BitCount(uint32_t v) {
    uint32_t n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// Reports the cause and marks the whole serialisation as failed, so code that checks
// ZuSerialiseFailed afterwards stops too.
bool LoadFailed(const CZuTexture& t, const char* what) {
    if (ZuSerialiseStateGet().outOfMemory)
        k7qDebugErrorPrintf("Texture 0x%08x: no memory for its %s", t.NameHash(), what);
    else
        k7qDebugErrorPrintf("Texture 0x%08x: bad %s in its stored form", t.NameHash(), what);
    ZuSerialiseSetFailed();
    return false;
}

// Rows that the texels cannot hold would send every reader past the buffer.
bool PitchFits(const CZuImage& im) {
    if (!im.format || ZuImageFormatIsCompressed(im.format)) return true;
    // Row bits are rounded up to whole bytes: 5 texels of 4 bits are 20 bits and need a pitch of
    // at least 3.
    return im.pitch >= (uint64_t(GetFormatTexelBits(im.format)) * im.width + 7) / 8;
}

}  // namespace

void ZuGxSetTextureLookupHook(int32_t index, ZuTextureLookup hook) {
    if (index >= 0 && index < 2) g_lookups[index] = hook;
}

CZuTexture::CZuTexture() {
    // The back ends a texture belongs to are fixed here from the mode at construction; Serialise
    // keeps these bits over the stored ones.
    flags = kTexUploadOnLoad | kTexPage | kTexPaletteStore;
    uint32_t mode = ZuGxModeFlags();
    if (mode & kZuGxCapSwRaster) {
        flags |= kTexSoftware;
        if (g_zuTexSwHooks.create) g_zuTexSwHooks.create(this);
    }
    if (mode & kZuGxCapHwRaster) {
        flags |= kTexHardware;
        glName = 0xffffffffu;
        if (g_zuTexHwHooks.create) g_zuTexHwHooks.create(this);
    }
}

CZuTexture::~CZuTexture() {
    ZuGxContextShadowRemove(this);
    if ((flags & kTexSoftware) && g_zuTexSwHooks.destroy) g_zuTexSwHooks.destroy(this);
    if ((flags & kTexHardware) && g_zuTexHwHooks.destroy) g_zuTexHwHooks.destroy(this);
    // A waiting upload is dropped before FreeImageData, which would otherwise complete it for a
    // texture that is going away.
    ZuGxGLDropWaitingUpload(this);
    FreeImageData();
    if (flags & kTexOwnsTable) free(table32);
    table32 = nullptr;
}

// Levels that were not loaded are null entries, which delete accepts.
void CZuTexture::FreeMipmaps() {
    for (uint32_t i = 0; i < mipCount; ++i) delete mipmaps[i];
    free(mipmaps);
    mipmaps = nullptr;
    mipCount = 0;
}

// A GL upload may still be waiting to read this image, so it is completed before the texels are
// freed or replaced.
void CZuTexture::SendWaitingImage() {
    if (ZuGxGLUploadWaitsOnImage(this)) ZuGxGLCompleteUpload(this);
}

void CZuTexture::FreeImageData() {
    SendWaitingImage();
    image.FreeBuffers();
    FreeMipmaps();
}

// With neither flag set, the data goes after upload. kTexModifiable keeps it, and so does
// kTexFreeUnlessHw while the hardware mode bit is set; without that bit, kTexFreeUnlessHw frees
// the data even if the texture is modifiable.
bool CZuTexture::FreesDataAfterUpload() const {
    if ((flags & kTexFreeUnlessHw) && !(ZuGxModeFlags() & kZuGxCapHwRaster)) return true;
    return !(flags & (kTexFreeUnlessHw | kTexModifiable));
}

// The same code reads and writes, so the order of the calls is the stored format. Flags come first
// because they decide which later parts are present.
void CZuTexture::Serialise() {
    CZuManaged::Serialise();
    bool reading = ZuSerialiseIsReading();
    // Kept so that the software and hardware bits describe the running back ends rather than the
    // ones in use when the texture was stored.
    uint32_t constructed = flags;
    ZuSerialiseUInt32(&flags);
    if (reading) {
        flags |= kTexPaletteStore;
        uint32_t v = ZuSerialiseGetVersion();
        if (v != 0 && v < 0x30409) flags &= ~kTexOld;
        flags = (flags & ~(kTexSoftware | kTexHardware)) | (constructed & (kTexSoftware | kTexHardware));
        if (flags & kTexHardwareOnly) flags &= ~kTexSoftware;
        // A stored uploaded bit would make the Upload at the end return without doing anything.
        flags &= ~kTexUploaded;
    }
    ZuSerialiseUInt8(&swFormat);
    ZuSerialiseUInt8(&hwFormat);
    if (ZuSerialiseAtLeast(0x30501)) ZuSerialiseUInt16(uvScale, 2);
    // Data freed after upload is short-lived: it may come from the image bucket.
    if (reading && ZuImageGetMemBucket() && FreesDataAfterUpload()) image.flags |= kImageUseImageBucket;
    if (!(flags & kTexNoImage)) {
        if (flags & kTexShared) {
            // A shared texture stores no texels of its own; ApplySharedTexels fills them in at
            // upload from the source that the lookup hooks find.
            ZuSerialiseUInt32(&sharedHash);
            image.SerialiseShort(&image.width, &image.height, &image.pitch);
        } else {
            image.Serialise();
        }
        if (reading && (ZuSerialiseFailed() || !PitchFits(image))) return (void)LoadFailed(*this, "image");
    }
    bool hasMips = mipmaps != nullptr;
    ZuSerialiseBool(&hasMips);
    if (hasMips) {
        // The count is read into a local because FreeMipmaps still needs the old mipCount, and
        // because it has to pass the limit before it sizes the array.
        uint32_t count = mipCount;
        ZuSerialiseUInt32(&count, 1, 31);
        if (reading) {
            FreeMipmaps();
            if (ZuSerialiseFailed() || count > kMaxMipmaps) return (void)LoadFailed(*this, "mipmap count");
            // Zeroed entries matter: a level marked as absent stays null, and a failure part-way
            // leaves an array that FreeMipmaps can still walk.
            mipmaps = static_cast<CZuImage**>(calloc(count ? count : 1, sizeof(CZuImage*)));
            mipCount = count;
        }
        for (uint32_t i = 0; i < count; ++i) {
            bool present = mipmaps[i] != nullptr;
            ZuSerialiseBool(&present);
            if (!present) continue;
            if (reading) mipmaps[i] = new CZuImage();
            mipmaps[i]->Serialise();
            if (reading && (ZuSerialiseFailed() || !PitchFits(*mipmaps[i]))) return (void)LoadFailed(*this, "mipmap image");
        }
    }
    if (ZuSerialiseAtLeast(0x30502) && (flags & kTexOwnsTable)) {
        if (reading) {
            table32 = static_cast<uint32_t*>(calloc(32, sizeof(uint32_t)));
        }
        ZuSerialiseUInt32(table32, 32);
    }
    // The upload waits until every part has been read, and is skipped if any of them failed.
    if (reading && !ZuSerialiseFailed() && (flags & kTexUploadOnLoad)) Upload();
}

// Hooks are asked in index order, and the first one to return a texture wins.
CZuTexture* CZuTexture::LookUpShared() {
    for (ZuTextureLookup hook : g_lookups)
        if (hook)
            if (CZuTexture* source = hook(this)) return source;
    return nullptr;
}

void CZuTexture::Resolve() {
    if ((flags & kTexShared) && image.IsPalettised())
        if (CZuTexture* source = LookUpShared()) source->Upload();
    Upload();
}

void CZuTexture::ClassifyAlphaFromPalette(const CZuImage& from) {
    if (!from.palette) return;
    for (uint32_t i = 0; i < from.GetPaletteSize(); ++i) {
        uint32_t c[4];
        CZuImage::UnpackColour(from.GetPaletteValue(i), ZuImageFormatRow(from.format), c);
        // Alpha is brought to 8 bits before the test. Entries from 128 to 254 mark the texture as
        // translucent, while lower values and 255 do not. The flag is set here but not cleared.
        uint32_t a = ZuImageConvertChannel(ZuImageFormatRow(from.format).alpha, 8, c[3]);
        if (a >= 128 && a < 255) flags |= kTexTranslucent;
    }
}

void CZuTexture::ApplySharedTexels() {
    CZuTexture* source = LookUpShared();
    if (!(flags & kTexHardware) || !source) return;
    if (source->image.flags & kImageTransparentGathered) ClassifyAlphaFromPalette(image);
    // Allocates texels of this texture's own while keeping its palette, so textures that share
    // texels can differ in colour.
    if (!image.texels) image.SetBuffers(nullptr, 0, image.palette);
    if (!image.texels) return;
    uint32_t bytes = image.GetDataSize();
    // The copy needs a source that still holds at least as many bytes as this image; otherwise the
    // texels get a constant fill instead of an overrun.
    if (source->image.texels && source->image.GetDataSize() >= bytes)
        std::memcpy(image.texels, source->image.texels, bytes);
    else
        std::memset(image.texels, 0xF0, bytes);
}

// Runs once until kTexUploaded is cleared. Shared texels are filled in first, then the software
// and hardware hooks run, and the source data is released only after both have had it.
void CZuTexture::Upload() {
    if (flags & kTexUploaded) return;
    if (flags & kTexShared) ApplySharedTexels();
    if (flags & kTexHardware) ZuGxContextShadowAddTexture(this);
    // A separate scratch image for each back end. Their formats are recorded below, and both are
    // destroyed on return.
    CZuImage work[2];
    if (ZuImageGetMemBucket())
        for (CZuImage& w : work) w.flags |= kImageUseImageBucket;
    if ((flags & kTexSoftware) && g_zuTexSwHooks.upload) g_zuTexSwHooks.upload(this, &work[0]);
    if ((flags & kTexHardware) && g_zuTexHwHooks.upload) g_zuTexHwHooks.upload(this, &work[1]);
    if (FreesDataAfterUpload()) FreeImageData();
    flags |= kTexUploaded;
    if (flags & kTexSoftware) swFormat = static_cast<uint8_t>(work[0].format);
    if (flags & kTexHardware) hwFormat = static_cast<uint8_t>(work[1].format);
}

void CZuTexture::Replace(CZuManaged* other) {
    CZuResource::Replace(other);
    // The other texture now lives here: its shadow entry must not keep the freed address.
    ZuGxContextShadowReplace(other, this);
}

void CZuTexture::CopyFromImage(const CZuImage& source) {
    SendWaitingImage();
    image.FreeBuffers();
    image.CopyFrom(source);
}

void CZuTexture::CreateImage(uint32_t width, uint32_t height, int32_t format, uint32_t pitch, void* texels,
                             void* palette) {
    SendWaitingImage();
    // An image already in use loses its buffers, flags and pitch, so nothing of the old layout
    // mixes with the new one.
    if (image.format) {
        image.FreeBuffers();
        image.flags = 0;
        image.pitch = 0;
    }
    if (!image.SetSize(format, width, height)) return;
    // A pitch of 0 keeps whatever SetSize worked out.
    if (pitch) image.pitch = static_cast<uint16_t>(pitch);
    image.AttachTexels(texels, palette);
}

void CZuTexture::LoadFromFile(const char* path) {
    FreeImageData();
    int32_t file = ZuFileOpen(path, "rb");
    if (file <= 0) {
        // A file that cannot be opened leaves a single texel with every bit set, so the texture
        // still has something to draw.
        image.SetSize(ABGR_1555, 1, 1);
        image.SetBuffers(nullptr, 0, nullptr);
        if (image.texels) *static_cast<uint16_t*>(image.texels) = 0xFFFF;
        return;
    }
    image.LoadFromHandle(file, nullptr, 0, nullptr, 0);
    api::k7qFileClose(file);

    char stem[kSerialisePathSize] = {};
    // Copying one byte less than the zeroed buffer keeps a long path terminated.
    std::strncpy(stem, path, sizeof(stem) - 1);
    // Splitting at the last dot builds the level names: wall.tga looks for wall_mm1.tga,
    // wall_mm2.tga and so on.
    char* dot = std::strrchr(stem, '.');
    const char* extension = "";
    if (dot) {
        *dot = 0;
        extension = dot + 1;
    }
    uint32_t w = image.width >> 1, h = image.height >> 1;
    // The shorter side sets the number of levels. A 64 x 32 image starts at 32 x 16, and
    // BitCount(16) = 5 matches the five passes of the loop before the height reaches 0.
    uint32_t entries = BitCount(w < h ? w : h);
    for (uint32_t level = 1; w > 0 && h > 0; ++level, w >>= 1, h >>= 1) {
        char name[kSerialisePathSize + 16];
        std::snprintf(name, sizeof(name), "%s_mm%u.%s", stem, level, dot ? extension : "");
        // A missing level is skipped and its entry stays null; later levels are still tried. The
        // array itself is made when the first level file is found.
        if (!ZuFileExists(name)) continue;
        if (!mipmaps) {
            mipmaps = static_cast<CZuImage**>(calloc(entries ? entries : 1, sizeof(CZuImage*)));
            mipCount = entries;
        }
        if (level - 1 >= mipCount) break;
        CZuImage* mip = new CZuImage();
        mip->LoadFromFile(name);
        mipmaps[level - 1] = mip;
    }
    char shared[kSerialisePathSize];
    GetBaseSharedName(shared, sizeof(shared));
    int32_t noShared = 0;
    api::k7qConfigGetInt("GX", "NoSharedTexels", &noShared);
}

bool CZuTexture::GetBaseSharedName(char*, uint32_t) {
    // Names are held as hashes only, so there is no text to find a base name in.
    int32_t noShared = 0;
    api::k7qConfigGetInt("GX", "NoSharedTexels", &noShared);
    return false;
}

void CZuTexture::SetModifiable(bool on) {
    if (on) {
        // Turning this on has no effect after upload, when the data may already be gone.
        if (!IsUploaded()) flags |= kTexModifiable;
        return;
    }
    flags &= ~kTexModifiable;
    // Nothing will change the texels any more, so the copy kept for that purpose is released now.
    if (IsUploaded()) FreeImageData();
}

void CZuTexture::SetFiltering(bool on) {
    flags = on ? flags & ~kTexNoFiltering : flags | kTexNoFiltering;
    ApplyFilterState();
}

void CZuTexture::SetMipMapping(bool on) {
    uint32_t before = flags;
    flags = on ? flags & ~kTexNoMipmaps : flags | kTexNoMipmaps;
    ApplyFilterState();
    if ((ZuGxModeFlags() & kZuGxCapSwRaster) && before != flags) {
        // The guard keeps a size of 0 from wrapping around when 1 is subtracted. A 64 x 32 image
        // gives BitCount(31) = 5 levels.
        uint32_t w = image.width ? image.width - 1u : 0, h = image.height ? image.height - 1u : 0;
        sw.levels = on ? static_cast<uint8_t>(BitCount(w < h ? w : h)) : 0;
    }
}

bool ZuImageIsCompressedFormat(int32_t format) { return ZuImageFormatIsCompressed(format); }

bool CZuTexture::HasAlpha(const CZuImage* from, uint32_t threshold) const {
    // After upload the texels may have been freed, so the answer comes from the flag and the
    // arguments are ignored.
    if (IsUploaded()) return flags & kTexTranslucent;
    const CZuImage& i = from ? *from : image;
    // A format with two or more alpha bits counts as having alpha without a scan; the rest are
    // searched for values below the threshold.
    if (ZuImageFormatRow(i.format).alpha >= 2) return true;
    return i.HasAlphaBelow(threshold);
}

void CZuTexture::ClassifyAlpha() {
    flags &= ~(kTexTranslucent | kTexOpaque);
    flags |= HasAlpha(nullptr, 30) ? kTexTranslucent : kTexOpaque;
}

void CZuTexture::SetTable32(uint32_t* table, bool owned) {
    // Passing the same pointer again changes who owns the table without freeing it.
    if ((flags & kTexOwnsTable) && table32 != table) free(table32);
    table32 = table;
    flags = owned ? flags | kTexOwnsTable : flags & ~kTexOwnsTable;
}

void CZuTexture::CopyTexelsTo(void* destination, int32_t format) const {
    // No size is passed, so the destination must have room for the image's full width and height
    // in the requested format.
    if (image.texels) ZuImageConvertTexels(image.texels, destination, image.format, format, image.width, image.height);
}

void CZuTexture::ChangeTexels(const void* data, int32_t format) {
    // Texels the image owns are converted in place and stay in its own format; otherwise the
    // caller's data is used directly. Either way the data must match the image's width and height.
    bool kept = image.texels && (image.flags & kImageOwnsTexels);
    if (kept) ZuImageConvertTexels(data, image.texels, format, image.format, image.width, image.height);
    const bool hardware = (flags & kTexHardware) && g_zuTexHwHooks.upload;
    const bool software = (flags & kTexSoftware) && g_zuTexSwHooks.upload;
    // Before the first upload, converting the kept texels is enough, since Upload will pick them
    // up later.
    if (!IsUploaded() || !(hardware || software)) return;
    // Both ways below give GL every level anew: a picture still waiting for its first draw
    // would only be replaced.
    ZuGxGLDropWaitingUpload(this);
    // GL can take level 0 in place; the software part holds a converted copy, placed afresh.
    if (!software && ZuGxGLChangeLevel0(this, kept ? image.texels : data, kept ? image.format : format)) return;
    // A full upload from the new texels; data that is not kept is only borrowed for it.
    if (!kept) {
        image.FreeBuffers();
        image.format = format;
        image.pitch = static_cast<uint16_t>(ZuImageComputePitch(format, image.width));
        image.texels = const_cast<void*>(data);
    }
    uint32_t keep = flags & kTexModifiable;
    // Clearing kTexUploaded lets Upload run again. kTexModifiable is set for this one call so that
    // FreesDataAfterUpload keeps the data, except in its case for no hardware; the earlier setting
    // returns afterwards.
    flags = (flags & ~kTexUploaded) | kTexModifiable;
    Upload();
    flags = (flags & ~kTexModifiable) | keep;
    // The pointer belongs to the caller, so the image must not hold on to it.
    if (!kept) image.texels = nullptr;
}

void CZuTexture::ChangePalette(const void* data, int32_t format) {
    if (image.palette && (image.flags & kImageOwnsPalette)) ZuImageConvertPalette(data, image.palette, format, image.format);
    const bool hardware = (flags & kTexHardware) && g_zuTexHwHooks.upload;
    const bool software = (flags & kTexSoftware) && g_zuTexSwHooks.upload;
    // A new palette means uploading the whole texture again, which is possible only while its
    // texels are still held.
    if (!IsUploaded() || !image.texels || !(hardware || software)) return;
    ZuGxGLDropWaitingUpload(this);
    uint32_t keep = flags & kTexModifiable;
    flags = (flags & ~kTexUploaded) | kTexModifiable;
    Upload();
    flags = (flags & ~kTexModifiable) | keep;
}

}  // namespace zu
