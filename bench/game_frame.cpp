// The game's frame (the frame loop's body) over a view of 200 image elements on Mesa's
// llvmpipe (a surfaceless GL ES 2 context of the benchmark's own, adopted by the GL layer),
// against a bare loop that only clears and swaps. Each frame ends with a finish, so that the
// rasteriser's work is inside the frame. Prints p50 and p95 of both and their ratios.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/mesa_context.h"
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
#include "launcher/app/device_wiring.h"
#include "launcher/core/subsystems/subsystems.h"
#include "tests/support/engine_host.h"
#include "tests/support/gl_recorder.h"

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

void BareFrame() {
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    zu::ZuGLClearColor(1, 1, 1, 1);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zu::ZuGxSwapBuffers();
    zu::ZuGLFinish();
}

void Timed(benchmark::State& state, void (*frame)(), std::vector<double>* ms) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ms->push_back(took.count() * 1e3);
        state.SetIterationTime(took.count());
    }
}
void GameFrames(benchmark::State& state) { Timed(state, &GameFrame, &g_gameMs); }
void BareFrames(benchmark::State& state) { Timed(state, &BareFrame, &g_bareMs); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

int32_t GlVersion(int32_t property) { return property == 0 ? 0x200 : 0; }

void NoStage() {}

bool StartGraphics() {
    static const zu::ZuGxHook kIdle[zu::kZuGxCandidateCount] = {&NoStage, &NoStage, &NoStage,
                                                                &NoStage, &NoStage, &NoStage};
    zu::ZuGxProvideComponent(zu::kZuGxSwRaster, kIdle);
    for (int32_t k : {zu::kZuGxSwTransform, zu::kZuGxHwTransform, zu::kZuGxSwLighting, zu::kZuGxHwLighting})
        zu::ZuGxProvideComponent(zu::ZuGxComponent(k), zu::ZuGxGeometryComponent(k));
    zu::ZuGxInit();
    if (!(zu::g_zuGx->modeFlags & zu::kZuGxModeHwRaster)) return false;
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
    // The frame's yield and clock need the device core's timers and callbacks.
    k7q::DeviceWiringInstall();
    if (k7q::SubsystemsStart(k7q::kSubsystemThreadCore | k7q::kSubsystemTimer | k7q::kSubsystemCallbacks) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (!bench::StartMesaContext("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, kWidth, kHeight, &GlVersion)) {
        std::printf("no surfaceless Mesa GL ES 2 context: nothing is measured\n");
        return 0;
    }
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    rec.Install();
    rec.AnswerVersion(0x200);
    rec.AnswerSurface(kWidth, kHeight);
    if (!StartGraphics()) {
        std::printf("the graphics library did not start on GL ES 2\n");
        return 1;
    }
    rec.Uninstall();
    zu::ZuUIInit();
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    BuildView(view);
    GameFrame();  // the first frame builds the programs and settles the caches
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("GameFrames/manual_time", "BareFrames/manual_time");
    const double game50 = Percentile(g_gameMs, 0.5), bare50 = Percentile(g_bareMs, 0.5);
    const double game95 = Percentile(g_gameMs, 0.95), bare95 = Percentile(g_bareMs, 0.95);
    std::printf("frame p50 %.3f ms vs bare %.3f ms, ratio %.2f\n", game50, bare50, bare50 > 0 ? game50 / bare50 : 0);
    std::printf("frame p95 %.3f ms vs bare %.3f ms, ratio %.2f\n", game95, bare95, bare95 > 0 ? game95 / bare95 : 0);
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
