// The map picture's pixel work, apart from the graphics: the tribe areas' fill and outline,
// the explored-area stamp and mask, and the dashes of a trade route. Pixels are 32-bit colour
// words, red in the low byte and alpha in the top byte.
#pragma once

#include <cstdint>
#include <vector>

#include "game/clan/world/zone_model.h"

namespace wymr {

constexpr int kStampRows = 34, kStampColumns = 32;
// One explored hex with some overlap; bit 0 is the leftmost column.
extern const uint32_t kExploredStamp[kStampRows];

constexpr uint32_t rgbWord(uint32_t rgb, uint32_t alpha) {
    return (alpha << 24) | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
}

// The zone's rectangle: its mask pixels in rgb at alpha 127, the others clear.
std::vector<uint32_t> zoneFillPixels(const CMapZone& zone, uint32_t rgb);

// The outline of the union of runs (any order) into a width x height buffer, opaque: beside
// each run, and along it where the rows above and below do not both cover it; each pixel also
// on the row below.
void drawRunOutline(std::vector<ZoneRun> runs, uint32_t rgb, uint32_t* pixels, int width, int height);

// A width x height mask, 255 where unexplored and 0 under the stamp of every explored cell.
std::vector<uint8_t> exploredMask(int width, int height);
// Clears mask pixels under the stamp with its top-left corner at (left, top); the rest of the
// stamp falls outside and is skipped.
void clearUnderStamp(std::vector<uint8_t>& mask, int width, int height, int left, int top);

struct MapSegment {
    float x0, y0, x1, y1;
};
// The dashes from start to end: dash long, gap apart, and a last short one when what is left
// lies between gap and dash.
std::vector<MapSegment> dashSegments(float sx, float sy, float ex, float ey, float dash, float gap);

}  // namespace wymr
