// The rasteriser's side of the contract until the span rasteriser exists: every record handler
// notes the record it was given, the environment table maps onto the target's centre, and mip
// levels are built in full so that texture pages work.
#include "engine/gx/soft/sw_standin.h"

#include <cstdlib>
#include <cstring>

namespace zu {

// Handing records over works by dispatch: ZuSwInstallSpanTable points the handler slots at one
// function, which appends what it is given to a single list. Readers get that list by reference,
// and both ZuSwStart and ZuSwStandInForget empty it. Clip records also change the clip rectangle
// in g_zuSw, so the shared target follows the record order. Mip building stands apart and works on
// its arguments alone, averaging square blocks of texels.
ZuSwShared g_zuSw;
ZuSwRecordHandler g_zuSwHandlers[kZuSwHandlerCount];

namespace {

// Entries point at the records and do not copy them, so the record pointers are good only while
// the record memory is left alone.
std::vector<ZuSwDrawn> g_drawn;

void Note(int32_t, int32_t, int32_t index, ZuSwWord* kindWord) {
    ZuSwWord* record = kindWord - 1;
    g_drawn.push_back(ZuSwDrawn{index, uint32_t(*kindWord), record});
    // A clip command sets the clip rectangle the next records are drawn in.
    if (index == ZuSwHandlerOf(kZuSwKindClip)) {
        // x sits in bits 0-11 and y in bits 12-23; the second word has the width in its low half
        // and the height above. With x 10, y 20, width 200 and height 100 the clip becomes 10, 20,
        // 210, 120.
        uint32_t kind = uint32_t(*kindWord), wh = uint32_t(kindWord[1]);
        int32_t x = int32_t(kind & 0xfff), y = int32_t(((kind >> 12) - 0x60000) & 0xfff);
        ZuSwRasterTarget& t = g_zuSw.target;
        t.clip[0] = x, t.clip[1] = y, t.clip[2] = x + int32_t(wh & 0xffff), t.clip[3] = y + int32_t(wh >> 16);
    }
}

void Channels(uint32_t c, int32_t* rgb) {
    rgb[0] = int32_t(c & 31), rgb[1] = int32_t((c >> 5) & 31), rgb[2] = int32_t((c >> 10) & 31);
}

uint32_t Texel(const void* texels, int32_t stride, int32_t x, int32_t y, int32_t bits) {
    const uint8_t* row = static_cast<const uint8_t*>(texels) + size_t(y) * size_t(stride);
    if (bits == 16) return reinterpret_cast<const uint16_t*>(row)[x];
    if (bits == 8) return row[x];
    // Two texels share a byte, the even one in the low half: x = 5 reads the high half of byte 2.
    return (row[x >> 1] >> ((x & 1) * 4)) & 15;
}

void Store(void* level, int32_t stride, int32_t x, int32_t y, int32_t bits, uint32_t v) {
    uint8_t* row = static_cast<uint8_t*>(level) + size_t(y) * size_t(stride);
    if (bits == 16) {
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
    } else if (bits == 8) {
        row[x] = uint8_t(v);
    } else {
        int32_t shift = (x & 1) * 4;
        // Only one half of the byte is replaced, because the other belongs to the neighbouring
        // texel.
        row[x >> 1] = uint8_t((row[x >> 1] & ~(15 << shift)) | ((v & 15) << shift));
    }
}

uint32_t Nearest(const uint16_t* palette, int32_t count, const int32_t* rgb) {
    uint32_t best = 0;
    int32_t bestDistance = 1 << 30;
    for (int32_t i = 0; i < count; ++i) {
        int32_t c[3];
        Channels(palette[i], c);
        int32_t d = (c[0] - rgb[0]) * (c[0] - rgb[0]) + (c[1] - rgb[1]) * (c[1] - rgb[1]) +
                    (c[2] - rgb[2]) * (c[2] - rgb[2]);
        // The strict comparison lets the lowest index win when colours are equally near.
        if (d < bestDistance) bestDistance = d, best = uint32_t(i);
    }
    return best;
}

}  // namespace

const std::vector<ZuSwDrawn>& ZuSwStandInDrawn() { return g_drawn; }
void ZuSwStandInForget() { g_drawn.clear(); }

void ZuSwInstallSpanTable(bool dither4, bool) {
    g_zuSw.dither4 = dither4;
    for (ZuSwRecordHandler& h : g_zuSwHandlers) h = &Note;
}

void ZuSwBuildEnvMapTable(int32_t* table, int32_t width, int32_t height, int32_t pitchPixels) {
    if (!table) return;
    // Sphere mapping: the two environment bytes pick a point of the target's inscribed square.
    int32_t side = width < height ? width : height;
    for (int32_t v = 0; v < 128; ++v)
        for (int32_t u = 0; u < 128; ++u)
            table[v * 128 + u] = ((height - side) / 2 + v * side / 128) * pitchPixels + (width - side) / 2 + u * side / 128;
}

void ZuSwAllocBuffers() {}
void ZuSwFreeBuffers() {}
void ZuSwStart() { g_drawn.clear(); }

void ZuSwBuildMipLevel(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t key, const void* texels,
                       void* level, int32_t stride0, int32_t levelStride, int32_t f, const uint16_t* palette,
                       int32_t bits) {
    if (f <= 0 || !texels || !level) return;
    int32_t block = 1 << f, count = bits == 4 ? 16 : 256;
    for (int32_t by = 0; by + block <= height; by += block) {
        for (int32_t bx = 0; bx + block <= width; bx += block) {
            int32_t sum[3] = {}, used = 0;
            for (int32_t j = 0; j < block; ++j) {
                for (int32_t i = 0; i < block; ++i) {
                    uint32_t t = Texel(texels, stride0, x + bx + i, y + by + j, bits);
                    // Key texels are left out of the average, so the transparent colour does not
                    // bleed into the edges.
                    if (t == key) continue;
                    int32_t c[3];
                    Channels(bits == 16 || !palette ? t : palette[t], c);
                    sum[0] += c[0], sum[1] += c[1], sum[2] += c[2], ++used;
                }
            }
            uint32_t out = key;
            // At least half the block must be opaque. For f = 1, two of four texels give an
            // average and one gives the key. This test also keeps the divisions below from seeing
            // used = 0.
            if (used * 2 >= block * block) {
                int32_t rgb[3] = {sum[0] / used, sum[1] / used, sum[2] / used};
                out = bits == 16 || !palette ? uint32_t(rgb[0] | rgb[1] << 5 | rgb[2] << 10)
                                             : Nearest(palette, count, rgb);
            }
            Store(level, levelStride, (x + bx) >> f, (y + by) >> f, bits, out);
        }
    }
}

}  // namespace zu
