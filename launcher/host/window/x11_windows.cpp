// The X window system's windows: creation, geometry and the window manager's hints.
#include <poll.h>

#include <chrono>
#include <map>
#include <vector>

#include "launcher/host/window/x11_windows.h"

namespace k7q::host {

WindowId X11Windows::Create(const WindowSpec& spec) {
    std::lock_guard lock(mutex_);
    if (spec.width == 0 || spec.height == 0) return 0;
    if (spec.parent && !windows_.count(spec.parent)) return 0;
    const bool topLevel = spec.parent == 0;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | LeaveWindowMask | StructureNotifyMask | ExposureMask |
                            (topLevel ? FocusChangeMask : 0);
    Window parent = topLevel ? root_ : static_cast<Window>(spec.parent);
    Window w = x_.XCreateWindow(display_, parent, spec.x, spec.y, spec.width, spec.height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    if (!w) return 0;
    if (topLevel) {
        if (spec.title) x_.XStoreName(display_, w, spec.title);
        // Task bars and window rules know a window by its class: the program's name and
        // the launcher's window class.
        XClassHint hint{program_invocation_short_name, const_cast<char*>(spec.className ? spec.className : "k7q")};
        x_.XSetClassHint(display_, w, &hint);
        Atom protocols[] = {deleteWindow_};
        x_.XSetWMProtocols(display_, w, protocols, 1);
        Hints(w, spec.x, spec.y, spec.width, spec.height, spec.resizable);
        if (!spec.decorated) Decorations(w, false);
    }
    WindowId id = static_cast<WindowId>(w);
    windows_[id] = {spec.parent, order_++, false, topLevel, spec.width, spec.height, false};
    if (topLevel) {
        resizable_[id] = spec.resizable;
        decorated_[id] = spec.decorated;
    }
    // Other connections (the video sink's) draw into it by id: the server must know it first.
    x_.XSync(display_, False);
    return id;
}

void X11Windows::Destroy(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return;
    x_.XDestroyWindow(display_, static_cast<Window>(window));
    Forget(window);
    x_.XFlush(display_);
}

bool X11Windows::Show(WindowId window, bool show) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    bool was = it->second.visible;
    it->second.visible = show;
    if (show)
        x_.XMapRaised(display_, static_cast<Window>(window));
    else
        x_.XUnmapWindow(display_, static_cast<Window>(window));
    x_.XFlush(display_);
    return was;
}

bool X11Windows::SetTitle(WindowId window, const char* title) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return false;
    x_.XStoreName(display_, static_cast<Window>(window), title ? title : "");
    x_.XSync(display_, False);  // done when it answers, as callers expect
    return true;
}

bool X11Windows::ClientSize(WindowId window, uint32_t* width, uint32_t* height) {
    std::lock_guard lock(mutex_);
    int32_t x, y;
    return Geometry(window, &x, &y, width, height);
}

bool X11Windows::SetClientSize(WindowId window, uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window) || width == 0 || height == 0) return false;
    RestoreIfIconic(static_cast<Window>(window));
    auto fixed = resizable_.find(window);
    if (fixed != resizable_.end() && !fixed->second) Hints(static_cast<Window>(window), 0, 0, width, height, false);
    const ResizeAnswer answer = ResizeRequested(static_cast<Window>(window), width, height);
    x_.XResizeWindow(display_, static_cast<Window>(window), width, height);
    x_.XSync(display_, False);
    AwaitResizeAnswer(answer);
    return true;
}

bool X11Windows::MoveResize(WindowId window, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window) || width == 0 || height == 0) return false;
    auto fixed = resizable_.find(window);
    if (fixed != resizable_.end() && !fixed->second) Hints(static_cast<Window>(window), x, y, width, height, false);
    const ResizeAnswer answer = ResizeRequested(static_cast<Window>(window), width, height);
    // One request: a window manager answers it once, size and place together.
    x_.XMoveResizeWindow(display_, static_cast<Window>(window), x, y, width, height);
    x_.XSync(display_, False);
    AwaitResizeAnswer(answer);
    return true;
}

bool X11Windows::Position(WindowId window, int32_t* x, int32_t* y) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    if (!it->second.topLevel) {
        uint32_t w, h;
        return Geometry(window, x, y, &w, &h);
    }
    int tx = 0, ty = 0;
    Window child;
    if (!x_.XTranslateCoordinates(display_, FrameOf(static_cast<Window>(window)), root_, 0, 0, &tx, &ty, &child))
        return false;
    *x = tx;
    *y = ty;
    return true;
}

bool X11Windows::Move(WindowId window, int32_t x, int32_t y) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return false;
    RestoreIfIconic(static_cast<Window>(window));
    // The window manager places the frame's origin where a top-level window asks to go
    // (north-west gravity), which is what Position reads back.
    x_.XMoveWindow(display_, static_cast<Window>(window), x, y);
    x_.XSync(display_, False);
    return true;
}

bool X11Windows::Minimize(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return false;
    bool done = x_.XIconifyWindow(display_, static_cast<Window>(window), screen_) != 0;
    x_.XFlush(display_);
    return done;
}

size_t X11Windows::Children(WindowId window, WindowId* out, size_t max) {
    std::lock_guard lock(mutex_);
    std::map<uint64_t, WindowId> byOrder;
    for (const auto& [id, r] : windows_)
        if (r.parent == window && window != 0) byOrder[r.order] = id;
    std::vector<WindowId> children;
    for (const auto& entry : byOrder) children.push_back(entry.second);
    return WindowListCopy(children.data(), children.size(), out, max);
}

bool X11Windows::SetDecorated(WindowId window, bool decorated) {
    std::lock_guard lock(mutex_);
    auto it = decorated_.find(window);
    if (it == decorated_.end()) return false;
    bool was = it->second;
    it->second = decorated;
    Decorations(static_cast<Window>(window), decorated);
    x_.XSync(display_, False);
    return was;
}

bool X11Windows::Activate(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return false;
    Window w = static_cast<Window>(window);
    x_.XRaiseWindow(display_, w);
    // A window manager moves the focus itself when asked; without one the focus is set here.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = netActiveWindow_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = CurrentTime;
    x_.XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    x_.XSync(display_, False);
    XWindowAttributes a;
    if (x_.XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable)
        x_.XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    x_.XSync(display_, False);
    return true;
}

// Called before the request is made.
X11Windows::ResizeAnswer X11Windows::ResizeRequested(Window w, uint32_t width, uint32_t height) {
    Window root;
    int x = 0, y = 0;
    unsigned int bw = width, bh = height, border = 0, depth = 0;
    x_.XGetGeometry(display_, w, &root, &x, &y, &bw, &bh, &border, &depth);
    return {w, NextRequest(display_), width, height, bw, bh, false};
}

Bool X11Windows::IsResizeAnswer(Display*, XEvent* event, XPointer arg) {
    auto* a = reinterpret_cast<ResizeAnswer*>(arg);
    const XConfigureEvent& c = event->xconfigure;
    if (event->type != ConfigureNotify || c.window != a->window || c.serial < a->serial) return False;
    const auto w = static_cast<uint32_t>(c.width), h = static_cast<uint32_t>(c.height);
    if (c.send_event || (w == a->width && h == a->height) || w != a->beforeWidth || h != a->beforeHeight)
        a->seen = true;
    return False;  // stays queued for Pump()
}

void X11Windows::AwaitResizeAnswer(ResizeAnswer answer) {
    // A window already at the size gets no notice.
    if (answer.width == answer.beforeWidth && answer.height == answer.beforeHeight) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kResizeAnswerWaitMs);
    for (;;) {
        // Looks through the queue and what the connection holds; takes nothing out.
        XEvent unused;
        x_.XCheckIfEvent(display_, &unused, IsResizeAnswer, reinterpret_cast<XPointer>(&answer));
        if (answer.seen) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{x_.XConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()) + 1);
    }
    // Xlib has read the notice off the connection: the watcher would not see it.
    WakeIfQueued();
}

void X11Windows::Hints(Window w, int32_t x, int32_t y, uint32_t width, uint32_t height, bool resizable) {
    XSizeHints* hints = x_.XAllocSizeHints();
    if (!hints) return;
    hints->flags = PPosition | USPosition | PMinSize;
    hints->x = x;
    hints->y = y;
    hints->min_width = resizable ? 1 : static_cast<int>(width);
    hints->min_height = resizable ? 1 : static_cast<int>(height);
    if (!resizable) {
        hints->flags |= PMaxSize;
        hints->max_width = static_cast<int>(width);
        hints->max_height = static_cast<int>(height);
    }
    x_.XSetWMNormalHints(display_, w, hints);
    x_.XFree(hints);
}

// The window manager's decorations through the Motif hints: only the decorations field
// is given, none wanted; a decorated window carries no hints at all.
void X11Windows::Decorations(Window w, bool decorated) {
    if (decorated) {
        x_.XDeleteProperty(display_, w, motifHints_);
        return;
    }
    long motif[5] = {2, 0, 0, 0, 0};
    x_.XChangeProperty(display_, w, motifHints_, motifHints_, 32, PropModeReplace,
                       reinterpret_cast<unsigned char*>(motif), 5);
}

// Under a reparenting window manager a top-level window sits in a frame of its own: the
// ancestor just below the root. Without one it is its own frame.
Window X11Windows::FrameOf(Window window) {
    Window frame = window;
    for (int depth = 0; depth < 16; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!x_.XQueryTree(display_, frame, &root, &parent, &children, &count)) break;
        if (children) x_.XFree(children);
        if (parent == 0 || parent == root) break;
        frame = parent;
    }
    return frame;
}

// A minimised window is shown again before it is resized or moved (mapping an iconic
// window asks the window manager to restore it).
void X11Windows::RestoreIfIconic(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    constexpr long kIconicState = 3;
    if (x_.XGetWindowProperty(display_, window, wmState_, 0, 1, False, wmState_, &type, &format, &count, &after,
                              &data) != Success)
        return;
    const bool iconic = data && format == 32 && count == 1 && *reinterpret_cast<long*>(data) == kIconicState;
    if (data) x_.XFree(data);
    if (iconic) x_.XMapWindow(display_, window);
}

bool X11Windows::Geometry(WindowId window, int32_t* x, int32_t* y, uint32_t* width, uint32_t* height) {
    if (!windows_.count(window)) return false;
    Window root;
    int gx = 0, gy = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!x_.XGetGeometry(display_, static_cast<Window>(window), &root, &gx, &gy, &w, &h, &border, &depth))
        return false;
    *x = gx;
    *y = gy;
    *width = w;
    *height = h;
    return true;
}

void X11Windows::Forget(WindowId window) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        auto next = std::next(it);
        if (it->second.parent == window) Forget(it->first);
        it = next;
    }
    windows_.erase(window);
    resizable_.erase(window);
    decorated_.erase(window);
}
}  // namespace k7q::host
