// mapbuild SOURCE.txt OUTPUT.tirnmap [PICTURE_DIR]: writes the map file, and with a folder
// the pictures unGameMapE.png and GameMapE.png of the region's size.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/mapbuild/mapbuild.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: mapbuild SOURCE.txt OUTPUT.tirnmap [PICTURE_DIR]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mapbuild: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mapbuild::Map map;
    std::string error;
    if (!mapbuild::Parse(text, map, error)) {
        std::fprintf(stderr, "mapbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string bytes = mapbuild::Write(map, error);
    // The error text, not the returned bytes, tells the outcome: Write clears it on success.
    if (!error.empty()) {
        std::fprintf(stderr, "mapbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Opened only after parsing and encoding have succeeded, since trunc would empty an existing
    // map even for a bad source.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "mapbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4) {
        // Starting at 1 gives a map without zones a picture of one pixel. Otherwise the size
        // reaches the furthest edges: a zone at left 10 with width 20 needs 30 columns.
        int width = 1, height = 1;
        for (const mapbuild::Zone& z : map.zones)
            width = std::max(width, z.left + z.width), height = std::max(height, z.top + z.height);
        for (bool explored : {false, true}) {
            const std::string path = std::string(argv[3]) + (explored ? "/GameMapE.png" : "/unGameMapE.png");
            // Painting relies on the zone checks that Write has already made above.
            if (!mapbuild::WritePng(path, mapbuild::Paint(map, width, height, explored), width, height)) {
                std::fprintf(stderr, "mapbuild: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
