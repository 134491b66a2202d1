// Story and reader screens over the headless UI: the built sample data's game group (its
// element templates, textures and fonts), a scene file from the scene assembler, a small clan world from the sample world content, the root
// controller over stub screens, and the fake platform's recording web view, OS execution and
// text prompt.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/value/clan_link.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/ui_frame.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/ui_button.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/game/shell/root_fixture.h"
#include "tests/game/screens/template_classes.h"
#include "tests/support/process_screen.h"
#include "tests/game/scene/game_file_fixture.h"

namespace screens_test {

using namespace wymr;
using qmt::test::FakePlatform;

inline std::string SourceText(const std::string& path) {
    std::ifstream in(std::string(K7Q_TEST_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only the fake platform's extension look-up and device numbers: the graphics answers stay.
struct ExtensionsOnly {
    qmt::test::ApiPatch& patch;
    template <class F>
    ExtensionsOnly& Set(const char* name, F* function) {
        if (std::strcmp(name, "k7qExtGetHash") == 0 || std::strcmp(name, "k7qDeviceGetInt") == 0) patch.Set(name, function);
        return *this;
    }
};

inline constexpr int kStubbedKinds[] = {104, 105, 106, 7};

class ScreenTest : public zu::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        StartSoftware();
        zu::test::SetProcessScreenSize();
        Frames(32);
        zu::test::RegisterTemplateClasses();
        controller_ = new zu::CZuUIController();
        view_ = new zu::CZuUIView();
        namespace fs = std::filesystem;
        const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
        if (!fs::exists(data / "WyMR.group.bin")) GTEST_SKIP() << "no game groups in this build (DejaVu missing)";
        fs::copy_file(data / "WyMR.group.bin", base_ / "rom" / "WyMR.group.bin", fs::copy_options::overwrite_existing);
        ASSERT_NE(zu::ZuResManager()->LoadGroup("WyMR.group", false), nullptr) << zu::ZuResLastLoadError();
        view_->Reactivate();
        // The sliders copy this test's template, not one of a group gone with an earlier test.
        sliderPrototype_ = zu::ZuUICloneElementResource("RingSlider", nullptr);
        RingSliderController::setPrototype(sliderPrototype_);
        FakePlatform::reset();
        ExtensionsOnly only{patch_};
        FakePlatform::install(only);
        zu::ExtStubsReset();
        zu::test::g_stubs = {};
        for (int kind : kStubbedKinds) screenRow(kind) = {kind == 104   ? &zu::test::MakeStub<104>
                                                          : kind == 105 ? &zu::test::MakeStub<105>
                                                          : kind == 106 ? &zu::test::MakeStub<106>
                                                                        : &zu::test::MakeStub<7>,
                                                          false};
        MusicReset();
        CIniFile::instance();
        root_ = new RootController(false);
        rootController = root_;
        MakeWorld();
    }
    void TearDown() override {
        view_->DestroyElements();
        RingSliderController::setPrototype(nullptr);
        delete sliderPrototype_;
        Frames(32);
        delete root_;
        rootController = nullptr;
        Frames(32);
        for (int kind : kStubbedKinds) screenRow(kind) = {};
        ClearPendingScenes();
        ResetClans();
        ResetPersonPools();
        ResetNamePools();
        SetWorldContent(WorldContent());
        CloseSceneFile();
        MusicReset();
        delete view_;
        delete controller_;
        zu::test::RemoveTemplateClasses();
        zu::test::ReleaseScreenBands();
        SetClanLink(nullptr);
        UITest::TearDown();
    }
    void MakeWorld() {
        const std::string world = SourceText("data/run/WyMr/world.txt");
        Put(base_ / "rom" / "WyMr" / "world.txt", world);
        ASSERT_TRUE(LoadWorldContent("rom://WyMr/world.txt")) << WorldContentError();
        ScriptResetAllVars();
        ScriptGameDate = 14629;
        ResetClans();
        ResetPersonPools();
        ResetNamePools();
        ClearPendingScenes();
        InstallSceneFlow();
        FillNamePool(false);
        new CPlayerClan(true);
        for (int i = 2; i <= 5; ++i) new CClan(true);
    }
    // The scenes of source as the game's scene file.
    void LoadScenes(const std::string& source) {
        const std::vector<uint8_t> bytes = scene_test::SceneFileBytes(source);
        Put(base_ / "rom" / "WyMr" / "scenes.dat", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
    }
    // Each frame lasts at least 2 ms: the deferred calls count real time, and a call put off
    // by 10 ms is due within five frames however fast the frames run.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CDeferredCalls::instance().update();
        }
    }
    static void Click(zu::CZuUIElement* element) {
        auto* b = dynamic_cast<zu::CZuUIButton*>(element);
        ASSERT_NE(b, nullptr);
        b->SetPressed(true);
        b->SetPressed(false);
    }
    static std::string Caption(zu::CZuUIElement* e) {
        const char* c = e ? zu::CZuUILabel::GetCaption(e) : nullptr;
        return c ? c : "";
    }
    // The descendants of root of class T, in tree order.
    template <typename T>
    static std::vector<T*> All(zu::CZuUIElement* root) {
        std::vector<T*> out;
        if (!root) return out;
        for (zu::CZuUIElement* c : root->Children()) {
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
            for (T* t : All<T>(c)) out.push_back(t);
        }
        return out;
    }
    // The first descendant whose caption is text.
    static zu::CZuUIElement* WithCaption(zu::CZuUIElement* root, const std::string& text) {
        for (zu::CZuUIElement* e : All<zu::CZuUIElement>(root))
            if (dynamic_cast<zu::CZuUILabel*>(e) || dynamic_cast<zu::CZuUIButton*>(e))
                if (Caption(e) == text) return e;
        return nullptr;
    }

    qmt::test::ApiPatch patch_;
    zu::CZuUIController* controller_ = nullptr;
    zu::CZuUIView* view_ = nullptr;
    RootController* root_ = nullptr;
    zu::CZuUIElement* sliderPrototype_ = nullptr;
};

}  // namespace screens_test
