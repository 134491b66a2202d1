// scenecheck SCENES.txt RULES.txt FOLDER [LIST.txt] [OPTIONS]: every scene that the code
// under FOLDER and the scene source can queue must be in the scene source, every answer of a
// scene changes the game and every family of operations is used; the options add the
// readers' pages and the texts' characters (README.md).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/sceneasm/sceneasm.h"
#include "tools/scenecheck/sample_rules.h"
#include "tools/scenecheck/scenecheck.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so the checks on its
// content have to report it. Binary mode keeps the bytes as they are on disk, which the UTF-8
// check relies on.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Usage() {
    std::cerr << "usage: scenecheck SCENES.txt RULES.txt FOLDER [LIST.txt] [--reader-pages LIST.def DATA]"
                 " [--fonts FONTS.txt...] [--texts FILE-OR-FOLDER...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional, fonts, texts;
    std::string pageList, dataFolder;
    // Where the next plain word goes. It never returns to positional once an option has moved it,
    // so the positional arguments must come before the options.
    std::vector<std::string>* into = &positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reader-pages") {
            // Both values must follow: with argc 7 and the option at 5, 5 + 2 reaches argc and the
            // call is refused.
            if (i + 2 >= argc) return Usage();
            pageList = argv[++i];
            dataFolder = argv[++i];
            // The option takes exactly two words; with no list to go to, a third plain word ends
            // in the usage text.
            into = nullptr;
        } else if (a == "--fonts") {
            into = &fonts;
        } else if (a == "--texts") {
            into = &texts;
        } else if (into) {
            into->push_back(a);
        } else {
            return Usage();
        }
    }
    if (positional.size() != 3 && positional.size() != 4) return Usage();
    const std::string& scenes = positional[0];
    const std::string source = Read(scenes);
    const scenecheck::Coverage c = scenecheck::Check(positional[2], Read(positional[1]), scenes, source);
    // Written before any fault is counted, so the list is there for looking things up even when
    // the run fails.
    if (positional.size() == 4) {
        std::ofstream list(positional[3]);
        list << "# Every scene that can be queued, and where (written by scenecheck).\n";
        for (const auto& [n, origins] : c.queued) {
            list << n << (c.defined.count(n) ? "" : " MISSING");
            for (const std::string& o : origins) list << " " << o;
            list << "\n";
        }
    }
    // Faults are counted instead of ending the run, so one run shows them all. The exit code is 0
    // for none, 1 for some and 2 for a wrong command line.
    int faults = 0;
    auto fail = [&faults](const std::string& text) {
        std::cerr << "scenecheck: " << text << "\n";
        ++faults;
    };
    for (const std::string& e : c.errors) fail(e);
    for (const std::string& u : c.unresolved) fail(u + ": the scene is computed; give its numbers by a rule");
    for (int n : c.Missing()) {
        std::string where;
        for (const std::string& o : c.queued.at(n)) where += (where.empty() ? "" : ", ") + o;
        fail("scene " + std::to_string(n) + " can be queued (" + where + ") but " + scenes + " has no such scene");
    }
    sceneasm::SceneImage image;
    std::string error;
    // Check has assembled the same source and put a failure into c.errors, so a failure here just
    // skips the rules that need an image.
    if (sceneasm::Assemble(source, image, error)) {
        for (const std::string& a : scenecheck::UnchangingAnswers(image)) fail(scenes + ": " + a);
        for (const std::string& f : scenecheck::UnusedFamilies(image))
            fail(scenes + ": no scene uses the operations of the family " + f);
    }
    if (!pageList.empty())
        for (const std::string& m : scenecheck::MissingReaderPages(Read(pageList), dataFolder))
            fail("the readers open " + m + " under " + dataFolder + ", which is missing");
    if (!texts.empty()) {
        std::vector<std::string> lists;
        for (const std::string& f : fonts) lists.push_back(Read(f));
        const std::set<uint32_t> drawable = scenecheck::DrawableCharacters(lists);
        // An empty set also comes from giving no fonts, or fonts with no character in common.
        if (drawable.empty()) fail("the font lists give no characters");
        std::vector<std::string> files;
        for (const std::string& t : texts) {
            // With an error code, a path that cannot be examined counts as neither folder nor file
            // and ends as a fault, not an exception.
            std::error_code e;
            if (fs::is_directory(t, e)) {
                // Takes the files directly in the folder; subfolders are not entered.
                for (const auto& entry : fs::directory_iterator(t))
                    if (entry.is_regular_file()) files.push_back(entry.path().string());
            } else if (fs::is_regular_file(t, e)) {
                files.push_back(t);
            } else {
                fail("no text " + t);
            }
        }
        // Directory iteration has no fixed order; sorting keeps the messages in the same order
        // from run to run.
        std::sort(files.begin(), files.end());
        for (const std::string& f : files)
            for (const std::string& u : scenecheck::UndrawableText(f, Read(f), drawable)) fail(u);
    }
    return faults == 0 ? 0 : 1;
}
