// The allocators that live inside one fixed block: a general heap with size-class bins and
// boundary tags, and a last-in-first-out stack heap. Neither grows beyond its region.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

constexpr size_t kHeapAlign = 16;  // every block is aligned for any type on x86-64

struct MemHeap;
// The state area at the start of a heap's block; the region follows it.
constexpr size_t kMemHeapHeader = 916;

// Builds a heap over [region, region + size) with its state at state (kMemHeapHeader bytes).
MemHeap* MemHeapInit(void* state, void* region, size_t size);
void* MemHeapAlloc(MemHeap* heap, size_t size);
void* MemHeapRealloc(MemHeap* heap, void* block, size_t size);
void MemHeapFree(MemHeap* heap, void* block);
bool MemHeapContains(const MemHeap* heap, const void* block);
size_t MemHeapRegionSize(const MemHeap* heap);
size_t MemHeapUsed(const MemHeap* heap);          // bytes of allocated blocks with their headers
size_t MemHeapLargestFree(const MemHeap* heap);   // usable bytes of the largest free block
size_t MemHeapUsableSize(const void* block);

struct StackHeap {
    uint8_t* base;
    size_t size;
    uint8_t* top;
    uint8_t* last;  // header of the topmost block, or null
};
constexpr size_t kStackBlockHeader = 16;

void StackHeapInit(StackHeap* heap, void* region, size_t size);
void* StackHeapAlloc(StackHeap* heap, size_t size);
void* StackHeapRealloc(StackHeap* heap, void* block, size_t size);
void StackHeapFree(StackHeap* heap, void* block);
bool StackHeapContains(const StackHeap* heap, const void* block);
size_t StackHeapFreeBytes(const StackHeap* heap);

}  // namespace k7q
