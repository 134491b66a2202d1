// A year played as a player plays it: the real launcher on a copy of the sample data under a
// private Xvfb, a fresh user folder, the dice seeded by the setting [WyMR] ScriptSrand and
// XTest clicks at design coordinates (1024 x 768, drawn at the display's size). Every step waits for
// the game's own trace lines (and files), then for the screen to match its golden: the
// screenshot, shrunk to a quarter, within a tolerance. K7Q_WRITE_GOLDEN=1 writes the goldens
// from a settled screen (K7Q_WRITE_GOLDEN=missing only those that do not exist yet); K7Q_PLAYED_YEAR_SHOTS=DIR keeps every step's screenshot as PNG.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/shell/x11/golden_picture.h"
#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"
#include "tests/support/x_test_client.h"
#include "tools/picture/picture.h"

namespace zu::test::played_year {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The display: 640 x 480, the sample settings' window, unless K7Q_PLAYED_YEAR_WINDOW gives
// another (1024x768 for the design size), whose goldens lie in a folder of that name. Larger
// screens are shrunk more, so that the goldens stay small.
struct WindowSize {
    int width = 640, height = 480;
    std::string name;
};
WindowSize ReadWindowSize() {
    WindowSize s;
    if (const char* v = std::getenv("K7Q_PLAYED_YEAR_WINDOW"); v && std::sscanf(v, "%dx%d", &s.width, &s.height) == 2)
        s.name = std::to_string(s.width) + "x" + std::to_string(s.height);
    return s;
}
const WindowSize kWindow = ReadWindowSize();
const int kWidth = kWindow.width, kHeight = kWindow.height;
const float kDesignScale = float(kWidth) / 1024.0f;
const int kShrink = kWidth > 640 ? 8 : 4;
constexpr int kSeed = 1330;

// The screen, kShrink x kShrink blocks averaged: rasterisers round edges apart, a block less.
std::vector<uint8_t> Shrunk(const std::vector<uint8_t>& rgb) {
    const int w = kWidth / kShrink, h = kHeight / kShrink;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < kShrink; ++dy)
                    for (int dx = 0; dx < kShrink; ++dx)
                        sum += rgb[(size_t(y * kShrink + dy) * kWidth + size_t(x * kShrink + dx)) * 3 + size_t(c)];
                out[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = uint8_t(sum / (kShrink * kShrink));
            }
    return out;
}

// Mean difference per byte and the share of bytes far off.
struct Difference {
    double mean = 1e9;
    double far = 1.0;
    bool Within() const { return mean <= 3.0 && far <= 0.01; }
};
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    if (a.size() != b.size() || a.empty()) return d;
    long sum = 0, far = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int v = std::abs(int(a[i]) - int(b[i]));
        sum += v;
        far += v > 48;
    }
    d.mean = double(sum) / double(a.size());
    d.far = double(far) / double(a.size());
    return d;
}

void WritePng(const fs::path& path, const std::vector<uint8_t>& rgb) {
    picture::Picture p;
    p.width = kWidth;
    p.height = kHeight;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        p.pixels.push_back(0xFF000000u | uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    const picture::Bytes png = picture::EncodePng(p);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

using GameRun = k7q::test::LauncherRun;
using k7q::test::CountOf;
using k7q::test::ReadWholeFile;

// What the player does at one step, what the game says when it has done it, and how the
// screen then looks.
struct Step {
    const char* name;     // the golden's name, and the step's in messages
    int x, y;             // a click at design coordinates; x < 0: none
    const char* trace;    // the trace the step waits for ...
    size_t count;         // ... the count-th time in the run
};

class PlayedYear : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the launcher runs uninstrumented Mesa";
#endif
        const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
        if (!x_.Start(screen.c_str())) GTEST_SKIP() << "Xvfb is not installed or did not start";
        top_ = fs::temp_directory_path() / ("wymr_played_year_" + std::to_string(::getpid()));
        fs::remove_all(top_);
        fs::create_directories(top_ / "user");
        fs::copy(fs::path(K7Q_TEST_BIN_DIR) / ".." / "data", top_ / "data",
                 fs::copy_options::recursive);
        // What earlier runs of the sample folder left behind.
        fs::remove_all(top_ / "data" / "rms");
        fs::remove(top_ / "data" / "langid");
        std::ofstream(top_ / "data" / "game.ekv", std::ios::app) << "\n[WyMR]\nScriptSrand = " << kSeed << "\n";
        setenv("DISPLAY", x_.Name().c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("XDG_DATA_HOME", (top_ / "user").c_str(), 1);
        if (const char* shots = std::getenv("K7Q_PLAYED_YEAR_SHOTS")) shots_ = shots;
        if (const char* write = std::getenv("K7Q_WRITE_GOLDEN")) {
            writeGoldens_ = std::string(write) == "1";
            writeMissingGoldens_ = std::string(write) == "missing";
        }
    }
    void TearDown() override {
        unsetenv("DISPLAY");
        unsetenv("XDG_DATA_HOME");
        if (!top_.empty() && !HasFailure()) fs::remove_all(top_);
    }

    fs::path Golden(const char* name) const {
        return fs::path(K7Q_TEST_SOURCE_DIR) / "tests/game/shell/x11/played_year" / kWindow.name / (std::string(name) + ".ppm");
    }
    fs::path SaveFile(const std::string& name) const { return top_ / "user" / "WyMR" / "Save" / name; }

    std::vector<uint8_t> Screen() { return DrawableRgb(x_.display(), DefaultRootWindow(x_.display()), 0, 0, kWidth, kHeight); }

    void Click(int designX, int designY) {
        k7q::testing::ClickAt(x_.display(), int(float(designX) * kDesignScale), int(float(designY) * kDesignScale));
    }

    // The screen once it has stopped changing for a second and a half (the black between two
    // screens can last a while on a slow machine), within the time; empty when it never settles.
    std::vector<uint8_t> Settled(std::chrono::seconds wait) {
        const auto deadline = Clock::now() + wait;
        std::vector<uint8_t> last = Shrunk(Screen());
        int still = 0;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::vector<uint8_t> now = Shrunk(Screen());
            still = Compare(now, last).mean < 0.05 ? still + 1 : 0;
            if (still >= 15) return now;
            last = std::move(now);
        }
        return {};
    }

    // Waits for the step's trace, then for its golden (or, writing goldens, for a settled
    // screen to write).
    void AwaitScreen(GameRun& run, const Step& step) {
        if (!run.AwaitTrace(step.trace, step.count, std::chrono::seconds(60))) {
            KeepScreen(step.name, Screen());
            FAIL() << step.name << ": no \"" << step.trace << "\" #" << step.count << "; the screen is kept in "
                   << ShotFolder() << "\n" << run.Tail();
        }
        const int w = kWidth / kShrink, h = kHeight / kShrink;
        const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        if (writeGoldens_ || (writeMissingGoldens_ && !fs::exists(Golden(step.name)))) {
            const std::vector<uint8_t> settled = Settled(std::chrono::seconds(30));
            ASSERT_FALSE(settled.empty()) << step.name << ": the screen never settled";
            fs::create_directories(Golden(step.name).parent_path());
            std::ofstream out(Golden(step.name), std::ios::binary);
            out << header;
            out.write(reinterpret_cast<const char*>(settled.data()), std::streamsize(settled.size()));
        }
        const std::string bytes = ReadWholeFile(Golden(step.name));
        ASSERT_GT(bytes.size(), header.size()) << step.name << ": no golden " << Golden(step.name);
        const std::vector<uint8_t> golden(bytes.begin() + std::ptrdiff_t(header.size()), bytes.end());
        // Fades and slides end at their own pace on a loaded machine: the match is awaited.
        const auto deadline = Clock::now() + std::chrono::seconds(45);
        // A screen that matches while it still changes may not take clicks yet: it must also
        // hold still between two shots.
        std::vector<uint8_t> full, previous;
        Difference d;
        do {
            full = Screen();
            std::vector<uint8_t> shrunk = Shrunk(full);
            d = Compare(shrunk, golden);
            if (d.Within() && Compare(shrunk, previous).mean < 0.05) break;
            previous = std::move(shrunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (Clock::now() < deadline);
        if (!shots_.empty() || !d.Within()) KeepScreen(step.name, full);
        ASSERT_TRUE(d.Within()) << step.name << ": mean difference " << d.mean << ", far off " << d.far
                                << "; the screen is kept in " << ShotFolder() << "\n" << run.Tail();
    }

    fs::path ShotFolder() const { return shots_.empty() ? top_ : fs::path(shots_); }
    void KeepScreen(const char* name, const std::vector<uint8_t>& rgb) {
        fs::create_directories(ShotFolder());
        WritePng(ShotFolder() / (std::string(name) + ".png"), rgb);
    }

    void Play(GameRun& run, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.x >= 0) Click(step.x, step.y);
            AwaitScreen(run, step);
            if (HasFatalFailure()) return;
        }
    }

    void Close(GameRun& run) {
        // The game shows in its full-screen window, which hears the close as the main one would.
        const Window w = x_.AwaitWindowSized(kWidth, kHeight);
        if (w) k7q::testing::AskToClose(x_.display(), w);
        EXPECT_EQ(run.AwaitExit(std::chrono::seconds(30)), 0) << run.Tail();
    }

    k7q::testing::XWatch x_;
    fs::path top_;
    std::string shots_;
    bool writeGoldens_ = false;
    bool writeMissingGoldens_ = false;
};

constexpr const char* kScreenShown = "RootController: screen ";

// Menu, Play, the intro's answers, the recap's Play, the Sacred Time of 1329, then the five
// seasons of 1330 (the End button of the main screens turns the season wheel): the tutorial's
// scenes answered, a feast, the raid on the clan prepared (magic and a tactic), committed and
// its results closed, an emissary with gifts, a caravan, a ditch built, and the Sacred Time of
// 1330 with its year's save; then the first scene of 1331 and its Sea Season.
TEST_F(PlayedYear, ANewGameIsPlayedThroughTheSeasonsOfItsFirstYear) {
    GameRun first(top_ / "data", top_ / "first.log", 240);
    const std::string intro = std::string(kScreenShown) + "101 shown";
    const std::string clan = std::string(kScreenShown) + "5 shown";
    const std::string battle = "RootController: battle 6 shown";
    std::vector<Step> steps = {
        {"menu", -1, 0, "WyMR_PC: the splash is over", 1},
        {"intro_0", 140, 520, intro.c_str(), 1},
        {"intro_1", 579, 237, intro.c_str(), 2},
        {"intro_2", 590, 203, intro.c_str(), 3},
        {"intro_3", 590, 171, intro.c_str(), 4},
        {"intro_4", 590, 171, intro.c_str(), 5},
        {"intro_5", 720, 171, intro.c_str(), 6},
        {"intro_6", 590, 171, intro.c_str(), 7},
        {"intro_7", 590, 171, intro.c_str(), 8},
        {"intro_8", 590, 171, intro.c_str(), 9},
        {"intro_9", 590, 142, intro.c_str(), 10},
        {"intro_10", 590, 142, intro.c_str(), 11},
        {"intro_11", 590, 142, intro.c_str(), 12},
        {"intro_12", 590, 142, intro.c_str(), 13},
        {"recap", 590, 142, intro.c_str(), 14},
        {"sacred_time_1329", 914, 722, "RootController: screen 11 shown", 1},
        {"clan_sea_1330", 909, 720, clan.c_str(), 1},
        {"scene_ring", 26, 26, "RootController: scene 487", 1},
        {"scene_council", 800, 200, "RootController: scene 948", 1},
        {"clan_fire_1330", 770, 218, clan.c_str(), 2},
        {"feast", 795, 307, "RootController: screen 21 shown", 1},
        {"clan_after_feast", 80, 438, clan.c_str(), 3},
        {"battle_defence", 26, 26, battle.c_str(), 1},
        // The magic slider one up, and Skirmish for Maneuver: the screen shows each.
        {"battle_magic", 925, 98, battle.c_str(), 1},
        {"battle_skirmish", 554, 499, battle.c_str(), 1},
        {"battle_results", 768, 616, "Game: battle results", 1},
        {"clan_earth_1330", 811, 341, clan.c_str(), 4},
        {"relations", 354, 67, "RootController: screen 2 shown", 1},
        // An emissary with gifts: the clan Birchdell, "Give Gifts" and three goods.
        {"emissary", 890, 179, "RootController: screen 13 shown", 1},
        {"emissary_clan", 496, 115, "RootController: screen 13 shown", 1},
        {"emissary_gifts", 824, 243, "RootController: screen 13 shown", 1},
        {"emissary_goods_1", 294, 591, "RootController: screen 13 shown", 1},
        {"emissary_goods_2", 294, 591, "RootController: screen 13 shown", 1},
        {"emissary_goods_3", 294, 591, "RootController: screen 13 shown", 1},
        {"scene_herds", 65, 738, "RootController: scene 54", 1},
        {"scene_emissary_back", 800, 200, "RootController: scene 91", 1},
        {"relations_earth_1330", 800, 200, "RootController: screen 2 shown", 2},
        {"trade", 475, 67, "RootController: screen 3 shown", 1},
        // A caravan that sells goods and buys cattle.
        {"caravan", 909, 419, "RootController: screen 14 shown", 1},
        {"caravan_sell_goods", 781, 120, "RootController: screen 14 shown", 1},
        {"caravan_buy_cattle", 910, 53, "RootController: screen 14 shown", 1},
        {"scene_harvest", 65, 738, "RootController: scene 403", 1},
        {"trade_dark_1330", 760, 149, "RootController: screen 3 shown", 2},
        {"war", 541, 67, "RootController: screen 4 shown", 1},
        // A ditch built.
        {"fortify", 99, 450, "RootController: screen 29 shown", 1},
        {"fortify_ditch", 370, 363, "RootController: screen 29 shown", 1},
        {"scene_caravan_back", 374, 608, "RootController: scene 136", 1},
        {"war_dark_1330", 800, 200, "RootController: screen 4 shown", 2},
        // Back to the Clan screen for the last two seasons.
        {"clan_dark_1330", 38, 67, clan.c_str(), 5},
        {"scene_bards", 26, 26, "RootController: scene 1162", 1},
        {"clan_storm_1330", 745, 259, clan.c_str(), 6},
        {"scene_storms", 26, 26, "RootController: scene 1131", 1},
        {"sacred_time_1330", 790, 149, "RootController: screen 11 shown", 2},
        {"scene_new_year", 909, 720, "RootController: scene 390", 1},
        {"clan_sea_1331", 800, 200, clan.c_str(), 7},
    };
    Play(first, steps);
    if (HasFatalFailure()) return;
    for (const char* sent : {"EmissaryController: emissary sent", "CaravanController: caravan sent",
                             "FortifyController: fortification 1 built"})
        EXPECT_EQ(CountOf(first.Output(), sent), 1u) << sent;
    Close(first);
    EXPECT_TRUE(fs::exists(SaveFile("WyMR-1329.wymr")));
    EXPECT_TRUE(fs::exists(SaveFile("WyMR-1330.wymr")));
    ASSERT_TRUE(fs::exists(SaveFile("WyMR-Snapshot.wymr")));

    // A second start resumes from the snapshot: the menu in mode 2, whose Play goes back to
    // the Clan screen of Sea 1331.
    GameRun second(top_ / "data", top_ / "second.log", 120);
    Play(second, {
                     {"resume_menu", -1, 0, "MenuController: mode 2", 1},
                     {"resume_clan", 140, 520, clan.c_str(), 1},
                 });
    if (HasFatalFailure()) return;
    EXPECT_EQ(CountOf(second.Output(), "not readable"), 0u) << second.Tail();
    Close(second);
}

}  // namespace
}  // namespace zu::test::played_year
