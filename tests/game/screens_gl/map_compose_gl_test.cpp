// The map picture composed on Mesa's llvmpipe through a surfaceless EGL context: three clans'
// zones with a trade route, their tribe's half-transparent area and outline, the clan, tribe and
// place labels over the explored fog, read back from the view's render surface and compared with
// a golden picture (written first with K7Q_WRITE_GOLDEN=1). Its own process: the graphics library runs on GL ES 2
// here, and the engine is bound to the launcher's table outside the other tests' fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/mesa_context.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/exploration_grid.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/subsystems/subsystems.h"
#include "tests/game/screens/map/map_screen_fixture.h"
#include "tests/game/shell/x11/golden_picture.h"
#include "tests/support/engine_host.h"
#include "tests/support/gl_recorder.h"

namespace zu::test {
namespace {

constexpr int kWidth = kArtWidth, kHeight = kArtHeight;

int32_t GlesTwo(int32_t property) { return property == 0 ? 0x200 : 0; }
void Idle() {}

// The engine over a temporary folder and the graphics library on Mesa's GL ES 2; "" when
// Mesa gives no surfaceless context here (the case is skipped).
std::string StartOnMesa() {
    const std::string folder = EngineHostStartInTemp("wymr_map_gl_", "[K7Q]\nMemSize = 0x4000000\nMemSize6 = 0x400000\n"
                                                                      "[GX]\nDataCacheSizeHW = 0x100000\n"
                                                                      "VertCacheSizeHW = 8192\n");
    if (folder.empty()) return "";
    k7q::DeviceWiringInstall();
    if (k7q::SubsystemsStart(k7q::kSubsystemThreadCore | k7q::kSubsystemTimer | k7q::kSubsystemCallbacks) != 0)
        return "";
    if (!bench::StartMesaContext("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, kWidth, kHeight, &GlesTwo)) return "";
    GlRecorder& rec = GlRecorder::Get();
    rec.Install();
    rec.AnswerVersion(0x200);
    rec.AnswerSurface(kWidth, kHeight);
    static const ZuGxHook kIdle[kZuGxCandidateCount] = {&Idle, &Idle, &Idle, &Idle, &Idle, &Idle};
    ZuGxProvideComponent(kZuGxSwRaster, kIdle);
    for (int32_t k : {kZuGxSwTransform, kZuGxHwTransform, kZuGxSwLighting, kZuGxHwLighting})
        ZuGxProvideComponent(ZuGxComponent(k), ZuGxGeometryComponent(k));
    ZuGxInit();
    rec.Uninstall();
    if (!(g_zuGx->modeFlags & kZuGxModeHwRaster)) return "";
    ZuUIInit();
    return folder;
}

TEST(MapComposeGl, ThreeZonesWithRouteTribeAndLabelsMatchTheGolden) {
    const std::string folder = StartOnMesa();
    if (folder.empty()) GTEST_SKIP() << "no surfaceless Mesa GL ES 2 context";
    auto* controller = new CZuUIController();
    auto* view = new CZuUIView();
    const groupbin::Bytes bytes = ScreenGroupBytes("element MapKitNothing size 1 1\n", MapTextures(), MapFonts());
    const std::string file = std::string(wymr::resGroupName()) + ".group";
    {
        std::ofstream out(std::filesystem::path(folder) / "rom" / (file + ".bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CZuResGroup* group = ZuResManager()->LoadGroup(file.c_str(), false);
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();

    ScreenGame game;
    game.Start(folder);
    BuildThreeClanWorld(game);
    wymr::CTribe* tribe = new wymr::CTribe("Hill");
    tribe->AddClan(2);
    tribe->AddClan(3);
    wymr::ClanByIndex(2)->tribe = wymr::ClanByIndex(3)->tribe = tribe->id;
    wymr::SetExplorationCell(0, 0, true);
    wymr::SetExplorationCell(1, 1, true);
    wymr::markMapDirty(1);

    auto* map = new wymr::MapView();
    view->AddElement(map);
    map->showRoutes = true;
    map->showTribes = true;
    map->setNeedsDisplay();
    while (wymr::CRenderToTexture::instance().hasPending()) wymr::CRenderToTexture::instance().Render();
    ASSERT_NE(map->surface(), nullptr) << "a render surface on GL ES 2";
    // The composed picture as the surface holds it, top row first.
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, map->surface()->framebuffer);
    ZuGLReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * kWidth + size_t(x)) * 3 + size_t(c)] =
                    rgba[(size_t(y) * kWidth + size_t(x)) * 4 + size_t(c)];
    ExpectGoldenPicture(std::filesystem::path(K7Q_TEST_SOURCE_DIR) / "tests/game/screens_gl/three_zone_map.ppm", rgb,
                        kWidth, kHeight);

    view->DestroyElements();
    wymr::MapView::releaseOverlay();
    wymr::ClearTribes();
    game.Stop();
    ZuResManager()->DestroyGroup(group);
    delete view;
    delete controller;
}

}  // namespace
}  // namespace zu::test
