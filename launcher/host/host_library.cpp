#include "launcher/host/host_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace k7q::host {
namespace {
thread_local char t_lastError[256];

void Remember(const char* text) {
    if (!text) text = "";
    std::strncpy(t_lastError, text, sizeof(t_lastError) - 1);
    t_lastError[sizeof(t_lastError) - 1] = '\0';
}
}  // namespace

void* LibraryOpen(const char* path) {
    dlerror();
    // Local binding keeps each module's symbols to itself.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    Remember(handle ? "" : dlerror());
    return handle;
}

bool LibraryClose(void* handle) {
    dlerror();
    bool ok = handle && dlclose(handle) == 0;
    Remember(ok ? "" : (handle ? dlerror() : "null handle"));
    return ok;
}

void* LibrarySymbol(void* handle, const char* name) {
    dlerror();
    void* address = handle && name ? dlsym(handle, name) : nullptr;
    Remember(address ? "" : dlerror());
    return address;
}

const char* LibraryLastError() { return t_lastError; }

bool ProgramFolder(char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1) return false;
    buffer[n] = '\0';
    char* slash = std::strrchr(buffer, '/');
    if (!slash) return false;
    *slash = '\0';
    return true;
}

}  // namespace k7q::host
