// Refreshing a strip of 30 person cards after the filter changed (sort, refill every card
// with its portrait, label and description), against building the same 30 portraits alone.
// Prints the ratio: what the cards cost beyond their portraits.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/person_list.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int kPersons = 30;
// Filled once by MakeClan with the ids 1 to 30 and then read by both benchmarks, so the two time
// the same persons.
std::vector<int16_t> g_ids;

// Pictures the cards take, held by the cache for the run so that no file is read.
void HoldPicture(const char* path, int w, int h) {
    // Only the size and the use count are set here; the texture is given no pixels.
    auto* t = new zu::CZuTexture();
    t->image.width = uint16_t(w);
    t->image.height = uint16_t(h);
    t->useCount = 1;
    wymr::CTextureCache::instance().insert(path, t);
}

// Appends to g_ids without clearing it, so it must run once, and before the benchmarks. The fixed
// seed gives the same skills every run.
void MakeClan() {
    wymr::ScriptResetAllVars();
    wymr::ResetClans();
    auto* clan = new wymr::CPlayerClan(false);
    uint32_t seed = 2024;
    for (int i = 0; i < kPersons; ++i) {
        double skills[7];
        for (double& s : skills) {
            seed = seed * 1103515245u + 12345u;
            // Two decimals from 0.00 to 5.99: a draw of 437 gives 4.37.
            s = double((seed >> 16) % 600) / 100.0;
        }
        // Names count down while ids count up: id 1 is Person30 and id 30 is Person1.
        const std::string name = "Person" + std::to_string(kPersons - i);
        clan->persons.emplace_back(int16_t(1), name.c_str(), i % 2 ? 'f' : 'm', int16_t(30), "noble2", int16_t(7),
                                   0u, 0u, skills);
        // The id is the person's place in the list plus one, which holds because ResetClans ran
        // first and persons are added in this order.
        g_ids.push_back(int16_t(i + 1));
    }
    clan->ring[0] = 1;
    HoldPicture("WyMr/textures/Faces/noble2m.png", 77, 101);
    HoldPicture("WyMr/textures/Faces/noble2f.png", 77, 101);
    HoldPicture("WyMr/textures/Common/ChiefTorc.png", 20, 18);
}

// The library may call this several times while it settles the iteration count, so each call
// builds and deletes its own strip and filter. Everything before the loop is untimed.
void RefreshStrip(benchmark::State& state) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    wymr::CPersonListView* strip;
    wymr::ListFilter* filter;
    {
        zu::CZuUIElementBucketScope bucket;
        strip = new wymr::CPersonListView();
        filter = new wymr::ListFilter();
    }
    view->AddElement(filter);
    view->AddElement(strip);
    strip->SetSize({480, 300}, false);
    filter->setSegments(new wymr::ListFilterSegments({"Animals", "Bargaining", "Combat"}, 300, 30));
    {
        // This block ends the controller's life before the strip and filter it was given are
        // deleted.
        wymr::CPersonListController list(strip, filter);
        // The first fill happens here, outside the timing, so that each iteration refreshes cards
        // that already exist.
        list.setPersons(g_ids, 1);
        int segment = 0;
        for (auto _ : state) {
            // Goes 1, 0, 1, 0, so no iteration selects the segment the one before it chose; the
            // third segment is never used.
            segment = 1 - segment;
            filter->selectSegment(segment);  // sorts and refills through the filter's call back
        }
        benchmark::DoNotOptimize(list.cards.back()->portrait);
    }
    delete strip;
    delete filter;
    state.SetItemsProcessed(int64_t(state.iterations()) * kPersons);
}

void BuildPortraits(benchmark::State& state) {
    for (auto _ : state) {
        for (int16_t id : g_ids) {
            wymr::PersonImage* portrait = wymr::PersonImage::create(id, true, false, false);
            benchmark::DoNotOptimize(portrait->faceElement);
            // Deleted inside the loop, so the time covers freeing a portrait as well as building
            // it.
            delete portrait;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPersons);
}

BENCHMARK(RefreshStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildPortraits)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the X's in place; the result is also the path
    // rmdir takes at the end.
    char pattern[] = "/tmp/zu_person_strip_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=134217728\n")) return 1;
    zu::ZuUIInit();
    zu::g_zuGx->screenWidth = 640;
    zu::g_zuGx->screenHeight = 480;
    auto* controller = new zu::CZuUIController();
    // The pointer isn't kept: RefreshStrip and the delete below reach the view through
    // CZuUIView::Get().
    new zu::CZuUIView();
    MakeClan();
    // Takes the benchmark flags out of argv, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Above 1: the sort, the cards' layouts, labels and descriptions over the portraits.
    reporter.PrintTimeRatio("RefreshStrip", "BuildPortraits");
    wymr::ResetClans();
    delete zu::CZuUIView::Get();
    delete controller;
    zu::ZuUITerminate();
    rmdir(pattern);
    return 0;
}
