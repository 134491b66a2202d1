// scenecheck SCENES.txt RULES.txt FOLDER [LIST.txt]: every scene that the code under FOLDER
// and the scene source can queue must be in the scene source (README.md).
#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/scenecheck/scenecheck.h"

namespace {
std::string Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: scenecheck SCENES.txt RULES.txt FOLDER [LIST.txt]\n";
        return 2;
    }
    const scenecheck::Coverage c = scenecheck::Check(argv[3], Read(argv[2]), argv[1], Read(argv[1]));
    if (argc == 5) {
        std::ofstream list(argv[4]);
        list << "# Every scene that can be queued, and where (written by scenecheck).\n";
        for (const auto& [n, origins] : c.queued) {
            list << n << (c.defined.count(n) ? "" : " MISSING");
            for (const std::string& o : origins) list << " " << o;
            list << "\n";
        }
    }
    for (const std::string& e : c.errors) std::cerr << "scenecheck: " << e << "\n";
    for (const std::string& u : c.unresolved)
        std::cerr << "scenecheck: " << u << ": the scene is computed; give its numbers by a rule\n";
    const std::vector<int> missing = c.Missing();
    for (int n : missing) {
        std::cerr << "scenecheck: scene " << n << " can be queued (";
        const char* sep = "";
        for (const std::string& o : c.queued.at(n)) std::cerr << sep << o, sep = ", ";
        std::cerr << ") but " << argv[1] << " has no such scene\n";
    }
    return c.errors.empty() && c.unresolved.empty() && missing.empty() ? 0 : 1;
}
