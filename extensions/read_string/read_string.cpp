// The text-entry extension: a small input box with a prompt, an edit field and an "Ok"
// button, its own X11 window. The box is made on the launcher's OS thread; its events are
// served by a thread of this module; the text reaches the game's callback, as UTF-8, when
// the game's thread next yields.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "extensions/common/ext_module.h"

namespace k8q {
namespace {

const int32_t kId = ExtId("k8qReadString");
constexpr char kClassName[] = "k8qReadStringInputBox";
constexpr size_t kAnswerBytes = 512;
constexpr unsigned long kButtonFace = 0xF0F0F0;

enum ErrorCode : int32_t { kErrorArguments = 1, kErrorCallback = 3, kErrorWindow = 14 };

// One box at a time. Xlib is used under g_lock only; the event thread waits outside it.
struct Box {
    Display* display = nullptr;
    Window box = 0, prompt = 0, edit = 0, button = 0;
    // Asked for so that a window manager's close asks the box (which ignores it, as a box
    // with a dialog frame has no close button) rather than ending the connection.
    Atom deleteWindow = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    std::string text;  // Latin-1, the stand-in for the system code page
    bool masked = false;
    int wake[2] = {-1, -1};
};
std::mutex g_lock;
Box g_box;
std::thread g_events;
std::atomic<bool> g_stop{false};
const char* g_className = nullptr;  // the class description, set while registered

int32_t Reserved() { return 0; }
int32_t GetError() { return api::k7qEdkErrorGet(kId); }
bool Spare() { return false; }

void Fail(int32_t code) { api::k7qEdkErrorSet(kId, code, 1); }

// Latin-1 to UTF-8 into a zeroed buffer of kAnswerBytes, cut at the last whole character that
// fits with the terminating NUL.
void ToUtf8(const std::string& text, char* out) {
    size_t used = 0;
    for (unsigned char c : text.substr(0, kAnswerBytes - 1)) {
        const size_t need = c < 0x80 ? 1 : 2;
        if (used + need > kAnswerBytes - 1) break;
        if (c < 0x80) {
            out[used++] = static_cast<char>(c);
        } else {
            out[used++] = static_cast<char>(0xC0 | c >> 6);
            out[used++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

void DrawFrame(Window w, unsigned long fill, bool sunken) {
    XWindowAttributes a;
    XGetWindowAttributes(g_box.display, w, &a);
    XSetForeground(g_box.display, g_box.gc, fill);
    XFillRectangle(g_box.display, w, g_box.gc, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    XSetForeground(g_box.display, g_box.gc, sunken ? 0x7A7A7A : 0xADADAD);
    XDrawRectangle(g_box.display, w, g_box.gc, 0, 0, static_cast<unsigned>(a.width - 1),
                   static_cast<unsigned>(a.height - 1));
}

void DrawText(Window w, int x, const std::string& text) {
    XSetForeground(g_box.display, g_box.gc, 0x000000);
    XDrawString(g_box.display, w, g_box.gc, x, 16, text.data(), static_cast<int>(text.size()));
}

void Draw(Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_box.display, &focus, &revert);
    if (w == g_box.prompt) {
        DrawText(w, 0, "Enter something");
    } else if (w == g_box.edit) {
        DrawFrame(w, 0xFFFFFF, true);
        const std::string shown = g_box.masked ? std::string(g_box.text.size(), '*') : g_box.text;
        DrawText(w, 4, shown);
        if (focus == w) {
            const int x = 4 + (g_box.font ? XTextWidth(g_box.font, shown.data(), static_cast<int>(shown.size())) : 0);
            XDrawLine(g_box.display, w, g_box.gc, x, 4, x, 19);
        }
    } else if (w == g_box.button) {
        DrawFrame(w, 0xE1E1E1, false);
        DrawText(w, 30, "Ok");
        if (focus == w) XDrawRectangle(g_box.display, w, g_box.gc, 3, 3, 68, 17);
    }
}

void Redraw() {
    for (Window w : {g_box.edit, g_box.button}) {
        XClearWindow(g_box.display, w);
        Draw(w);
    }
}

void Focus(Window w) {
    XSetInputFocus(g_box.display, w, RevertToParent, CurrentTime);
    Redraw();
}

// Destroys the box and its connection; nothing further is served.
void Close() {
    if (!g_box.display) return;
    if (g_box.font) XFreeFontInfo(nullptr, g_box.font, 1);
    if (g_box.gc) XFreeGC(g_box.display, g_box.gc);
    XDestroyWindow(g_box.display, g_box.box);
    XCloseDisplay(g_box.display);
    g_box.display = nullptr;
    g_box.box = g_box.prompt = g_box.edit = g_box.button = 0;
    g_box.gc = nullptr;
    g_box.font = nullptr;
}

// The Ok command (1002): the text is handed to the game and the box goes.
void Answer() {
    char answer[kAnswerBytes] = {};
    ToUtf8(g_box.text, answer);
    XIconifyWindow(g_box.display, g_box.box, DefaultScreen(g_box.display));
    Close();
    api::k7qEdkCallbacksEnqueue(kId, 0, answer, kAnswerBytes, 0, 1, nullptr, nullptr);
}

void OnKey(const XKeyEvent& key, bool down) {
    char bytes[8] = {};
    KeySym sym = NoSymbol;
    XKeyEvent copy = key;
    const int n = XLookupString(&copy, bytes, sizeof(bytes), &sym, nullptr);
    const bool tab = sym == XK_Tab || sym == XK_ISO_Left_Tab;
    const bool enter = sym == XK_Return || sym == XK_KP_Enter;
    if (!down) {
        if (tab) Focus(key.window == g_box.edit ? g_box.button : g_box.edit);
        else if (enter) Answer();
        return;
    }
    if (key.window != g_box.edit || tab || enter) return;
    if (sym == XK_BackSpace) {
        if (!g_box.text.empty()) g_box.text.pop_back();
    } else {
        for (int i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x20 && c != 0x7F) g_box.text.push_back(static_cast<char>(c));
        }
    }
    Redraw();
}

// One event of the box's connection; false once the box is gone.
bool Serve(XEvent& e) {
    switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0) Draw(e.xexpose.window);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        case MapNotify:
            if (e.xmap.window == g_box.box) Focus(g_box.edit);
            break;
        case KeyPress:
        case KeyRelease:
            OnKey(e.xkey, e.type == KeyPress);
            break;
        case ButtonPress:
            if (e.xbutton.window == g_box.edit || e.xbutton.window == g_box.button) Focus(e.xbutton.window);
            break;
        case ButtonRelease:
            if (e.xbutton.window == g_box.button && e.xbutton.x >= 0 && e.xbutton.y >= 0 && e.xbutton.x < 75 &&
                e.xbutton.y < 24)
                Answer();
            break;
        default:
            break;
    }
    return g_box.display != nullptr;
}

void EventLoop(Display* display, int wake) {
    const int fd = ConnectionNumber(display);
    while (!g_stop) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) continue;
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_box.display) return;
        while (g_box.display && XPending(g_box.display)) {
            XEvent e;
            XNextEvent(g_box.display, &e);
            if (!Serve(e)) return;
        }
    }
}

void StopEvents() {
    g_stop = true;
    if (g_box.wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t n = write(g_box.wake[1], &b, 1);
    }
    if (g_events.joinable()) g_events.join();
    for (int& fd : g_box.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    g_stop = false;
}

Window Child(Window parent, int x, int y, int width, int height, unsigned long fill, long events) {
    Window w = XCreateSimpleWindow(g_box.display, parent, x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, fill);
    XSelectInput(g_box.display, w, ExposureMask | events);
    XMapWindow(g_box.display, w);
    return w;
}

// Opens the box; false when no window can be made.
bool Create(const char* title, const char* text, bool masked) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    g_box.display = display;
    const int screen = DefaultScreen(display);
    const int W = DisplayWidth(display, screen), H = DisplayHeight(display, screen);
    const int width = static_cast<int>(W * 0.25);
    const Window root = RootWindow(display, screen);
    g_box.box = XCreateSimpleWindow(display, root, W / 2 - width / 2, H / 2 - 75, static_cast<unsigned>(width),
                                    150, 0, 0, kButtonFace);
    if (!g_box.box) {
        Close();
        return false;
    }
    XStoreName(display, g_box.box, title);
    XClassHint hint{const_cast<char*>("k8qReadString"), const_cast<char*>(g_className ? g_className : kClassName)};
    XSetClassHint(display, g_box.box, &hint);
    XSizeHints size{};
    size.flags = USPosition | PPosition | PMinSize | PMaxSize;
    size.x = W / 2 - width / 2;
    size.y = H / 2 - 75;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = 150;
    XSetWMNormalHints(display, g_box.box, &size);
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, g_box.box, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    g_box.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, g_box.box, &g_box.deleteWindow, 1);
    XSelectInput(display, g_box.box, StructureNotifyMask);
    g_box.gc = XCreateGC(display, g_box.box, 0, nullptr);
    g_box.font = XQueryFont(display, XGContextFromGC(g_box.gc));

    const long input = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;
    g_box.prompt = Child(g_box.box, 5, 5, width - 10, 24, kButtonFace, 0);
    g_box.edit = Child(g_box.box, 5, 29, width - 20, 24, 0xFFFFFF, input);
    g_box.button = Child(g_box.box, (width - 75) / 2, 90, 75, 24, 0xE1E1E1, input);
    g_box.text = text;
    g_box.masked = masked;
    XMapWindow(display, g_box.box);
    XFlush(display);
    if (pipe(g_box.wake) != 0) {
        Close();
        return false;
    }
    return true;
}

// On the OS thread.
uintptr_t ShowStep(uintptr_t titleWord, uintptr_t textWord, uintptr_t flags, uintptr_t callbackWord,
                   uintptr_t userData, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    const char* title = reinterpret_cast<const char*>(titleWord);
    const char* text = reinterpret_cast<const char*>(textWord);
    const void* callback = reinterpret_cast<const void*>(callbackWord);
    if (!title || !text || !callback) {
        Fail(kErrorArguments);
        return 1;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_box.display) {
        Fail(kErrorCallback);  // a box waits for its answer
        return 1;
    }
    // The event thread of an earlier box has ended.
    StopEvents();
    // The window comes first: a registration left behind by a box that could not be made
    // would refuse every later request.
    if (!Create(title, text, (flags & 1) != 0)) {
        Fail(kErrorWindow);
        return 1;
    }
    if (api::k7qEdkCallbacksRegister(kId, 1, 0, callback, reinterpret_cast<void*>(userData), 1) != 0) {
        Close();
        Fail(kErrorCallback);
        return 1;
    }
    g_events = std::thread(EventLoop, g_box.display, g_box.wake[0]);
    return 0;
}

int32_t ShowInputBox(const char* title, const char* text, uint32_t flags, const void* callback, void* userData) {
    return static_cast<int32_t>(ExtRunOnOS(reinterpret_cast<const void*>(&ShowStep), 5, reinterpret_cast<uintptr_t>(title),
                                           reinterpret_cast<uintptr_t>(text), static_cast<uintptr_t>(flags),
                                           reinterpret_cast<uintptr_t>(callback),
                                           reinterpret_cast<uintptr_t>(userData)));
}

int Init() {
    g_className = kClassName;
    return 0;
}

void Terminate() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_box.display) XIconifyWindow(g_box.display, g_box.box, DefaultScreen(g_box.display));
        Close();
    }
    StopEvents();
    g_className = nullptr;
}

int Register() {
    void* const table[] = {reinterpret_cast<void*>(&Reserved), reinterpret_cast<void*>(&GetError),
                           reinterpret_cast<void*>(&ShowInputBox), reinterpret_cast<void*>(&Spare)};
    return ExtRegister("k8qReadString", table, 4, &Init, &Terminate);
}

}  // namespace

const ExtModule kExtModule{g_extCommonNames, kExtApiCount, &Register};

}  // namespace k8q
