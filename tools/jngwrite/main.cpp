// jng_write OUTPUT [options]: writes one JNG picture (see README.md).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/jngwrite/jng_writer.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    jngwrite::Command command;
    std::string error;
    // Arguments are checked before the output is opened, so a wrong call leaves an existing file
    // alone.
    if (!jngwrite::ParseArguments(args, &command, &error)) {
        std::fprintf(stderr, "jng_write: %s\n", error.c_str());
        return 2;
    }
    const jngwrite::Bytes bytes = jngwrite::Run(command);
    FILE* f = std::fopen(command.output.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "jng_write: cannot write %s\n", command.output.c_str());
        if (f) std::fclose(f);
        return 1;
    }
    // fclose writes out what is still buffered, so a full disk may show only here; its result
    // therefore decides the exit status.
    return std::fclose(f) == 0 ? 0 : 1;
}
