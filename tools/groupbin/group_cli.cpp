// The command lines that the group-writing tools share: PROGRAM SOURCE.txt OUTPUT.bin, and
// PROGRAM OUTPUT.bin KIND:SOURCE.txt... for a group joined from parts of several writers.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/groupbin/group_writer.h"

namespace groupbin {

namespace {

// An empty file opens normally, so it reads as empty text and passes; whether empty text is
// acceptable is left to the build function.
bool ReadSource(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// Errors name the source they come from.
int WriteOutput(const Group& group, const char* source, const char* path) {
    std::string error;
    // WriteGroup answers no bytes when it fails. A group that was written has at least its version
    // header, so empty can stand for failure.
    Bytes bytes = WriteGroup(group, &error);
    if (bytes.empty()) {
        std::cerr << source << ": " << error << "\n";
        return 1;
    }
    // Opening truncates the target, so this comes after the bytes are complete; a group that fails
    // to build leaves an earlier output as it was.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state and write then does nothing, so this one
    // test covers both.
    if (!out) {
        std::cerr << path << ": cannot be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

// Exit codes: 2 for a wrong command line, 1 when reading, building or writing fails, 0 on success.
int RunWriterProgram(int argc, char** argv, const char* program, GroupBuilder build) {
    if (argc != 3) {
        std::cerr << "usage: " << program << " SOURCE.txt OUTPUT.bin\n";
        return 2;
    }
    std::string text, error;
    if (!ReadSource(argv[1], &text)) return 1;
    Group group;
    if (!build(text, &group, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    return WriteOutput(group, argv[1], argv[2]);
}

// Builds each part by itself and merges it in command line order, which sets the order of lists
// and children in the output. Nothing is written until all parts have merged.
int RunJoinProgram(int argc, char** argv, const char* program, const std::vector<GroupPartKind>& kinds) {
    if (argc < 3) {
        std::cerr << "usage: " << program << " OUTPUT.bin KIND:SOURCE.txt...\n";
        return 2;
    }
    Group group;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        const GroupPartKind* kind = nullptr;
        for (const GroupPartKind& k : kinds)
            if (colon != std::string::npos && arg.compare(0, colon, k.name) == 0 && k.name.size() == colon) kind = &k;
        if (!kind) {
            std::cerr << arg << ": a part is KIND:SOURCE with KIND one of";
            for (const GroupPartKind& k : kinds) std::cerr << " " << k.name;
            std::cerr << "\n";
            return 2;
        }
        // The first colon ends the kind, so later ones stay in the path: "model:C:\a.txt" would
        // give "C:\a.txt".
        const std::string path = arg.substr(colon + 1);
        std::string text, error;
        if (!ReadSource(path.c_str(), &text)) return 1;
        Group part;
        // The merge runs only after a successful build, so error holds the text of whichever step
        // failed.
        if (!kind->build(text, &part, &error) || !MergeGroup(&group, part, &error)) {
            std::cerr << path << ": " << error << "\n";
            return 1;
        }
    }
    // Errors found at this stage belong to the joined group, so they are reported under the first
    // part's argument.
    return WriteOutput(group, argv[2], argv[1]);
}

}  // namespace groupbin
