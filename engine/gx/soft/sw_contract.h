// What the graphics library's software pipeline and the span rasteriser share: the primitive
// record words, the material a textured record points to, the raster target and tables the
// rasteriser reads, and the table of the rasteriser's entry points that the pipeline calls.
//
// Records keep their historical word order, but every word is pointer-sized so that links,
// vertex and texture words hold real pointers on 64-bit; 32-bit values sit in a word's low half.
#pragma once

#include <cstdint>

namespace zu {

using ZuSwWord = uintptr_t;
// An odd link ends a bucket's list; an empty bucket holds the same value.
inline constexpr ZuSwWord kZuSwEnd = 0xFFFFFF;

// Kind word: handler index in bits 25-31.
inline constexpr uint32_t kZuSwHandlerShift = 25;
inline constexpr uint32_t kZuSwKindGouraudLine = 1u << kZuSwHandlerShift;
inline constexpr uint32_t kZuSwKindSprite = 20u << kZuSwHandlerShift;
inline constexpr uint32_t kZuSwKindClip = 48u << kZuSwHandlerShift;
inline constexpr uint32_t kZuSwKindRgbLit = 0x4000000;
inline constexpr uint32_t kZuSwKindFixedFar = 1u << 18;
inline constexpr uint32_t kZuSwVertexCountShift = 19;
inline constexpr uint32_t kZuSwBlendShift = 5;
inline constexpr uint32_t kZuSwDepthCueShift = 9;
inline constexpr int32_t kZuSwHandlerCount = 128;

inline uint32_t ZuSwKindOf(const ZuSwWord* record) { return uint32_t(record[1]); }
inline int32_t ZuSwHandlerOf(uint32_t kind) { return int32_t(kind >> kZuSwHandlerShift); }

// One mip level as the span drawers address it: bits 20-31 of the mask the level's width - 1,
// the low bits (height - 1) x row length in the format's element.
struct ZuSwMipLevel {
    uint32_t mask;
    const void* texels;
};

// The texture word of a textured record.
struct ZuSwMaterial {
    uint32_t flags;
    int32_t vScale, uScale;
    const void* texture;  // level-0 texels
    uint32_t format;      // ZuSwTexelKind
    const void* palette;  // ZuGxPaletteEntry of a palettised texture, else null
    uint8_t rowShift = 0;  // level-0 rows are 256 << rowShift bytes apart
    uint8_t maxLevel = 0;
    uint8_t preLit = 0;
    ZuSwMipLevel mip[8] = {};
};

// A palette-lighting entry as the rasteriser reads it: `memory` holds 32 lit levels of
// `colours` RGB565 values followed by the 32-byte copy of the source (one level when unlit).
struct ZuGxPaletteEntry {
    uint32_t key;
    uint16_t* memory;
    int16_t transparentWord;
    int16_t age;
    int16_t transparentKind;
    int16_t unlitOffset;
    uint16_t references;
    uint8_t shift;
    uint8_t builds;
    const void* source;
    int32_t kind;
};
// Gives an entry without memory its lit palette; 1 when memory came from an entry in use this
// frame. The caller still tests `memory`: the build can end without any.
int32_t ZuGxPaletteCacheBuildEntry(ZuGxPaletteEntry* entry);

struct ZuSwRasterTarget {
    int32_t width, height, pitch, bytesPerPixel;
    int32_t pitchPixels, halfPitchPixels;
    uint8_t* pixels;
    int32_t clip[4];  // x0, y0, x1, y1
};

// Everything the pipeline hands to the rasteriser.
struct ZuSwShared {
    ZuSwRasterTarget target;
    int32_t pixelBudget, pixelBudgetReload;
    const int32_t* reciprocals;  // 0x8000 entries, 0x40000000 / i
    uint8_t* table4096;
    uint32_t* perPixel;  // width x height, zeroed by every clear (not before the first)
    int32_t* envTable;   // 128 x 128, or null
    const uint16_t* lighting;
    bool dither4;
    int32_t counters[2];
};
extern ZuSwShared g_zuSw;

// A handler gets the address of the record's header word (the word after the link).
using ZuSwRecordHandler = void (*)(ZuSwWord* header);
extern ZuSwRecordHandler g_zuSwHandlers[kZuSwHandlerCount];

// The rasteriser's entry points the pipeline calls. The rasteriser stands above the pipeline
// and hands them over when the program starts (ZuSwRasterRegister, engine/swraster/sw_register.h,
// called by the composition root); until then the back end does not start, as when its
// buffers cannot be had.
struct ZuSwOps {
    void (*installSpanTable)(bool dither4, bool envMap);
    void (*buildEnvMapTable)(int32_t* table, int32_t width, int32_t height, int32_t pitchPixels);
    bool (*allocBuffers)();
    void (*freeBuffers)();
    void (*start)();
    void (*reduceImageLevels)(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key,
                              const void* source, int32_t sourcePitch, void* const* destinations,
                              const int32_t* destinationPitches, int32_t levels, const uint16_t* palette,
                              int32_t bits);
    bool (*drawing)();
    void (*beginFrame)();
    void (*endFrame)();
    void (*setMaterialLevels)(ZuSwMaterial* material, int32_t width, int32_t height, int32_t stride0,
                              const void* const* levels, int32_t count);
};
// The table in use; ZuGxSwSetOps replaces it.
extern ZuSwOps g_zuSwOps;
void ZuGxSwSetOps(const ZuSwOps& ops);
// Whether a rasteriser handed its entry points over.
bool ZuGxSwHasOps();

}  // namespace zu
