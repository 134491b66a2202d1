// The emissary dialog over the sample templates and map: the goals the relation allows, the
// sliders' caps, the send rule, a target chosen in the list or on the map, the tutorial's steps,
// what sending writes; and the root opening both mission dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/clan/world/zone_model.h"
#include "game/screens/relations/emissary_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/map_mission_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/shell/post_log.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Drives the emissary dialog as a player would and reads the outcome from its rows, sliders and
// script variables. Each test first sets the clan's stock, people and relations and then calls
// Open, because the dialog takes its goals, caps and last target from them while opening. The
// target lives in the script variable kVarOpponent as a clan reference: 0x7FF3 in the upper 16
// bits and the clan's index in the lower 16. That variable outlives the dialog, so a later Open
// picks the same clan again unless it is cleared. Loops call DropShown to remove one dialog before
// the next case opens another.
TEST_F(MapMissions, TheGoalsFollowTheRelationWithTheTarget) {
    struct Case {
        const char* name;
        std::function<void(CClanRelation&, CClan&)> relation;
        // One character per goal row, '1' for a row that can be chosen. "000001110" opens rows 5,
        // 6 and 7 and closes the others.
        const char* enabled;  // rows 0..8
    } cases[] = {
        {"no relation", [](CClanRelation&, CClan&) {}, "000001110"},
        {"they owe favours", [](CClanRelation& r, CClan&) { r.favors = 2; }, "011111110"},
        {"we owe favours", [](CClanRelation& r, CClan&) { r.favors = -2; }, "000001110"},
        {"allied", [](CClanRelation& r, CClan&) { r.alliance = 1; }, "011111100"},
        {"one tribe", [](CClanRelation&, CClan& other) { other.tribe = ThePlayerClan()->tribe = 3; }, "011111110"},
        {"both without a tribe", [](CClanRelation&, CClan& other) { other.tribe = ThePlayerClan()->tribe = 0; }, "000001110"},
        {"they pay tribute", [](CClanRelation& r, CClan&) { r.tributeReceived[2] = 1; }, "000000110"},
        {"feuding", [](CClanRelation& r, CClan&) { r.feud = 1; }, "000001111"},
    };
    // Tribe 0 means no tribe, so two clans that both hold 0 are not kin and get the same rows as
    // with no relation, while a shared tribe 3 opens rows 1 to 4. The sign of favors matters in
    // the same way: 2 opens these rows and -2 does not.
    for (const Case& c : cases) {
        // Puts all tribes and the relation back, since the cases write into the same clans;
        // otherwise the shared tribe 3 would still open rows in the cases after it.
        for (int n = 2; n <= 4; ++n) ClanByIndex(n)->tribe = 0;
        clan->tribe = 0;
        clan->Relation(3) = CClanRelation{};
        // Every case starts from a clan already met; the case's own change comes on top.
        clan->Relation(3).contact = 1;
        c.relation(clan->Relation(3), *ClanByIndex(3));
        const std::vector<bool> rows = GoalRowsEnabled(emissaryGoalsText(*clan, 3));
        // Has to stop the test on a wrong count, as the loop below reads nine entries without a
        // check.
        ASSERT_EQ(rows.size(), 9u) << c.name;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[size_t(i)], c.enabled[i] == '1') << c.name << ", row " << i;
    }
    // Clan 0 stands for no target. Nothing is ruled out by a relation then, so all rows but the
    // first are open.
    const std::vector<bool> none = GoalRowsEnabled(emissaryGoalsText(*clan, 0));
    EXPECT_EQ(none, (std::vector<bool>{false, true, true, true, true, true, true, true, true})) << "no target";
}

TEST_F(MapMissions, AStaleTargetIsDroppedAndDemandTributeIsTheOpeningGoal) {
    // A reference to clan 9, which is not among the clans on offer. Opening must set the variable
    // to 0, or the dialog would start with a target that its list cannot show.
    ScriptVarSetInt(wymr::kVarOpponent, 0x7FF30000 | 9);
    auto* d = Open<EmissaryController>();
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent), 0);
    ASSERT_EQ(d->goals->rows.size(), 9u);
    EXPECT_FALSE(d->goals->rows[0]->selectable);
    for (int row = 1; row < 9; ++row) EXPECT_TRUE(d->goals->rows[size_t(row)]->selectable) << row;
    EXPECT_EQ(d->goals->selectedRow, EmissaryController::kGoalDemandTribute);
    EXPECT_EQ(d->goals->pickedValue, EmissaryController::kGoalDemandTribute);
    EXPECT_EQ(d->clans->rows.size(), 3u);
    // -1 is the clan list's value before a choice; the goal list, by contrast, opens with a goal
    // already picked.
    EXPECT_EQ(d->clans->pickedValue, -1);
    EXPECT_FALSE(SendEnabled(d)) << "no target chosen";
    EXPECT_EQ(d->screenKind, kScreenEmissary);
    EXPECT_EQ(d->leaderPickerCaption(), "Who leads the diplomatic mission?");
}

// A clan that already pays tribute closes the goal the dialog would otherwise open with, so the
// choice moves on to giving gifts. The list's row and the script variable must both still name
// clan 3.
TEST_F(MapMissions, TheKnownTargetIsChosenAgainAndATributaryNeverGetsDemandTribute) {
    const int16_t target = 3;
    clan->Relation(target).tributeReceived[0] = 2;
    ScriptVars[wymr::kVarOpponent] = ClanReference(target);
    auto* d = Open<EmissaryController>();
    EXPECT_EQ(RowClan(d, d->clans->selectedRow), target);
    // The lower 16 bits are the clan's index; the mask removes the reference's type above them.
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent) & 0xFFFF, target);
    EXPECT_FALSE(d->goals->rows[EmissaryController::kGoalDemandTribute]->selectable);
    EXPECT_EQ(d->goals->pickedValue, EmissaryController::kGoalGiveGifts) << "a greyed goal is never the choice";
}

TEST_F(MapMissions, TheCattleSliderGivesAFifthOfTheHerdUpToAHundredAndFootmenStopAtThirty) {
    // A fifth in whole numbers: 499 / 5 = 99, 500 / 5 = 100 and 4 / 5 = 0. 4000 cows would give
    // 800 and are held at 100.
    for (auto [cows, most] : {std::pair{499, 99}, {500, 100}, {4000, 100}, {4, 0}}) {
        clan->cows = int16_t(cows);
        auto* d = Open<EmissaryController>();
        EXPECT_EQ(d->cattleSlider->maximum, most) << cows;
        // Opening writes 0, so an amount from an earlier dialog is not sent along.
        EXPECT_EQ(ScreenReadBack::Var(EmissaryController::kVarCattle), 0);
        DropShown();
    }
    for (int farmers : {40, 3000}) {
        clan->farmers.healthy = int16_t(farmers);
        auto* d = Open<EmissaryController>();
        // The expected value uses the clan's own count of free footmen, so with few farmers that
        // count decides and with many the 30 does. The next check holds the limit even if that
        // count changes.
        EXPECT_EQ(d->footmenSlider->maximum, std::min<int>(30, clan->AvailableFootmen(wymr::kBattleRaid))) << farmers;
        EXPECT_LE(d->footmenSlider->maximum, 30);
        DropShown();
    }
}

// Goods go up one for one until the cap, without the division used for cattle. Food, for example,
// gives 399 for 399, and 400 for 400, 401 and 3000.
TEST_F(MapMissions, TheOtherGiftsStopAtTheirCaps) {
    const struct {
        int16_t CClan::*field;
        RingSliderController* EmissaryController::*slider;
        int below, cap;
    } cases[] = {
        {&CClan::food, &EmissaryController::foodSlider, 399, 400},
        {&CClan::goods, &EmissaryController::goodsSlider, 199, 200},
        {&CClan::horses, &EmissaryController::horseSlider, 49, 50},
    };
    for (const auto& c : cases) {
        for (int have : {c.below, c.cap, c.cap + 1, 3000}) {
            clan->*c.field = int16_t(have);
            auto* d = Open<EmissaryController>();
            // The brackets are needed because ->* binds more loosely than ->.
            EXPECT_EQ((d->*c.slider)->maximum, std::min(have, c.cap)) << have;
            DropShown();
        }
    }
}

TEST_F(MapMissions, TheEmissarySendRule) {
    // Gives the clan a treasure, so that row 0 of the treasure list exists for the last case.
    clan->GainTreasure(60);
    struct Case {
        const char* name;
        bool leaders, escort, target;
        int goal;
        int goods;
        bool treasure;
        bool enabled;
    } cases[] = {
        {"all there, no gifts needed", true, true, true, 7, 0, false, true},
        {"nobody to lead", false, true, true, 7, 0, false, false},
        {"no escort", true, false, true, 7, 0, false, false},
        {"no target", true, true, false, 7, 0, false, false},
        {"gifts without gifts", true, true, true, 6, 0, false, false},
        {"gifts of goods", true, true, true, 6, 5, false, true},
        {"gifts of a treasure", true, true, true, 6, 0, true, true},
    };
    for (const Case& c : cases) {
        // Written for every person in each case, so a case with leaders recovers from the one
        // before that sent all away.
        for (CPerson& p : clan->persons) p.status = c.leaders ? kPersonHome : kPersonAwayForGood;
        // The dialog takes the last target again.
        ScriptVarSetInt(wymr::kVarOpponent, 0);
        auto* d = Open<EmissaryController>();
        // The target is chosen before the goal, because a change of target can replace a goal that
        // is closed for the new clan.
        if (c.target) d->selectRow(0);
        d->goals->selectRow(c.goal);
        d->goodsSlider->setValue(c.goods);
        if (c.treasure) d->treasures->selectRow(0);
        // Both sliders are set in either case, so the result does not depend on the numbers the
        // dialog opens with.
        d->weaponthanesSlider->setValue(c.escort ? 2 : 0);
        d->footmenSlider->setValue(c.escort ? 3 : 0);
        EXPECT_EQ(SendEnabled(d), c.enabled) << c.name;
        if (c.treasure) {
            // A second tap on the treasure clears the gift.
            d->treasures->rows[0]->select();
            // 0 means no treasure. The goods are 0 in this case as well, so the gift goal has
            // nothing left to give and sending closes again.
            EXPECT_EQ(d->treasures->pickedValue, 0);
            EXPECT_FALSE(SendEnabled(d)) << c.name;
        }
        DropShown();
    }
}

TEST_F(MapMissions, EachGiftSliderWritesItsOwnVariable) {
    // Large enough that each slider can reach its test value: 500 cows allow 100, well above 3.
    clan->cows = 500, clan->food = 300, clan->goods = 100, clan->horses = 40;
    auto* d = Open<EmissaryController>();
    const struct {
        RingSliderController* slider;
        int variable;
        int value;
    } gifts[] = {{d->cattleSlider, 85, 3}, {d->foodSlider, 127, 4}, {d->goodsSlider, 88, 5}, {d->horseSlider, 128, 6}};
    for (const auto& g : gifts) g.slider->setValue(g.value);
    // Read only after all four are set, which also shows a slider that overwrites the variable of
    // an earlier one.
    for (const auto& g : gifts) EXPECT_EQ(ScreenReadBack::Var(g.variable), g.value) << g.variable;
}

// "Tutorial:Next" for the tutorial's emissary steps: asking for cattle, 10 goods at step 19
// and 8 footmen at step 20, and nothing at the other steps.
TEST_F(MapMissions, TheEmissaryMovesTheTutorialOnAtItsThreeSteps) {
    PostCounter heard(notifTutorialNext);
    // The stock must allow the steps' numbers, as a slider stops at its maximum: 10 goods here and
    // 8 footmen from the farmers below.
    clan->goods = 100;
    clan->farmers.healthy = 400;
    const struct Case {
        const char* what;
        int step;
        std::function<void(EmissaryController*)> act;
        int posts;
    } cases[] = {
        {"asking for cattle", 0, [](EmissaryController* d) { d->goals->selectRow(1); }, 1},
        {"another goal", 0, [](EmissaryController* d) { d->goals->selectRow(7); }, 0},
        {"10 goods at step 19", 19, [](EmissaryController* d) { d->goodsSlider->setValue(10); }, 1},
        {"10 goods at step 20", 20, [](EmissaryController* d) { d->goodsSlider->setValue(10); }, 0},
        {"9 goods at step 19", 19, [](EmissaryController* d) { d->goodsSlider->setValue(9); }, 0},
        {"8 footmen at step 20", 20, [](EmissaryController* d) { d->footmenSlider->setValue(8); }, 1},
        {"8 footmen at step 19", 19, [](EmissaryController* d) { d->footmenSlider->setValue(8); }, 0},
        {"7 footmen at step 20", 20, [](EmissaryController* d) { d->footmenSlider->setValue(7); }, 0},
    };
    for (const Case& c : cases) {
        // The preparation runs at step 0. The real step is set and the counter cleared right
        // before the action, so only posts caused by the action are counted.
        Tutorial::instance().setStep(0);
        auto* d = Open<EmissaryController>();
        // Starts from 0 footmen, so that 7 or 8 is a real change whatever the dialog opened with.
        d->footmenSlider->setValue(0);
        d->selectRow(0);
        Tutorial::instance().setStep(c.step);
        heard.count = 0;
        c.act(d);
        EXPECT_EQ(heard.count, c.posts) << c.what;
        DropShown();
    }
}

TEST_F(MapMissions, AChangedTargetFallsBackToGiveGiftsWhenTheGoalIsClosed) {
    clan->Relation(4).tributeReceived[1] = 1;
    auto* d = Open<EmissaryController>();
    // The order of the clan list is not assumed. If clan 4 is in row 1, free is 0 and tributary is
    // 1; if it is in row 0, they are 1 and 0.
    const int free = RowClan(d, 0) == 4 ? 1 : 0;
    const int tributary = RowClan(d, 0) == 4 ? 0 : (RowClan(d, 1) == 4 ? 1 : 2);
    d->selectRow(free);
    d->goals->selectRow(EmissaryController::kGoalDemandTribute);
    EXPECT_EQ(d->goals->pickedValue, EmissaryController::kGoalDemandTribute);
    d->clans->rows[size_t(tributary)]->select();
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent) & 0xFFFF, 4);
    // Value and row are checked separately: the stored goal and the highlighted row have to move
    // together.
    EXPECT_EQ(d->goals->pickedValue, EmissaryController::kGoalGiveGifts);
    EXPECT_EQ(d->goals->selectedRow, EmissaryController::kGoalGiveGifts);
    // An allowed goal stays.
    d->goals->selectRow(7);
    // Goal 7 is open for both clans, so going back to the free one must leave it alone.
    d->clans->rows[size_t(free)]->select();
    EXPECT_EQ(d->goals->pickedValue, 7);
}

TEST_F(MapMissions, ATapOnAClanOfTheMapChoosesIt) {
    auto* d = Open<EmissaryController>();
    ASSERT_NE(d->mapView, nullptr);
    const int16_t target = RowClan(d, 1);
    int16_t x = 0, y = 0;
    // The clan's place is computed from its zones in map coordinates and then taken through the
    // view's transform, because mapTapped expects a point as the touch delivers it.
    zonesCentre(ClanByIndex(target)->zones, x, y);
    CZuMat2D world;
    d->mapView->GetWorldTransform(&world);
    const CZuVec2 at = world.TransformPoint({x, y});
    d->mapTapped(at.x, at.y);
    EXPECT_EQ(d->clans->selectedRow, 1);
    // The clan list's value is the row plus one, so row 1 gives 2. In the goal list, value and row
    // are equal.
    EXPECT_EQ(d->clans->pickedValue, 2);
    // The tap must write the same reference as the list does; clan 3 would be stored as
    // 0x7FF30003.
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent), (0x7FF3 << 16) | target);
    EXPECT_EQ(ScreenReadBack::VarText(wymr::kVarOpponent), ClanByIndex(target)->name);
}

TEST_F(MapMissions, SendingAnEmissaryWritesTheMissionAndLetsTheSeasonGoOn) {
    clan->goods = 50;
    clan->GainTreasure(60);
    auto* d = Open<EmissaryController>();
    d->selectRow(2);
    d->goals->selectRow(EmissaryController::kGoalGiveGifts);
    d->goodsSlider->setValue(7);
    d->treasures->selectRow(0);
    EXPECT_EQ(ScreenReadBack::Var(EmissaryController::kVarGoods), 7);
    ASSERT_TRUE(SendEnabled(d));
    // Read before sending, since the dialog gives up its handlers then and d is not used again.
    const int leader = d->chosenLeader;
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "EmissaryController", "sendMission"));
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarMissionPurpose), EmissaryController::kGoalGiveGifts);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarMissionLeader), leader);
    // The first treasure row is stored as 1, which leaves 0 free for no treasure.
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarMissionPlaceOrTreasure), 1);
    // The season goes on through a queued call, and exactly one may be waiting; the second send
    // below finds no handler and so cannot add another.
    EXPECT_EQ(ScreenReadBack::Queued(&Game::continueAfterDecision), 1);
    EXPECT_FALSE(ScreenReadBack::FireOn(CZuUIView::Get(), "EmissaryController", "sendMission")) << "its handlers are gone";
}

TEST_F(MapMissions, TheRootOpensBothDialogs) {
    for (int kind : {kScreenEmissary, kScreenCaravan}) {
        root->showDialog(kind);
        EXPECT_EQ(root->currentKind, kind);
        // Both kinds must be marked as map screens in the screen table, besides becoming the
        // root's current screen.
        EXPECT_TRUE(screenRow(kind).mapScreen);
    }
}

}  // namespace
}  // namespace zu::test
