/*
 * Holds the one open scene file and its run-long state in g_scenes. LoadSceneFile checks the index
 * before storing anything there; afterwards ReadSceneCode reads single scenes through the open
 * handle, while table words, kinds, status and play counts come from memory. Closing or loading
 * again replaces the state, so pointers obtained from the accessors must be fetched anew.
 */
#include "game/scene/file/scene_file.h"

#include <vector>

#include "engine/core/crt/crt.h"

namespace wymr {

namespace {

// The candidates of the Sacred Time scene, up to the terminating 0.
constexpr int16_t kSacredTimeList[] = {
    191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208,
    209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 223, 224, 225, 226, 227, 228,
    229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 1685,
    1683, 1686, 1687, 0,
};

class CrtFileBytes : public CSceneFileBytes {
public:
    // Borrows the handle and never closes it: the load's failure path or CloseSceneFile does that.
    explicit CrtFileBytes(zu::FILE* f) : file_(f) {}
    uint32_t Size() override {
        // Origin 2 is the file's end. A failed seek gives size 0, which the index check refuses as
        // too short.
        if (zu::fseek(file_, 0, 2) != 0) return 0;
        long size = zu::ftell(file_);
        return size < 0 ? 0 : static_cast<uint32_t>(size);
    }
    bool ReadAt(uint32_t offset, void* out, uint32_t n) override {
        if (zu::fseek(file_, static_cast<long>(offset), 0) != 0) return false;
        return zu::fread(out, 1, n, file_) == n;
    }

private:
    zu::FILE* file_;
};

struct SceneFileState {
    zu::FILE* file = nullptr;
    SceneFileIndex index;
    std::vector<int16_t> status, playCounts;
    std::vector<uint8_t> sacredTimeUsed;
    std::string error;
};

SceneFileState g_scenes;

}  // namespace

bool LoadSceneFile(const char* path) {
    // The old file goes first, so a failed load leaves no scene file loaded.
    CloseSceneFile();
    zu::FILE* f = zu::fopen(path, "r");
    if (!f) {
        g_scenes.error = std::string("cannot open the scene file ") + path;
        zu::printf("%s\n", g_scenes.error.c_str());
        return false;
    }
    CrtFileBytes file(f);
    SceneFileIndex index;
    std::string error;
    // The index is checked on the whole file read at once: its checks read the offset table
    // and each scene's length in turn, which from the file would seek to and fro for each
    // scene, and each seek reads the file's block again. Without room for the copy, the file.
    const uint32_t size = file.Size();
    // At least one byte is asked for, since malloc(0) may return null and look like a lack of
    // room.
    auto* whole = static_cast<uint8_t*>(zu::malloc(size ? size : 1));
    bool read = false;
    if (whole && file.ReadAt(0, whole, size)) {
        CSceneFileMemory bytes(whole, size);
        read = ReadSceneFileIndex(bytes, index, error);
    } else {
        read = ReadSceneFileIndex(file, index, error);
    }
    // The index holds its own copies of the table and offsets, so the buffer can go now. After the
    // fallback the pointer may be null, which free accepts.
    zu::free(whole);
    if (!read) {
        zu::fclose(f);
        g_scenes.error = std::string(path) + ": " + error;
        zu::printf("%s\n", g_scenes.error.c_str());
        return false;
    }
    // From here g_scenes owns the handle, which stays open for ReadSceneCode.
    g_scenes.file = f;
    g_scenes.index = std::move(index);
    g_scenes.status.assign(g_scenes.index.sceneCount + 1, 0);
    g_scenes.playCounts.assign(g_scenes.index.sceneCount + 1, 0);
    g_scenes.sacredTimeUsed.assign(SacredTimeListLength(), 0);
    g_scenes.error.clear();
    return true;
}

void CloseSceneFile() {
    if (g_scenes.file) zu::fclose(g_scenes.file);
    // The error text outlives the reset, so the reason for a failure can still be read after
    // closing; only a successful load clears it.
    std::string error = g_scenes.error;
    g_scenes = SceneFileState();
    g_scenes.error = error;
}

const std::string& SceneFileError() { return g_scenes.error; }
bool SceneFileLoaded() { return g_scenes.file != nullptr; }
int SceneCount() { return g_scenes.index.sceneCount; }

int ReadSceneCode(int n, uint16_t* code) {
    if (!g_scenes.file) return -1;
    CrtFileBytes bytes(g_scenes.file);
    return ReadSceneWords(bytes, g_scenes.index, n, code);
}

uint16_t SceneTableWord(int32_t id) {
    if (id < 1 || id > SceneCount()) return kSceneMarkerNever;
    return g_scenes.index.table[id - 1];
}

int SceneKindOf(int32_t id) {
    // Only the low 16 bits are tested, as a signed number: a marker word such as 0xFFF5 becomes
    // -11 and is returned as its own kind, without a table lookup.
    auto low = static_cast<int16_t>(id & 0xFFFF);
    if (low < 0) return low;
    // Scenes 2 and 3 have fixed kinds whatever their table words say.
    if (id == 2) return kSceneKindBattleResult2;
    if (id == 3) return kSceneKindBattleResult3;
    if (id < 1 || id > kSceneIdLast) return kSceneKindOrdinary;
    return SceneKindOfMarker(SceneTableWord(id));
}

const uint16_t* SceneSharedTable() { return g_scenes.index.table.data(); }
int SceneSharedTableWords() { return static_cast<int>(g_scenes.index.table.size()); }
int16_t* SceneStatus() { return g_scenes.file ? g_scenes.status.data() : nullptr; }
int16_t* ScenePlayCounts() { return g_scenes.file ? g_scenes.playCounts.data() : nullptr; }

int SacredTimeListLength() {
    int n = 0;
    while (kSacredTimeList[n] != 0) ++n;
    return n;
}

// 0 stands for no entry; it can't be a candidate because it ends the list.
int SacredTimeListEntry(int k) { return k >= 0 && k < SacredTimeListLength() ? kSacredTimeList[k] : 0; }
uint8_t* SacredTimeUsed() { return g_scenes.file ? g_scenes.sacredTimeUsed.data() : nullptr; }

}  // namespace wymr
