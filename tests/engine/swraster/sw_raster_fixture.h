// The span rasteriser behind a started software back end (64 x 48 RGB565, pitch 80 pixels):
// records are built here by hand and handed to their handlers as the ordering-table walk does.
#pragma once

#include <vector>

#include "engine/gx/soft/gx_palette_cache.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/swraster/sw_raster.h"
#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {

// A 32 x 8 texture's material over caller-owned texels (rows 256 bytes apart), one level.
inline ZuSwMaterial TestMaterial(const void* texels, uint32_t format, uint32_t flags = 0x40, const void* palette = nullptr) {
    ZuSwMaterial m{flags, 8, 32, texels, format, palette};
    ZuSwSetMaterialLevels(&m, 32, 8, 256, &texels, 1);
    return m;
}

// A palette-cache entry as the cache leaves it: lit levels in memory, the source colours beside.
inline ZuGxPaletteEntry TestPaletteEntry(int32_t kind, uint16_t* lit, const ZuGxPaletteSource* source) {
    ZuGxPaletteEntry e{};
    e.kind = kind, e.transparentWord = -1, e.memory = lit, e.source = source;
    return e;
}

class SwRasterTest : public GxSwTest {
protected:
    void SetUp() override {
        GxSwTest::SetUp();
        ZuGxInit();
        UseMaterial();
        ZuSwBeginFrame();
        ZuSwEndFrame();
    }
    static uint16_t* Pixels() { return reinterpret_cast<uint16_t*>(g_zuSw.target.pixels); }
    static int32_t Pitch() { return g_zuSw.target.pitchPixels; }
    static uint16_t At(int32_t x, int32_t y) { return Pixels()[y * Pitch() + x]; }
    static void Clear(uint16_t value = 0) {
        for (int32_t y = 0; y < g_zuSw.target.height; ++y)
            for (int32_t x = 0; x < Pitch(); ++x) Pixels()[y * Pitch() + x] = value;
    }
    // A screen-space vertex at x, y in eighths.
    ZuGxTransformedVertex* Vertex(int32_t x, int32_t y, int32_t z = 4096) {
        vertices_.push_back(std::make_unique<ZuGxTransformedVertex>());
        ZuGxTransformedVertex* v = vertices_.back().get();
        *v = ZuGxTransformedVertex{int16_t(x), int16_t(y), 0, 0, z, kZuSwCodeScreen, 0};
        return v;
    }
    // A flat polygon (kind 32) in the given colour.
    std::vector<ZuSwWord> Flat(const std::vector<ZuGxTransformedVertex*>& vs, uint32_t colour = 0xffffff) {
        std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(32u << 25 | uint32_t(vs.size()) << 19), colour};
        for (auto* v : vs) r.push_back(reinterpret_cast<ZuSwWord>(v));
        return r;
    }
    static void Run(std::vector<ZuSwWord>& record) {
        ZuSwBeginFrame();
        g_zuSwHandlers[ZuSwHandlerOf(uint32_t(record[1]))](record.data() + 1);
        ZuSwEndFrame();
    }
    std::vector<std::unique_ptr<ZuGxTransformedVertex>> vertices_;
};

}  // namespace zu::test
