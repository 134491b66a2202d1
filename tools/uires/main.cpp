// uires SOURCE.txt OUTPUT.bin: writes the UI resources of a text source as a group binary.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/uires/uires.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: uires SOURCE.txt OUTPUT.bin\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    uires::Resources res;
    groupbin::Group group;
    std::string error;
    if (!uires::ParseText(text.str(), &res, &error) || !uires::BuildGroup(res, &group, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    groupbin::Bytes bytes = groupbin::WriteGroup(group, &error);
    if (bytes.empty()) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
