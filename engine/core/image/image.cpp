/*
 * Holds the storage side of an in-memory picture: a table gives each format's colour size, palette
 * size and channel widths, and pitch, buffer sizes and mip sizes are derived from it. Two flag
 * bits record whether the image owns its texels and its palette, and the methods that attach,
 * share, take or copy data keep those bits in step with the pointers, since they alone decide what
 * FreeBuffers releases. Owned buffers come from a shared image bucket or the heap. Format, width
 * and pitch have to be set before buffers are allocated, because the byte count comes from them.
 * One serialising routine both reads and writes, branching where the direction or the data version
 * matters.
 */
#include "engine/core/image/image.h"

#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/core/serial/serialise.h"

namespace zu {

namespace {

// Block-compressed formats share this row as a placeholder: its 16 colour bits do not describe
// their storage, so GetDataSize uses the stored dataSize for them.
constexpr ZuFormatRow kCompressedRow{0x0100, 4, 4, 4, 4};

// Indexed by ZuImageFormat, so rows must stay in enum order. Bits 7 to 9 of the flags word hold
// the bytes per colour and the low five bits select the palette size: 0x0190 gives 3 bytes and 256
// entries.
constexpr ZuFormatRow kFormats[ZU_IMAGE_FORMAT_COUNT] = {
    {0x0000, 0, 0, 0, 0},   {0x0080, 3, 3, 2, 0},   {0x00c0, 3, 3, 2, 0},   {0x0100, 5, 6, 5, 0},
    {0x0140, 5, 6, 5, 0},   {0x0120, 4, 4, 4, 4},   {0x0160, 4, 4, 4, 4},   {0x0120, 5, 5, 5, 1},
    {0x0160, 5, 5, 5, 1},   {0x0180, 8, 8, 8, 0},   {0x01c0, 8, 8, 8, 0},   {0x01a0, 6, 6, 6, 6},
    {0x01e0, 6, 6, 6, 6},   {0x0220, 8, 8, 8, 8},   {0x0260, 8, 8, 8, 8},   {0x0220, 10, 10, 10, 2},
    {0x0260, 10, 10, 10, 2}, {0x0181, 8, 8, 8, 0},  {0x0221, 8, 8, 8, 8},   {0x0101, 5, 6, 5, 0},
    {0x0121, 4, 4, 4, 4},   {0x0121, 5, 5, 5, 1},   {0x0161, 5, 5, 5, 1},   {0x0190, 8, 8, 8, 0},
    {0x0230, 8, 8, 8, 8},   {0x0110, 5, 6, 5, 0},   {0x0130, 4, 4, 4, 4},   {0x0130, 5, 5, 5, 1},
    {0x0170, 5, 5, 5, 1},   {0x0168, 5, 5, 5, 1},   {0x0164, 5, 5, 5, 1},   {0x0162, 5, 5, 5, 1},
    kCompressedRow,         kCompressedRow,         kCompressedRow,         kCompressedRow,
    {0x0161, 4, 4, 4, 4},   {0x0170, 4, 4, 4, 4},   {0x00a0, 0, 0, 0, 8},   kCompressedRow,
    {0x0620, 8, 8, 8, 8},   {0x0621, 8, 8, 8, 8},   {0x0630, 8, 8, 8, 8},   kCompressedRow,
    {0x0141, 5, 5, 5, 0},   {0x0150, 5, 5, 5, 0},   {0x0950, 5, 5, 5, 0},   {0x0950, 5, 5, 5, 0},
    {0x0141, 5, 6, 5, 0},   {0x0261, 8, 8, 8, 8},   {0x0150, 5, 6, 5, 0},   {0x0270, 8, 8, 8, 8},
    kCompressedRow,         kCompressedRow,         kCompressedRow,         kCompressedRow,
    kCompressedRow,         kCompressedRow,         kCompressedRow,         {0x0100, 16, 0, 0, 0},
    {0x0200, 32, 0, 0, 0},
};

CZuMemBucket* g_imageBucket = nullptr;

// FORMAT_UNDEFINED (0) counts as invalid here, though it has a row of its own.
bool ValidFormat(int32_t f) { return f >= 1 && f < ZU_IMAGE_FORMAT_COUNT; }

void* Duplicate(uint16_t imageFlags, const void* p, size_t n) {
    if (!p || !n) return nullptr;
    void* q = ZuImageAllocBuffer(imageFlags, n);
    if (q) std::memcpy(q, p, n);
    return q;
}

}  // namespace

// Buffers do not record where they came from, so the bucket has to stay set for as long as any
// buffer taken from it is alive; ZuImageFreeBuffer would otherwise hand that buffer to the heap.
void ZuImageSetMemBucket(CZuMemBucket* bucket) { g_imageBucket = bucket; }

CZuMemBucket* ZuImageGetMemBucket() { return g_imageBucket; }

void* ZuImageAllocBuffer(uint16_t imageFlags, size_t bytes) {
    if (!bytes) return nullptr;
    if ((imageFlags & kImageUseImageBucket) && g_imageBucket) {
        int32_t largest = g_imageBucket->GetLargestFreeBlock();
        // The sign is tested first because a negative result cast to size_t would look like a huge
        // free block. If the bucket cannot serve the request, the heap does.
        if (largest >= 0 && size_t(largest) >= bytes)
            if (void* p = g_imageBucket->Realloc(nullptr, bytes)) return p;
    }
    return zu::malloc(bytes);
}

void ZuImageFreeBuffer(void* buffer) {
    if (!buffer) return;
    if (g_imageBucket && g_imageBucket->Contains(buffer))
        g_imageBucket->Free(buffer);
    else
        zu::free(buffer);
}

const ZuFormatRow& ZuImageFormatRow(int32_t format) {
    return ValidFormat(format) ? kFormats[format] : kFormats[0];
}

bool ZuImageFormatIsCompressed(int32_t f) {
    return (f >= PVRTC_2 && f <= COMPRESSED) || f == ETC || f == DXT3 || (f >= DXT1 && f <= ASTC);
}

uint32_t GetFormatColourBits(int32_t f) { return 8 * ((ZuImageFormatRow(f).flags >> 7) & 7); }

uint32_t GetFormatPaletteSize(int32_t f) {
    // Both alpha-index formats carry the 256-entry bit in their table rows, so their real sizes,
    // from 3-bit and 5-bit indices, must be answered before the switch.
    if (f == A5_PALETTE3_BGR_555) return 8;
    if (f == A3_PALETTE5_BGR_555) return 32;
    switch (ZuImageFormatRow(f).flags & kFormatPaletteMask) {
        case 1: return 16;
        case 2: return 32;
        case 4: return 64;
        case 8: return 128;
        case 16: return 256;
        default: return 0;
    }
}

uint32_t GetFormatTexelBits(int32_t f) {
    if (!ValidFormat(f)) return 0;
    // This has to come before the palette test: an 8-entry palette matches neither size check
    // below and would fall through to the 16 colour bits.
    if (ZuImageFormatRow(f).flags & kFormatByteIndex) return 8;
    uint32_t p = GetFormatPaletteSize(f);
    if (p == 16) return 4;
    if (p >= 32) return 8;
    return GetFormatColourBits(f);
}

uint32_t GetFormatPaletteBytes(int32_t f) { return GetFormatPaletteSize(f) * GetFormatColourBits(f) / 8; }

uint32_t ZuImageComputePitch(int32_t format, uint32_t width) {
    uint64_t t = GetFormatTexelBits(format);
    // Texels under 5 bits get one extra texel so that an odd width rounds up to a whole byte, and
    // the result is then made even. At 4 bits, width 5 gives 24 bits, 3 bytes, pitch 4. The 64-bit
    // arithmetic keeps large widths from wrapping before the clamp.
    uint64_t d = t < 5 ? t * (uint64_t(width) + 1) : t * width;
    uint64_t p = d / 8;
    if (p & 1) ++p;
    return p > 0xffffffffu ? 0xffffffffu : uint32_t(p);
}

// Borrowed buffers are only forgotten, not freed. Format, size and pitch stay as they were, and a
// second call does nothing.
void CZuImage::FreeBuffers() {
    if ((flags & kImageOwnsTexels) && texels) ZuImageFreeBuffer(texels);
    if ((flags & kImageOwnsPalette) && palette) ZuImageFreeBuffer(palette);
    flags &= uint16_t(~(kImageOwnsTexels | kImageOwnsPalette));
    texels = nullptr;
    palette = nullptr;
}

void CZuImage::SetFormat(int32_t f) {
    format = f;
    // A pitch that is already set is kept, so a caller's own row stride survives. SetWidth follows
    // the same rule.
    if (width && pitch == 0) pitch = uint16_t(ZuImageComputePitch(f, width));
    // One-bit alpha, as in RGBA_5551, does not set the flag. The flag is only ever added here, not
    // cleared for a format without alpha.
    if (ZuImageFormatRow(f).alpha >= 2) flags |= kImageHasAlpha;
}

void CZuImage::SetWidth(uint32_t w) {
    if (!ValidFormat(format)) return;
    width = uint16_t(w);
    if (pitch == 0) pitch = uint16_t(ZuImageComputePitch(format, width));
}

void CZuImage::SetHeight(uint32_t h) {
    if (ValidFormat(format)) height = uint16_t(h);
}

bool CZuImage::SetSize(int32_t f, uint32_t w, uint32_t h) {
    if (!ValidFormat(f) || w > 0xffff || h > 0xffff) return false;
    uint32_t p = ZuImageComputePitch(f, w);
    // Pitch must fit its 16-bit field. For RGBA_8888, width 16384 needs 65536 bytes and is
    // refused; width 16383 needs 65532 and passes with heights up to 1024.
    if (p > 0xffff || uint64_t(p) * h > kZuImageMaxBytes) return false;
    SetFormat(f);
    // SetFormat may have kept an old pitch or computed one from the old width; zeroing it makes
    // SetWidth derive it again.
    pitch = 0;
    SetWidth(w);
    SetHeight(h);
    return true;
}

uint32_t CZuImage::GetDataSize() const {
    return ZuImageFormatIsCompressed(format) ? dataSize : uint32_t(pitch) * height;
}

// A buffer passed in is borrowed, while a null one is replaced by a zeroed allocation the image
// owns. Buffers already held are not freed here, so release owned ones first. The size argument
// matters only for compressed formats.
void CZuImage::SetBuffers(void* t, uint32_t size, void* p) {
    if (!ValidFormat(format)) return;
    if (!t) {
        // Must precede the allocation, since GetDataSize returns dataSize for compressed formats.
        if (ZuImageFormatIsCompressed(format)) dataSize = size;
        texels = ZuImageAllocBuffer(flags, GetDataSize());
        if (texels) {
            std::memset(texels, 0, GetDataSize());
            flags |= kImageOwnsTexels;
        }
    } else {
        texels = t;
        flags &= uint16_t(~kImageOwnsTexels);
        if (ZuImageFormatIsCompressed(format)) dataSize = size;
    }
    if (!p) {
        if (IsPalettised()) {
            palette = ZuImageAllocBuffer(flags, GetPaletteBytes());
            if (palette) {
                std::memset(palette, 0, GetPaletteBytes());
                flags |= kImageOwnsPalette;
            }
        }
    } else {
        palette = p;
        flags &= uint16_t(~kImageOwnsPalette);
    }
}

// Takes ownership of the texels but only borrows the palette. The old buffers are freed first, so
// neither argument may point into them.
void CZuImage::AttachTexels(void* t, void* p) {
    FreeBuffers();
    texels = t;
    palette = p;
    if (t) flags |= kImageOwnsTexels;
}

// Becomes a borrowing view of the other image, which must keep its buffers alive while this one
// uses them.
void CZuImage::ShareData(const CZuImage& o) {
    if (&o == this) return;
    FreeBuffers();
    format = o.format;
    flags = uint16_t(o.flags & ~(kImageOwnsTexels | kImageOwnsPalette));
    width = o.width;
    height = o.height;
    pitch = o.pitch;
    dataSize = o.dataSize;
    texels = o.texels;
    palette = o.palette;
}

// Moves ownership without copying. The source keeps its pointers as a borrower, so it stays
// readable only while this image holds the buffers.
void CZuImage::TakeData(CZuImage& o) {
    if (&o == this) return;
    ShareData(o);
    flags |= uint16_t(o.flags & (kImageOwnsTexels | kImageOwnsPalette));
    o.flags &= uint16_t(~(kImageOwnsTexels | kImageOwnsPalette));
}

void CZuImage::CopyFrom(const CZuImage& o) {
    if (&o == this) return;
    FreeBuffers();
    flags = o.flags;
    format = o.format;
    width = o.width;
    height = o.height;
    pitch = o.pitch;
    dataSize = o.dataSize;
    // Owned buffers are duplicated and borrowed ones stay shared, so a copy may still depend on a
    // third party's memory. If a duplicate fails, the pointer is null and its ownership bit is
    // cleared below.
    texels = (o.flags & kImageOwnsTexels) ? Duplicate(o.flags, o.texels, o.GetDataSize()) : o.texels;
    palette = (o.flags & kImageOwnsPalette) ? Duplicate(o.flags, o.palette, o.GetPaletteBytes()) : o.palette;
    if (!texels) flags &= uint16_t(~kImageOwnsTexels);
    if (!palette) flags &= uint16_t(~kImageOwnsPalette);
}

// Bit 1 of the argument selects the texels and bit 2 the palette. Borrowed buffers are replaced by
// private copies and the originals left alone; if memory runs out, the pointer becomes null.
void CZuImage::MakeOwned(uint32_t which) {
    if ((which & 2) && palette && !(flags & kImageOwnsPalette)) {
        palette = Duplicate(flags, palette, GetPaletteBytes());
        if (palette) flags |= kImageOwnsPalette;
    }
    if ((which & 1) && texels && !(flags & kImageOwnsTexels)) {
        if (ZuImageFormatIsCompressed(format)) {
            texels = Duplicate(flags, texels, dataSize);
        } else {
            // The old stride is saved because the copy is repacked to the standard pitch, which
            // GetDataSize then uses. Only the used bytes of each row are copied: a 4-bit row of
            // width 5 moves 3 bytes into a pitch of 4.
            uint32_t oldPitch = pitch;
            const uint8_t* src = static_cast<const uint8_t*>(texels);
            pitch = uint16_t(ZuImageComputePitch(format, width));
            uint32_t row = (GetTexelBits() * width + 7) / 8;
            uint8_t* dst = static_cast<uint8_t*>(ZuImageAllocBuffer(flags, GetDataSize()));
            if (dst)
                for (uint32_t y = 0; y < height; ++y) std::memcpy(dst + y * pitch, src + y * oldPitch, row);
            texels = dst;
        }
        if (texels) flags |= kImageOwnsTexels;
    }
}

// The source must hold GetDataSize bytes laid out with this image's pitch.
void CZuImage::CopyTexels(const void* source) {
    if (texels && source) std::memcpy(texels, source, GetDataSize());
}

void CZuImage::CopyPalette(const void* source) {
    if (palette && source) std::memcpy(palette, source, GetPaletteBytes());
}

// The record itself, header included, becomes the owned texel buffer, so it must come from an
// allocator that ZuImageFreeBuffer can release to. Pitch is 0 because the size comes from
// dataSize.
void CZuImage::AttachCompressed(ZuCompressedRecord* record) {
    FreeBuffers();
    format = COMPRESSED;
    flags &= uint16_t(~kImageHasAlpha);
    width = uint16_t(record->width);
    height = uint16_t(record->height);
    pitch = 0;
    texels = record;
    dataSize = record->totalBytes;
    flags |= kImageOwnsTexels;
}

namespace {

int32_t UpgradeFormat(int32_t f) {
    uint32_t v = ZuSerialiseGetVersion();
    // In data older than 0x30403, numbers 20 and 26 denote what are now PALETTE4_ABGR_4444 and
    // PALETTE8_ABGR_4444. Version 0 is treated as current, as in Serialise.
    if (v != 0 && v < 0x30403) {
        if (f == 20) return 36;
        if (f == 26) return 37;
    }
    return f;
}

// Serialises format and flags; false when a read format is out of the table.
bool SerialiseHead(CZuImage& im) {
    bool reading = ZuSerialiseIsReading();
    uint8_t f = uint8_t(im.format);
    ZuSerialiseUInt8(&f);
    // Ownership and bucket bits describe this process's memory, so they are masked out when
    // writing and the image's own values are kept when reading.
    uint16_t fl = uint16_t(im.flags & 0xf7fc);
    ZuSerialiseUInt16(&fl);
    if (!reading) return true;
    if (ZuSerialiseFailed() || f >= ZU_IMAGE_FORMAT_COUNT) {
        ZuSerialiseSetFailed();
        return false;
    }
    im.format = UpgradeFormat(f);
    im.flags = uint16_t((im.flags & 0x0803) | (fl & ~0x0803));
    return true;
}

void SerialisePalette(CZuImage& im) {
    if (!im.IsPalettised()) return;
    if (ZuSerialiseIsReading()) {
        if (im.flags & kImageOwnsPalette) ZuImageFreeBuffer(im.palette);
        im.palette = ZuImageAllocBuffer(im.flags, im.GetPaletteBytes());
        if (!im.palette) {
            im.flags &= uint16_t(~kImageOwnsPalette);
            ZuSerialiseSetOutOfMemory();
            return;
        }
        std::memset(im.palette, 0, im.GetPaletteBytes());
        im.flags |= kImageOwnsPalette;
    } else if (!im.palette) {
        return;
    }
    ZuSerialiseUInt8(static_cast<uint8_t*>(im.palette), im.GetPaletteBytes());
}

}  // namespace

// The order of the calls is the stored layout: head, width, height, pitch, data size, texels,
// palette. Reading drops the old buffers first.
void CZuImage::Serialise() {
    bool reading = ZuSerialiseIsReading();
    if (reading) FreeBuffers();
    if (!SerialiseHead(*this)) return;
    ZuSerialiseUInt16(&width);
    ZuSerialiseUInt16(&height);
    ZuSerialiseUInt16(&pitch);
    uint32_t v = ZuSerialiseGetVersion();
    // Data from before 0x30401 has no general size field; only the two PVRTC formats carry three
    // words, with the byte count in the middle one.
    if (v == 0 || v >= 0x30401) {
        ZuSerialiseUInt32(&dataSize);
    } else if (reading) {
        dataSize = 0;
        if (format == PVRTC_2 || format == PVRTC_4) {
            uint32_t block[3] = {};
            ZuSerialiseUInt32(block, 3);
            dataSize = block[1];
        }
    } else if (format == PVRTC_2 || format == PVRTC_4) {
        uint32_t block[3] = {0, dataSize, 0};
        ZuSerialiseUInt32(block, 3);
    }
    if (reading && ZuSerialiseFailed()) return;
    if (!(flags & kImageNoTexelData)) {
        uint32_t n = GetDataSize();
        if (reading) {
            // The size comes from the stream, so it is bounded before anything is allocated. A
            // size of zero is valid and leaves the texels null.
            if (n > kZuImageMaxBytes) {
                ZuSerialiseSetFailed();
                return;
            }
            texels = ZuImageAllocBuffer(flags, n);
            if (n && !texels) {
                ZuSerialiseSetOutOfMemory();
                return;
            }
            if (texels) flags |= kImageOwnsTexels;
        }
        if (texels) ZuSerialiseUInt8(static_cast<uint8_t*>(texels), n);
    }
    // A borrowed palette is written too: the reader cannot tell owned from borrowed.
    SerialisePalette(*this);
}

// Stores the head, three values of the caller's and the palette, leaving texels and dimensions
// untouched. When reading, the owned palette goes first, because the incoming format may have none
// to replace it.
void CZuImage::SerialiseShort(uint16_t* a, uint16_t* b, uint16_t* c) {
    if (ZuSerialiseIsReading() && (flags & kImageOwnsPalette)) {
        ZuImageFreeBuffer(palette);
        palette = nullptr;
        flags &= uint16_t(~kImageOwnsPalette);
    }
    if (!SerialiseHead(*this)) return;
    ZuSerialiseUInt16(a);
    ZuSerialiseUInt16(b);
    ZuSerialiseUInt16(c);
    if (ZuSerialiseIsReading() && ZuSerialiseFailed()) return;
    SerialisePalette(*this);
}

bool CZuImage::CanMipmap() const {
    return texels && !palette && ValidFormat(format) && !ZuImageFormatIsCompressed(format) &&
           !IsPalettised();
}

// Counts halvings down to 1, base level included: 256 by 64 gives 9. An empty image still reports
// 1.
uint32_t CZuImage::GetMipLevelCount() const {
    uint32_t m = width > height ? width : height;
    uint32_t n = 1;
    while (m > 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

void CZuImage::GetMipSize(uint32_t level, uint32_t* w, uint32_t* h) const {
    // Sixteen shifts empty a 16-bit size, so higher levels skip the shift, which would be
    // undefined from 32 on. Each side is held at 1 or more: 64 by 4 at level 3 is 8 by 1.
    uint32_t a = level < 16 ? uint32_t(width) >> level : 0, b = level < 16 ? uint32_t(height) >> level : 0;
    *w = a ? a : 1;
    *h = b ? b : 1;
}

uint32_t CZuImage::GetMipBytes(uint32_t level) const {
    uint32_t w, h;
    GetMipSize(level, &w, &h);
    return GetColourBytes() * w * h;
}

// The count includes the base level, which is not written: a count of 3 stores levels 1 and 2 back
// to back. Each level is made from the one before, and a failure leaves the earlier ones in the
// destination.
bool ZuImageBuildMipLevels(const CZuImage* image, uint32_t count, void* destination, bool fillTransparent) {
    if (!image->CanMipmap() || image->GetMipLevelCount() < count) return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    CZuImage level;
    level.ShareData(*image);
    for (uint32_t l = 1; l < count; ++l) {
        CZuImage next;
        uint32_t bytes = image->GetMipBytes(l);
        if (!level.DownSample(&next, 1, out, bytes, fillTransparent)) return false;
        // Done before the level is shared, so the next smaller one is sampled from the filled
        // colours.
        if (fillTransparent) next.FillTransparentColours(128, 2);
        level.ShareData(next);
        out += bytes;
    }
    return true;
}

// A count of -1 or one that is too large becomes the full number of levels. For a 4 by 4 RGBA_8888
// image that is 3, and the result is 16 + 4 = 20 bytes. An image that cannot be mipmapped gives
// count -1 and 0 bytes.
uint32_t ZuImageMipLevelBytes(const CZuImage* image, int32_t* count) {
    if (!image->CanMipmap()) {
        *count = -1;
        return 0;
    }
    int32_t levels = int32_t(image->GetMipLevelCount());
    *count = (*count == -1 || *count > levels) ? levels : *count;
    // Every level below the top, whatever count was asked: a buffer of this size holds the
    // levels of any count.
    uint32_t total = 0;
    for (int32_t l = 1; l < levels; ++l) total += image->GetMipBytes(uint32_t(l));
    return total;
}

}  // namespace zu
