#include "game/clan/save/game_file.h"

#include <zlib.h>

#include <algorithm>

#include "engine/core/crt/crt.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/save/save_file.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

constexpr int32_t kMagic = SaveCode("Tirn");
constexpr int32_t kCheckMark = SaveCode("csum");
constexpr size_t kCheckBytes = 8;
constexpr char kExtension[] = ".wymr";

// The version of the file being read.
int16_t g_version = kGameFileVersion;

void SaveHeader() {
    SaveFileWriteInt(kMagic);
    SaveFileWriteInt(kGameFileVersion);
    SaveFileWriteInt(kGameFileBuild);
    for (int16_t v : {YearOmen, GameCalendar.previousForecast, GameCalendar.gameLength, ScriptGameDate,
                      GameCalendar.forecast})
        SaveFileWriteShort(v);
}

void LoadHeader() {
    if (SaveFileReadInt() != kMagic) throw SaveCode("cook");
    const uint32_t version = static_cast<uint32_t>(SaveFileReadInt());
    if (version > kGameFileVersion) throw SaveCode("vers");
    g_version = static_cast<int16_t>(version);
    SaveFileReadInt();  // the build that wrote it
    for (int16_t* v : {&YearOmen, &GameCalendar.previousForecast, &GameCalendar.gameLength, &ScriptGameDate,
                       &GameCalendar.forecast})
        *v = SaveFileReadShort();
}

void SaveTrailer() { SaveFileWriteInt(kMagic); }
void LoadTrailer() {
    if (SaveFileReadInt() != kMagic || !SaveFileAtEnd()) throw SaveCode("tail");
}

uint32_t Crc32Of(const std::string& bytes, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < n;) {
        const uInt step = uInt(std::min<size_t>(n - at, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), step);
        at += step;
    }
    return uint32_t(crc);
}

uint32_t Little32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

// The body's length when the bytes end in a check that holds, or carry none; 0 for a check
// that does not hold.
size_t CheckedBodyLength(const std::string& bytes) {
    const size_t n = bytes.size();
    if (n < kCheckBytes || Little32(bytes, n - kCheckBytes) != uint32_t(kCheckMark)) return n;
    const size_t body = n - kCheckBytes;
    return Little32(bytes, n - 4) == Crc32Of(bytes, body) ? body : 0;
}

constexpr GameFileSection kGameFileSections[] = {
    {"header", SaveHeader, LoadHeader},
    {"script variables", SaveScriptVars, LoadScriptVars},
    {"exploration", saveExploration, loadExploration},
    {"treasures", SaveTreasurePool, [] { LoadTreasurePool(g_version); }},
    {"persons", SavePersonPools, LoadPersonPools},
    {"clans", SaveAllClans, [] { LoadAllClans(g_version); }},
    {"tribes", SaveTribes, LoadTribes},
    {"scenes", SavePendingScenes, LoadPendingScenes},
    {"map", saveMapState, loadMapState},
    {"trailer", SaveTrailer, LoadTrailer},
};

// The save file bound to bytes for the scope, unbound however the scope ends (bytes written
// there get their size back at the unbinding).
struct MemoryBinding {
    explicit MemoryBinding(std::string* bytes) { SaveFileBindMemory(bytes); }
    ~MemoryBinding() { SaveFileBindMemory(nullptr); }
    MemoryBinding(const MemoryBinding&) = delete;
    MemoryBinding& operator=(const MemoryBinding&) = delete;
};

// Reads one section, or every section in order; 0 or the code that stopped it.
int32_t Decode(std::string bytes, const GameFileSection* first, const GameFileSection* end) {
    MemoryBinding binding(&bytes);
    try {
        for (const GameFileSection* s = first; s != end; ++s) s->load();
    } catch (int32_t c) {
        return c;
    }
    return 0;
}

}  // namespace

std::span<const GameFileSection> GameFileSections() { return kGameFileSections; }

std::string GameFileBytes(std::vector<size_t>* sectionEnds) {
    // Room for as much as the last game took and its check, so that the string does not grow
    // step by step.
    static size_t lastSize = 0;
    std::string bytes;
    bytes.reserve(lastSize + kCheckBytes);
    if (sectionEnds) sectionEnds->clear();
    {
        MemoryBinding binding(&bytes);
        for (const GameFileSection& s : kGameFileSections) {
            s.save();
            if (sectionEnds) sectionEnds->push_back(SaveFileMemorySize());
        }
    }
    lastSize = bytes.size();
    return bytes;
}

std::string CheckedGameFile(std::string body) {
    const uint32_t crc = Crc32Of(body, body.size());
    {
        MemoryBinding binding(&body);
        SaveFileWriteInt(kCheckMark);
        SaveFileWriteInt(int32_t(crc));
    }
    return body;
}

int32_t ReadGameFileBytes(const std::string& bytes) {
    // A check that does not hold refuses the file before any of it is read.
    const size_t body = CheckedBodyLength(bytes);
    if (body == 0 && !bytes.empty()) return SaveCode("csum");
    std::vector<size_t> ends;
    const std::string before = GameFileBytes(&ends);
    const int32_t code = Decode(bytes.substr(0, body), std::begin(kGameFileSections), std::end(kGameFileSections));
    if (code == 0) return 0;
    // Section by section, so that a state that one reader would refuse (no clans yet) still
    // comes back whole in the others.
    size_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        Decode(before.substr(start, ends[i] - start), &kGameFileSections[i], &kGameFileSections[i] + 1);
        start = ends[i];
    }
    return code;
}

bool SaveGameFile(const char* name) {
    const std::string base = name;
    // The saga only goes beside a game file that was written, so the two stay a pair.
    return SaveFileReplace(base + kExtension, CheckedGameFile(GameFileBytes())) && SagaLog().SaveToText((base + ".txt").c_str());
}

bool LoadGameFile(const char* name) {
    std::string bytes;
    if (!SaveFileReadAll(name, bytes)) {
        zu::printf("WyMR_PC: cannot read the saved game %s\n", name);
        return false;
    }
    if (const int32_t code = ReadGameFileBytes(bytes)) {
        const char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
        zu::printf("WyMR_PC: the saved game %s is not readable ('%s')\n", name, text);
        return false;
    }
    std::string saga = name;
    const size_t n = sizeof(kExtension) - 1;
    if (saga.size() >= n && saga.compare(saga.size() - n, n, kExtension) == 0) saga.resize(saga.size() - n);
    // A game without its saga starts an empty one rather than keep another game's.
    if (!SagaLog().LoadFromText((saga + ".txt").c_str())) SagaLog().Reset();
    return true;
}

}  // namespace wymr
