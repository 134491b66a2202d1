// lore_pages SOURCES OUTPUT: every STEM.txt of the folder SOURCES becomes the reader pages of
// STEM in the folder OUTPUT (README.md).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "tools/lorepages/lore_pages.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lore_pages SOURCES OUTPUT\n";
        return 2;
    }
    std::error_code e;
    // The error_code form does not throw; a folder that could not be made shows up as a failed
    // page write below.
    fs::create_directories(argv[2], e);
    int written = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string source(std::istreambuf_iterator<char>(in), {});
        // Each source gets its own map and is written out before the next is read, so a bad source
        // ends the run with the pages of earlier ones already on disk.
        std::map<std::string, std::string> pages;
        std::string error;
        if (!lorepages::WritePages(entry.path().stem().string(), source, pages, error)) {
            std::cerr << "lore_pages: " << error << "\n";
            return 1;
        }
        for (const auto& [name, html] : pages) {
            std::ofstream out(fs::path(argv[2]) / name, std::ios::binary);
            out << html;
            // Tested after the write, so it catches a failed open too.
            if (!out) {
                std::cerr << "lore_pages: cannot write " << (fs::path(argv[2]) / name).string() << "\n";
                return 1;
            }
            ++written;
        }
    }
    // A folder without .txt files counts as an error, so a mistyped path does not pass for
    // success.
    if (written == 0) {
        std::cerr << "lore_pages: no page sources in " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
