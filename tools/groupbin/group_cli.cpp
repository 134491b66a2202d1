// The command line that every group-writing tool shares: PROGRAM SOURCE.txt OUTPUT.bin.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/groupbin/group_writer.h"

namespace groupbin {

int RunWriterProgram(int argc, char** argv, const char* program,
                     bool (*build)(std::string_view text, Group* group, std::string* error)) {
    if (argc != 3) {
        std::cerr << "usage: " << program << " SOURCE.txt OUTPUT.bin\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    Group group;
    std::string error;
    if (!build(text.str(), &group, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    Bytes bytes = WriteGroup(group, &error);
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

}  // namespace groupbin
