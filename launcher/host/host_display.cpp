#include "launcher/host/host_display.h"

#include <dlfcn.h>

#include <cstdlib>

namespace k7q::host {

void QueryPrimaryDisplaySize(int* width, int* height) {
    *width = kHeadlessWidth;
    *height = kHeadlessHeight;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return;
    using OpenFn = void* (*)(const char*);
    using ScreenFn = int (*)(void*);
    using SizeFn = int (*)(void*, int);
    using CloseFn = int (*)(void*);
    auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
    auto screen = reinterpret_cast<ScreenFn>(dlsym(x11, "XDefaultScreen"));
    auto displayWidth = reinterpret_cast<SizeFn>(dlsym(x11, "XDisplayWidth"));
    auto displayHeight = reinterpret_cast<SizeFn>(dlsym(x11, "XDisplayHeight"));
    auto close = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
    if (open && screen && displayWidth && displayHeight && close) {
        if (void* d = open(nullptr)) {
            int s = screen(d);
            int w = displayWidth(d, s), h = displayHeight(d, s);
            if (w > 0 && h > 0) {
                *width = w;
                *height = h;
            }
            close(d);
        }
    }
    dlclose(x11);
}

}  // namespace k7q::host
