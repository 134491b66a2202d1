// A pick list of 200 rows filled and attached to its view (setItems, then attachToView: one
// row element, label and measure each), against measuring the same 200 texts alone at the
// rows' width in the same DejaVu TrueType font.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "bench/mixed_texts.h"
#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/ui/ui_init.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/pick_list.h"
#include "tests/support/engine_host.h"
#include "tests/support/gl_recorder.h"

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kPoints = 9, kRowWidth = 300, kRows = 200;
// What a row measures with: no height limit to speak of, the layout flag of the rows.
constexpr int32_t kMaxTextHeight = 10000;
constexpr uint32_t kRowMeasureFlags = 256;

class Screen : public wymr::DescriptionGiver {
public:
    std::string descriptionForItem(const void*, int) override { return {}; }
    wymr::DescriptionRect descriptionSize(const void*) override { return {0, 0, kRowWidth, 200}; }
};

// Short and wrapping lines.
std::vector<std::string> Lines() { return bench::MixedTexts(kRows, 4242, 12); }

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\r") + l;
    return text;
}

void FillAndAttach(benchmark::State& state) {
    const std::string text = Joined(Lines());
    Screen screen;
    wymr::PickListView* view;
    {
        zu::CZuUIElementBucketScope bucket;
        view = new wymr::PickListView();
    }
    view->SetSize({kRowWidth, 400}, false);
    size_t rows = 0;
    for (auto _ : state) {
        wymr::PickListItems list;
        list.setItems(text.c_str(), &screen);
        list.attachToView(view);
        rows += list.rows.size();
        state.PauseTiming();
        // Detached, the list takes its rows with it.
        list.detachFromView();
        state.ResumeTiming();
    }
    if (rows != size_t(state.iterations()) * kRows) state.SkipWithError("rows missing");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    delete view;
}

void MeasureAlone(benchmark::State& state) {
    const std::vector<std::string> lines = Lines();
    int64_t height = 0;
    for (auto _ : state)
        for (const std::string& l : lines)
            height += wymr::measureText(l.c_str(), wymr::fontMediaeval21B, kRowWidth, kMaxTextHeight, 0,
                                        kRowMeasureFlags)
                          .y;
    if (height == 0) state.SkipWithError("nothing laid out");
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void NoStage() {}

BENCHMARK(FillAndAttach)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/wymr_pick_list_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\nMemSize6 = 0x400000\n")) return 1;
    // The UI over a graphics library that draws nothing.
    zu::test::GlRecorder::Get().Install();
    static const zu::ZuGxHook kIdle[zu::kZuGxCandidateCount] = {&NoStage, &NoStage, &NoStage,
                                                                &NoStage, &NoStage, &NoStage};
    for (int32_t k = 0; k < zu::kZuGxComponentCount; ++k) zu::ZuGxProvideComponent(zu::ZuGxComponent(k), kIdle);
    zu::ZuUIInit();
    zu::ZuGxFontInit();
    auto* face = new bench::TrueTypeFont(kFace, kPoints);
    wymr::fontMediaeval21B = face->font;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Time per 200 rows: above 1 is what the rows' elements cost over their texts' layout.
    reporter.PrintTimeRatio("FillAndAttach", "MeasureAlone");
    wymr::fontMediaeval21B = nullptr;
    delete face;
    while (zu::ZuUIInitCount() > 0) zu::ZuUITerminate();
    zu::ZuGxFontTerminate();
    rmdir(pattern);
    return 0;
}
