/*
 * Puts together compressed texture data in memory, low byte first. Write lays out a header of
 * fixed size and then the level payloads, which the block encoders and Tiles can supply.
 */
#include "tools/ctexwrite/ctex_writer.h"

#include <cstddef>

namespace ctexwrite {

namespace {

void U16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void U32(Bytes& out, uint32_t v) {
    U16(out, v & 0xffff);
    U16(out, v >> 16);
}
// Keeps the top 5, 6 and 5 bits: (255, 128, 0) becomes 0xFC00.
uint16_t To565(Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

}  // namespace

Bytes Write(const Header& h, const std::vector<Bytes>& levels) {
    std::size_t offset = h.kind == 1 ? 64 : 72;
    std::size_t payload = 0;
    for (const Bytes& l : levels) payload += l.size();
    Bytes out;
    U16(out, h.format);
    U16(out, h.kind);
    U32(out, uint32_t(h.totalBytes < 0 ? offset + payload : uint64_t(h.totalBytes)));
    U32(out, h.glFormat);
    U32(out, uint32_t(h.levels < 0 ? levels.size() : uint64_t(h.levels)));
    U32(out, h.width);
    U32(out, h.height);
    std::vector<uint32_t> sizes = h.sizes;
    if (sizes.empty())
        for (const Bytes& l : levels) sizes.push_back(uint32_t(l.size()));
    // The fields above take 24 bytes, which leaves room for 10 sizes in a 64-byte header and 12 in
    // a 72-byte one. Further sizes are dropped, and the resize zeroes unused slots so that the
    // payloads start at the offset.
    for (std::size_t i = 0; i < sizes.size() && out.size() + 4 <= offset; ++i) U32(out, sizes[i]);
    out.resize(offset, 0);
    for (const Bytes& l : levels) out.insert(out.end(), l.begin(), l.end());
    return out;
}

Bytes Dxt1Block(Rgb a, Rgb b, uint16_t mask) {
    // Colour 0 above colour 1 keeps the block in its opaque four-colour mode.
    uint16_t ca = To565(a), cb = To565(b);
    bool swap = ca < cb;
    Bytes out;
    U16(out, swap ? cb : ca);
    U16(out, swap ? ca : cb);
    uint32_t indices = 0;
    // After a swap colour 0 is b, so each index is flipped too: a clear mask bit then gives index
    // 1, which is a.
    for (int i = 0; i < 16; ++i) indices |= uint32_t(((mask >> i) & 1) != swap) << (2 * i);
    U32(out, indices);
    return out;
}

Bytes Etc1Block(Rgb a, Rgb b) {
    // Individual mode, side by side, codeword table 0 and every texel at its +2 modifier.
    uint8_t bytes[8] = {uint8_t((a.r & 0xf0) | b.r >> 4), uint8_t((a.g & 0xf0) | b.g >> 4),
                        uint8_t((a.b & 0xf0) | b.b >> 4), 0, 0, 0, 0, 0};
    // Each colour byte has a's top four bits above b's: 0xFF and 0x20 give 0xF2.
    return Bytes(bytes, bytes + 8);
}

Bytes Tiles(const std::vector<Bytes>& blocks) {
    Bytes out;
    for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace ctexwrite
