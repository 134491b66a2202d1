// The store's layout, shared by the store and the `ekv` parser.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

struct ConfigEntry {
    uint32_t hash;
    uint32_t offset;  // of the value in the pool
};

struct ConfigStore {
    ConfigEntry* entries;
    size_t entryCount;
    size_t entryCapacity;
    char* pool;       // zero-terminated values, shared when identical
    size_t poolLength;
    size_t poolCapacity;
};

ConfigStore* ConfigStoreGet();

}  // namespace k7q
