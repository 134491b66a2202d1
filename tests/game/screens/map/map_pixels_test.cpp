// The map picture's pixel work against buffers drawn by hand: a zone's fill, the outline of two
// touching zones, the explored stamp of one cell, and the dashes of a route.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/clan/world/exploration_grid.h"
#include "game/screens/map/map_pixels.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace {

// A buffer as rows of '#' (the colour given) and '.' (clear).
std::vector<uint32_t> Drawn(const std::vector<std::string>& rows, uint32_t set) {
    std::vector<uint32_t> out;
    for (const std::string& r : rows)
        for (char c : r) out.push_back(c == '#' ? set : 0);
    return out;
}

std::vector<std::string> Rows(const std::vector<uint32_t>& pixels, int width) {
    std::vector<std::string> out;
    for (size_t i = 0; i < pixels.size(); i += size_t(width)) {
        std::string row;
        for (int x = 0; x < width; ++x) row += pixels[i + size_t(x)] ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

class MapPixels : public ::testing::Test {
protected:
    void TearDown() override {
        clan_test::ClearTestMap();
        ClearExplorationGrid();
    }
};

TEST_F(MapPixels, AZoneFillsItsMaskAtHalfAlpha) {
    mapbuild::Map m;
    mapbuild::Zone z = mapbuild::BoxZone("Fen", 4, 2, 3, 2);
    z.mask = {"#.#", ".##"};
    z.neighbours.emplace();
    m.zones.push_back(z);
    clan_test::LoadTestMap(m);
    const std::vector<uint32_t> fill = zoneFillPixels(*MapZone(0), 0x102030);
    EXPECT_EQ(fill, Drawn({"#.#", ".##"}, 0x7f302010u));
    EXPECT_EQ(rgbWord(0xFFFFE6, 255), 0xffe6ffffu) << "red in the low byte";
}

TEST_F(MapPixels, TwoTouchingZonesShareOneOutline) {
    mapbuild::Map m;
    m.zones.push_back(mapbuild::BoxZone("West", 1, 1, 4, 5));
    m.zones.push_back(mapbuild::BoxZone("East", 5, 1, 3, 5));
    clan_test::LoadTestMap(m);
    std::vector<ZoneRun> runs = zoneRuns(1);
    runs.insert(runs.end(), zoneRuns(0).begin(), zoneRuns(0).end());
    std::vector<uint32_t> pixels(10 * 8, 0);
    drawRunOutline(runs, 0xFF0000, pixels.data(), 10, 8);
    // Rows covered above and below keep only their ends and the pixels beside them; every
    // outline pixel is also drawn one row lower.
    const std::vector<std::string> want = {
        "..........",
        "#########.",
        "#########.",
        "##..##.##.",
        "##..##.##.",
        "#########.",
        "#########.",
        "..........",
    };
    EXPECT_EQ(Rows(pixels, 10), want);
    EXPECT_EQ(pixels[10], 0xff0000ffu) << "opaque, red in the low byte";
}

TEST_F(MapPixels, TheOutlineStaysInsideItsBuffer) {
    std::vector<uint32_t> pixels(4 * 2, 0);
    drawRunOutline({{-3, 5, 1}, {0, 1, 7}, {1, 2, -1}}, 0xFFFFFF, pixels.data(), 4, 2);
    EXPECT_EQ(Rows(pixels, 4), (std::vector<std::string>{"....", "####"}));
}

TEST_F(MapPixels, OneExploredCellClearsTheStampUnderIt) {
    SetExplorationCell(1, 1, true);
    const CHexRect r = hexRect(1, 1);
    EXPECT_EQ(r.left, 18);
    EXPECT_EQ(r.top, 26);
    // The stamp as drawn: rows 0 and 33 are the hexagon's flat tips, four pixels wide.
    const uint32_t stamp[34] = {
        0x3c000,    0xff800,    0x1fff80,   0xffff80,   0x1ffffc0,  0x3fffff8,  0x7fffff0,  0x1ffffff8, 0x7ffffffe,
        0x3fffffff, 0x3fffffff, 0x3fffffff, 0x3fffffff, 0x3fffffff, 0x7fffffff, 0x7ffffffe, 0xfffffffc, 0xfffffffc,
        0xfffffffc, 0xfffffffc, 0xfffffffc, 0x7ffffffe, 0x3fffffff, 0x3fffffff, 0x7ffffffe, 0x7ffffffe, 0x1ffffff8,
        0x7ffffe0,  0x3ffffc0,  0x3ffff00,  0x1fffe00,  0x3ff800,   0x1ff800,   0x3c000};
    const int w = 60, h = 70;
    std::vector<uint8_t> want(size_t(w) * h, 255);
    for (int i = 0; i < 34; ++i)
        for (int j = 0; j < 32; ++j)
            if (stamp[i] >> j & 1) want[size_t(26 + i) * w + size_t(18 + j)] = 0;
    EXPECT_EQ(exploredMask(w, h), want);
    std::vector<uint8_t> tip(size_t(w) * h, 255);
    clearUnderStamp(tip, w, h, -14, -33);  // only the bottom row's four pixels land
    EXPECT_EQ(std::count(tip.begin(), tip.end(), 0), 4);
    EXPECT_EQ(tip[0], 0);
    EXPECT_EQ(tip[3], 0);
    EXPECT_EQ(tip[4], 255);
}

TEST_F(MapPixels, RoutesAreDashedWithAShortLastDash) {
    const struct {
        float length;
        std::vector<float> starts, ends;
    } cases[] = {
        {20, {0, 8, 16}, {5, 13, 20}},
        {18, {0}, {5}},
        {12, {0, 8}, {5, 12}},
        {3, {}, {}},
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<MapSegment> dashes = dashSegments(0, 7, c.length, 7, 5, 3);
        ASSERT_EQ(dashes.size(), c.starts.size()) << c.length;
        for (size_t i = 0; i < dashes.size(); ++i) {
            EXPECT_FLOAT_EQ(dashes[i].x0, c.starts[i]) << c.length;
            EXPECT_FLOAT_EQ(dashes[i].x1, c.ends[i]) << c.length;
            EXPECT_FLOAT_EQ(dashes[i].y0, 7);
        }
    }
}

}  // namespace
