// The splash screens on a headless 200 x 100 surface: the choice of picture, placement and
// the settings' names, the background, the timer under a test clock, the queue run with and
// without a quit request, and the once-per-process preparation and build.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/timers/timers.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/graphics/splash/splash.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/host/host_clock.h"
#include "launcher/media/video/mf_player.h"
#include "launcher/media/video/picture_display.h"
#include "launcher/media/video/video_device.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"
#include "tests/launcher/media/video/fake_pipeline.h"
#include "tests/support/fake_host_clock.h"
#include "tests/support/jpeg_writer.h"

using namespace k7q;
using k7q::test::FakeHostClock;

namespace {

// The texts given to the error dialog, in order. Tests clear the list between steps to check each
// one alone.
std::vector<std::string> g_reports;

// Brings up the surface, files and video for one test and counts how often the surface is shown. A
// test calls StartSplash first; TearDown copes with a test that did not get that far.
class SplashTest : public k7q::testing::GraphicsTest {
protected:
    // The order matters: the dialog's answerer is in place before startup can report anything, and
    // the fake pipeline maker before the video subsystem starts. The splash code's
    // once-per-process state outlives a test, so it is reset here, and the surface is cleared so
    // that untouched pixels read as 0.
    void StartSplash(const std::string& settings) {
        folder_ = std::filesystem::temp_directory_path() / ("velkaro_splash_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        g_reports.clear();
        ErrorDialogSetAnswerer([](int, const char* text) {
            g_reports.emplace_back(text);
            return 0;
        });
        // Reports reach the dialog, which the test answers.
        Start("[K7Q]\nWinWidth = 200\nWinHeight = 100\nSysErrorDontStop = 0\n" + settings);
        DebugSettingsRead();
        ASSERT_EQ(SurfaceStart(), 0);
        ASSERT_EQ(SubsystemsStart(kSubsystemFile), 0);
        VideoPipelineMakerSet(k7q::test::MakeFakePipeline);
        DeviceCore().applicationRunning = true;
        ASSERT_EQ(SubsystemsStart(kSubsystemVideo), 0);
        // Passes the fixture as user data so that the static callback can reach its counter.
        // TearDown unregisters it by the same function.
        ASSERT_EQ(k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_BLIT, reinterpret_cast<const void*>(OnShow), this), 0);
        SplashProcessReset();
        SurfaceFill(0);
    }
    // Adds to the configuration without clearing it: a setting given earlier stays until it is
    // given again. Several tests depend on this and set only what changes.
    void Set(const std::string& settings) {
        const std::string text = "[K7Q]\n" + settings;
        ConfigParseText(text.data(), text.size(), "test");
    }
    void TearDown() override {
        // Resets the splash state first, while video and the surface still run. The quit request
        // is cleared because one test sets it and it would otherwise reach the next.
        SplashProcessReset();
        if (started_) k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_BLIT, reinterpret_cast<const void*>(OnShow));
        SubsystemsStop(kSubsystemVideo);
        VideoPipelineMakerSet(nullptr);
        DeviceCore().applicationRunning = false;
        host::ClockSetSource(nullptr);
        DeviceCore().quitRequested = false;
        k7q::testing::GraphicsTest::TearDown();
        ErrorDialogSetAnswerer(nullptr);
        DebugSettingsRead();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    static int32_t OnShow(void*, void* user) {
        ++static_cast<SplashTest*>(user)->shows;
        return 0;
    }
    // A solid picture in the test's folder; its launcher path.
    std::string Picture(const char* name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        k7q::test::JpegSpec spec;
        spec.width = w;
        spec.height = h;
        // Gives every pixel the same colour, so a check anywhere inside the picture finds it.
        const auto bytes = k7q::test::JpegWrite(spec, [=](int, int, uint8_t* p) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        });
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed out.
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "raw://" + (folder_ / name).string();
    }
    static uint16_t Pixel(int32_t x, int32_t y) { return k7q::testing::SurfacePixel(x, y); }
    // Compares with a tolerance of 12 a colour, because JPEG and the 16-bit pixel both change
    // values a little.
    static bool Near(uint16_t pixel, uint32_t r, uint32_t g, uint32_t b) {
        uint32_t pr = 0, pg = 0, pb = 0;
        PixelUnpack(0x422, pixel, &pr, &pg, &pb);
        // Adds the tolerance on either side and does not subtract, since the values are unsigned:
        // 0 - 20 would wrap round to a huge number.
        auto close = [](uint32_t a, uint32_t e) { return a + 12 >= e && a <= e + 12; };
        return close(pr, r) && close(pg, g) && close(pb, b);
    }
    size_t Reported(const std::string& text) {
        size_t n = 0;
        for (const std::string& r : g_reports) n += r == text;
        return n;
    }
    // Yields wait on this clock too: a clock that never moves would keep them waiting.
    void UseFakeClock(int64_t stepNs) {
        // With a step of 0 the time stands still until the test changes monoNs itself, which suits
        // exact checks of the timer.
        FakeHostClock::Install(int64_t{1000} * 1000000, 0, stepNs);
    }

    k7q::testing::AppThreadScope self_;
    std::filesystem::path folder_;
    int shows = 0;
};

TEST_F(SplashTest, TheNearestEntryIsChosenAndMismatchesAreReported) {
    StartSplash("");
    // The rows fix the rules of the choice. At 480 x 720 both entries are 160 and 240 away, and
    // the first one wins. An entry without a width or a name is reported and skipped, but the
    // lists stay matched by position, so b.jpg still gets its size of 3 x 3. An empty name after
    // the last separator is not reported.
    struct Case {
        const char *files, *widths, *heights;
        int32_t w, h;
        const char* chosen;
        std::vector<std::string> reports;
    } cases[] = {
        {"a.jpg;b.jpg", "320;640", "480;960", 640, 960, "b.jpg", {}},
        {"a.jpg;b.jpg", "320;640", "480;960", 320, 480, "a.jpg", {}},
        {"a.jpg;b.jpg", "320;640", "480;960", 480, 720, "a.jpg", {}},
        {"a.jpg;b.jpg;c.jpg", "320;;640", "480;480;960", 640, 960, "c.jpg",
         {"Mismatch in specified splash screen triple (file, width, height) = (b.jpg, , 480).  Check your ekv settings."}},
        {"a.jpg;", "320", "480", 0, 0, "a.jpg", {}},
        {"a.jpg;;b.jpg", "1;2;3", "1;2;3", 3, 3, "b.jpg",
         {"Mismatch in specified splash screen triple (file, width, height) = (, 2, 2).  Check your ekv settings."}},
        {"one.jpg;two.jpg", "", "", 0, 0, "",
         {"Mismatch in specified splash screen triple (file, width, height) = (one.jpg, , ).  Check your ekv settings.",
          "Mismatch in specified splash screen triple (file, width, height) = (two.jpg, , ).  Check your ekv settings."}},
        {"s.jpg", " +12x", "-7", 12, -7, "s.jpg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files) + " / " + c.widths + " / " + c.heights);
        Set(std::string("SplashScreenWidth = \"") + c.widths + "\"\nSplashScreenHeight = \"" + c.heights + "\"\n");
        g_reports.clear();
        SplashChoice choice;
        choice.targetWidth = c.w;
        choice.targetHeight = c.h;
        SplashChoose(c.files, &choice);
        EXPECT_EQ(choice.bestFile, c.chosen);
        EXPECT_EQ(g_reports, c.reports);
    }
    // Uses the sizes left in the configuration by the last row, " +12x" and "-7": the leading
    // space and the sign are accepted, and so is a negative number.
    SplashChoice parsed;
    SplashChoose("s.jpg", &parsed);
    EXPECT_EQ(parsed.bestWidth, 12) << "reading stops at the first other character";
    EXPECT_EQ(parsed.bestHeight, -7);
}

TEST_F(SplashTest, PlacementForTheFourScalesAndTheAlignmentNames) {
    StartSplash("");
    // The rows build on each other, since settings stay from one to the next. The alignment rows
    // name no scale and still expect 320 x 240, because the letterbox row before them is in force.
    struct Case {
        const char* settings;
        SplashPlacement expected;
        const char* report;  // null: none
    } cases[] = {
        {"", {-160, 0, 640, 480}, nullptr},
        {"SplashScreenScale = \"none\"\n", {-160, 0, 640, 480}, nullptr},
        {"SplashScreenScale = \"letterBox\"\n", {0, 120, 320, 240}, nullptr},
        {"SplashScreenScale = \"zoomEven\"\n", {-160, 0, 640, 480}, nullptr},
        {"SplashScreenScale = \"zoomStretch\"\n", {0, 0, 320, 480}, nullptr},
        {"SplashScreenScale = \"LETTERBOX\"\n", {0, 120, 320, 240}, nullptr},
        {"SplashScreenScale = \"fit\"\n", {-160, 0, 640, 480},
         "Wrong value: SplashScreenScale=\"fit\". Defaulting to scale \"none\""},
        {"SplashScreenScale = \"letterbox\"\nSplashScreenAlignmentHor = \"centre\"\n", {0, 120, 320, 240},
         "Wrong value: SplashScreenAlignmentHor=\"centre\". Defaulting to aligment \"Center\""},
        {"SplashScreenAlignmentHor = \"right\"\nSplashScreenAlignmentVer = \"BOTTOM\"\n", {0, 240, 320, 240}, nullptr},
        {"SplashScreenAlignmentHor = \"Left\"\nSplashScreenAlignmentVer = \"top\"\n", {0, 0, 320, 240}, nullptr},
        {"SplashScreenAlignmentVer = \"centre\"\n", {0, 120, 320, 240},
         "Wrong value: SplashScreenAlignmentVer=\"centre\". Defaulting to aligment \"Middle\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Set(c.settings);
        g_reports.clear();
        // A picture of 640 x 480 in an area of 320 x 480. Unscaled, it is centred at (320 - 640) /
        // 2 = -160. Letterbox halves it to 320 x 240 and leaves (480 - 240) / 2 = 120 above. An
        // even zoom has to fill the height and so keeps the full size.
        const SplashPlacement p = SplashPlace(640, 480, 320, 480);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(g_reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

TEST_F(SplashTest, ThePictureIsDrawnOverTheBackgroundAndMissingFilesAreReported) {
    StartSplash("");
    const std::string red = Picture("red.jpg", 50, 25, 240, 20, 20);
    Set("SplashScreenFile = \"" + red + "\"\nSplashScreenBkG = 511\n");
    std::unique_ptr<k7qISplashScreen> screen(SplashAppCreate());
    ASSERT_NE(screen, nullptr);
    screen->show();
    EXPECT_EQ(g_reports, (std::vector<std::string>{
                             "Mismatch in specified splash screen triple (file, width, height) = (" + red +
                                 ", , ).  Check your ekv settings.",
                             "Splashscreen not found: .  Is this file included in your assets?"}))
        << "no sizes: the entry is skipped and the empty name is not found";
    // A background is set, but without a picture it is not drawn either.
    EXPECT_EQ(Pixel(0, 0), 0);
    g_reports.clear();

    // Only the sizes and the alignment are new; the file and the background are still those set
    // above.
    Set("SplashScreenWidth = \"50\"\nSplashScreenHeight = \"25\"\nSplashScreenAlignmentHor = \"Right\"\n");
    SurfaceFill(0);
    std::unique_ptr<k7qISplashScreen> placed(SplashAppCreate());
    placed->show();
    // The text after the check is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();
    EXPECT_EQ(Pixel(0, 0), k7qSurfaceConvertRGB(0, 255, 0)) << "the background, low 8 bits of 511";
    EXPECT_EQ(Pixel(149, 50), k7qSurfaceConvertRGB(0, 255, 0));
    // The picture is 50 x 25 on a surface of 200 x 100, so it covers columns 150 to 199 and rows
    // 38 to 62. The odd row left over is above it. The checks take a pixel inside and outside each
    // of these edges.
    EXPECT_TRUE(Near(Pixel(150, 38), 240, 20, 20)) << "the picture, right and middle";
    EXPECT_TRUE(Near(Pixel(199, 62), 240, 20, 20));
    EXPECT_EQ(Pixel(199, 63), k7qSurfaceConvertRGB(0, 255, 0));
    EXPECT_EQ(Pixel(199, 37), k7qSurfaceConvertRGB(0, 255, 0));

    // This time the sizes are valid, so the entry is chosen and the failure comes from opening the
    // file. The report names it.
    Set("SplashScreenFile = \"nothere.jpg\"\nSplashScreenWidth = \"200\"\nSplashScreenHeight = \"100\"\n");
    SurfaceFill(0);
    std::unique_ptr<k7qISplashScreen> missing(SplashAppCreate());
    missing->show();
    EXPECT_EQ(Reported("Splashscreen not found: nothere.jpg.  Is this file included in your assets?"), 1u);
    EXPECT_EQ(Pixel(0, 0), 0) << "nothing drawn, not even the background";
}

TEST_F(SplashTest, SizesFromThePictureAndBrokenPicturesDrawNothing) {
    StartSplash("");
    const std::string blue = Picture("blue.jpg", 40, 20, 20, 20, 240);
    // A width with a height of 0 is reported, and the picture's own 40 x 20 is used for both.
    // Centred on 200 x 100 it starts at (80, 40), so column 79 is still untouched.
    Set("SplashScreenFile = \"" + blue + "\"\nSplashScreenWidth = \"40\"\nSplashScreenHeight = \"0\"\n");
    std::unique_ptr<k7qISplashScreen> own(SplashAppCreate());
    own->show();
    EXPECT_EQ(Reported("SplashScreenWidth should co-exist with SplashScreenHeight."), 1u);
    EXPECT_TRUE(Near(Pixel(80, 40), 20, 20, 240)) << "its own 40 x 20, centred";
    EXPECT_EQ(Pixel(79, 40), 0);

    // Overwrites the same file, so the setting now leads to data that is no JPEG. With both sizes
    // 0 there is nothing to fall back on but the picture's own size, which cannot be read.
    std::ofstream(folder_ / "blue.jpg", std::ios::binary) << "not a picture at all, but long enough";
    SurfaceFill(0);
    Set("SplashScreenWidth = \"0\"\n");
    std::unique_ptr<k7qISplashScreen> broken(SplashAppCreate());
    broken->show();
    EXPECT_EQ(Pixel(100, 50), 0) << "0 x 0 from a picture that does not decode";
}

TEST_F(SplashTest, TheTimerIsSignedAndStrictlyGreater) {
    StartSplash("");
    UseFakeClock(0);
    SplashTimer t;
    t.durationMs = 5;
    t.Start();
    const int64_t start = t.startMs;
    // The second start comes 3 ms in. If it counted, the final check would see only 3 ms and fail.
    FakeHostClock::monoNs += 3 * 1000000;
    t.Start();
    EXPECT_EQ(t.startMs, start) << "later starts do nothing";
    FakeHostClock::monoNs += 2 * 1000000;
    EXPECT_FALSE(t.RunOut()) << "5 ms after the start is not more than 5";
    // One more millisecond makes 6, the first value above the duration of 5.
    FakeHostClock::monoNs += 1000000;
    EXPECT_TRUE(t.RunOut());
    SplashTimer negative;
    negative.durationMs = -3;
    negative.Start();
    // Puts the clock back below the start, so the elapsed time is -2.
    FakeHostClock::monoNs -= 2 * 1000000;
    EXPECT_TRUE(negative.RunOut()) << "-2 > -3";
}

TEST_F(SplashTest, TheRunWaitsOutTheMinimumTimeUnlessAQuitIsRequested) {
    StartSplash("SplashScreenBkG = 255\nSplashScreenMinTime = 3000\n");
    // The clock moves in steps of 7 ms, so the run can end a little after the 3000 ms; the check
    // allows up to 100 more.
    UseFakeClock(7 * 1000000);
    SplashQueueBuild();
    ASSERT_EQ(SplashQueueCount(), 1u) << "a background alone queues a screen";
    // The timer runs from the building of the queue and not from the run, so time spent in between
    // counts towards the minimum.
    const int64_t shown = SplashQueueFront()->timer.startMs;
    EXPECT_FALSE(SplashQueueFront()->isDone());
    SplashQueueRun();
    const int64_t ended = k7qTimerGetMs();
    EXPECT_GT(ended - shown, 3000);
    EXPECT_LT(ended - shown, 3100);
    EXPECT_EQ(SplashQueueCount(), 0u);
    EXPECT_EQ(Pixel(0, 0), 0) << "no picture: nothing drawn";

    // Without this reset the second build would queue nothing, as the screen is made once per
    // process.
    SplashProcessReset();
    SplashQueueBuild();
    const int64_t again = SplashQueueFront()->timer.startMs;
    // Requested before the run begins, so hardly any of the 3000 ms may pass.
    k7qDeviceRequestQuit();
    SplashQueueRun();
    EXPECT_LT(k7qTimerGetMs() - again, 200) << "a quit ends the run at once";
    EXPECT_EQ(SplashQueueCount(), 0u);
}

// A screen of the test's own, to watch the queue.
struct Probe : k7qISplashScreen {
    explicit Probe(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void show() override { log_->push_back("show " + name_); }
    void update() override { log_->push_back("update " + name_); }
    ~Probe() override { log_->push_back("delete " + name_); }
    std::vector<std::string>* log_;
    std::string name_;
};

TEST_F(SplashTest, TheQueueShowsEachScreenAtTheFrontAndOwnsThem) {
    StartSplash("");
    UseFakeClock(0);
    std::vector<std::string> log;
    // A null screen is not queued: the count further down is 1 for b alone.
    SplashQueuePush(nullptr);
    auto* a = new Probe(&log, "a");
    a->timer.durationMs = 10;
    SplashQueuePush(a);
    SplashQueuePush(new Probe(&log, "b"));
    SplashQueueUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"show a", "update a"})) << "b waits; a's time has not run out";
    // 11 ms are more than a's 10. The same update gives a its last turn, deletes it and shows b,
    // whose own first update comes with the next call.
    FakeHostClock::monoNs += 11 * 1000000;
    SplashQueueUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"show a", "update a", "update a", "delete a", "show b"}));
    FakeHostClock::monoNs += 2 * 1000000;
    log.clear();
    // Nothing follows b, so the update leaves it in place; the run below is what removes it.
    SplashQueueUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"update b"})) << "the last screen stays";
    EXPECT_EQ(SplashQueueCount(), 1u);
    FakeHostClock::stepNs = 1000000;  // the run yields
    // The run empties the queue and deletes the screen, which shows that the queue owns what was
    // pushed.
    SplashQueueRun();
    EXPECT_EQ(log.back(), "delete b");
}

TEST_F(SplashTest, PreparationAndTheApplicationScreenComeOncePerProcess) {
    StartSplash("SplashScreenBkR = 1\n");
    SplashPrepare();
    SplashPrepare();
    EXPECT_EQ(shows, 1) << "the first preparation presents the surface once";
    SplashQueueBuild();
    EXPECT_EQ(SplashQueueCount(), 1u);
    // The run leaves the queue empty, so the 0 after the next build shows that the build added
    // nothing.
    SplashQueueRun();
    SplashQueueBuild();
    EXPECT_EQ(SplashQueueCount(), 0u) << "a later application of the exec stack gets no splash";
}

TEST_F(SplashTest, NoSettingsNoScreen) {
    StartSplash("");
    // With neither a file nor a background there is no screen to make. The build then leaves the
    // queue empty, and running it must return without a report.
    EXPECT_EQ(SplashAppCreate(), nullptr);
    SplashQueueBuild();
    EXPECT_EQ(SplashQueueCount(), 0u);
    SplashQueueRun();
    EXPECT_TRUE(g_reports.empty());
}

}  // namespace
