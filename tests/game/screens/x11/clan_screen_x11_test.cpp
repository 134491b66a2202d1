// The clan screen drawn by the game's frame on Mesa under a private Xvfb, from the sample
// data's group (templates, textures, fonts) and a clan of fixed numbers, read back against its
// golden picture within a tolerance. K7Q_WRITE_GOLDEN=1 writes the golden.
#include "tests/game/shell/x11/game_frame_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/style/style_manager.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/screens/clan/clan_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/ui_frame.h"
#include "game/shell/widgets/advice_view.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/host_thread.h"
#include "tests/game/screens/x11/sample_game_data.h"
#include "tests/game/screens/template_classes.h"
#include "tests/launcher/graphics/support/x_watch.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

using namespace wymr;

constexpr int kWidth = 512, kHeight = 384;

class ClanScreenX11 : public GameFrameX11Test {
protected:
    void TearDown() override {
        delete screen_;
        deleteAdviceView();
        ResetClans();
        ResetPersonPools();
        ResetNamePools();
        RemoveTemplateClasses();
        downloadedDataRoot.clear();
        GameFrameX11Test::TearDown();
    }

    ClanController* screen_ = nullptr;
};

TEST_F(ClanScreenX11, TheClanScreenMatchesItsGolden) {
    SKIP_WITH_MESA_UNDER_ASAN();
    // A management frame holds a few hundred draws.
    Start("MemSize6 = 0x800000\nWinWidth = " + std::to_string(kWidth) + "\nWinHeight = " + std::to_string(kHeight) + "\n",
          "DataCacheSize = 0x40000\nVertCacheSize = 8192\n");
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path data = SampleDataFolder();
    if (!fs::exists(data / "WyMR.group.bin")) GTEST_SKIP() << "no game groups in this build (DejaVu missing)";
    // The season and advisor pictures are read from the built data folder.
    ASSERT_NO_FATAL_FAILURE(LoadSampleGameData());
    LoadCounselTexts(("raw://" + (data / "WyMr/counsel.txt").string()).c_str());

    // A clan of fixed numbers.
    ResetClans();
    ResetPersonPools();
    ResetNamePools();
    FillNamePool(false);
    CPlayerClan* clan = new CPlayerClan(true);
    ScriptGameDate = 11 * 1300 + 4;
    clan->name = "Orlmarth";
    clan->cows = 420, clan->food = 300, clan->goods = 150, clan->magic = 12, clan->horses = 8;
    clan->farmers = {320, 0, 4, 2};
    clan->weaponthanes = {24, 0, 0, 1};
    clan->crafters = {30, 0, 0, 0};
    clan->hunters = {12, 0, 1, 0};
    clan->thralls = {0, 0, 0, 0};
    clan->nobles = {8, 0, 0, 0};
    clan->mood = 30, clan->farmersMood = 20, clan->weaponthanesMood = -12;

    {
        CZuUIElementBucketScope bucket;
        screen_ = new ClanController();
    }
    // The design area drawn into the window as the game does.
    screen_->SetTransform(ScreenMetrics::instance().rootTransform());
    view_->AddElement(screen_);
    view_->Reactivate();
    for (int i = 0; i < 3; ++i) RunFrame();
    const char* farmers = CZuUILabel::GetCaption(screen_->contentChild("CCFarmersLabel"));
    EXPECT_STREQ(farmers ? farmers : "", "320");
    ExpectGoldenPicture(fs::path(K7Q_TEST_SOURCE_DIR) / "tests/game/screens/x11/clan_screen.ppm",
                        Capture(kWidth, kHeight), kWidth, kHeight);
}

}  // namespace
}  // namespace zu::test
