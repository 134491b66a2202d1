#include "launcher/graphics/window/window_extension.h"

#include <atomic>

#include "api/k7q_hash.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/graphics/window/main_window.h"

namespace k7q {
namespace {

constexpr uint32_t kHash = Djb2Folded("k7qWindow");
constexpr int32_t kDevice = static_cast<int32_t>(kHash);
constexpr int32_t kCallbackCount = 4;

int Fail(const char* detail) {
    if (detail) k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(kDevice, 1, 1);
    return 1;
}

// The cursor display counter: the cursor shows while it is 0 or more.
std::atomic<int32_t> g_cursorCounter{0};
// System cursors are fixed records; the arrow stands for every unknown kind.
struct CursorRecord {
    int32_t kind;
};
CursorRecord g_systemCursors[9] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}};
std::atomic<void*> g_currentCursor{nullptr};

const char* GetErrorString() { return k7qEdkErrorGetString(kDevice); }
int32_t GetError() { return k7qEdkErrorGet(kDevice); }
int Register(int32_t id, const void* function, void* user) {
    return k7qEdkCallbacksRegister(kDevice, kCallbackCount, id, function, user, 0);
}
int UnRegister(int32_t id, const void* function) {
    return k7qEdkCallbacksUnRegister(kDevice, kCallbackCount, id, function, 0);
}

int SetInt(int32_t property, int32_t value) {
    if (property == 0) return Fail("k7qWindowSetInt can't be used to switch display mode.  Use k7qWindowSetFullscreen");
    if (property == 1) {
        g_cursorCounter += value != 0 ? 1 : -1;
        return 0;
    }
    return Fail(nullptr);
}

int32_t GetInt(int32_t property) {
    if (property == 0) return WindowIsFullscreen() ? 1 : 0;
    if (property == 1) return g_cursorCounter >= 0 ? 1 : 0;
    Fail(nullptr);
    return -1;
}

int GetDisplayModes(DisplayModeRecord* modes, int32_t* count) { return DisplayModesGet(modes, count); }

int IsDisplaySizeListed(int32_t width, int32_t height) {
    int32_t count = 0;
    if (DisplayModesGet(nullptr, &count) != 0 || count <= 0) return 0;
    DisplayModeRecord list[512];
    if (count > 512) count = 512;
    if (DisplayModesGet(list, &count) != 0) return 0;
    for (int i = 0; i < count; ++i)
        if (static_cast<int32_t>(list[i].width) == width && static_cast<int32_t>(list[i].height) == height) return 1;
    return 0;
}

int SetFullscreen(const DisplayModeRecord* mode) { return WindowSetFullscreen(mode, false); }

int SetSize(int32_t width, int32_t height) {
    if (WindowIsFullscreen()) return 1;
    WindowHandle main = MainWindowHandle();
    if (main) WindowResizeClientOnOS(main, width, height);
    return 0;
}

int Position(int32_t* x, int32_t* y, int32_t set) {
    if (!x || !y) return 1;
    if (!set) {
        void* full = WindowFullscreenWindow();
        WindowHandle window = full ? reinterpret_cast<WindowHandle>(full) : MainWindowHandle();
        return window && WindowGetPosition(window, x, y) == 0 ? 0 : 1;
    }
    if (WindowIsFullscreen()) return 1;
    WindowHandle main = MainWindowHandle();
    return main && WindowMoveOnOS(main, *x, *y) == 0 ? 0 : 1;
}

int Minimize() {
    if (WindowIsFullscreen()) WindowSetFullscreen(nullptr, false);
    WindowHandle main = MainWindowHandle();
    return main && WindowMinimizeOnOS(main) == 0 ? 0 : 1;
}

int SetTitle(const char* text) { return MainWindowSetTitle(text) == 0 ? 0 : 1; }
int IsFullscreen() { return WindowIsFullscreen() ? 1 : 0; }

void* LoadSystemCursor(int32_t kind) {
    return &g_systemCursors[kind >= 1 && kind <= 8 ? kind : 0];
}

// Cursor files are not read here: no cursor comes back.
void* LoadCursorFromFile(const char*) { return nullptr; }

void* SetCursor(void* cursor) {
    if (!cursor) return nullptr;
    return g_currentCursor.exchange(cursor);
}

void DestroyCursor(void*) {}

const void* const kTable[] = {
    reinterpret_cast<const void*>(&GetErrorString),     reinterpret_cast<const void*>(&GetError),
    reinterpret_cast<const void*>(&Register),           reinterpret_cast<const void*>(&UnRegister),
    reinterpret_cast<const void*>(&SetInt),             reinterpret_cast<const void*>(&GetInt),
    reinterpret_cast<const void*>(&GetDisplayModes),    reinterpret_cast<const void*>(&IsDisplaySizeListed),
    reinterpret_cast<const void*>(&SetFullscreen),      reinterpret_cast<const void*>(&SetSize),
    reinterpret_cast<const void*>(&Position),           reinterpret_cast<const void*>(&Minimize),
    reinterpret_cast<const void*>(&SetTitle),           reinterpret_cast<const void*>(&IsFullscreen),
    reinterpret_cast<const void*>(&LoadSystemCursor),   reinterpret_cast<const void*>(&LoadCursorFromFile),
    reinterpret_cast<const void*>(&SetCursor),          reinterpret_cast<const void*>(&DestroyCursor),
};
static_assert(sizeof(kTable) / sizeof(kTable[0]) == 18);
constexpr uint32_t kFlags[18] = {};

void Terminate() {}

}  // namespace

BuiltinExtension WindowExtension() {
    return {"k7qWindow", kTable, static_cast<uint32_t>(sizeof(kTable)), kFlags, &WindowExtInit, &Terminate,
            static_cast<uint32_t>(sizeof(WindowExtGlobals))};
}

int WindowExtInit() {
    static std::atomic<bool> entered{false};
    if (entered.exchange(true)) return 0;
    k7qExtGetHash(kHash, nullptr, 0);
    return 0;
}

int WindowExtCheckRequest() {
    auto* globals = static_cast<WindowExtGlobals*>(k7qEdkGlobalsGet(kHash));
    if (!globals || !globals->request) return 0;
    globals->request = 0;
    DisplayModeRecord mode = globals->mode;
    return WindowSetFullscreen(&mode, false);
}

}  // namespace k7q
