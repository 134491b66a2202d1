#include "tests/launcher/graphics/support/x11_fixture.h"

#include <cstring>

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

}  // namespace
}  // namespace k7q
