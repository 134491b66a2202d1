/*
 * Answers window, display-mode and cursor requests through a table of plain function pointers,
 * handed to the extension registry together with the init and terminate entries. Window and
 * full-screen work is forwarded to the main window and full-screen services; the state kept here
 * is the cursor's counter and handle. Changes to that state run through OnUiThread, then reach the
 * main and GL windows in one pass. A full-screen switch can also arrive as a flag in the
 * extension's globals, which WindowExtCheckRequest turns into the same call the table entry makes.
 */
#include "launcher/graphics/window/window_extension.h"

#include <atomic>

#include "api/k7q_hash.h"
#include "api/k7q_window.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/files/file_api.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/host/window/window_system.h"

namespace k7q {
namespace {

// One hash serves both as the device id for errors and callbacks and as the key of the globals
// lookup, so the two must stay derived from the same name.
constexpr uint32_t kHash = Djb2Folded("k7qWindow");
constexpr int32_t kDevice = static_cast<int32_t>(kHash);
constexpr int32_t kCallbackCount = 4;

// Returns 1 so that a caller can fail in one statement. With a null detail the error is raised
// without setting a text.
int Fail(const char* detail) {
    if (detail) k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(kDevice, 1, 1);
    return 1;
}

// The cursor's display counter and the cursor set last (0: the arrow), kept for the UI
// thread, which alone changes them: the cursor shows while the counter is 0 or more.
std::atomic<int32_t> g_cursorCounter{0};
std::atomic<host::CursorId> g_cursor{0};

host::CursorId ArrowCursor() { return host::WindowSystemGet().CursorOfShape(host::PointerShape::kArrow); }

// The cursor a window of the main or GL class shows now.
host::CursorId CursorShown() {
    // Hiding wins over the chosen cursor: the window gets an invisible shape while g_cursor keeps
    // its value for when the counter is back at 0.
    if (g_cursorCounter < 0) return host::WindowSystemGet().CursorOfShape(host::PointerShape::kInvisible);
    host::CursorId cursor = g_cursor;
    return cursor ? cursor : ArrowCursor();
}

// Either window may not exist yet, so each is tested on its own.
void CursorApplyAll() {
    const host::CursorId cursor = CursorShown();
    if (WindowHandle main = MainWindowHandle()) host::WindowSystemGet().SetCursor(main, cursor);
    if (void* gl = k7qEdkGetGLHwnd()) host::WindowSystemGet().SetCursor(reinterpret_cast<WindowHandle>(gl), cursor);
}

const char* GetErrorString() { return k7qEdkErrorGetString(kDevice); }
int32_t GetError() { return k7qEdkErrorGet(kDevice); }
int Register(int32_t id, const void* function, void* user) {
    return k7qEdkCallbacksRegister(kDevice, kCallbackCount, id, function, user, 0);
}
int UnRegister(int32_t id, const void* function) {
    return k7qEdkCallbacksUnRegister(kDevice, kCallbackCount, id, function, 0);
}

int SetInt(int32_t property, int32_t value) {
    if (property == K7Q_WINDOW_FULLSCREEN)
        return Fail("k7qWindowSetInt can't be used to switch display mode.  Use k7qWindowSetFullscreen");
    if (property == K7Q_WINDOW_CURSOR_SHOWN) {
        OnUiThread([value] {
            const int32_t before = g_cursorCounter;
            const int32_t after = g_cursorCounter += value != 0 ? 1 : -1;
            // Windows are touched only when the counter crosses between -1 and 0. From 0, two
            // hides give -1 (applied) and -2 (no change); two shows then give -1 (still hidden)
            // and 0 (applied), so hides and shows must balance.
            if ((before < 0) != (after < 0)) CursorApplyAll();
            return 0;
        });
        return 0;
    }
    return Fail(nullptr);
}

int32_t GetInt(int32_t property) {
    if (property == K7Q_WINDOW_FULLSCREEN) return WindowIsFullscreen() ? 1 : 0;
    if (property == K7Q_WINDOW_CURSOR_SHOWN)
        return static_cast<int32_t>(OnUiThread([] { return g_cursorCounter >= 0 ? 1 : 0; }));
    Fail(nullptr);
    // Differs from the 0 and 1 of the known properties, so an unknown one can be told apart.
    return -1;
}

int GetDisplayModes(DisplayModeRecord* modes, int32_t* count) { return DisplayModesGet(modes, count); }

// Asks for the count first, then for the modes, and compares width and height alone. A failed
// query or an empty list answers 0, the same as a size that is not listed.
int IsDisplaySizeListed(int32_t width, int32_t height) {
    int32_t count = 0;
    if (DisplayModesGet(nullptr, &count) != 0 || count <= 0) return 0;
    DisplayModeRecord list[512];
    // Keeps the count passed to the second query within the 512 records of the local array.
    if (count > 512) count = 512;
    if (DisplayModesGet(list, &count) != 0) return 0;
    for (int i = 0; i < count; ++i)
        if (static_cast<int32_t>(list[i].width) == width && static_cast<int32_t>(list[i].height) == height) return 1;
    return 0;
}

int SetFullscreen(const DisplayModeRecord* mode) { return WindowSetFullscreen(mode, false); }

// Refused with 1 in full screen; without a main window nothing is resized and the answer is still
// 0.
int SetSize(int32_t width, int32_t height) {
    if (WindowIsFullscreen()) return 1;
    WindowHandle main = MainWindowHandle();
    if (main) WindowResizeClientOnOS(main, width, height);
    return 0;
}

int Position(int32_t* x, int32_t* y, int32_t set) {
    if (!x || !y) return 1;
    if (!set) {
        // In full screen the position read is that of the full-screen window, if there is one, not
        // of the main window behind it.
        void* full = WindowFullscreenWindow();
        WindowHandle window = full ? reinterpret_cast<WindowHandle>(full) : MainWindowHandle();
        return window && WindowGetPosition(window, x, y) == 0 ? 0 : 1;
    }
    if (WindowIsFullscreen()) return 1;
    WindowHandle main = MainWindowHandle();
    return main && WindowMoveOnOS(main, *x, *y) == 0 ? 0 : 1;
}

int Minimize() {
    // Full screen is left first, since the window minimized below is the main one; the result of
    // leaving is not checked.
    if (WindowIsFullscreen()) WindowSetFullscreen(nullptr, false);
    WindowHandle main = MainWindowHandle();
    return main && WindowMinimizeOnOS(main) == 0 ? 0 : 1;
}

int SetTitle(const char* text) { return MainWindowSetTitle(text) == 0 ? 0 : 1; }
int IsFullscreen() { return WindowIsFullscreen() ? 1 : 0; }

void* LoadSystemCursor(int32_t kind) {
    using Shape = host::PointerShape;
    static constexpr Shape kShapes[] = {Shape::kArrow,  Shape::kCross,    Shape::kHand,   Shape::kHelp, Shape::kSizeNeSw,
                                        Shape::kSizeNS, Shape::kSizeNwSe, Shape::kSizeWE, Shape::kWait};
    // Kinds 1 to 8 index the nine shapes directly, so 2 gives the hand and 8 the wait shape; 0 and
    // anything out of range give the arrow.
    const Shape shape = kind >= 1 && kind <= 8 ? kShapes[kind] : Shape::kArrow;
    return reinterpret_cast<void*>(host::WindowSystemGet().CursorOfShape(shape));
}

void* LoadCursorFromFile(const char* path) {
    if (!path) return nullptr;
    char native[256] = {};
    k7qFileGetFileString(path, 9, native, sizeof(native));
    // The buffer starts zeroed, so a path that yields no native name ends here with null.
    if (!native[0]) return nullptr;
    return reinterpret_cast<void*>(host::WindowSystemGet().CursorFromFile(native));
}

void* SetCursor(void* cursor) {
    if (!cursor) return nullptr;
    return reinterpret_cast<void*>(OnUiThread([cursor] {
        // Exchange and apply share one UI-thread call, so the handle returned is the one this call
        // replaced. If none was set, the arrow is returned instead of null, which callers can pass
        // back to restore it.
        host::CursorId previous = g_cursor.exchange(reinterpret_cast<host::CursorId>(cursor));
        CursorApplyAll();
        return previous ? previous : ArrowCursor();
    }));
}

void DestroyCursor(void* cursor) {
    if (cursor) host::WindowSystemGet().CursorDestroy(reinterpret_cast<host::CursorId>(cursor));
}

// Entries carry no names, so a function is known by its position alone: reordering or inserting
// one shifts what callers reach. The flags array needs one element per entry.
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
    // The lookup runs this init again from inside the registry: that inner call does nothing.
    static std::atomic<bool> entered{false};
    if (entered.exchange(true)) return 0;
    k7qExtGetHash(kHash, nullptr, 0);
    // Cleared again so that a later init repeats the lookup.
    entered = false;
    return 0;
}

// Resets the state without touching windows; they keep their present cursor until the next apply.
void WindowCursorReset() {
    g_cursorCounter = 0;
    g_cursor = 0;
}

void WindowCursorApply(WindowHandle window) { host::WindowSystemGet().SetCursor(window, CursorShown()); }

int WindowExtCheckRequest() {
    auto* globals = static_cast<WindowExtGlobals*>(k7qEdkGlobalsGet(kHash));
    if (!globals || !globals->request) return 0;
    // Cleared before the switch, so one request makes one attempt even if it fails. The mode is
    // copied out of the globals for the call.
    globals->request = 0;
    DisplayModeRecord mode = globals->mode;
    return WindowSetFullscreen(&mode, false);
}

}  // namespace k7q
