// The layout loader over layouts of 49, 196 and 784 cells (a panel holding a flex grid of
// cells, each a labelled, skinned panel with a handler): createWidgets over the loaded layout,
// and the first parse of the file (the loader's read and TinyXML's parse behind the nesting
// guard), against TinyXML parsing the same text and, as a second reference, pugixml parsing it
// and walking every node. Prints the ratios, and the time per cell at each size against the
// smallest (linear growth: about 1; TinyXML's own growth beside it, and the ratio of the two
// from the smallest to the largest). Then layouts of 1000 and
// 8000 sizer items, read, parsed and built once as a screen's first opening does, against
// TinyXML parsing each: the registry of widgets must keep that growth linear too.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <map>
#include <string>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "bench/xml_references.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_loader.h"
#include "tests/sdk/guilib/text_support.h"
#include "tools/wxs/wxs_writer.h"

namespace {

namespace gl = qmt::guilib;
namespace lang = qmt::lang;

constexpr int kCells[] = {49, 196, 784};

std::map<int, std::string> g_texts;
const std::string* g_layoutText = nullptr;  // the text the locator serves
qmt::util::DHashtablePtr g_layoutHandlers;
gl::GUIFontHashPtr g_layoutFonts;
gl::GUIImageManagerHashPtr g_layoutSets;

class LayoutBenchLocator final : public lang::DObject, public qmt::io::DResourceLocator {
public:
    LayoutBenchLocator() : qmt::io::DResourceLocator(this) {}
    qmt::io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr&) override {
        lang::DbyteArrayPtr data(
            new lang::DbyteArray(int(g_layoutText->size()), reinterpret_cast<const signed char*>(g_layoutText->data())));
        return qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(data));
    }
};

std::string Layout(int cells) {
    wxs::Object grid("wxFlexGridSizer", "grid");
    grid.Set("cols", "7").Set("hgap", "2").Set("vgap", "2").Set("growablecols", "0,6");
    for (int i = 0; i < cells; ++i) {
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

gl::GUILoaderPtr LoadText(const std::string& text) {
    g_layoutText = &text;
    gl::GUILoader::loaderCache = nullptr;
    return gl::GUILoader::forFile(lang::DStringPtr(u"gui/bench.wxs"));
}

gl::GUILoaderPtr LoadLayout(int cells) { return LoadText(g_texts[cells]); }

// A frame takes the actions that building the widgets posted; here they are dropped, and the
// widgets they hold with them, instead of piling up in the engine's queue from one iteration
// to the next.
void DropPostedActions() {
    const gl::GUIEnginePtr engine = gl::GUIEngine::getInstance();
    engine->actionQueue->removeAllElements();
    engine->actionHead = 0;
}

void CreateWidgets(benchmark::State& state) {
    const gl::GUILoaderPtr loader = LoadLayout(int(state.range(0)));
    for (auto _ : state) {
        {
            const gl::GUIWidgetPtr tree = loader->createWidgets(g_layoutHandlers, g_layoutFonts, g_layoutSets, nullptr);
            tree->dispose();
        }
        DropPostedActions();
    }
}

void FirstParse(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadLayout(int(state.range(0)))->root.raw());
        // Released within the iteration, as the reference deletes its document.
        gl::GUILoader::loaderCache = nullptr;
    }
}

void TinyXmlParse(benchmark::State& state) { bench::TinyXmlParseText(state, g_texts[int(state.range(0))]); }

void PugixmlParseAndWalk(benchmark::State& state) {
    bench::PugixmlParseAndWalkText(state, g_texts[int(state.range(0))]);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int cells : kCells) b->Arg(cells);
}

// Read, parsed and built once, as a screen's first opening does.
void LayoutItems(benchmark::State& state) {
    const std::string text = SizerItems(int(state.range(0)));
    for (auto _ : state) {
        {
            const gl::GUIWidgetPtr tree = LoadText(text)->createWidgets(g_layoutHandlers, g_layoutFonts, g_layoutSets, nullptr);
            tree->dispose();
        }
        DropPostedActions();
        gl::GUILoader::loaderCache = nullptr;
    }
}

void TinyXmlItems(benchmark::State& state) { bench::TinyXmlParseText(state, SizerItems(int(state.range(0)))); }

constexpr int kItems[] = {1000, 8000};

BENCHMARK(CreateWidgets)->Apply(Sizes);
BENCHMARK(FirstParse)->Apply(Sizes);
BENCHMARK(TinyXmlParse)->Apply(Sizes);
BENCHMARK(PugixmlParseAndWalk)->Apply(Sizes);
BENCHMARK(LayoutItems)->Arg(kItems[0])->Arg(kItems[1])->Unit(benchmark::kMillisecond);
BENCHMARK(TinyXmlItems)->Arg(kItems[0])->Arg(kItems[1])->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::GuiBenchDisplay display;
    {
        const gl::GUIEnginePtr engine = gl::GUIEngine::getInstance();
        engine->setDefaultFont(qmt::gamelib::DImageFontPtr(new qmt::test::FixedFont(7, 4, 12)));
        for (int cells : kCells) g_texts[cells] = Layout(cells);
        g_layoutHandlers = new qmt::util::DHashtable(11, 75);
        g_layoutHandlers->put(lang::DObjectPtr(lang::DStringPtr(u"OnCellClick")),
                              lang::DObjectPtr(new gl::GUIEventParams(0x10001, 0, nullptr)));
        g_layoutFonts = new gl::GUIFontHash();
        g_layoutFonts->add(lang::DStringPtr(u"/img/QCMain"), lang::DObjectPtr(new qmt::test::FixedFont(7, 4, 12)));
        g_layoutSets = new gl::GUIImageManagerHash();
        gl::GUILoader::setResourceLocator(qmt::io::DResourceLocatorPtr(new LayoutBenchLocator));
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (int cells : kCells) {
            const std::string n = "/" + std::to_string(cells);
            reporter.PrintTimeRatio(("CreateWidgets" + n).c_str(), ("TinyXmlParse" + n).c_str());
            reporter.PrintTimeRatio(("FirstParse" + n).c_str(), ("TinyXmlParse" + n).c_str());
            reporter.PrintTimeRatio(("CreateWidgets" + n).c_str(), ("PugixmlParseAndWalk" + n).c_str());
        }
        reporter.PrintGrowth("CreateWidgets", kCells, "cell");
        reporter.PrintGrowth("FirstParse", kCells, "cell");
        // The reference's own growth: what the caches make of a larger document.
        reporter.PrintGrowth("TinyXmlParse", kCells, "cell");
        reporter.PrintGrowthRatio("CreateWidgets", "TinyXmlParse", kCells, "cell");
        for (int items : kItems) {
            const std::string n = "/" + std::to_string(items);
            reporter.PrintTimeRatio(("LayoutItems" + n).c_str(), ("TinyXmlItems" + n).c_str());
        }
        reporter.PrintGrowth("LayoutItems", kItems, "item");
        gl::GUILoader::releaseAll();
        g_layoutHandlers = nullptr;
        g_layoutFonts = nullptr;
        g_layoutSets = nullptr;
    }
    gl::GUIEngine::shutdown();
    return 0;
}
