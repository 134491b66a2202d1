// The message box's content fit: showMessageBox with a 2 KB and a 20 KB message on a 480 x 320
// and a 1920 x 1080 screen, from the sample layouts, fonts and skins, against one layout of
// the same text at the width the box ends with. Prints the ratios.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/message_box_widget_controller.h"
#include "tests/sdk/gamelib/gamelib_support.h"

namespace {

namespace sg = com::brightkeel::sdk::gui;
namespace fs = std::filesystem;
using qmt::lang::DStringPtr;

struct Screen {
    int32_t w, h;
};
constexpr Screen kScreens[] = {{480, 320}, {1920, 1080}};
constexpr int kSizes[] = {2 * 1024, 20 * 1024};

bench::GuiBenchDisplay* g_display;
qmt::lang::DPtr<qmt::test::MapLocator> g_files;

DStringPtr message(int bytes) {
    std::string text;
    for (int n = 0; int(text.size()) < bytes; ++n) text += std::string(size_t(3 + n % 7), char('a' + n % 26)) + " ";
    return DStringPtr(new qmt::lang::DString(text.c_str()));
}

// A started GUI for the screen; the engine and the layouts' cache are made afresh.
sg::GUIControllerPtr startGui(const Screen& s) {
    g_display->resize(s.w, s.h);
    sg::GUIController::screenWidth = s.w;
    sg::GUIController::screenHeight = s.h;
    sg::GUIControllerPtr gui = sg::GUIController::create();
    gui->init(s.w, s.h);
    // Label texts are string-table keys, resolved once a table exists.
    gui->updateStrings();
    gui->preloadResources();
    return gui;
}

qmt::lang::DPtr<sg::MessageBoxWidgetController> show(const sg::GUIControllerPtr& gui, const DStringPtr& text) {
    const sg::WindowControllerPtr w =
        gui->showMessageBox(DStringPtr(u"title"), text, DStringPtr(u"OK"), nullptr, nullptr, {}, 0);
    return qmt::lang::DPtr<sg::MessageBoxWidgetController>(static_cast<sg::MessageBoxWidgetController*>(w.raw()));
}

void ShowMessageBox(benchmark::State& state, Screen s, int bytes) {
    const sg::GUIControllerPtr gui = startGui(s);
    const DStringPtr text = message(bytes);
    for (auto _ : state) {
        const auto box = show(gui, text);
        box->close();
        gui->update(0);
    }
}

void LayoutAtFinalWidth(benchmark::State& state, Screen s, int bytes) {
    const sg::GUIControllerPtr gui = startGui(s);
    const DStringPtr text = message(bytes);
    const auto box = show(gui, text);
    const int32_t width = box->textBox->getWidth();
    box->close();
    for (auto _ : state) {
        qmt::guilib::GUITextPtr label(new qmt::guilib::GUIText);
        label->setText(text);
        benchmark::DoNotOptimize(label->getHeight(width));
    }
}

std::string caseName(const char* what, Screen s, int bytes) {
    return std::string(what) + "/" + std::to_string(bytes / 1024) + "K/" + std::to_string(s.w) + "x" +
           std::to_string(s.h);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::GuiBenchDisplay display;
    g_display = &display;
    g_files = new qmt::test::MapLocator;
    for (const auto& [folder, prefix] : {std::pair{fs::path(K7Q_SOURCE_DIR) / "data/sdk/gui", "gui/"},
                                         {fs::path(BKSDK_SAMPLE_IMAGES) / "img", "img/"}})
        for (const auto& e : fs::directory_iterator(folder)) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            g_files->files[prefix + e.path().filename().string()] = bytes;
            g_files->files["/" + std::string(prefix) + e.path().filename().string()] = bytes;
        }
    com::brightkeel::sdk::BKLib::resourceLocator = qmt::io::DResourceLocatorPtr(g_files.raw());
    qmt::microedition::lcdui::DImage::setFactory(
        qmt::microedition::lcdui::DImageFactoryPtr(new qmt::test::PixelFactory));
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
    com::brightkeel::sdk::BKLib::clearPauseListeners();
    com::brightkeel::sdk::BKLib::resourceLocator = nullptr;
    qmt::microedition::lcdui::DImage::clearFactory();
    g_files = nullptr;
    qmt::guilib::GUIEngine::shutdown();
    return 0;
}
