// The fixture of the played years: the real launcher on a copy of the sample data under a
// private Xvfb, a fresh user folder, the dice seeded by the setting [WyMR] ScriptSrand and
// XTest clicks at design coordinates (1024 x 768, drawn at the display's size: 640 x 480, the
// sample settings' window, unless K7Q_PLAYED_YEAR_WINDOW gives another, as 1024x768, whose
// goldens and kept folders lie in a folder of that name). Every step waits for the game's own
// trace lines (and files), then for the screen to match its golden: the screenshot, shrunk to
// a quarter (an eighth above 640 x 480, so that the goldens stay small), within a tolerance. K7Q_WRITE_GOLDEN=1 writes the goldens
// from a settled screen (K7Q_WRITE_GOLDEN=missing only those that do not exist yet);
// K7Q_PLAYED_YEAR_SHOTS=DIR keeps every step's screenshot as PNG. A test that passes leaves
// its player's folder in the build (KeptUserFolder), for the next year to start from.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/shell/x11/golden_picture.h"
#include "tests/game/shell/x11/played_year_steps.h"
#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"
#include "tools/picture/picture.h"

namespace zu::test::played_year {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct WindowSize {
    int width = 640, height = 480;
    std::string name;  // the goldens' folder; empty for the sample window
};
inline WindowSize ReadWindowSize() {
    WindowSize s;
    const char* v = std::getenv("K7Q_PLAYED_YEAR_WINDOW");
    int w = 0, h = 0;
    if (v && std::sscanf(v, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && !(w == 640 && h == 480)) {
        s.width = w;
        s.height = h;
        s.name = std::to_string(w) + "x" + std::to_string(h);
    }
    return s;
}
inline const WindowSize kWindow = ReadWindowSize();
inline const int kWidth = kWindow.width, kHeight = kWindow.height;
inline const float kDesignScale = float(kWidth) / 1024.0f;
inline const int kShrink = kWidth > 640 ? 8 : 4;
constexpr int kSeed = 1330;

// The screen, kShrink x kShrink blocks averaged: rasterisers round edges apart, a block less.
inline std::vector<uint8_t> Shrunk(const std::vector<uint8_t>& rgb) {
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
inline Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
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

inline void WritePng(const fs::path& path, const std::vector<uint8_t>& rgb) {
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
        k7q::test::CopySampleFolder(top_ / "data");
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
        if (top_.empty() || HasFailure() || IsSkipped()) return;
        // The player's folder as the test left it, for a test that goes on from there.
        const fs::path kept = KeptUserFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(kept);
        fs::create_directories(kept);
        fs::copy(top_ / "user", kept, fs::copy_options::recursive);
        fs::remove_all(top_);
    }

    // Where a test that passed left its player's folder.
    static fs::path KeptUserFolder(const std::string& test) {
        return fs::path(K7Q_TEST_BIN_DIR).parent_path() / "played_year" / kWindow.name / test / "user";
    }
    // Starts from the player's folder that the test left; false when it left none.
    bool StartFromKept(const std::string& test) {
        const fs::path kept = KeptUserFolder(test);
        if (!fs::exists(kept / "WyMR" / "Save" / "WyMR-Snapshot.wymr")) return false;
        fs::remove_all(top_ / "user");
        fs::copy(kept, top_ / "user", fs::copy_options::recursive);
        return true;
    }

    fs::path Golden(const char* name) const {
        return fs::path(K7Q_TEST_SOURCE_DIR) / "tests/game/shell/x11/played_year" / kWindow.name / (std::string(name) + ".ppm");
    }
    fs::path SaveFile(const std::string& name) const { return top_ / "user" / "WyMR" / "Save" / name; }

    std::vector<uint8_t> Screen() { return DrawableRgb(x_.display(), DefaultRootWindow(x_.display()), 0, 0, kWidth, kHeight); }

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
            // A fade that stalls on a loaded machine looks settled: the golden waits for the
            // root to take input (a screen that never says so is written once it holds still).
            run.AwaitState(kReady, kBusy, std::chrono::seconds(20));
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
            if (!Act(run, x_.display(), step, kDesignScale))
                FAIL() << step.name << ": the screen never took input\n" << run.Tail();
            AwaitScreen(run, step);
            if (HasFatalFailure()) return;
        }
    }

    void Close(GameRun& run) {
        // The game shows in its full-screen window, which hears the close as the main one would.
        const Window w = x_.AwaitWindowSized(kWidth, kHeight);
        if (w) k7q::testing::AskToClose(x_.display(), w);
        EXPECT_EQ(run.AwaitExit(std::chrono::seconds(30)), 0) << run.Tail();
        // GStreamer's critical warnings reach the player's console: a run prints none.
        std::istringstream lines(run.Output());
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.find("GStreamer") != std::string::npos && line.find("-CRITICAL") != std::string::npos)
                << line;
    }

    k7q::testing::XWatch x_;
    fs::path top_;
    std::string shots_;
    bool writeGoldens_ = false;
    bool writeMissingGoldens_ = false;
};

}  // namespace zu::test::played_year
