// Loading the media libraries at the first call of one of their functions (the stubs of
// media_libraries_x86_64.S), not when the launcher starts.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace k7q::host {
namespace {

// The sonames of what the media layer calls; each keeps its own dependencies.
constexpr const char* kLibraries[] = {
    "libgstreamer-1.0.so.0", "libgstapp-1.0.so.0",  "libgstvideo-1.0.so.0",
    "libgstpbutils-1.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0",
};
constexpr int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

std::once_flag g_loadOnce;
void* g_handles[kLibraryCount] = {};

void Load() {
    for (int i = 0; i < kLibraryCount; ++i) {
        g_handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_GLOBAL);
        if (!g_handles[i]) std::fprintf(stderr, "media: %s\n", dlerror());
    }
}

// What a function of a library that cannot be loaded answers: 0, null and false, so that
// GStreamer does not start.
uintptr_t Absent() { return 0; }

}  // namespace
}  // namespace k7q::host

// Called by a stub's first call with its slot {function, name}: the function, which the
// slot keeps from now on.
extern "C" void* k7q_media_bind(void** slot) {
    using namespace k7q::host;
    std::call_once(g_loadOnce, Load);
    const char* name = static_cast<const char*>(slot[1]);
    void* function = nullptr;
    // Through the handles, never the global scope: there the name is this stub.
    for (void* handle : g_handles)
        if (handle && (function = dlsym(handle, name)) != nullptr) break;
    if (!function) function = reinterpret_cast<void*>(&Absent);
    __atomic_store_n(&slot[0], function, __ATOMIC_RELEASE);
    return function;
}
