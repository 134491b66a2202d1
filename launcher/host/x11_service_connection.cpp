/*
 * Opens connections to the X display named by DISPLAY whose protocol errors are swallowed, while
 * errors on other displays go on to the handler installed before. An open claims a free slot in a
 * shared table, and the process-wide handler looks up each failing display there.
 */
#include "launcher/host/x11_service_connection.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace k7q::host {
namespace {

constexpr int kQuietMax = 8;
std::atomic<Display*> g_quiet[kQuietMax];
XErrorHandler g_previous = nullptr;

int Handle(Display* display, XErrorEvent* error) {
    for (const auto& quiet : g_quiet)
        if (quiet.load() == display) return 0;
    return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

bool X11ServiceOpen(X11ServiceConnection* connection) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    const X11Library* x = X11LibraryGet();
    if (!x) return false;
    Display* display = x->XOpenDisplay(name);
    if (!display) return false;
    bool listed = false;
    for (auto& quiet : g_quiet) {
        Display* none = nullptr;
        if (quiet.compare_exchange_strong(none, display)) {
            listed = true;
            break;
        }
    }
    if (!listed) {
        x->XCloseDisplay(display);
        return false;
    }
    static std::once_flag handler;
    // Installed once only: a second call would get Handle back as g_previous, and Handle would
    // then call itself.
    std::call_once(handler, [x] { g_previous = x->XSetErrorHandler(Handle); });
    connection->x = x;
    connection->display = display;
    return true;
}

void X11ServiceClose(X11ServiceConnection* connection) {
    if (!connection->display) return;
    connection->x->XCloseDisplay(connection->display);
    // The slot is given up after XCloseDisplay, whose final sync can still deliver errors for this
    // display.
    for (auto& quiet : g_quiet) {
        Display* mine = connection->display;
        quiet.compare_exchange_strong(mine, nullptr);
    }
    connection->display = nullptr;
}

}  // namespace k7q::host
