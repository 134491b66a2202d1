// Binding a module's list of system API names against the launcher's table by djb2 name
// hash, shared by the game module and the extension modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "k7q_hash.h"
#include "system_api.h"

namespace k7q {

struct ApiBindRecord {
    const char* name;
    ApiBindRecord* next;
    void (*function)();
    uint32_t hash;
};

inline constexpr char kApiBindWarning[] =
    "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n";
static_assert(sizeof(kApiBindWarning) == 96);

// The fixed text, up to 767 more characters and a NUL.
inline constexpr size_t kApiBindWarningSize = 768;

inline uint32_t ApiBindBucket(uint32_t h) { return (h >> 24 ^ h >> 16 ^ h >> 8 ^ h) & 0xff; }

// Appends within a buffer of `size` bytes, cutting the text; the buffer stays terminated.
inline void ApiBindAppend(char* dest, size_t size, const char* text) {
    size_t used = std::strlen(dest);
    if (used + 1 >= size) return;
    size_t n = std::strlen(text);
    if (n > size - 1 - used) n = size - 1 - used;
    std::memcpy(dest + used, text, n);
    dest[used + n] = '\0';
}

// Binds each record to functions[i] of the first table entry whose hash matches its name's.
// The table's count is read as signed: a count of 0 or below binds nothing. Records that the
// table lacks keep what they held. Returns null when every record is
// bound, else `warning` filled with the fixed text and the unbound names in list order.
inline const char* ApiBindRecords(ApiBindRecord* records, size_t count, uint32_t tableCount,
                                  const uint32_t* hashes, const SystemApiFunction* functions,
                                  char (&warning)[kApiBindWarningSize]) {
    ApiBindRecord* buckets[256] = {};
    for (size_t i = 0; i < count; ++i) {
        ApiBindRecord& record = records[i];
        record.hash = Djb2(record.name);
        uint32_t b = ApiBindBucket(record.hash);
        record.next = buckets[b];
        buckets[b] = &record;
    }
    const auto entries = static_cast<int32_t>(tableCount);
    for (int32_t i = 0; i < entries; ++i) {
        uint32_t h = hashes[i];
        for (ApiBindRecord* r = buckets[ApiBindBucket(h)]; r; r = r->next) {
            if (r->hash == h) {
                r->function = functions[i];
                break;
            }
        }
    }
    char list[512] = "";
    for (size_t i = 0; i < count; ++i) {
        records[i].next = nullptr;
        if (records[i].function) continue;
        ApiBindAppend(list, sizeof(list), records[i].name);
        ApiBindAppend(list, sizeof(list), "\n");
    }
    if (!list[0]) return nullptr;
    std::memcpy(warning, kApiBindWarning, sizeof(kApiBindWarning));
    ApiBindAppend(warning, sizeof(warning), list);
    return warning;
}

}  // namespace k7q
