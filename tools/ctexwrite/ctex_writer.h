// Writer of compressed texel blocks (the header, then the level payloads), and encoders of
// the simplest DXT1 and ETC1 blocks. Nothing is checked, so tests can write broken headers.
#pragma once

#include <cstdint>
#include <vector>

namespace ctexwrite {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kGlDxt1Rgb = 0x83f0, kGlDxt1Rgba = 0x83f1, kGlDxt3 = 0x83f2, kGlDxt5 = 0x83f3;
constexpr uint32_t kGlEtc1 = 0x8d64, kGlPvrtc4Rgb = 0x8c00, kGlPvrtc4Rgba = 0x8c02, kGlAtcRgb = 0x8c92;

struct Header {
    uint16_t format = 0;    // the image format id of the family
    uint16_t kind = 2;      // 1: levels at 64, otherwise at 72
    int64_t totalBytes = -1;  // -1 writes the block's own size
    uint32_t glFormat = 0;
    int64_t levels = -1;    // -1 writes the number of payloads
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> sizes;  // empty: the payloads' sizes
};

Bytes Write(const Header& header, const std::vector<Bytes>& levels);

struct Rgb {
    uint8_t r, g, b;
};
// A 4 x 4 DXT1 block: texel i (row-major) takes b when bit i of mask is set, a otherwise.
Bytes Dxt1Block(Rgb a, Rgb b = {0, 0, 0}, uint16_t mask = 0);
// A 4 x 4 ETC1 block: the left two columns a, the right two b.
Bytes Etc1Block(Rgb a, Rgb b);
inline Bytes Etc1Block(Rgb a) { return Etc1Block(a, a); }
// Blocks of a blocksX by blocksY level, row by row.
Bytes Tiles(const std::vector<Bytes>& blocks);

}  // namespace ctexwrite
