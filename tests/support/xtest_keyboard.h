// Keys pressed and released through XTest on a test's own X connection; a key symbol that the
// keyboard lacks is first given a free key code.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace k7q::testing {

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

inline void TypeKey(Display* display, KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    if (!code) code = SpareKeyFor(display, sym);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
}

}  // namespace k7q::testing
