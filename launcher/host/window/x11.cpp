// The window system on an X display through Xlib (opened at run time, x11_library.h).
// Presentation goes through an XImage in shared memory when the server offers MIT-SHM,
// else through a plain XImage. A watcher thread only polls the connection and calls the
// wake function; the events themselves are read and translated by Pump(). Display modes
// come from RandR when the server has it; cursor files are read through libXcursor (Windows
// .cur and .ani files decoded here first).
#include <X11/cursorfont.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

#include "common/x11/x11_library.h"
#include "launcher/host/window/cursor_file.h"
#include "launcher/host/window/window_system.h"
#include "launcher/host/window/x11_connection_loss.h"

namespace k7q::host {
namespace {

std::atomic<int> g_lastError{0};

int RecordError(Display*, XErrorEvent* error) {
    g_lastError = error->error_code;
    return 0;
}

// Key symbols to the launcher's virtual-key codes; extended marks the keys of the
// navigation block, the right-hand modifiers and the keypad's Enter and divide.
struct KeyRow {
    KeySym sym;
    uint16_t key;
    bool extended;
};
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

void VirtualKeyOf(KeySym sym, uint32_t* key, bool* extended) {
    *key = 0;
    *extended = false;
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
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<uint32_t>(sym & 0xFFFFFF);
    return 0;
}

struct X11WindowRecord {
    WindowId parent;
    uint64_t order;
    bool visible;
    bool topLevel;
    uint32_t width, height;
    bool minimised;  // unmapped by the user or the window manager: the next map restores it
};

struct ImageRecord {
    XImage* image;
    XShmSegmentInfo shm;
    bool shared;
};

class X11Windows final : public WindowSystem {
public:
    X11Windows(const X11Library& x, Display* display) : x_(x), display_(display) {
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

    ~X11Windows() override {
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

    const char* Name() const override { return "x11"; }
    bool HasDisplay() const override { return true; }
    void ScreenSize(int32_t* width, int32_t* height) override {
        std::lock_guard lock(mutex_);
        *width = x_.XDisplayWidth(display_, screen_);
        *height = x_.XDisplayHeight(display_, screen_);
    }

    WindowId Create(const WindowSpec& spec) override {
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

    void Destroy(WindowId window) override {
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return;
        x_.XDestroyWindow(display_, static_cast<Window>(window));
        Forget(window);
        x_.XFlush(display_);
    }

    bool Show(WindowId window, bool show) override {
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

    bool SetTitle(WindowId window, const char* title) override {
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return false;
        x_.XStoreName(display_, static_cast<Window>(window), title ? title : "");
        x_.XSync(display_, False);  // done when it answers, as callers expect
        return true;
    }

    bool ClientSize(WindowId window, uint32_t* width, uint32_t* height) override {
        std::lock_guard lock(mutex_);
        int32_t x, y;
        return Geometry(window, &x, &y, width, height);
    }

    bool SetClientSize(WindowId window, uint32_t width, uint32_t height) override {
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

    bool MoveResize(WindowId window, int32_t x, int32_t y, uint32_t width, uint32_t height) override {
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

    bool Position(WindowId window, int32_t* x, int32_t* y) override {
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

    bool Move(WindowId window, int32_t x, int32_t y) override {
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return false;
        RestoreIfIconic(static_cast<Window>(window));
        // The window manager places the frame's origin where a top-level window asks to go
        // (north-west gravity), which is what Position reads back.
        x_.XMoveWindow(display_, static_cast<Window>(window), x, y);
        x_.XSync(display_, False);
        return true;
    }

    bool Minimize(WindowId window) override {
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return false;
        bool done = x_.XIconifyWindow(display_, static_cast<Window>(window), screen_) != 0;
        x_.XFlush(display_);
        return done;
    }

    size_t Children(WindowId window, WindowId* out, size_t max) override {
        std::lock_guard lock(mutex_);
        std::map<uint64_t, WindowId> byOrder;
        for (const auto& [id, r] : windows_)
            if (r.parent == window && window != 0) byOrder[r.order] = id;
        std::vector<WindowId> children;
        for (const auto& entry : byOrder) children.push_back(entry.second);
        return WindowListCopy(children.data(), children.size(), out, max);
    }

    bool SetDecorated(WindowId window, bool decorated) override {
        std::lock_guard lock(mutex_);
        auto it = decorated_.find(window);
        if (it == decorated_.end()) return false;
        bool was = it->second;
        it->second = decorated;
        Decorations(static_cast<Window>(window), decorated);
        x_.XSync(display_, False);
        return was;
    }

    bool Activate(WindowId window) override {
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

    int ScreenModes(ScreenMode* out, int max) override {
        std::lock_guard lock(mutex_);
        int n = RandrModes(out, max);
        if (n > 0) return n;
        // Without RandR the screen as it stands is the one mode.
        if (max > 0)
            out[0] = {static_cast<uint32_t>(x_.XDisplayWidth(display_, screen_)),
                      static_cast<uint32_t>(x_.XDisplayHeight(display_, screen_)), 0, 0};
        return 1;
    }

    CursorId CursorOfShape(PointerShape shape) override {
        static constexpr unsigned kFontShapes[] = {XC_left_ptr,         XC_crosshair,         XC_hand2,
                                                   XC_question_arrow,   XC_bottom_left_corner, XC_sb_v_double_arrow,
                                                   XC_bottom_right_corner, XC_sb_h_double_arrow, XC_watch};
        const auto index = static_cast<size_t>(shape);
        if (index >= shapes_.size()) return 0;
        std::lock_guard lock(mutex_);
        Cursor& c = shapes_[index];
        if (c) return c;
        if (shape == PointerShape::kInvisible) {
            // A one-pixel cursor whose mask shows nothing.
            static const char kEmpty[1] = {0};
            Pixmap blank = x_.XCreateBitmapFromData(display_, root_, kEmpty, 1, 1);
            if (!blank) return 0;
            XColor black{};
            c = x_.XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
            x_.XFreePixmap(display_, blank);
        } else {
            c = x_.XCreateFontCursor(display_, kFontShapes[index]);
        }
        x_.XFlush(display_);
        return c;
    }

    CursorId CursorFromFile(const char* path) override {
        if (!path || !x_.hasXcursor) return 0;
        std::vector<uint8_t> bytes;
        std::vector<CursorFrame> frames;
        const bool windows = CursorFileRead(path, &bytes) && CursorFileIsWindows(bytes.data(), bytes.size());
        if (windows && !CursorFileDecode(bytes.data(), bytes.size(), &frames)) return 0;
        std::lock_guard lock(mutex_);
        Cursor c = windows ? CursorOfFrames(frames) : x_.XcursorFilenameLoadCursor(display_, path);
        if (c) fileCursors_.insert(c);
        return c;
    }

    // Xcursor takes premultiplied ARGB; an animated cursor is one image per step.
    Cursor CursorOfFrames(const std::vector<CursorFrame>& frames) {
        XcursorImages* images = x_.XcursorImagesCreate(static_cast<int>(frames.size()));
        if (!images) return 0;
        for (const CursorFrame& f : frames) {
            XcursorImage* image = x_.XcursorImageCreate(static_cast<int>(f.width), static_cast<int>(f.height));
            if (!image) break;
            image->xhot = f.hotX;
            image->yhot = f.hotY;
            image->delay = f.delayMs;
            for (size_t i = 0; i < f.argb.size(); ++i) {
                const uint32_t p = f.argb[i], a = p >> 24;
                auto scale = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
                image->pixels[i] = a << 24 | scale(16) | scale(8) | scale(0);
            }
            images->images[images->nimage++] = image;
        }
        Cursor c = images->nimage == static_cast<int>(frames.size()) ? x_.XcursorImagesLoadCursor(display_, images) : 0;
        x_.XcursorImagesDestroy(images);
        return c;
    }

    void CursorDestroy(CursorId cursor) override {
        std::lock_guard lock(mutex_);
        if (!fileCursors_.erase(cursor)) return;
        x_.XFreeCursor(display_, static_cast<Cursor>(cursor));
        x_.XFlush(display_);
    }

    bool SetCursor(WindowId window, CursorId cursor) override {
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return false;
        if (cursor)
            x_.XDefineCursor(display_, static_cast<Window>(window), static_cast<Cursor>(cursor));
        else
            x_.XUndefineCursor(display_, static_cast<Window>(window));
        x_.XFlush(display_);
        return true;
    }

    bool BufferCreate(WindowId window, uint32_t width, uint32_t height, PresentBuffer* out) override {
        if (!PresentBufferSizeValid(width, height)) return false;
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return false;
        auto* record = new ImageRecord{};
        if (!(shm_ && CreateShared(record, width, height)) && !CreatePlain(record, width, height)) {
            delete record;
            return false;
        }
        XImage* image = record->image;
        *out = {width,
                height,
                image->bytes_per_line,
                static_cast<uint32_t>(image->bits_per_pixel),
                static_cast<uint32_t>(image->red_mask),
                static_cast<uint32_t>(image->green_mask),
                static_cast<uint32_t>(image->blue_mask),
                image->data,
                record};
        return true;
    }

    void BufferRelease(PresentBuffer* buffer) override {
        auto* record = static_cast<ImageRecord*>(buffer->native);
        if (record) {
            std::lock_guard lock(mutex_);
            if (record->shared) {
                x_.XShmDetach(display_, &record->shm);
                x_.XSync(display_, False);
                shmdt(record->shm.shmaddr);
                record->image->data = nullptr;
            }
            record->image->f.destroy_image(record->image);  // frees a plain image's pixels
            delete record;
        }
        *buffer = {};
    }

    bool BufferPresent(WindowId window, const PresentBuffer& buffer) override {
        auto* record = static_cast<ImageRecord*>(buffer.native);
        if (!record) return false;
        std::lock_guard lock(mutex_);
        if (!windows_.count(window)) return false;
        Window w = static_cast<Window>(window);
        if (record->shared) {
            x_.XShmPutImage(display_, w, gc_, record->image, 0, 0, 0, 0, buffer.width, buffer.height, False);
            x_.XSync(display_, False);  // the server has read the segment before it is drawn again
        } else {
            x_.XPutImage(display_, w, gc_, record->image, 0, 0, 0, 0, buffer.width, buffer.height);
            x_.XSync(display_, False);
        }
        WakeIfQueued();
        return true;
    }

    void SetEventSink(WindowEventSink sink, void* user) override {
        std::lock_guard lock(mutex_);
        sink_ = sink;
        sinkUser_ = user;
    }
    void SetWake(void (*wake)(void*), void* user) override {
        std::lock_guard lock(mutex_);
        wake_ = wake;
        wakeUser_ = user;
        WakeIfQueued();
    }

    void Pump() override {
        std::vector<WindowEvent> events;
        WindowEventSink sink;
        void* user;
        {
            std::lock_guard lock(mutex_);
            wakePending_ = false;
            while (x_.XPending(display_) > 0) {
                XEvent event;
                x_.XNextEvent(display_, &event);
                Translate(event, &events);
            }
            sink = sink_;
            user = sinkUser_;
        }
        if (!sink) return;
        for (const WindowEvent& e : events) sink(e, user);
    }

    void* NativeDisplay() override { return display_; }
    uintptr_t NativeWindow(WindowId window) override { return window; }

private:
    // A resize on the platform answers once the window has its new size. Here the server
    // reports it later, and a window manager that redirects the request answers when it
    // likes: a resize waits (bounded) for the window's ConfigureNotify that answers it and
    // leaves it queued, so that the next Pump() hands the new size out. The answer is the
    // size asked for, another size the window manager chose, or its synthetic notice of
    // a refusal; one that refuses silently ends the wait at the bound, and the size the
    // server reports stands.
    static constexpr int kResizeAnswerWaitMs = 500;
    struct ResizeAnswer {
        Window window;
        unsigned long serial;  // of the resize request: earlier notices are not its answer
        uint32_t width, height, beforeWidth, beforeHeight;
        bool seen;
    };

    // Called before the request is made.
    ResizeAnswer ResizeRequested(Window w, uint32_t width, uint32_t height) {
        Window root;
        int x = 0, y = 0;
        unsigned int bw = width, bh = height, border = 0, depth = 0;
        x_.XGetGeometry(display_, w, &root, &x, &y, &bw, &bh, &border, &depth);
        return {w, NextRequest(display_), width, height, bw, bh, false};
    }

    static Bool IsResizeAnswer(Display*, XEvent* event, XPointer arg) {
        auto* a = reinterpret_cast<ResizeAnswer*>(arg);
        const XConfigureEvent& c = event->xconfigure;
        if (event->type != ConfigureNotify || c.window != a->window || c.serial < a->serial) return False;
        const auto w = static_cast<uint32_t>(c.width), h = static_cast<uint32_t>(c.height);
        if (c.send_event || (w == a->width && h == a->height) || w != a->beforeWidth || h != a->beforeHeight)
            a->seen = true;
        return False;  // stays queued for Pump()
    }

    void AwaitResizeAnswer(ResizeAnswer answer) {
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

    void Hints(Window w, int32_t x, int32_t y, uint32_t width, uint32_t height, bool resizable) {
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
    void Decorations(Window w, bool decorated) {
        if (decorated) {
            x_.XDeleteProperty(display_, w, motifHints_);
            return;
        }
        long motif[5] = {2, 0, 0, 0, 0};
        x_.XChangeProperty(display_, w, motifHints_, motifHints_, 32, PropModeReplace,
                           reinterpret_cast<unsigned char*>(motif), 5);
    }

    // The modes of the primary output, else of the first connected one; -1 without RandR or
    // such an output.
    int RandrModes(ScreenMode* out, int max) {
        if (!randr_) return -1;
        XRRScreenResources* resources = randr13_ ? x_.XRRGetScreenResourcesCurrent(display_, root_)
                                                 : x_.XRRGetScreenResources(display_, root_);
        if (!resources) return -1;
        auto connected = [&](RROutput output) -> XRROutputInfo* {
            XRROutputInfo* info = output ? x_.XRRGetOutputInfo(display_, resources, output) : nullptr;
            if (info && info->connection == RR_Connected) return info;
            if (info) x_.XRRFreeOutputInfo(info);
            return nullptr;
        };
        XRROutputInfo* output = randr13_ ? connected(x_.XRRGetOutputPrimary(display_, root_)) : nullptr;
        for (int i = 0; i < resources->noutput && !output; ++i) output = connected(resources->outputs[i]);
        int n = -1;
        if (output) {
            n = 0;
            for (int m = 0; m < output->nmode; ++m)
                for (int k = 0; k < resources->nmode; ++k) {
                    const XRRModeInfo& mode = resources->modes[k];
                    if (mode.id != output->modes[m]) continue;
                    if (n < max)
                        out[n] = {mode.width, mode.height, mode.dotClock, uint64_t{mode.hTotal} * mode.vTotal};
                    ++n;
                    break;
                }
            x_.XRRFreeOutputInfo(output);
        }
        x_.XRRFreeScreenResources(resources);
        return n;
    }

    // Under a reparenting window manager a top-level window sits in a frame of its own: the
    // ancestor just below the root. Without one it is its own frame.
    Window FrameOf(Window window) {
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
    void RestoreIfIconic(Window window) {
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

    bool Geometry(WindowId window, int32_t* x, int32_t* y, uint32_t* width, uint32_t* height) {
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

    void Forget(WindowId window) {
        for (auto it = windows_.begin(); it != windows_.end();) {
            auto next = std::next(it);
            if (it->second.parent == window) Forget(it->first);
            it = next;
        }
        windows_.erase(window);
        resizable_.erase(window);
        decorated_.erase(window);
    }

    bool CreateShared(ImageRecord* record, uint32_t width, uint32_t height) {
        XImage* image = x_.XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                           &record->shm, width, height);
        if (!image) return false;
        size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
        record->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (record->shm.shmid < 0) {
            image->f.destroy_image(image);
            return false;
        }
        record->shm.shmaddr = image->data = static_cast<char*>(shmat(record->shm.shmid, nullptr, 0));
        record->shm.readOnly = False;
        bool attached = image->data != reinterpret_cast<char*>(-1);
        if (attached) {
            g_lastError = 0;
            attached = x_.XShmAttach(display_, &record->shm) && (x_.XSync(display_, False), g_lastError == 0);
        }
        shmctl(record->shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        if (!attached) {
            if (image->data != reinterpret_cast<char*>(-1)) shmdt(image->data);
            image->data = nullptr;
            image->f.destroy_image(image);
            return false;
        }
        std::memset(image->data, 0, bytes);
        record->image = image;
        record->shared = true;
        return true;
    }

    bool CreatePlain(ImageRecord* record, uint32_t width, uint32_t height) {
        // Room for 32-bit pixels whatever the depth's pixel size turns out to be.
        auto* data = static_cast<char*>(std::calloc(size_t{width} * height, 4));
        if (!data) return false;
        XImage* image =
            x_.XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data, width, height, 32, 0);
        if (!image) {
            std::free(data);
            return false;
        }
        record->image = image;
        record->shared = false;
        return true;
    }

    void Translate(const XEvent& event, std::vector<WindowEvent>* out) {
        WindowEvent e{};
        e.window = static_cast<WindowId>(event.xany.window);
        switch (event.type) {
            case KeyPress:
            case KeyRelease: {
                XKeyEvent key = event.xkey;
                bool down = event.type == KeyPress;
                unsigned code = key.keycode & 0xFF;
                e.kind = WindowEventKind::kKey;
                e.down = down;
                e.repeat = down && held_[code];
                held_[code] = down;
                e.scanCode = code >= 8 ? code - 8 : 0;
                VirtualKeyOf(x_.XLookupKeysym(&key, 0), &e.virtualKey, &e.extended);
                if (e.virtualKey) out->push_back(e);
                if (!down) return;
                char text[16];
                KeySym sym = 0;
                int n = x_.XLookupString(&key, text, sizeof(text), &sym, nullptr);
                WindowEvent c{};
                c.kind = WindowEventKind::kCharacter;
                c.window = e.window;
                for (int i = 0; i < n; ++i) {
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
                if (b.button == Button4 || b.button == Button5) {
                    if (!down) return;
                    e.kind = WindowEventKind::kWheel;
                    e.wheelDelta = b.button == Button4 ? 120 : -120;
                } else if (b.button >= Button1 && b.button <= Button3) {
                    e.kind = WindowEventKind::kButton;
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
                e.buttons = (m.state & Button1Mask ? 1u : 0u) | (m.state & Button3Mask ? 2u : 0u) |
                            (m.state & Button2Mask ? 4u : 0u);
                out->push_back(e);
                return;
            }
            case FocusIn:
            case FocusOut: {
                const XFocusChangeEvent& f = event.xfocus;
                if (f.detail == NotifyPointer || f.detail == NotifyInferior) return;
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
                if (c.detail == NotifyInferior || c.mode != NotifyNormal) return;
                e.kind = WindowEventKind::kLeave;
                e.x = c.x;
                e.y = c.y;
                out->push_back(e);
                return;
            }
            case ClientMessage: {
                const XClientMessageEvent& m = event.xclient;
                if (m.message_type != protocols_ || static_cast<Atom>(m.data.l[0]) != deleteWindow_) return;
                e.kind = WindowEventKind::kClose;
                out->push_back(e);
                return;
            }
            case ConfigureNotify: {
                const XConfigureEvent& c = event.xconfigure;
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
                if (event.xexpose.count != 0) return;
                e.kind = WindowEventKind::kExpose;
                out->push_back(e);
                return;
            default:
                return;
        }
    }

    // Called with the lock held: events that Xlib read while answering a request.
    void WakeIfQueued() {
        if (wake_ && !wakePending_ && x_.XEventsQueued(display_, QueuedAlready) > 0) {
            wakePending_ = true;
            wake_(wakeUser_);
        }
    }

    void Watch() {
        pollfd fds[2] = {{x_.XConnectionNumber(display_), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        for (;;) {
            fds[0].revents = fds[1].revents = 0;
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

    const X11Library& x_;
    Display* display_;
    int screen_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Atom protocols_ = 0, deleteWindow_ = 0, motifHints_ = 0, netActiveWindow_ = 0, wmState_ = 0;
    GC gc_ = nullptr;
    bool shm_ = false;
    bool randr_ = false, randr13_ = false;

    std::mutex mutex_;
    std::map<WindowId, X11WindowRecord> windows_;
    std::map<WindowId, bool> resizable_;
    std::map<WindowId, bool> decorated_;
    std::array<Cursor, static_cast<size_t>(PointerShape::kInvisible) + 1> shapes_{};
    std::set<CursorId> fileCursors_;
    uint64_t order_ = 0;
    std::bitset<256> held_;
    WindowEventSink sink_ = nullptr;
    void* sinkUser_ = nullptr;
    void (*wake_)(void*) = nullptr;
    void* wakeUser_ = nullptr;
    bool wakePending_ = false;
    int stopPipe_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace

std::unique_ptr<WindowSystem> WindowSystemOpenX11(const char* display) {
    const X11Library* x = X11LibraryGet();
    if (!x) return nullptr;
    Display* d = x->XOpenDisplay(display);
    if (!d) return nullptr;
    static std::once_flag handler;
    std::call_once(handler, [x] { x->XSetErrorHandler(RecordError); });
    X11ConnectionLossHandlerInstall();
    return std::make_unique<X11Windows>(*x, d);
}

}  // namespace k7q::host
