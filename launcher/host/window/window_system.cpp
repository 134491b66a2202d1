/*
 * Keeps the process's one window system behind a mutex: the first request opens it and later ones
 * get the same object, while a replacement swaps the owner and hands the old one back.
 */
#include "launcher/host/window/window_system.h"

#include <cstdlib>
#include <mutex>

namespace k7q::host {
namespace {

std::mutex g_mutex;
std::unique_ptr<WindowSystem> g_system;

}  // namespace

size_t WindowListCopy(const WindowId* list, size_t count, WindowId* out, size_t max) {
    for (size_t i = 0; i < count && i < max; ++i) out[i] = list[i];
    return count;
}

WindowSystem& WindowSystemGet() {
    std::lock_guard lock(g_mutex);
    if (!g_system) {
        const char* display = std::getenv("DISPLAY");
        // An unset or empty DISPLAY skips X11, and a failed open leaves g_system null, so both
        // cases reach the headless line.
        if (display && *display) g_system = WindowSystemOpenX11(display);
        if (!g_system) g_system = WindowSystemOpenHeadless();
    }
    return *g_system;
}

// References from WindowSystemGet to the old system stay good only while the returned owner lives.
std::unique_ptr<WindowSystem> WindowSystemReplace(std::unique_ptr<WindowSystem> next) {
    std::lock_guard lock(g_mutex);
    std::swap(g_system, next);
    return next;
}

}  // namespace k7q::host
