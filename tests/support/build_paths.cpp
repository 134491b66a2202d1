/*
 * Climbs from the running executable to the nearest folder that holds CMakeCache.txt, then reads
 * the source folder from that cache. The search runs once, on the first call, and all four public
 * functions share its result; if either folder can't be found, the program aborts with a message.
 */
#include "tests/support/build_paths.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace k7q_test {
namespace {

namespace fs = std::filesystem;

struct Folders {
    std::string build;
    std::string source;
};

const Folders& Found() {
    static const Folders folders = [] {
        Folders f;
        std::error_code error;
        fs::path dir = fs::read_symlink("/proc/self/exe", error).parent_path();
        for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (fs::exists(dir / "CMakeCache.txt", error)) break;
        }
        // A failed read of the link leaves dir empty and ends here too. The root folder itself is
        // not searched.
        if (dir.empty() || dir == dir.root_path()) {
            std::fprintf(stderr, "no CMakeCache.txt above this program: not run from a build folder\n");
            std::abort();
        }
        f.build = dir.string();
        std::ifstream cache(dir / "CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);) {
            if (line.compare(0, key.size(), key) == 0) f.source = line.substr(key.size());
        }
        if (f.source.empty()) {
            std::fprintf(stderr, "%s/CMakeCache.txt names no source folder\n", f.build.c_str());
            std::abort();
        }
        return f;
    }();
    return folders;
}

const char* Kept(std::string path) {
    static std::mutex lock;
    // A deque doesn't move its elements when it grows at the end, so pointers returned earlier
    // stay valid; a vector would move short strings along with their characters.
    static std::deque<std::string> kept;
    std::lock_guard<std::mutex> hold(lock);
    for (const std::string& k : kept) {
        if (k == path) return k.c_str();
    }
    return kept.emplace_back(std::move(path)).c_str();
}

}  // namespace

const char* BuildDir() { return Found().build.c_str(); }
const char* SourceDir() { return Found().source.c_str(); }
const char* BuildPath(const char* relative) { return Kept(Found().build + "/" + relative); }
const char* SourcePath(const char* relative) { return Kept(Found().source + "/" + relative); }

}  // namespace k7q_test
