// A golden record of text lines beside a test: written first, or anew after a wanted change,
// with K7Q_WRITE_GOLDEN=1; otherwise read back for the test to compare with what it got.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace k7q_test {

// The recorded lines of the file at path (below the source tree), after writing them when asked.
inline std::vector<std::string> GoldenLines(const std::string& path, const std::vector<std::string>& got) {
    const std::string file = std::string(K7Q_TEST_SOURCE_DIR) + "/" + path;
    if (const char* write = std::getenv("K7Q_WRITE_GOLDEN"); write && std::string(write) == "1") {
        std::ofstream out(file);
        for (const std::string& line : got) out << line << "\n";
    }
    std::ifstream in(file);
    std::vector<std::string> want;
    for (std::string line; std::getline(in, line);) want.push_back(line);
    return want;
}

}  // namespace k7q_test
