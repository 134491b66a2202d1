// The launcher's built-in extensions, in registration order, with the tables that exist.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

// Hands the list to the registry (registered at its first use).
void BuiltinExtensionsInstall();

// The debug heap extension's two functions; the heap is one guarded OS block.
void* DebugHeapGet();
int32_t DebugHeapSize();
// Frees the debug heap; the registry's stop calls it.
void DebugHeapRelease();

}  // namespace k7q
