// The stand-in shader compiler of the tests: copies its source to its output, as a real tool
// would write a binary. Arguments that start with '-' are options and are skipped, so that an
// option never becomes a file name; the output must be an absolute path, so that nothing lands
// in the working directory. Fails when the source or the output is missing.
#include <cstdio>

int main(int argc, char** argv) {
    const char* files[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc && count < 2; ++i)
        if (argv[i][0] != '-') files[count++] = argv[i];
    if (count < 2) return 2;
    if (files[1][0] != '/') return 6;
    std::FILE* in = std::fopen(files[0], "rb");
    if (!in) return 3;
    std::FILE* out = std::fopen(files[1], "wb");
    if (!out) {
        std::fclose(in);
        return 4;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 5;
}
