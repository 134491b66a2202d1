// The options screen over the sample data: opening it changes no setting, the game info line,
// the sound switches act only on the player's tap, and both restarts and Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/scene/vars/script_vars.h"
#include "game/screens/options/controls_controller.h"
#include "game/screens/options/scene_picker.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/abandon_fixture.h"
#include "tests/game/screens/title_screen_fixture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

using OptionsScreen = AbandonTest;

// Each switch gets a known stored value before the screen is built, with adventureMusic the odd
// one out, so a box that showed another switch's value there would be caught.
TEST_F(OptionsScreen, OpeningSetsTheBoxesAndChangesNoSetting) {
    CIniFile& s = CIniFile::instance();
    s.setBool("seasonMusic", true);
    s.setBool("adventureMusic", false);
    s.setBool("soundEffects", true);
    ScriptVarSetInt(wymr::kVarGameLength, 2);
    ScriptVarSetInt(wymr::kVarDifficulty, 2);
    auto* c = OpenAs<ControlsController>(kScreenControls, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->seasonMusicBox->GetChecked());
    EXPECT_FALSE(c->adventureMusicBox->GetChecked());
    EXPECT_TRUE(c->soundBox->GetChecked());
    // The settings are read again after the boxes have been set. A toggle handler that took the
    // initial SetChecked for a player's choice could write to the settings while the screen opens.
    EXPECT_TRUE(s.getBool("seasonMusic"));
    EXPECT_FALSE(s.getBool("adventureMusic"));
    EXPECT_TRUE(s.getBool("soundEffects"));
    EXPECT_EQ(Caption(c->gameInfoLabel), "You are currently playing a long game at fairly hard difficulty.");
    EXPECT_EQ(Caption(c->creditsLabel), localizeString("Credits"));
    EXPECT_FALSE(c->debugButton->IsVisible());
    EXPECT_FALSE(dynamic_cast<CUIButton*>(c->debugButton)->IsEnabled());
    // Fire reaches the handler by class and method name, so the picker can be opened here although
    // its button is hidden and disabled.
    ASSERT_TRUE(Fire("ControlsController", "showDebugWindow"));
    EXPECT_EQ(ChildrenOf<ScenePicker>(c), 1);
    deleteScreen(root, c);
}

TEST_F(OptionsScreen, TheGameInfoLineNamesLengthAndDifficulty) {
    struct Case {
        int length, difficulty;
        const char* line;
    } cases[] = {
        {1, 1, "You are currently playing a short game at normal difficulty."},
        {2, 3, "You are currently playing a long game at hard difficulty."},
        {0, 7, "You are currently playing a short game at hard difficulty."},
    };
    // Only length 2 reads as "long" here: 0 and 1 both give "short". Difficulty 7 gets the same
    // word as 3, so values past the named ones still produce a full sentence.
    for (const Case& c : cases) {
        ScriptVarSetInt(wymr::kVarGameLength, c.length);
        ScriptVarSetInt(wymr::kVarDifficulty, c.difficulty);
        EXPECT_EQ(gameInfoLine(), c.line);
    }
}

TEST_F(OptionsScreen, SwitchesActOnlyOnThePlayersTap) {
    CIniFile& s = CIniFile::instance();
    s.setBool("seasonMusic", false);
    s.setBool("adventureMusic", true);
    s.setBool("soundEffects", true);
    auto* c = OpenAs<ControlsController>(kScreenControls, 0);
    ASSERT_NE(c, nullptr);
    // fromClick has not been set on the box yet, so the handler must return without writing and
    // the setting stays true.
    c->toggleAdventureMusic(c->adventureMusicBox, false);
    EXPECT_TRUE(s.getBool("adventureMusic")) << "a change made in code is ignored";
    // The handlers look at the box's fromClick flag to tell a tap from a change made in code. One
    // setting is enough for both season music calls below, so the handler leaves the flag as it
    // is.
    for (CCheckBox* b : {c->seasonMusicBox, c->adventureMusicBox, c->soundBox}) b->fromClick = true;
    c->toggleAdventureMusic(c->adventureMusicBox, false);
    c->toggleSoundEffects(c->soundBox, false);
    EXPECT_FALSE(s.getBool("adventureMusic"));
    EXPECT_FALSE(s.getBool("soundEffects"));
    ScriptGameDate = 14630;  // unit 0 of the year: the Sea season
    c->toggleBackgroundMusic(c->seasonMusicBox, true);
    EXPECT_TRUE(s.getBool("seasonMusic"));
    // 14630 is 11 * 1330, so the remainder is 0 and the kind is 0 / 2 + 1 = 1. Each kind spans two
    // units: remainders 2 and 3 would give 2, and the last unit, 10, gives 6 alone.
    EXPECT_EQ(currentSeasonKind(), (14630 % 11) / 2 + 1);
    c->toggleBackgroundMusic(c->seasonMusicBox, false);
    EXPECT_FALSE(s.getBool("seasonMusic"));
    EXPECT_EQ(currentSeasonKind(), -1) << "off stops the season music";
    deleteScreen(root, c);
}

TEST_F(OptionsScreen, BothRestartsDeleteTheSavesAndCancelKeepsThem) {
    struct Case {
        bool tutorial;
        int index;
        bool restarted, tutorialComplete;
    } cases[] = {
        {false, 0, false, false},
        {false, 1, true, true},
        {true, 1, true, false},
    };
    for (const Case& c : cases) {
        WriteSave();
        // The flag starts as the opposite of what the restart should leave, so a restart that
        // never wrote it would fail. In the Cancel row it starts true and must still be true at
        // the end.
        CIniFile::instance().setBool("tutorialComplete", !c.tutorialComplete);
        root->currentKind = kScreenControls;
        auto* s = OpenAs<ControlsController>(kScreenControls, 0);
        ASSERT_NE(s, nullptr);
        if (c.tutorial) s->restartToTutorial(nullptr);
        else s->restartGame(nullptr);
        EXPECT_NE(CMessageView::current(), nullptr);
        // The dismissal passes on just a button index, so pending has to remember which of the two
        // restarts the player was asked about.
        EXPECT_EQ(s->pending, c.tutorial ? ControlsController::kTutorial : ControlsController::kNewGame);
        // Index 0 is Cancel and index 1 confirms. The save file, the current screen and the
        // tutorial flag must then all change together or all stay.
        s->didDismissWithButtonIndex(nullptr, c.index);
        EXPECT_EQ(fs::exists(SaveFile()), !c.restarted) << c.tutorial << c.index;
        EXPECT_EQ(root->currentKind, c.restarted ? kScreenMenu : kScreenControls);
        EXPECT_EQ(CIniFile::instance().getBool("tutorialComplete"),
                  c.restarted ? c.tutorialComplete : !c.tutorialComplete);
        deleteScreen(root, s);
    }
}

}  // namespace
}  // namespace zu::test
