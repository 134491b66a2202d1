#include "tests/launcher/graphics/support/x11_fixture.h"

#include <chrono>
#include <cstring>

#include "launcher/core/threads/ui_thread.h"

namespace k7q {
namespace {

class X11Present : public testing::X11Test {
protected:
    static constexpr int kW = 64, kH = 48;

    static uint16_t Pattern(int x, int y) { return static_cast<uint16_t>(((x * 5) & 31) << 11 | ((y * 3) & 63) << 5 | ((x + y) & 31)); }
    // The 24-bit value that a 565 pixel becomes on the server's TrueColor visual.
    static unsigned long OnScreen(uint16_t p) {
        return static_cast<unsigned long>((p >> 11) << 3) << 16 | static_cast<unsigned long>(((p >> 5) & 63) << 2) << 8 |
               static_cast<unsigned long>((p & 31) << 3);
    }
    void Fill(uint16_t (*pixel)(int, int)) {
        auto* row = static_cast<uint8_t*>(k7qSurfacePtr());
        for (int y = 0; y < kH; ++y, row += k7qSurfaceGetInt(K7Q_SURFACE_PITCH))
            for (int x = 0; x < kW; ++x) {
                uint16_t v = pixel(x, y);
                std::memcpy(row + 2 * x, &v, 2);
            }
    }
    // Pixels of the surface window as the server holds them.
    XImage* ReadBack() {
        XSync(observer_, False);
        return XGetImage(observer_, Native(SurfaceWindowHandle()), 0, 0, kW, kH, AllPlanes, ZPixmap);
    }
};

TEST_F(X11Present, PresentedSurfaceReadsBackEqual) {
    StartX("[K7Q]\nWinWidth=64\nWinHeight=48\nWinPosX=0\nWinPosY=0\n");
    ASSERT_EQ(SurfaceStart(), 0);
    ASSERT_TRUE(WaitViewable(Native(SurfaceWindowHandle())));
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), kW);
    Fill(Pattern);
    k7qSurfaceShow();
    XImage* image = ReadBack();
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != OnScreen(Pattern(x, y))) ++wrong;
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0);
}

TEST_F(X11Present, OnlyTheDirtyRectangleIsConverted) {
    StartX("[K7Q]\nWinWidth=64\nWinHeight=48\nWinPosX=0\nWinPosY=0\n");
    ASSERT_EQ(SurfaceStart(), 0);
    ASSERT_TRUE(WaitViewable(Native(SurfaceWindowHandle())));
    Fill(Pattern);
    k7qSurfaceShow();
    Fill([](int, int) -> uint16_t { return 0xFFFF; });
    k7qSurfaceInvalidate(8, 4, 10, 6);
    k7qSurfaceShow();
    XImage* image = ReadBack();
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 8 && x < 18 && y >= 4 && y < 10;
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != (inside ? OnScreen(0xFFFF) : OnScreen(Pattern(x, y)))) ++wrong;
        }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0);
}

TEST_F(X11Present, ResizedWindowGetsANewBufferAndPresentsAgain) {
    StartX("[K7Q]\nWinWidth=64\nWinHeight=48\nWinPosX=0\nWinPosY=0\nWinResizable=1\n");
    ASSERT_EQ(SurfaceStart(), 0);
    ASSERT_TRUE(WaitViewable(Native(SurfaceWindowHandle())));
    ASSERT_EQ(k7qEdkSurfaceSetSize(0, 100, 60, 0), 0);
    PumpAll();
    k7qSurfaceShow();  // re-creates buffer and presentation at the new size
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 100);
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 60);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(WindowClientSize(SurfaceWindowHandle(), &w, &h));
    EXPECT_EQ(w, 100) << "the surface window follows the main window";
    auto* row = static_cast<uint8_t*>(k7qSurfacePtr());
    for (int y = 0; y < 60; ++y) std::memcpy(row + y * 200 + 198, "\x00\xF8", 2);  // last column red
    k7qSurfaceShow();
    XSync(observer_, False);
    XImage* image = XGetImage(observer_, Native(SurfaceWindowHandle()), 0, 0, 100, 60, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 99, 59) & 0xFFFFFF, 0xF80000u);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0u);
    XDestroyImage(image);
}

// The game's order at start: it asks for a size, presents once and reads the surface's size
// at once. The resize answers when the main window, the surface window and the surface's
// next presentation know the size, whenever the server's notices come in.
TEST_F(X11Present, TheSurfaceHasTheSizeAskedForAtTheNextShow) {
    StartX("[K7Q]\nWinWidth=64\nWinHeight=48\nWinPosX=0\nWinPosY=0\n");
    testing::AppThreadScope self;
    ASSERT_EQ(UiThreadStart(), 0);  // the resize runs there, as in the launcher
    ASSERT_EQ(SurfaceStart(), 0);
    ASSERT_TRUE(WaitViewable(Native(MainWindowHandle())));
    struct Size {
        int32_t width, height;
    };
    for (const Size size : {Size{100, 60}, Size{320, 240}, Size{90, 200}, Size{320, 240}}) {
        ASSERT_EQ(k7qEdkSurfaceSetSize(0, size.width, size.height, 0), 0);
        k7qSurfaceShow();
        EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), size.width);
        EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), size.height);
    }
    UiThreadStop();
}

// A window manager of the test's own takes the main window's resize requests. Refused
// without a word, the resize answers after its bounded wait with the size the server
// reports; the size the window manager gives later reaches the surface as any change does.
TEST_F(X11Present, ARefusedResizeKeepsTheSizeTheServerReports) {
    StartX("[K7Q]\nWinWidth=64\nWinHeight=48\nWinPosX=0\nWinPosY=0\nWinResizable=1\n");
    ASSERT_EQ(SurfaceStart(), 0);
    const Window main = Native(MainWindowHandle());
    ASSERT_TRUE(WaitViewable(main));
    const Window root = DefaultRootWindow(observer_);
    XSelectInput(observer_, root, SubstructureRedirectMask);
    XSync(observer_, False);

    ASSERT_EQ(k7qEdkSurfaceSetSize(0, 100, 60, 0), 0);
    k7qSurfaceShow();
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), kW);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), kH);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(observer_, main, &a));
    EXPECT_EQ(a.width, kW);

    XEvent request;
    bool asked = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !asked && std::chrono::steady_clock::now() < deadline;)
        if (!(asked = XCheckTypedEvent(observer_, ConfigureRequest, &request)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(asked) << "the request went to the window manager";
    EXPECT_EQ(request.xconfigurerequest.window, main);
    EXPECT_EQ(request.xconfigurerequest.width, 100);
    XResizeWindow(observer_, main, 90, 50);  // its own choice
    XSync(observer_, False);
    bool followed = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !followed && std::chrono::steady_clock::now() < deadline;) {
        WindowEventsPump();
        k7qSurfaceShow();
        followed = k7qSurfaceGetInt(K7Q_SURFACE_WIDTH) == 90;
    }
    EXPECT_TRUE(followed);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 50);
}

}  // namespace
}  // namespace k7q
