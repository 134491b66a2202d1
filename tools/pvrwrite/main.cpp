// pvr_write OUTPUT [options]: writes one PVR container (see README.md).
#include <cstdio>
#include <fstream>

#include "tools/pvrwrite/pvr_writer.h"

// Parses the command line into a header and pixel data, has Write lay them out as one container in
// memory, and saves that to the named output. Bad arguments return 2 before the output is opened;
// a failed write returns 1.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    pvrwrite::Header header;
    pvrwrite::Bytes data;
    std::string output, error;
    if (!pvrwrite::ParseArguments(args, &header, &data, &output, &error)) {
        std::fprintf(stderr, "pvr_write: %s\n", error.c_str());
        return 2;
    }
    const pvrwrite::Bytes file = pvrwrite::Write(header, data);
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "pvr_write: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
