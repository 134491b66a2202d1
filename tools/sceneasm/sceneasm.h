// The scene assembler and disassembler: a scene file's image (header, scene count, each
// scene's code words, the shared table), its text form (README.md) and its bytes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sceneasm {

struct SceneImage {
    uint8_t header[4] = {'W', 'S', 'C', '1'};
    int sceneCount = 1760;  // the scene numbers that the game's rules use
    std::map<int, std::vector<uint16_t>> scenes;  // by scene number; absent scenes hold no words
    // Word n - 1 for scene n, then the eligibility code. Missing words read as "never".
    std::vector<uint16_t> table;
    // Scenes marked .pure_choice: their answers need not change the game (the sample's scene
    // check reads it; the file does not keep it).
    std::set<int> pureChoices;
};

// The file's bytes. Fails (with a text) when the scene count or the table do not fit the
// format (the table must start within the first 32767 bytes).
bool WriteSceneFile(const SceneImage& image, std::vector<uint8_t>& out, std::string& error);
// Reads a file's bytes, with the game's own checks.
bool ReadSceneFile(const uint8_t* data, size_t size, SceneImage& image, std::string& error);

// Text to image; an error names the line ("line 12: unknown label 'x'").
bool Assemble(const std::string& source, SceneImage& image, std::string& error);
// Image to text that assembles to the same image.
std::string Disassemble(const SceneImage& image);

}  // namespace sceneasm
