// The window system on an X display through Xlib (opened at run time, x11_library.h).
// Presentation goes through an XImage in shared memory when the server offers MIT-SHM,
// else through a plain XImage. A watcher thread only polls the connection and calls the
// wake function; the events themselves are read and translated by Pump(). Display modes
// come from RandR when the server has it; cursor files are read through libXcursor (Windows
// .cur and .ani files decoded here first). This file opens the display and holds the
// connection's lifetime; the class's other concerns have their files (x11_windows.h).
#include <unistd.h>

#include <memory>
#include <mutex>

#include "launcher/host/window/x11_connection_loss.h"
#include "launcher/host/window/x11_windows.h"

namespace k7q::host {

std::atomic<int> X11Windows::lastError_{0};

int X11Windows::RecordError(Display*, XErrorEvent* error) {
    lastError_ = error->error_code;
    return 0;
}

X11Windows::X11Windows(const X11Library& x, Display* display) : x_(x), display_(display) {
    screen_ = x_.XDefaultScreen(display_);
    root_ = x_.XRootWindow(display_, screen_);
    visual_ = x_.XDefaultVisual(display_, screen_);
    depth_ = x_.XDefaultDepth(display_, screen_);
    protocols_ = x_.XInternAtom(display_, "WM_PROTOCOLS", False);
    deleteWindow_ = x_.XInternAtom(display_, "WM_DELETE_WINDOW", False);
    wmState_ = x_.XInternAtom(display_, "WM_STATE", False);
    motifHints_ = x_.XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    x_.XkbSetDetectableAutoRepeat(display_, True, nullptr);
    x_.XSelectInput(display_, root_, StructureNotifyMask);
    gc_ = x_.XCreateGC(display_, root_, 0, nullptr);
    shm_ = x_.hasShm && x_.XShmQueryExtension(display_);
    netActiveWindow_ = x_.XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    int event = 0, error = 0, major = 0, minor = 0;
    if (x_.hasRandr && x_.XRRQueryExtension(display_, &event, &error) &&
        x_.XRRQueryVersion(display_, &major, &minor) && (major > 1 || minor >= 2)) {
        randr_ = true;
        randr13_ = major > 1 || minor >= 3;  // current resources and the primary output
    }
    x_.XSync(display_, False);
    if (pipe(stopPipe_) == 0) watcher_ = std::thread([this] { Watch(); });
}

X11Windows::~X11Windows() {
    if (watcher_.joinable()) {
        char byte = 1;
        if (write(stopPipe_[1], &byte, 1) < 0) {}
        watcher_.join();
    }
    if (stopPipe_[0] >= 0) {
        close(stopPipe_[0]);
        close(stopPipe_[1]);
    }
    std::lock_guard lock(mutex_);
    for (auto& [id, r] : windows_) x_.XDestroyWindow(display_, static_cast<Window>(id));
    windows_.clear();
    for (Cursor c : shapes_)
        if (c) x_.XFreeCursor(display_, c);
    for (CursorId c : fileCursors_) x_.XFreeCursor(display_, static_cast<Cursor>(c));
    x_.XFreeGC(display_, gc_);
    x_.XCloseDisplay(display_);
}

std::unique_ptr<WindowSystem> WindowSystemOpenX11(const char* display) {
    const X11Library* x = X11LibraryGet();
    if (!x) return nullptr;
    Display* d = x->XOpenDisplay(display);
    if (!d) return nullptr;
    static std::once_flag handler;
    std::call_once(handler, [x] { x->XSetErrorHandler(X11Windows::RecordError); });
    X11ConnectionLossHandlerInstall();
    return std::make_unique<X11Windows>(*x, d);
}

}  // namespace k7q::host
