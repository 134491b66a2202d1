// The management screens over the sample data folder: its game group (templates, textures,
// fonts), its world, counsel and scene files; a new game's state from the game object, the
// root controller in the view, and the frames of the deferred-call queue.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/screens.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/advice_view.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/ui_button.h"
#include "sdk/content/serverad/server_ad.h"
#include "tests/engine/ui/view/view_fixture.h"
#include "tests/game/shell/root_fixture.h"
#include "tests/game/screens/template_classes.h"
#include "tests/support/drop_deferred.h"
#include "tests/support/process_screen.h"

namespace zu::test {

using namespace wymr;

// A main screen of any kind over the clan screen's template (kind 0 as the map screen's
// dialog form leaves it).
template <int Kind>
class KindScreen : public ManagementController {
public:
    KindScreen() : ManagementController(false) {
        contentElement = cloneTemplate("ClanController");
        AddChild(contentElement);
        buildSharedParts(true);
        screenKind = Kind;
        ManagementController::viewDidLoad();
    }
};

class ScreenTest : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
        SetProcessScreenSize();
        namespace fs = std::filesystem;
        const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
        if (!fs::exists(data / "WyMR.group.bin")) GTEST_SKIP() << "no game groups in this build (DejaVu missing)";
        fs::copy_file(data / "WyMR.group.bin", base_ / "rom" / "WyMR.group.bin", fs::copy_options::overwrite_existing);
        fs::copy(data / "WyMr", base_ / "rom" / "WyMr", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(base_ / "ram" / "Save");
        RegisterTemplateClasses();
        group_ = ZuResManager()->LoadGroup("WyMR.group", false);
        ASSERT_NE(group_, nullptr) << ZuResLastLoadError();
        LoadWorldContent();
        LoadCounselTexts();
        // The scripts' view of the clans, as the game's start installs it: without it an omen
        // or a scene would change nothing, and with it left by an earlier case, everything.
        InstallSceneFlow();
        MusicReset();
        CIniFile::instance();
        registerGameScreens();
        {
            CZuUIElementBucketScope bucket;
            root = new RootController(false);
        }
        view_->GetRoot()->AddChild(root);
        game = &Game::instance();
        SetNewGameSeed(kTestWorldSeed);
        ResetGameState();
        ClearPendingScenes();
        ScriptGameDate = 14630;
        game->eventKind = -1;
        game->timeAdvanced = game->seasonEnded = game->overdueEvent = false;
        clan = ThePlayerClan();
        ASSERT_NE(clan, nullptr);
    }
    void TearDown() override {
        // The tutorial's step waits 0.2 s on the real clock: it must not reach the next test.
        CDeferredCalls::instance().cancelTarget(&Tutorial::instance());
        Tutorial::release();
        // What the screens queued runs while they still exist; what waits longer goes with them,
        // never to run on the next test's screens.
        Frames(32);
        delete shown_;
        shown_ = nullptr;
        if (root) {
            view_->GetRoot()->RemoveChild(root);
            delete root;
        }
        Frames(32);
        DropDeferredCalls();
        // The menu asks for its adverts; the SDK's stop, which would let them go, never runs here.
        com::brightkeel::sdk::ServerAd::releaseAll();
        deleteAdviceView();
        for (int kind : {1, 5}) screenRow(kind) = {};
        ClearPendingScenes();
        RingSliderController::setPrototype(nullptr);
        MusicReset();
        RemoveTemplateClasses();
        ReleaseScreenBands();
        SetNewGameSeed(std::nullopt);
        SetClanLink(nullptr);
        UIView::TearDown();
    }
    // The deferred calls of n frames.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) CDeferredCalls::instance().update();
    }
    // Root frames until the fade has ended.
    void FramesUntilStill() {
        for (int frames = 0; frames < 1000; ++frames) {
            root->OnUpdate(20 * 16);
            root->RenderContents(nullptr);
            Frames(1);
            if (!root->fading() && frames > 2) break;
        }
    }
    static std::string Caption(CZuUIElement* e) {
        const char* c = e ? CZuUILabel::GetCaption(e) : nullptr;
        return c ? c : "";
    }
    // A new screen in the view in place of the one shown before (the fixture deletes it).
    template <typename T>
    T* Show() {
        delete shown_;
        T* made;
        {
            CZuUIElementBucketScope bucket;
            made = new T();
        }
        view_->GetRoot()->AddChild(made);
        shown_ = made;
        return made;
    }
    // Show, then the screen's load as the root gives it to a screen it shows.
    template <typename T>
    T* ShowLoaded() {
        T* made = Show<T>();
        made->viewDidLoad();
        made->viewLoaded = true;
        return made;
    }
    // Takes the shown screen away (deleted), as its test wants it gone.
    void DropShown() {
        delete shown_;
        shown_ = nullptr;
    }
    CZuResGroup* group_ = nullptr;
    ManagementController* shown_ = nullptr;
    RootController* root = nullptr;
    Game* game = nullptr;
    CPlayerClan* clan = nullptr;
};

}  // namespace zu::test
