/*
 * Computes map pictures and dashes in plain memory, without touching the graphics. Tribe areas
 * come out as colour words, a translucent fill per zone and an opaque outline for a set of runs,
 * while explored land is a byte mask cut out by stamping one hex shape per explored cell.
 * Coordinates may run past the buffers: the drawing functions clip, and the caller has to pass the
 * buffer's true width and height.
 */
#include "game/screens/map/map_pixels.h"

#include <algorithm>
#include <cmath>

#include "game/clan/world/exploration_grid.h"

namespace wymr {

const uint32_t kExploredStamp[kStampRows] = {
    0x3c000,    0xff800,    0x1fff80,   0xffff80,   0x1ffffc0,  0x3fffff8,  0x7fffff0,  0x1ffffff8, 0x7ffffffe,
    0x3fffffff, 0x3fffffff, 0x3fffffff, 0x3fffffff, 0x3fffffff, 0x7fffffff, 0x7ffffffe, 0xfffffffc, 0xfffffffc,
    0xfffffffc, 0xfffffffc, 0xfffffffc, 0x7ffffffe, 0x3fffffff, 0x3fffffff, 0x7ffffffe, 0x7ffffffe, 0x1ffffff8,
    0x7ffffe0,  0x3ffffc0,  0x3ffff00,  0x1fffe00,  0x3ff800,   0x1ff800,   0x3c000,
};

std::vector<uint32_t> zoneFillPixels(const CMapZone& zone, uint32_t rgb) {
    const int w = std::max<int>(zone.width, 0), h = std::max<int>(zone.height, 0);
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
    const uint32_t fill = rgbWord(rgb, 127);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (zone.Covers(x, y)) out[size_t(y) * size_t(w) + size_t(x)] = fill;
    return out;
}

namespace {

bool byRow(const ZoneRun& a, const ZoneRun& b) { return a.y != b.y ? a.y < b.y : a.firstX < b.firstX; }

// Whether x lies strictly inside a run of row y (runs sorted by row, then x).
bool strictlyInside(const std::vector<ZoneRun>& runs, int y, int x) {
    // The smallest possible firstX makes the search land on the first run of row y. For a run from
    // 3 to 7, x 4 to 6 are inside and the ends 3 and 7 are not.
    auto it = std::lower_bound(runs.begin(), runs.end(), ZoneRun{INT16_MIN, INT16_MIN, int16_t(y)}, byRow);
    for (; it != runs.end() && it->y == y && it->firstX < x; ++it)
        if (x < it->lastX) return true;
    return false;
}

}  // namespace

void drawRunOutline(std::vector<ZoneRun> runs, uint32_t rgb, uint32_t* pixels, int width, int height) {
    std::sort(runs.begin(), runs.end(), byRow);
    const uint32_t colour = rgbWord(rgb, 255);
    auto put = [&](int x, int y) {
        // Columns are tested here because the side pixels at firstX - 1 and lastX + 1 can leave
        // the buffer; the loop below has already checked the row.
        if (x < 0 || x >= width) return;
        pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
        if (y + 1 < height) pixels[size_t(y + 1) * size_t(width) + size_t(x)] = colour;
    };
    for (const ZoneRun& r : runs) {
        if (r.y < 0 || r.y >= height) continue;
        put(r.firstX - 1, r.y);
        put(r.lastX + 1, r.y);
        for (int x = std::max<int>(r.firstX, 0); x <= r.lastX && x < width; ++x)
            if (!strictlyInside(runs, r.y - 1, x) || !strictlyInside(runs, r.y + 1, x)) put(x, r.y);
    }
}

void clearUnderStamp(std::vector<uint8_t>& mask, int width, int height, int left, int top) {
    for (int i = 0; i < kStampRows; ++i) {
        const int y = top + i;
        if (y < 0 || y >= height) continue;
        for (int j = 0; j < kStampColumns; ++j) {
            const int x = left + j;
            // Neighbouring stamps overlap, so pixels are cleared and never set back; the order of
            // the cells does not matter.
            if ((kExploredStamp[i] >> j & 1u) && x >= 0 && x < width) mask[size_t(y) * size_t(width) + size_t(x)] = 0;
        }
    }
}

std::vector<uint8_t> exploredMask(int width, int height) {
    std::vector<uint8_t> mask(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 255);
    for (int row = 0; row < kExplorationRows; ++row)
        for (int column = 0; column < kExplorationColumns; ++column)
            if (ExplorationCell(row, column)) {
                const CHexRect r = hexRect(row, column);
                clearUnderStamp(mask, width, height, r.left, r.top);
            }
    return mask;
}

std::vector<MapSegment> dashSegments(float sx, float sy, float ex, float ey, float dash, float gap) {
    std::vector<MapSegment> out;
    const float dx = ex - sx, dy = ey - sy, length = std::sqrt(dx * dx + dy * dy);
    // Coincident ends would divide by zero below, and a period of zero or less would give no
    // usable dash count.
    if (length <= 0 || dash + gap <= 0) return out;
    const float ux = dx / length, uy = dy / length, period = dash + gap;
    // With dash 5, gap 3 and length 20, (20 - 3) / 8 gives 2 whole dashes, 0 to 5 and 8 to 13. The
    // next would start at 16 with 4 left, which lies between gap and dash, so a short one from 16
    // to 20 ends the line.
    const int n = std::max(0, int((length - gap) / period));
    for (int k = 0; k < n; ++k) {
        const float a = float(k) * period, b = a + dash;
        out.push_back({sx + a * ux, sy + a * uy, sx + b * ux, sy + b * uy});
    }
    const float px = sx + float(n) * period * ux, py = sy + float(n) * period * uy;
    const float rest = std::sqrt((ex - px) * (ex - px) + (ey - py) * (ey - py));
    if (gap < rest && rest < dash) out.push_back({px, py, ex, ey});
    return out;
}

}  // namespace wymr
