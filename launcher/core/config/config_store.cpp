// The settings store and its getters.
#include <cstdint>
#include <cstring>

#include "api/k7q_hash.h"
#include "launcher/core/config/config.h"
#include "launcher/core/config/config_internal.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

// Null while the device is off; ConfigDeviceEnabled tests just this pointer.
ConfigStore* g_store = nullptr;
int g_argc = 0;
// Borrowed, not copied: the array and its strings must still be valid when ConfigDeviceStart reads
// them.
char** g_argv = nullptr;

// Room for one more element when count elements fill the capacity: count + (capacity / 8
// above 15, else 2) + 1.
size_t GrownCapacity(size_t count, size_t capacity) { return count + (capacity > 15 ? capacity / 8 : 2) + 1; }

// The pool grows as if the value were appended byte by byte: each byte that does not fit
// grows it by the rule above.
bool PoolReserve(ConfigStore& s, size_t need) {
    // Growth is worked out in full before a single reallocation. For a 5-byte value in an empty
    // pool the capacity steps 0, 3, 6, and 6 bytes are requested.
    size_t capacity = s.poolCapacity;
    while (s.poolLength + need > capacity) capacity = GrownCapacity(capacity, capacity);
    if (capacity == s.poolCapacity) return true;
    auto* pool = static_cast<char*>(LoaderHeapRealloc(s.pool, capacity));
    if (!pool) return false;
    // The pool may have moved, which is why entries and the text index hold offsets and not
    // pointers.
    s.pool = pool;
    s.poolCapacity = capacity;
    return true;
}

uint32_t TextHash(const char* text, size_t length) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return h;
}

// Slot of key in the index: the slot that holds a position for which same() holds, or the
// empty slot where it would go.
template <typename Same>
size_t IndexProbe(const ConfigIndex& index, uint32_t key, Same same) {
    // Works as a remainder because the capacity is a power of two: 64 slots give mask 63. A
    // capacity of 0 must not get here.
    size_t mask = index.capacity - 1;
    // The multiplication spreads neighbouring keys over the slots, and a taken slot leads to the
    // next one, wrapping at the end. The loop ends because IndexReserve keeps at least half of the
    // slots empty.
    for (size_t slot = (key * 2654435761u) & mask;; slot = (slot + 1) & mask) {
        uint32_t held = index.slots[slot];
        // Equal keys alone don't prove a match, since two texts can share a hash; same() decides
        // on the real data.
        if (held == 0 || (index.keys[slot] == key && same(held - 1))) return slot;
    }
}

// The slot must be an empty one that IndexProbe returned after IndexReserve, otherwise count
// drifts from the slots in use.
void IndexFile(ConfigIndex& index, size_t slot, uint32_t key, uint32_t position) {
    index.slots[slot] = position + 1;
    index.keys[slot] = key;
    ++index.count;
}

// Room for one more position.
bool IndexReserve(ConfigIndex& index) {
    // With 64 slots the 32nd position still fits (32 * 2 = 64); the 33rd doubles the table to 128.
    if ((index.count + 1) * 2 <= index.capacity) return true;
    size_t capacity = index.capacity ? index.capacity * 2 : 64;
    auto* slots = static_cast<uint32_t*>(LoaderHeapAlloc(capacity * sizeof(uint32_t)));
    auto* keys = static_cast<uint32_t*>(LoaderHeapAlloc(capacity * sizeof(uint32_t)));
    // Either allocation can fail alone, so both are released; the old index is untouched and stays
    // usable.
    if (!slots || !keys) {
        LoaderHeapFree(slots);
        LoaderHeapFree(keys);
        return false;
    }
    // Refiling uses the stored keys, so no entry or text has to be hashed again. The positions are
    // already distinct, hence the predicate that matches nothing and makes the probe stop at the
    // first empty slot. Those slots must start as zero for this to work.
    ConfigIndex grown{slots, keys, capacity, 0};
    for (size_t i = 0; i < index.capacity; ++i)
        if (uint32_t held = index.slots[i])
            IndexFile(grown, IndexProbe(grown, index.keys[i], [](uint32_t) { return false; }),
                      index.keys[i], held - 1);
    LoaderHeapFree(index.slots);
    LoaderHeapFree(index.keys);
    index = grown;
    return true;
}

void IndexFree(ConfigIndex& index) {
    LoaderHeapFree(index.slots);
    LoaderHeapFree(index.keys);
    index = {};
}

// The offset of an identical text already in the pool, or of a fresh copy; -1 on failure.
long PoolIntern(ConfigStore& s, const char* value) {
    // Counts the terminator, so an empty text still takes one byte and has an offset of its own.
    size_t length = LibStrLength(value) + 1;
    // Must come before the probe: growing the index rearranges it, and a slot found earlier would
    // be meaningless.
    if (!IndexReserve(s.byText)) return -1;
    uint32_t key = TextHash(value, length);
    size_t slot = IndexProbe(s.byText, key, [&](uint32_t offset) { return LibStrCompare(s.pool + offset, value) == 0; });
    if (uint32_t held = s.byText.slots[slot]) return static_cast<long>(held - 1);
    // Offsets are 32 bits wide and the index stores offset + 1, so the end of the pool has to stay
    // below UINT32_MAX.
    if (s.poolLength + length > UINT32_MAX - 1 || !PoolReserve(s, length)) return -1;
    size_t at = s.poolLength;
    LibMemCopy(s.pool + at, value, length);
    s.poolLength += length;
    // Filed last, so a failed pool growth leaves no index slot pointing at text that was not
    // written. The slot is still right because nothing since the probe touched the index.
    IndexFile(s.byText, slot, key, static_cast<uint32_t>(at));
    return static_cast<long>(at);
}

// The index slot of hash: its entry, or the empty slot where it would be filed.
size_t EntrySlot(const ConfigStore& s, uint32_t hash) {
    // Entries are told apart by hash alone, so two settings with the same hash share one entry.
    return IndexProbe(s.byHash, hash, [&](uint32_t i) { return s.entries[i].hash == hash; });
}

ConfigEntry* FindEntry(uint32_t hash) {
    // The index has no slots until the first setting is stored, and probing it then would read
    // through a null array.
    if (!g_store || !g_store->byHash.capacity) return nullptr;
    uint32_t held = g_store->byHash.slots[EntrySlot(*g_store, hash)];
    return held ? &g_store->entries[held - 1] : nullptr;
}

// The result points into the pool and is invalid once the pool grows or the device stops; the
// public getters copy it out at once.
const char* FindValue(uint32_t hash) {
    ConfigEntry* e = FindEntry(hash);
    return e ? g_store->pool + e->offset : nullptr;
}

template <typename... A>
void RecordConfigError(int32_t code, int32_t priority, const char* format, A... args) {
    ErrorRecord(K7Q_DEVICE_CONFIG, code, priority, format, args...);
}

// The value of a setting, or null with the error recorded.
const char* Lookup(const char* section, const char* key) {
    if (!section || !key) {
        RecordConfigError(K7Q_ERR_PARAM, 2, "Null ptr");
        return nullptr;
    }
    const char* found = FindValue(ConfigHash(section, key));
    if (!found) RecordConfigError(K7Q_ERR_NOT_FOUND, 0, "Configuration setting [%s] [%s] not found", section, key);
    return found;
}

}  // namespace

ConfigStore* ConfigStoreGet() { return g_store; }

// The parser hashes a section once and continues that hash with each key, so both routes must keep
// giving the same number.
uint32_t ConfigHash(const char* section, const char* key) {
    return Djb2FoldedContinue(Djb2Folded(section), key);
}

void ConfigSetHash(uint32_t hash, const char* value, bool replace) {
    if (!g_store || !value) return;
    ConfigEntry* existing = FindEntry(hash);
    if (existing && !replace) return;
    // Interning can move the pool but not the entries, so existing remains valid across it. A
    // replaced text stays in the pool, where a later identical value can reuse it.
    long offset = PoolIntern(*g_store, value);
    if (offset < 0) return;
    if (existing) {
        existing->offset = static_cast<uint32_t>(offset);
        return;
    }
    ConfigStore& s = *g_store;
    // Index room and entry room are both secured before anything is filed; a failure in between
    // drops the setting but leaves index and entries in step.
    if (!IndexReserve(s.byHash)) return;
    if (s.entryCount == s.entryCapacity) {
        size_t capacity = GrownCapacity(s.entryCount, s.entryCapacity);
        auto* entries = static_cast<ConfigEntry*>(LoaderHeapRealloc(s.entries, capacity * sizeof(ConfigEntry)));
        if (!entries) return;
        s.entries = entries;
        s.entryCapacity = capacity;
    }
    // The slot is looked up here and not earlier, because IndexReserve may have rebuilt the table.
    IndexFile(s.byHash, EntrySlot(s, hash), hash, static_cast<uint32_t>(s.entryCount));
    s.entries[s.entryCount++] = {hash, static_cast<uint32_t>(offset)};
}

void ConfigSet(const char* section, const char* key, const char* value, bool replace) {
    if (!section || !key) return;
    ConfigSetHash(ConfigHash(section, key), value, replace);
}

bool ConfigParseInt(const char* text, int32_t* out) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    // Prefixes are enough and case is ignored: "Only" is not matched, but "once" reads as 1 and
    // "offline" as 0.
    if (LibStrNICompare(text, "true", 4) == 0 || LibStrNICompare(text, "on", 2) == 0) {
        *out = 1;
        return true;
    }
    if (LibStrNICompare(text, "false", 5) == 0 || LibStrNICompare(text, "off", 3) == 0) {
        *out = 0;
        return true;
    }
    int value = 0;
    // Only the start of the text has to be a number, so "12px" gives 12. On failure *out is left
    // as it was.
    if (LibSscanf(text, "%i", &value) != 1) return false;
    *out = value;
    return true;
}

int k7qConfigGetString(const char* section, const char* key, char* value) {
    // Tested before the arguments, so a call while the device is off records no error even with a
    // null buffer.
    if (!ConfigDeviceEnabled()) return 1;
    if (!value) {
        RecordConfigError(K7Q_ERR_PARAM, 2, "Null ptr");
        return 1;
    }
    const char* found = Lookup(section, key);
    if (!found) return 1;
    LibStrLCopy(value, found, kConfigValueBufferSize);
    return 0;
}

int k7qConfigGetStringHash(uint32_t hash, char* value) {
    if (!ConfigDeviceEnabled()) return 1;
    if (!value) {
        RecordConfigError(K7Q_ERR_PARAM, 2, "Null ptr");
        return 1;
    }
    const char* found = FindValue(hash);
    if (!found) {
        RecordConfigError(K7Q_ERR_NOT_FOUND, 0, "Configuration setting [hash=%#x] not found", hash);
        return 1;
    }
    LibStrLCopy(value, found, kConfigValueBufferSize);
    return 0;
}

int k7qConfigGetInt(const char* section, const char* key, int32_t* out) {
    if (!ConfigDeviceEnabled()) return 1;
    if (!out) {
        RecordConfigError(K7Q_ERR_PARAM, 1, "Null ptr");
        return 1;
    }
    const char* found = Lookup(section, key);
    if (!found) return 1;
    // Values are cut to 127 characters here, both for parsing and in the error text; the hash
    // variant below keeps up to 1023.
    char text[128];
    LibStrLCopy(text, found, sizeof(text));
    if (!ConfigParseInt(text, out)) {
        RecordConfigError(K7Q_CONFIG_ERR_PARSE, 2, "Config ([%s]%s) value (%s) could not be parsed as an integer",
                          section, key, text);
        return 1;
    }
    return 0;
}

int k7qConfigGetIntHash(uint32_t hash, int32_t* out) {
    if (!ConfigDeviceEnabled()) return 1;
    if (!out) {
        RecordConfigError(K7Q_ERR_PARAM, 1, "Null ptr");
        return 1;
    }
    char text[kConfigValueBufferSize];
    // The string getter has already recorded the reason for a failure, so none is added here.
    if (k7qConfigGetStringHash(hash, text) != 0) return 1;
    if (!ConfigParseInt(text, out)) {
        RecordConfigError(K7Q_CONFIG_ERR_PARSE, 2, "Config (hash=%#x) value (%s) could not be parsed as an integer",
                          hash, text);
        return 1;
    }
    return 0;
}

int32_t k7qConfigGetError() { return ErrorTake(K7Q_DEVICE_CONFIG); }
const char* k7qConfigGetErrorString() { return ErrorGetText(K7Q_DEVICE_CONFIG); }

int ConfigGetK7qInt(const char* key, int32_t* out) { return k7qConfigGetInt("k7q", key, out); }
int ConfigGetK7qString(const char* key, char* buffer) { return k7qConfigGetString("k7q", key, buffer); }

int32_t ConfigGetK7qIntOr(const char* key, int32_t fallback) {
    int32_t value;
    // value is uninitialised unless the getter returned 0, so the result has to be tested first. A
    // value that exists but does not parse also gives the fallback.
    return ConfigGetK7qInt(key, &value) == 0 ? value : fallback;
}

bool ConfigGetK7qBoolOr(const char* key, int32_t fallback) {
    // The mask applies to the fallback as well, so a fallback of 256 reads as false.
    return (ConfigGetK7qIntOr(key, fallback) & 0xff) != 0;
}

namespace {
// Sections {A, B} with keys {x} try (A, x), then (B, x). Any failure of get moves on, including a
// value that does not parse as an integer, and each failed attempt records its error.
template <typename Get>
int FirstOf(const char* const* sections, const char* const* keys, Get get) {
    if (!sections || !keys || !sections[0] || !keys[0]) return 1;
    size_t si = 0, ki = 0;
    for (;;) {
        if (get(sections[si], keys[ki]) == 0) return 0;
        bool moreSections = sections[si + 1] != nullptr;
        bool moreKeys = keys[ki + 1] != nullptr;
        // Both lists are on their last element and that pair has just been tried, so nothing is
        // left.
        if (!moreSections && !moreKeys) return 1;
        if (moreSections) ++si;
        if (moreKeys) ++ki;
    }
}
}  // namespace

int ConfigGetFirstString(const char* const* sections, const char* const* keys, char* buffer) {
    return FirstOf(sections, keys, [&](const char* s, const char* k) { return k7qConfigGetString(s, k, buffer); });
}

int ConfigGetFirstInt(const char* const* sections, const char* const* keys, int32_t* out) {
    return FirstOf(sections, keys, [&](const char* s, const char* k) { return k7qConfigGetInt(s, k, out); });
}

void ConfigSetProcessArgs(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
}

// A second start keeps the existing store and its settings. The fields of a new store are used
// without being set here, so the allocation has to come back zeroed.
int ConfigDeviceStart() {
    if (g_store) return 0;
    g_store = static_cast<ConfigStore*>(LoaderHeapAlloc(sizeof(ConfigStore)));
    if (!g_store) return 0;  // no store: getters find nothing
    for (int i = 0; i < g_argc; ++i) {
        char key[32];
        LibSnprintf(key, sizeof(key), "argv[%d]", i);
        // A null argument is skipped by ConfigSetHash.
        ConfigSet("commandline", key, g_argv[i], true);
    }
    return 0;
}

// The members go before the store that holds their pointers. Clearing g_store turns the getters
// off and lets a later start build a new store.
void ConfigDeviceStop() {
    if (!g_store) return;
    LoaderHeapFree(g_store->entries);
    LoaderHeapFree(g_store->pool);
    IndexFree(g_store->byHash);
    IndexFree(g_store->byText);
    LoaderHeapFree(g_store);
    g_store = nullptr;
}

bool ConfigDeviceEnabled() { return g_store != nullptr; }

}  // namespace k7q
