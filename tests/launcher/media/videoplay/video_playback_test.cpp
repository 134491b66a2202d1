// The player end to end on a short MPEG-4 clip in AVI that GStreamer's own encoders make: a play
// without a display to its stop, two plays of a repeat, pictures in the media window on a
// private Xvfb read back with XGetImage, and GL-mode frames in the overlay at their fitted
// place. Skips when the encoders, the decoders or Xvfb are missing.
#include <gtest/gtest.h>
#include <gst/gst.h>

#include <filesystem>
#include <unistd.h>

#include "launcher/app/device_wiring.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/graphics/gl/gl_surface_blit.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/host/media/video_pipeline.h"
#include "launcher/host/window/window_system.h"
#include "launcher/media/video/mf_player.h"
#include "tests/launcher/graphics/support/xvfb.h"
#include "tests/launcher/media/support/gst_pipelines.h"
#include "tests/launcher/media/video/fake_pipeline.h"
#include "tests/launcher/media/video/player_fixture.h"

// After gtest and GStreamer: Xlib's macros would break their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace k7q;
using namespace k7q::test;

namespace {

class VideoPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gst_init_check(nullptr, nullptr, nullptr) ||
            !HasElements({"videotestsrc", "avenc_mpeg4", "avimux", "avidemux", "avdec_mpeg4", "playbin"}))
            GTEST_SKIP() << "GStreamer's MPEG-4 encoder, muxer or decoder is missing";
        if (!host::VideoPipelineAvailable()) GTEST_SKIP() << "the video pipeline's elements are missing";
        file_ = std::filesystem::temp_directory_path() / ("velkaro_clip_" + std::to_string(::getpid()) + ".avi");
        // Half a second of solid red, 64 x 32.
        ASSERT_TRUE(MakeClip(8));
    }
    // AVI rather than MP4: this avenc_mpeg4 stamps no usable times on its output, and mp4mux then
    // writes every frame at 0, so a loaded player dropped them all as late and looped.
    bool MakeClip(int frames) {
        return RunPipeline("videotestsrc num-buffers=" + std::to_string(frames) +
                           " pattern=solid-color foreground-color=0xFFFF0000 ! "
                           "video/x-raw,width=64,height=32,framerate=16/1 ! videoconvert ! avenc_mpeg4 ! "
                           "avimux ! filesink location=" + file_.string());
    }
    void Start(std::unique_ptr<host::WindowSystem> windows) {
        previous_ = host::WindowSystemReplace(std::move(windows));
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kPlayerSubsystems), 0);
        ASSERT_EQ(UiThreadStart(), 0);
        ASSERT_EQ(Ui([] { return MainWindowInit(); }), 0);
        Ui([this] {
            player = new k7qMFPlayer();
            return 0;
        });
        started_ = true;
    }
    void TearDown() override {
        if (started_) {
            Ui([this] {
                delete player;
                return 0;
            });
            UiThreadStop();
            MainWindowReset();
            SubsystemsStop(0xFFFFFFFFu);
            GlSurfaceBlit::Instance().Release();
            host::WindowSystemReplace(std::move(previous_));
        }
        if (!file_.empty()) std::filesystem::remove(file_);
        xvfb_.Stop();
    }
    template <typename F>
    static int Ui(F f) {
        return static_cast<int>(OnUiThread(f));
    }
    int Play(int32_t repeat, bool gl, int32_t x, int32_t y, int32_t w, int32_t h) {
        return Ui([=, this] {
            player->SetRenderToGl(gl);
            player->SetPath(file_.c_str());
            player->SetWindowRect(x, y, w, h);
            player->SetRepeatCount(repeat);
            return player->Play();
        });
    }
    bool StopsWithin(int ms) {
        return WaitFor([this] { return player->State() == kPlayerStopped; }, ms);
    }

    std::filesystem::path file_;
    k7q::testing::Xvfb xvfb_;
    k7qMFPlayer* player = nullptr;
    bool started_ = false;
    std::unique_ptr<host::WindowSystem> previous_;
};

TEST_F(VideoPlaybackTest, WithoutADisplayTheVideoPlaysToItsStop) {
    Start(host::WindowSystemOpenHeadless());
    ASSERT_EQ(Play(1, false, 0, 0, 64, 32), kMediaOk);
    EXPECT_TRUE(WaitFor([this] { return player->State() == kPlayerPlaying; })) << "the ready event arrives";
    EXPECT_TRUE(StopsWithin(5000)) << "half a second of video ends";
    EXPECT_EQ(Ui([this] { return player->MediaWindow() == 0 ? 1 : 0; }), 1);
}

TEST_F(VideoPlaybackTest, ARepeatOfTwoPlaysTwice) {
    Start(host::WindowSystemOpenHeadless());
    ASSERT_EQ(Play(2, false, 0, 0, 64, 32), kMediaOk);
    EXPECT_TRUE(WaitFor([this] { return Ui([this] { return player->RepeatCount(); }) == 1; }, 5000))
        << "the first end seeks back";
    EXPECT_EQ(player->GetStatus(), kPlayerPlaying);
    EXPECT_TRUE(StopsWithin(5000)) << "the second end stops";
    EXPECT_EQ(Ui([this] { return player->RepeatCount(); }), 0);
}

TEST_F(VideoPlaybackTest, WindowedPicturesAreDrawnIntoTheMediaWindow) {
    if (!xvfb_.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    // Pictures drawn before a loaded server shows the window are lost; a longer clip keeps
    // drawing after it does.
    ASSERT_TRUE(MakeClip(160));
    auto windows = host::WindowSystemOpenX11(xvfb_.Name().c_str());
    ASSERT_NE(windows, nullptr);
    Start(std::move(windows));
    ASSERT_EQ(Play(0, false, 10, 10, 128, 64), kMediaOk);
    const WindowHandle media = OnUiThread([this] { return player->MediaWindow(); });
    ASSERT_NE(media, WindowHandle{0});
    const Window native = static_cast<Window>(host::WindowSystemGet().NativeWindow(media));
    Display* observer = XOpenDisplay(xvfb_.Name().c_str());
    ASSERT_NE(observer, nullptr);
    unsigned long seen = 0;
    auto red = [&](int x, int y) {
        XImage* image = XGetImage(observer, native, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            seen = 0xDEAD;
            return false;
        }
        seen = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return (seen >> 16 & 0xFF) > 180 && (seen >> 8 & 0xFF) < 80 && (seen & 0xFF) < 80;
    };
    const bool shown = WaitFor([&] { return red(64, 32); }, 15000);
    XWindowAttributes a{};
    XGetWindowAttributes(observer, native, &a);
    EXPECT_TRUE(shown) << "the middle of the window shows the red video; seen " << std::hex << seen << std::dec
                       << " state " << player->State() << " at " << player->GetPositionMs() << " ms in a window of "
                       << a.width << " x " << a.height;
    EXPECT_EQ(a.width, 128) << "the window keeps the size the video asked for";
    EXPECT_EQ(a.height, 64);
    Ui([this] { return player->Stop(); });
    XCloseDisplay(observer);
}

TEST_F(VideoPlaybackTest, GlModeFramesReachTheOverlayAtTheirFittedPlace) {
    Start(host::WindowSystemOpenHeadless());
    GlSurfaceBlit::Instance().Release();
    ASSERT_EQ(Play(0, true, 0, 0, 200, 100), kMediaOk);
    ASSERT_NE(player->Sink(), nullptr);
    GlSurfaceBlit& blit = GlSurfaceBlit::Instance();
    uint8_t p[4] = {};
    ASSERT_TRUE(WaitFor([&] { return blit.FirstPixel(p); }, 5000)) << "the sink presents frames";
    EXPECT_GT(p[0], 180) << "red first after the overlay's swap of blue and red";
    EXPECT_LT(p[2], 80);
    Ui([this] { return player->Stop(); });
}

}  // namespace
