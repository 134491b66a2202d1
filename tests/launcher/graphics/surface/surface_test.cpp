/*
 * Exercises the software surface from start to stop: its 16-bit pixel buffer, its properties, the
 * dirty rectangle, the pacing of shows, resizing and the two notifications. Tests on the fixture
 * load settings text first and then start the surface, because the buffer does not exist before
 * that. Drawing goes into the buffer, an invalidate widens the dirty rectangle, and a show
 * presents and empties it. A resize takes three steps in order: the size request, a pump of window
 * events, and a show that re-creates the buffer.
 */
#include "launcher/graphics/surface/surface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/errors/errors.h"
#include "launcher/graphics/display_metrics.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"

namespace k7q {
namespace {

// Sizes round up to the next step; past the last step a size is kept.
TEST(SurfaceSize, RoundsUpToTheNextStep) {
    // These steps mirror the table that SurfaceSizeRoundUp uses, in ascending order; the loop
    // below relies on that order to know where each range begins.
    const int steps[] = {128, 176, 208, 220, 240, 288, 320, 352, 416, 480, 512, 540,
                         600, 640, 768, 800, 960, 1024, 1152, 1280, 1600, 2048, 4096};
    // Holds the lowest size that must round to the current step. It starts negative, so -5, -4,
    // 127 and 128 must all give 128; then it becomes 129, and 129, 130, 175 and 176 must give 176.
    int below = -5;
    for (int step : steps) {
        for (int n : {below, below + 1, step - 1, step}) EXPECT_EQ(SurfaceSizeRoundUp(n), step) << n;
        below = step + 1;
    }
    for (int n : {4097, 5000}) EXPECT_EQ(SurfaceSizeRoundUp(n), n);
}

class Surface : public testing::GraphicsTest {
protected:
    // Settings are given as ini text and must be loaded before SurfaceStart. The helper returns
    // void because ASSERT_EQ can only be used in such a function.
    void StartSurface(const std::string& settings = "[K7Q]\n") {
        Start(settings);
        ASSERT_EQ(SurfaceStart(), 0);
    }
    // Gives left, top, right and bottom, where right and bottom lie one past the last dirty pixel.
    // An empty rectangle reads as -1 in all four.
    static std::vector<int32_t> Dirty() {
        std::vector<int32_t> r(4);
        SurfaceDirtyRect(&r[0], &r[1], &r[2], &r[3]);
        return r;
    }
};

TEST_F(Surface, BeforeStartThereIsNoBuffer) {
    Start("[K7Q]\n");
    EXPECT_EQ(k7qSurfacePtr(), nullptr);
    EXPECT_EQ(k7qEdkSurfaceSetSize(0, 320, 240, 0), 1) << "no window to resize";
    EXPECT_EQ(k7qEdkSurfaceCheckRotation(1), 1);
    EXPECT_EQ(SurfaceStop(), 1);
}

TEST_F(Surface, PropertiesOfTheStartedSurface) {
    StartSurface();
    ASSERT_NE(k7qSurfacePtr(), nullptr);
    // Indexed by property number, so the order of the values matters. The 640 is the pitch in
    // bytes: 320 pixels of 2 bytes each.
    const int32_t expected[16] = {320, 480, 640, 0x422, 320, 480, 0x422, 640, 0, 0, 1, 0, 320, 480, 0, 0};
    for (int32_t p = 0; p < 16; ++p) EXPECT_EQ(k7qSurfaceGetInt(p), expected[p]) << "property " << p;
    EXPECT_EQ(k7qSurfaceGetError(), 0);
    // The numbers just outside 0 to 15 answer -1 and record a parameter error, so -1 alone need
    // not be read as a property value.
    for (int32_t p : {16, -1}) {
        EXPECT_EQ(k7qSurfaceGetInt(p), -1);
        EXPECT_EQ(k7qSurfaceGetError(), K7Q_SURFACE_ERR_PARAM);
    }
    // Full red keeps its top five bits, 0xFF >> 3 = 31, placed at bit 11: 31 << 11 = 0xF800.
    EXPECT_EQ(k7qSurfaceConvertRGB(0xFF, 0, 0), 0xF800u);
    EXPECT_EQ(SurfaceWindowHandle(), MainWindowShownChild());
}

TEST_F(Surface, DirtyRectangleIsClampedAndOrdered) {
    StartSurface();
    EXPECT_EQ(Dirty()[0], -1);
    struct Case {
        int32_t x, y, w, h;
        std::vector<int32_t> rect;
    };
    // Inputs are x, y, width and height; results are edges. For the second row 300 + 50 = 350 is
    // cut to the surface width of 320. For the third, 50 - 20 = 30 lies left of the start, so the
    // two edges are swapped.
    const Case cases[] = {
        {-10, -10, 20, 20, {0, 0, 10, 10}},
        {300, 0, 50, 10, {300, 0, 320, 10}},
        {50, 0, -20, 10, {30, 0, 50, 10}},
    };
    for (const Case& c : cases) {
        k7qSurfaceShow();  // empties the rectangle
        k7qSurfaceInvalidate(c.x, c.y, c.w, c.h);
        EXPECT_EQ(Dirty(), c.rect) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    // The last case's {30, 0, 50, 10} is still held, as no show came after it. The new area is 5
    // to 6 across and 400 to 1400 down, cut to 480, so the union is {5, 0, 50, 480}.
    k7qSurfaceInvalidate(5, 400, 1, 1000);
    EXPECT_EQ(Dirty(), (std::vector<int32_t>{5, 0, 50, 480})) << "the union grows";
    k7qSurfaceShow();
    EXPECT_EQ(Dirty(), (std::vector<int32_t>{-1, -1, -1, -1}));
}

// Nothing else paces the software surface, with a display or without: its frames are
// presented at the display's 60 Hz, as the GL swap's are.
TEST_F(Surface, ShowsKeepTheDisplayRate) {
    StartSurface();
    const auto showsTake = [](int shows) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < shows; ++i) EXPECT_EQ(k7qSurfaceShow(), 0);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    showsTake(1);  // the count starts from a presented frame
    // Twelve shows must take at least eleven intervals less 1 ms, about 182 ms. There is only a
    // lower bound, so a slow machine cannot fail the test.
    EXPECT_GE(showsTake(12), 11 * 1000.0 / 60 - 1);
}

TEST_F(Surface, SetupAndDisplayId) {
    StartSurface();
    EXPECT_EQ(k7qSurfaceSetup(K7Q_SURFACE_PIXEL_RGB565, 0, 0, 4), 0);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_BLIT_DIRECTION), 4);
    // Direction 2 and a second argument of 640 are each refused with 1. The checks that nothing
    // changed and no error was recorded must come before the display ID of 1 below, which does
    // record one.
    EXPECT_EQ(k7qSurfaceSetup(K7Q_SURFACE_PIXEL_RGB565, 0, 0, 2), 1);
    EXPECT_EQ(k7qSurfaceSetup(K7Q_SURFACE_PIXEL_RGB565, 640, 0, 0), 1);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_BLIT_DIRECTION), 4) << "refused calls change nothing";
    EXPECT_EQ(k7qSurfaceGetError(), 0) << "and record nothing";
    EXPECT_EQ(k7qSurfaceSetDisplayID(0), 0);
    EXPECT_EQ(k7qSurfaceSetDisplayID(1), 1);
    EXPECT_NE(std::string(k7qSurfaceGetErrorString()).find("Invalid display ID 1"), std::string::npos);
    EXPECT_EQ(k7qSurfaceGetError(), K7Q_SURFACE_ERR_PARAM);
}

TEST_F(Surface, FixedOrientationNeedsFullScreen) {
    StartSurface();
    EXPECT_EQ(k7qSurfaceSetInt(K7Q_SURFACE_FIXED_ORIENTATION, 5), 1);
    EXPECT_EQ(k7qSurfaceSetInt(K7Q_SURFACE_FIXED_ORIENTATION, 1), 1) << "WinFullScreen is 0";
    // A refused orientation leaves the error at 0, while the attempt to set the pixel type just
    // below records a parameter error. Both answer 1, so only the error tells them apart.
    EXPECT_EQ(k7qSurfaceGetError(), 0);
    EXPECT_EQ(k7qSurfaceSetInt(K7Q_SURFACE_PIXEL_TYPE, 0), 1);
    EXPECT_EQ(k7qSurfaceGetError(), K7Q_SURFACE_ERR_PARAM);
    ConfigSet("K7Q", "WinFullScreen", "1", true);
    // Exclusive full screen knows the fixed portrait and landscape only.
    struct Case {
        const char* nonExclusive;
        int32_t asked, kept;
    };
    // In exclusive mode the odd values 1 and 3 are kept as 3, and 0, 2 and 4 as 4. In
    // non-exclusive mode the value asked for is kept unchanged.
    const Case cases[] = {{"0", 1, 3}, {"0", 3, 3}, {"0", 0, 4}, {"0", 2, 4}, {"0", 4, 4},
                          {"1", 0, 0}, {"1", 1, 1}, {"1", 2, 2}, {"1", 3, 3}, {"1", 4, 4}};
    for (const Case& c : cases) {
        // The setting is changed while the surface runs, and the very next call must obey it
        // without a restart.
        ConfigSet("K7Q", "WinUseNonExclusiveModeFullscreen", c.nonExclusive, true);
        EXPECT_EQ(k7qSurfaceSetInt(K7Q_SURFACE_FIXED_ORIENTATION, c.asked), 0) << c.nonExclusive << c.asked;
        EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_FIXED_ORIENTATION), c.kept) << c.nonExclusive << c.asked;
    }
}

TEST(DisplayOrientation, NamesAndNumbers) {
    struct Case {
        const char* text;
        int32_t orientation;
    };
    // Names are matched without regard to case, and numbers may be hexadecimal. The name for 3 is
    // accepted but the text "3" gives 0, as does an unknown word.
    const Case cases[] = {{"landscape", 2}, {"FIXEDPORTRAIT", 3}, {"Free", 0}, {"2", 2},
                          {"3", 0},         {"0x1", 1},           {"", 0},     {"sideways", 0}};
    for (const Case& c : cases) EXPECT_EQ(DisplayOrientationParse(c.text), c.orientation) << c.text;
}

TEST_F(Surface, DebugScaleFollowsWidth) {
    StartSurface("[K7Q]\nWinWidth=1280\nWinHeight=200\n");
    EXPECT_EQ(k7qDebugGetInt(4), 4);
    SurfaceStop();
    // Only the width changes, from 1280 to 200, while the height stays 200, so the drop in scale
    // from 4 to 1 can only come from the width. The main window is reset between the stop and the
    // new start.
    ConfigSet("K7Q", "WinWidth", "200", true);
    MainWindowReset();
    ASSERT_EQ(SurfaceStart(), 0);
    EXPECT_EQ(k7qDebugGetInt(4), 1);
}

TEST_F(Surface, FillSetsEveryByte) {
    StartSurface("[K7Q]\nWinWidth=7\nWinHeight=3\n");
    SurfaceFill(0xA5);
    auto* p = static_cast<uint8_t*>(k7qSurfacePtr());
    // The buffer holds 7 * 2 * 3 = 42 bytes. That is not a multiple of 4, so a fill that wrote
    // whole 32-bit words only would miss the last two bytes.
    for (int i = 0; i < 7 * 2 * 3; ++i) ASSERT_EQ(p[i], 0xA5) << i;
}

TEST_F(Surface, ResizeRecreatesTheBufferAtTheNextShow) {
    StartSurface();
    auto* first = static_cast<uint16_t*>(k7qSurfacePtr());
    // Marks the old buffer, so that the zero check after the resize also shows that its contents
    // are not carried over.
    first[0] = 0x1234;
    EXPECT_EQ(k7qEdkSurfaceSetSize(0, 400, 300, 0), 0);
    PumpAll();  // the main window's size change moves the surface window with it
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 320) << "nothing changes before the next presentation";
    k7qSurfaceShow();
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 400);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 300);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_PITCH), 800);
    // The pointer has to be fetched again, because the show replaced the buffer that the first one
    // pointed into. The pitch of 800 is exactly 400 * 2, so the pixels can be walked as one run
    // without row gaps.
    auto* second = static_cast<uint16_t*>(k7qSurfacePtr());
    for (int i = 0; i < 400 * 300; ++i) ASSERT_EQ(second[i], 0) << i;
    k7qSurfaceShow();
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 400);
    // Sides of 0 or below resize too: the window keeps each side at least 1.
    EXPECT_EQ(k7qEdkSurfaceSetSize(0, 0, -5, 0), 0);
    PumpAll();
    k7qSurfaceShow();
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 1);
    EXPECT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 1);
}

using testing::AppThreadScope;

// The callbacks are plain functions, so they leave their results in globals. They copy the data,
// which lets the test examine it after the show has returned; the counters are set to 0 before
// registration.
K7qSurfaceBlitInfo g_blit;
K7qSurfaceSizeInfo g_size;
int g_blits = 0, g_sizes = 0;
int32_t OnBlit(void* data, void*) {
    std::memcpy(&g_blit, data, sizeof(g_blit));
    ++g_blits;
    return 0;
}
int32_t OnSize(void* data, void*) {
    std::memcpy(&g_size, data, sizeof(g_size));
    ++g_sizes;
    return 0;
}

TEST_F(Surface, NotificationsCarryTheSurfaceAndTheNewSize) {
    StartSurface();
    AppThreadScope self;
    DeviceCore().applicationRunning = true;
    g_blits = g_sizes = 0;
    ASSERT_EQ(k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_BLIT, reinterpret_cast<const void*>(OnBlit), nullptr), 0);
    ASSERT_EQ(k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(OnSize), nullptr), 0);
    // A callback kind of 3 is refused with 1, even with a valid function.
    EXPECT_EQ(k7qSurfaceRegister(3, reinterpret_cast<const void*>(OnSize), nullptr), 1);
    k7qSurfaceShow();
    EXPECT_EQ(g_blits, 1) << "before each presentation, on the calling thread";
    EXPECT_EQ(g_blit.app.pixels, k7qSurfacePtr());
    EXPECT_EQ(g_blit.device.width, 320u);
    EXPECT_EQ(g_blit.width, 320);
    EXPECT_EQ(g_blit.height, 480);
    EXPECT_EQ(g_blit.reserved, 0);

    EXPECT_EQ(k7qEdkSurfaceSetSize(0, 240, 100, 0), 0);
    PumpAll();
    k7qSurfaceShow();  // re-creates, presents nothing
    EXPECT_EQ(g_blits, 1);
    // The size notification is checked after the queue is drained, unlike the blit one, which has
    // already run when the show returns.
    CallbackQueueDrain();
    EXPECT_EQ(g_sizes, 1);
    EXPECT_EQ(g_size.flag, 0);
    EXPECT_EQ(g_size.width, 240);
    EXPECT_EQ(g_size.height, 100);
    EXPECT_EQ(g_size.rotation, 0);
    // The pitch follows the new width: 240 * 2 = 480 bytes.
    EXPECT_EQ(g_size.pitch, 480);
    k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_BLIT, reinterpret_cast<const void*>(OnBlit));
    k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(OnSize));
    DeviceCore().applicationRunning = false;
}

TEST_F(Surface, StopDestroysTheWindowAndKeepsTheBuffer) {
    StartSurface();
    EXPECT_EQ(SurfaceStart(), 1) << "a second start finds its window";
    // SurfaceStop answers 1 here and also before any start, so its result cannot be used to tell
    // whether a window was there. The handle going to 0 shows the destruction.
    EXPECT_EQ(SurfaceStop(), 1) << "the window's destruction answers";
    EXPECT_EQ(SurfaceWindowHandle(), 0u);
    EXPECT_NE(k7qSurfacePtr(), nullptr);
    EXPECT_EQ(SurfaceStart(), 0) << "the device starts again";
}

}  // namespace
}  // namespace k7q
