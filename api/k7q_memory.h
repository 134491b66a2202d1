// The k7qMemory family: heap ids, flags, properties and the user memory manager table.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t K7Q_MEMORY_HEAP_COUNT = 8;

// Heaps that exist without a setting.
enum K7qMemoryHeapId : int32_t {
    K7Q_MEMORY_HEAP_DEFAULT = 0,  // every thread's current heap at first; 3 MiB unless configured
    K7Q_MEMORY_HEAP_RUNTIME = 7,  // the module's C library keeps its own records here; 51200 bytes
};

enum K7qMemoryHeapFlag : uint32_t {
    K7Q_MEMORY_NO_MSG_ON_FAIL = 1,
    K7Q_MEMORY_USE_STACK_ALLOCATOR = 2,
    K7Q_MEMORY_INACTIVE = 4,
    K7Q_MEMORY_OS_DIRECT = 8,
};

// k7qMemoryGetInt properties of the calling thread's current heap.
enum K7qMemoryProperty : int32_t {
    K7Q_MEMORY_PROP_HEAP_ID = 0,
    K7Q_MEMORY_PROP_SIZE = 1,
    K7Q_MEMORY_PROP_FREE = 2,
    K7Q_MEMORY_PROP_USED = 3,
    K7Q_MEMORY_PROP_LARGEST_FREE = 4,
    K7Q_MEMORY_PROP_FLAGS = 5,
    K7Q_MEMORY_PROP_GUARD_PAGE = 6,
};

struct K7qMemoryManager {
    void* (*malloc)(size_t size);
    void* (*realloc)(void* block, size_t size);
    void (*free)(void* block);
};
