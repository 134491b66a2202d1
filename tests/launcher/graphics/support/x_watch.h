// Watching the real launcher's windows on a private Xvfb from a connection of the test's own:
// the server and the connection for one test, top-level windows found by a test of their
// attributes, and pixels read back, every wait bounded.
#pragma once

#include "tests/launcher/graphics/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace k7q::testing {

// The window's pixel at (x, y) as 0xRRGGBB; all bits set when it cannot be read.
inline unsigned long WindowPixel(Display* d, Window w, int x, int y) {
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xffffffffu;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return p;
}

// What a window manager sends when the user closes the window.
inline void AskToClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// Frames reach the server through the drawing connection, not the watching one: wait until
// the pixel shows the colour.
inline bool AwaitWindowPixel(Display* d, Window w, int x, int y, unsigned long colour,
                             std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        if (WindowPixel(d, w, x, y) == colour) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

class XWatch {
public:
    // False when Xvfb cannot start or be connected to.
    bool Start(const char* screen = "640x480x24") {
        if (!xvfb_.Start(screen)) return false;
        display_ = XOpenDisplay(xvfb_.Name().c_str());
        if (!display_) return false;
        // The launcher's windows may go while they are read: a failed request is not fatal.
        previous_ = XSetErrorHandler(&IgnoreErrors);
        return true;
    }
    ~XWatch() {
        if (display_) {
            XCloseDisplay(display_);
            XSetErrorHandler(previous_);
        }
    }
    Display* display() const { return display_; }
    const std::string& Name() const { return xvfb_.Name(); }

    // The first viewable top-level window that fits; 0 when none comes in the time.
    template <typename Fits>
    Window AwaitWindow(Fits fits, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
            Window found = 0;
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
                    fits(children[i], a))
                    found = children[i];
            }
            if (children) XFree(children);
            if (found) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    Window AwaitWindowSized(int width, int height, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        return AwaitWindow([&](Window, const XWindowAttributes& a) { return a.width == width && a.height == height; },
                           wait);
    }
    Window AwaitWindowTitled(const std::string& title, std::chrono::milliseconds wait) {
        return AwaitWindow(
            [&](Window w, const XWindowAttributes&) {
                char* name = nullptr;
                if (!XFetchName(display_, w, &name) || !name) return false;
                const bool same = title == name;
                XFree(name);
                return same;
            },
            wait);
    }

    unsigned long PixelAt(Window w, int x, int y) { return WindowPixel(display_, w, x, y); }
    bool AwaitPixel(Window w, int x, int y, unsigned long colour,
                    std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        return AwaitWindowPixel(display_, w, x, y, colour, wait);
    }

private:
    static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

    Xvfb xvfb_;
    Display* display_ = nullptr;
    XErrorHandler previous_ = nullptr;
};

}  // namespace k7q::testing
