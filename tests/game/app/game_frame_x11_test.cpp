// The game's frame loop body on Mesa under a private Xvfb, watched through the test's own X
// connection: the two logos for two seconds of frame steps each over a white clear, then a
// black clear; the view's step after a stall; one splash frame against its golden picture.
#include "tests/game/shell/x11/game_frame_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/shell/ui_frame.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/host_thread.h"
#include "tests/game/screens/layout_classes.h"
#include "tests/launcher/graphics/support/x_watch.h"
#include "tools/picture/picture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kWhite = 0xffffff, kBlack = 0x000000, kRed = 0xff0000, kBlue = 0x0000ff;


// Records the view's step of each frame.
class StepProbe : public CZuUIElement {
public:
    StepProbe() { SetUpdatable(true); }
    void OnUpdate(int32_t deltaMs) override { steps.push_back(deltaMs); }
    std::vector<int32_t> steps;
};

class GameFrameX11 : public GameFrameX11Test {
protected:
    void Start(const std::string& more = "") {
        GameFrameX11Test::Start(more);
        if (IsSkipped() || HasFatalFailure()) return;
        folder_ = fs::temp_directory_path() / ("wymr_frame_x11_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        classes_.reset();
        GameFrameX11Test::TearDown();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // A logo painted by the picture maker into the test's folder; its raw:// path.
    std::string Logo(const char* name, const std::string& description) {
        picture::Picture p;
        std::string error;
        EXPECT_TRUE(picture::Paint(description, &p, &error)) << error;
        const picture::Bytes png = picture::EncodePng(p);
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return "raw://" + (folder_ / name).string();
    }

    unsigned long PixelAt(int x, int y) { return k7q::testing::WindowPixel(observer_, window(), x, y); }
    void ExpectGolden(const char* name, const std::vector<uint8_t>& got, int w, int h) {
        ExpectGoldenPicture(name, got, w, h);
    }
    bool Shows(int x, int y, unsigned long colour) {
        return k7q::testing::AwaitWindowPixel(observer_, window(), x, y, colour, std::chrono::seconds(2));
    }

    // A 480 x 320 window with the game group that holds the hints' font "Trebuchet19"; null
    // when the test is skipped or fails.
    CZuResGroup* StartWithTheHintFont() {
        Start("WinWidth = 480\nWinHeight = 320\n");
        if (IsSkipped() || HasFatalFailure()) return nullptr;
        const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
        if (!fs::exists(data / "WyMR.group.bin")) {
            [] { GTEST_SKIP() << "no game groups in this build (DejaVu missing)"; }();
            return nullptr;
        }
        classes_.emplace();
        CZuResGroup* group = ZuResManager()->LoadGroup(("raw://" + (data / "WyMR.group").string()).c_str(), false);
        EXPECT_NE(group, nullptr) << ZuResLastLoadError();
        if (!group) return nullptr;
        wymr::fontTrebuchet19 = static_cast<CZuGxFont*>(group->GetResNamed("Trebuchet19", "CZuGxFont", 0));
        EXPECT_NE(wymr::fontTrebuchet19, nullptr);
        if (!wymr::fontTrebuchet19) ZuResManager()->DestroyGroup(group);
        return wymr::fontTrebuchet19 ? group : nullptr;
    }

    std::optional<wymr::test::LayoutClasses> classes_;
    fs::path folder_;
};

// Logos 512 x 256 shrink to 80 x 40 in the 200 x 100 window: the centre shows the logo,
// the corner the clear colour.
TEST_F(GameFrameX11, LogosTwoSecondsEachOnWhiteThenBlack) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    wymr::theSplash = new wymr::SplashLogos(Logo("red.png", "size 512 256\nfill ff0000\n").c_str(),
                                            Logo("blue.png", "size 512 256\nfill 0000ff\n").c_str());
    struct Span {
        int first, last;
        unsigned long centre, corner;
    } spans[] = {{1, 123, kRed, kWhite}, {127, 248, kBlue, kWhite}, {252, 260, kBlack, kBlack}};
    int frame = 0;
    for (const Span& s : spans) {
        while (frame + 1 < s.first) {
            wymr::RunFrame();
            ++frame;
        }
        for (; frame < s.last;) {
            wymr::RunFrame();
            ++frame;
            ASSERT_TRUE(Shows(100, 50, s.centre)) << "frame " << frame << " centre " << std::hex << PixelAt(100, 50);
            ASSERT_TRUE(Shows(5, 5, s.corner)) << "frame " << frame << " corner " << std::hex << PixelAt(5, 5);
        }
    }
    EXPECT_EQ(wymr::theSplash, nullptr) << "the splash is freed once both logos were shown";
}

TEST_F(GameFrameX11, AStallStepsTheViewByAtMostFiftyMilliseconds) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    FrameClockPatch clock;
    auto* probe = new StepProbe();
    view_->AddElement(probe);
    view_->Reactivate();
    wymr::TheFrameLoop().lastFrameTime = g_frameClock = 1000;
    auto frame = [](int64_t advance) {
        g_frameClock += advance;
        wymr::RunFrame();
    };
    for (int64_t advance : {16, 16, 5000, 16}) frame(advance);
    // A pause resets the previous frame's time to 0: the next frame counts as a stall.
    wymr::onDevicePause(nullptr, nullptr);
    frame(16);
    // The frame right after the unpause draws no UI.
    wymr::onDeviceUnpause(nullptr, nullptr);
    frame(16);
    frame(16);
    EXPECT_EQ(probe->steps, (std::vector<int32_t>{320, 320, 1000, 320, 1000, 320}));
    EXPECT_TRUE(Shows(5, 5, kBlack));
}

// The first logo of the sample data in its first frame. K7Q_WRITE_GOLDEN=1 writes the golden.
TEST_F(GameFrameX11, SplashFrameMatchesItsGolden) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path data = fs::path(K7Q_TEST_BIN_DIR) / ".." / "data" / "WyMr";
    ASSERT_TRUE(fs::exists(data / "BK_screen.png"));
    wymr::theSplash = new wymr::SplashLogos(("raw://" + (data / "BK_screen.png").string()).c_str(),
                                            ("raw://" + (data / "Tavrin_screen.png").string()).c_str());
    wymr::RunFrame();
    ASSERT_TRUE(Shows(5, 5, kWhite));
    const int w = 200, h = 100;
    // The logo's centre is not white: wait until the frame with it arrived.
    const int64_t deadline = k7q::host::WaitClockMs() + 2000;
    while (PixelAt(100, 50) == kWhite && k7q::host::WaitClockMs() < deadline) {
    }
    ExpectGolden("splash_frame.ppm", Capture(w, h), w, h);
}

// The tutorial's hint box in the game's frames on the engine's 480 x 320 screen: the
// render-to-texture queue draws its frame from the sample data's pieces into the shared frame
// surface, then the folded square into the icon surface; the next frame shows the unfolded
// box with its text, read back against the golden. Folded, the square takes its corner.
// K7Q_WRITE_GOLDEN=1 writes the golden.
TEST_F(GameFrameX11, TutorialBoxMatchesItsGolden) {
    SKIP_WITH_MESA_UNDER_ASAN();
    CZuResGroup* group = StartWithTheHintFont();
    if (!group) return;
    wymr::TutorialBox* box;
    {
        CZuUIElementBucketScope bucket;
        box = new wymr::TutorialBox("Open the clan screen to meet your ring.", "TL");
    }
    view_->AddElement(box);
    view_->Reactivate();
    // Laying the text out took frame memory: the frame in which the box was made ends.
    ZuGxFlush();
    ZuGxSwapBuffers();
    EXPECT_TRUE(box->renderPending());
    wymr::RunFrame();
    EXPECT_NE(wymr::TutorialBox::frameSurface(), nullptr);
    EXPECT_EQ(wymr::TutorialBox::iconSurface(), nullptr);
    wymr::RunFrame();
    EXPECT_FALSE(box->renderPending());
    ASSERT_NE(wymr::TutorialBox::iconSurface(), nullptr);
    wymr::RunFrame();
    const CZuVec2 size = box->expandedSize();
    EXPECT_EQ(box->GetPos(), (CZuVec2{2, 2}));
    constexpr unsigned long kBorder = 0x683821, kParchment = 0xf0dcb8;
    ASSERT_TRUE(Shows(4, 4, kBorder)) << std::hex << PixelAt(4, 4);
    const int w = size.x + 4, h = size.y + 4;
    ExpectGolden("tutorial_box.ppm", Capture(w, h), w, h);

    CZuUIEventClick press(0, true, {0, 0});
    box->HandleClick(&press);
    for (int i = 0; i < 4; ++i) box->OnUpdate(1000);
    const int c = box->collapsedSize();
    EXPECT_EQ(box->GetSize(), (CZuVec2{c, c}));
    wymr::RunFrame();
    EXPECT_TRUE(Shows(2 + c / 2 - 8, 2 + c / 2 + 8, kParchment)) << std::hex << PixelAt(2 + c / 2 - 8, 2 + c / 2 + 8);
    EXPECT_TRUE(Shows(size.x - 20, size.y / 2, kBlack)) << "the unfolded place is empty again";
    view_->DestroyElements();
    wymr::TutorialBox::releaseSurfaces();
    wymr::fontTrebuchet19 = nullptr;
    ZuResManager()->DestroyGroup(group);
}

// The box is as tall as its text laid out at the width it is drawn in (the box less its margins
// of 12): a hint that wraps once more there than across the whole layout width keeps its last
// line inside the frame.
TEST_F(GameFrameX11, TutorialBoxHoldsAllLinesOfALongHint) {
    SKIP_WITH_MESA_UNDER_ASAN();
    CZuResGroup* group = StartWithTheHintFont();
    if (!group) return;
    // Found among hints of growing length: one whose lines at the drawn width outnumber those
    // at the layout width (244, or 442 on large layouts).
    const int layoutWidth = wymr::isLargeLayout() ? 442 : 244;
    const int drawnWidth = layoutWidth - 10 - 2 * 12;
    std::string text;
    int drawn = 0;
    for (int words = 10; words < 80 && text.empty(); ++words) {
        std::string candidate;
        for (int i = 0; i < words; ++i) candidate += i % 3 ? "cattle " : "herds ";
        candidate += "grazing";
        const int whole = wymr::measureText(candidate.c_str(), wymr::fontTrebuchet19, layoutWidth, 0xFFF6, 0, 1).y;
        drawn = wymr::measureText(candidate.c_str(), wymr::fontTrebuchet19, drawnWidth, 0xFFF6, 0, 1).y;
        if (drawn > whole) text = candidate;
    }
    ASSERT_FALSE(text.empty());
    wymr::TutorialBox* box;
    {
        CZuUIElementBucketScope bucket;
        box = new wymr::TutorialBox(text, "TL");
    }
    ZuGxFlush();
    ZuGxSwapBuffers();
    EXPECT_EQ(box->expandedSize().x, layoutWidth - 10);
    EXPECT_GE(box->expandedSize().y, drawn + 30) << "the layout height less 10, the text's height plus 40";
    delete box;
    wymr::TutorialBox::releaseSurfaces();
    wymr::fontTrebuchet19 = nullptr;
    ZuResManager()->DestroyGroup(group);
}

}  // namespace
}  // namespace zu::test
