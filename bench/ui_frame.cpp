// A UI frame (controller update, view update and layout, render, flush) of 1000 image
// elements over 5 materials, against a plain loop doing the same work (a flat tree of rows and
// tiles placed from their parents, clipped to the screen, and each tile's four vertices and
// six indices written into its material's batch); and relaying out after one leaf changed,
// against relaying out after every element changed. Prints both ratios. Then the same frame
// over 200, 800 and 3200 elements (2, 8 and 32 rows), each element's time against the
// smallest frame's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int kRows = 10, kColumns = 100, kMaterials = 5;

zu::CZuMaterial* g_materials[kMaterials];
std::vector<zu::CZuUIElement*> g_leaves;
size_t g_bytes = 0;  // handed to the graphics library in the last frame

class Tile : public zu::CZuUIElement {
public:
    explicit Tile(int m) : material_(g_materials[m]) {}
    void RenderContents(zu::ZuUIRenderContext* c) override {
        c->AddImage(material_, nullptr, zu::CZuUIRect(0, 0, GetSize().x, GetSize().y), {0, 0}, {4096, 4096},
                    {255, 255, 255, 255}, false);
    }

private:
    zu::CZuMaterial* material_;
};

void CountVertices(const void*, int32_t n, int32_t) { g_bytes += size_t(n) * (4 + 4 + 4); }
void CountIndices(int32_t, const uint16_t*, int32_t n) { g_bytes += size_t(n) * 2; }

void BuildTree(zu::CZuUIView* view, int rows = kRows) {
    for (int r = 0; r < rows; ++r) {
        auto* row = new zu::CZuUIElement();
        view->AddElement(row);
        row->SetPos({0, r * 24}, false);
        row->SetSize({1000, 24}, false);
        for (int c = 0; c < kColumns; ++c) {
            auto* tile = new Tile((r * kColumns + c) % kMaterials);
            row->AddChild(tile);
            tile->SetPos({c * 6, 2}, false);
            tile->SetSize({8, 20}, false);
            tile->SetSizeHint({8, 20});
            g_leaves.push_back(tile);
        }
    }
    view->GetRoot()->SetActive(false);
    view->GetRoot()->SetActive(true);
    view->Layout();
}

void Frame(benchmark::State& state) {
    zu::CZuUIController* controller = zu::CZuUIController::Get();
    zu::CZuUIView* view = zu::CZuUIView::Get();
    size_t bytes = 0;
    for (auto _ : state) {
        zu::ZuGxResetFrame();
        bytes = g_bytes;
        g_bytes = 0;
        controller->Update();
        view->Update(320);
        view->Layout();
        view->Render();
        zu::ZuGxFlush();
    }
    g_bytes = bytes;
    state.counters["bytes"] = double(bytes);
    state.counters["batches"] = zu::ZuUIGetRenderStats().batches;
}

// The view made anew with n / 100 rows, so that every element has the same neighbours.
void FrameOf(benchmark::State& state) {
    const int rows = int(state.range(0)) / kColumns;
    delete zu::CZuUIView::Get();
    g_leaves.clear();
    BuildTree(new zu::CZuUIView(), rows);
    Frame(state);
    state.counters["ns_per_element"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void PlainFrame(benchmark::State& state) {
    struct Node {
        int16_t x, y, width, height;
        int32_t parent, material;  // parent -1: a row of the view; material -1: no image
    };
    std::vector<Node> nodes;
    for (int r = 0; r < kRows; ++r) {
        const int32_t row = int32_t(nodes.size());
        nodes.push_back({0, int16_t(r * 24), 1000, 24, -1, -1});
        for (int c = 0; c < kColumns; ++c)
            nodes.push_back({int16_t(c * 6), 2, 8, 20, row, (r * kColumns + c) % kMaterials});
    }
    struct Vertex {
        int16_t x, y, u, v;
        uint32_t colour;
    };
    std::vector<Vertex> vertices[kMaterials];
    std::vector<uint16_t> indices[kMaterials];
    std::vector<int32_t> absX(nodes.size()), absY(nodes.size());
    for (auto _ : state) {
        for (int m = 0; m < kMaterials; ++m) vertices[m].clear(), indices[m].clear();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            absX[i] = n.x + (n.parent >= 0 ? absX[size_t(n.parent)] : 0);
            absY[i] = n.y + (n.parent >= 0 ? absY[size_t(n.parent)] : 0);
            if (n.material < 0) continue;
            const int32_t x0 = absX[i], y0 = absY[i], x1 = x0 + n.width, y1 = y0 + n.height;
            if (x1 <= 0 || y1 <= 0 || x0 >= 640 || y0 >= 800) continue;
            std::vector<Vertex>& v = vertices[n.material];
            const auto base = uint16_t(v.size());
            v.push_back({int16_t(x0), int16_t(y0), 0, 0, 0xFFFFFFFFu});
            v.push_back({int16_t(x1), int16_t(y0), 4096, 0, 0xFFFFFFFFu});
            v.push_back({int16_t(x0), int16_t(y1), 0, 4096, 0xFFFFFFFFu});
            v.push_back({int16_t(x1), int16_t(y1), 4096, 4096, 0xFFFFFFFFu});
            for (uint16_t k : {0, 1, 2, 2, 1, 3}) indices[n.material].push_back(uint16_t(base + k));
        }
        for (int m = 0; m < kMaterials; ++m)
            benchmark::DoNotOptimize(vertices[m].data()), benchmark::DoNotOptimize(indices[m].data());
        benchmark::ClobberMemory();
    }
}

void Relayout(benchmark::State& state, bool all) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    for (auto _ : state) {
        if (all) {
            for (zu::CZuUIElement* leaf : g_leaves) leaf->InvalidateLayout();
        } else {
            g_leaves[g_leaves.size() / 2]->InvalidateLayout();
        }
        view->Layout();
    }
}
void OneLeafRelayout(benchmark::State& state) { Relayout(state, false); }
void FullRelayout(benchmark::State& state) { Relayout(state, true); }

BENCHMARK(Frame);
BENCHMARK(PlainFrame);
BENCHMARK(OneLeafRelayout);
BENCHMARK(FullRelayout);
BENCHMARK(FrameOf)->Arg(200)->Arg(800)->Arg(3200);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_ui_frame_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=67108864\n[GX]\nDataCacheSize=4194304\n")) return 1;
    zu::ZuUtilInit();
    zu::ZuUIInit();
    zu::g_zuGx->screenWidth = 640;
    zu::g_zuGx->screenHeight = 800;  // the 32 rows of the largest frame
    zu::g_zuGx->flags2 &= ~zu::kZuGxFlag2NoDraw;
    zu::g_zuGxDispatch[zu::kZuGxStreamHook0 + 4] = reinterpret_cast<zu::ZuGxHook>(&CountVertices);
    zu::g_zuGxDispatch[zu::kZuGxDrawPrimsHook] = reinterpret_cast<zu::ZuGxHook>(&CountIndices);
    for (auto*& m : g_materials) m = new zu::CZuMaterial();
    auto* controller = new zu::CZuUIController();
    BuildTree(new zu::CZuUIView());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("Frame", "PlainFrame");
    // The other way round, so that two decimals show it.
    reporter.PrintTimeRatio("FullRelayout", "OneLeafRelayout");
    // Time per element, against the 200-element frame's; with --benchmark_repetitions the
    // medians. The machine is shared: repeat, and compare ranges.
    auto perElement = [&](const std::string& name, int n) {
        const std::string median = name + "_median";
        return reporter.Has(median.c_str()) ? reporter.nsPerIteration.at(median) / n
               : reporter.Has(name.c_str()) ? reporter.nsPerIteration.at(name) / n
                                            : 0.0;
    };
    const double base = perElement("FrameOf/200", 200);
    for (int n : {800, 3200}) {
        const double each = perElement("FrameOf/" + std::to_string(n), n);
        if (base > 0 && each > 0)
            std::printf("FrameOf/%-5d per element %.1f ns  vs FrameOf/200 %.1f ns  ratio %.2f\n", n, each, base,
                        each / base);
    }
    delete zu::CZuUIView::Get();
    delete controller;
    for (auto* m : g_materials) delete m;
    zu::ZuUITerminate();
    return 0;
}
