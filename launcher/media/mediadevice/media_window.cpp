/*
 * Keeps a table from media windows to their parent and owner, and uses it to route input.
 * MediaWindowCreate adds to the table and MediaWindowDestroy takes out of it, while
 * MediaWindowProc looks the parent up for mouse and touch messages and sends them there. The
 * rectangle helpers at the end turn surface pixels into main-window client pixels.
 */
#include "launcher/media/mediadevice/media_window.h"

#include <map>
#include <mutex>

#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/main_window.h"

namespace k7q {
namespace {

// The desktop platform's child and visible style bits, as the window services read them.
constexpr uint32_t kMediaWindowStyle = 0x40000000 | 0x10000000;

struct MediaWindowRecord {
    WindowHandle parent;
    void* owner;
};
std::mutex g_windowLock;
std::map<WindowHandle, MediaWindowRecord> g_windows;

// Low and High take the two unsigned 16-bit halves of a packed point: 0x00200010 gives x 16 and y
// 32.
int32_t Low(intptr_t l) { return static_cast<int32_t>(static_cast<uintptr_t>(l) & 0xFFFF); }
int32_t High(intptr_t l) { return static_cast<int32_t>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF); }

// The lock is let go on return, so the parent's handler can call back into these functions without
// a deadlock.
WindowHandle ParentOf(WindowHandle window) {
    std::lock_guard<std::mutex> guard(g_windowLock);
    auto it = g_windows.find(window);
    return it == g_windows.end() ? 0 : it->second.parent;
}

}  // namespace

// Registered again after the window classes were reset; a second registration only fails.
void MediaWindowRegisterClass() { WindowClassRegister(kMediaWindowClass, MediaWindowProc); }

intptr_t MediaWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
    case kMsgMButtonDown:
    case kMsgMButtonUp: {
        WindowHandle parent = ParentOf(window);
        int32_t x = 0, y = 0;
        // A click at (10, 20) in a child placed at (100, 50) reaches the parent as (110, 70).
        if (parent && WindowGetPosition(window, &x, &y) == 0)
            WindowSendMessage(parent, message, wParam, PackPoint(Low(lParam) + x, High(lParam) + y));
        return 0;
    }
    case kMsgTouch:
        if (WindowHandle parent = ParentOf(window)) WindowSendMessage(parent, message, wParam, lParam);
        return 0;
    // Answered here so that the default procedure does not act on them; a close message, for one,
    // leaves the window's record in place.
    case kMsgCreate:
    case kMsgSize:
    case kMsgPaint:
    case kMsgClose:
    case kMsgEraseBackground:
    case kMsgCommand:
        return 0;
    default:
        return WindowDefaultProc(window, message, wParam, lParam);
    }
}

int MediaWindowCreate(WindowHandle* slot, const char* title, const MediaRect& rect, void* owner) {
    MediaWindowDestroy(slot);
    MediaWindowRegisterClass();
    WindowHandle parent = MainWindowShownChild();
    if (!parent) parent = MainWindowHandle();
    WindowHandle window = WindowCreateOnOS(kMediaWindowClass, title ? title : "", kMediaWindowStyle, rect.x, rect.y,
                                           rect.width, rect.height, parent);
    if (!window) return 0;
    {
        std::lock_guard<std::mutex> guard(g_windowLock);
        g_windows[window] = {parent, owner};
    }
    WindowShowOnOS(window, true);
    *slot = window;
    return 0;
}

int MediaWindowDestroy(WindowHandle* slot) {
    if (!slot || !*slot) return 0;
    // The slot and the record are cleared before the window goes, so messages sent during its
    // destruction are no longer passed to the parent.
    WindowHandle window = *slot;
    *slot = 0;
    {
        std::lock_guard<std::mutex> guard(g_windowLock);
        g_windows.erase(window);
    }
    return WindowDestroyOnOS(window) ? 1 : 0;
}

void* MediaWindowOwner(WindowHandle window) {
    std::lock_guard<std::mutex> guard(g_windowLock);
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : it->second.owner;
}

void MediaRectToWindow(const MediaRect& in, MediaRect* out) {
    int32_t cw = 0, ch = 0;
    WindowClientSize(MainWindowHandle(), &cw, &ch);
    *out = MediaRectScale(in, cw, ch, k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT));
}

void MediaRectSet(int32_t x, int32_t y, int32_t width, int32_t height, MediaRect* surface, MediaRect* window) {
    *surface = {x, y, width, height};
    // Holds for the present window and surface sizes only; after either changes, it must be worked
    // out again.
    MediaRectToWindow(*surface, window);
}

}  // namespace k7q
