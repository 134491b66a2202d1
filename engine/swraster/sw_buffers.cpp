// Work buffers of set-up and clipping, the environment-map table over the frame, nearest
// palette colours and the reduction of texture rectangles into mip levels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/crt/crt.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

// Owns the vertex storage that set-up and clipping share, and prepares texture data ahead of
// drawing. The two heap buffers stay null until allocation succeeds, while the pointer and code
// lists are static. Mip reduction runs from source texels to per-block counts, carries those
// counts up level by level, and turns them into a colour, the key or a palette index only when a
// texel is written. The material set-up then records where each level lies and how its rows are
// spaced.
ZuSwSetupVertex* g_zuSwVertexBuffer = nullptr;
ZuSwSetupVertex* g_zuSwClipScratch = nullptr;
ZuSwSetupVertex* g_zuSwVertexList[kZuSwMaxVertices] = {};
int32_t g_zuSwCodeList[kZuSwMaxVertices] = {};

// Each buffer is allocated only while its pointer is null, so repeated calls are harmless and a
// call after a partial failure asks only for the missing one. On failure the buffer that did
// succeed is kept until ZuSwFreeBuffers.
bool ZuSwAllocBuffers() {
    size_t bytes = sizeof(ZuSwSetupVertex) * kZuSwMaxVertices;
    if (!g_zuSwClipScratch) g_zuSwClipScratch = static_cast<ZuSwSetupVertex*>(zu::calloc(1, bytes));
    if (!g_zuSwVertexBuffer) g_zuSwVertexBuffer = static_cast<ZuSwSetupVertex*>(zu::calloc(1, bytes));
    return g_zuSwClipScratch && g_zuSwVertexBuffer;
}

void ZuSwFreeBuffers() {
    zu::free(g_zuSwVertexBuffer);
    zu::free(g_zuSwClipScratch);
    // Clearing the pointers lets ZuSwAllocBuffers allocate again and makes the clipper return 0
    // instead of using freed memory.
    g_zuSwVertexBuffer = g_zuSwClipScratch = nullptr;
}

// Fills 128 x 128 entries, each the element offset row * pitch + column of a frame pixel. The
// entry at r = 64, c = 64 has distance 0, so both coordinates become 128 and it points at the
// middle of the frame.
void ZuSwBuildEnvMapTable(int32_t* table, int32_t width, int32_t height, int32_t pitch) {
    if (!table) return;
    for (int32_t r = 0; r < 128; ++r) {
        for (int32_t c = 0; c < 128; ++c) {
            float y = float(4 * r - 256), x = float(4 * c - 256);
            float angle = std::atan2(y, x);
            float d = std::sqrt(x * x + y * y);
            // The cap keeps m at or below about 255.3, so the square root below never gets a
            // negative argument.
            if (d > 255.0f) d = 255.0f;
            float m = d * 1024.0f / (d + 768.0f);
            float e = 2.0f * (256.0f - std::sqrt(65536.0f - m * m));
            // The radius folds back once it passes 255: it grows until d is about 212, then
            // shrinks again, so the rim of the table mirrors the picture inwards.
            if (e > 255.0f) e = 511.0f - e;
            if (e < 0.0f) e = 0.0f;
            float cs = std::cos(angle), sn = std::sin(angle);
            // Dividing by the larger of the two components stretches the circle to a square. On
            // the diagonal k is about 1.41 * e, which puts both coordinates at the full e. The
            // divisor is at least about 0.7, so it cannot be zero.
            float k = e / std::max(std::fabs(cs), std::fabs(sn));
            auto limit = [](float f) { return std::clamp(int32_t(f), 0, 255); };
            int32_t b = limit(0.5f * k * cs + 128.0f), cc = limit(0.5f * k * sn + 128.0f);
            // The limited coordinates are at most 255, so the scaled row and column stay below
            // height and width.
            table[r * 128 + c] = ((cc * height) >> 8) * pitch + ((b * width) >> 8);
        }
    }
}

// Squared distance over 5-bit channels, with the high channel at half weight. Ties keep the lowest
// index, and index 0 comes back when no entry qualifies.
uint8_t ZuSwFindNearestPaletteEntry(const uint16_t* palette, int32_t low, int32_t middle, int32_t high,
                                    int32_t count) {
    // For channels of 0 to 31 the largest distance is 480 + 961 + 961 = 2402, so the first
    // non-zero entry always replaces this start value.
    int32_t best = 3072, index = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = palette[i];
        // An entry of 0 is never matched; 0x8000 has the same channels but does take part.
        if (!p) continue;
        int32_t h = int32_t((p >> 10) & 31) - high, m = int32_t((p >> 5) & 31) - middle, l = int32_t(p & 31) - low;
        int32_t distance = ((h * h) >> 1) + m * m + l * l;
        if (distance < best) best = distance, index = i;
    }
    return uint8_t(index);
}

namespace {

// What one block of a level covers inside the rectangle: texels of the key, texels of colour and
// the sums of their three channels. A block's counts are those of its four blocks one level
// down, so every level is carried up from the one below instead of from level 0.
struct ReducedBlock {
    uint32_t keys, colours, sum[3];
};

// The texel of block (bx, by) at level from its counts.
void WriteReduced(const ReducedBlock& b, int32_t bx, int32_t by, int32_t level, uint32_t key, uint8_t* out,
                  int32_t pitch, const uint16_t* palette, int32_t bits) {
    uint32_t keys = b.keys;
    const uint32_t colours = b.colours;
    // A tie is settled by a checkerboard: blocks with an odd bx ^ by become key, the others
    // colour, so half-covered areas don't all go one way.
    if (keys == colours && ((bx ^ by) & 1)) ++keys;
    uint32_t result = key;
    if (keys <= colours) {
        uint32_t sum[3];
        const bool whole = colours == uint32_t(1 << (2 * level));
        // colours cannot be zero here, since each block covers at least one texel of the
        // rectangle. A full block holds 4^level texels, so a shift gives the same quotient as the
        // division.
        for (int c = 0; c < 3; ++c) sum[c] = whole ? b.sum[c] >> (2 * level) : b.sum[c] / colours;
        result = bits == 16 ? (sum[2] << 10 | sum[1] << 5 | sum[0])
                            : ZuSwFindNearestPaletteEntry(palette, int32_t(sum[0]), int32_t(sum[1]), int32_t(sum[2]),
                                                          bits == 4 ? 16 : 256);
    }
    uint8_t* row = out + size_t(by) * size_t(pitch);
    if (bits == 16) {
        reinterpret_cast<uint16_t*>(row)[bx] = uint16_t(result);
    } else if (bits == 8) {
        row[bx] = uint8_t(result);
    } else {
        uint8_t& t = row[bx >> 1];
        // Two texels share the byte, the even one in the low nibble, so the neighbour's nibble has
        // to be kept.
        t = (bx & 1) ? uint8_t((t & 0x0f) | (result & 15) << 4) : uint8_t((t & 0xf0) | (result & 15));
    }
}

}  // namespace

// Block positions count from the image origin, not from the rectangle, so each destination must
// point at the start of its level. Texels outside the rectangle are left out of the averages, even
// in blocks that straddle its border.
void ZuSwReduceImageLevels(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key, const void* source,
                           int32_t sourcePitch, void* const* destinations, const int32_t* destinationPitches,
                           int32_t levels, const uint16_t* palette, int32_t bits) {
    // The bound of 15 keeps the texel count of a full block, 1 << (2 * level), within 32 bits.
    if (width <= 0 || height <= 0 || levels <= 0 || levels > 15 || !source || !destinations) return;
    if (bits != 16 && !palette) return;
    const auto* in = static_cast<const uint8_t*>(source);
    auto colourAt = [&](int32_t x, int32_t y) -> uint32_t {
        const uint8_t* row = in + size_t(y) * size_t(sourcePitch);
        if (bits == 16) return reinterpret_cast<const uint16_t*>(row)[x];
        uint32_t index = bits == 8 ? row[x] : (x & 1) ? row[x >> 1] >> 4 : row[x >> 1] & 15u;
        return palette[index];
    };
    const int32_t x1 = x0 + width - 1, y1 = y0 + height - 1;
    // The blocks of the level below and of the level being made, over the rectangle's span.
    std::vector<ReducedBlock> below, blocks;
    int32_t belowX = 0, belowY = 0, belowColumns = 0, belowRows = 0;
    for (int32_t level = 1; level <= levels; ++level) {
        // With x0 = 5 and width = 6 the last column is 10, so level 1 covers blocks 2 to 5 and
        // level 2 blocks 1 to 2.
        const int32_t bx0 = x0 >> level, by0 = y0 >> level;
        const int32_t columns = (x1 >> level) - bx0 + 1, rows = (y1 >> level) - by0 + 1;
        blocks.assign(size_t(columns) * size_t(rows), ReducedBlock{});
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                ReducedBlock& b = blocks[size_t(r) * size_t(columns) + size_t(c)];
                const int32_t bx = bx0 + c, by = by0 + r;
                for (int32_t j = 2 * by; j < 2 * by + 2; ++j) {
                    for (int32_t i = 2 * bx; i < 2 * bx + 2; ++i) {
                        if (level == 1) {
                            if (i < x0 || i > x1 || j < y0 || j > y1) continue;
                            const uint32_t colour = colourAt(i, j);
                            if (colour == key) {
                                ++b.keys;
                                continue;
                            }
                            ++b.colours;
                            // Sums are carried up unrounded, so a higher level averages source
                            // texels and not already rounded averages.
                            b.sum[0] += colour & 31, b.sum[1] += (colour >> 5) & 31, b.sum[2] += (colour >> 10) & 31;
                            continue;
                        }
                        const int32_t bc = i - belowX, br = j - belowY;
                        // A parent can reach past the span below: with x0 = 6, level 1 starts at
                        // block 3, but block 1 of level 2 also asks for block 2.
                        if (bc < 0 || bc >= belowColumns || br < 0 || br >= belowRows) continue;
                        const ReducedBlock& part = below[size_t(br) * size_t(belowColumns) + size_t(bc)];
                        b.keys += part.keys, b.colours += part.colours;
                        for (int k = 0; k < 3; ++k) b.sum[k] += part.sum[k];
                    }
                }
                // A null destination skips only the writing; the counts are still needed by the
                // next level.
                if (destinations[level - 1])
                    WriteReduced(b, bx, by, level, key, static_cast<uint8_t*>(destinations[level - 1]),
                                 destinationPitches[level - 1], palette, bits);
            }
        }
        below.swap(blocks);
        belowX = bx0, belowY = by0, belowColumns = columns, belowRows = rows;
    }
}

void ZuSwReduceImage(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key, const void* source,
                     void* destination, int32_t sourcePitch, int32_t destinationPitch, int32_t level,
                     const uint16_t* palette, int32_t bits) {
    if (level <= 0 || level > 15 || !destination) return;
    // Only the asked level is written; the ones below are only carried up.
    void* destinations[15] = {};
    int32_t pitches[15] = {};
    destinations[level - 1] = destination;
    pitches[level - 1] = destinationPitch;
    ZuSwReduceImageLevels(x0, y0, width, height, key, source, sourcePitch, destinations, pitches, level, palette, bits);
}

// Rows of level 0 are taken as 256 << rowShift bytes, and each further level halves that.
void ZuSwSetMaterialLevels(ZuSwMaterial* m, int32_t width, int32_t height, int32_t stride0,
                           const void* const* levels, int32_t count) {
    static constexpr int32_t kElementShift[8] = {0, 0, 0, 1, 1, 0, 1, 2};
    int32_t shift = m->format < 8 ? kElementShift[m->format] : 0;
    m->rowShift = uint8_t(std::max(ZuSwBitLength(uint32_t(stride0 >> 8)) - 1, 0));
    m->maxLevel = 0;
    for (int32_t level = 0; level < 8; ++level) {
        int32_t w = width >> level, h = height >> level;
        if (level >= count || !levels[level] || w <= 0 || h <= 0) {
            // A missing level repeats the one before it, so all eight entries can be indexed once
            // level 0 is given. Without level 0 the entry already in the material stays.
            m->mip[level] = m->mip[level > 0 ? level - 1 : 0];
            continue;
        }
        int32_t rowElements = ((256 << m->rowShift) >> level) >> shift;
        // For w = 64, h = 32 and 128 elements a row this packs 63 << 20 | 31 * 128 = 0x03F00F80.
        // With power-of-two sizes the two parts are bit masks for column and row offset.
        m->mip[level] = ZuSwMipLevel{uint32_t(w - 1) << 20 | uint32_t((h - 1) * rowElements), levels[level]};
        m->maxLevel = uint8_t(level);
    }
}

}  // namespace zu
