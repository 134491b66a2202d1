#include "launcher/host/host_stack.h"

#include <sys/mman.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace k7q::host {

bool StackAllocate(size_t size, Stack* out) {
    *out = {};
    if (size == 0 || size > (size_t{1} << 40)) return false;
    size_t usable = (size + kStackPageSize - 1) & ~(kStackPageSize - 1);
    size_t total = usable + kStackPageSize;
    // MAP_NORESERVE: only the pages a context touches are backed.
    void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (map == MAP_FAILED) return false;
    if (mprotect(map, kStackPageSize, PROT_NONE) != 0) {
        munmap(map, total);
        return false;
    }
    out->guard = map;
    out->base = static_cast<char*>(map) + kStackPageSize;
    out->size = usable;
    return true;
}

void StackFree(Stack* stack) {
#if defined(__SANITIZE_ADDRESS__)
    // A context's last frames never return, so their red zones stay marked; a stack mapped
    // later at the same place must not inherit them.
    if (stack->base) __asan_unpoison_memory_region(stack->base, stack->size);
#endif
    if (stack->guard) munmap(stack->guard, stack->size + kStackPageSize);
    *stack = {};
}

bool StackGuardContains(const Stack& stack, const void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    auto g = reinterpret_cast<uintptr_t>(stack.guard);
    return stack.guard && a >= g && a < g + kStackPageSize;
}

}  // namespace k7q::host
