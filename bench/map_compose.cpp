// The map view's composition of a 300-zone 2048 x 1536 region map from the map writer, with
// 30 clans in five tribes, trade routes, tribe areas and every label, on Mesa's llvmpipe (a
// surfaceless GL ES 2 context of the benchmark's own), against copying the artwork's bytes once.
// Each composition ends with a finish, so that the rasteriser's work is inside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/mesa_graphics.h"
#include "bench/ratio_reporter.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/people/person.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/ui_controller.h"
#include "tests/support/engine_host.h"
#include "tests/support/screen_group.h"
#include "tools/mapbuild/mapbuild.h"

namespace {

constexpr int kMapWidth = 2048, kMapHeight = 1536, kColumns = 20, kRows = 15, kClans = 30, kTribes = 5;
wymr::MapView* g_map = nullptr;
std::vector<uint8_t> g_artwork, g_copy;

// False when it did not start, with what main returns in *exitCode.
bool StartOnMesa(std::string* folder, int* exitCode) {
    // One composition draws every zone's fill and every label's nine passes in one frame.
    *folder = zu::test::EngineHostStartInTemp("wymr_map_bench_", "[K7Q]\nMemSize = 0x8000000\nMemSize6 = 0x400000\n"
                                                                  "[GX]\nDataCacheSizeHW = 0x2000000\n"
                                                                  "VertCacheSizeHW = 65536\n");
    *exitCode = 1;
    if (folder->empty() || !bench::StartMesaGraphics(64, 64, exitCode)) return false;
    zu::ZuUIInit();
    return true;
}

void Write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

// The artwork, the world's names, the map and its clans, tribes and routes.
bool BuildWorld(const std::string& folder) {
    const std::string size = " width " + std::to_string(kMapWidth) + " height " + std::to_string(kMapHeight);
    groupbin::Bytes bytes;
    std::string error;
    if (!zu::test::BuildScreenGroup(wymr::resGroupName(), "element MapBenchNothing size 1 1\n",
                                    "texture unGameMapE format ABGR_8888" + size + " fill 0xff3c7850\n" +
                                        "texture GameMapE format ABGR_8888" + size + " fill 0xff64b478 flags 0x8304\n",
                                    "font Trebuchet17b DejaVuSans-Bold.ttf points 7\n", &bytes, &error)) {
        std::printf("group: %s\n", error.c_str());
        return false;
    }
    const std::string file = std::string(wymr::resGroupName()) + ".group";
    Write(folder + "/rom/" + file + ".bin", bytes.data(), bytes.size());
    if (!zu::ZuResManager()->LoadGroup(file.c_str(), false)) return false;

    std::ifstream world(std::string(K7Q_SOURCE_DIR) + "/data/run/WyMr/world.txt", std::ios::binary);
    std::stringstream text;
    text << world.rdbuf();
    std::filesystem::create_directories(folder + "/rom/WyMr");
    Write(folder + "/rom/WyMr/world.txt", text.str().data(), text.str().size());
    if (!wymr::LoadWorldContent("rom://WyMr/world.txt")) return false;

    mapbuild::Map m;
    const int w = kMapWidth / kColumns, h = kMapHeight / kRows;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            m.zones.push_back(mapbuild::BoxZone("zone" + std::to_string(r * kColumns + c), c * w, r * h, w, h));
            m.zones.back().labelX = c * w + w / 2;
            m.zones.back().labelY = r * h + h / 2;
            m.zones.back().neighbours.emplace();
        }
    const std::string map = mapbuild::Write(m, error);
    if (map.empty() || !wymr::loadMapBytes(reinterpret_cast<const uint8_t*>(map.data()), map.size(), "bench map"))
        return false;

    wymr::FillNamePool(false);
    new wymr::CPlayerClan(true);
    for (int i = 2; i <= kClans; ++i) new wymr::CClan(true);
    for (int z = 0; z < kColumns * kRows; ++z) wymr::ClanByIndex(z % kClans + 1)->AddZone(int16_t(z));
    wymr::CClan* player = wymr::ClanByIndex(1);
    for (int c = 2; c <= kClans; ++c) {
        player->Relation(c).contact = 1;
        player->Relation(c).tradeRoute = c % 3 == 0;
    }
    for (int t = 0; t < kTribes; ++t) {
        auto* tribe = new wymr::CTribe("Tribe " + std::to_string(t));
        for (int c = 2 + t * 5; c < 2 + t * 5 + 4; ++c) {
            tribe->AddClan(int16_t(c));
            wymr::ClanByIndex(c)->tribe = tribe->id;
        }
    }
    for (int r = 0; r < wymr::kExplorationRows; r += 2)
        for (int c = 0; c < wymr::kExplorationColumns; c += 2) wymr::SetExplorationCell(r, c, true);
    return true;
}

void ComposeOnce() {
    g_map->setNeedsDisplay();
    wymr::CRenderToTexture::instance().Render();
    zu::ZuGLFinish();
    // The frame loop starts each frame's buffers afresh.
    zu::ZuGxResetFrame();
}

void ComposeMap(benchmark::State& state) {
    for (auto _ : state) ComposeOnce();
}
void CopyArtwork(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(g_copy.data(), g_artwork.data(), g_artwork.size());
        benchmark::DoNotOptimize(g_copy.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(ComposeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyArtwork)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::string folder;
    int exitCode = 0;
    if (!StartOnMesa(&folder, &exitCode)) return exitCode;
    if (!BuildWorld(folder)) {
        std::printf("the map's world could not be built\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    g_map = new wymr::MapView();
    view->AddElement(g_map);
    g_map->showRoutes = g_map->showTribes = g_map->showClans = true;
    wymr::markMapDirty(1);
    ComposeOnce();  // the first builds the fog overlay and the programs
    g_artwork.assign(size_t(kMapWidth) * kMapHeight * 4, 0x5a);
    g_copy.assign(g_artwork.size(), 0);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ComposeMap", "CopyArtwork");
    view->DestroyElements();
    wymr::MapView::releaseOverlay();
    delete view;
    delete controller;
    zu::ZuUITerminate();
    zu::ZuGxTerminate();
    return 0;
}
