/*
 * Checks the map builder from its text form to the bytes it writes. Parse fills a Map from
 * statements, Write turns the Map into a string of bytes, and both report trouble through a
 * caller's error string. Neighbours and Covers are checked on a parsed Map, with no writing
 * involved. The refusals are compared as whole messages, so rewording one breaks its case here.
 */
#include <gtest/gtest.h>

#include "tools/mapbuild/mapbuild.h"

namespace {

std::string Built(const std::string& text) {
    mapbuild::Map m;
    std::string error;
    EXPECT_TRUE(mapbuild::Parse(text, m, error)) << error;
    std::string bytes = mapbuild::Write(m, error);
    EXPECT_TRUE(error.empty()) << error;
    return bytes;
}

// Numbers are 16 bits, low byte first: x 300 is 0x012C, written 0x2C, 1. The label is stored
// relative to the corner, so 4 4 in a rectangle at 2 3 becomes 2 1. A neighbour given twice stays
// twice. Mask rows fill whole 16-bit units from the high bit, so the one-pixel row of C still
// takes two bytes.
TEST(MapBuild, WritesTheBinaryByteForByte) {
    const std::string bytes = Built(R"(# two zones
zone Ab
rect 2 3 9 2
label 4 4
bits 0x10 0x2
high 0x100
next 1 1
mask
#########
#.......#
end
zone C
rect 300 1 1 1
label 300 1
next
mask
#
end
)");
    const unsigned char expected[] = {
        2, 0,                                               // zones
        9, 0, 2, 0, 2, 0, 3, 0, 2, 0, 1, 0, 2, 'A', 'b',    // size, corner, label offset, name
        0x12, 0, 0, 1, 2, 0, 1, 0, 1, 0,                    // attributes, neighbours
        0xFF, 0x80, 0x80, 0x80,                             // two rows of two bytes
        1, 0, 1, 0, 0x2C, 1, 1, 0, 0, 0, 0, 0, 1, 'C', 0, 0, 0, 0, 0, 0, 0x80, 0};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
}

TEST(MapBuild, NeighboursFromTouchingMasksAndScale) {
    mapbuild::Map m;
    std::string error;
    ASSERT_TRUE(mapbuild::Parse(R"(
zone West
rect 0 0 4 4
label 0 0
scale 2
mask
##
#.
end
zone East
rect 4 0 2 2
label 4 0
mask
##
##
end
zone Corner
rect 2 2 2 2
label 2 2
mask
##
##
end
zone Far
rect 9 9 1 1
label 9 9
mask
#
end
)", m, error)) << error;
    EXPECT_TRUE(mapbuild::Covers(m.zones[0], 1, 3));
    EXPECT_FALSE(mapbuild::Covers(m.zones[0], 2, 2));
    const auto next = mapbuild::Neighbours(m);
    EXPECT_EQ(next[0], (std::vector<int>{1, 2}));
    EXPECT_EQ(next[1], (std::vector<int>{0}));  // only a corner meets Corner
    EXPECT_EQ(next[2], (std::vector<int>{0}));
    EXPECT_TRUE(next[3].empty());
}

TEST(MapBuild, RefusesWhatTheGameRefuses) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"rect 0 0 1 1\n", "line 1: 'rect' before the first zone"},
        {"zone A\nrect 0 0 1\n", "line 2: unknown statement or wrong count of values: rect 0 0 1"},
        {"zone A\nmask\n#\n", "line 3: mask without 'end'"},
        {"zone A\nbits x\n", "line 2: 'bits' takes numbers"},
        {"zone A\nrect 32767 0 2 1\nlabel 32767 0\nmask\n##\nend\n", "zone 0 (A): rectangle outside 0..32767"},
        {"zone A\nrect 0 0 1 1\nmask\n##\nend\n", "zone 0 (A): a mask row does not match the width"},
        {"zone A\nrect 0 0 1 1\nnext 1\nmask\n#\nend\n", "zone 0 (A): neighbour 1 outside the table"},
        {"zone A\nrect 5 5 1 1\nlabel 4 5\nmask\n#\nend\n",
         "zone 0 (A): label point left of or above the rectangle, or past 32767"},
    };
    for (const Case& c : cases) {
        mapbuild::Map m;
        std::string error;
        // Write runs only on text that parsed, so the error compared comes from whichever of the
        // two refused first.
        if (mapbuild::Parse(c.text, m, error)) mapbuild::Write(m, error);
        EXPECT_EQ(error, c.error) << c.text;
    }
    mapbuild::Map big;
    big.zones.push_back(mapbuild::BoxZone(std::string(100, 'n'), 0, 0, 1, 1));
    std::string error;
    EXPECT_TRUE(mapbuild::Write(big, error).empty());
    EXPECT_EQ(error, "zone 0 (" + std::string(100, 'n') + "): name longer than 99 bytes");
    // A row of 1000 pixels needs at least 125 bytes, and 600 rows make 75000, past the 16-bit
    // limit.
    big.zones[0] = mapbuild::BoxZone("wide", 0, 0, 1000, 600);
    mapbuild::Write(big, error);
    EXPECT_EQ(error, "zone 0 (wide): mask larger than 65535 bytes");
}

}  // namespace
