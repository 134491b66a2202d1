/*
 * Makes and drives the main window and its children, and turns the window system's events into
 * platform-style messages for each window's procedure. Events are collected into a queue, Wake
 * posts a message to the UI thread, and the pump there takes them out one by one and sends them
 * through WindowSendMessage. Calls that change a window run on the UI thread through OnUiThread,
 * and a resize delivers its size messages before it returns. A class must be registered before a
 * window of it is created. WindowState, under its mutex, maps classes and windows to procedures
 * and remembers the main window.
 */
#include "launcher/graphics/window/main_window.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "launcher/core/config/config.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/graphics/window/window_extension.h"

namespace k7q {
namespace {

// Posted by Wake to ask for a pump; UiMessage catches this number and hands all others to the main
// window's procedure.
constexpr uint32_t kUiMessageWindowEvents = 0x8410;
constexpr uint32_t kStyleThickFrame = 0x40000, kStyleMaximizeBox = 0x10000, kStyleCaption = 0xC00000;
constexpr int32_t kLargestClientSide = 16384;
constexpr char kDefaultTitle[] = "Velkaro System Runtime";

// The mutex is not recursive and window procedures call back into functions that take it, so it
// must be released before a message is sent.
struct WindowState {
    std::mutex mutex;
    std::map<std::string, WindowProc> classes;
    // Filled per window at creation, so a window keeps its procedure after its class is
    // unregistered.
    std::map<WindowHandle, WindowProc> procedures;
    std::map<WindowHandle, bool> leaveTracked;
    WindowHandle main = 0;
    // The window that shows in the main window's place (the GL full-screen popup): it bears
    // the main window's title.
    WindowHandle standIn = 0;
    std::string title;
    WindowHandle shownChild = 0;
    std::atomic<bool> sizeSeen{false};
    bool attached = false;
    void* instance = nullptr;
    std::string commandLine;
};

WindowState& State() {
    static WindowState state;
    return state;
}

bool g_altHeld = false;  // UI thread only
// Whether some window holds the keyboard focus, as the last focus change told.
std::atomic<bool> g_foreground{true};

host::WindowSystem& System() { return host::WindowSystemGet(); }

// Keeps a side from 1 to 16384: 0 or -5 becomes 1, and 20000 becomes 16384.
int32_t ClampSide(int32_t n) { return n < 1 ? 1 : n > kLargestClientSide ? kLargestClientSide : n; }

// Copies the pointer out under the lock, so the procedure itself runs without it. Null means a
// window that was not made here or is already destroyed.
WindowProc ProcedureOf(WindowHandle window) {
    std::lock_guard lock(State().mutex);
    auto it = State().procedures.find(window);
    return it == State().procedures.end() ? nullptr : it->second;
}

void Send(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowSendMessage(window, message, wParam, lParam);
}

// The key's lParam: repeat count 1, scan code, extended flag, previous state and transition.
intptr_t KeyParam(const host::WindowEvent& e) {
    // A first press of scan code 0x1C gives 0x1C0001, and its release 0xC01C0001, as a release
    // sets both bit 30 (was down before) and bit 31 (going up).
    uint32_t l = 1 | (e.scanCode & 0xFF) << 16 | (e.extended ? 1u << 24 : 0);
    if (!e.down || e.repeat) l |= 1u << 30;
    if (!e.down) l |= 1u << 31;
    return static_cast<intptr_t>(l);
}

uintptr_t MouseKeys(uint32_t buttons) {
    return (buttons & 1 ? kMouseKeyLeft : 0) | (buttons & 2 ? kMouseKeyRight : 0) | (buttons & 4 ? kMouseKeyMiddle : 0);
}

void DispatchCharacter(WindowHandle window, uint32_t c) {
    // Values beyond Unicode and lone surrogates are dropped, since they are no characters.
    if (c >= 0x110000 || (c >= 0xD800 && c < 0xE000)) return;
    if (c >= 0x10000) {
        // A character message carries one UTF-16 unit, so a larger code goes out as a pair, high
        // half first. U+1F600 leaves 0xF600 after the subtraction and is sent as 0xD83D, then
        // 0xDE00.
        c -= 0x10000;
        Send(window, kMsgChar, 0xD800 + (c >> 10), 1);
        Send(window, kMsgChar, 0xDC00 + (c & 0x3FF), 1);
    } else {
        Send(window, kMsgChar, c, 1);
    }
}

void DispatchButton(const host::WindowEvent& e) {
    static constexpr uint32_t kDown[] = {kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown};
    static constexpr uint32_t kUp[] = {kMsgLButtonUp, kMsgRButtonUp, kMsgMButtonUp};
    {
        // Leave notices are wanted between a press and its release only.
        std::lock_guard lock(State().mutex);
        State().leaveTracked[e.window] = e.down;
    }
    // A press names just its own button, and a release carries 0; other buttons still held are not
    // told here.
    uintptr_t keys = e.down ? (e.button == 0 ? kMouseKeyLeft : e.button == 1 ? kMouseKeyRight : kMouseKeyMiddle) : 0;
    Send(e.window, e.down ? kDown[e.button] : kUp[e.button], keys, PackPoint(e.x, e.y));
}

void Dispatch(const host::WindowEvent& e, void*) {
    using Kind = host::WindowEventKind;
    switch (e.kind) {
        case Kind::kSize:
            Send(e.window, kMsgSize, kSizeRestored, PackPoint(static_cast<int32_t>(e.width), static_cast<int32_t>(e.height)));
            break;
        case Kind::kMinimized: Send(e.window, kMsgSize, kSizeMinimized, 0); break;
        case Kind::kKey: {
            // The Alt state is updated before the message is chosen. Alt's own release has already
            // cleared it, so the second test on the next line keeps that release a system key
            // message.
            if (e.virtualKey == kVkMenu) g_altHeld = e.down;
            bool system = g_altHeld || e.virtualKey == kVkMenu;
            uint32_t message = e.down ? (system ? kMsgSysKeyDown : kMsgKeyDown) : (system ? kMsgSysKeyUp : kMsgKeyUp);
            Send(e.window, message, e.virtualKey, KeyParam(e));
            // Alt with Enter also sends a system command after the key message, repeated presses
            // included.
            if (e.down && g_altHeld && e.virtualKey == kVkReturn) Send(e.window, kMsgSysCommand, kSysCommandKeyMenu, kVkReturn);
            break;
        }
        case Kind::kCharacter:
            // Characters typed with Alt held are not sent as text.
            if (!g_altHeld) DispatchCharacter(e.window, e.character);
            break;
        case Kind::kButton:
            // The message tables have three entries, so a higher button number would read past
            // their end.
            if (e.button <= 2) DispatchButton(e);
            break;
        case Kind::kMotion: Send(e.window, kMsgMouseMove, MouseKeys(e.buttons), PackPoint(e.x, e.y)); break;
        case Kind::kWheel:
            // The wheel's turn is kept as 16 signed bits in the upper half of the low 32: -120
            // becomes 0xFF880000.
            Send(e.window, kMsgMouseWheel, (static_cast<uintptr_t>(e.wheelDelta) & 0xFFFF) << 16, PackPoint(e.x, e.y));
            break;
        case Kind::kFocus:
            // Alt's release goes to another window once the focus is lost; without this, every
            // later key here would count as a system key.
            if (!e.focused) g_altHeld = false;
            g_foreground = e.focused || e.focusElsewhere;
            Send(e.window, e.focused ? kMsgSetFocus : kMsgKillFocus, 0, 0);
            Send(e.window, kMsgActivateApp, e.focused ? 1 : 0, 0);
            break;
        case Kind::kClose: Send(e.window, kMsgClose, 0, 0); break;
        case Kind::kLeave: {
            bool tracked;
            {
                // Reading and clearing happen under the lock, the message goes out after it. One
                // press gives at most one leave notice, and a window without an entry counts as
                // not tracked.
                std::lock_guard lock(State().mutex);
                tracked = State().leaveTracked[e.window];
                State().leaveTracked[e.window] = false;
            }
            if (tracked) Send(e.window, kMsgMouseLeave, 0, 0);
            break;
        }
        case Kind::kExpose: Send(e.window, kMsgPaint, 0, 0); break;
        case Kind::kDisplayChange:
            // Goes to the main window whichever window the event names, and is dropped when there
            // is none.
            if (WindowHandle main = MainWindowHandle())
                Send(main, kMsgDisplayChange, 32, PackPoint(static_cast<int32_t>(e.width), static_cast<int32_t>(e.height)));
            break;
    }
}

void Wake(void*) { UiThreadPost(kUiMessageWindowEvents, 0, 0); }

// The window system's events wait here in their order until they are dispatched. A resize
// dispatches its size events before it answers, as the platform sends its size messages
// from inside the resize; the others keep their order for the next pump.
struct EventQueue {
    std::mutex mutex;
    std::deque<host::WindowEvent> events;
};
EventQueue& Events() {
    static EventQueue queue;
    return queue;
}

void Collect(const host::WindowEvent& e, void*) {
    std::lock_guard lock(Events().mutex);
    Events().events.push_back(e);
}

// Takes the first waiting event (the first size event with sizesOnly); false when none.
bool TakeEvent(bool sizesOnly, host::WindowEvent* out) {
    // With a key, a size and a key waiting, sizesOnly takes the size from the middle and leaves
    // both keys in order.
    std::lock_guard lock(Events().mutex);
    auto& events = Events().events;
    auto it = events.begin();
    if (sizesOnly)
        while (it != events.end() && it->kind != host::WindowEventKind::kSize) ++it;
    if (it == events.end()) return false;
    *out = *it;
    events.erase(it);
    return true;
}

void DispatchWaiting(bool sizesOnly) {
    // Pumping first moves what the window system holds into the queue. Each event is then copied
    // out and dispatched without the lock, so a procedure may resize a window and come back in
    // here.
    System().Pump();
    host::WindowEvent e;
    while (TakeEvent(sizesOnly, &e)) Dispatch(e, nullptr);
    bool rest;
    {
        std::lock_guard lock(Events().mutex);
        rest = !Events().events.empty();
    }
    // The events left behind are already out of the window system, which may not wake the thread
    // for them again; this post makes sure that they are pumped.
    if (rest && sizesOnly) Wake(nullptr);
}

// On the UI thread, after a resize of the window system's: the windows it changed learn
// their size (a main window its children's, whose own sizes follow at once).
void DeliverSizes() {
    OnUiThread([] {
        DispatchWaiting(true);
        return 0;
    });
}

void UiMessage(const host::MailMessage& m) {
    if (m.message == kUiMessageWindowEvents) {
        WindowEventsPump();
        return;
    }
    // A posted message carries no window and goes straight to MainWndProc; without a main window
    // it is dropped.
    if (WindowHandle main = MainWindowHandle()) MainWndProc(main, m.message, m.a, static_cast<intptr_t>(m.b));
}

// Events reach the procedures once the first window exists.
void AttachEvents() {
    {
        // The flag is tested and set under one lock, so two threads that create windows at once do
        // not both attach.
        std::lock_guard lock(State().mutex);
        if (State().attached) return;
        State().attached = true;
    }
    // The handler is set before the wake, whose posted messages would otherwise find no one to
    // pump for them.
    UiThreadSetMessageHandler(UiMessage);
    System().SetEventSink(Collect, nullptr);
    System().SetWake(Wake, nullptr);
}

// The window's own setting wins over the application's caption, and the built-in title serves when
// neither can be read. The buffer must hold kConfigValueBufferSize bytes.
void Title(char* title) {
    if (ConfigGetK7qString("WinTitle", title) == 0) return;
    if (ConfigGetK7qString("SysAppCaption", title) == 0) return;
    LibStrLCopy(title, kDefaultTitle, kConfigValueBufferSize);
}

}  // namespace

int MainWindowInit() {
    State().shownChild = 0;
    if (MainWindowCreate() != 0) return 1;
    WindowShowOnOS(MainWindowHandle(), true);
    return 0;
}

// A second call finds the main window and answers 0 without making another. Showing is left to
// MainWindowInit unless the style or a full-screen start asks for it.
int MainWindowCreate() {
    if (MainWindowHandle()) return 0;
    // Registration fails if the name is taken, which is fine when an earlier call put the same
    // procedure there; a different procedure under the name is an error.
    if (!WindowClassRegister("MainWndClass", MainWndProc)) {
        std::lock_guard lock(State().mutex);
        if (State().classes["MainWndClass"] != MainWndProc) return 1;
    }
    char title[kConfigValueBufferSize];
    Title(title);
    int32_t screenW = 0, screenH = 0;
    System().ScreenSize(&screenW, &screenH);
    int32_t width = ConfigGetK7qIntOr("WinWidth", 320), height = ConfigGetK7qIntOr("WinHeight", 480);
    // Centred by default: on a screen 1920 wide, a window of 320 starts at 960 - 160 = 800.
    int32_t x = ConfigGetK7qIntOr("WinPosX", screenW / 2 - width / 2);
    int32_t y = ConfigGetK7qIntOr("WinPosY", screenH / 2 - height / 2);
    // The default style has the caption bits 0xC00000 but not 0x40000, so the window has a title
    // bar and a fixed size. WinResizable adds 0x50000 and gives 0x82cf0000.
    uint32_t style = static_cast<uint32_t>(ConfigGetK7qIntOr("WinStyle", static_cast<int32_t>(0x82ca0000u)));
    if (ConfigGetK7qIntOr("WinResizable", 0) != 0) style |= kStyleThickFrame | kStyleMaximizeBox;
    WindowFullscreenPrepare();
    const bool fullscreen = ConfigGetK7qIntOr("WinFullScreen", 0) != 0;
    if (fullscreen && ConfigGetK7qIntOr("WinUseNonExclusiveModeFullscreen", 0) != 0) {
        width = screenW;
        height = screenH;
    }
    WindowHandle window = WindowCreateOnOS("MainWndClass", title, style, x, y, width, height, 0);
    if (!window) return 1;
    {
        // Set only after creation, so the create and first size messages reach the procedure while
        // MainWindowHandle still answers 0. It must be set before the full-screen switch below,
        // which looks the main window up.
        std::lock_guard lock(State().mutex);
        State().main = window;
        State().title = title;
    }
    if (fullscreen) {
        DisplayModeRecord mode = WindowConfiguredMode();
        WindowSetFullscreen(&mode, false);
    }
    return 0;
}

WindowHandle MainWindowHandle() {
    std::lock_guard lock(State().mutex);
    return State().main;
}

void LauncherInstanceSet(void* instance, const char* commandLine) {
    std::lock_guard lock(State().mutex);
    State().instance = instance;
    // A null command line is stored as empty, and a long one is cut to 1023 characters.
    State().commandLine.assign(commandLine ? commandLine : "", 0, commandLine ? LibStrLength(commandLine) : 0);
    if (State().commandLine.size() > 1023) State().commandLine.resize(1023);
}

void* LauncherInstanceGet() {
    std::lock_guard lock(State().mutex);
    return State().instance;
}

// The pointer leads into the stored string and holds only until LauncherInstanceSet is called
// again.
const char* LauncherCommandLine() { return State().commandLine.c_str(); }

// The text is recorded before the window system is asked, so MainWindowTitle answers it even if
// the change fails; null is recorded as an empty title. Without a main window the result is 1.
int MainWindowSetTitle(const char* text) {
    WindowHandle main = 0, standIn = 0;
    {
        std::lock_guard lock(State().mutex);
        main = State().main;
        standIn = State().standIn;
        if (main) State().title = text ? text : "";
    }
    if (standIn) System().SetTitle(standIn, text);
    return main && System().SetTitle(main, text) ? 0 : 1;
}

std::string MainWindowTitle() {
    std::lock_guard lock(State().mutex);
    return State().title;
}

void MainWindowSetStandIn(WindowHandle window) {
    std::lock_guard lock(State().mutex);
    State().standIn = window;
}

bool WindowClassRegister(const char* name, WindowProc procedure) {
    if (!name || !procedure) return false;
    std::lock_guard lock(State().mutex);
    // An existing name keeps its first procedure and the call answers false.
    return State().classes.emplace(name, procedure).second;
}

void WindowClassUnregister(const char* name) {
    std::lock_guard lock(State().mutex);
    State().classes.erase(name);
}

WindowHandle WindowCreateOnOS(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                              int32_t width, int32_t height, WindowHandle parent) {
    WindowProc procedure;
    {
        std::lock_guard lock(State().mutex);
        auto it = State().classes.find(className ? className : "");
        if (it == State().classes.end()) return 0;
        procedure = it->second;
    }
    AttachEvents();
    host::WindowSpec spec{title,
                          className,
                          x,
                          y,
                          static_cast<uint32_t>(ClampSide(width)),
                          static_cast<uint32_t>(ClampSide(height)),
                          parent,
                          (style & kStyleThickFrame) != 0,
                          (style & kStyleCaption) == kStyleCaption};
    // A child style needs a parent to live in.
    if (style & kStyleChild && !parent) return 0;
    // The main and GL windows show the cursor that the window extension keeps for them.
    const bool cursorClass = LibStrCompare(className, "MainWndClass") == 0 || LibStrCompare(className, "k7qGLWndClass") == 0;
    WindowHandle window = OnUiThread([&] {
        WindowHandle made = System().Create(spec);
        if (made && cursorClass) WindowCursorApply(made);
        return made;
    });
    if (!window) return 0;
    {
        // Must come before the create message below, which would otherwise go to
        // WindowDefaultProc.
        std::lock_guard lock(State().mutex);
        State().procedures[window] = procedure;
    }
    WindowSendMessage(window, kMsgCreate, 0, 0);
    // The platform tells a top-level window its first size as it is made, before any child
    // exists; the window system only reports later changes (a first map would come late on
    // a loaded machine and resize the children made meanwhile).
    if (!parent) WindowSendMessage(window, kMsgSize, kSizeRestored, PackPoint(static_cast<int32_t>(spec.width), static_cast<int32_t>(spec.height)));
    TouchWindowRegister(window, ConfigGetK7qIntOr("TouchImmediate", 0) != 0 ? 2 : 0);
    // A window created visible is shown at once; the others wait for their first show.
    if (style & kStyleVisible) WindowShowOnOS(window, true);
    return window;
}

bool WindowShowOnOS(WindowHandle window, bool show) {
    return OnUiThread([&] { return System().Show(window, show); }) != 0;
}

void WindowResizeClientOnOS(WindowHandle window, int32_t width, int32_t height) {
    OnUiThread([&] {
        // The size messages are sent within the same UI thread call, so the procedures have seen
        // the new size when this returns.
        const bool done = System().SetClientSize(window, ClampSide(width), ClampSide(height));
        if (done) DeliverSizes();
        return done;
    });
}

bool WindowMoveResizeOnOS(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
    return OnUiThread([&] {
        const bool done = System().MoveResize(window, x, y, static_cast<uint32_t>(ClampSide(width)),
                                              static_cast<uint32_t>(ClampSide(height)));
        if (done) DeliverSizes();
        return done;
    }) != 0;
}

int WindowMoveOnOS(WindowHandle window, int32_t x, int32_t y) {
    // The window system answers true for success, while this function and the minimize below
    // answer 0.
    return OnUiThread([&] { return System().Move(window, x, y); }) ? 0 : 1;
}

int WindowMinimizeOnOS(WindowHandle window) {
    return OnUiThread([&] { return System().Minimize(window); }) ? 0 : 1;
}

bool WindowDestroyOnOS(WindowHandle window) {
    if (!window) return false;
    bool known;
    {
        // The window is forgotten before it is destroyed, so events still queued for it end in
        // WindowDefaultProc, and a second destroy of the same handle answers false.
        std::lock_guard lock(State().mutex);
        known = State().procedures.erase(window) != 0;
        State().leaveTracked.erase(window);
        if (State().shownChild == window) State().shownChild = 0;
    }
    if (!known) return false;
    OnUiThread([&] {
        System().Destroy(window);
        return 1;
    });
    return true;
}

int WindowGetPosition(WindowHandle window, int32_t* x, int32_t* y) {
    if (!x || !y) return 1;
    return System().Position(window, x, y) ? 0 : 1;
}

bool WindowClientSize(WindowHandle window, int32_t* width, int32_t* height) {
    uint32_t w = 0, h = 0;
    // On failure width and height are left as they were.
    if (!System().ClientSize(window, &w, &h)) return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

// No touch hardware reaches the window system here.
int TouchWindowRegister(WindowHandle, uint32_t) { return 0; }

// With a child, hides the others and shows that one; with 0, shows the children again. The walk
// starts at the first child and may end early, so not every child need be reached.
int MainWindowSetShownChild(WindowHandle child, WindowHandle* previous) {
    WindowHandle main;
    {
        std::lock_guard lock(State().mutex);
        if (previous) *previous = State().shownChild;
        State().shownChild = child;
        main = State().main;
    }
    WindowHandle children[64];
    size_t n = main ? System().Children(main, children, 64) : 0;
    if (n > 64) n = 64;
    // Like the platform's enumeration, the walk stops after the first child that was hidden.
    for (size_t i = 0; i < n; ++i) {
        // Show answers whether the window was visible before. With A visible, B hidden and C
        // visible, choosing C hides A, stops at B, and then shows C.
        bool wasVisible = WindowShowOnOS(children[i], child == 0);
        if (!wasVisible) break;
    }
    if (child) WindowShowOnOS(child, true);
    return 0;
}

// Answers false on the first call and true from then on, until MainWindowReset.
bool MainWindowSizeSeen() { return State().sizeSeen.exchange(true); }

WindowHandle MainWindowShownChild() {
    std::lock_guard lock(State().mutex);
    return State().shownChild;
}

void MainWindowResizeChildren(WindowHandle window) {
    if (ConfigGetK7qIntOr("WinResizeChildWindows", 1) != 1) return;
    int32_t w = 0, h = 0;
    if (!WindowClientSize(window, &w, &h)) return;
    WindowHandle children[64];
    size_t n = System().Children(window, children, 64);
    // Each child gets the whole client area from its top left corner, and its own size message
    // before the next child is moved. The first failed resize ends the walk.
    for (size_t i = 0; i < n && i < 64; ++i)
        if (!WindowMoveResizeOnOS(children[i], 0, 0, w, h)) break;
}

// Runs the procedure at once on the calling thread and returns its answer, unlike MainWindowPost,
// which queues for the UI thread.
intptr_t WindowSendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowProc procedure = ProcedureOf(window);
    return procedure ? procedure(window, message, wParam, lParam) : WindowDefaultProc(window, message, wParam, lParam);
}

bool MainWindowPost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return UiThreadPost(message, wParam, static_cast<uintptr_t>(lParam));
}

intptr_t WindowDefaultProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool WindowForegroundExists() { return g_foreground; }

// The window system here carries no touch signature on mouse events.
uintptr_t WindowMessageExtraInfo() { return 0; }

void WindowEventsPump() { DispatchWaiting(false); }

void MainWindowReset() {
    WindowCursorReset();
    {
        // The queue's lock is released before the state's is taken; nowhere here are the two held
        // together, so their order cannot deadlock.
        std::lock_guard lock(Events().mutex);
        Events().events.clear();
    }
    std::lock_guard lock(State().mutex);
    State().classes.clear();
    State().procedures.clear();
    State().leaveTracked.clear();
    State().main = 0;
    State().shownChild = 0;
    State().sizeSeen = false;
    // Makes the next window creation install the message handler, event sink and wake again.
    State().attached = false;
    g_foreground = true;
}

}  // namespace k7q
