// Work buffers of set-up and clipping, the environment-map table over the frame, nearest
// palette colours and the reduction of texture rectangles into mip levels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/crt/crt.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

ZuSwSetupVertex* g_zuSwVertexBuffer = nullptr;
ZuSwSetupVertex* g_zuSwClipScratch = nullptr;
ZuSwSetupVertex* g_zuSwVertexList[kZuSwMaxVertices] = {};
int32_t g_zuSwCodeList[kZuSwMaxVertices] = {};

bool ZuSwAllocBuffers() {
    size_t bytes = sizeof(ZuSwSetupVertex) * kZuSwMaxVertices;
    if (!g_zuSwClipScratch) g_zuSwClipScratch = static_cast<ZuSwSetupVertex*>(zu::calloc(1, bytes));
    if (!g_zuSwVertexBuffer) g_zuSwVertexBuffer = static_cast<ZuSwSetupVertex*>(zu::calloc(1, bytes));
    return g_zuSwClipScratch && g_zuSwVertexBuffer;
}

void ZuSwFreeBuffers() {
    zu::free(g_zuSwVertexBuffer);
    zu::free(g_zuSwClipScratch);
    g_zuSwVertexBuffer = g_zuSwClipScratch = nullptr;
}

void ZuSwBuildEnvMapTable(int32_t* table, int32_t width, int32_t height, int32_t pitch) {
    if (!table) return;
    for (int32_t r = 0; r < 128; ++r) {
        for (int32_t c = 0; c < 128; ++c) {
            float y = float(4 * r - 256), x = float(4 * c - 256);
            float angle = std::atan2(y, x);
            float d = std::sqrt(x * x + y * y);
            if (d > 255.0f) d = 255.0f;
            float m = d * 1024.0f / (d + 768.0f);
            float e = 2.0f * (256.0f - std::sqrt(65536.0f - m * m));
            if (e > 255.0f) e = 511.0f - e;
            if (e < 0.0f) e = 0.0f;
            float cs = std::cos(angle), sn = std::sin(angle);
            float k = e / std::max(std::fabs(cs), std::fabs(sn));
            auto limit = [](float f) { return std::clamp(int32_t(f), 0, 255); };
            int32_t b = limit(0.5f * k * cs + 128.0f), cc = limit(0.5f * k * sn + 128.0f);
            table[r * 128 + c] = ((cc * height) >> 8) * pitch + ((b * width) >> 8);
        }
    }
}

uint8_t ZuSwFindNearestPaletteEntry(const uint16_t* palette, int32_t low, int32_t middle, int32_t high,
                                    int32_t count) {
    int32_t best = 3072, index = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = palette[i];
        if (!p) continue;
        int32_t h = int32_t((p >> 10) & 31) - high, m = int32_t((p >> 5) & 31) - middle, l = int32_t(p & 31) - low;
        int32_t distance = ((h * h) >> 1) + m * m + l * l;
        if (distance < best) best = distance, index = i;
    }
    return uint8_t(index);
}

void ZuSwReduceImage(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key, const void* source,
                     void* destination, int32_t sourcePitch, int32_t destinationPitch, int32_t level,
                     const uint16_t* palette, int32_t bits) {
    if (width <= 0 || height <= 0 || level <= 0 || level > 15 || !source || !destination) return;
    if (bits != 16 && !palette) return;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    int32_t n = 1 << level;
    auto colourAt = [&](int32_t x, int32_t y) -> uint32_t {
        const uint8_t* row = in + size_t(y) * size_t(sourcePitch);
        if (bits == 16) return reinterpret_cast<const uint16_t*>(row)[x];
        uint32_t index = bits == 8 ? row[x] : (x & 1) ? row[x >> 1] >> 4 : row[x >> 1] & 15u;
        return palette[index];
    };
    for (int32_t y = y0 & ~(n - 1); y < y0 + height; y += n) {
        for (int32_t x = x0 & ~(n - 1); x < x0 + width; x += n) {
            uint32_t keys = 0, colours = 0, sum[3] = {};
            for (int32_t j = std::max(y, y0); j < std::min(y + n, y0 + height); ++j) {
                for (int32_t i = std::max(x, x0); i < std::min(x + n, x0 + width); ++i) {
                    uint32_t c = colourAt(i, j);
                    if (c == key) {
                        ++keys;
                        continue;
                    }
                    ++colours;
                    sum[0] += c & 31, sum[1] += (c >> 5) & 31, sum[2] += (c >> 10) & 31;
                }
            }
            if (keys == colours && (((x ^ y) >> level) & 1)) ++keys;
            uint32_t result = key;
            if (keys <= colours) {
                for (uint32_t& s : sum) s = colours == uint32_t(n * n) ? s >> (2 * level) : s / colours;
                result = bits == 16 ? (sum[2] << 10 | sum[1] << 5 | sum[0])
                                    : ZuSwFindNearestPaletteEntry(palette, int32_t(sum[0]), int32_t(sum[1]),
                                                                  int32_t(sum[2]), bits == 4 ? 16 : 256);
            }
            uint8_t* row = out + size_t(y >> level) * size_t(destinationPitch);
            int32_t column = x >> level;
            if (bits == 16) {
                reinterpret_cast<uint16_t*>(row)[column] = uint16_t(result);
            } else if (bits == 8) {
                row[column] = uint8_t(result);
            } else {
                uint8_t& b = row[x >> (level + 1)];
                b = (column & 1) ? uint8_t((b & 0x0f) | (result & 15) << 4) : uint8_t((b & 0xf0) | (result & 15));
            }
        }
    }
}

void ZuSwSetMaterialLevels(ZuSwMaterial* m, int32_t width, int32_t height, int32_t stride0,
                           const void* const* levels, int32_t count) {
    static constexpr int32_t kElementShift[8] = {0, 0, 0, 1, 1, 0, 1, 2};
    int32_t shift = m->format < 8 ? kElementShift[m->format] : 0;
    m->rowShift = uint8_t(std::max(ZuSwBitLength(uint32_t(stride0 >> 8)) - 1, 0));
    m->maxLevel = 0;
    for (int32_t level = 0; level < 8; ++level) {
        int32_t w = width >> level, h = height >> level;
        if (level >= count || !levels[level] || w <= 0 || h <= 0) {
            m->mip[level] = m->mip[level > 0 ? level - 1 : 0];
            continue;
        }
        int32_t rowElements = ((256 << m->rowShift) >> level) >> shift;
        m->mip[level] = ZuSwMipLevel{uint32_t(w - 1) << 20 | uint32_t((h - 1) * rowElements), levels[level]};
        m->maxLevel = uint8_t(level);
    }
}

}  // namespace zu
