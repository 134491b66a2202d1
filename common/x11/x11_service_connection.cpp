/*
 * Opens and closes X connections whose protocol errors are swallowed. Opening enters the display
 * in a fixed table, and the first open installs a process-wide error handler that looks up each
 * failing display there and passes the others on to the handler it displaced. Closing shuts the
 * display, clears its entry and, for the last connection, takes the handler out again.
 */
#include "common/x11/x11_service_connection.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace k7q::host {
namespace {

constexpr int kQuietMax = 8;
std::atomic<Display*> g_quiet[kQuietMax];
// The handler is ours only while a connection is open: code that installs it may be unloaded.
std::mutex g_handlerLock;
int g_open = 0;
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
        // The atomic exchange keeps two threads from claiming one slot; with all eight taken the
        // open fails.
        if (quiet.compare_exchange_strong(none, display)) {
            listed = true;
            break;
        }
    }
    if (!listed) {
        x->XCloseDisplay(display);
        return false;
    }
    {
        std::lock_guard hold(g_handlerLock);
        if (g_open++ == 0) g_previous = x->XSetErrorHandler(Handle);
    }
    connection->x = x;
    connection->display = display;
    return true;
}

void X11ServiceClose(X11ServiceConnection* connection) {
    if (!connection->display) return;
    // Closing flushes outstanding requests, so late errors may still arrive here: the display must
    // stay listed until this returns.
    connection->x->XCloseDisplay(connection->display);
    for (auto& quiet : g_quiet) {
        // Set afresh for each slot, because a failed exchange overwrites it with the slot's
        // content.
        Display* mine = connection->display;
        quiet.compare_exchange_strong(mine, nullptr);
    }
    connection->display = nullptr;
    std::lock_guard hold(g_handlerLock);
    if (--g_open > 0) return;
    // Someone else's handler set since stays.
    const XErrorHandler current = connection->x->XSetErrorHandler(g_previous);
    if (current != Handle) connection->x->XSetErrorHandler(current);
}

}  // namespace k7q::host
