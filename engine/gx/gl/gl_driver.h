// Calls of the platform's GL ES and EGL entries through the module's API table, typed by the
// Khronos declarations. The table slot is read at each call, so a table bound later (or a
// test's recording table) takes effect at once.
#pragma once

#include <cstdint>

#include "engine/core/api.h"
#include "engine/gx/gl/gl_headers.h"

namespace zu::gl {

template <uint32_t Index, typename F>
struct DriverCall;

template <uint32_t Index, typename R, typename... A>
struct DriverCall<Index, R(A...)> {
    static R Call(A... arguments) { return reinterpret_cast<R (*)(A...)>(g_api[Index].function)(arguments...); }
};

}  // namespace zu::gl

// The platform entry of a GL ES or EGL name, callable with that function's arguments.
#define ZU_DRIVER(name) (&::zu::gl::DriverCall<::zu::kApi_##name, decltype(::name)>::Call)
