// libFuzzer target: primitive records of every kind, with their vertices, colours, texture
// coordinates and clip codes taken from the input, drawn into a 64 x 48 surface.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/gx/soft/gx_palette_cache.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/swraster/sw_raster.h"
#include "fuzz/framework/fuzz_heap.h"

namespace {

using namespace zu;

// Past the end it yields zeros, so an input of any length, even an empty one, builds a complete
// record.
struct Input {
    const uint8_t* data;
    size_t size, at = 0;
    uint32_t Take(int32_t bytes) {
        uint32_t v = 0;
        // The first byte ends up highest: 12 34 read as two bytes is 0x1234, and 12 alone at the
        // end is 0x1200.
        for (int32_t i = 0; i < bytes; ++i) v = v << 8 | (at < size ? data[at++] : 0);
        return v;
    }
};

// Built once and kept for the whole run. The rasteriser's globals and the material hold raw
// pointers into these vectors, so they must not be resized or moved.
struct World {
    std::vector<int32_t> reciprocals = std::vector<int32_t>(0x8000);
    std::vector<uint16_t> surface = std::vector<uint16_t>(64 * 48);
    std::vector<uint8_t> texels = std::vector<uint8_t>(256 * 16);
    std::vector<uint16_t> palette = std::vector<uint16_t>(33 * 256);
    ZuGxPaletteSource source{};
    ZuGxPaletteEntry entry{};
    ZuSwMaterial material{};
    World() {
        // The rasteriser's buffers come from the module's C library layer.
        fuzz::BindFrameworkHeap();
        // Starts at 1 to avoid dividing by zero; slot 0 keeps its 0. Slot 3 holds 357913941.
        for (int32_t i = 1; i < 0x8000; ++i) reciprocals[size_t(i)] = 0x40000000 / i;
        g_zuSw.reciprocals = reciprocals.data();
        g_zuGxSw.ramp = 8;
        ZuGxBuildLightingTables();
        // 128 is the row length in bytes, 64 pixels of two bytes; it must agree with the size of
        // surface.
        ZuGxSetRasterTarget(64, 48, 128, 0x22, surface.data());
        ZuSwAllocBuffers();
        ZuSwInstallSpanTable(false, true);
        // Keeps bits 16 to 31 of the product, which scatters the colours: entry 1 is 0x9E37.
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(i * 2654435761u >> 16);
        source.colours = palette.data();
        entry.memory = palette.data(), entry.source = &source, entry.kind = 4;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    // From 32 to 47 the low bits choose the layout built below. 40 to 43 would ask for env words
    // without a texture, and are left out.
    static const uint32_t kKinds[] = {0, 1, 16, 20, 32, 33, 34, 35, 36, 37, 38, 39, 44, 45, 46, 47, 48};
    Input in{data, size};
    uint32_t kind = kKinds[in.Take(1) % (sizeof(kKinds) / sizeof(kKinds[0]))];
    uint32_t n = 1 + in.Take(1) % 12, modeBits = in.Take(2) & 0x1ff;
    // Installed again for each input, since the previous one may have chosen the other table.
    ZuSwInstallSpanTable(modeBits & 1, true);
    World& w = world;
    uint32_t seed = in.Take(4) | 1;
    // The whole texture follows from four input bytes, so a saved input draws the same again
    // without carrying 4096 texels.
    for (uint8_t& t : w.texels) seed = seed * 1103515245u + 12345u, t = uint8_t(seed >> 16);
    // Braces evaluate from left to right, which fixes the input byte each field gets.
    w.material = ZuSwMaterial{in.Take(1), int32_t(in.Take(1)), int32_t(in.Take(1)), w.texels.data(), 1 + in.Take(1) % 7,
                              &w.entry};
    const void* level0 = w.texels.data();
    ZuSwSetMaterialLevels(&w.material, 16, 16, 256, &level0, 1);
    std::vector<ZuGxTransformedVertex> vertices(n);
    for (ZuGxTransformedVertex& v : vertices) {
        v.sx = int16_t(in.Take(2)), v.sy = int16_t(in.Take(2));
        v.x = int32_t(in.Take(4)), v.y = int32_t(in.Take(4)), v.z = int32_t(in.Take(4));
        v.flags = uint16_t(in.Take(2) & 0x6bf);
    }
    // Bit 26 lies inside the kind field, so kind 32 may be written as 34, while the handler is
    // still chosen by kind.
    std::vector<ZuSwWord> record = {kZuSwEnd, ZuSwWord(kind << 25 | n << 19 | modeBits | (in.Take(1) & 1u) << 26)};
    // The index wraps: with a single vertex, vertex(1) is vertex 0 again.
    auto vertex = [&](uint32_t i) { return reinterpret_cast<ZuSwWord>(&vertices[i % n]); };
    // Enough words for any kind's layout; each kind reads only its own.
    record.push_back(in.Take(4));
    record.push_back(reinterpret_cast<ZuSwWord>(&w.material));
    if (kind == 16 || kind == 20) {
        record[2] = reinterpret_cast<ZuSwWord>(&w.material), record[3] = in.Take(4);
        record.push_back(vertex(0)), record.push_back(in.Take(4)), record.push_back(in.Take(4));
    } else if (kind <= 1 || kind == 48) {
        record[3] = vertex(0);
        record.push_back(kind == 1 ? in.Take(4) : vertex(1)), record.push_back(vertex(1));
    } else {
        bool colours = kind & 1, textured = kind & 4, env = kind & 8;
        // Keeps only the end word and the header. Kind 45 with three vertices then adds the
        // material and four words a vertex, 15 words in all.
        record.resize(2);
        if (!colours) record.push_back(in.Take(4));
        if (textured) record.push_back(reinterpret_cast<ZuSwWord>(&w.material));
        for (uint32_t i = 0; i < n; ++i) {
            if (colours) record.push_back(in.Take(4));
            record.push_back(vertex(i));
            if (textured) record.push_back(in.Take(4));
            if (env) record.push_back(in.Take(4));
        }
    }
    g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = 0x7fffffff;
    ZuSwBeginFrame();
    // The handler starts at the header, one past the end word. The address is taken last because
    // any push could move the record.
    g_zuSwHandlers[kind](record.data() + 1);
    ZuSwEndFrame();
    return 0;
}
