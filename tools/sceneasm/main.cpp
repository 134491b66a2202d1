// sceneasm: assembles scene text into a scene file, or disassembles a scene file.
//   sceneasm asm SOURCE.txt OUTPUT.dat
//   sceneasm disasm INPUT.dat [OUTPUT.txt]     (standard output when no output is given)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/sceneasm/sceneasm.h"

namespace {

// Binary mode keeps the bytes as they are; a scene file would be damaged by line-end conversion.
bool ReadAll(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A path that cannot be opened leaves the stream failed, and the write then does nothing, so the
// one test at the end reports that case too.
bool WriteAll(const char* path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Exit status 2 marks a wrong command line, apart from the 1 used for files that cannot be read,
// converted or written.
int Usage() {
    std::cerr << "usage: sceneasm asm SOURCE.txt OUTPUT.dat\n"
                 "       sceneasm disasm INPUT.dat [OUTPUT.txt]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    std::string input, error;
    // The input is read before the mode is looked at, so an unknown mode with an unreadable file
    // reports the file, not the usage.
    if (!ReadAll(argv[2], input)) {
        std::cerr << "sceneasm: cannot read " << argv[2] << "\n";
        return 1;
    }
    sceneasm::SceneImage image;
    if (mode == "asm" && argc == 4) {
        std::vector<uint8_t> bytes;
        // WriteSceneFile runs only if Assemble succeeded, so `error` holds the message of the step
        // that failed. The output file is not opened until both are done, which leaves an existing
        // one untouched when the source has an error.
        if (!sceneasm::Assemble(input, image, error) || !sceneasm::WriteSceneFile(image, bytes, error)) {
            std::cerr << argv[2] << ": " << error << "\n";
            return 1;
        }
        if (!WriteAll(argv[3], bytes.data(), bytes.size())) {
            std::cerr << "sceneasm: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    if (mode == "disasm" && (argc == 3 || argc == 4)) {
        if (!sceneasm::ReadSceneFile(reinterpret_cast<const uint8_t*>(input.data()), input.size(), image, error)) {
            std::cerr << argv[2] << ": " << error << "\n";
            return 1;
        }
        std::string text = sceneasm::Disassemble(image);
        if (argc == 3) {
            std::cout << text;
            return 0;
        }
        if (!WriteAll(argv[3], text.data(), text.size())) {
            std::cerr << "sceneasm: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    // Reached by an unknown mode or a wrong argument count for a known one, such as asm without an
    // output.
    return Usage();
}
