// The "Capture" button on a private X server: an XTest click on it ends the preview.
#include "tests/launcher/graphics/support/x11_fixture.h"
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "api/k7q_camera.h"
#include "api/k7q_hash.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/media/camera/still_capture.h"
#include "tests/launcher/media/camera/fake_capture.h"

using namespace k7q;
using namespace k7q::test;
namespace fs = std::filesystem;

namespace {

using CaptureToFile = int32_t (*)(char*, int32_t, int32_t);

// Runs the capture with a real window on the X server; observer_ is the display connection through
// which the test inspects the button and clicks it.
class StillCaptureX11 : public k7q::testing::X11Test {
protected:
    void SetUp() override {
        g_fake = FakeCaptureState{};
        g_fake.defaultWidth = 32;
        g_fake.defaultHeight = 16;
        // Practically endless, because the preview has to last until the click has travelled
        // through the server.
        g_fake.framesPending = 1 << 30;
        VideoInputSetFactory(&MakeFakeCapture);
        // The width of 320 is what the test derives the button's position from.
        StartX("[K7Q]\nWinWidth=320\nWinHeight=240\nWinPosX=0\nWinPosY=0\n");
        // A skip inside StartX returns only from StartX, so SetUp has to leave by itself.
        if (IsSkipped()) return;
        int ignored;
        if (!XTestQueryExtension(observer_, &ignored, &ignored, &ignored, &ignored))
            GTEST_SKIP() << "the X server has no XTest";
        ASSERT_EQ(SubsystemsStart(kSubsystemExtensions | kSubsystemFile), 0);
        char pattern[] = "/tmp/k7q_capture_x11_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ram_ = pattern;
        ASSERT_EQ(DriveSetRoot("ram://", ram_.c_str()), 0);
        ASSERT_EQ(UiThreadStart(), 0);
        ASSERT_EQ(SurfaceStart(), 0);
        // One function is needed, so the slots are fetched as plain pointers and the one for
        // toFile is picked by its index.
        void* table[K7Q_CAMERACAPTURE_SLOT_COUNT] = {};
        ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qCameraCapture"), table, sizeof(table)), 0);
        toFile_ = reinterpret_cast<CaptureToFile>(table[K7Q_CAMERACAPTURE_SLOT_TO_FILE]);
    }
    void TearDown() override {
        UiThreadStop();  // before the windows and the X server go
        X11Test::TearDown();
        VideoInputSetFactory(nullptr);
        std::error_code ec;
        // ram_ is still empty when SetUp was skipped before it made the folder.
        if (!ram_.empty()) fs::remove_all(ram_, ec);
    }

    fs::path ram_;
    CaptureToFile toFile_ = nullptr;
};

// The button is created visible, so the server maps it without a further show; the click
// then reaches the hook through the button's own window.
TEST_F(StillCaptureX11, ClickOnTheButtonTakesThePicture) {
    Display* observer = observer_;
    bool clicked = false, placed = false, viewable = true;
    // Bounded: a click that never arrives ends the preview through a quit request.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Runs inside each NewFrame while toFile blocks, and clicks once, from the third look on.
    g_fake.onLook = [&] {
        if (std::chrono::steady_clock::now() > deadline) k7qDeviceRequestQuit();
        if (clicked || !viewable || g_fake.looks < 3 || !CaptureButtonWindow()) return;
        const Window button = Native(CaptureButtonWindow());
        // The result is kept: after a failed wait later looks return early, and the deadline ends
        // the preview.
        if (!(viewable = WaitViewable(button))) return;
        XWindowAttributes a;
        XGetWindowAttributes(observer, button, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(observer, button, Native(MainWindowShownChild()), 0, 0, &x, &y, &child);
        // The button is 100 wide and centred at the top: x = (320 - 100) / 2 = 110.
        placed = a.width == 100 && a.height == 30 && x == (320 - 100) / 2 && y == 0;
        int rootX = 0, rootY = 0;
        // XTest moves the pointer in root coordinates, so the button's centre (50, 15) is
        // translated to them first.
        XTranslateCoordinates(observer, button, DefaultRootWindow(observer), 50, 15, &rootX, &rootY, &child);
        XTestFakeMotionEvent(observer, DefaultScreen(observer), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(observer, 1, True, CurrentTime);
        XTestFakeButtonEvent(observer, 1, False, CurrentTime);
        // Waits until the server has processed the motion, the press and the release.
        XSync(observer, False);
        clicked = true;
    };
    char path[36] = "";
    ASSERT_EQ(toFile_(path, 64, 1), 0) << (viewable ? "the click did not reach the button" : "the button was never shown");
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(placed);
    EXPECT_EQ(CaptureButtonWindow(), 0u);
    // Only the prefix is compared, because the number comes from a counter that lives for the
    // process.
    EXPECT_EQ(std::string(path).rfind("ram://output_capture", 0), 0u) << path;
    EXPECT_TRUE(fs::exists(ram_ / std::string(path).substr(6)));
}

}  // namespace
