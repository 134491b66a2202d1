// The game's frame (the frame loop's body) over a view of 200 image elements on Mesa's
// llvmpipe (a surfaceless GL ES 2 context of the benchmark's own, adopted by the GL layer),
// against a bare loop that only clears and swaps. Each frame ends with a finish, so that the
// rasteriser's work is inside the frame. Prints p50 and p95 of both and their ratios.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/frame_times.h"
#include "bench/mesa_graphics.h"
#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/ui_frame.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int kElements = 200, kMaterials = 5, kWidth = 640, kHeight = 480;
std::unique_ptr<zu::CZuTexture> g_frameTextures[kMaterials];
zu::CZuMaterial* g_frameMaterials[kMaterials];
std::vector<double> g_gameMs, g_bareMs;

class FrameTile : public zu::CZuUIElement {
public:
    explicit FrameTile(zu::CZuMaterial* m) : material_(m) {}
    void RenderContents(zu::ZuUIRenderContext* c) override {
        c->AddImage(material_, nullptr, zu::CZuUIRect(0, 0, GetSize().x, GetSize().y), {0, 0}, {4096, 4096},
                    {255, 255, 255, 255}, false);
    }

private:
    zu::CZuMaterial* material_;
};

// Ten rows of twenty tiles, 32 x 48 each, over the screen.
void BuildView(zu::CZuUIView* view) {
    for (int i = 0; i < kElements; ++i) {
        auto* tile = new FrameTile(g_frameMaterials[i % kMaterials]);
        view->AddElement(tile);
        tile->SetPos({(i % 20) * 32, (i / 20) * 48}, false);
        tile->SetSize({30, 46}, false);
    }
    view->GetRoot()->SetActive(false);
    view->GetRoot()->SetActive(true);
    view->Layout();
}

void GameFrame() {
    wymr::RunFrame();
    zu::ZuGLFinish();
}

void GameFrames(benchmark::State& state) { bench::TimeFrames(state, &GameFrame, &g_gameMs); }
void BareFrames(benchmark::State& state) { bench::TimeFrames(state, &bench::BareFrame, &g_bareMs); }

bool MakeMaterials() {
    for (int m = 0; m < kMaterials; ++m) {
        zu::CZuImage im;
        if (!im.SetSize(zu::RGBA_8888, 2, 2)) return false;
        im.SetBuffers(nullptr, 0, nullptr);
        std::memset(im.texels, 0x30 + 0x28 * m, 16);
        g_frameTextures[m] = std::make_unique<zu::CZuTexture>();
        g_frameTextures[m]->CopyFromImage(im);
        g_frameTextures[m]->SetMipMapping(false);
        g_frameTextures[m]->Upload();
        g_frameMaterials[m] = new zu::CZuMaterial();
        g_frameMaterials[m]->SetCullMode(2);
        g_frameMaterials[m]->SetAlphaBlend(m % 2);
        g_frameMaterials[m]->textures[0] = g_frameTextures[m].get();
    }
    return true;
}

}  // namespace

BENCHMARK(GameFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BareFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    char folder[] = "/tmp/wymr_frame_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    if (!zu::test::EngineHostStart(folder, folder, "[K7Q]\nMemSize = 0x4000000\nMemSize6 = 0x400000\n[GX]\n"
                                                   "DataCacheSizeHW = 0x100000\nVertCacheSizeHW = 8192\n"))
        return 1;
    benchmark::Initialize(&argc, argv);
    int exitCode = 0;
    if (!bench::StartMesaGraphics(kWidth, kHeight, &exitCode)) return exitCode;
    if (!MakeMaterials()) {
        std::printf("the frame's textures could not be made\n");
        return 1;
    }
    zu::ZuUIInit();
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    BuildView(view);
    GameFrame();  // the first frame builds the programs and settles the caches
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("GameFrames/manual_time", "BareFrames/manual_time");
    bench::PrintPercentileRatios("frame", g_gameMs, g_bareMs);
    std::printf("batches a frame: %d\n", int(zu::ZuUIGetRenderStats().batches));
    view->DestroyElements();
    delete view;
    delete controller;
    for (auto* m : g_frameMaterials) delete m;
    for (auto& t : g_frameTextures) t.reset();
    zu::ZuUITerminate();
    zu::ZuGxTerminate();
    rmdir(folder);
    return 0;
}
