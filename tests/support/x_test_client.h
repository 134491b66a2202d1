// What a test's own X client does to the launcher's windows: finds them by class, lists
// their child windows, and presses keys through XTest (a key symbol that the keyboard lacks
// is first given a free key code) and clicks through it. Every wait is bounded.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace k7q::testing {

inline std::vector<Window> ChildWindows(Display* display, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, w, &root, &parent, &children, &count);
    std::vector<Window> out(children, children + count);
    if (children) XFree(children);
    return out;
}

// The first top-level window of that class with at least `children` child windows (its
// controls may still be being made when it appears); 0 when none comes within ten seconds.
inline Window FindWindowOfClass(Display* display, const char* className, size_t children = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (Window w : ChildWindows(display, DefaultRootWindow(display))) {
            XClassHint hint{};
            if (!XGetClassHint(display, w, &hint)) continue;
            const bool match = std::strcmp(hint.res_class, className) == 0;
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (match && ChildWindows(display, w).size() >= children) return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

inline bool AwaitFocus(Display* display, Window w) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == w) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline KeyCode SpareKeyFor(Display* display, KeySym sym) {
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &per);
    KeyCode spare = 0;
    for (int k = high; k >= low && !spare; --k) {
        bool empty = true;
        for (int i = 0; i < per; ++i) empty = empty && map[(k - low) * per + i] == NoSymbol;
        if (empty) spare = static_cast<KeyCode>(k);
    }
    XFree(map);
    KeySym one[1] = {sym};
    XChangeKeyboardMapping(display, spare, 1, one, 1);
    XSync(display, False);
    return spare;
}

// A left click at a screen point.
inline void ClickAt(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, 0, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

inline void TypeKey(Display* display, KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    if (!code) code = SpareKeyFor(display, sym);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
}

}  // namespace k7q::testing
