// The war screen and its dialogs over the sample templates and a new game's clan: the raid
// dialog (the raid-button rule, helper tabs and variable 98, targets and variable 33, a
// refused and an accepted launch), the cattle raid (its targets, the footmen cap, variable 84,
// both outcomes on scripted dice), the war screen's raid and fortification rows, and the
// fortification dialog from the war screen's button to the season's next step.
#include <gtest/gtest.h>

#include "engine/gx/font/gx_font.h"
#include "engine/ui/widget/widget_parts.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/pending/pending_queue.h"
#include "game/screens/news/news_controller.h"
#include "game/screens/war/cattle_raid_controller.h"
#include "game/screens/war/fortify_controller.h"
#include "game/screens/war/raid_controller.h"
#include "game/screens/war/war_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/measure_text.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Drives the war screen and its raid, cattle raid and fortification dialogs by setting sliders,
// selecting rows and firing button handlers by name, then reads the script variables, labels and
// queued calls. SetUp gives a clan without relations, and tests add neighbours through Known
// before showing a screen, since the lists are read from the clan. Most button presses only queue
// a call, which is inspected and then dropped so it cannot run into the next case. The player's
// clan, script variables, pending scenes and scripted dice are shared between the screens of one
// test.
class WarScreens : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip or fatal failure in the base only returns from its own SetUp, so this body would
        // otherwise go on to use a clan that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        SetScriptRandom(&dice);
        while (ClanCount() < 32) new CClan(true);
        // Only the neighbours a test names.
        clan->relations.clear();
        // Zero means no tribe; the helper tab test sets 1 to get the extra tab.
        clan->tribe = 0;
        // Twelve is read back later as the raid dialog's slider maximum and as the war screen's
        // count.
        clan->weaponthanes.healthy = 12;
        ScriptVarSetInt(wymr::kVarOpponent, 0);
    }
    void TearDown() override {
        // The dice are a member of this fixture, so the global pointer to them has to be cleared
        // before the fixture is destroyed.
        SetScriptRandom(nullptr);
        ScreenTest::TearDown();
        // The clans made here go with the test, not with the process.
        ResetClans();
    }
    // A clan the player knows; near enough to raid without a feud when nearby.
    void Known(int c, bool nearby = true) {
        ClanByIndex(c)->active = true;
        // The relation is held by reference, so the two writes below land in the clan's own
        // record.
        CClanRelation& r = clan->Relation(c);
        r.contact = 1;
        r.nearby = nearby;
    }
    // The result tells whether a delegate with this owner and handler was still found, so a false
    // on the second press shows that the first one removed it.
    static bool Fire(const char* owner, const char* handler) {
        return ScreenReadBack::FireOn(CZuUIView::Get(), owner, handler);
    }
    // A null element, or one that is not a button, reads as disabled.
    static bool Enabled(zu::CZuUIElement* e) {
        auto* b = dynamic_cast<CZuUIButton*>(e);
        return b && b->IsEnabled();
    }
    static std::vector<std::string> RowTexts(const PickListItems& list) {
        std::vector<std::string> texts;
        for (PickListItm* row : list.rows) {
            const char* caption = row->label() ? row->label()->GetCaption() : nullptr;
            texts.push_back(caption ? caption : "<none>");
        }
        return texts;
    }
    static void Drop() { ScreenReadBack::DropQueuedCalls(); }
    clan_test::ScriptedRandom dice;
};

// ---- Raid dialog

TEST_F(WarScreens, TheRaidButtonNeedsATargetAndFootmenOrWeaponthanes) {
    Known(2);
    // The button needs a target and at least one footman or weaponthane. Auxiliaries do not count:
    // the second case has a target and 3 of them, yet stays off.
    struct Case {
        bool target;
        int footmen, weaponthanes, auxiliaries;
        bool enabled;
    } cases[] = {
        {false, 5, 5, 0, false}, {true, 0, 0, 3, false}, {true, 1, 0, 0, true},
        {true, 0, 1, 0, true},   {true, 5, 5, 3, true},
    };
    for (const Case& c : cases) {
        auto* raid = ShowLoaded<RaidController>();
        ASSERT_EQ(raid->rowCount(), 1);
        ASSERT_GT(raid->footmenSlider->maximum, 0);
        raid->auxiliariesSlider->setValue(c.auxiliaries);
        raid->footmenSlider->setValue(c.footmen);
        raid->weaponthanesSlider->setValue(c.weaponthanes);
        // The target comes after the sliders, so selecting it has to judge the button again with
        // the numbers already set.
        if (c.target) raid->selectRow(0);
        EXPECT_EQ(Enabled(raid->actionButton), c.enabled) << c.target << " " << c.footmen << " " << c.weaponthanes;
        EXPECT_EQ(ScreenReadBack::Var(wymr::kVarFootmen), c.footmen);
        EXPECT_EQ(ScreenReadBack::Var(wymr::kVarWeaponthanes), c.weaponthanes);
        if (c.target) {
            EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ClanIndex(), 2);
            EXPECT_EQ(ScreenReadBack::VarText(wymr::kVarOpponent), ClanByIndex(2)->name);
        }
    }
}

TEST_F(WarScreens, TheRaidDialogOpensOnItsSuggestionsWithNoHelper) {
    Known(2);
    // Any nonzero helper would do here; opening the dialog has to put it back to 0.
    ScriptVarSetInt(wymr::kVarBattleAlly, 0x7FF30002);
    // The date is a multiple of 11 plus 10, which the dialog names Sacred Time below; the refused
    // raid uses plus 2 for Fire season.
    ScriptGameDate = 11 * 1330 + 10;
    auto* raid = ShowLoaded<RaidController>();
    EXPECT_EQ(raid->screenKind, kScreenRaid);
    EXPECT_EQ(raid->advisorIndex(), 2);
    EXPECT_FLOAT_EQ(raid->zoomMax, 2.0f);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarBattleAlly), 0);
    EXPECT_EQ(raid->footmenSlider->maximum, clan->AvailableFootmen(wymr::kBattleRaid));
    EXPECT_EQ(raid->footmenSlider->value(), clan->SuggestedFootmen(wymr::kMissionRaid));
    EXPECT_EQ(raid->weaponthanesSlider->maximum, 12);
    EXPECT_EQ(raid->weaponthanesSlider->value(), clan->SuggestedWeaponthanes(wymr::kMissionRaid));
    EXPECT_EQ(raid->auxiliariesSlider->maximum, clan->MaxAuxiliaries());
    // The followers variable has to match the auxiliaries slider from the start, before anyone
    // moves it.
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarFollowers), raid->auxiliariesSlider->value());
    EXPECT_EQ(Caption(raid->seasonNameLabel), "Sacred Time");
    EXPECT_EQ(raid->targetRow, -1);
    EXPECT_FALSE(Enabled(raid->actionButton)) << "no target yet";
    EXPECT_TRUE(raid->onBackPressed());
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1);
    Drop();
}

TEST_F(WarScreens, HelperTabsFollowTheTribeAndADeselectedHelperIsNone) {
    Known(2);
    Known(3);
    // Clan 2 is known but no ally, so clan 3 is the only row under Alliances.
    clan->Relation(3).alliance = 1;
    {
        auto* raid = ShowLoaded<RaidController>();
        ASSERT_NE(raid->helperFilter->segments, nullptr);
        EXPECT_EQ(raid->helperFilter->segments->segments.size(), 2u) << "no tribe: Alliances, Favors Due";
        ASSERT_EQ(raid->helpers->rows.size(), 1u);
        raid->helpers->selectRow(0);
        EXPECT_EQ(ScriptVars[wymr::kVarBattleAlly].ClanIndex(), 3);
        // Switching tabs rebuilds the rows but keeps the helper.
        raid->helperFilter->selectSegment(1);
        EXPECT_EQ(raid->helpers->rows.size(), 0u);
        EXPECT_EQ(ScriptVars[wymr::kVarBattleAlly].ClanIndex(), 3);
        // Going back rebuilds the rows, so the row is selected anew before the second tap. That
        // tap goes through the row's own select, which toggles: the helper variable drops from
        // clan 3 to 0.
        raid->helperFilter->selectSegment(0);
        raid->helpers->selectRow(0);
        raid->helpers->rows[0]->select();
        EXPECT_EQ(ScreenReadBack::Var(wymr::kVarBattleAlly), 0) << "tapped again: deselected";
    }
    clan->tribe = 1;
    auto* raid = ShowLoaded<RaidController>();
    EXPECT_EQ(raid->helperFilter->segments->segments.size(), 3u) << "in a tribe: Our Tribe too";
    raid->helperFilter->selectSegment(2);
    ASSERT_GE(raid->helpers->rows.size(), 1u);
    // The tribe's heading names no clan: no helper, never the player's own clan.
    raid->descriptionShown(raid->helpers.get(), 0);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarBattleAlly), 0);
}

TEST_F(WarScreens, ATargetRowPastTheListWritesNothingAndKeepsTheRaidOff) {
    Known(2);
    auto* raid = ShowLoaded<RaidController>();
    raid->footmenSlider->setValue(5);
    ScriptVarSetInt(wymr::kVarOpponent, 0);
    // With one known clan the list has only row 0, so row 4 stands for no clan. The variable was
    // set to 0 just before, so any write would show.
    raid->descriptionShown(raid->targets.get(), 4);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent), 0) << "clan -1's reference would read as the player's clan";
    EXPECT_FALSE(Enabled(raid->actionButton));
    // Fire reaches the handler even though the button is disabled, so the handler has to look for
    // a target itself.
    EXPECT_TRUE(Fire("RaidController", "raid")) << "the handler is there";
    EXPECT_EQ(ScreenReadBack::Queued(&Game::runNextEvent), 0) << "and does nothing without a target";
    // The 5 footmen are still set, so a valid row is all that was lacking.
    raid->descriptionShown(raid->targets.get(), 0);
    EXPECT_TRUE(Enabled(raid->actionButton));
}

TEST_F(WarScreens, ARefusedRaidPlaysItsSceneAndAnAcceptedOneOpensTheBattle) {
    Known(2);
    // Fire season: no weather and no field work to refuse the raid for.
    ScriptGameDate = 11 * 1330 + 2;
    {
        auto* raid = ShowLoaded<RaidController>();
        raid->selectRow(0);
        // One footman is enough to enable the button but not to be sent: the refusal comes after
        // the press, as scene 10 made pending and the next event queued to play it.
        raid->footmenSlider->setValue(1);
        raid->weaponthanesSlider->setValue(0);
        ASSERT_TRUE(Enabled(raid->actionButton));
        ASSERT_TRUE(Fire("RaidController", "raid"));
        EXPECT_FALSE(Fire("RaidController", "raid")) << "its delegates are gone";
        EXPECT_EQ(ScreenReadBack::Queued(&Game::runNextEvent), 1) << "too few to raid";
        EXPECT_EQ(ScreenReadBack::Queued(&RootController::startBattle), 0);
        EXPECT_TRUE(IsScenePending(10));
        Drop();
    }
    // Scene 10 is still pending from the refusal and must not carry over into the accepted raid.
    ClearPendingScenes();
    auto* raid = ShowLoaded<RaidController>();
    raid->selectRow(0);
    // 20 footmen and 10 of the 12 weaponthanes are accepted even with no auxiliaries.
    raid->footmenSlider->setValue(20);
    raid->weaponthanesSlider->setValue(10);
    raid->auxiliariesSlider->setValue(0);
    ASSERT_TRUE(Fire("RaidController", "raid"));
    EXPECT_EQ(ScreenReadBack::Queued(&Game::runNextEvent), 0);
    ASSERT_EQ(ScreenReadBack::Queued(&RootController::startBattle), 1);
    EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&RootController::startBattle)), 5);
    Drop();
}

// ---- Cattle raid

TEST_F(WarScreens, CattleRaidTargetsAreNearbyAndNeverTheWanderingClans) {
    Known(2);
    Known(4, false);
    Known(31);
    Known(32);
    // A feud opens a far clan to an ordinary raid but not to a cattle raid, so clan 4 has to stay
    // off this list.
    clan->Relation(4).feud = 1;
    clan->weaponthanes.healthy = 40;
    auto* raid = ShowLoaded<CattleRaidController>();
    EXPECT_EQ(raid->screenKind, kScreenCattleRaid);
    EXPECT_EQ(raid->advisorIndex(), 2);
    EXPECT_EQ(raid->helpers, nullptr);
    EXPECT_EQ(raid->auxiliariesSlider, nullptr);
    ASSERT_EQ(raid->rowCount(), 1) << "only the nearby clan, not 31 or 32, not a far feud";
    EXPECT_EQ(raid->clanAt(1), 2);
    // clanAt counts rows from 1, so 1 is the only target and 2 is already past the end, which
    // gives -1.
    EXPECT_EQ(raid->clanAt(2), -1);
    EXPECT_LE(raid->footmenSlider->maximum, 25);
    EXPECT_LE(raid->footmenSlider->value(), 25);
    raid->selectRow(0);
    raid->footmenSlider->setValue(0);
    raid->weaponthanesSlider->setValue(0);
    EXPECT_FALSE(Enabled(raid->actionButton));
    // Two weaponthanes without any footmen are enough, as in the ordinary raid.
    raid->weaponthanesSlider->setValue(2);
    EXPECT_TRUE(Enabled(raid->actionButton));
}

TEST_F(WarScreens, CattleRaidFootmenStopAtTwentyFiveAndAuxiliariesAtZero) {
    Known(2);
    // So many farmers put the available footmen above 25, which the next line makes sure of;
    // otherwise the maximum below could come from the clan's size and not from the cap.
    clan->farmers.healthy = 2000;
    ASSERT_GT(clan->AvailableFootmen(wymr::kBattleRaid), 25);
    ScriptVarSetInt(wymr::kVarFollowers, 17);
    auto* raid = ShowLoaded<CattleRaidController>();
    EXPECT_EQ(raid->footmenSlider->maximum, 25);
    EXPECT_LE(raid->footmenSlider->value(), 25);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarFollowers), 0);
    // Opening has already cleared the 17, so a new value is planted to show that sending clears
    // the variable as well.
    ScriptVarSetInt(wymr::kVarFollowers, 9);
    raid->selectRow(0);
    raid->footmenSlider->setValue(10);
    ASSERT_TRUE(Fire("CattleRaidController", "raid"));
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarFollowers), 0) << "and after sending";
    Drop();
}

TEST_F(WarScreens, ASpottedCattleRaidFightsAndAnUnseenOneGoesOn) {
    Known(2);
    // Without weaponthanes or hunters on the target's side, the cases differ only in the bonus
    // clan variable and the scripted die.
    ClanByIndex(2)->weaponthanes = {0, 0, 0, 0};
    ClanByIndex(2)->hunters = {0, 0, 0, 0};
    struct Case {
        bool spotted;
        int die;  // the roll after a spotting: 1 the raiders flee
        bool battle;
    } cases[] = {{false, 0, false}, {true, 2, true}, {true, 1, false}};
    for (const Case& c : cases) {
        ClearPendingScenes();
        // The target keeps watch for the player's raiders.
        if (c.spotted) ScriptVars[wymr::kVarBonus10Clan] = ClanReference(2);
        else ScriptVarSetInt(wymr::kVarBonus10Clan, 0);
        // Rolls left from the case before would be used first, so the queue starts empty. The
        // unseen case scripts no roll at all.
        dice.queue.clear();
        if (c.die) dice.Die(c.die);
        auto* raid = ShowLoaded<CattleRaidController>();
        raid->selectRow(0);
        raid->footmenSlider->setValue(10);
        ASSERT_TRUE(Fire("CattleRaidController", "raid"));
        // Exactly one of two calls is expected: a fight queues startOffensiveBattle, while both
        // peaceful ends queue continueAfterDecision.
        EXPECT_EQ(ScreenReadBack::Queued(&Game::startOffensiveBattle), c.battle ? 1 : 0) << c.spotted << c.die;
        EXPECT_EQ(ScreenReadBack::Queued(&Game::continueAfterDecision), c.battle ? 0 : 1);
        if (c.battle) {
            EXPECT_TRUE(std::get<0>(ScreenReadBack::QueuedArguments(&Game::startOffensiveBattle)));
        }
        // The two ends without a fight are told apart by their scene: 5 when nobody saw the
        // raiders, 4 when they were seen and fled.
        if (!c.spotted) {
            EXPECT_TRUE(IsScenePending(5));
        }
        if (c.spotted && !c.battle) {
            EXPECT_TRUE(IsScenePending(4));
        }
        Drop();
    }
}

// ---- War screen

TEST_F(WarScreens, RaidRowsShowTheirOutcomeIconsAndOnlyTheNewestFive) {
    struct Raid {
        int16_t clan;
        int32_t kind, result;
        const char* icon;
    };
    // Oldest first; the sixth is the newest.
    const Raid made[] = {{7, -4, 1, nullptr},
                         {2, -4, 1, "raidVictory.png"},
                         {3, -4, -1, "raidLoss.png"},
                         {4, -9, 1, "cattleRaid.png"},
                         {5, -9, -1, "noCattleRaid.png"},
                         {6, -4, 3, nullptr}};
    for (const Raid& r : made) clan->raidsMade.push_back({r.clan, r.kind, int16_t(ScriptGameDate), r.result});
    // On the clan, a failed cattle raid is the raiders' defeat.
    clan->raidsSuffered.push_back({3, -9, int16_t(ScriptGameDate), -1});
    // Bits 0 and 5 are the Ditch and the Stone Wall, and the rows come in bit order.
    clan->fortifications = 1 << 0 | 1 << 5;
    auto* war = Show<WarController>();
    // Raid rows are only ever appended: a second refresh must not list them twice.
    war->refreshFromClan();
    ASSERT_EQ(war->raids->rows.size(), 5u) << "six raids, the newest five";
    for (size_t i = 0; i < 5; ++i) {
        // The list runs newest first: row 0 is made[5], clan 6, and row 4 is made[1], clan 2. The
        // oldest, made[0] of clan 7, falls off.
        const Raid& r = made[5 - i];
        auto* row = dynamic_cast<RaidListItm*>(war->raids->rows[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->variant, 0);
        EXPECT_EQ(row->label()->GetCaption(), ClanByIndex(r.clan)->pluralName) << i;
        EXPECT_EQ(row->icon != nullptr, r.icon != nullptr) << i;
        if (r.icon) {
            // RaidMadeResult counts back from the newest, starting at 1, so row i asks for i + 1.
            // The std::string makes this a comparison of text and not of pointers.
            EXPECT_EQ(raidOutcomeIcon(clan->RaidMadeResult(int(i) + 1)), std::string(r.icon));
        }
    }
    ASSERT_EQ(war->raidedBy->rows.size(), 1u);
    auto* suffered = dynamic_cast<RaidListItm*>(war->raidedBy->rows[0]);
    // Variant 1 marks a raid suffered, where the raids made above have 0.
    EXPECT_EQ(suffered->variant, 1);
    EXPECT_NE(suffered->icon, nullptr) << "cattle taken from us";
    EXPECT_EQ(raidOutcomeIcon(0), nullptr);
    EXPECT_EQ(raidOutcomeIcon(2), nullptr);
    EXPECT_EQ(RowTexts(*war->fortifications), (std::vector<std::string>{"Ditch", "Stone Wall"}));
    auto* wall = dynamic_cast<FortificationListItm*>(war->fortifications->rows[1]);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->icon, nullptr);
    EXPECT_EQ(fortificationIconPath("Stone Wall"), "WyMr/textures/M/Stone Wall_Icon.png");
    EXPECT_TRUE(wall->icon->GetTexture() != nullptr) << "the sample data has its icon";
    for (PickListItems* list : {war->raids.get(), war->raidedBy.get(), war->fortifications.get()})
        EXPECT_EQ(war->descriptionForItem(list, 1), "");
    EXPECT_EQ(Caption(war->weaponthanesCount), "12");
    EXPECT_EQ(Caption(war->footmenCount), std::to_string(clan->AvailableFootmen(wymr::kBattleRaid)));
}

// A cattle raid on the clan that no patrol spotted brings its news page, not a fight: the herd
// is lighter, and the war screen lists the raiders among the raids on us.
TEST_F(WarScreens, ACattleRaidThatSlippedPastThePatrolsIsAmongTheRaidsOnUs) {
    ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
    Known(3);
    clan->weaponthanes.healthy = 0;  // nobody to see them coming
    clan->cows = 100;
    clan->raidsSuffered.clear();
    // The war screen is shown first because closing the news page has to lead back to it.
    root->showMainScreen(4, 0);
    FramesUntilStill();
    // The raiders' herd is noted before the mission runs, since only its growth is known: 10 cows
    // leave our 100 and the same 10 join theirs.
    const int theirCows = ClanByIndex(3)->cows;
    QueuePendingMission(kMissionCattleRaid, 0, 3, 0);
    ASSERT_TRUE(game->runNextEvent());
    EXPECT_EQ(game->eventKind, -2) << "news instead of a battle";
    NewsController* news = nullptr;
    // The pointer is assigned on each pass, so it ends up null when no child is a news page, and
    // the assertion below catches that.
    for (CZuUIElement* c : root->currentScreen->Children())
        if ((news = dynamic_cast<NewsController*>(c))) break;
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->sceneId, 11);
    EXPECT_EQ(clan->cows, 90);
    EXPECT_EQ(ClanByIndex(3)->cows, theirCows + 10);
    // Closing the page brings up the war screen, whose list then has to hold the raid just
    // recorded; the earlier clear leaves it as the only row.
    news->tappedCancel();
    FramesUntilStill();
    auto* war = dynamic_cast<WarController*>(root->currentScreen);
    ASSERT_NE(war, nullptr) << "back to the war screen";
    EXPECT_EQ(RowTexts(*war->raidedBy), (std::vector<std::string>{ClanByIndex(3)->pluralName}));
    auto* row = dynamic_cast<RaidListItm*>(war->raidedBy->rows[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(raidOutcomeIcon(clan->RaidSufferedResult(1)), "cattleRaid.png") << "the cattle raid came off";
}

TEST_F(WarScreens, AClanWithoutFortificationsHasAnEmptyListAndAGreyNoteHasNoIcon) {
    clan->fortifications = 0;
    auto* war = Show<WarController>();
    EXPECT_TRUE(war->fortifications->rows.empty());
    EXPECT_TRUE(war->raids->rows.empty());
    PickListItems notes;
    // Rows are split at the newline. A leading "-" makes a row grey, without icon and not
    // selectable, and is taken off the caption; "Ditch" has no mark and keeps its icon.
    notes.setFortificationItems("-(all fortifications built)\nDitch", nullptr);
    ASSERT_EQ(notes.rows.size(), 2u);
    auto* note = static_cast<FortificationListItm*>(notes.rows[0]);
    EXPECT_EQ(note->icon, nullptr);
    EXPECT_FALSE(note->selectable);
    EXPECT_EQ(note->label()->GetCaption(), std::string("(all fortifications built)"));
    CZuColour grey{};
    CZuUILabel::GetTextColour(note->label(), &grey);
    EXPECT_EQ(grey, PickListItm::kGrey);
    EXPECT_NE(static_cast<FortificationListItm*>(notes.rows[1])->icon, nullptr);
}

TEST_F(WarScreens, EachButtonOpensItsDialog) {
    struct Case {
        const char* handler;
        int kind;
    } cases[] = {{"showCattleRaidDialog", kScreenCattleRaid},
                 {"showRaidDialog", kScreenRaid},
                 {"showWeaponthanesDialog", kScreenWeaponthane},
                 {"showFortificationsDialog", kScreenFortify}};
    for (const Case& c : cases) {
        // The screen is shown anew for every case, because one press removes the delegates of the
        // whole button set it tries next.
        Show<WarController>();
        ASSERT_TRUE(Fire("WarController", c.handler)) << c.handler;
        EXPECT_FALSE(Fire("WarController", c.handler)) << "its delegates are gone";
        ASSERT_EQ(ScreenReadBack::Queued(&RootController::showDialog), 1) << c.handler;
        EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&RootController::showDialog)), c.kind);
        Drop();
    }
}

// ---- Fortification dialog

TEST_F(WarScreens, WithADitchAndAStoneWallFourCanBeBuilt) {
    clan->fortifications = 1 << 0 | 1 << 5;
    // 100 goods are more than the 10 the Watch Tower costs, so only the missing pick keeps the
    // button off at first.
    clan->goods = 100;
    auto* fortify = ShowLoaded<FortifyController>();
    EXPECT_EQ(fortify->advisorIndex(), 7);
    EXPECT_EQ(RowTexts(*fortify->built), (std::vector<std::string>{"Ditch", "Stone Wall"}));
    for (PickListItm* row : fortify->built->rows) EXPECT_FALSE(row->selectable);
    EXPECT_EQ(RowTexts(*fortify->available),
              (std::vector<std::string>{"Ramparts", "Stake Perimeter", "Wooden Stockade", "Watch Tower"}));
    EXPECT_EQ(Caption(fortify->costLabel), "");
    EXPECT_FALSE(Enabled(fortify->actionButton));
    // Row 3 counts within the available list alone, where it is the Watch Tower; the built ones
    // take up no index.
    fortify->available->selectRow(3);
    EXPECT_EQ(Caption(fortify->costLabel), "Cost: 10 goods");
    EXPECT_TRUE(Enabled(fortify->actionButton));
}

TEST_F(WarScreens, AClearedPickLeavesNothingToBuild) {
    clan->fortifications = 1 << 0;
    clan->goods = 200;
    auto* fortify = ShowLoaded<FortifyController>();
    fortify->available->selectRow(0);
    ASSERT_TRUE(Enabled(fortify->actionButton));
    // Row -1 stands for a cleared selection. The cost and the button have to follow it, even
    // though 200 goods would pay for the earlier pick.
    fortify->descriptionShown(fortify->available.get(), -1);
    EXPECT_EQ(fortify->picked, -1);
    EXPECT_EQ(Caption(fortify->costLabel), "");
    EXPECT_FALSE(Enabled(fortify->actionButton)) << "no cost of a zeroth fortification, nothing to build";
}

TEST_F(WarScreens, TheBuiltListIsShownDisabledAndItsRowsPickNothing) {
    clan->fortifications = 1 << 0 | 1 << 5;
    clan->goods = 200;
    auto* fortify = ShowLoaded<FortifyController>();
    EXPECT_FALSE(ZuUIIsEnabled(fortify->builtView));
    ASSERT_EQ(fortify->built->rows.size(), 2u);
    for (PickListItm* row : fortify->built->rows) {
        EXPECT_FALSE(row->IsEnabled());
        // select is called straight on the disabled row, so the row or the dialog has to ignore it
        // without relying on taps being blocked.
        row->select();
    }
    EXPECT_EQ(fortify->picked, -1);
    EXPECT_EQ(Caption(fortify->costLabel), "");
    EXPECT_FALSE(Enabled(fortify->actionButton));
    EXPECT_TRUE(ZuUIIsEnabled(fortify->availableView)) << "only the built list";
}

TEST_F(WarScreens, RampartsNeedFiftyGoods) {
    // With the Ditch built, the first available row is Ramparts.
    clan->fortifications = 1 << 0;
    // The two values sit on either side of the price: 49 leaves the button off, exactly 50 turns
    // it on, and the cost is shown both times.
    for (int goods : {49, 50}) {
        clan->goods = int16_t(goods);
        auto* fortify = ShowLoaded<FortifyController>();
        fortify->available->selectRow(0);
        EXPECT_EQ(Caption(fortify->costLabel), "Cost: 50 goods");
        EXPECT_EQ(Enabled(fortify->actionButton), goods >= 50) << goods;
    }
}

TEST_F(WarScreens, NothingLeftToBuildLeavesOneGreyRow) {
    // 0x7D sets bits 0 and 2 to 6, six in all, matching the two built and four available names of
    // the earlier test. Bit 1 is left out.
    clan->fortifications = 0x7D;
    auto* fortify = ShowLoaded<FortifyController>();
    EXPECT_EQ(RowTexts(*fortify->available), (std::vector<std::string>{"(all fortifications built)"}));
    EXPECT_FALSE(fortify->available->rows[0]->selectable);
    EXPECT_FALSE(Enabled(fortify->actionButton));
}

// The grey row keeps the room of its "-": it is measured before the mark comes off.
TEST_F(WarScreens, AGreyRowIsMeasuredWithItsMark) {
    // The font has to be in place before the dialog is shown, because the rows are measured while
    // it is built.
    fontMediaeval21B = static_cast<CZuGxFont*>(group_->GetResNamed("DutchMediaeval21", "CZuGxFont", 0));
    ASSERT_NE(fontMediaeval21B, nullptr);
    clan->fortifications = 0x7D;
    auto* fortify = ShowLoaded<FortifyController>();
    CZuUILabel* note = fortify->available->rows.at(0)->label();
    ASSERT_NE(note, nullptr);
    const int32_t width = fortify->available->rows[0]->GetSize().x;
    const auto measured = [&](const char* text) { return measureText(text, fontMediaeval21B, width, 10000, 0, 256); };
    const CZuVec2 marked = measured("-(all fortifications built)");
    // This makes sure the mark adds width; if both texts measured the same, the size below could
    // not tell which one was used.
    EXPECT_GT(marked.x, measured("(all fortifications built)").x);
    EXPECT_EQ(note->GetSizeMin(), marked);
    EXPECT_EQ(note->GetSizeMax(), (CZuVec2{marked.x, marked.y + 5}));
    // The dialog goes before the font pointer is cleared, so no label outlives the font setting it
    // was made with.
    DropShown();
    fontMediaeval21B = nullptr;
}

TEST_F(WarScreens, AFortificationBuiltFromTheWarScreenLetsTheSeasonGoOn) {
    clan->fortifications = 0;
    clan->goods = 60;
    // Progress starts from nothing, so one fortification of six gives 100 / 6, which is 16 in
    // whole numbers.
    ClearAchievementProgress();
    root->showMainScreen(kScreenWar, 0);
    FramesUntilStill();
    ASSERT_EQ(root->currentKind, kScreenWar);
    ASSERT_TRUE(Fire("WarController", "showFortificationsDialog"));
    // The button only queues the dialog, so a frame has to pass before waiting for the screens to
    // settle.
    Frames(1);
    FramesUntilStill();
    ASSERT_EQ(root->currentKind, kScreenFortify);
    auto* fortify = dynamic_cast<FortifyController*>(root->currentScreen);
    ASSERT_NE(fortify, nullptr);
    // With nothing built, row 0 is the Ditch. It sets bit 0, which makes the mask 1, and takes 25
    // of the 60 goods.
    fortify->available->selectRow(0);
    ASSERT_TRUE(Fire("FortifyController", "fortify"));
    EXPECT_EQ(clan->fortifications, 1) << "a Ditch";
    EXPECT_EQ(clan->goods, 35);
    EXPECT_EQ(AchievementProgress(35), 100 / 6);
    EXPECT_EQ(ScreenReadBack::Queued(&Game::continueAfterDecision), 1);
    // The delegates are gone after the first press, so a second one cannot pay for or build
    // anything.
    EXPECT_FALSE(Fire("FortifyController", "fortify"));
    Drop();
}

TEST_F(WarScreens, TheRootOpensEachScreenByItsKind) {
    for (int kind : {kScreenRelations, kScreenTrade, kScreenWar}) {
        root->showMainScreen(kind, 0);
        FramesUntilStill();
        EXPECT_EQ(root->currentKind, kind);
        // The root's record and the controller's own kind are kept apart and have to agree. The
        // cast is unchecked and relies on every kind listed here being a ManagementController.
        EXPECT_EQ(static_cast<ManagementController*>(root->currentScreen)->screenKind, kind);
    }
    for (int kind : {kScreenCattleRaid, kScreenRaid, kScreenFortify}) {
        root->showDialog(kind);
        FramesUntilStill();
        EXPECT_EQ(root->currentKind, kind);
        EXPECT_EQ(static_cast<ManagementController*>(root->currentScreen)->screenKind, kind);
    }
}

}  // namespace
}  // namespace zu::test
