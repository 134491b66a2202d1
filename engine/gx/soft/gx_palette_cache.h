// Lit palettes of the software rasteriser: one entry per palette in use, whose memory (32 lit
// levels of RGB565 colours, or one unlit level) comes from fixed pools of blocks, built on first
// use in a frame and taken back from palettes nobody drew with lately.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gx/soft/sw_contract.h"

namespace zu {

// What an entry's `source` points to: the texture's 15-bit palette and its optional tint ramp
// of 32 colours (bytes red, green, blue, alpha).
struct ZuGxPaletteSource {
    const uint16_t* colours;
    const uint32_t* tintRamp;
};

inline constexpr int32_t kZuGxSubBlockBytes = 1056, kZuGxBlockBytes = 16 * kZuGxSubBlockBytes;

struct ZuGxPaletteCache {
    std::vector<ZuGxPaletteEntry*> entries;  // oldest first
    std::vector<ZuGxPaletteEntry*> freeEntries;
    std::vector<ZuGxPaletteEntry*> pool;  // allocations, freed at deletion
    int32_t capacity = 800;
    std::vector<int32_t> freeBlocks;
    std::vector<ZuGxPaletteEntry*> candidates;
    std::vector<std::pair<int32_t, int32_t>> partial;  // (kind, block)
    int32_t blockCount = 16, smallCount = 24, largeCount = 4;
    std::vector<uint16_t> masks;
    uint8_t* blocks = nullptr;
    uint8_t* small = nullptr;
    uint8_t* large = nullptr;
    void* blockMemory[3] = {};  // what the three aligned pools were cut from
    std::vector<int32_t> freeSmall, freeLarge;
    int32_t gamma[3] = {};
    bool releaseAllRequested = false;
    int32_t stats[4] = {}, lastStats[4] = {};
};
extern ZuGxPaletteCache* g_zuGxPaletteCache;

void ZuGxPaletteCacheCreate();
void ZuGxPaletteCacheDelete();
// The entry for a palette key; `colours` is 16, 32, 64, 128 or 256; `raw` keeps a 16-colour
// palette as it stands. Null when the entry could not be made.
ZuGxPaletteEntry* ZuGxPaletteCacheGetEntry(uint32_t key, const ZuGxPaletteSource* source, int32_t colours,
                                           bool unlit, bool raw = false);
void ZuGxPaletteCacheReleaseEntry(ZuGxPaletteEntry* entry);
void ZuGxPaletteCacheRebuildEntry(ZuGxPaletteEntry* entry);
void ZuGxPaletteCacheReleaseMemory(ZuGxPaletteEntry* entry);
void ZuGxPaletteCacheReleaseAll();
void ZuGxPaletteCacheReleaseKind(int32_t kind);
void ZuGxPaletteCacheNewFrame();
// Builds the lit colours of an entry that has memory, all of them or only changed groups.
void ZuGxBuildLitPalette(ZuGxPaletteEntry* entry, bool changedOnly);

}  // namespace zu
