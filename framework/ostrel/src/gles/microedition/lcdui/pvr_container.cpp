/*
 * Turns a PVR header into a checked table of mip levels. pvrParse first needs the tag, then reads
 * the header words, finds the kTypes row for the pixel type in the low byte of the flags, and
 * walks the levels from the largest down, with levelBytes giving the stored size of each. The row
 * decides both the size rule and the GL format. Results go into the caller's PvrInfo, which counts
 * only when pvrParse returns true.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/pvr_container.h"

#include <algorithm>
#include <cstring>

#include "engine/gx/gl/gl_headers.h"

namespace qmt::microedition::lcdui {
namespace {

enum SizeRule : uint8_t { kPlainRule, kPvrtc2, kPvrtc4, kBlock4, kAtcExplicit, kAtcInterpolated };

// The first row with a matching type wins, so a type number may appear once. pvrParse reads
// formatAlpha for types 24 and 25 alone.
constexpr PvrPixelType kTypes[] = {
    {16, PvrUpload::kPlain, GL_RGBA, 0, GL_UNSIGNED_SHORT_4_4_4_4, 2, kPlainRule, nullptr},
    {17, PvrUpload::kPlain, GL_RGBA, 0, GL_UNSIGNED_SHORT_5_5_5_1, 2, kPlainRule, nullptr},
    {18, PvrUpload::kPlain, GL_RGBA, 0, GL_UNSIGNED_BYTE, 4, kPlainRule, nullptr},
    {19, PvrUpload::kPlain, GL_RGB, 0, GL_UNSIGNED_SHORT_5_6_5, 2, kPlainRule, nullptr},
    {21, PvrUpload::kPlain, GL_RGB, 0, GL_UNSIGNED_BYTE, 3, kPlainRule, nullptr},
    {22, PvrUpload::kPlain, GL_LUMINANCE, 0, GL_UNSIGNED_BYTE, 1, kPlainRule, nullptr},
    {23, PvrUpload::kPlain, GL_LUMINANCE_ALPHA, 0, GL_UNSIGNED_BYTE, 2, kPlainRule, nullptr},
    {24, PvrUpload::kCompressed, 0x8C01, 0x8C03, 0, 0, kPvrtc2, "GL_IMG_texture_compression_pvrtc"},
    {25, PvrUpload::kCompressed, 0x8C00, 0x8C02, 0, 0, kPvrtc4, "GL_IMG_texture_compression_pvrtc"},
    {26, PvrUpload::kPlain, 0x80E1, 0, GL_UNSIGNED_BYTE, 4, kPlainRule, "GL_IMG_texture_format_BGRA8888"},
    {32, PvrUpload::kCompressed, 0x83F0, 0x83F0, 0, 0, kBlock4, "GL_EXT_texture_compression_dxt1"},
    {34, PvrUpload::kCompressed, 0x83F2, 0x83F2, 0, 0, kBlock4, "GL_ANGLE_texture_compression_dxt3"},
    {36, PvrUpload::kCompressed, 0x83F3, 0x83F3, 0, 0, kBlock4, "GL_ANGLE_texture_compression_dxt5"},
    {54, PvrUpload::kCompressed, 0x8D64, 0x8D64, 0, 0, kBlock4, "GL_OES_compressed_ETC1_RGB8_texture"},
    {57, PvrUpload::kCompressed, 0x8C93, 0x8C93, 0, 0, kAtcExplicit, "GL_AMD_compressed_ATC_texture"},
    {58, PvrUpload::kCompressed, 0x8C92, 0x8C92, 0, 0, kAtcInterpolated, "GL_AMD_compressed_ATC_texture"},
};

// These bits lie above the low byte, which holds the pixel type.
constexpr uint32_t kFlagMipmaps = 0x100, kFlagTwiddled = 0x200, kFlagCube = 0x1000;

// Builds the value from single bytes, so neither alignment nor the host's byte order matters. The
// caller makes sure that offset + 4 bytes exist.
uint32_t word(const uint8_t* data, size_t offset) {
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

uint64_t clamp(unsigned __int128 n) { return n > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(n); }

// Bytes of one level; three 32-bit factors cannot overflow 128 bits, and anything above
// 64 bits is past every buffer anyway.
uint64_t levelBytes(uint8_t rule, uint64_t w, uint64_t h, uint64_t bpp) {
    // The minimum sizes matter for the small levels at the end of a chain: a 4 x 4 kPvrtc4 level
    // at 4 bits counts as 8 x 8, so 8 * 4 * 8 = 256 bits or 32 bytes, and a 1 x 1 kBlock4 level at
    // 4 bits takes 4 * 4 * 4 / 8 = 8 bytes.
    unsigned __int128 n;
    switch (rule) {
        case kPvrtc2: n = static_cast<unsigned __int128>(std::max<uint64_t>(h, 8)) * bpp * std::max<uint64_t>(w, 16); return clamp((n + 7) / 8);
        case kPvrtc4: n = static_cast<unsigned __int128>(std::max<uint64_t>(h, 8)) * bpp * std::max<uint64_t>(w, 8); return clamp((n + 7) / 8);
        case kBlock4: n = static_cast<unsigned __int128>(std::max<uint64_t>(w, 4)) * std::max<uint64_t>(h, 4) * bpp; return clamp(n / 8);
        case kAtcExplicit: n = static_cast<unsigned __int128>(std::max<uint64_t>(h, 8)) * bpp * std::max<uint64_t>(w, 8); return clamp(n / 4);
        case kAtcInterpolated: n = static_cast<unsigned __int128>(std::max<uint64_t>(h, 8)) * bpp * std::max<uint64_t>(w, 8); return clamp(n / 8);
        default: n = static_cast<unsigned __int128>(h) * bpp * w; return clamp((n + 7) / 8);
    }
}

}  // namespace

const PvrPixelType* pvrPixelType(uint32_t type) {
    for (const PvrPixelType& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

bool pvrHasTag(const uint8_t* data, size_t size) {
    return data && size >= kPvrTagOffset + 4 && word(data, kPvrTagOffset) == kPvrTag;
}

bool pvrParse(const uint8_t* data, size_t size, PvrInfo* info) {
    if (!pvrHasTag(data, size)) return false;
    PvrInfo& p = *info;
    p = PvrInfo{};
    p.headerSize = word(data, 0);
    if ((p.headerSize != 52 && p.headerSize != 44) || size < p.headerSize) return false;
    p.height = word(data, 4);
    p.width = word(data, 8);
    p.flags = word(data, 16);
    p.mipmapCount = (p.flags & kFlagMipmaps) ? word(data, 12) : 0;
    p.bitsPerPixel = word(data, 24);
    p.alpha = word(data, 40) != 0;
    p.contentWidth = p.width;
    p.contentHeight = p.height;
    if (word(data, 28) == kPvrHpvrTag) {
        p.contentWidth = word(data, 32);
        p.contentHeight = word(data, 36);
    }
    if (p.flags & kFlagCube) return false;
    p.pixelType = pvrPixelType(p.flags & 0xFF);
    if (!p.pixelType || p.bitsPerPixel == 0) return false;
    const bool pvrtc = p.pixelType->type == 24 || p.pixelType->type == 25;
    if ((p.flags & kFlagTwiddled) && !pvrtc) return false;
    p.glFormat = pvrtc && p.alpha ? p.pixelType->formatAlpha : p.pixelType->format;
    // levels has 33 entries and the base level takes one, so 32 further levels is the limit.
    if (p.mipmapCount >= static_cast<uint32_t>(kPvrMaxLevels)) return false;

    uint64_t offset = p.headerSize;
    uint32_t w = p.width, h = p.height;
    p.levelCount = static_cast<int>(p.mipmapCount) + 1;
    for (int i = 0; i < p.levelCount; ++i) {
        uint64_t bytes = levelBytes(p.pixelType->sizeRule, w, h, p.bitsPerPixel);
        // A plain level is read by GL at its format's own size, whatever the header says.
        uint64_t read = bytes;
        // Type 18 has 4 bytes per texel: if the header claims 8 bits, a 2 x 2 level has bytes = 4
        // but read = 16, and 16 must fit.
        if (p.pixelType->upload == PvrUpload::kPlain)
            read = std::max<uint64_t>(bytes, levelBytes(kPlainRule, w, h, 8ull * p.pixelType->bytesPerPixel));
        // offset starts at or below size and grows by bytes, which is at most read, so size -
        // offset cannot wrap below zero.
        if (read > size - offset) return false;
        p.levels[i] = {w, h, offset, bytes};
        offset += bytes;
        // Halves round down but stop at 1: 5 x 3 goes to 2 x 1, then 1 x 1.
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    return true;
}

}  // namespace qmt::microedition::lcdui
