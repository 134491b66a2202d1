// bksettings_write SOURCE OUTPUT: writes the settings records of a text source (README.md).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/bksettings/settings_writer.h"

int main(int argc, char** argv) {
    // Wrong usage ends with 2, a failure to read, compile or write with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: bksettings_write SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bksettings_write: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    bksettings::Bytes records;
    std::string error;
    // The output is opened only after this succeeds, so a source with a bad directive leaves an
    // existing output file as it was.
    if (!bksettings::Compile(source.str(), &records, &error)) {
        std::fprintf(stderr, "bksettings_write: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    // A file that could not be opened also ends here, because writing to it leaves the stream
    // failed.
    if (!out) {
        std::fprintf(stderr, "bksettings_write: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
