// The four compression families: which GL extension takes each, and the one level upload
// they share, with a half-transparent checker where the family is missing.
#include "engine/gx/core/gx_compression.h"

#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

namespace {

// Decides which compressed texture families the GL implementation takes and uploads their blocks
// level by level. ZuGxCreateCompressionHandlers fills a table with one handler per family, and
// ZuGxFindCompressionHandler maps an image format to an entry, so lookups give null until the
// table is filled. A handler's Upload first checks the block's header against its length, then
// asks IsSupported, and then either passes the levels to GL or puts a placeholder in their place.
// ATITC data that arrives without a header has to go through ZuGxAtitcBlock first, because Upload
// reads sizes and the GL format from the header.
bool HasExtension(const char* name) {
    for (int32_t i = 0; i < kZuGLExtensionCount; ++i)
        if (std::strcmp(ZuGLExtensionName(i), name) == 0) return ZuGLHasExtension(i);
    return false;
}

class PvrtcHandler final : public CZuGxCompressionHandler {
public:
    int32_t FallbackFormat() const override { return ABGR_8888; }
    bool Flag() const override { return true; }
    bool IsSupported(int32_t) const override { return HasExtension("GL_IMG_texture_compression_pvrtc"); }
    bool CanCompress(const CZuImage& im, uint32_t flags, uint32_t bits) const override {
        uint32_t w = im.width, h = im.height;
        // The ratio uses integer division, so 39 x 8 gives 4 and passes while 40 x 8 gives 5 and
        // fails. Testing both sides for zero first keeps the division defined.
        bool square = w && h && (w > h ? w / h : h / w) <= 4;
        return !(flags & 0x8) && square && !ZuImageIsCompressed(im) && w <= 2048 && w >= (bits == 32 ? 32u : 8u);
    }
    const char* GetName() const override { return "PVRTC"; }
};

class AtitcHandler final : public CZuGxCompressionHandler {
public:
    int32_t FallbackFormat() const override { return ABGR_8888; }
    bool IsSupported(int32_t) const override { return HasExtension("GL_AMD_compressed_ATC_texture"); }
    bool CanCompress(const CZuImage& im, uint32_t, uint32_t) const override {
        return !ZuImageIsCompressed(im) && im.width >= 8;
    }
    const char* GetName() const override { return "ATITC"; }
};

class EtcHandler final : public CZuGxCompressionHandler {
public:
    // The only family here that falls back to a format without alpha, as ETC1 stores none.
    int32_t FallbackFormat() const override { return RGB_888; }
    bool IsSupported(int32_t) const override { return HasExtension("GL_OES_compressed_ETC1_RGB8_texture"); }
    bool CanCompress(const CZuImage& im, uint32_t flags, uint32_t) const override {
        return !(flags & 0x8) && !ZuImageIsCompressed(im) && im.width >= 8;
    }
    const char* GetName() const override { return "ETC"; }
};

class DxtHandler final : public CZuGxCompressionHandler {
public:
    int32_t FallbackFormat() const override { return ABGR_8888; }
    bool IsSupported(int32_t format) const override {
        // The S3TC extension covers all the formats at once; without it each format needs its own
        // narrower extension, so support can differ between DXT1 and DXT5 on one device.
        if (HasExtension("GL_EXT_texture_compression_s3tc")) return true;
        if (format == DXT1) return HasExtension("GL_EXT_texture_compression_dxt1");
        if (format == DXT3) return HasExtension("GL_ANGLE_texture_compression_dxt3");
        if (format == DXT5) return HasExtension("GL_ANGLE_texture_compression_dxt5");
        return false;
    }
    bool CanCompress(const CZuImage& im, uint32_t, uint32_t) const override {
        return !ZuImageIsCompressed(im) && im.width >= 4 && im.height >= 4;
    }
    const char* GetName() const override { return "DXT"; }
};

// Indexed by ZuGxCompressionFamily. The table owns its handlers, and callers of the find function
// only borrow them.
CZuGxCompressionHandler* g_handlers[kZuCompressionFamilyCount] = {};

// A cube face takes the checks on its own target: binding the cube's name as 2D would fail.
void UploadPlaceholder(CZuTexture* t, uint32_t target) {
    static constexpr uint32_t kChecks[4] = {0x80ffffffu, 0x80000000u, 0x80000000u, 0x80ffffffu};
    // The value 0xffffffff marks a texture that has no GL name yet.
    if (t->glName == 0xffffffffu) ZuGLGenTextures(1, &t->glName);
    bool face = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
    // For a cube face nothing is bound here, so the caller's cube binding must already be in
    // place.
    if (!face) target = GL_TEXTURE_2D, ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
    ZuGLTexImage2D(target, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kChecks);
    // The 1 x 1 level completes the mipmap chain of the 2 x 2 image; it reads just the first
    // check.
    ZuGLTexImage2D(target, 1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kChecks);
}

// The header as far as the block holds it (the short header ends after ten sizes).
ZuCompressedRecord ReadHeader(const uint8_t* block, uint32_t bytes) {
    // Starting from zero means fields beyond a short block read as 0 instead of stray memory.
    ZuCompressedRecord h = {};
    std::memcpy(&h, block, bytes < sizeof h ? bytes : sizeof h);
    return h;
}

}  // namespace

bool ZuGxCheckCompressedBlock(const uint8_t* block, uint32_t bytes) {
    // A null block or one under 64 bytes gets an empty record, whose version 0 selects the 72-byte
    // offset, so the length test below rejects it without reading the data.
    ZuCompressedRecord h = block && bytes >= 64 ? ReadHeader(block, bytes) : ZuCompressedRecord{};
    uint32_t offset = ZuCompressedDataOffset(h);
    if (!block || bytes < offset) {
        k7qDebugErrorPrintf("Compressed block of %u bytes is shorter than its header", bytes);
        return false;
    }
    // The sizes start at byte 24 with 4 bytes each: (64 - 24) / 4 = 10 for the short header and
    // (72 - 24) / 4 = 12 for the long one. The loop below relies on this bound to stay inside
    // levelBytes.
    uint32_t capacity = (offset - 24) / 4;
    if (h.levels > capacity) {
        k7qDebugErrorPrintf("Compressed block holds %u level sizes, not %u", capacity, h.levels);
        return false;
    }
    // The lower bound keeps totalBytes - offset from wrapping below zero further down. Bytes after
    // totalBytes are allowed.
    if (h.totalBytes < offset || h.totalBytes > bytes) {
        k7qDebugErrorPrintf("Compressed block claims %u bytes of %u", h.totalBytes, bytes);
        return false;
    }
    // Summed in 64 bits so that large 32-bit sizes cannot wrap round to a small total.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < h.levels; ++i) sum += h.levelBytes[i];
    if (sum > h.totalBytes - offset) {
        k7qDebugErrorPrintf("Compressed levels of %llu bytes run past the block", static_cast<unsigned long long>(sum));
        return false;
    }
    return true;
}

uint8_t* ZuGxAtitcBlock(const CZuImage& image, uint32_t* bytes) {
    constexpr uint32_t kRgb = 0x8c92, kRgbaInterpolated = 0x87ee;  // GL_ATC_RGB_AMD, ..._INTERPOLATED_ALPHA_AMD
    const auto* data = static_cast<const uint8_t*>(image.texels);
    const uint32_t size = data ? image.GetDataSize() : 0;
    if (image.format != ATITC || !image.width || !image.height) return nullptr;
    // Both the leading format value and the total size must match, since raw texel data could
    // start with the same two bytes by chance.
    if (size >= 64 && (data[0] | data[1] << 8) == ATITC && ReadHeader(data, size).totalBytes == size) return nullptr;
    // 8 bytes a 4 x 4 block without alpha, 16 with; the data tells which by its level 0.
    const uint64_t blocks0 = uint64_t((image.width + 3u) / 4u) * ((image.height + 3u) / 4u);
    // A 16 x 16 image has 16 blocks, so 256 bytes or more means 16 a block. A full chain at 8 a
    // block is 128 + 32 + 8 + 8 + 8 = 184 bytes and stays below that.
    const uint32_t blockBytes = size >= blocks0 * 16u ? 16u : 8u;
    ZuCompressedRecord h = {};
    h.format = ATITC;
    // Version 2 selects the long header, whose twelve sizes match the loop's limit.
    h.version = 2;
    h.glFormat = blockBytes == 8 ? kRgb : kRgbaInterpolated;
    h.width = image.width;
    h.height = image.height;
    uint32_t used = 0;
    // Takes levels, halving each side down to 1, until twelve are listed, 1 x 1 is done or the
    // next does not fit. Since used never passes size, the subtraction cannot wrap; leftover bytes
    // are dropped.
    for (uint32_t w = image.width, hh = image.height; h.levels < 12; w = w > 1 ? w / 2 : 1, hh = hh > 1 ? hh / 2 : 1) {
        const uint64_t level = uint64_t((w + 3u) / 4u) * ((hh + 3u) / 4u) * blockBytes;
        if (level > size - used) break;
        h.levelBytes[h.levels++] = uint32_t(level);
        used += uint32_t(level);
        if (w == 1 && hh == 1) break;
    }
    if (h.levels == 0) return nullptr;
    h.totalBytes = uint32_t(sizeof h) + used;
    auto* block = static_cast<uint8_t*>(zu::malloc(h.totalBytes));
    if (!block) return nullptr;
    std::memcpy(block, &h, sizeof h);
    std::memcpy(block + sizeof h, data, used);
    *bytes = h.totalBytes;
    return block;
}

bool CZuGxCompressionHandler::Upload(CZuTexture* t, uint32_t target, const uint8_t* block, uint32_t bytes) {
    if (!block || !ZuGxCheckCompressedBlock(block, bytes)) return false;
    ZuCompressedRecord h = ReadHeader(block, bytes);
    bool supported = IsSupported(h.format);
    if (!supported) UploadPlaceholder(t, target);
    else ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A block without levels counts as success and leaves the texture's flags alone.
    if (h.levels == 0) return true;
    uint32_t first = 0;
    // The setting skips the largest levels: with an offset of 2, a 256 x 256 texture starts at its
    // 64 x 64 level. Textures without mipmaps ignore it, and negative offsets count as 0.
    if (!(t->flags & kTexNoMipmaps)) {
        int32_t offset = 0;
        api::k7qConfigGetInt("GX", "GLMipmapOffset", &offset);
        first = offset > 0 ? static_cast<uint32_t>(offset) : 0;
    }
    const uint8_t* data = block + ZuCompressedDataOffset(h);
    for (uint32_t i = 0; i < h.levels; ++i) {
        // Each side stops at 1: level 3 of a 16 x 4 texture is 2 x 1. The test on i keeps the
        // shift below the width of the type.
        uint32_t w = i < 32 && (h.width >> i) ? h.width >> i : 1, hh = i < 32 && (h.height >> i) ? h.height >> i : 1;
        if (i >= first && supported)
            ZuGLCompressedTexImage2D(target, static_cast<GLint>(i - first), h.glFormat, static_cast<GLsizei>(w),
                                     static_cast<GLsizei>(hh), 0, static_cast<GLsizei>(h.levelBytes[i]), data);
        // Moves on for skipped levels too, so that data stays in step with levelBytes.
        data += h.levelBytes[i];
    }
    // GL samples a texture with one level and a mipmap filter as incomplete: black.
    if (!supported || h.levels <= first + 1) t->flags |= kTexNoMipmaps;
    return true;
}

void ZuGxCreateCompressionHandlers() {
    // Deleting first lets a repeated call replace the handlers without leaking the old ones.
    ZuGxDeleteCompressionHandlers();
    g_handlers[kZuPvrtc] = new PvrtcHandler();
    g_handlers[kZuAtitc] = new AtitcHandler();
    g_handlers[kZuEtc] = new EtcHandler();
    g_handlers[kZuDxt] = new DxtHandler();
}

void ZuGxDeleteCompressionHandlers() {
    // Taken by reference so that each slot is nulled; a second call then deletes only nulls.
    for (CZuGxCompressionHandler*& h : g_handlers) {
        delete h;
        h = nullptr;
    }
}

CZuGxCompressionHandler* ZuGxFindCompressionHandler(int32_t format) {
    switch (format) {
    case PVRTC_2:
    case PVRTC_4: return g_handlers[kZuPvrtc];
    case ATITC: return g_handlers[kZuAtitc];
    case ETC: return g_handlers[kZuEtc];
    case DXT1:
    case DXT3:
    case DXT5: return g_handlers[kZuDxt];
    default: return nullptr;
    }
}

}  // namespace zu
