// The font library's start and stop, its [GxFont] settings, and the work arrays that text
// layout fills.
#pragma once

#include <cstdint>

#include "engine/core/objects/zu_array.h"

namespace zu {

void ZuGxFontInit();
void ZuGxFontTerminate();
int32_t ZuGxFontInitCount();

struct ZuGxFontSettings {
    int32_t textureMaxSize = 0;  // read and checked, used by nothing yet
    int32_t cacheTextureMaxSize = 256;
    bool ttfKerning = false;
};
const ZuGxFontSettings& ZuGxFontGetSettings();

class CZuGxFontPreparedData;
// The library's own prepared data, between init and terminate.
CZuGxFontPreparedData* ZuGxFontWorkData();

struct ZuGxFontChar {
    uint16_t glyph, advance;
    int16_t x, y;
};

// Character records and line starts of a text layout (line 0 starts at 0).
struct CZuTextLayoutArrays {
    CZuArray<ZuGxFontChar> chars;
    CZuArray<uint16_t> lineStarts;

    void Reserve(uint32_t characters, uint32_t lines) {
        chars.Reserve(characters);
        lineStarts.Reserve(lines);
    }
    // Releases the line starts first, then the character records.
    void Free() {
        lineStarts.Clear();
        chars.Clear();
    }
};

}  // namespace zu
