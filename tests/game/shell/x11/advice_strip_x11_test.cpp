// The large layouts' advisor strip drawn on Mesa under a private Xvfb from the sample data's
// pictures: seven faces of a ring with an away person (faded) and an empty seat, the chief's
// torc and the deity runes, read back against the golden. K7Q_WRITE_GOLDEN=1 writes it.
#include "tests/engine/gx/core/gx_x11_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/world/zone_model.h"
#include "game/shell/widgets/advice_view.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "tests/game/shell/advisor_ring.h"
#include "tests/game/shell/x11/golden_picture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStripWidth = 640, kStripHeight = 103;

class AdviceStripX11 : public GlLayerX11 {
protected:
    void TearDown() override {
        if (view_) view_->DestroyElements();
        delete controller_;
        delete view_;
        wymr::ResetClans();
        wymr::downloadedDataRoot.clear();
        while (ZuUIInitCount() > 0) ZuUITerminate();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        k7q::DeviceCore().applicationRunning = false;
        GlLayerX11::TearDown();
    }

    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
};

TEST_F(AdviceStripX11, TheStripMatchesItsGolden) {
    SKIP_WITH_MESA_UNDER_ASAN();
    // Seven faces of four pictures each take more of a frame than the default buffers hold.
    StartLayer("SysGlesVersion = 2\nWinWidth = 640\nWinHeight = 160\nMemSize6 = 0x400000\n[GX]\nDataCacheSizeHW = 262144\n");
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
    ASSERT_TRUE(fs::exists(data / "WyMr" / "textures" / "Faces" / "noble2m.png")) << data;
    ProvideGeometryComponents();
    ZuGxInit();
    ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
    // The pictures are read from the built data folder through the launcher's file device.
    ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemFile), 0);
    k7q::DeviceCore().applicationRunning = true;
    wymr::downloadedDataRoot = "raw://" + (data / "WyMr").string();
    ZuUIInit();
    controller_ = new CZuUIController();
    view_ = new CZuUIView();
    MakeAdvisorRing({"noble2", "war2", "magic1", "heal2", "farm1", "trader3"}, {44, 29, 38, 60, 24, 15});

    wymr::AdviceView* strip;
    {
        CZuUIElementBucketScope bucket;
        strip = new wymr::AdviceView();
    }
    view_->AddElement(strip);
    strip->SetPos({0, 0}, true);
    view_->Reactivate();
    view_->Update(0);
    // Loading the pictures took frame memory: the frame in which the strip was made ends.
    ZuGxFlush();
    ZuGxResetFrame();
    ZuGxSetColClear(0, 0, 0, 255);
    ZuGxClear(kZuGxClearAll);
    view_->Render();
    ZuGxFlush();
    std::vector<Rgba> rows(size_t(kStripWidth) * kStripHeight);
    // GL reads from the bottom: the window's top rows are its last.
    ZuGLReadPixels(0, 160 - kStripHeight, kStripWidth, kStripHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> rgb(size_t(kStripWidth) * kStripHeight * 3);
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kStripWidth; ++x) {
            const Rgba c = rows[size_t(kStripHeight - 1 - y) * kStripWidth + x];
            uint8_t* o = &rgb[(size_t(y) * kStripWidth + x) * 3];
            o[0] = c.r, o[1] = c.g, o[2] = c.b;
        }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ExpectGoldenPicture("advice_strip.ppm", rgb, kStripWidth, kStripHeight);
    // The away face is faded: its centre is darker than the neighbour's at home.
    auto at = [&](int x, int y) { return rgb[(size_t(y) * kStripWidth + x) * 3]; };
    const int away = strip->buttons[kAwayPosition - 1]->GetPos().x + 40, home = strip->buttons[3]->GetPos().x + 40;
    EXPECT_LT(at(away, 35), at(home, 35));
    view_->DestroyElements();
    ZuGxResetFrame();
}

}  // namespace
}  // namespace zu::test
