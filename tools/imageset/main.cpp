// imageset_write SOURCE OUT_BASE: writes OUT_BASE.bin, OUT_BASE.txt and OUT_BASE.png.
// imageset_write --font FONT.ttf PIXELS CHARS OUT_BASE: the same for an image font.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/imageset/imageset_writer.h"

namespace {

// A path that cannot be opened leaves the stream failed, so the one test at the end covers the
// open as well as the write.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    // The font form needs six arguments: the program, --font, the font, the pixel size, the
    // characters and the base.
    const bool font = argc == 6 && std::string(argv[1]) == "--font";
    if (argc != 3 && !font) {
        std::cerr << "usage: imageset_write SOURCE OUT_BASE\n"
                     "       imageset_write --font FONT.ttf PIXELS CHARS OUT_BASE\n";
        // Status 2 means a wrong call; the failures below return 1.
        return 2;
    }
    imageset::ImageSet set;
    std::string error;
    if (font) {
        if (!imageset::BuildImageFont(argv[2], std::atoi(argv[3]), imageset::Utf32(argv[4]), &set, &error)) {
            std::cerr << error << "\n";
            return 1;
        }
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!imageset::Compile(text.str(), &set, &error)) {
            std::cerr << argv[1] << ": " << error << "\n";
            return 1;
        }
    }
    // The base is the last argument in both forms, argv[2] or argv[5].
    const std::string base = argv[argc - 1];
    const imageset::Bytes bin = imageset::EncodeBin(set);
    const std::string table = imageset::NameTable(set);
    const imageset::Bytes png = imageset::EncodePng(imageset::AtlasPixels(set), set.atlasWidth, set.atlasHeight);
    // The order of the tests matters: an empty PNG stops the run before any of the three files is
    // opened, and the first failed write skips the rest.
    if (png.empty() || !WriteFile(base + ".bin", bin.data(), bin.size()) ||
        !WriteFile(base + ".txt", table.data(), table.size()) || !WriteFile(base + ".png", png.data(), png.size())) {
        std::cerr << "cannot write " << base << ".*\n";
        return 1;
    }
    return 0;
}
