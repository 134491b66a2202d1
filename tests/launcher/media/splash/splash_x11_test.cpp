// The application's splash on a real X server: the picture reaches the surface window.
#include "tests/launcher/graphics/support/x11_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "launcher/graphics/splash/splash.h"
#include "launcher/media/video/mf_player.h"
#include "launcher/media/video/video_device.h"
#include "tests/launcher/media/video/fake_pipeline.h"
#include "tests/support/jpeg_writer.h"

namespace k7q {
namespace {

// Teardown undoes the test body in an order that matters: the splash lets go first, then the video
// subsystem stops, and only then does the fake pipeline maker go away, so no player can be given a
// different maker while video still runs.
class SplashX11 : public testing::X11Test {
protected:
    void TearDown() override {
        SplashProcessReset();
        SubsystemsStop(kSubsystemVideo);
        VideoPipelineMakerSet(nullptr);
        DeviceCore().applicationRunning = false;
        testing::X11Test::TearDown();
        // The path stays empty if the test never got as far as naming its folder, and the guard
        // then skips the removal.
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    testing::AppThreadScope self_;
    std::filesystem::path folder_;
};

TEST_F(SplashX11, ThePictureAppearsOnTheWindow) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("velkaro_splash_x11_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    test::JpegSpec spec;
    spec.width = 32;
    spec.height = 32;
    const auto bytes = test::JpegWrite(spec, [](int, int, uint8_t* p) {
        p[0] = 16;
        p[1] = 220;
        p[2] = 40;
    });
    // The stream is a temporary, so it closes at the end of this statement and the whole picture
    // is on disk before the splash opens it.
    std::ofstream(folder_ / "green.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string path = "raw://" + (folder_ / "green.jpg").string();
    StartX("[K7Q]\nWinWidth=64\nWinHeight=48\nWinPosX=0\nWinPosY=0\nSplashScreenFile = \"" + path +
           "\"\nSplashScreenWidth = \"32\"\nSplashScreenHeight = \"32\"\nSplashScreenScale = \"zoomStretch\"\n");
    if (!started_) return;
    ASSERT_EQ(SurfaceStart(), 0);
    ASSERT_EQ(SubsystemsStart(kSubsystemFile), 0);
    VideoPipelineMakerSet(test::MakeFakePipeline);
    DeviceCore().applicationRunning = true;
    ASSERT_EQ(SubsystemsStart(kSubsystemVideo), 0);
    // XGetImage fails on a window that is not viewable, so the window has to be mapped before the
    // picture is read back.
    ASSERT_TRUE(WaitViewable(Native(SurfaceWindowHandle())));
    SplashProcessReset();
    SplashPrepare();
    SplashQueueBuild();
    SplashQueueRun();
    XSync(observer_, False);
    XImage* image = XGetImage(observer_, Native(SurfaceWindowHandle()), 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int green = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // JPEG is lossy, so the test takes a range around the written 16, 220, 40. The shifts
            // read a pixel as red, green, blue from the high byte down.
            green += (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) > 180 && (p & 0xFF) < 90;
        }
    XDestroyImage(image);
    // All 3072 pixels must be green. The square picture scaled with its shape kept would fill only
    // 48 by 48, which is 2304.
    EXPECT_EQ(green, 64 * 48) << "the stretched picture covers the window";
}

}  // namespace
}  // namespace k7q
