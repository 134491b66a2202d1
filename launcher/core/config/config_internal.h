// The store's layout, shared by the store and the `ekv` parser.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

struct ConfigEntry {
    uint32_t hash;
    uint32_t offset;  // of the value in the pool
};

// Open-addressing index: slots hold a position + 1 (0 = empty) and the key it was filed
// under; the capacity is a power of two, at most half full.
struct ConfigIndex {
    uint32_t* slots;
    uint32_t* keys;
    size_t capacity;
    size_t count;
};

struct ConfigStore {
    ConfigEntry* entries;
    size_t entryCount;
    size_t entryCapacity;
    char* pool;       // zero-terminated values, shared when identical
    size_t poolLength;
    size_t poolCapacity;
    ConfigIndex byHash;   // entry positions by setting hash
    ConfigIndex byText;   // pool offsets of the distinct texts by a hash of their bytes
};

ConfigStore* ConfigStoreGet();

}  // namespace k7q
