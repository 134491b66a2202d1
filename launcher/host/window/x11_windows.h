// The window system on an X display, one class whose members live in one file per concern:
// x11.cpp (opening the display, the connection's lifetime), x11_windows.cpp (windows and
// their geometry), x11_cursors.cpp, x11_present.cpp (presentation buffers),
// x11_display_modes.cpp and x11_events.cpp (event translation and the watcher thread).
// Only those files include this header.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/x11/x11_library.h"
#include "launcher/host/window/cursor_file.h"
#include "launcher/host/window/window_system.h"

namespace k7q::host {

struct X11WindowRecord {
    WindowId parent;
    uint64_t order;
    bool visible;
    bool topLevel;
    uint32_t width, height;
    bool minimised;  // unmapped by the user or the window manager: the next map restores it
};

struct X11ImageRecord;

class X11Windows final : public WindowSystem {
public:
    X11Windows(const X11Library& x, Display* display);
    ~X11Windows() override;

    // The error handler installed once for the process: it keeps the last error's code.
    static int RecordError(Display*, XErrorEvent* error);

    const char* Name() const override { return "x11"; }
    bool HasDisplay() const override { return true; }
    void* NativeDisplay() override { return display_; }
    uintptr_t NativeWindow(WindowId window) override { return window; }

    // Windows (x11_windows.cpp).
    WindowId Create(const WindowSpec& spec) override;
    void Destroy(WindowId window) override;
    bool Show(WindowId window, bool show) override;
    bool SetTitle(WindowId window, const char* title) override;
    bool ClientSize(WindowId window, uint32_t* width, uint32_t* height) override;
    bool SetClientSize(WindowId window, uint32_t width, uint32_t height) override;
    bool MoveResize(WindowId window, int32_t x, int32_t y, uint32_t width, uint32_t height) override;
    bool Position(WindowId window, int32_t* x, int32_t* y) override;
    bool Move(WindowId window, int32_t x, int32_t y) override;
    bool Minimize(WindowId window) override;
    size_t Children(WindowId window, WindowId* out, size_t max) override;
    bool SetDecorated(WindowId window, bool decorated) override;
    bool Activate(WindowId window) override;

    // Display modes (x11_display_modes.cpp).
    void ScreenSize(int32_t* width, int32_t* height) override;
    int ScreenModes(ScreenMode* out, int max) override;

    // Cursors (x11_cursors.cpp).
    CursorId CursorOfShape(PointerShape shape) override;
    CursorId CursorFromFile(const char* path) override;
    void CursorDestroy(CursorId cursor) override;
    bool SetCursor(WindowId window, CursorId cursor) override;

    // Presentation (x11_present.cpp).
    bool BufferCreate(WindowId window, uint32_t width, uint32_t height, PresentBuffer* out) override;
    void BufferRelease(PresentBuffer* buffer) override;
    bool BufferPresent(WindowId window, const PresentBuffer& buffer) override;

    // Events (x11_events.cpp).
    void SetEventSink(WindowEventSink sink, void* user) override;
    void SetWake(void (*wake)(void*), void* user) override;
    void Pump() override;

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

    ResizeAnswer ResizeRequested(Window w, uint32_t width, uint32_t height);
    static Bool IsResizeAnswer(Display*, XEvent* event, XPointer arg);
    void AwaitResizeAnswer(ResizeAnswer answer);
    void Hints(Window w, int32_t x, int32_t y, uint32_t width, uint32_t height, bool resizable);
    void Decorations(Window w, bool decorated);
    Window FrameOf(Window window);
    void RestoreIfIconic(Window window);
    bool Geometry(WindowId window, int32_t* x, int32_t* y, uint32_t* width, uint32_t* height);
    void Forget(WindowId window);

    int RandrModes(ScreenMode* out, int max);

    Cursor CursorOfFrames(const std::vector<CursorFrame>& frames);

    bool CreateShared(X11ImageRecord* record, uint32_t width, uint32_t height);
    bool CreatePlain(X11ImageRecord* record, uint32_t width, uint32_t height);

    void Translate(const XEvent& event, std::vector<WindowEvent>* out);
    void WakeIfQueued();
    void Watch();

    static std::atomic<int> lastError_;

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

}  // namespace k7q::host
