// Runs a callable on the UI thread through the run-on-OS-thread call and answers its result
// (at once on the calling thread where that call says so, or when no UI thread runs).
#pragma once

#include <cstdint>
#include <type_traits>

#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/ui_thread.h"

namespace k7q {

template <typename F>
uintptr_t OnUiThread(F&& f) {
    using Callable = std::remove_reference_t<F>;
    OsCallFunction trampoline = [](uintptr_t p, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                   uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) -> uintptr_t {
        return static_cast<uintptr_t>((*reinterpret_cast<Callable*>(p))());
    };
    // Without a UI thread the caller is the only thread that touches windows.
    if (!UiThreadRunning()) return static_cast<uintptr_t>(f());
    return ThreadRunOnOS(trampoline, 1, reinterpret_cast<uintptr_t>(&f));
}

}  // namespace k7q
