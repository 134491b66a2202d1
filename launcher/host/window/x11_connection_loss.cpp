#include "launcher/host/window/x11_connection_loss.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/x11/x11_library.h"

namespace k7q::host {
namespace {

// Xlib's own handler calls exit() on the thread whose call failed: the window watcher, the
// UI thread inside the window lock, a video sink's thread. exit()'s destructors then join that
// very thread or wait for the lock it holds. Nothing can be drawn or read any more, so the
// process ends here without them.
int EndOnLostConnection(Display* display) {
    std::fprintf(stderr, "X connection to %s broken: the launcher ends.\n", DisplayString(display));
    std::fflush(nullptr);
    std::quick_exit(1);
}

}  // namespace

bool X11ConnectionLossHandlerInstall() {
    const X11Library* x = X11LibraryGet();
    if (!x) return false;
    static std::once_flag once;
    std::call_once(once, [x] { x->XSetIOErrorHandler(EndOnLostConnection); });
    return true;
}

}  // namespace k7q::host
