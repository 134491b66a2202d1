/*
 * Parses and checks the scene file through CSceneFileBytes, so the same code serves an open file
 * and a memory copy. ReadSceneFileIndex goes from header to offset table, shared table and scenes,
 * each step relying on bounds proved by the one before, and ends with the optional checksum.
 * ReadSceneWords and SceneWordCount then use the offsets in that index, so it must come from the
 * same file.
 */
#include "game/scene/file/scene_file_format.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "game/scene/words/world_kinds.h"

namespace wymr {

namespace {

bool ReadU16(CSceneFileBytes& file, uint32_t offset, uint16_t& out) {
    uint8_t b[2];
    if (!file.ReadAt(offset, b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(CSceneFileBytes& file, uint32_t offset, uint32_t& out) {
    uint8_t b[4];
    if (!file.ReadAt(offset, b, 4)) return false;
    // The top byte is widened first: shifted by 24 as an int, a value of 0x80 or more would reach
    // the sign bit.
    out = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool ReadWords(CSceneFileBytes& file, uint32_t offset, uint16_t* out, uint32_t n) {
    // No words means no read, so out may be the null data pointer of an empty vector; only the
    // offset is checked.
    if (n == 0) return offset <= file.Size();
    if (!file.ReadAt(offset, out, 2 * n)) return false;
    // The file's words are little-endian, as the host's may already be.
    if constexpr (std::endian::native == std::endian::little) return true;
    for (uint32_t i = 0; i < n; ++i) {
        // On a big-endian host the words are swapped in place: b points at the word being
        // rewritten, and both bytes are read before the store.
        auto* b = reinterpret_cast<uint8_t*>(out + i);
        out[i] = static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    return true;
}

// Returns false in every case, so a check can fail in one statement. Both values are passed as
// long, so formats must use %ld; text beyond 159 characters is cut.
bool Fail(std::string& error, const char* format, long a = 0, long b = 0) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b);
    error = text;
    return false;
}

// What follows the table and the last scene: nothing, or the file's check, whose CRC must
// match the bytes before it.
bool CheckEnd(CSceneFileBytes& file, uint32_t size, uint32_t contentEnd, std::string& error) {
    if (contentEnd >= size) return true;
    // This can't wrap: contentEnd includes the 8 header bytes and is below size here.
    const uint32_t end = size - kSceneFileCheckBytes;
    uint8_t check[kSceneFileCheckBytes];
    if (size - contentEnd != kSceneFileCheckBytes || !file.ReadAt(end, check, sizeof(check)) ||
        std::memcmp(check, kSceneFileCheckMark, 4) != 0)
        return Fail(error, "%ld bytes after the last scene are not the file's check", size - contentEnd);
    const uint32_t stored = check[4] | check[5] << 8 | check[6] << 16 | static_cast<uint32_t>(check[7]) << 24;
    uint32_t crc = 0;
    uint8_t block[4096];
    // The checksum runs over everything before the 8 check bytes, in blocks of up to 4096 bytes,
    // each going on from the last one's crc.
    for (uint32_t at = 0; at < end;) {
        const uint32_t n = end - at < sizeof(block) ? end - at : static_cast<uint32_t>(sizeof(block));
        if (!file.ReadAt(at, block, n)) return Fail(error, "scene file cannot be read at byte %ld", at);
        crc = SceneFileChecksum(block, n, crc);
        at += n;
    }
    if (crc != stored)
        return Fail(error, "the check at the file's end does not match its %ld bytes: the file was changed or damaged",
                    end);
    return true;
}

}  // namespace

uint32_t SceneFileChecksum(const uint8_t* data, size_t size, uint32_t crc) {
    // zlib counts in uInt: a larger block goes in parts.
    while (size > 0) {
        const uInt n = size > (1u << 30) ? uInt(1u << 30) : uInt(size);
        crc = static_cast<uint32_t>(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

// Larger sizes are capped to fit the 32-bit interface.
uint32_t CSceneFileMemory::Size() { return size_ > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size_); }

bool CSceneFileMemory::ReadAt(uint32_t offset, void* out, uint32_t n) {
    // Compared by subtraction because offset + n could wrap in 32 bits; the first test keeps size_
    // - offset from going below zero.
    if (offset > size_ || n > size_ - offset) return false;
    std::memcpy(out, data_ + offset, n);
    return true;
}

bool ReadSceneFileIndex(CSceneFileBytes& file, SceneFileIndex& index, std::string& error) {
    index = SceneFileIndex();
    const uint32_t size = file.Size();
    uint16_t count = 0, tableOffset = 0, tableWords = 0;
    if (!file.ReadAt(0, index.header, 4) || !ReadU16(file, 4, count) || !ReadU16(file, 6, tableOffset))
        return Fail(error, "scene file too short for its header (%ld bytes)", size);
    index.sceneCount = static_cast<int16_t>(count);
    index.tableOffset = static_cast<int16_t>(tableOffset);
    // A stored count of 0x8000 or more turns negative and stops here, so below this line count is
    // at most 32767. Three scenes, for example, put offsetsEnd at 8 + 12 = 20.
    if (index.sceneCount < 0) return Fail(error, "negative scene count %ld", index.sceneCount);
    const uint32_t offsetsEnd = kSceneFileHeaderBytes + 4u * count;
    if (offsetsEnd > size)
        return Fail(error, "scene count %ld needs an offset table beyond the file's end (%ld bytes)", count, size);
    // An offset above 32767 is negative as int16_t and fails the first test too.
    if (index.tableOffset < kSceneFileHeaderBytes || !ReadU16(file, tableOffset, tableWords))
        return Fail(error, "shared table offset %ld lies outside the file", index.tableOffset);
    index.table.resize(tableWords);
    if (!ReadWords(file, tableOffset + 2u, index.table.data(), tableWords))
        return Fail(error, "shared table of %ld words runs past the file's end", tableWords);
    if (tableWords < count)
        return Fail(error, "shared table holds %ld words for %ld scenes", tableWords, count);
    for (int n = 0; n < count; ++n) {
        // Only the first count words belong to scenes. A word below 0xFFF0 is an index and must be
        // less than tableWords; the markers from there up point nowhere.
        uint16_t word = index.table[n];
        if (word < kSceneMarkerFirst && word >= tableWords)
            return Fail(error, "scene %ld: eligibility code index %ld lies outside the shared table", n + 1, word);
    }
    // Where the table and the scenes end: only the file's check may follow.
    uint64_t contentEnd = std::max<uint64_t>(offsetsEnd, tableOffset + 2u + 2u * uint64_t{tableWords});
    index.sceneOffsets.resize(count);
    for (int n = 1; n <= count; ++n) {
        uint32_t offset = 0;
        uint16_t words = 0;
        // Scene 1's offset is at byte 8. All these slots lie before offsetsEnd, already compared
        // with the size.
        ReadU32(file, 4u + 4u * n, offset);
        if (!ReadU16(file, offset, words))
            return Fail(error, "scene %ld: offset %ld lies outside the file", n, static_cast<long>(offset));
        // Only the words that will be loaded must fit: of 20000 words, 17379 are required. The
        // subtraction below can't wrap, since ReadU16 has just read the two bytes at offset.
        uint32_t used = words > kSceneCodeWords ? kSceneCodeWords : words;
        if (2u * used > size - offset - 2u)
            return Fail(error, "scene %ld: %ld code words run past the file's end", n, words);
        index.sceneOffsets[n - 1] = offset;
        // Scenes may lie in any order, so the furthest end wins. It uses the uncut word count,
        // capped at the file's size, so the tail of a cut scene isn't taken for the check.
        contentEnd = std::max(contentEnd, std::min<uint64_t>(size, offset + 2u + 2u * uint64_t{words}));
    }
    if (!CheckEnd(file, size, static_cast<uint32_t>(contentEnd), error)) return false;
    error.clear();
    return true;
}

// code must have room for capacity words. A failed read returns -1 before the clearing, so the
// buffer's contents can't be relied on then.
int ReadSceneWords(CSceneFileBytes& file, const SceneFileIndex& index, int n, uint16_t* code, int capacity) {
    if (n < 1 || n > static_cast<int>(index.sceneOffsets.size())) return -1;
    uint32_t offset = index.sceneOffsets[n - 1];
    uint16_t words = 0;
    if (!ReadU16(file, offset, words)) return -1;
    int used = words < capacity ? words : capacity;
    if (!ReadWords(file, offset + 2u, code, static_cast<uint32_t>(used))) return -1;
    // Nothing of the previous scene stays behind its end.
    if (used < capacity) std::memset(code + used, 0, sizeof *code * static_cast<size_t>(capacity - used));
    return used;
}

int SceneWordCount(CSceneFileBytes& file, const SceneFileIndex& index, int n) {
    uint16_t words = 0;
    if (n < 1 || n > static_cast<int>(index.sceneOffsets.size()) || !ReadU16(file, index.sceneOffsets[n - 1], words))
        return -1;
    return words;
}

int SceneKindOfMarker(uint16_t word) {
    // The cases come from scene_kinds.def, whose SCENE_KIND rows expand to nothing here. Words not
    // listed there fall to the default: from 0xFFF6 up they are other markers, below that ordinary
    // scenes, which includes eligibility code indices.
    switch (word) {
#define SCENE_KIND(number, name)
#define SCENE_MARKER(marker, number) case marker: return number;
#include "game/scene/words/scene_kinds.def"
#undef SCENE_MARKER
#undef SCENE_KIND
    case kSceneMarkerNever:
    case kSceneMarkerAlways: return kSceneKindOrdinary;
    default: return word >= 0xFFF6 ? kSceneKindOtherMarker : kSceneKindOrdinary;
    }
}

}  // namespace wymr
