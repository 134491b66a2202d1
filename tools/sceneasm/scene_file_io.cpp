/*
 * Converts a scene image to the bytes of a scene file and back. Writing lays out the header, one
 * 32-bit offset per scene, the shared table and the scene records, filling in the offsets as the
 * records are placed and ending with a checksum. Reading lets the game's index reader check the
 * bytes, then copies out the scenes that have words.
 */
#include <algorithm>
#include <utility>

#include "game/scene/file/scene_file_format.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace sceneasm {
namespace {

// Low byte first, as in Set32.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Overwrites bytes that must already exist; the vector does not grow.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool WriteSceneFile(const SceneImage& image, std::vector<uint8_t>& out, std::string& error) {
    const int n = image.sceneCount;
    const long tableOffset = kSceneFileHeaderBytes + 4L * n;
    // This limit also keeps the count and the table offset within the 16-bit fields written below.
    if (n < 0 || tableOffset > 0x7FFF) {
        error = "scene count " + std::to_string(n) + " leaves no room for the table in the first 32767 bytes";
        return false;
    }
    // The map is sorted, so checking its first and last keys covers the numbers between.
    if (!image.scenes.empty() && (image.scenes.begin()->first < 1 || image.scenes.rbegin()->first > n)) {
        error = "scene numbers must lie in 1.." + std::to_string(n);
        return false;
    }
    std::vector<uint16_t> table = image.table;
    // Only a short table is padded; words beyond the scene rows are the table's code and stay.
    if (table.size() < static_cast<size_t>(n)) table.resize(n, kSceneMarkerNever);
    if (table.size() > 0xFFFF) {
        error = "shared table longer than 65535 words";
        return false;
    }
    out.clear();
    out.insert(out.end(), image.header, image.header + 4);
    Put16(out, static_cast<uint16_t>(n));
    Put16(out, static_cast<uint16_t>(tableOffset));
    out.resize(tableOffset, 0);
    Put16(out, static_cast<uint16_t>(table.size()));
    for (uint16_t w : table) Put16(out, w);
    // Scenes without code share one empty record.
    const uint32_t empty = static_cast<uint32_t>(out.size());
    Put16(out, 0);
    // Offset slots start at byte 8, after the four header bytes, the count and the table offset:
    // scene 1 is at 8, scene 3 at 16. Each points at the empty record until a scene with words
    // replaces it.
    for (int s = 1; s <= n; ++s) Set32(out, 4 + 4 * s, empty);
    for (const auto& [number, words] : image.scenes) {
        if (words.empty()) continue;
        // The record's length field has 16 bits. By now `out` is partly filled, so its contents
        // count only when the function returns true.
        if (words.size() > 0xFFFF) {
            error = "scene " + std::to_string(number) + " is longer than 65535 words";
            return false;
        }
        Set32(out, 4 + 4 * number, static_cast<uint32_t>(out.size()));
        Put16(out, static_cast<uint16_t>(words.size()));
        for (uint16_t w : words) Put16(out, w);
    }
    // The check the game reads a changed byte by.
    const uint32_t crc = SceneFileChecksum(out.data(), out.size());
    out.insert(out.end(), kSceneFileCheckMark, kSceneFileCheckMark + 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return true;
}

bool ReadSceneFile(const uint8_t* data, size_t size, SceneImage& image, std::string& error) {
    CSceneFileMemory bytes(data, size);
    SceneFileIndex index;
    if (!ReadSceneFileIndex(bytes, index, error)) return false;
    // Reset only after the index was accepted; a refused file leaves the caller's image as it was.
    image = SceneImage();
    std::copy(index.header, index.header + 4, image.header);
    image.sceneCount = index.sceneCount;
    image.table = index.table;
    // Each scene is read into words sized to it (nothing behind them to clear), then copied
    // once into the image. A scene whose words run past the file's end is left out before
    // anything is made for it.
    std::vector<uint16_t> words;
    for (int s = 1; s <= index.sceneCount; ++s) {
        const int count = SceneWordCount(bytes, index, s);
        // The 2 is the record's length word: with 100 bytes and an offset of 90, 8 bytes remain,
        // enough for 4 words.
        if (count <= 0 || 2u * uint32_t(count) > size - index.sceneOffsets[size_t(s - 1)] - 2u) continue;
        if (words.size() < size_t(count)) words.resize(size_t(count));
        // `words` never shrinks and may hold a longer scene's tail, so the copy goes by `count`.
        if (ReadSceneWords(bytes, index, s, words.data(), count) > 0)
            image.scenes[s].assign(words.begin(), words.begin() + count);
    }
    return true;
}

}  // namespace sceneasm
