// Stacks for our own contexts: mapped memory with a no-access guard page below the usable
// range, so that an overflow faults at a known address instead of running into other memory.
#pragma once

#include <cstddef>

namespace k7q::host {

constexpr size_t kStackPageSize = 4096;

struct Stack {
    void* base = nullptr;   // lowest usable byte
    size_t size = 0;        // usable bytes, a multiple of the page size
    void* guard = nullptr;  // the guard page just below base
};

// Maps size bytes (raised to whole pages) plus the guard page; false when the mapping fails.
bool StackAllocate(size_t size, Stack* out);
void StackFree(Stack* stack);

// Whether address lies in the guard page of stack.
bool StackGuardContains(const Stack& stack, const void* address);

}  // namespace k7q::host
