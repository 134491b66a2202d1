// The stand-in shader compiler of the tests: copies its first argument to its second, as a
// real tool would write a binary, and fails when either is missing.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 3;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 4;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 5;
}
