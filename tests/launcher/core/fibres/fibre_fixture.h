// Shared by the fibre tests that check which stack their code runs on.
#pragma once

#include <cstdint>

#include "launcher/core/fibres/fibres.h"

namespace k7q::test {

// Whether address lies on the calling thread's application stack; false when it has none.
inline bool OnAppStack(const void* address) {
    FibreContext* app = FibreAppStack();
    if (!app) return false;
    auto a = reinterpret_cast<uintptr_t>(address);
    auto base = reinterpret_cast<uintptr_t>(app->stack.base);
    return a >= base && a < base + app->stack.size;
}

}  // namespace k7q::test
