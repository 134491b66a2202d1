// A Mythwalk page drawn by the game's frame on Mesa under a private Xvfb: the sample data's
// group, a scene of six responses from the scene assembler and four changed resources, on a
// clock of fixed frame steps, read back against its golden picture within a tolerance.
// K7Q_WRITE_GOLDEN=1 writes the golden.
#include "tests/game/shell/x11/game_frame_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/style/style_manager.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/story/mythwalk_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/widgets/delta_label.h"
#include "tests/game/screens/x11/sample_game_data.h"
#include "tests/game/screens/template_classes.h"
#include "tools/sceneasm/sceneasm.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

using namespace wymr;

constexpr int kPageWidth = 512, kPageHeight = 384;

const char* const kPage = R"(
.scene 1500
    text "The walk leads to a ford. Six paths leave the far bank, and the river speaks of each."
    response 1 @done "Follow the river upstream"
    response 2 @done "Take the path of standing stones"
    response 3 @done "Climb to the burial mound"
    response 4 @done "Wait for the ferryman"
    response 5 @done "Offer a cow to the river"
    response 6 @done "Turn back home"
    end
done: end
)";

class StoryPageX11 : public GameFrameX11Test {
protected:
    void TearDown() override {
        delete screen_;
        CloseSceneFile();
        ResetClans();
        ResetPersonPools();
        ResetNamePools();
        RemoveTemplateClasses();
        downloadedDataRoot.clear();
        GameFrameX11Test::TearDown();
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    MythwalkController* screen_ = nullptr;
    fs::path folder_;
};

TEST_F(StoryPageX11, AMythwalkPageWithSixResponsesAndFourChangesMatchesItsGolden) {
    SKIP_WITH_MESA_UNDER_ASAN();
    FrameClockPatch clock;
    Start("MemSize6 = 0x800000\nWinWidth = " + std::to_string(kPageWidth) + "\nWinHeight = " + std::to_string(kPageHeight) + "\n",
          "DataCacheSize = 0x40000\nVertCacheSize = 8192\n");
    if (IsSkipped() || HasFatalFailure()) return;
    if (!fs::exists(SampleDataFolder() / "WyMR.group.bin")) GTEST_SKIP() << "no game groups in this build (DejaVu missing)";
    // A 4:3 window is a large screen's: the game loads its group.
    ASSERT_NO_FATAL_FAILURE(LoadSampleGameData("WyMR1024.group"));

    folder_ = fs::temp_directory_path() / ("wymr_story_x11_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    sceneasm::SceneImage image;
    std::string error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(sceneasm::Assemble(kPage, image, error)) << error;
    ASSERT_TRUE(sceneasm::WriteSceneFile(image, bytes, error)) << error;
    std::ofstream(folder_ / "scenes.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(LoadSceneFile(("raw://" + (folder_ / "scenes.dat").string()).c_str()));

    ScriptResetAllVars();
    ResetClans();
    ResetPersonPools();
    ResetNamePools();
    FillNamePool(false);
    CPlayerClan* clan = new CPlayerClan(true);
    clan->cows = 420, clan->food = 300, clan->goods = 150, clan->magic = 12;

    TheFrameLoop().lastFrameTime = g_frameClock = 1000;
    {
        CZuUIElementBucketScope bucket;
        screen_ = new MythwalkController(1500);
    }
    // Four changes since the walk began.
    clan->cows += 12, clan->goods -= 5, clan->food += 30, clan->magic -= 1;
    screen_->SetTransform(ScreenMetrics::instance().rootTransform());
    view_->AddElement(screen_);
    view_->Reactivate();
    screen_->viewDidLoad();
    ASSERT_EQ(screen_->responseButtons.size(), 6u);
    size_t labels = 0;
    for (CZuUIElement* c : screen_->Children()) labels += dynamic_cast<CDeltaLabel*>(c) != nullptr;
    EXPECT_EQ(labels, 4u);
    // A second of frames: the labels have faded in and begun to move.
    for (int i = 0; i < 20; ++i) {
        g_frameClock += 50;
        RunFrame();
    }
    ExpectGoldenPicture(fs::path(K7Q_TEST_SOURCE_DIR) / "tests/game/screens/x11/story_page.ppm", Capture(kPageWidth, kPageHeight),
                        kPageWidth, kPageHeight);
}

}  // namespace
}  // namespace zu::test
