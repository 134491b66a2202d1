// The main menu over the sample data: the background's scaling, what Play queues per mode
// and tutorial state, Info, the first-start hint and the handlers that go at the first press.
#include <gtest/gtest.h>

#include "game/scene/vars/script_vars.h"
#include "game/screens/menu/menu_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "tests/game/screens/title_screen_fixture.h"

namespace zu::test {
namespace {

// Checks the menu from the arithmetic of its background up to the presses of its buttons. The
// screen tests open the menu through the root, fire handlers by owner and name, and look at the
// calls queued on RootController without letting them run. What a press does depends on the
// opening mode and on two settings in CIniFile, "tutorialComplete" and "showedInfoScreen". These
// outlive a menu, so the case tables set them before opening one, and queued calls are dropped
// before the menu that made them is deleted.
TEST(MenuBackground, CoversTheWidthOnlyOnWideScreensWithTheNon32Flag) {
    struct Case {
        bool nonStandard;
        float screenWidth, screenHeight;
        int width, height, x, y;
    } cases[] = {
        // Design height 320 over a 1024 x 512 picture: 640 x 320, centred on the design height.
        {false, 1136, 640, 640, 320, -26, 0},
        {true, 960, 640, 640, 320, -26, 0},
        // 1136 / 640 > 1.7 with the flag: the width covers 2 x offset + design width.
        {true, 1136, 640, 580, 290, -26, 15},
    };
    // The flag and the screen shape are both needed: 1136 / 640 without the flag and 960 / 640 =
    // 1.5 with it keep the full height. In the last row the width is 2 x 50 + 480 = 580, the 2 to
    // 1 picture is then 290 high, and (320 - 290) / 2 = 15 centres it.
    for (const Case& c : cases) {
        const MenuBackgroundRect r =
            menuBackgroundRect(1024, 512, 50, 2, 480, 320, c.nonStandard, c.screenWidth, c.screenHeight);
        EXPECT_EQ(r.width, c.width) << c.nonStandard << " " << c.screenWidth;
        EXPECT_EQ(r.height, c.height) << c.nonStandard << " " << c.screenWidth;
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
    }
}

using MenuScreen = TitleScreenTest;

TEST_F(MenuScreen, BuildsFromItsTemplateWithTheLargePictures) {
    auto* menu = dynamic_cast<MenuController*>(Open(kScreenMenu, kMenuNewGame));
    ASSERT_NE(menu, nullptr);
    auto* background = dynamic_cast<CZuUIImage*>(menu->root->FindChild("Background", true));
    ASSERT_NE(background, nullptr);
    // 256 x 128 scaled to the design height 800 of the 1280 x 800 screen.
    EXPECT_EQ(background->GetSizeMin().y, 800);
    // The width follows from the picture's shape, 256 x 800 / 128 = 1600, so it runs past the 1280
    // wide screen.
    EXPECT_EQ(background->GetSizeMin().x, 1600);
    EXPECT_EQ(menu->root->FindChild("Button_play", true)->GetPos().y, int32_t(800 * 0.63f));
    EXPECT_EQ(menu->textures().size(), 3u) << "background, logo and the buttons' face";
    deleteScreen(root, menu);
}

TEST_F(MenuScreen, PlayQueuesByModeAndStartsTheTutorialWhileItIsIncomplete) {
    // A step of 5 is the value set before each press, so it means Play left the tutorial alone,
    // and 0 means Play started it over. That happens only for a new game with the tutorial
    // incomplete. Mode 7 queues nothing, but its press still takes the handlers.
    struct Case {
        int mode;
        bool tutorialComplete;
        int intro, yearEnd, mainScreen;
        bool tutorialVar;
        int step;
    } cases[] = {
        {kMenuNewGame, false, 1, 0, 0, true, 0},
        {kMenuNewGame, true, 1, 0, 0, false, 5},
        {kMenuYearEnd, false, 0, 1, 0, false, 5},
        {kMenuMainScreen, false, 0, 0, 1, false, 5},
        {7, false, 0, 0, 0, false, 5},
    };
    // No hint: Play's part only.
    CIniFile::instance().setBool("showedInfoScreen", true);
    for (const Case& c : cases) {
        // The variable and the step are global and the first case changes both, so each round puts
        // them back before the menu opens.
        ScriptVarSetBool(wymr::kVarTutorial, false);
        Tutorial::instance().setStep(5);
        CIniFile::instance().setBool("tutorialComplete", c.tutorialComplete);
        auto* menu = dynamic_cast<MenuController*>(Open(kScreenMenu, c.mode, c.mode == kMenuMainScreen ? kScreenMagic : 0));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->screen, c.mode == kMenuMainScreen ? kScreenMagic : 0);
        ASSERT_TRUE(Fire("MenuController", "OnClickButton_Play")) << c.mode;
        EXPECT_EQ(Queued(&RootController::showIntro), c.intro) << c.mode;
        EXPECT_EQ(Queued(&RootController::yearEnd), c.yearEnd) << c.mode;
        EXPECT_EQ(Queued(&RootController::showMainScreen), c.mainScreen) << c.mode;
        // The arguments are looked at only in the cases where the call was queued.
        if (c.mainScreen) {
            EXPECT_EQ(QueuedArguments(&RootController::showMainScreen), std::make_tuple(kScreenMagic, 0));
        }
        if (c.intro) {
            EXPECT_EQ(QueuedArguments(&RootController::showIntro), std::make_tuple(0));
        }
        EXPECT_EQ(ScriptVarGetInt(wymr::kVarTutorial) != 0, c.tutorialVar) << c.mode;
        EXPECT_EQ(Tutorial::instance().step(), c.step) << c.mode;
        // The first press took the handlers: a second does nothing.
        EXPECT_FALSE(Fire("MenuController", "OnClickButton_Play"));
        // One press takes both handlers, so Info cannot follow Play in the same menu either.
        EXPECT_FALSE(Fire("MenuController", "OnClickButton_Info"));
        // Calls left in the queue would be counted in the next case, where Queued must give
        // exactly 0 or 1.
        DropQueued();
        deleteScreen(root, menu);
    }
}

TEST_F(MenuScreen, InfoOpensTheManualsInfoPageAndEndsTheHint) {
    auto* menu = dynamic_cast<MenuController*>(Open(kScreenMenu, kMenuNewGame));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Fire("MenuController", "OnClickButton_Info"));
    EXPECT_EQ(Queued(&RootController::showMythReader), 1);
    EXPECT_EQ(QueuedArguments(&RootController::showMythReader), std::make_tuple(60));
    // The press itself stores the setting, and the menu opened further down reads it from there.
    EXPECT_TRUE(CIniFile::instance().getBool("showedInfoScreen"));
    // Info takes Play's handler along, as Play takes Info's.
    EXPECT_FALSE(Fire("MenuController", "OnClickButton_Play"));
    DropQueued();
    deleteScreen(root, menu);
    auto* next = dynamic_cast<MenuController*>(Open(kScreenMenu, kMenuNewGame));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->hint, nullptr) << "no hint once Info was used";
    deleteScreen(root, next);
}

TEST_F(MenuScreen, TheFirstStartHintFadesInOverHalfASecond) {
    // The hint needs all three conditions: a new game, an incomplete tutorial and an info screen
    // not yet seen. Each of the last three rows breaks just one of them.
    struct Case {
        int mode;
        bool tutorialComplete, showedInfo, hint;
    } cases[] = {
        {kMenuNewGame, false, false, true},
        {kMenuNewGame, true, false, false},
        {kMenuNewGame, false, true, false},
        {kMenuYearEnd, false, false, false},
    };
    for (const Case& c : cases) {
        CIniFile::instance().setBool("tutorialComplete", c.tutorialComplete);
        CIniFile::instance().setBool("showedInfoScreen", c.showedInfo);
        auto* menu = dynamic_cast<MenuController*>(Open(kScreenMenu, c.mode));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->hint != nullptr, c.hint) << c.mode << c.tutorialComplete << c.showedInfo;
        if (menu->hint) {
            EXPECT_EQ(menu->hint->GetColour().a, 0);
            // 20 units a millisecond: 250 ms is half way, 500 ms the whole fade.
            for (int i = 0; i < 25; ++i) menu->OnUpdate(200);
            // 25 updates of 200 units are 5000 of 10000. One update moves the alpha by about 5, so
            // the tolerance of 6 allows for being one update off.
            EXPECT_NEAR(menu->hint->GetColour().a, 127, 6);
            // One update more than the second half needs, 10200 units in all, so the fade has
            // ended even if one update did not count.
            for (int i = 0; i < 26; ++i) menu->OnUpdate(200);
            EXPECT_EQ(menu->hint->GetColour().a, 255);
        }
        deleteScreen(root, menu);
    }
}

}  // namespace
}  // namespace zu::test
