// The layout of the scene file (all numbers little-endian):
//   0       4 bytes   header, not interpreted
//   4       i16       scene count N
//   6       i16       byte offset T of the shared table (so it lies in the first 32767 bytes)
//   8       u32 x N   byte offset of scene n at 4 + 4n (n = 1..N)
//   T       u16       shared-table word count M, then M u16 words: word n - 1 is scene n's
//                     marker (0xFFF0 and above) or the table index of its eligibility code
//   scene   u16       word count W, then W u16 code words
//   end     8 bytes   optional check: "WSCK", then the CRC-32 of every byte before it (u32)
// The index is checked against the file's size before anything else uses it; after the table
// and the last scene only the check may follow, and a changed byte inside a scene is seen by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wymr {

constexpr int kSceneCodeWords = 17379;  // the code buffer of a scene; longer scenes are cut
constexpr int kSceneIdLast = 1760;      // scene numbers that the rules use: 1..1760
constexpr int kSceneFileHeaderBytes = 8;
constexpr int kSceneFileCheckBytes = 8;
constexpr uint8_t kSceneFileCheckMark[4] = {'W', 'S', 'C', 'K'};

enum : uint16_t {
    kSceneMarkerFirst = 0xFFF0,
    kSceneMarkerAtOnce = 0xFFF5,  // kind 0; a pending entry may carry the word itself as its kind
    kSceneMarkerNever = 0xFFFE,   // kind 1, never eligible
    kSceneMarkerAlways = 0xFFFF,  // kind 1, always eligible
};

// Random access to the bytes of a scene file.
class CSceneFileBytes {
public:
    virtual ~CSceneFileBytes() = default;
    virtual uint32_t Size() = 0;
    // Reads n bytes at offset; false when they are not all there.
    virtual bool ReadAt(uint32_t offset, void* out, uint32_t n) = 0;
};

// A scene file held in memory.
class CSceneFileMemory : public CSceneFileBytes {
public:
    CSceneFileMemory(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Size() override;
    bool ReadAt(uint32_t offset, void* out, uint32_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
};

struct SceneFileIndex {
    uint8_t header[4] = {};
    int16_t sceneCount = 0;
    int16_t tableOffset = 0;
    std::vector<uint32_t> sceneOffsets;  // [n - 1] for scene n
    std::vector<uint16_t> table;
};

// zlib's CRC-32 of size bytes, going on from crc (0 to begin).
uint32_t SceneFileChecksum(const uint8_t* data, size_t size, uint32_t crc = 0);

// Reads and checks the index: counts, the table and every scene's offset and word count
// against the file's size, every code index of the table against the table, and what follows
// the last scene: nothing, or the file's check, which must match. On failure returns false with a text that says what is wrong.
bool ReadSceneFileIndex(CSceneFileBytes& file, SceneFileIndex& index, std::string& error);

// Reads scene n's words (at most kSceneCodeWords) into code and clears the rest of the
// buffer; returns the number read, or -1 when n has no scene in the index.
int ReadSceneWords(CSceneFileBytes& file, const SceneFileIndex& index, int n,
                   uint16_t* code, int capacity = kSceneCodeWords);
// Scene n's word count as the file gives it (before any cut), or -1 when n has no scene in the
// index: for readers that size their buffer to the scene.
int SceneWordCount(CSceneFileBytes& file, const SceneFileIndex& index, int n);

// Kind of a scene by its table word (the code index of an eligibility program gives 1).
int SceneKindOfMarker(uint16_t word);

}  // namespace wymr
