// The application's numbered heaps, the memory device and the k7qMemory/k7qMalloc family.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_memory.h"

namespace k7q {

// The memory device's start (reads MemSize%d / MemFlags%d and creates the heaps) and stop.
int MemoryStart();
void MemoryStop();

// Per-thread current heap and memory manager.
bool ThreadMemStateCreate();
void ThreadMemStateFree();

// Sum of the sizes of all heaps created; never reduced.
int64_t HeapTotalSize();

int32_t k7qMemoryGetError();
const char* k7qMemoryGetErrorString();
void* k7qMallocBase(size_t size);
void* k7qReallocBase(void* block, size_t size);
void k7qFreeBase(void* block);
void* k7qMalloc(size_t size);
void* k7qRealloc(void* block, size_t size);
void k7qFree(void* block);
int k7qMemoryGetUserMemMgr(K7qMemoryManager* out);
int k7qMemorySetUserMemMgr(const K7qMemoryManager* table);
int32_t k7qMemoryGetInt(int32_t property);
int k7qMemorySetInt(int32_t property, int32_t value);
int k7qMemoryHeapCreate(int32_t heap);
int k7qMemoryHeapDestroy(int32_t heap, int32_t refuseIfUsed);
void* k7qMemoryHeapAddress(int32_t heap);

}  // namespace k7q
