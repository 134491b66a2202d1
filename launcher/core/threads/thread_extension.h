// The k7qThread extension's table: twenty entries, seven of them lock-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

// The table in slot order and its size in slots.
const void* const* ThreadExtensionTable(size_t* slots);
// One flag word per slot: 0x40 marks the lock-free entries.
const uint32_t* ThreadExtensionFlags();
// The extension's init: 0 when usable; non-zero ("unavailable") when thunks are off, the
// thread core is not started, or DisableThreads is set.
int ThreadExtensionInit();

}  // namespace k7q
