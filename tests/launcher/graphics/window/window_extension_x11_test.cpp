/*
 * Drives the "k7qWindow" extension through its table of function pointers, on a real X server, and
 * checks the outcome from a second X connection, observer_. SetUp starts X with a 200 x 150 window
 * at 30,40 in the settings; each test then calls Open, or OpenWithGl when it needs the GL device,
 * which fills t_ and window_. Borderless full screen takes effect inside the setFullscreen call,
 * while an exclusive switch stays pending until WindowFullscreenComplete runs. TearDown undoes the
 * global state in a fixed order before the X fixture goes down.
 */
#include "tests/launcher/graphics/support/x11_fixture.h"

#include <X11/Xatom.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/threads/threads.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/fullscreen.h"
#include "tests/launcher/host/window/cursor_writer.h"

namespace k7q {
namespace {

// The "k7qWindow" slots as the game types them.
struct WindowTable {
    // The table is filled as raw memory by k7qExtGetHash, so a slot is found by its place and not
    // by its name: swapping two fields here would call the wrong function with no compile error.
    const char* (*errorString)();
    int32_t (*error)();
    int (*registerCallback)(int32_t, const void*, void*);
    int (*unregisterCallback)(int32_t, const void*);
    int (*setInt)(int32_t, int32_t);
    int32_t (*getInt)(int32_t);
    // Called twice: with a null array it writes just the count, then with an array of that many
    // records it fills them.
    int (*displayModes)(DisplayModeRecord*, int32_t*);
    int (*isDisplaySizeListed)(int32_t, int32_t);
    int (*setFullscreen)(const DisplayModeRecord*);
    int (*setSize)(int32_t, int32_t);
    // The last argument picks the direction: 0 reads the position into the two pointers, 1 moves
    // the window to the values they hold.
    int (*position)(int32_t*, int32_t*, int32_t);
    int (*minimize)();
    int (*setTitle)(const char*);
    int (*isFullscreen)();
    void* (*loadSystemCursor)(int32_t);
    void* (*loadCursorFromFile)(const char*);
    void* (*setCursor)(void*);
    void (*destroyCursor)(void*);
};
// Catches a slot added or dropped here without the count being changed, since Open passes
// sizeof(t_) to the lookup.
static_assert(sizeof(WindowTable) == 18 * sizeof(void*));

// A 2 x 2 cursor in the X cursor file format: file header, one table entry, one image.
void WriteCursorFile(const std::filesystem::path& path) {
    // The words are written in the machine's own byte order, so 0x72756358 lands in the file as
    // the bytes X, c, u, r on a little-endian machine. The image position 28 is the 16-byte header
    // plus one 12-byte table entry, and the chunk header of 36 bytes is the nine words from 36 to
    // the delay; four ARGB pixels follow.
    const uint32_t words[] = {
        0x72756358, 16, 0x10000, 1,           // "Xcur", header bytes, version, entries
        0xFFFD0002, 2, 28,                    // image, nominal size, position
        36, 0xFFFD0002, 2, 1, 2, 2, 0, 0, 0,  // chunk header, type, size, version, w, h, hot spot, delay
        0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000,
    };
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves just this helper, not the test that called it; the failure is still
    // recorded.
    ASSERT_NE(f, nullptr);
    std::fwrite(words, sizeof(words), 1, f);
    std::fclose(f);
}

// Shares one window and one slot table per test. The members keep their defaults until Open and
// OpenWithGl set them, which lets TearDown tell how far the set-up came.
class WindowExtensionX11 : public testing::X11Test {
protected:
    void SetUp() override {
        StartX("[K7Q]\nWinWidth=200\nWinHeight=150\nWinPosX=30\nWinPosY=40\n");
        // A skip or fatal failure inside StartX returns from StartX alone, so it has to be asked
        // for here or the set-up would go on without a display.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(SubsystemsStart(kSubsystemFile | kSubsystemExtensions), 0);
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/k7q_window_ext_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_EQ(DriveSetRoot("ram://", folder), 0);
    }
    void TearDown() override {
        // The borderless test sets this flag in state that outlives the test, so it is cleared
        // here for the next one. The full-screen state is reset next, while the GL device and the
        // X connection are still there.
        DeviceCore().applicationRunning = false;
        WindowFullscreenReset();
        if (gl_) {
            GLDeviceStop();
            GLWindowForget();
        }
        X11Test::TearDown();
        // The error_code overload does not throw when removal fails, and an empty folder_ means
        // that SetUp returned before the folder was made.
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    // The main window from the settings, and the slots.
    void Open() {
        // The window has to be made and seen viewable by the server before a test measures it; the
        // slots are looked up last, by the hash of the extension's name.
        ASSERT_EQ(MainWindowInit(), 0);
        window_ = Native(MainWindowHandle());
        ASSERT_TRUE(WaitViewable(window_));
        ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qWindow"), &t_, sizeof(t_)), 0);
    }
    // The extension's last error text ends with the detail.
    ::testing::AssertionResult Detail(const std::string& detail) {
        // A null text is turned into an empty string first, as building a std::string from null is
        // undefined.
        std::string text = t_.errorString() ? t_.errorString() : "";
        // The length test has to come first: with a text shorter than the detail, the unsigned
        // subtraction would wrap to a huge offset and compare would throw.
        if (text.size() >= detail.size() && text.compare(text.size() - detail.size(), detail.size(), detail) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "error text: " << text;
    }
    // The GL device on the main window, as the game's EGL set-up would find it.
    void OpenWithGl() {
        // Set before the GL subsystem starts, so that Mesa finds it when it picks a driver and
        // renders in software, with no graphics card needed.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_EQ(SurfaceStart(), 0);
        SubsystemsStart(kSubsystemGl);
        ASSERT_TRUE(GLIsAvailable());
        // Noted as soon as GL is known to be up and before Open, so that TearDown stops the device
        // even when a later step fails.
        gl_ = true;
        Open();
        ASSERT_EQ(GLWindowCreate(), 0);  // as the first eglGetDisplay makes it
    }
    struct Geometry {
        int x, y;
        unsigned width, height;
    };
    Geometry Where() {
        // Waits until the server has handled what this connection sent; it does not flush the
        // launcher's own connection.
        XSync(observer_, False);
        Window root, child;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(observer_, window_, &root, &x, &y, &w, &h, &border, &depth);
        // XGetGeometry gives a position relative to the parent, which may be a frame, so x and y
        // are overwritten with the client corner in root coordinates.
        XTranslateCoordinates(observer_, window_, root, 0, 0, &x, &y, &child);
        return {x, y, w, h};
    }
    // The Motif hints' decorations field, or -1 when the window carries no hints.
    long Decorations() {
        Atom motif = XInternAtom(observer_, "_MOTIF_WM_HINTS", False), type;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long decorations = -1;
        // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits,
        // hence the cast. The hints are five items long and the decorations are the third, index
        // 2; a property of another length counts as no hints.
        if (XGetWindowProperty(observer_, window_, motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 5)
            decorations = reinterpret_cast<long*>(data)[2];
        // Xlib allocates the buffer even for a property of length zero, so it is freed whether or
        // not its content was used.
        if (data) XFree(data);
        return decorations;
    }

    WindowTable t_{};
    Window window_ = 0;
    bool gl_ = false;
    std::filesystem::path folder_;
};

TEST_F(WindowExtensionX11, ModeListHoldsTheScreenSize) {
    Open();
    int32_t count = 0;
    // The null array asks for the count alone, which then sizes the vector for the second call.
    ASSERT_EQ(t_.displayModes(nullptr, &count), 0);
    ASSERT_GT(count, 0);
    std::vector<DisplayModeRecord> modes(static_cast<size_t>(count));
    ASSERT_EQ(t_.displayModes(modes.data(), &count), 0);
    bool screen = false;
    for (const DisplayModeRecord& m : modes) {
        screen = screen || (m.width == 640 && m.height == 480);
        EXPECT_EQ(m.bitsPerPixel, 32u);
    }
    EXPECT_TRUE(screen);
    EXPECT_EQ(t_.isDisplaySizeListed(640, 480), 1);
    // The height of 480 is in the list but the width is not: a size is listed only when both sides
    // match.
    EXPECT_EQ(t_.isDisplaySizeListed(1234, 480), 0);
    uint32_t w = 0, h = 0;
    DesktopModeSize(&w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    // The configured mode defaulted to the desktop's.
    EXPECT_EQ(WindowConfiguredMode().width, 640u);
}

// Global because the callback is a plain function that cannot capture; a test that uses it clears
// it first.
std::vector<int> g_notices;
// The user pointer carries a small number instead of an address, which tells the registrations
// apart in g_notices.
int32_t Notice(void*, void* user) {
    g_notices.push_back(static_cast<int>(reinterpret_cast<uintptr_t>(user)));
    return 0;
}

TEST_F(WindowExtensionX11, BorderlessSwitchCoversTheScreenAndComesBack) {
    // Goes in after SetUp has loaded the settings and before Open makes the window. It selects the
    // borderless way, so the switch below is complete when setFullscreen returns, with no swap to
    // wait for.
    ConfigSet("K7Q", "WinUseNonExclusiveModeFullscreen", "1", true);
    Open();
    g_notices.clear();
    ASSERT_EQ(t_.registerCallback(0, reinterpret_cast<const void*>(&Notice), reinterpret_cast<void*>(10)), 0);
    ASSERT_EQ(t_.registerCallback(1, reinterpret_cast<const void*>(&Notice), reinterpret_cast<void*>(11)), 0);
    // Kind 4 is not one that can be registered, and the refusal is a 1 like that of the other
    // slots.
    EXPECT_EQ(t_.registerCallback(4, reinterpret_cast<const void*>(&Notice), nullptr), 1);
    DeviceCore().applicationRunning = true;  // notices are posted while an application runs
    // No hints before the switch (-1), a decorations field of 0 during it, and no hints again
    // afterwards: the switch back removes the property instead of writing another value.
    EXPECT_EQ(Decorations(), -1);
    DisplayModeRecord mode{640, 480, 32, 0, 0};
    ASSERT_EQ(t_.setFullscreen(&mode), 0);
    Geometry full = Where();
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, 640u);
    EXPECT_EQ(full.height, 480u);
    EXPECT_EQ(Decorations(), 0);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(observer_, &focus, &revert);
    EXPECT_EQ(focus, window_);
    EXPECT_EQ(t_.getInt(0), 1);
    EXPECT_EQ(t_.isFullscreen(), 1);
    // Size and position stay while full screen; reading the position is allowed.
    EXPECT_EQ(t_.setSize(320, 240), 1);
    // Starts at values other than 0, so that the zeros checked below must have been written by the
    // read, and not by the refused move before it.
    int32_t x = 5, y = 5;
    EXPECT_EQ(t_.position(&x, &y, 1), 1);
    EXPECT_EQ(t_.position(&x, &y, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Besides answering 1, the refused setSize must have left the window itself alone.
    EXPECT_EQ(Where().width, 640u);

    ASSERT_EQ(t_.setFullscreen(nullptr), 0);
    // The place and size come back to those of the settings in SetUp, not to a default.
    Geometry back = Where();
    EXPECT_EQ(back.x, 30);
    EXPECT_EQ(back.y, 40);
    EXPECT_EQ(back.width, 200u);
    EXPECT_EQ(back.height, 150u);
    EXPECT_EQ(Decorations(), -1);
    EXPECT_EQ(t_.isFullscreen(), 0);
    // Once more: the registrations stay.
    ASSERT_EQ(t_.setFullscreen(&mode), 0);
    ASSERT_EQ(t_.setFullscreen(nullptr), 0);
    // The notices wait in a queue, so g_notices is compared after the drain. Four switches give
    // 10, 11, 10, 11: kind 0 for entering and kind 1 for leaving, one notice a switch.
    CallbackQueueDrain();
    EXPECT_EQ(g_notices, (std::vector<int>{10, 11, 10, 11}));
    EXPECT_EQ(t_.unregisterCallback(0, reinterpret_cast<const void*>(&Notice)), 0);
    // The first call removed the registration, so the second finds none and answers 1.
    EXPECT_EQ(t_.unregisterCallback(0, reinterpret_cast<const void*>(&Notice)), 1);
}

// Exclusive: the request waits for the next swap, which puts the GL device's popup window at
// the mode's size on the screen's corner and hides the main window.
TEST_F(WindowExtensionX11, ExclusiveSwitchWaitsForTheSwap) {
    OpenWithGl();
    ASSERT_NE(AppThreadCurrent(), nullptr);
    DisplayModeRecord mode{640, 480, 32, 0, 0};
    ASSERT_EQ(t_.setFullscreen(&mode), 0);
    // Until the swap the switch is merely pending: isFullscreen still answers 0 and a second
    // request is refused.
    EXPECT_TRUE(WindowFullscreenSwitchPending());
    EXPECT_EQ(t_.isFullscreen(), 0);
    EXPECT_EQ(t_.setFullscreen(&mode), 1) << "one switch at a time";
    // The test takes the part of the swap by completing the switch itself; without this call the
    // state would stay pending.
    ASSERT_EQ(WindowFullscreenComplete(), 0);
    ASSERT_EQ(t_.isFullscreen(), 1);
    auto popup = reinterpret_cast<WindowHandle>(WindowFullscreenWindow());
    ASSERT_EQ(popup, GLWindowGet());
    EXPECT_NE(popup, MainWindowHandle());
    // Starting at 7 shows that the zeros come from the call: the position reported in full screen
    // is the popup's and not the main window's 30,40.
    int32_t x = 7, y = 7;
    ASSERT_EQ(t_.position(&x, &y, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(WindowClientSize(popup, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(t_.setSize(320, 240), 1);

    ASSERT_EQ(t_.setFullscreen(nullptr), 0);
    // Leaving is a pending switch too and needs its own completion before the main window is shown
    // again.
    ASSERT_EQ(WindowFullscreenComplete(), 0);
    EXPECT_EQ(t_.isFullscreen(), 0);
    EXPECT_TRUE(WaitViewable(window_));
}

// In full-screen-only mode leaving full screen does not bring the window back: the main
// window stays hidden (and is then minimised).
TEST_F(WindowExtensionX11, FullScreenOnlyLeavesTheMainWindowHidden) {
    ConfigSet("K7Q", "WinFullscreenOnly", "1", true);
    OpenWithGl();
    DisplayModeRecord mode{640, 480, 32, 0, 0};
    ASSERT_EQ(t_.setFullscreen(&mode), 0);
    ASSERT_EQ(WindowFullscreenComplete(), 0);
    ASSERT_EQ(t_.isFullscreen(), 1);
    ASSERT_EQ(t_.setFullscreen(nullptr), 0);
    ASSERT_EQ(WindowFullscreenComplete(), 0);
    EXPECT_EQ(t_.isFullscreen(), 0);
    XSync(observer_, False);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(observer_, window_, &a));
    // A window that is unmapped and one whose parent is unmapped both pass; it must just not be on
    // the screen.
    EXPECT_NE(a.map_state, IsViewable);
}

// Full screen, the popup stands in for the main window: when something outside resizes it,
// the software surface's window follows, and the surface the next swap re-creates has the
// popup's size, so that the picture is drawn to the window's size from its corner.
TEST_F(WindowExtensionX11, AResizedFullScreenPopupTakesTheSurfaceWithIt) {
    OpenWithGl();
    DisplayModeRecord mode{640, 480, 32, 0, 0};
    ASSERT_EQ(t_.setFullscreen(&mode), 0);
    ASSERT_EQ(WindowFullscreenComplete(), 0);
    auto popup = reinterpret_cast<WindowHandle>(WindowFullscreenWindow());
    ASSERT_EQ(popup, GLWindowGet());
    ASSERT_TRUE(WaitViewable(Native(popup)));
    PumpAll();
    // Takes away a resize noted while the popup was made, so that the true further down can only
    // come from the resize that follows.
    GLWindowTakeResized();

    // Sent over the observer's connection, so the launcher learns of it through an event, as with
    // a change made by another program.
    XResizeWindow(observer_, Native(popup), 480, 360);
    XSync(observer_, False);
    int32_t w = 0, h = 0;
    // Polls for at most 500 rounds of 5 ms, 2.5 seconds of sleep. The pump is part of the loop
    // because the surface's window follows only once the resize event has been handled.
    for (int i = 0; i < 500 && !(w == 480 && h == 360); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PumpAll();
        WindowClientSize(SurfaceWindowHandle(), &w, &h);
    }
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 360);
    EXPECT_TRUE(GLWindowTakeResized()) << "the next swap re-creates the surface";
    ASSERT_TRUE(SurfaceResizeToWindow());
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 480);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 360);
    // 480 pixels of 2 bytes each make a row of 960 bytes.
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_PITCH), 960);

    ASSERT_EQ(t_.setFullscreen(nullptr), 0);
    ASSERT_EQ(WindowFullscreenComplete(), 0);
    ASSERT_TRUE(WindowClientSize(SurfaceWindowHandle(), &w, &h));
    EXPECT_EQ(w, 200) << "back in the window, the surface's window is the main window's size again";
    EXPECT_EQ(h, 150);
}

TEST_F(WindowExtensionX11, SlotsWhileWindowed) {
    Open();
    EXPECT_EQ(t_.getInt(0), 0);
    // Value 0 can be read but not set, and the refusal leaves it at 0; its text points the caller
    // to the right function.
    EXPECT_EQ(t_.setInt(0, 1), 1);
    EXPECT_EQ(t_.error(), 1);
    EXPECT_TRUE(Detail("k7qWindowSetInt can't be used to switch display mode.  Use k7qWindowSetFullscreen"));
    EXPECT_EQ(t_.getInt(0), 0);
    // An unknown value reads as -1 and cannot be set; both leave error code 1.
    EXPECT_EQ(t_.getInt(7), -1);
    EXPECT_EQ(t_.error(), 1);
    EXPECT_EQ(t_.setInt(7, 0), 1);
    EXPECT_EQ(t_.error(), 1);

    // The display counter: shown while it is 0 or more.
    struct Step {
        int32_t value, shown;
    };
    // The counter starts at 0, shown. A 0 lowers it and a 1 raises it: the steps take it to -1,
    // -2, -1, 0, 1 and 0, so the third step still reads hidden and the last still reads shown.
    const Step steps[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}};
    EXPECT_EQ(t_.getInt(1), 1);
    for (const Step& s : steps) {
        EXPECT_EQ(t_.setInt(1, s.value), 0);
        EXPECT_EQ(t_.getInt(1), s.shown);
    }

    ASSERT_EQ(t_.setSize(640, 480), 0);
    Geometry sized = Where();
    EXPECT_EQ(sized.width, 640u);
    EXPECT_EQ(sized.height, 480u);
    // A new size keeps the corner where it was, and the move further down keeps the size in turn.
    EXPECT_EQ(sized.x, 30);
    EXPECT_EQ(sized.y, 40);
    int32_t x = 0, y = 0;
    // One null pointer is enough for a refusal, even when reading.
    EXPECT_EQ(t_.position(nullptr, &y, 0), 1);
    ASSERT_EQ(t_.position(&x, &y, 0), 0);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    x = 50;
    y = 60;
    ASSERT_EQ(t_.position(&x, &y, 1), 0);
    Geometry moved = Where();
    EXPECT_EQ(moved.x, 50);
    EXPECT_EQ(moved.y, 60);
    EXPECT_EQ(moved.width, 640u);

    EXPECT_EQ(t_.setTitle("Saga"), 0);
}

TEST_F(WindowExtensionX11, InvalidModeIsRefusedWithItsDetail) {
    Open();
    // The fourth field is the refresh rate, 75. The 640 x 480 screen has no such mode, and the
    // text names the rate before the depth.
    DisplayModeRecord mode{800, 600, 32, 75, 0};
    EXPECT_EQ(t_.setFullscreen(&mode), 1);
    EXPECT_EQ(t_.error(), 1);
    EXPECT_TRUE(Detail("k7qWindowSetFullscreen was passed an invalid display mode (800 x 600, 75 Hz, 32 bpp)"));
    EXPECT_EQ(t_.isFullscreen(), 0);
}

TEST_F(WindowExtensionX11, CursorsOfShapesAndFiles) {
    Open();
    void* arrow = t_.loadSystemCursor(0);
    ASSERT_NE(arrow, nullptr);
    // Numbers outside the known shapes, above or below, give the arrow and not null.
    EXPECT_EQ(t_.loadSystemCursor(9), arrow);
    EXPECT_EQ(t_.loadSystemCursor(-3), arrow);
    void* cross = t_.loadSystemCursor(1);
    ASSERT_NE(cross, nullptr);
    EXPECT_NE(cross, arrow);
    // The same shape gives the same handle again, so a shape's cursor is shared between its
    // callers.
    EXPECT_EQ(t_.loadSystemCursor(1), cross);
    for (int32_t kind = 2; kind <= 8; ++kind) EXPECT_NE(t_.loadSystemCursor(kind), nullptr) << kind;

    // Null changes nothing: the next call still gets the arrow back as the cursor before it.
    EXPECT_EQ(t_.setCursor(nullptr), nullptr);
    EXPECT_EQ(t_.setCursor(cross), arrow) << "the windows start with the arrow";
    EXPECT_EQ(t_.setCursor(arrow), cross);

    EXPECT_EQ(t_.loadCursorFromFile(nullptr), nullptr);
    EXPECT_EQ(t_.loadCursorFromFile("ram://missing.cur"), nullptr);
    // The file starts out valid and "r+b" keeps its content, so the four bytes put over the start
    // are the only difference from the file that loads below.
    WriteCursorFile(folder_ / "bad.cur");
    {
        FILE* f = std::fopen((folder_ / "bad.cur").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fputs("nope", f);  // no longer the file format's magic
        std::fclose(f);
    }
    EXPECT_EQ(t_.loadCursorFromFile("ram://bad.cur"), nullptr);
    WriteCursorFile(folder_ / "dot.cur");
    void* dot = t_.loadCursorFromFile("ram://dot.cur");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(t_.setCursor(dot), arrow);
    // The arrow goes back in before the cursor is destroyed, so that the one in use is not the one
    // being freed.
    EXPECT_EQ(t_.setCursor(arrow), dot);
    t_.destroyCursor(dot);

    // Windows cursor files: a still one and an animation of three frames.
    std::vector<std::string> frames;
    for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
        frames.push_back(testing::CurFile(4, 4, 1, 2, std::vector<uint32_t>(16, colour)));
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"still.cur", frames[0]}, Case{"spin.ani", testing::AniFile(frames, {6, 6, 6}, {})}}) {
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before the next line loads it.
        std::ofstream(folder_ / c.name, std::ios::binary) << c.bytes;
        void* cursor = t_.loadCursorFromFile((std::string("ram://") + c.name).c_str());
        ASSERT_NE(cursor, nullptr) << c.name;
        EXPECT_EQ(t_.setCursor(cursor), arrow) << c.name;
        EXPECT_EQ(t_.setCursor(arrow), cursor) << c.name;
        t_.destroyCursor(cursor);
    }
    // Null is accepted and does nothing that the checks below would notice.
    t_.destroyCursor(nullptr);
    t_.destroyCursor(arrow);  // a shape's cursor stays
    EXPECT_EQ(t_.loadSystemCursor(0), arrow);
}

}  // namespace
}  // namespace k7q
