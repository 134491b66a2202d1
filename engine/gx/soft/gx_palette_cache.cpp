/*
 * Gives palettes that are shared by key a place in a few fixed memory pools and fills it with
 * colour tables at up to 32 light levels. Getting an entry only registers and counts it; building
 * it finds memory and writes the table, and releasing memory leaves the entry registered. Larger
 * tables share blocks cut into 16 sub-blocks, and the free and partial lists must agree with each
 * block's bit mask. A call once per frame ages the entries and lists the idle ones, whose memory
 * is taken first. The cache must be created before entries can be obtained.
 */
#include "engine/gx/soft/gx_palette_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/soft/gx_sw_pipeline.h"

namespace zu {

ZuGxPaletteCache* g_zuGxPaletteCache = nullptr;

namespace {

// Indexed by an entry's kind. Kinds 0 to 4 hold 32 light levels, kinds 5 to 7 a single row of
// colours.
constexpr int32_t kColours[8] = {16, 32, 64, 128, 256, 16, 256, 16};
// Sub-blocks per kind 0 to 4, in step with the colour count. Kind 0 needs 32 * 16 two-byte
// colours, 1024 bytes, plus a 4-byte checksum, and a sub-block must hold both.
constexpr int32_t kSubBlocks[5] = {1, 2, 4, 8, 16};
constexpr int32_t kGrowBy = 100;

bool IsBlockKind(int32_t kind) { return kind >= 0 && kind <= 4; }

// A lookup that does not return 0 gives the fallback quietly. A value of 0 or less is reported,
// stops in an attached debugger and then falls back too, so the result is positive as long as the
// fallback is.
int32_t CountSetting(const char* key, int32_t fallback, const char* message) {
    int32_t v = fallback;
    if (api::k7qConfigGetInt("GX", key, &v) != 0) return fallback;
    if (v > 0) return v;
    k7qDebugErrorPrintf("%s", message);
    if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
    return fallback;
}

ZuGxPaletteCache& Cache() { return *g_zuGxPaletteCache; }

// Returns -1 for memory outside the block pool, which includes the two pools of single-row
// palettes.
int32_t BlockOf(const uint16_t* memory) {
    ZuGxPaletteCache& c = Cache();
    auto* p = reinterpret_cast<const uint8_t*>(memory);
    if (!c.blocks || p < c.blocks || p >= c.blocks + size_t(c.blockCount) * kZuGxBlockBytes) return -1;
    return int32_t((p - c.blocks) / kZuGxBlockBytes);
}

void RemovePartial(int32_t block) {
    auto& v = Cache().partial;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.second == block; }), v.end());
}

void RemoveFreeBlock(int32_t block) {
    auto& v = Cache().freeBlocks;
    v.erase(std::remove(v.begin(), v.end(), block), v.end());
}

// Takes sub-blocks for a block kind from one block; false when it has no aligned room.
bool TakeFromBlock(ZuGxPaletteEntry* e, int32_t block) {
    ZuGxPaletteCache& c = Cache();
    uint16_t& mask = c.masks[size_t(block)];
    int32_t n = kSubBlocks[e->kind];
    // Stepping by n keeps each run aligned to its own size. With n = 4 and mask 0x0007, bits 0 to
    // 3 clash, bits 4 to 7 are free, and the mask becomes 0x00f7.
    for (int32_t first = 0; first + n <= 16; first += n) {
        uint32_t run = ((1u << n) - 1) << first;
        if (mask & run) continue;
        bool wasFree = mask == 0;
        mask = uint16_t(mask | run);
        // A block leaves the free list on first use and is listed as partial under the kind that
        // opened it, unless that one run fills it. As FindMemory matches the kind, a partial block
        // serves one kind until it is empty again.
        if (wasFree) {
            RemoveFreeBlock(block);
            if (mask != 0xffff) c.partial.emplace_back(e->kind, block);
        } else if (mask == 0xffff) {
            RemovePartial(block);
        }
        e->memory = reinterpret_cast<uint16_t*>(c.blocks + size_t(block) * kZuGxBlockBytes + size_t(first) * kZuGxSubBlockBytes);
        ++c.stats[0];
        return true;
    }
    return false;
}

bool TakeFreeBlock(ZuGxPaletteEntry* e) {
    ZuGxPaletteCache& c = Cache();
    if (c.freeBlocks.empty()) return false;
    // The block is not popped here; TakeFromBlock removes it from the free list once the run is
    // taken.
    return TakeFromBlock(e, c.freeBlocks.back());
}

void Unlist(std::vector<ZuGxPaletteEntry*>& v, ZuGxPaletteEntry* e) { v.erase(std::remove(v.begin(), v.end(), e), v.end()); }

// Hands a's memory to b, which has none.
void Move(ZuGxPaletteEntry* from, ZuGxPaletteEntry* to) {
    // Masks and lists stay as they are because the same run merely changes owner, which requires
    // both entries to be of the same kind.
    to->memory = from->memory;
    from->memory = nullptr;
    Unlist(Cache().candidates, from);
}

// 32 colours per word: the kept copy of a lit entry.
uint32_t GroupSum(const uint16_t* colours, int32_t first, int32_t count) {
    // A hash that depends on the order of the colours, so swapping two of them normally changes
    // the sum as well.
    uint32_t h = 2166136261u;
    for (int32_t i = first; i < first + count; ++i) h = (h ^ colours[i]) * 16777619u;
    return h;
}

uint16_t Lit(uint16_t colour, int32_t level) {
    const uint16_t* t = g_zuSw.lighting;
    if (!t) return 0;
    // The 15-bit colour is split so that two small tables replace one of 32768 words per level.
    // Colour 0x1234 at level 2 combines t[2048 + 145] with t[32768 + 64 + 20].
    uint32_t c = colour & 0x7fff;
    return uint16_t(t[level * 1024 + (c >> 5)] | t[32 * 1024 + level * 32 + (c & 31)]);
}

uint16_t Tinted(uint16_t colour, uint32_t ramp) {
    // Each ramp byte scales one 5-bit channel by n/256, so red 31 becomes 15 at 0x80 and 30 at
    // 0xff. Red moves from the low bits of the source to the top of the result, and green's sixth
    // bit stays 0.
    uint32_t r = ((colour & 31u) * (ramp & 0xff)) >> 8, g = (((colour >> 5) & 31u) * ((ramp >> 8) & 0xff)) >> 8,
             b = (((colour >> 10) & 31u) * ((ramp >> 16) & 0xff)) >> 8;
    return uint16_t(r << 11 | (g << 1) << 5 | b);
}

void Defragment() {
    ZuGxPaletteCache& c = Cache();
    ++c.stats[3];
    // Kind 4 is left out because one such entry fills a whole block, so merging could gain
    // nothing.
    for (int32_t kind = 3; kind >= 0; --kind) {
        std::vector<int32_t> blocks;
        // Gathers the distinct blocks that hold at least one idle entry of this kind; emptying one
        // of them is the goal.
        for (ZuGxPaletteEntry* e : c.candidates)
            if (e->kind == kind && e->memory) {
                int32_t b = BlockOf(e->memory);
                if (b >= 0 && std::find(blocks.begin(), blocks.end(), b) == blocks.end()) blocks.push_back(b);
            }
        for (size_t i = 0; i + 1 < blocks.size(); ++i) {
            int32_t first = blocks[i], second = blocks[i + 1];
            // Idle entries of both blocks give up their memory first, leaving fewer tables to move
            // and more room to move them to.
            for (ZuGxPaletteEntry* e : std::vector<ZuGxPaletteEntry*>(c.entries)) {
                int32_t b = e->memory && e->kind == kind ? BlockOf(e->memory) : -1;
                if ((b == first || b == second) && e->age == -1) ZuGxPaletteCacheReleaseMemory(e);
            }
            bool moved = true;
            for (ZuGxPaletteEntry* e : c.entries) {
                if (!e->memory || e->kind != kind || BlockOf(e->memory) != first) continue;
                uint16_t* old = e->memory;
                // On failure e->memory still points at the old place, so the entry stays valid and
                // the next pair of blocks is tried.
                if (!TakeFromBlock(e, second)) {
                    moved = false;
                    break;
                }
                std::memcpy(e->memory, old, size_t(kSubBlocks[kind]) * kZuGxSubBlockBytes);
                // ReleaseMemory frees whatever e->memory points at and clears it, so the old
                // address is put back for the call and the new one restored afterwards.
                uint16_t* kept = e->memory;
                e->memory = old;
                ZuGxPaletteCacheReleaseMemory(e);
                e->memory = kept;
            }
            // The first block is now empty and back on the free list; one is enough for the single
            // retry in FindMemory.
            if (moved) return;
        }
    }
}

// Steps 1-6; 1 when memory came from an entry used this frame.
int32_t FindMemory(ZuGxPaletteEntry* e) {
    ZuGxPaletteCache& c = Cache();
    // Kinds 5 and 7 need 16 two-byte colours, a 32-byte slot. Kind 6 below needs 256, a 512-byte
    // slot.
    if (e->kind == 5 || e->kind == 7) {
        if (!c.freeSmall.empty()) {
            e->memory = reinterpret_cast<uint16_t*>(c.small + size_t(c.freeSmall.back()) * 32);
            c.freeSmall.pop_back();
            return 0;
        }
    } else if (e->kind == 6) {
        if (!c.freeLarge.empty()) {
            e->memory = reinterpret_cast<uint16_t*>(c.large + size_t(c.freeLarge.back()) * 512);
            c.freeLarge.pop_back();
            return 0;
        }
    } else {
        // Blocks already in use by this kind are filled before a free one is opened. TakeFromBlock
        // may alter the list, but only when it succeeds, and then the loop is left at once.
        for (auto it = c.partial.rbegin(); it != c.partial.rend(); ++it)
            if (it->first == e->kind && TakeFromBlock(e, it->second)) return 0;
        if (TakeFreeBlock(e)) return 0;
    }
    for (auto it = c.candidates.rbegin(); it != c.candidates.rend(); ++it) {
        // The age is tested again because an entry listed at the start of the frame may have been
        // built since, which sets it to 0.
        if ((*it)->kind == e->kind && (*it)->memory && (*it)->age == -1) {
            ++c.stats[1];
            Move(*it, e);
            return 0;
        }
    }
    if (IsBlockKind(e->kind)) {
        Defragment();
        if (TakeFreeBlock(e)) return 0;
    }
    // With no idle memory left, another entry of the same kind loses its table even if it was used
    // this frame; the result 1 tells the caller so.
    for (auto it = c.entries.rbegin(); it != c.entries.rend(); ++it) {
        if (*it != e && (*it)->kind == e->kind && (*it)->memory) {
            ++c.stats[2];
            Move(*it, e);
            return 1;
        }
    }
    // Single-row kinds have their own pools and cannot use another kind's memory, so e->memory may
    // still be null here.
    if (!IsBlockKind(e->kind)) return 0;
    for (auto it = c.entries.rbegin(); it != c.entries.rend(); ++it) {
        ZuGxPaletteEntry* found = *it;
        if (found == e || found->kind == e->kind || !found->memory) continue;
        int32_t block = BlockOf(found->memory);
        if (block < 0) break;
        // No newer entry can share this block: the outer loop passed only entries without memory
        // or of e's own kind. Releasing the entries of this kind from here on therefore empties
        // it.
        for (auto older = it; older != c.entries.rend(); ++older)
            if ((*older)->kind == found->kind && (*older)->memory && BlockOf((*older)->memory) == block)
                ZuGxPaletteCacheReleaseMemory(*older);
        if (c.masks[size_t(block)] == 0) TakeFromBlock(e, block);
        break;
    }
    // Reported as taken from a drawn entry even when nothing was found.
    return 1;
}

// A pool aligned to 32 bytes from the module's C layer; *memory is what is freed.
uint8_t* AlignedPool(size_t bytes, void** memory) {
    *memory = zu::malloc(bytes + 31);
    auto at = reinterpret_cast<uintptr_t>(*memory);
    // Rounding up moves the address by at most 31 bytes, which the larger request covers: 0x1008
    // becomes 0x1020.
    return *memory ? reinterpret_cast<uint8_t*>((at + 31) & ~uintptr_t(31)) : nullptr;
}

}  // namespace

void ZuGxPaletteCacheCreate() {
    if (g_zuGxPaletteCache) return;
    g_zuGxPaletteCache = new ZuGxPaletteCache;
    ZuGxPaletteCache& c = Cache();
    // A missing key leaves the structure's own default in place; a negative value is raised to 0
    // below.
    api::k7qConfigGetInt("GX", "PaletteCacheSize", &c.capacity);
    c.blockCount = CountSetting("NumPaletteCacheBlocks", 16, "Config File Error: NumPaletteCacheBlocks must have value >0");
    c.smallCount = CountSetting("NumU16PaletteCacheBlocks", 24, "Config File Error: NumU16PaletteCacheBlocks must have value >0");
    c.largeCount =
        CountSetting("NumU256PaletteCacheBlocks", 4, "Config File Error: NumU256PaletteCacheBlocks must have value >0");
    if (c.capacity < 0) c.capacity = 0;
    // The extra element keeps the request non-empty when the capacity is 0; it is not put on the
    // free list.
    auto* first = static_cast<ZuGxPaletteEntry*>(zu::calloc(size_t(c.capacity) + 1, sizeof(ZuGxPaletteEntry)));
    c.pool.push_back(first);
    // Filled backwards because entries are taken from the end: with a capacity of 3 the list is 2,
    // 1, 0, and entry 0 goes out first. The lists below follow the same pattern.
    for (int32_t i = c.capacity; i-- > 0;) c.freeEntries.push_back(first + i);
    c.entries.reserve(size_t(c.capacity) + kGrowBy);
    c.blocks = AlignedPool(size_t(c.blockCount) * kZuGxBlockBytes, &c.blockMemory[0]);
    c.small = AlignedPool(size_t(c.smallCount) * 32, &c.blockMemory[1]);
    c.large = AlignedPool(size_t(c.largeCount) * 512, &c.blockMemory[2]);
    c.masks.assign(size_t(c.blockCount), 0);
    for (int32_t i = c.blockCount; i-- > 0;) c.freeBlocks.push_back(i);
    for (int32_t i = c.smallCount; i-- > 0;) c.freeSmall.push_back(i);
    for (int32_t i = c.largeCount; i-- > 0;) c.freeLarge.push_back(i);
}

// Frees the storage of all entries regardless of their reference counts, so entry pointers held by
// callers are invalid afterwards.
void ZuGxPaletteCacheDelete() {
    if (!g_zuGxPaletteCache) return;
    ZuGxPaletteCache& c = Cache();
    for (ZuGxPaletteEntry* p : c.pool) zu::free(p);
    for (void* p : c.blockMemory) zu::free(p);
    delete g_zuGxPaletteCache;
    g_zuGxPaletteCache = nullptr;
}

ZuGxPaletteEntry* ZuGxPaletteCacheGetEntry(uint32_t key, const ZuGxPaletteSource* source, int32_t colours,
                                           bool unlit, bool raw) {
    if (!g_zuGxPaletteCache) return nullptr;
    ZuGxPaletteCache& c = Cache();
    for (ZuGxPaletteEntry* e : c.entries)
        if (e->key == key) {
            ++e->references;
            return e;
        }
    // Raw wins over everything else. Unlit matters only for 16 colours, giving kind 5, and for
    // counts other than 16, 32, 64 and 128, giving kind 6; 32 to 128 colours get a lit table
    // either way.
    int32_t kind = raw ? 7 : colours == 16 ? (unlit ? 5 : 0) : colours == 32 ? 1 : colours == 64 ? 2 : colours == 128 ? 3 : unlit ? 6 : 4;
    if (c.freeEntries.empty()) {
        auto* more = static_cast<ZuGxPaletteEntry*>(zu::calloc(kGrowBy, sizeof(ZuGxPaletteEntry)));
        if (!more) return nullptr;
        // Entries are added as a separate chunk and the existing ones are not moved, so pointers
        // already handed out stay valid.
        c.pool.push_back(more);
        for (int32_t i = kGrowBy; i-- > 0;) c.freeEntries.push_back(more + i);
    }
    ZuGxPaletteEntry* e = c.freeEntries.back();
    c.freeEntries.pop_back();
    *e = ZuGxPaletteEntry{};
    e->key = key;
    e->references = 1;
    // A new entry counts as idle and has no memory until ZuGxPaletteCacheBuildEntry gives it some.
    e->age = -1;
    e->kind = kind;
    // For kinds 1 to 3 this is the number of halvings from 256 to the colour count, for example
    // 256 >> 2 = 64; the other kinds get 0.
    e->shift = uint8_t(kind == 3 ? 1 : kind == 2 ? 2 : kind == 1 ? 3 : 0);
    e->source = source;
    c.entries.push_back(e);
    return e;
}

void ZuGxPaletteCacheReleaseEntry(ZuGxPaletteEntry* e) {
    // Only the last reference gets past this line. Memory goes back first, while the entry still
    // tells where it lies and of what kind it is.
    if (!e || !g_zuGxPaletteCache || --e->references > 0) return;
    ZuGxPaletteCacheReleaseMemory(e);
    ZuGxPaletteCache& c = Cache();
    Unlist(c.entries, e);
    Unlist(c.candidates, e);
    c.freeEntries.push_back(e);
}

void ZuGxPaletteCacheReleaseMemory(ZuGxPaletteEntry* e) {
    if (!e || !e->memory || !g_zuGxPaletteCache) return;
    ZuGxPaletteCache& c = Cache();
    auto* p = reinterpret_cast<uint8_t*>(e->memory);
    e->memory = nullptr;
    Unlist(c.candidates, e);
    // The address, not the kind, tells which pool the memory came from, and its offset gives the
    // slot number to put back.
    if (c.small && p >= c.small && p < c.small + size_t(c.smallCount) * 32) {
        c.freeSmall.push_back(int32_t((p - c.small) / 32));
        return;
    }
    if (c.large && p >= c.large && p < c.large + size_t(c.largeCount) * 512) {
        c.freeLarge.push_back(int32_t((p - c.large) / 512));
        return;
    }
    int32_t block = BlockOf(reinterpret_cast<uint16_t*>(p));
    if (block < 0 || !IsBlockKind(e->kind)) return;
    int32_t first = int32_t((p - c.blocks - size_t(block) * kZuGxBlockBytes) / kZuGxSubBlockBytes);
    uint16_t& mask = c.masks[size_t(block)];
    bool wasFull = mask == 0xffff;
    // Clears just this entry's run: kind 1 at sub-block 4 removes 0x30, turning mask 0x00f0 into
    // 0x00c0.
    mask = uint16_t(mask & ~(((1u << kSubBlocks[e->kind]) - 1) << first));
    if (mask == 0) {
        RemovePartial(block);
        c.freeBlocks.push_back(block);
    } else if (wasFull) {
        // A full block is on neither list, so it has to be listed as partial again once some of it
        // is free.
        c.partial.emplace_back(e->kind, block);
    }
}

int32_t ZuGxPaletteCacheBuildEntry(ZuGxPaletteEntry* e) {
    if (!e || !g_zuGxPaletteCache) return 0;
    int32_t result = e->memory ? 0 : FindMemory(e);
    if (e->memory) {
        // A full build is needed because memory that has just been assigned may hold another
        // palette's colours and checksums.
        ZuGxBuildLitPalette(e, false);
        // Age 0 protects the table from being taken as idle until a later frame begins. If no
        // memory was found, the entry keeps its old age.
        e->age = 0;
        ++e->builds;
    }
    return result;
}

void ZuGxPaletteCacheRebuildEntry(ZuGxPaletteEntry* e) {
    // An entry without memory is left alone, not given any. Kinds 1 to 4 redo only groups whose
    // colours changed, the others are written whole.
    if (e && e->memory) ZuGxBuildLitPalette(e, e->kind >= 1 && e->kind <= 4);
}

void ZuGxPaletteCacheReleaseAll() {
    if (!g_zuGxPaletteCache) return;
    for (ZuGxPaletteEntry* e : std::vector<ZuGxPaletteEntry*>(Cache().entries)) ZuGxPaletteCacheReleaseMemory(e);
}

void ZuGxPaletteCacheReleaseKind(int32_t kind) {
    if (!g_zuGxPaletteCache) return;
    for (ZuGxPaletteEntry* e : std::vector<ZuGxPaletteEntry*>(Cache().entries))
        if (e->kind == kind) ZuGxPaletteCacheReleaseMemory(e);
}

void ZuGxPaletteCacheNewFrame() {
    if (!g_zuGxPaletteCache) return;
    ZuGxPaletteCache& c = Cache();
    std::memcpy(c.lastStats, c.stats, sizeof(c.stats));
    std::memset(c.stats, 0, sizeof(c.stats));
    // A requested release waits until here, at the turn of the frame, and covers the block kinds
    // only.
    if (c.releaseAllRequested) {
        c.releaseAllRequested = false;
        for (int32_t kind = 4; kind >= 0; --kind) ZuGxPaletteCacheReleaseKind(kind);
    }
    c.candidates.clear();
    for (ZuGxPaletteEntry* e : c.entries) {
        // An entry built during a frame drops to -1 at the next call and becomes a candidate if it
        // has memory; a positive age buys one more frame, going to 0 first.
        if (e->age > 0) e->age = 0, e->builds = 0;
        else if (e->age == 0) e->age = -1, e->builds = 0;
        if (e->age == -1 && e->memory) c.candidates.push_back(e);
    }
}

void ZuGxBuildLitPalette(ZuGxPaletteEntry* e, bool changedOnly) {
    const auto* source = static_cast<const ZuGxPaletteSource*>(e->source);
    if (!e->memory || !source || !source->colours) return;
    const uint16_t* colours = source->colours;
    int32_t n = kColours[e->kind];
    bool saturate = g_zuGx && (g_zuGx->modeFlags & kZuGxModeSaturation);
    // Both values depend only on whether colour 0 is zero: a zero gives 0 and 80, anything else
    // gives -1 and 0.
    e->transparentWord = int16_t(colours[0] != 0 ? -1 : 0);
    e->transparentKind = int16_t(colours[0] == 0 ? 80 : 0);
    uint16_t* out = e->memory;
    // Kind 7 keeps its 16 colours as they are, with no lighting or tint applied.
    if (e->kind == 7) {
        std::memcpy(out, colours, 32);
        e->unlitOffset = 0;
        return;
    }
    if (e->kind == 5 || e->kind == 6) {
        // Single-row palettes store one fixed light level, 17 when the saturation mode is on and
        // 31 otherwise, so no offset is needed to reach it.
        int32_t level = saturate ? 17 : 31;
        for (int32_t i = 0; i < n; ++i) out[i] = Lit(colours[i], level);
        e->unlitOffset = 0;
        return;
    }
    // Index of the row at that same fixed level within the full table: 16 colours without
    // saturation give 16 * 31 = 496.
    e->unlitOffset = int16_t(n * (saturate ? 17 : 31));
    // The checksums sit directly behind the 32 rows of n colours, one for each group of 32
    // colours.
    auto* kept = reinterpret_cast<uint32_t*>(out + 32 * n);
    for (int32_t group = 0; group * 32 < n; ++group) {
        int32_t first = group * 32, count = std::min(32, n - first);
        uint32_t sum = GroupSum(colours, first, count);
        // The sum covers the source colours only, so a change of lighting table or tint ramp goes
        // unnoticed here and needs a full build.
        if (changedOnly && kept[group] == sum) continue;
        kept[group] = sum;
        // Rows are ordered by level, n colours each, so with 64 colours colour 5 at level 3 is
        // word 197. A tint ramp replaces the lighting table entirely.
        for (int32_t level = 0; level < 32; ++level)
            for (int32_t i = first; i < first + count; ++i)
                out[level * n + i] = source->tintRamp ? Tinted(colours[i], source->tintRamp[level]) : Lit(colours[i], level);
    }
}

}  // namespace zu
