// The layout loader over a layout of 100 objects (a panel holding a flex grid of 49 items,
// each a labelled, skinned panel with a handler): createWidgets 100 times, and the first
// parse of the file (the loader's read and TinyXML's parse behind the nesting guard),
// against TinyXML parsing the same buffer 100 times, and once. Then the growth: loading and
// building layouts of 1000 and 8000 sizer items against TinyXML parsing each, whose cost
// grows with the text; the two ratios stay alike when the loader's cost grows linearly too.
// Prints the ratios.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_loader.h"
#include "tests/sdk/guilib/text_support.h"
#include "tools/wxs/wxs_writer.h"

namespace {

namespace gl = qmt::guilib;
namespace lang = qmt::lang;

constexpr int kLayoutBuilds = 100;

std::string g_layoutText;
qmt::util::DHashtablePtr g_layoutHandlers;
gl::GUIFontHashPtr g_layoutFonts;
gl::GUIImageManagerHashPtr g_layoutSets;

class LayoutBenchLocator final : public lang::DObject, public qmt::io::DResourceLocator {
public:
    LayoutBenchLocator() : qmt::io::DResourceLocator(this) {}
    qmt::io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr&) override {
        lang::DbyteArrayPtr data(
            new lang::DbyteArray(int(g_layoutText.size()), reinterpret_cast<const signed char*>(g_layoutText.data())));
        return qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(data));
    }
};

std::string HundredObjects() {
    wxs::Object grid("wxFlexGridSizer", "grid");
    grid.Set("cols", "7").Set("hgap", "2").Set("vgap", "2").Set("growablecols", "0,6");
    for (int i = 0; i < 49; ++i) {
        wxs::Object cell("wxPanel", "cell" + std::to_string(i));
        cell.Set("size", "30,20")
            .Set("label", "Item " + std::to_string(i))
            .Set("label_font", "img/QCMain")
            .Handler("OnCellClick", "GUI_SPOT_CLICK")
            .Skin("GUI_ANIM_BACKGROUND", {{.flags = "default", .cfr = "#203040,#405060"},
                                          {.flags = "GUI_STATE_FOCUSED", .cfr = "#FF8000,#FFFFFF"}});
        grid.Add(wxs::Object("sizeritem").Set("flag", "wxALL|wxEXPAND").Set("border", "1").Add(cell));
    }
    wxs::Object root("wxPanel", "root");
    root.Set("size", "100,100s").Add(grid);
    return wxs::Document({root});
}

// One box sizer of n items, each a small panel.
std::string SizerItems(int n) {
    wxs::Object box("wxBoxSizer", "box");
    box.Set("orient", "wxVERTICAL");
    for (int i = 0; i < n; ++i)
        box.Add(wxs::Object("sizeritem").Set("border", "1").Add(wxs::Object("wxPanel", "p" + std::to_string(i)).Set("size", "4,4")));
    wxs::Object root("wxPanel", "root");
    root.Set("size", "100,100").Add(box);
    return wxs::Document({root});
}

gl::GUILoaderPtr LoadLayout() {
    gl::GUILoader::loaderCache = nullptr;
    return gl::GUILoader::forFile(lang::DStringPtr(u"gui/bench.wxs"));
}

void LayoutCreateWidgets100(benchmark::State& state) {
    const gl::GUILoaderPtr loader = LoadLayout();
    for (auto _ : state) {
        for (int i = 0; i < kLayoutBuilds; ++i) {
            const gl::GUIWidgetPtr tree = loader->createWidgets(g_layoutHandlers, g_layoutFonts, g_layoutSets, nullptr);
            tree->dispose();
        }
    }
}

void LayoutFirstParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadLayout()->root.raw());
}

void TinyXmlParse(benchmark::State& state, int parses) {
    for (auto _ : state) {
        for (int i = 0; i < parses; ++i) {
            TiXmlDocument document;
            document.Parse(g_layoutText.c_str());
            benchmark::DoNotOptimize(document.FirstChildElement());
        }
    }
}

// Read, parsed and built once, as a screen's first opening does.
void LayoutItems(benchmark::State& state, int items) {
    const std::string text = SizerItems(items);
    for (auto _ : state) {
        g_layoutText = text;
        const gl::GUIWidgetPtr tree = LoadLayout()->createWidgets(g_layoutHandlers, g_layoutFonts, g_layoutSets, nullptr);
        tree->dispose();
    }
}

void TinyXmlItems(benchmark::State& state, int items) {
    const std::string text = SizerItems(items);
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.FirstChildElement());
    }
}

BENCHMARK(LayoutCreateWidgets100);
BENCHMARK(LayoutFirstParse);
BENCHMARK_CAPTURE(TinyXmlParse, 100, kLayoutBuilds)->Name("TinyXmlParse100");
BENCHMARK_CAPTURE(TinyXmlParse, 1, 1)->Name("TinyXmlParse");
BENCHMARK_CAPTURE(LayoutItems, 1000, 1000)->Name("LayoutItems1000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TinyXmlItems, 1000, 1000)->Name("TinyXmlItems1000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayoutItems, 8000, 8000)->Name("LayoutItems8000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TinyXmlItems, 8000, 8000)->Name("TinyXmlItems8000")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::GuiBenchDisplay display;
    {
        const gl::GUIEnginePtr engine = gl::GUIEngine::getInstance();
        engine->setDefaultFont(qmt::gamelib::DImageFontPtr(new qmt::test::FixedFont(7, 4, 12)));
        g_layoutText = HundredObjects();
        g_layoutHandlers = new qmt::util::DHashtable(11, 75);
        g_layoutHandlers->put(lang::DObjectPtr(lang::DStringPtr(u"OnCellClick")),
                              lang::DObjectPtr(new gl::GUIEventParams(0x10001, 0, nullptr)));
        g_layoutFonts = new gl::GUIFontHash();
        g_layoutFonts->add(lang::DStringPtr(u"/img/QCMain"), lang::DObjectPtr(new qmt::test::FixedFont(7, 4, 12)));
        g_layoutSets = new gl::GUIImageManagerHash();
        gl::GUILoader::setResourceLocator(qmt::io::DResourceLocatorPtr(new LayoutBenchLocator));
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintTimeRatio("LayoutCreateWidgets100", "TinyXmlParse100");
        reporter.PrintTimeRatio("LayoutFirstParse", "TinyXmlParse");
        reporter.PrintTimeRatio("LayoutItems1000", "TinyXmlItems1000");
        reporter.PrintTimeRatio("LayoutItems8000", "TinyXmlItems8000");
        g_layoutText = HundredObjects();
        gl::GUILoader::releaseAll();
        g_layoutHandlers = nullptr;
        g_layoutFonts = nullptr;
        g_layoutSets = nullptr;
    }
    gl::GUIEngine::shutdown();
    return 0;
}
