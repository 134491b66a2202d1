/*
 * Turns a text description of map zones into a binary map of little-endian 16-bit values and
 * one-bit masks, and paints the same zones as pictures. Parse checks only the form of the text;
 * Write puts each zone through CheckZone before it uses any mask. Owners settles which zone holds
 * each pixel, and both Neighbours and Paint work from its grid. These index masks and grids by the
 * zones' own numbers, so a Map should pass Write's checks before it reaches them.
 */
#include "tools/mapbuild/mapbuild.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace mapbuild {

namespace {

// The largest signed 16-bit value, the bound for coordinates and for the number of zones.
constexpr int kLimit = 32767;

// Low byte first: 0x1234 is written as 34 12.
void Put16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Mask cells needed to cover the pixels, rounded up: 10 pixels at scale 4 need 3.
int Cells(int pixels, int scale) { return (pixels + scale - 1) / scale; }

// Returns the first fault found, or an empty text for none. The order counts: the scale is checked
// before Cells divides by it, and negative sizes are refused before they are converted to size_t.
std::string CheckZone(const Zone& z, size_t count) {
    // The length is written as a single byte.
    if (z.name.size() > 99) return "name longer than 99 bytes";
    // The last pixel has to stay within the limit: left 32000 with width 768 ends at 32767 and
    // passes, width 769 does not.
    if (z.left < 0 || z.top < 0 || z.width < 0 || z.height < 0 || z.left + z.width - 1 > kLimit ||
        z.top + z.height - 1 > kLimit)
        return "rectangle outside 0..32767";
    // The label is written as an offset from the rectangle's corner, which must not be negative.
    if (z.labelX < z.left || z.labelY < z.top || z.labelX > kLimit || z.labelY > kLimit)
        return "label point left of or above the rectangle, or past 32767";
    if (z.scale < 1) return "scale below 1";
    // Bytes per mask row, padded to 16 bits: width 10 gives 2, width 17 gives 4. Write computes
    // the same stride, so the two must change together.
    const size_t stride = ((static_cast<size_t>(z.width) + 15) >> 3) & ~size_t{1};
    if (stride * static_cast<size_t>(z.height) > 65535) return "mask larger than 65535 bytes";
    if (static_cast<int>(z.mask.size()) != Cells(z.height, z.scale)) return "mask rows do not match the height";
    for (const std::string& row : z.mask) {
        if (static_cast<int>(row.size()) != Cells(z.width, z.scale)) return "a mask row does not match the width";
        if (row.find_first_not_of("#.") != std::string::npos) return "a mask row holds more than '#' and '.'";
    }
    if (z.neighbours)
        for (int n : *z.neighbours)
            if (n < 0 || static_cast<size_t>(n) >= count) return "neighbour " + std::to_string(n) + " outside the table";
    return "";
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Base 0 lets values be decimal, hexadecimal or octal: 0x10 is 16 and 010 is 8. A word with text
// behind its digits, or one out of range, fails the whole list. Empty text succeeds with no
// numbers, which a bare "next" needs.
bool Numbers(const std::string& rest, std::vector<long>& out) {
    std::istringstream in(rest);
    std::string word;
    out.clear();
    while (in >> word) {
        size_t used = 0;
        long v;
        try {
            v = std::stol(word, &used, 0);
        } catch (...) {
            return false;
        }
        if (used != word.size()) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

// A filled rectangle with its label in the middle; the mask has one character a pixel, which fits
// a scale of 1.
Zone BoxZone(std::string name, int left, int top, int width, int height) {
    Zone z;
    z.name = std::move(name);
    z.left = left, z.top = top, z.width = width, z.height = height;
    z.labelX = left + width / 2, z.labelY = top + height / 2;
    z.mask.assign(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '#'));
    return z;
}

// Column and row count from the zone's own corner. Outside the rectangle the answer is false,
// which Write relies on for its padding bits. At scale 4, column 9 reads character 2 of its row.
bool Covers(const Zone& z, int column, int row) {
    if (column < 0 || row < 0 || column >= z.width || row >= z.height) return false;
    const std::string& line = z.mask[static_cast<size_t>(row / z.scale)];
    return line[static_cast<size_t>(column / z.scale)] == '#';
}

namespace {

// Zone of each map pixel (first zone in file order wins), -1 for none.
std::vector<int> Owners(const Map& map, int& width, int& height) {
    // The grid runs from the map's origin, not from the first zone, so its indices are map
    // coordinates.
    width = height = 0;
    for (const Zone& z : map.zones) width = std::max(width, z.left + z.width), height = std::max(height, z.top + z.height);
    std::vector<int> grid(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
    for (size_t i = 0; i < map.zones.size(); ++i) {
        const Zone& z = map.zones[i];
        for (int r = 0; r < z.height; ++r)
            for (int c = 0; c < z.width; ++c) {
                int& cell = grid[static_cast<size_t>(z.top + r) * static_cast<size_t>(width) + static_cast<size_t>(z.left + c)];
                if (cell < 0 && Covers(z, c, r)) cell = static_cast<int>(i);
            }
    }
    return grid;
}

}  // namespace

std::vector<std::vector<int>> Neighbours(const Map& map) {
    int width, height;
    const std::vector<int> grid = Owners(map, width, height);
    // Sets drop the repeats from long borders and keep the indices in ascending order.
    std::vector<std::set<int>> touch(map.zones.size());
    auto pair = [&](int a, int b) {
        // Recorded both ways, so looking right and down from each pixel is enough. Pixels without
        // a zone make no pair, and zones that meet only at a corner are not neighbours.
        if (a >= 0 && b >= 0 && a != b) touch[static_cast<size_t>(a)].insert(b), touch[static_cast<size_t>(b)].insert(a);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int here = grid[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (x + 1 < width) pair(here, grid[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x + 1)]);
            if (y + 1 < height) pair(here, grid[static_cast<size_t>(y + 1) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
        }
    std::vector<std::vector<int>> out(map.zones.size());
    // A list given in the source replaces the computed one, even when empty, and is not mirrored
    // to the zones it names.
    for (size_t i = 0; i < map.zones.size(); ++i)
        out[i] = map.zones[i].neighbours ? *map.zones[i].neighbours : std::vector<int>(touch[i].begin(), touch[i].end());
    return out;
}

std::string Write(const Map& map, std::string& error) {
    if (map.zones.size() > static_cast<size_t>(kLimit)) {
        error = "more than 32767 zones";
        return "";
    }
    for (size_t i = 0; i < map.zones.size(); ++i) {
        const std::string fault = CheckZone(map.zones[i], map.zones.size());
        if (!fault.empty()) {
            error = "zone " + std::to_string(i) + " (" + map.zones[i].name + "): " + fault;
            return "";
        }
    }
    // Must follow the checks above, because it reads every mask.
    const std::vector<std::vector<int>> next = Neighbours(map);
    std::string out;
    Put16(out, static_cast<int>(map.zones.size()));
    for (size_t i = 0; i < map.zones.size(); ++i) {
        const Zone& z = map.zones[i];
        for (int v : {z.width, z.height, z.left, z.top, z.labelX - z.left, z.labelY - z.top}) Put16(out, v);
        out.push_back(static_cast<char>(z.name.size()));
        out += z.name;
        Put16(out, z.attributes);
        Put16(out, z.attributesHigh);
        Put16(out, static_cast<int>(next[i].size()));
        for (int n : next[i]) Put16(out, n);
        const int stride = ((z.width + 15) >> 3) & ~1;
        for (int r = 0; r < z.height; ++r)
            for (int b = 0; b < stride; ++b) {
                // The leftmost pixel is the highest bit: with only columns 0 and 3 covered the
                // byte is 0x90. Bits past the width stay 0.
                int byte = 0;
                for (int k = 0; k < 8; ++k)
                    if (Covers(z, b * 8 + k, r)) byte |= 0x80 >> k;
                out.push_back(static_cast<char>(byte));
            }
    }
    error.clear();
    return out;
}

bool Parse(const std::string& text, Map& map, std::string& error) {
    // Filled apart from the caller's map and moved over at the end, so a failed parse leaves that
    // map as it was.
    Map result;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool inMask = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::string line = Trim(raw);
        // Comes before the test for comments because mask rows may start with '#'. Blank lines in
        // a mask count as rows too.
        if (inMask) {
            if (line == "end") inMask = false;
            else result.zones.back().mask.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
        if (word == "zone") {
            if (rest.empty()) return fail("a zone needs a name");
            result.zones.emplace_back();
            result.zones.back().name = rest;
            continue;
        }
        if (result.zones.empty()) return fail("'" + word + "' before the first zone");
        // Stays valid for the rest of this pass, since only the "zone" branch above adds to the
        // vector.
        Zone& z = result.zones.back();
        std::vector<long> v;
        if (word == "mask") {
            if (!rest.empty()) return fail("'mask' takes no values");
            inMask = true;
            continue;
        }
        if (!Numbers(rest, v)) return fail("'" + word + "' takes numbers");
        // A known word with the wrong count of values matches no branch and ends in the last else.
        auto count = [&](size_t n) { return v.size() == n; };
        if (word == "rect" && count(4)) {
            z.left = static_cast<int>(v[0]), z.top = static_cast<int>(v[1]);
            z.width = static_cast<int>(v[2]), z.height = static_cast<int>(v[3]);
        } else if (word == "label" && count(2)) {
            z.labelX = static_cast<int>(v[0]), z.labelY = static_cast<int>(v[1]);
        } else if (word == "bits" || word == "high") {
            // The values are combined: "bits 0x10 0x8000" gives 0x8010. A second statement
            // replaces the first rather than adding to it.
            uint16_t bits = 0;
            for (long b : v) {
                if (b < 0 || b > 0xFFFF) return fail("attribute bits are 16-bit");
                bits = static_cast<uint16_t>(bits | b);
            }
            (word == "bits" ? z.attributes : z.attributesHigh) = bits;
        } else if (word == "scale" && count(1)) {
            z.scale = static_cast<int>(v[0]);
        } else if (word == "next") {
            // Sets the list even when no numbers follow, so a bare "next" means no neighbours
            // instead of computed ones.
            z.neighbours.emplace();
            for (long n : v) z.neighbours->push_back(static_cast<int>(n));
        } else {
            return fail("unknown statement or wrong count of values: " + line);
        }
    }
    if (inMask) return fail("mask without 'end'");
    map = std::move(result);
    return true;
}

// The picture size is the caller's and may differ from the grid's; pixels beyond the grid are
// painted as water.
std::vector<uint8_t> Paint(const Map& map, int width, int height, bool explored) {
    int w, h;
    const std::vector<int> grid = Owners(map, w, h);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? -1 : grid[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int zone = at(x, y);
            uint8_t r = 60, g = 90, b = 140;  // water and the land beyond the region
            if (zone >= 0) {
                const uint16_t bits = map.zones[static_cast<size_t>(zone)].attributes;
                r = 120, g = 150, b = 80;
                // Later tests win: a zone with both bits gets the 0x8000 colour, and the border
                // colour covers either.
                if (bits & 0x10) r = 150, g = 140, b = 100;
                if (bits & 0x8000) r = 110, g = 110, b = 110;
                // Looks only right and down, so the line between two zones is one pixel wide and
                // lies in the left or upper one.
                if (at(x + 1, y) != zone || at(x, y + 1) != zone) r = 70, g = 60, b = 40;
            }
            // Halves the contrast and lifts the rest: 60 becomes 90 and 150 becomes 135, so
            // nothing passes 255.
            if (!explored) r = static_cast<uint8_t>(r / 2 + 60), g = static_cast<uint8_t>(g / 2 + 60), b = static_cast<uint8_t>(b / 2 + 60);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return rgba;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // The structure must start zeroed, as libpng's simplified interface requires. The stride of 0
    // below means rows without gaps.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace mapbuild
