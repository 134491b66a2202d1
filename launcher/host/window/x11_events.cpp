// The X window system's events: Pump() reads and translates them into the launcher's; the
// watcher thread only polls the connection and calls the wake function.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>

#include <vector>

#include "launcher/host/window/x11_windows.h"

namespace k7q::host {
namespace {

// Key symbols to the launcher's virtual-key codes; extended marks the keys of the
// navigation block, the right-hand modifiers and the keypad's Enter and divide.
struct KeyRow {
    // Lookups compare this symbol exactly, so a key with several symbols needs a row for each.
    KeySym sym;
    uint16_t key;
    bool extended;
};
// Keypad rows use the symbols without Num Lock because Translate asks for a key's first symbol:
// keypad 1 normally arrives as XK_KP_End and becomes 0x61, the same code XK_KP_1 gets by
// arithmetic.
constexpr KeyRow kKeys[] = {
    {XK_BackSpace, 0x08, false}, {XK_Tab, 0x09, false}, {XK_ISO_Left_Tab, 0x09, false},
    {XK_Return, 0x0D, false}, {XK_KP_Enter, 0x0D, true}, {XK_Pause, 0x13, false},
    {XK_Caps_Lock, 0x14, false}, {XK_Escape, 0x1B, false}, {XK_space, 0x20, false},
    {XK_Prior, 0x21, true}, {XK_Next, 0x22, true}, {XK_End, 0x23, true}, {XK_Home, 0x24, true},
    {XK_Left, 0x25, true}, {XK_Up, 0x26, true}, {XK_Right, 0x27, true}, {XK_Down, 0x28, true},
    {XK_Print, 0x2C, true}, {XK_Insert, 0x2D, true}, {XK_Delete, 0x2E, true},
    {XK_Super_L, 0x5B, true}, {XK_Super_R, 0x5C, true}, {XK_Menu, 0x5D, true},
    {XK_KP_Insert, 0x60, false}, {XK_KP_End, 0x61, false}, {XK_KP_Down, 0x62, false},
    {XK_KP_Next, 0x63, false}, {XK_KP_Left, 0x64, false}, {XK_KP_Begin, 0x65, false},
    {XK_KP_Right, 0x66, false}, {XK_KP_Home, 0x67, false}, {XK_KP_Up, 0x68, false},
    {XK_KP_Prior, 0x69, false}, {XK_KP_Multiply, 0x6A, false}, {XK_KP_Add, 0x6B, false},
    {XK_KP_Subtract, 0x6D, false}, {XK_KP_Delete, 0x6E, false}, {XK_KP_Decimal, 0x6E, false},
    {XK_KP_Divide, 0x6F, true}, {XK_Num_Lock, 0x90, true}, {XK_Scroll_Lock, 0x91, false},
    {XK_Shift_L, 0x10, false}, {XK_Shift_R, 0x10, false}, {XK_Control_L, 0x11, false},
    {XK_Control_R, 0x11, true}, {XK_Alt_L, 0x12, false}, {XK_Alt_R, 0x12, true},
    {XK_ISO_Level3_Shift, 0x12, true}, {XK_semicolon, 0xBA, false}, {XK_equal, 0xBB, false},
    {XK_comma, 0xBC, false}, {XK_minus, 0xBD, false}, {XK_period, 0xBE, false},
    {XK_slash, 0xBF, false}, {XK_grave, 0xC0, false}, {XK_bracketleft, 0xDB, false},
    {XK_backslash, 0xDC, false}, {XK_bracketright, 0xDD, false}, {XK_apostrophe, 0xDE, false},
    {XF86XK_AudioLowerVolume, 0xAE, true}, {XF86XK_AudioRaiseVolume, 0xAF, true},
};

// Key 0 means the symbol has no virtual key; Translate then reports no key event for it.
void VirtualKeyOf(KeySym sym, uint32_t* key, bool* extended) {
    *key = 0;
    *extended = false;
    // These ranges are contiguous in both numberings, so an offset is enough: XK_c lies 2 after
    // XK_a and gives 0x43, XK_KP_7 gives 0x67 and XK_F5 gives 0x74. Small and capital letters
    // share one code.
    if (sym >= XK_a && sym <= XK_z) {
        *key = 'A' + static_cast<uint32_t>(sym - XK_a);
    } else if (sym >= XK_A && sym <= XK_Z) {
        *key = static_cast<uint32_t>(sym);
    } else if (sym >= XK_0 && sym <= XK_9) {
        *key = static_cast<uint32_t>(sym);
    } else if (sym >= XK_KP_0 && sym <= XK_KP_9) {
        *key = 0x60 + static_cast<uint32_t>(sym - XK_KP_0);
    } else if (sym >= XK_F1 && sym <= XK_F24) {
        *key = 0x70 + static_cast<uint32_t>(sym - XK_F1);
    } else {
        // Symbols outside the ranges are searched for in order; without a match the zero and false
        // set at the top stand.
        for (const KeyRow& row : kKeys)
            if (row.sym == sym) {
                *key = row.key;
                *extended = row.extended;
                return;
            }
    }
}

// Code point of a key symbol that XLookupString left without text; 0 when none.
uint32_t CodePointOf(KeySym sym) {
    // X encodes a Unicode character as 0x01000000 plus its code point, so 0x010020AC gives 0x20AC.
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<uint32_t>(sym & 0xFFFFFF);
    return 0;
}

}  // namespace

// Function and argument change together under the lock, so Pump never pairs a new sink with an old
// argument.
void X11Windows::SetEventSink(WindowEventSink sink, void* user) {
    std::lock_guard lock(mutex_);
    sink_ = sink;
    sinkUser_ = user;
}

void X11Windows::SetWake(void (*wake)(void*), void* user) {
    std::lock_guard lock(mutex_);
    wake_ = wake;
    wakeUser_ = user;
    // Events may have been queued before there was a function to call; this reports them at once
    // instead of at the watcher's next round. The wake function runs with the lock held.
    WakeIfQueued();
}

// Drains the connection under the lock into a local list and calls the sink after the lock is
// released, so a sink may call back into methods that take the lock.
void X11Windows::Pump() {
    std::vector<WindowEvent> events;
    WindowEventSink sink;
    void* user;
    {
        std::lock_guard lock(mutex_);
        // Rearms the wake: after this, the next queued event may call the wake function once more.
        wakePending_ = false;
        while (x_.XPending(display_) > 0) {
            XEvent event;
            x_.XNextEvent(display_, &event);
            Translate(event, &events);
        }
        sink = sink_;
        user = sinkUser_;
    }
    // Without a sink the events are dropped, but Translate has already brought the held keys and
    // window records up to date.
    if (!sink) return;
    for (const WindowEvent& e : events) sink(e, user);
}

// Runs with the lock held, since it reads and changes held_ and windows_. One X event may yield
// none, one or several launcher events; a key press can give a key event followed by its
// characters.
void X11Windows::Translate(const XEvent& event, std::vector<WindowEvent>* out) {
    WindowEvent e{};
    e.window = static_cast<WindowId>(event.xany.window);
    switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            // Xlib's lookup functions take a pointer to a mutable event, so they get a copy.
            XKeyEvent key = event.xkey;
            bool down = event.type == KeyPress;
            unsigned code = key.keycode & 0xFF;
            e.kind = WindowEventKind::kKey;
            e.down = down;
            // A press of a key that has not been released since its last press is a repeat; held_
            // must be read before it is updated.
            e.repeat = down && held_[code];
            held_[code] = down;
            // X keycodes lie 8 above the keyboard's scan codes, so keycode 38 becomes 30; smaller
            // codes give 0 rather than wrapping round.
            e.scanCode = code >= 8 ? code - 8 : 0;
            // Index 0 asks for the unshifted symbol, so the virtual key stays the same whatever
            // modifiers are down.
            VirtualKeyOf(x_.XLookupKeysym(&key, 0), &e.virtualKey, &e.extended);
            // A key without a virtual code is not reported as a key, yet its text below still is.
            if (e.virtualKey) out->push_back(e);
            if (!down) return;
            char text[16];
            KeySym sym = 0;
            int n = x_.XLookupString(&key, text, sizeof(text), &sym, nullptr);
            WindowEvent c{};
            c.kind = WindowEventKind::kCharacter;
            c.window = e.window;
            for (int i = 0; i < n; ++i) {
                // The unsigned cast keeps bytes above 0x7F positive: 0xE9 stays 233.
                c.character = static_cast<unsigned char>(text[i]);  // Latin-1
                out->push_back(c);
            }
            if (n <= 0 && (c.character = CodePointOf(sym)) != 0) out->push_back(c);
            return;
        }
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = event.xbutton;
            bool down = event.type == ButtonPress;
            // X reports a wheel notch as a press and a release of button 4 or 5; counting the
            // press alone gives one step of 120 per notch.
            if (b.button == Button4 || b.button == Button5) {
                if (!down) return;
                e.kind = WindowEventKind::kWheel;
                e.wheelDelta = b.button == Button4 ? 120 : -120;
            } else if (b.button >= Button1 && b.button <= Button3) {
                e.kind = WindowEventKind::kButton;
                // X numbers the middle button 2 and the right one 3; here left is 0, right 1 and
                // middle 2.
                e.button = b.button == Button1 ? 0 : b.button == Button3 ? 1 : 2;
                e.down = down;
            } else {
                return;
            }
            e.x = b.x;
            e.y = b.y;
            out->push_back(e);
            return;
        }
        case MotionNotify: {
            const XMotionEvent& m = event.xmotion;
            e.kind = WindowEventKind::kMotion;
            e.x = m.x;
            e.y = m.y;
            // The bits follow the same order as the button numbers: left and middle held together
            // give 1 + 4 = 5.
            e.buttons = (m.state & Button1Mask ? 1u : 0u) | (m.state & Button3Mask ? 2u : 0u) |
                        (m.state & Button2Mask ? 4u : 0u);
            out->push_back(e);
            return;
        }
        case FocusIn:
        case FocusOut: {
            const XFocusChangeEvent& f = event.xfocus;
            // Focus moving to or from a child window, or merely following the pointer, is not a
            // change for this window.
            if (f.detail == NotifyPointer || f.detail == NotifyInferior) return;
            // Keyboard grabs move the focus only for a while.
            if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
            e.kind = WindowEventKind::kFocus;
            e.focused = event.type == FocusIn;
            // Focus that reverts to the root or to none leaves no window in the foreground.
            e.focusElsewhere = event.type == FocusOut && f.detail != NotifyPointerRoot && f.detail != NotifyDetailNone;
            out->push_back(e);
            return;
        }
        case LeaveNotify: {
            const XCrossingEvent& c = event.xcrossing;
            // The pointer entering a child has not left the window, and crossings caused by grabs
            // are not real movement.
            if (c.detail == NotifyInferior || c.mode != NotifyNormal) return;
            e.kind = WindowEventKind::kLeave;
            e.x = c.x;
            e.y = c.y;
            out->push_back(e);
            return;
        }
        case ClientMessage: {
            const XClientMessageEvent& m = event.xclient;
            // The window manager's close button arrives as this message. The window stays alive;
            // the sink decides what to do.
            if (m.message_type != protocols_ || static_cast<Atom>(m.data.l[0]) != deleteWindow_) return;
            e.kind = WindowEventKind::kClose;
            out->push_back(e);
            return;
        }
        case ConfigureNotify: {
            const XConfigureEvent& c = event.xconfigure;
            // The common header names the window the event was reported to; this field names the
            // one that was configured.
            e.window = static_cast<WindowId>(c.window);
            e.width = static_cast<uint32_t>(c.width);
            e.height = static_cast<uint32_t>(c.height);
            if (c.window == root_) {
                e.kind = WindowEventKind::kDisplayChange;
                out->push_back(e);
                return;
            }
            auto it = windows_.find(e.window);
            if (it == windows_.end()) return;
            // Moves send this notice too, so an unchanged size is not reported.
            if (it->second.width == e.width && it->second.height == e.height) return;
            it->second.width = e.width;
            it->second.height = e.height;
            e.kind = WindowEventKind::kSize;
            out->push_back(e);
            return;
        }
        case MapNotify:
        case UnmapNotify: {
            e.window = static_cast<WindowId>(event.type == MapNotify ? event.xmap.window : event.xunmap.window);
            auto it = windows_.find(e.window);
            if (it == windows_.end() || !it->second.topLevel) return;
            // Show clears visible before it unmaps, which is how a window hidden by the launcher
            // is told from a minimised one.
            if (event.type == UnmapNotify) {
                if (!it->second.visible) return;  // hidden by us, not by the user
                it->second.minimised = true;
                e.kind = WindowEventKind::kMinimized;
            } else {
                // Only a restore reports the size again; the first size came at creation.
                if (!it->second.minimised) return;
                it->second.minimised = false;
                e.kind = WindowEventKind::kSize;
                e.width = it->second.width;
                e.height = it->second.height;
            }
            out->push_back(e);
            return;
        }
        case Expose:
            // The count says how many exposures of the same series still follow, so a series gives
            // one event, at its end.
            if (event.xexpose.count != 0) return;
            e.kind = WindowEventKind::kExpose;
            out->push_back(e);
            return;
        default:
            return;
    }
}

// Called with the lock held: events that Xlib read while answering a request.
void X11Windows::WakeIfQueued() {
    // QueuedAlready looks at Xlib's own queue without reading the connection. The pending flag
    // holds further wakes back until Pump clears it.
    if (wake_ && !wakePending_ && x_.XEventsQueued(display_, QueuedAlready) > 0) {
        wakePending_ = true;
        wake_(wakeUser_);
    }
}

// Body of the watcher thread; it returns when the stop pipe becomes readable or closes, or when
// poll fails for a reason other than a signal.
void X11Windows::Watch() {
    pollfd fds[2] = {{x_.XConnectionNumber(display_), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        // An interrupted poll may leave these fields untouched, so old results must not survive
        // into the checks below.
        fds[0].revents = fds[1].revents = 0;
        // The timeout matters: events Xlib has already read into its queue no longer make the
        // connection readable, and the regular round still finds them.
        int ready = poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        std::lock_guard lock(mutex_);
        if (wake_ && !wakePending_ && x_.XEventsQueued(display_, QueuedAfterReading) > 0) {
            wakePending_ = true;
            wake_(wakeUser_);
        }
    }
}
}  // namespace k7q::host
