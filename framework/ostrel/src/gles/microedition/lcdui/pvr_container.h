// PVR texture containers (version 2 header of 52 bytes, or the older 44-byte one): the
// header read and checked against the data before GL sees any of it. Every level that GL
// would read must lie inside the data; sizes are computed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmt::microedition::lcdui {

inline constexpr uint32_t kPvrTag = 0x21525650;      // "PVR!" read little-endian
inline constexpr uint32_t kPvrHpvrTag = 0x52565048;  // "HPVR"
inline constexpr size_t kPvrTagOffset = 44;

enum class PvrUpload : uint8_t { kPlain, kCompressed };

// One accepted pixel type: how its levels go to GL and which extension it needs (null: none).
struct PvrPixelType {
    uint32_t type;
    PvrUpload upload;
    uint32_t format;        // plain: format and internal format; compressed: internal format
    uint32_t formatAlpha;   // compressed PVRTC with an alpha mask
    uint32_t glType;        // plain only
    uint32_t bytesPerPixel; // what GL reads per texel of a plain level (unpack alignment 1)
    uint8_t sizeRule;       // how a level's byte count follows from its size and the bit count
    const char* extension;
};

struct PvrLevel {
    uint32_t width, height;
    uint64_t offset, size;
};

inline constexpr int kPvrMaxLevels = 33;

struct PvrInfo {
    uint32_t headerSize, width, height, mipmapCount, flags, bitsPerPixel;
    uint32_t contentWidth, contentHeight;
    bool alpha;
    const PvrPixelType* pixelType;
    uint32_t glFormat;  // internal format chosen (with or without alpha for PVRTC)
    int levelCount;
    PvrLevel levels[kPvrMaxLevels];
};

// True when the data carry the tag at byte 44.
bool pvrHasTag(const uint8_t* data, size_t size);
// Reads and checks the header and sizes every level. False for short data, an unknown or
// unsupported type, a cube map, twiddled data that is not PVRTC, a bit count of 0 or a
// level past the end of the data. No GL call.
bool pvrParse(const uint8_t* data, size_t size, PvrInfo* info);
// The row of a pixel type, or null.
const PvrPixelType* pvrPixelType(uint32_t type);

}  // namespace qmt::microedition::lcdui
