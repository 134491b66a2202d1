#include "common/x11/x11_library.h"

#include <dlfcn.h>

#include <mutex>

namespace k7q::host {
namespace {

X11Library g_library;
const X11Library* g_loaded = nullptr;

template <typename F>
bool Find(void* handle, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(handle, name));
    return *out != nullptr;
}

// An optional library: kept open when every function was found.
bool FindAll(const char* file, bool (*find)(void* library)) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    if (find(library)) return true;
    dlclose(library);
    return false;
}

// Each table member is looked up in the library "lib"; "all" says whether every one was there.
#define K7Q_FIND(name) all = Find(lib, #name, &g_library.name) && all;

void Load() {
    // Kept open for the life of the process: Xlib's own atexit work runs from it.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    bool all = true;
    K7Q_X11_FUNCTIONS(K7Q_FIND)
    K7Q_X11_SERVICE_FUNCTIONS(K7Q_FIND)
    if (!all) {
        dlclose(lib);
        return;
    }
    g_library.hasShm = FindAll("libXext.so.6", [](void* lib) {
        bool all = true;
        K7Q_XEXT_FUNCTIONS(K7Q_FIND)
        return all;
    });
    g_library.hasRandr = FindAll("libXrandr.so.2", [](void* lib) {
        bool all = true;
        K7Q_XRANDR_FUNCTIONS(K7Q_FIND)
        return all;
    });
    g_library.hasXcursor = FindAll("libXcursor.so.1", [](void* lib) {
        bool all = true;
        K7Q_XCURSOR_FUNCTIONS(K7Q_FIND)
        return all;
    });
    // Mesa's EGL and the launcher's UI thread share the connection later on.
    if (!g_library.XInitThreads()) return;
    g_loaded = &g_library;
}
#undef K7Q_FIND

}  // namespace

const X11Library* X11LibraryGet() {
    static std::once_flag once;
    std::call_once(once, Load);
    return g_loaded;
}

}  // namespace k7q::host
