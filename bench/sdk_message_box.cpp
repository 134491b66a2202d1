// The message box's content fit: showMessageBox with a 2 KB and a 20 KB message on a 480 x 320
// and a 1920 x 1080 screen, from the sample layouts, fonts and skins, against one layout of
// the same text at the width the box ends with. Prints the ratios.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "bench/sdk_screens_bench.h"
#include "sdk/screens/message_box_widget_controller.h"

namespace {

namespace sg = com::brightkeel::sdk::gui;
using qmt::lang::DStringPtr;

// Registers a pair of benchmarks for each screen and text size, then prints one ratio per pair.
// The timed side shows and closes a whole message box; the reference shows one box untimed to
// learn its final text width, then lays the text out at that width. Both start their own GUI
// through g_screens, which main must set before the run, and both build the same text for a given
// size.
struct Screen {
    int32_t w, h;
};
constexpr Screen kScreens[] = {{480, 320}, {1920, 1080}};
constexpr int kSizes[] = {2 * 1024, 20 * 1024};

bench::SdkScreensBench* g_screens;

// Makes words of 3 to 9 letters, so lines can break at many places: "aaa ", "bbbb ", "ccccc " and
// so on. The loop stops at the first word that reaches the size, so the text can run up to 9 bytes
// over.
DStringPtr message(int bytes) {
    std::string text;
    for (int n = 0; int(text.size()) < bytes; ++n) text += std::string(size_t(3 + n % 7), char('a' + n % 26)) + " ";
    return DStringPtr(new qmt::lang::DString(text.c_str()));
}

sg::GUIControllerPtr startGui(const Screen& s) { return g_screens->startGui(s.w, s.h); }

qmt::lang::DPtr<sg::MessageBoxWidgetController> show(const sg::GUIControllerPtr& gui, const DStringPtr& text) {
    const sg::WindowControllerPtr w =
        gui->showMessageBox(DStringPtr(u"title"), text, DStringPtr(u"OK"), nullptr, nullptr, {}, 0);
    // The cast is unchecked and relies on showMessageBox returning this controller type.
    return qmt::lang::DPtr<sg::MessageBoxWidgetController>(static_cast<sg::MessageBoxWidgetController*>(w.raw()));
}

void ShowMessageBox(benchmark::State& state, Screen s, int bytes) {
    const sg::GUIControllerPtr gui = startGui(s);
    const DStringPtr text = message(bytes);
    for (auto _ : state) {
        const auto box = show(gui, text);
        // Closing and the update that follows are inside the timed loop, so the ratio includes
        // them.
        box->close();
        gui->update(0);
    }
}

void LayoutAtFinalWidth(benchmark::State& state, Screen s, int bytes) {
    const sg::GUIControllerPtr gui = startGui(s);
    const DStringPtr text = message(bytes);
    const auto box = show(gui, text);
    // Read before close, while the box still has its laid-out text.
    const int32_t width = box->textBox->getWidth();
    box->close();
    for (auto _ : state) {
        // A new label each pass, so no layout kept from an earlier pass can be reused.
        qmt::guilib::GUITextPtr label(new qmt::guilib::GUIText);
        label->setText(text);
        benchmark::DoNotOptimize(label->getHeight(width));
    }
}

// Gives names such as "ShowMessageBox/2K/480x320". Registration and the ratio lookup both use it,
// so the names agree.
std::string caseName(const char* what, Screen s, int bytes) {
    return std::string(what) + "/" + std::to_string(bytes / 1024) + "K/" + std::to_string(s.w) + "x" +
           std::to_string(s.h);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::SdkScreensBench screens;
    g_screens = &screens;
    for (const Screen& s : kScreens)
        for (int bytes : kSizes) {
            benchmark::RegisterBenchmark(caseName("ShowMessageBox", s, bytes).c_str(), ShowMessageBox, s, bytes);
            benchmark::RegisterBenchmark(caseName("LayoutAtFinalWidth", s, bytes).c_str(), LayoutAtFinalWidth, s,
                                         bytes);
        }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Screen& s : kScreens)
        for (int bytes : kSizes)
            reporter.PrintTimeRatio(caseName("ShowMessageBox", s, bytes).c_str(),
                                    caseName("LayoutAtFinalWidth", s, bytes).c_str());
    return 0;
}
