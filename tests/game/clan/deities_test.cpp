/*
 * Drives the deity, mystery, blessing and magic-area rules of clans in a small three-clan world.
 * The tests write a clan's fields directly, call a method, then read back the return value, the
 * fields or an achievement's progress. The omen, the script variables and achievement progress
 * live outside the clans, so set-up clears the omen and the progress, and the code that changes
 * the omen or a variable midway resets it where later checks depend on it. The last test reads the
 * same player state through the scene link, which has to be installed first and detached
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class DeityTest : public ClanTest {
protected:
    // The base set-up comes first. The clan pointers are fetched only after MakeWorld, since they
    // point into the world it builds; fetched earlier they would not name these clans.
    void SetUp() override {
        ClanTest::SetUp();
        ClearAchievementProgress();
        YearOmen = kOmenNone;
        MakeWorld(3);
        player = ThePlayerClan();
        other = ClanByIndex(2);
    }
    CPlayerClan* player = nullptr;
    CClan* other = nullptr;
};

// A mystery steps 1, 2, 4 and skips 3. At its top, 4 for mystery 5 and 2 for mystery 7, another
// advance changes nothing.
TEST_F(DeityTest, MysteriesRiseInLevels) {
    player->mysteryLevel[5] = 1;
    player->AdvanceDeityLevel(5);
    EXPECT_EQ(player->mysteryLevel[5], 2);
    player->AdvanceDeityLevel(5);
    EXPECT_EQ(player->mysteryLevel[5], 4);
    player->AdvanceDeityLevel(5);
    EXPECT_EQ(player->mysteryLevel[5], 4);
    player->mysteryLevel[7] = 2;
    player->AdvanceDeityLevel(7);
    EXPECT_EQ(player->mysteryLevel[7], 2) << "only 5 and 13..15 reach 4";
    // Number 16 lies past the last mystery and answers false. Number 0 is no mystery either, but
    // asks whether at least one of the 15 can still rise.
    EXPECT_FALSE(player->CanRaiseDeityLevel(16));
    for (int m = 1; m <= 15; ++m) player->mysteryLevel[m] = m == 5 || m >= 13 ? 4 : 2;
    EXPECT_FALSE(player->CanRaiseDeityLevel(0));
    // With every mystery at its top, taking 14 from 4 down to 2 leaves exactly one that can rise,
    // and that alone turns the answer for 0 to true.
    player->mysteryLevel[14] = 2;
    EXPECT_TRUE(player->CanRaiseDeityLevel(0));
}

TEST_F(DeityTest, KnowledgeGrants) {
    // The masks hold one bit per deity, bit d for deity d: 0x8000 is deity 15 and 0x20 is deity 5.
    // Mystery 9 already stands at its top of 2, so mystery 5 is the sole candidate and no die has
    // to be queued.
    player->mysteryLevel[9] = 2, player->mysteryLevel[5] = 1;
    EXPECT_EQ(player->GrantDeityKnowledge(0x8000, 2), 0);
    EXPECT_EQ(player->mysteryLevel[5], 1) << "deity 15 grants only one at a time";
    EXPECT_EQ(player->GrantDeityKnowledge(0x8000, 1), 5);
    EXPECT_EQ(player->mysteryLevel[5], 2);
    player->mysteryLevel[13] = 1;
    EXPECT_EQ(player->GrantDeityKnowledge(0x20, 1), 13);
    EXPECT_EQ(player->mysteryLevel[13], 2);
    // Losing mysteries drops those learned back to 1.
    for (int m : {9, 13, 15, 5, 14}) player->mysteryLevel[m] = 2;
    // A count of -10 asks for more losses than there are candidates, so all five drop to 1 and the
    // surplus has no effect.
    player->GrantDeityKnowledge(0, -10);
    for (int m : {9, 13, 15, 5, 14}) EXPECT_EQ(player->mysteryLevel[m], 1) << m;
}

// What each grant raises: deity 15 one of mysteries 9 and 5, deity 5 mystery 13 and then 5
// for its own clan, other deities as many raisable mysteries as the count, a loss as many of
// 9, 13, 15, 5 and 14; and the mystery progress over the nine mysteries and the list's blessings.
TEST_F(DeityTest, KnowledgeGrantsByDeityAndTheMysteryProgress) {
    // The result is the mystery the grant settles on, not proof of a rise: in the row "5 learned
    // stays" it is 5 although the level remains 2. A die of 0 means none is queued, and only the
    // rows where mysteries 9 and 5 are both at 1 queue one, as the choice is open there.
    struct Row {
        const char* what;
        uint32_t mask;
        int main, m9, m13, m5, die, result, m9After, m13After, m5After;
    } rows[] = {
        {"15: mystery 5 learned, so 9", 0x8000, 3, 1, 1, 2, 0, 9, 2, 1, 2},
        {"15: a die of 1 gives 9", 0x8000, 3, 1, 1, 1, 1, 9, 2, 1, 1},
        {"15: a die of 2 gives 5", 0x8000, 3, 1, 1, 1, 2, 5, 1, 1, 2},
        {"15: 9 learned, 5 next", 0x8000, 3, 2, 1, 1, 0, 5, 2, 1, 2},
        {"15: both learned", 0x8000, 3, 2, 1, 4, 0, 0, 2, 1, 4},
        {"5: mystery 13 first", 0x20, 3, 1, 1, 1, 0, 13, 1, 2, 1},
        {"5: 13 from 2 to 4", 0x20, 3, 1, 2, 1, 0, 13, 1, 4, 1},
        {"5: then 5 for deity 5's own clan", 0x20, 5, 1, 4, 1, 0, 5, 1, 4, 2},
        {"5: 5 learned stays", 0x20, 5, 1, 4, 2, 0, 5, 1, 4, 2},
        {"5: 5 mastered", 0x20, 5, 1, 4, 4, 0, 0, 1, 4, 4},
        {"5: another clan's deity", 0x20, 3, 1, 4, 1, 0, 0, 1, 4, 1},
    };
    for (const Row& r : rows) {
        player->mainDeity = static_cast<int16_t>(r.main);
        player->mysteryLevel[9] = r.m9, player->mysteryLevel[13] = r.m13, player->mysteryLevel[5] = r.m5;
        // Emptying the queue keeps a die left unused by one row from deciding the next.
        dice.queue.clear();
        if (r.die) dice.Die(r.die);
        EXPECT_EQ(player->GrantDeityKnowledge(static_cast<int>(r.mask), 1), r.result) << r.what;
        EXPECT_EQ(player->mysteryLevel[9], r.m9After) << r.what;
        EXPECT_EQ(player->mysteryLevel[13], r.m13After) << r.what;
        EXPECT_EQ(player->mysteryLevel[5], r.m5After) << r.what;
    }

    // Another deity raises as many of the raisable mysteries as it may, one level each.
    auto raised = [this](const int (&before)[16]) {
        int n = 0;
        for (int m = 1; m <= 15; ++m) n += player->mysteryLevel[m] != before[m];
        return n;
    };
    // The highest level of each mystery, by its number: 4 for 5, 13, 14 and 15, otherwise 2.
    const int tops[16] = {0, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4};
    for (auto [count, expected] : {std::pair{2, 2}, std::pair{5, 3}}) {
        std::copy(std::begin(tops), std::end(tops), player->mysteryLevel);
        // Leaves just 1, 7 and 14 raisable. A count of 2 therefore raises two of them, while a
        // count of 5 stops at three. The array below repeats these levels by hand and has to
        // change together with this line.
        player->mysteryLevel[1] = 1, player->mysteryLevel[7] = 1, player->mysteryLevel[14] = 2;
        const int before[16] = {0, 1, 2, 2, 2, 4, 2, 1, 2, 2, 2, 2, 2, 4, 2, 4};
        EXPECT_EQ(player->GrantDeityKnowledge(static_cast<int>(DeityBit(3)), count), 0);
        EXPECT_EQ(raised(before), expected) << count;
        // Which mysteries get picked is left open, so 14 may stay at 2 or go to 4, but a level of
        // 3 would be an error.
        EXPECT_TRUE(player->mysteryLevel[14] == 2 || player->mysteryLevel[14] == 4);
    }
    // A loss takes as many as it names from 9, 13, 15, 5 and 14, never another mystery.
    for (int m = 1; m <= 15; ++m) player->mysteryLevel[m] = 2;
    int before[16];
    std::copy(player->mysteryLevel, player->mysteryLevel + 16, before);
    player->GrantDeityKnowledge(0, -2);
    EXPECT_EQ(raised(before), 2);
    for (int m : {1, 2, 3, 4, 6, 7, 8, 10, 11, 12}) EXPECT_EQ(player->mysteryLevel[m], 2) << m;

    // Progress: the mysteries of the nine that are at their top, over 9 plus the listed
    // deities' named blessing slots, of which the known ones count too.
    player->deityList = 0;
    // The empty deity list keeps blessings out of the divisor, leaving the bare 9. Of the levels
    // set here 6, 7, 11 and 15 count, and 5 does not because its top is 4, so the progress is 400
    // / 9 = 44 in whole numbers.
    for (int m = 1; m <= 15; ++m) player->mysteryLevel[m] = 1;
    player->mysteryLevel[1] = player->mysteryLevel[12] = 2;  // not among the nine
    player->mysteryLevel[6] = player->mysteryLevel[7] = player->mysteryLevel[11] = 2;  // at their top
    player->mysteryLevel[5] = 2;  // 5 goes on to 4
    player->mysteryLevel[15] = 4;
    player->ReportMysteryProgress();
    EXPECT_EQ(AchievementProgress(34), 4 * 100 / 9);
    player->deityList = DeityBit(3);
    int named = 0;
    for (int slot = 0; slot < 4; ++slot) {
        // All four slots are marked known, but a state of -1 marks a slot that must count neither
        // as known nor in the divisor. With two usable slots the progress would be (4 + 2) * 100 /
        // 11 = 54.
        player->blessingKnowledge[2][slot] = 1;
        named += player->BlessingState(3, slot) != -1;
    }
    // Without a usable slot the next check would merely repeat the previous figure and prove
    // nothing about blessings.
    ASSERT_GT(named, 0);
    player->ReportMysteryProgress();
    EXPECT_EQ(AchievementProgress(34), (4 + named) * 100 / (named + 9));
}

TEST_F(DeityTest, DeityListAndMythwalks) {
    // The ids come out in ascending order, whatever order the bits were joined in. Rows count from
    // 1, so row 2 is deity 7, and row 4, past the three entries, gives 0.
    player->deityList = DeityBit(3) | DeityBit(kDeityChaos) | DeityBit(kDeityTrickster);
    EXPECT_EQ(player->DeityListIds(), (std::vector<int16_t>{3, 7, 12}));
    EXPECT_EQ(player->DeityAtListRow(2), 7);
    EXPECT_EQ(player->DeityAtListRow(4), 0);
    // Blessing knowledge is indexed by deity number less one, unlike mystery levels, which use the
    // number itself. Putting deity 20 on the list also teaches the clan its slot 1.
    player->blessingKnowledge[19][1] = 0;
    player->AddDeityToList(DeityBit(20));
    EXPECT_EQ(player->blessingKnowledge[19][1], 1);
    EXPECT_TRUE(player->deityList & DeityBit(20));
    player->SetMythwalkDone(10, true);
    EXPECT_TRUE(player->mythwalkDone[9]);
    EXPECT_EQ(AchievementProgress(6), 0) << "Mythwalk 10 does not count";
    player->SetMythwalkDone(1, true);
    player->SetMythwalkDone(2, true);
    // Two of the nine counted Mythwalks give 200 / 9 = 22; the tenth, done earlier, adds nothing.
    EXPECT_EQ(AchievementProgress(6), 22);
    EXPECT_EQ(player->lastMythwalkDate, ScriptGameDate);
    // The nine Mythwalks of the magic screen's list make the whole achievement; the tenth,
    // kept like them, never takes it past 100.
    for (int k = 3; k <= 9; ++k) player->SetMythwalkDone(k, true);
    EXPECT_EQ(AchievementProgress(6), 100);
    player->SetMythwalkDone(10, false);
    EXPECT_TRUE(player->mythwalkDone[9]) << "a Mythwalk once done stays done";
    EXPECT_EQ(AchievementProgress(6), 100);
    // Holy-places progress leaves deities 2, 7 and 12 out; none left reports 0.
    player->deityList = DeityBit(2) | DeityBit(kDeityTrickster);
    player->ReportHolyPlaceProgress();
    EXPECT_EQ(AchievementProgress(33), 0);
    player->deityList = DeityBit(3) | DeityBit(kDeityHealing);
    // One of the two counted deities has a shrine: 1 * 100 / 2 = 50.
    player->shrineMask = DeityBit(kDeityHealing);
    player->ReportHolyPlaceProgress();
    EXPECT_EQ(AchievementProgress(33), 50);
}

TEST_F(DeityTest, MagicAreaPoints) {
    // Each row sets the clan type and the omen afresh, so no row depends on the one before. Rows
    // come in contrasts: omen 77 takes the player's war points to 0, while another clan of the
    // same type keeps its 2.
    struct Row {
        const char* what;
        bool playerClan;
        int16_t clanType;
        int area;
        int omen;
        int points;
    } rows[] = {
        {"war for another clan of type 1", false, 1, 10, -1, 2},
        {"births with every worshipper", false, 1, 1, -1, 2},
        {"diplomacy", false, 0, 3, -1, 3},
        {"the player's mysteries as a war clan", true, 0, 7, -1, 0},
        {"the player's crops in a bad omen", true, 1, 2, 71, 0},
        {"the player's health", true, 1, 4, -1, 1},
        {"destiny outside a tribe", false, 1, 11, -1, 0},
        {"an unknown area", true, 1, 13, -1, 1},
        {"war for another clan of type 2", false, 2, 10, -1, 1},
        {"war for another clan of type 0, long of its type", false, 0, 10, -1, 3},
        {"the player's war in omen 77", true, 1, 10, 77, 0},
        {"another clan's war ignores the omen", false, 1, 10, 77, 2},
        {"mysteries for another clan of type 2", false, 2, 7, -1, 3},
        {"the player's trade in omen 76", true, 1, 9, 76, 0},
    };
    for (const Row& r : rows) {
        CClan* c = r.playerClan ? static_cast<CClan*>(player) : other;
        c->clanType = r.clanType;
        YearOmen = static_cast<int16_t>(r.omen);
        EXPECT_EQ(c->MagicAreaPoints(r.area), r.points) << r.what;
    }
    YearOmen = kOmenNone;
    // The story's variables close the player's areas only.
    for (const auto& [variable, area] : {std::pair{544, 2}, std::pair{546, 5}, std::pair{551, 10}}) {
        // With this type both clans have points in all three areas, so a 0 for the player can come
        // only from the variable.
        player->clanType = other->clanType = kClanBalanced;
        ScriptVarSetInt(static_cast<int16_t>(variable), 1);
        EXPECT_EQ(player->MagicAreaPoints(area), 0) << variable;
        EXPECT_GT(other->MagicAreaPoints(area), 0) << variable;
        // Clearing the variable shows that the area opens again, and keeps it from affecting later
        // checks.
        ScriptVarSetInt(static_cast<int16_t>(variable), 0);
        EXPECT_GT(player->MagicAreaPoints(area), 0) << variable;
    }
    // In a tribe: quests gain a point, and the twelfth area is 1, or 2 with a great temple.
    const int16_t tribe = other->tribe;
    // Tribe 0 means no tribe. The clan's own value is saved before and put back after, as these
    // checks overwrite it.
    other->tribe = 0;
    EXPECT_EQ(other->MagicAreaPoints(8), 2);
    EXPECT_EQ(other->MagicAreaPoints(12), 0);
    other->tribe = 1;
    other->greatTempleMask = 0;
    EXPECT_EQ(other->MagicAreaPoints(8), 3);
    EXPECT_EQ(other->MagicAreaPoints(12), 1);
    other->greatTempleMask = DeityBit(5);
    EXPECT_EQ(other->MagicAreaPoints(12), 2);
    other->tribe = tribe;
    // Herds for the player without worshippers and base 0: only in year 1329 with var 257.
    player->clanType = kClanWar;
    EXPECT_EQ(player->MagicAreaPoints(5), 0);
    ScriptVarSetBool(kVarTutorial, true);
    EXPECT_EQ(player->MagicAreaPoints(5), 1);
}

TEST_F(DeityTest, BlessingGroupsInTheirOrder) {
    // Pairs of deity and blessing slot in display order, which is sorted by neither number, so the
    // sequence itself is under test. Group g sits at index g - 1; the sixth is empty because that
    // group shows Mythwalks.
    const std::vector<std::pair<int, int>> groups[7] = {
        {{6, 1}, {17, 0}, {13, 0}, {14, 2}, {5, 0}, {17, 1}, {3, 0}, {6, 2}, {15, 1}, {5, 3}, {14, 0}, {6, 3}, {3, 1}},
        {{13, 1}, {7, 1}, {11, 0}, {11, 3}, {8, 2}, {20, 2}, {1, 2}},
        {{9, 1}, {9, 0}, {9, 2}, {9, 3}},
        {{8, 0}, {18, 0}, {19, 0}, {15, 0}, {20, 1}, {8, 1}, {5, 1}, {18, 2}, {5, 2}, {15, 2}, {8, 3}, {16, 0}, {15, 3}},
        {{7, 0}, {6, 0}, {11, 1}, {4, 0}, {1, 0}, {4, 1}, {4, 3}, {11, 2}, {10, 0}, {1, 1}, {4, 2}, {20, 3}},
        {},
        {{19, 1}, {14, 1}},
    };
    // Blessings of unlisted deities are hidden, so all twenty go on the list to make each group
    // complete in mode 2.
    for (int d = 1; d <= 20; ++d) player->deityList |= DeityBit(d);
    for (int g = 1; g <= 7; ++g) {
        if (g == 6) continue;
        std::string list;
        int n = 0;
        for (auto [d, slot] : groups[g - 1]) {
            if (!list.empty()) list += "\r";
            list += WorldBlessingName(d, slot);
            // Entries count from 1, and n advances inside the call; the message after it prints
            // the number just used.
            EXPECT_EQ(std::string(player->NthGroupBlessingText(g, static_cast<int16_t>(++n), 2)),
                      std::string(WorldBlessingDescription(d, slot)) + " (" + WorldDeityName(d) + ")")
                << g << "/" << n;
        }
        EXPECT_EQ(std::string(player->GroupBlessingList(g, 2)), list) << g;
        // One past the last entry gives an empty text, which tells a caller where the group ends.
        EXPECT_STREQ(player->NthGroupBlessingText(g, static_cast<int16_t>(n + 1), 2), "") << g;
    }
    // Group 6: the nine Mythwalks, all of them in mode 1, a star for each one done.
    player->mythwalkDone[1] = true;
    std::string walks;
    for (int k = 1; k <= 9; ++k) {
        if (!walks.empty()) walks += "\r";
        walks += WorldMythwalkName(k);
        if (k == 2) walks += " \xE2\x98\x85";
    }
    EXPECT_EQ(std::string(player->GroupBlessingList(6, 1)), walks);
}

TEST_F(DeityTest, BlessingLists) {
    player->deityList = DeityBit(kDeityTrade);
    // The third argument filters the list: 2 shows all blessings of listed deities, 1 those the
    // clan knows, 0 those in force, meaning with a countdown running. With nothing known, mode 2
    // still lists four and mode 1 none.
    for (int s = 0; s < 4; ++s) player->blessingKnowledge[8][s] = 0;
    EXPECT_STREQ(player->GroupBlessingList(3, 2), "Good Bargain\rOpen Roads\rFull Caravans\rHonest Scales");
    EXPECT_STREQ(player->GroupBlessingList(3, 1), "");
    player->blessingKnowledge[8][2] = 1;
    EXPECT_STREQ(player->GroupBlessingList(3, 1), "Full Caravans");
    EXPECT_STREQ(player->GroupBlessingList(3, 0), "") << "known but not in force";
    player->blessingCountdown[8][2] = 3;
    EXPECT_STREQ(player->GroupBlessingList(3, 0), "Full Caravans");
    // The number counts within the filtered list: slot 2 is the third entry in mode 2 but the
    // first in mode 0.
    EXPECT_STREQ(player->NthGroupBlessingText(3, 1, 0), "the blessing of full caravans (Trader)");
    EXPECT_STREQ(player->NthGroupBlessingText(3, 2, 0), "");
    // Deity 6 is not listed: whatever the clan knows, it shows nowhere.
    player->blessingKnowledge[5][1] = 1;
    EXPECT_STREQ(player->GroupBlessingList(1, 1), "");
    EXPECT_EQ(player->UnknownBlessingCount(2), 0);
    // Four slots less the one known leaves 3. Asking for deity 0 adds up the listed deities.
    EXPECT_EQ(player->UnknownBlessingCount(kDeityTrade), 3);
    player->deityList = DeityBit(kDeityTrade) | DeityBit(kDeityTrickster);
    EXPECT_EQ(player->UnknownBlessingCount(0), 3) << "deity 7 is left out";
    // Positions count from 1, so position 3 reads slot 2, the known one. Deity 2 has no blessing
    // there and gives -1; position 5 lies past the four slots and gives 0.
    EXPECT_EQ(player->KnowledgeAtPosition(9, 3), 1);
    EXPECT_EQ(player->KnowledgeAtPosition(2, 1), -1);
    EXPECT_EQ(player->KnowledgeAtPosition(9, 5), 0);
}

}  // namespace
}  // namespace clan_test

namespace clan_test {
namespace {

TEST_F(DeityTest, TheSceneFlowSeesTheDeities) {
    // The link has to be in place before ClanLink() is used.
    InstallSceneFlow();
    player->deityList = DeityBit(kDeityTrade) | DeityBit(kDeityHealing);
    player->mysteryLevel[6] = 2;
    for (int s = 0; s < 4; ++s) player->blessingKnowledge[8][s] = s == 0 ? 1 : 0;
    EXPECT_EQ(ClanLink().DeityListMask(), DeityBit(kDeityTrade) | DeityBit(kDeityHealing));
    EXPECT_EQ(ClanLink().DeityLevel(6), 2);
    // A mystery number past 15 reads as level 0.
    EXPECT_EQ(ClanLink().DeityLevel(16), 0);
    EXPECT_EQ(ClanLink().UnknownBlessingCount(kDeityTrade), 3);
    // The link is shared beyond this test, so it is detached before the clans behind it go away.
    SetClanLink(nullptr);
}

}  // namespace
}  // namespace clan_test
