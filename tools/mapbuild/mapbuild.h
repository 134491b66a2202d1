// The map writer: zones built in code or parsed from the text form (README.md), written as
// the game's binary map file, and painted as the unexplored and explored map pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

struct Zone {
    std::string name;
    int left = 0, top = 0, width = 0, height = 0;
    int labelX = 0, labelY = 0;  // absolute map pixels
    uint16_t attributes = 0, attributesHigh = 0;
    // Rows of '#' (in the zone) and '.', each character scale x scale pixels.
    std::vector<std::string> mask;
    int scale = 1;
    // Listed neighbours, written as they stand; none: derived from touching masks.
    std::optional<std::vector<int>> neighbours;
};

struct Map {
    std::vector<Zone> zones;
};

// Zone with a full rectangle mask of width x height (scale 1).
Zone BoxZone(std::string name, int left, int top, int width, int height);

// Whether the pixel at column, row of the zone's rectangle is in its mask.
bool Covers(const Zone& z, int column, int row);

// Neighbours of every zone from touching masks (a pixel of one beside or on a pixel of the
// other, four ways), ascending; listed neighbours are left as they are.
std::vector<std::vector<int>> Neighbours(const Map& map);

// The binary file; empty and error set when a zone breaks the format's limits.
std::string Write(const Map& map, std::string& error);

// Parses the text form; false and error naming the line when it is malformed.
bool Parse(const std::string& text, Map& map, std::string& error);

// Paints the map as RGBA rows, width x height: land by attribute, borders darker; explored
// is the lighter picture.
std::vector<uint8_t> Paint(const Map& map, int width, int height, bool explored);
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace mapbuild
