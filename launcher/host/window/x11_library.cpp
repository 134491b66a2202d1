#include "launcher/host/window/x11_library.h"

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

void Load() {
    // Kept open for the life of the process: Xlib's own atexit work runs from it.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return;
    bool all = true;
#define K7Q_X11_FIND(name) all = Find(x11, #name, &g_library.name) && all;
    K7Q_X11_FUNCTIONS(K7Q_X11_FIND)
    K7Q_X11_SERVICE_FUNCTIONS(K7Q_X11_FIND)
    if (!all) {
        dlclose(x11);
        return;
    }
#undef K7Q_X11_FIND
    if (void* ext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL)) {
        bool shm = true;
#define K7Q_XEXT_FIND(name) shm = Find(ext, #name, &g_library.name) && shm;
        K7Q_XEXT_FUNCTIONS(K7Q_XEXT_FIND)
#undef K7Q_XEXT_FIND
        g_library.hasShm = shm;
        if (!shm) dlclose(ext);
    }
    // Mesa's EGL and the launcher's UI thread share the connection later on.
    if (!g_library.XInitThreads()) return;
    g_loaded = &g_library;
}

}  // namespace

const X11Library* X11LibraryGet() {
    static std::once_flag once;
    std::call_once(once, Load);
    return g_loaded;
}

}  // namespace k7q::host
