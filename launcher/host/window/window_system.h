// The window system under the launcher's windows: one interface, two back-ends chosen at
// run time. "x11" when the X display (DISPLAY) opens; "headless" otherwise, whose windows
// are records in memory with their geometry and whose presentation buffers are plain memory,
// so that the launcher's window and surface logic runs the same without a display.
//
// Any thread may call; each back-end serialises its calls. Events are collected by Pump()
// and handed to the event sink on the pumping thread (the launcher's UI thread), outside the
// back-end's lock, so the sink may call back into the window system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace k7q::host {

using WindowId = uintptr_t;  // 0: no window

struct WindowSpec {
    const char* title;
    const char* className;   // the launcher's window class: a top-level window's X class
    int32_t x, y;            // outer top-left; relative to the parent for child windows
    uint32_t width, height;  // client size
    WindowId parent;
    bool resizable;
    bool decorated;
};

enum class WindowEventKind : uint8_t {
    kSize,           // client size changed or the window was mapped: width, height
    kMinimized,      // iconified
    kKey,            // virtualKey, scanCode, extended, down, repeat
    kCharacter,      // character (a Unicode code point)
    kButton,         // button 0 left, 1 right, 2 middle; down; x, y
    kMotion,         // x, y; buttons held (bit 0 left, 1 right, 2 middle)
    kWheel,          // wheelDelta (120 per notch, positive away from the user)
    kFocus,          // focused; on a loss, focusElsewhere: another window took the focus
    kClose,          // the user asked to close the window
    kLeave,          // the pointer left the window
    kExpose,         // part of the window needs repainting
    kDisplayChange,  // the screen changed size: width, height
};

struct WindowEvent {
    WindowEventKind kind;
    WindowId window;
    int32_t x, y;
    uint32_t width, height;
    uint32_t virtualKey;
    uint32_t scanCode;
    uint32_t character;
    uint32_t button;
    uint32_t buttons;
    int32_t wheelDelta;
    bool extended;
    bool down;
    bool repeat;
    bool focused;
    bool focusElsewhere;
};

using WindowEventSink = void (*)(const WindowEvent& event, void* user);

// Memory that presents into a window: in the window system's pixel format, described by
// bits per pixel and the channel masks.
struct PresentBuffer {
    uint32_t width, height;
    int32_t pitch;
    uint32_t bitsPerPixel;
    uint32_t redMask, greenMask, blueMask;
    void* pixels;
    void* native;  // back-end's own record
};

// One mode that the screen offers; its refresh rate is dotClock / frameTotal (pixels a
// second over pixels a frame, blanking included).
struct ScreenMode {
    uint32_t width, height;
    uint64_t dotClock, frameTotal;
};

// Cursor handles: 0 is none. A shape's cursor is shared (the same handle each time, kept by
// the window system); a cursor read from a file belongs to the caller.
using CursorId = uintptr_t;
enum class PointerShape : uint8_t { kArrow, kCross, kHand, kHelp, kSizeNeSw, kSizeNS, kSizeNwSe, kSizeWE, kWait, kInvisible };

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual const char* Name() const = 0;
    // False for the headless back-end: there is no window anyone can see or render to.
    virtual bool HasDisplay() const = 0;
    virtual void ScreenSize(int32_t* width, int32_t* height) = 0;

    virtual WindowId Create(const WindowSpec& spec) = 0;
    virtual void Destroy(WindowId window) = 0;
    // Returns whether the window was visible before.
    virtual bool Show(WindowId window, bool show) = 0;
    virtual bool SetTitle(WindowId window, const char* title) = 0;
    virtual bool ClientSize(WindowId window, uint32_t* width, uint32_t* height) = 0;
    virtual bool SetClientSize(WindowId window, uint32_t width, uint32_t height) = 0;
    virtual bool MoveResize(WindowId window, int32_t x, int32_t y, uint32_t width, uint32_t height) = 0;
    // Outer top-left, in screen coordinates for top-level windows.
    virtual bool Position(WindowId window, int32_t* x, int32_t* y) = 0;
    virtual bool Move(WindowId window, int32_t x, int32_t y) = 0;
    virtual bool Minimize(WindowId window) = 0;
    // The window's children, oldest first; answers how many there are (at most max written).
    virtual size_t Children(WindowId window, WindowId* out, size_t max) = 0;
    // Window-manager decorations of a top-level window on or off; answers whether it had them.
    virtual bool SetDecorated(WindowId window, bool decorated) = 0;
    // Raises the window above the others and gives it the keyboard focus.
    virtual bool Activate(WindowId window) = 0;

    // The screen's modes in the window system's order: answers how many there are (at most
    // max written), -1 when they cannot be read.
    virtual int ScreenModes(ScreenMode* out, int max) = 0;

    virtual CursorId CursorOfShape(PointerShape shape) = 0;
    // A cursor file of the window system's own format; 0 when it cannot be read.
    virtual CursorId CursorFromFile(const char* path) = 0;
    // Frees a cursor read from a file; shapes' cursors stay.
    virtual void CursorDestroy(CursorId cursor) = 0;
    // The cursor shown over the window; 0 gives the window system's default.
    virtual bool SetCursor(WindowId window, CursorId cursor) = 0;

    // A presentation buffer of width x height; false when none can be made.
    virtual bool BufferCreate(WindowId window, uint32_t width, uint32_t height, PresentBuffer* out) = 0;
    virtual void BufferRelease(PresentBuffer* buffer) = 0;
    // Puts the whole buffer at the window's top-left and waits until the pixels are taken.
    virtual bool BufferPresent(WindowId window, const PresentBuffer& buffer) = 0;

    // Events go to the sink during Pump(). The wake function is called from any thread when
    // events wait to be pumped; it may post a message to the pumping thread.
    virtual void SetEventSink(WindowEventSink sink, void* user) = 0;
    virtual void SetWake(void (*wake)(void* user), void* user) = 0;
    virtual void Pump() = 0;

    // The window system's own handles, for GL set-up later: null / 0 headless.
    virtual void* NativeDisplay() = 0;
    virtual uintptr_t NativeWindow(WindowId window) = 0;
};

// Shared by the back-ends: the largest presentation buffer side, and copying a list of
// windows out (answers the list's length, writes at most max).
constexpr uint32_t kPresentBufferLargestSide = 16384;
inline bool PresentBufferSizeValid(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kPresentBufferLargestSide && height <= kPresentBufferLargestSide;
}
size_t WindowListCopy(const WindowId* list, size_t count, WindowId* out, size_t max);

// Back-ends. Open an X display by name (null: DISPLAY); null when it cannot be opened.
std::unique_ptr<WindowSystem> WindowSystemOpenX11(const char* display);
std::unique_ptr<WindowSystem> WindowSystemOpenHeadless();

// The process's window system: opened at first use, X11 when a display opens, else headless.
WindowSystem& WindowSystemGet();
// Replaces the process's window system and returns the previous one (tests run a back-end
// of their choice).
std::unique_ptr<WindowSystem> WindowSystemReplace(std::unique_ptr<WindowSystem> next);

}  // namespace k7q::host
