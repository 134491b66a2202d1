// imageset_write SOURCE OUT_BASE: writes OUT_BASE.bin, OUT_BASE.txt and OUT_BASE.png.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/imageset/imageset_writer.h"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: imageset_write SOURCE OUT_BASE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    imageset::ImageSet set;
    std::string error;
    if (!imageset::Compile(text.str(), &set, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::string base = argv[2];
    const imageset::Bytes bin = imageset::EncodeBin(set);
    const std::string table = imageset::NameTable(set);
    const imageset::Bytes png = imageset::EncodePng(imageset::AtlasPixels(set), set.atlasWidth, set.atlasHeight);
    if (png.empty() || !WriteFile(base + ".bin", bin.data(), bin.size()) ||
        !WriteFile(base + ".txt", table.data(), table.size()) || !WriteFile(base + ".png", png.data(), png.size())) {
        std::cerr << "cannot write " << base << ".*\n";
        return 1;
    }
    return 0;
}
