// zip_write OUT.zip NAME=FILE...: packs each FILE as the entry NAME, deflated.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/zipwrite/zip_writer.h"

// Returns 2 for bad arguments, 1 for a file that can't be read or written and 0 on success. All
// inputs are read before the output is opened.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.zip NAME=FILE...\n", argv[0]);
        return 2;
    }
    std::vector<zipwrite::ZipEntry> entries;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // The first "=" separates the two, so "a=b=c" packs the file "b=c" as the entry "a".
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "%s: expected NAME=FILE, got %s\n", argv[0], argv[i]);
            return 2;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], arg.substr(eq + 1).c_str());
            return 1;
        }
        entries.push_back({arg.substr(0, eq), std::string(std::istreambuf_iterator<char>(in), {}), true});
    }
    const std::vector<uint8_t> zip = zipwrite::ZipWriter::write(entries);
    // The archive is written beside its target and then renamed, so a failed write does not damage
    // an existing archive.
    const std::string tmp = std::string(argv[1]) + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    // Closing flushes the data, so the test below also sees errors from the last write.
    out.close();
    if (!out || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
