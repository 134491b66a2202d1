// The management screens' actions on the player's clan, and the reports and scores that the
// screens and other rules read of it.
#include <gtest/gtest.h>

#include <utility>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/tribe.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Gives the tests a player clan in a plain, known state: no persons, an empty ring, 100 healthy
// farmers, 20 weaponthanes, 100 goods and every mood at zero. A test changes just what it needs,
// calls one action on p, and reads back the clan's fields, the script variables and the pending
// scenes. Rolls that must be exact are queued in dice beforehand.
class ManagementTest : public ClanTest {
protected:
    // The world has to be made before p is taken from it, and the fields are reset afterwards so
    // that nothing MakeWorld put in the clan can shift an expected number.
    void SetUp() override {
        ClanTest::SetUp();
        YearOmen = kOmenNone;
        MakeWorld(6);
        ClearPendingQueue();
        SagaClear();
        ClearAchievementProgress();
        InstallSceneFlow();
        p = ThePlayerClan();
        p->persons.clear();
        p->relations.clear();
        // The ring holds person numbers counted from 1, and -1 is an empty seat. With the persons
        // gone, an old number here would name nobody.
        for (int16_t& s : p->ring) s = -1;
        p->farmers = {100, 0, 0, 0};
        p->weaponthanes = {20, 0, 0, 0};
        p->crafters = p->hunters = p->nobles = p->thralls = {};
        for (int16_t& c : p->children) c = 0;
        p->treasures = TreasureSet();
        p->goods = 100;
        p->food = 500;
        p->cows = 100;
        p->mood = p->farmersMood = p->weaponthanesMood = 0;
        p->shrineMask = p->templeMask = p->greatTempleMask = p->otherHolyPlaceMask = 0;
        for (CClan* c : Clans()) c->enslaved = false;
        // Dates count eleven steps to a year, so this is four steps into 1335; dividing by 11
        // gives back the year that the reports and the saga use.
        ScriptGameDate = 1335 * 11 + 4;
    }
    // The pending queue and the clan link live outside the fixture, so they are reset here before
    // the base class takes the world down.
    void TearDown() override {
        ClearPendingQueue();
        SetClanLink(nullptr);
        ClanTest::TearDown();
    }
    // Matches the countdown as well as the scene, so it is stricter than IsScenePending: a scene
    // queued for another moment does not count.
    bool Queued(int32_t scene, int16_t countdown) const {
        for (const CPendingScene& e : PendingScenes())
            if (e.id == scene && e.countdown == countdown) return true;
        return false;
    }
    // Persons are numbered from 1 in the order they are added, and SetRing and mission leaders use
    // those numbers. Leadership is the fifth of the seven skills; the others stay at 3 so that
    // they cannot decide a comparison.
    void AddPerson(const char* name, char sex, uint32_t deities, double leadership) {
        p->persons.push_back(MakePerson(1, name, sex, deities, {3, 3, 3, 3, leadership, 3, 3}));
    }
    // Queues a mission as if the party had just left. The leader is a person number, so a test
    // that reads the leader's name must add that person first.
    void SendParty(int32_t kind, int16_t target, int16_t leader = 1) {
        CMissionInfo m;
        m.target = target;
        m.leader = leader;
        m.travelTime = 3;
        QueueMissionEntry(kind, m);
    }
    CPlayerClan* p = nullptr;
};

// Recruits cost 3 goods a head, or 4 with gifts, and the goods limit how many are promoted.
// Dismissal costs mood, less of it when severance of 1 good a head is paid in full.
TEST_F(ManagementTest, WeaponthanesRecruitedWithinTheGoodsAndDismissedWithMood) {
    struct Case {
        const char* name;
        int16_t before, newTotal;
        bool farmers, outside, gifts, severance, treasure117;
        int16_t goods;
        int die;  // 0: no roll
        // In the first row 10 more are wanted, but 24 goods pay for 24 / 3 = 8, so 18 thanes and
        // 92 farmers result. With the treasure a roll of 10 brings 13 for 39 goods, yet 12 when
        // just 12 are wanted. In the mixed row the roll brings 2 and 8 farmers make up the rest,
        // for 30 goods.
        int16_t thanes, mood, goodsLeft, farmersLeft;
    } cases[] = {
        {"promoted, goods for 8", 10, 20, true, false, false, false, false, 24, 0, 18, 0, 0, 92},
        {"promoted with gifts, goods for 6", 10, 20, true, false, true, false, false, 24, 0, 16, 0, 0, 94},
        {"outside only", 10, 30, false, true, false, false, false, 300, 10, 20, 0, 270, 100},
        {"outside with the treasure", 10, 30, false, true, false, false, true, 300, 10, 23, 0, 261, 100},
        {"the treasure never beyond the cap", 10, 22, false, true, false, false, true, 300, 10, 22, 0, 264, 100},
        {"half from outside, the rest promoted", 10, 20, true, true, false, false, false, 300, 2, 20, 0, 270, 92},
        {"neither source", 10, 20, false, false, false, false, false, 300, 0, 10, 0, 300, 100},
        {"5 of 20 dismissed", 20, 15, false, false, false, false, false, 100, 0, 15, -5, 100, 100},
        {"5 of 12 dismissed", 12, 7, false, false, false, false, false, 100, 0, 7, -10, 100, 100},
        {"all 12 dismissed: once, none remain", 12, 0, false, false, false, false, false, 100, 0, 0, -12, 100, 100},
        {"severance paid", 12, 7, false, false, false, true, false, 100, 0, 7, -5, 95, 100},
        {"severance beyond the goods", 12, 7, false, false, false, true, false, 3, 0, 7, -10, 0, 100},
    };
    for (const Case& c : cases) {
        p->weaponthanes = {c.before, 0, 0, 0};
        p->farmers = {100, 0, 0, 0};
        p->goods = c.goods;
        p->weaponthanesMood = 0;
        p->treasures = TreasureSet();
        if (c.treasure117) p->GainTreasure(117);
        // Rolls left over from a row that went wrong must not feed the next one.
        dice.queue.clear();
        if (c.die) dice.Die(c.die);
        p->ManageWeaponthanes(c.newTotal, c.farmers, c.outside, c.gifts, c.severance);
        EXPECT_EQ(p->weaponthanes.healthy, c.thanes) << c.name;
        EXPECT_EQ(p->weaponthanesMood, c.mood) << c.name;
        EXPECT_EQ(p->goods, c.goodsLeft) << c.name;
        EXPECT_EQ(p->farmers.healthy, c.farmersLeft) << c.name;
        // A roll still queued would mean that the recruiting die was not thrown where the row
        // expects it.
        EXPECT_TRUE(dice.queue.empty()) << c.name;
    }
}

// The first argument of FreeThralls is how many thralls to keep, not how many to free. Choice 1
// adopts, 2 sends away, and 3 leaves it to the thralls, whose own mood then matters.
TEST_F(ManagementTest, FreedThrallsJoinOrLeave) {
    struct Case {
        const char* name;
        int16_t choice, thrallMood, farmersMood;
        bool feudWithTheirKin;
        int32_t scene;
        // Of the ten freed, the six healthy ones show in the healthy farmers, 100 + 6. When the
        // thralls choose to stay, the farmers' mood also rises by 10, from -2 to 8; plain adoption
        // leaves it alone.
        int16_t farmers, farmersMoodAfter;
    } cases[] = {
        {"adopted", 1, 0, 0, false, 73, 106, 0},
        {"sent away", 2, 0, 0, false, 72, 100, 0},
        {"they decide to stay", 3, 5, -2, false, 73, 106, 8},
        {"they decide to leave", 3, 2, -2, false, 72, 100, -2},
        {"a feud with their kin sends them away", 1, 0, 0, true, 72, 100, 0},
    };
    for (const Case& c : cases) {
        ClearPendingQueue();
        p->farmers = {100, 0, 0, 0};
        p->thralls = {6, 0, 4, 0};
        p->farmersMood = c.farmersMood;
        ScriptVarSetInt(kVarThrallMorale, c.thrallMood);
        // Enslaving clan 3 makes it the thralls' kin. The feud alone then overrides choice 1, and
        // the result is the same as for sending them away.
        ClanByIndex(3)->enslaved = c.feudWithTheirKin;
        p->relations.clear();
        if (c.feudWithTheirKin) p->Relation(3).feud = 1;
        p->FreeThralls(0, c.choice);
        EXPECT_EQ(p->farmers.healthy, c.farmers) << c.name;
        EXPECT_EQ(p->farmersMood, c.farmersMoodAfter) << c.name;
        EXPECT_EQ(p->thralls.healthy, 0) << c.name;
        EXPECT_EQ(p->thralls.sick, 0) << c.name;
        EXPECT_TRUE(Queued(c.scene, -1)) << c.name;
        EXPECT_EQ(ScriptVarGetInt(kVarThrallMorale), 0) << c.name;  // no thralls left
    }
    // Freeing part of them takes the healthy first.
    p->thralls = {6, 0, 4, 0};
    // Seven of the ten are kept, so three go: the healthy drop from 6 to 3 and the sick stay at 4.
    p->FreeThralls(7, 1);
    EXPECT_EQ(p->thralls.healthy, 3);
    EXPECT_EQ(p->thralls.sick, 4);
}

// Group 1 is the farmers, 2 the weaponthanes and 3 both. A gift to both splits the rise and rounds
// down: 32 goods are worth 7 to one group but 3 to each of two. GiveGifts returns the goods that
// remain.
TEST_F(ManagementTest, GiftsRaiseMoodByTheirSize) {
    struct Case {
        int16_t amount, group, farmers, thanes;
    } cases[] = {
        {10, 1, 2, 0}, {20, 1, 5, 0}, {32, 1, 7, 0}, {32, 2, 0, 7}, {10, 3, 1, 1}, {20, 3, 2, 2}, {32, 3, 3, 3},
    };
    for (const Case& c : cases) {
        p->goods = 100;
        p->farmersMood = p->weaponthanesMood = 0;
        EXPECT_EQ(p->GiveGifts(c.amount, c.group), 100 - c.amount);
        EXPECT_EQ(p->farmersMood, c.farmers) << c.amount << "/" << c.group;
        EXPECT_EQ(p->weaponthanesMood, c.thanes) << c.amount << "/" << c.group;
    }
}

// Sizes 1 to 3 set the scale of the feast, and adding 10 invites the neighbours. For 294 people a
// small feast takes 3 food and 1 cow; size 3 takes three times that, and so does a small one with
// two neighbouring clans.
TEST_F(ManagementTest, FeastsEatByGuestsAndHeads) {
    struct Case {
        const char* name;
        int16_t size, food;
        bool treasure133;
        // In the short row 9 food and 3 cows are due but there are 4 food, so the 5 missing are
        // taken as cattle: 100 - 3 - 5 = 92. The treasure row ends at mood 4, although the plain
        // feasts of size 1 and 3 give 1 and 3.
        int16_t foodLeft, cowsLeft, mood, guestAttitude;
    } cases[] = {
        {"small feast for 294", 1, 500, false, 497, 99, 1, 0},
        {"large feast", 3, 500, false, 491, 97, 3, 0},
        {"small feast with two neighbours", 11, 500, false, 491, 97, 1, 1},
        {"too little food: cattle make up for it", 11, 4, false, 0, 92, 1, 1},
        {"the treasure cheers", 2, 500, true, 494, 98, 4, 0},
    };
    for (const Case& c : cases) {
        p->farmers = {294, 0, 0, 0};
        p->weaponthanes = {};
        p->food = c.food;
        p->cows = 100;
        p->mood = 0;
        p->treasures = TreasureSet();
        if (c.treasure133) p->GainTreasure(133);
        p->relations.clear();
        // Clans 2 and 3 are adjacent while clan 4 is merely nearby. Being nearby earns no
        // invitation, so the attitude of clan 4 must stay at 0 in all rows.
        p->Relation(2).adjacent = p->Relation(3).adjacent = true;
        p->Relation(4).nearby = true;
        p->HoldFeast(c.size);
        EXPECT_EQ(p->food, c.foodLeft) << c.name;
        EXPECT_EQ(p->cows, c.cowsLeft) << c.name;
        EXPECT_EQ(p->mood, c.mood) << c.name;
        EXPECT_EQ(p->Relation(2).attitude, c.guestAttitude) << c.name;
        EXPECT_EQ(p->Relation(4).attitude, 0) << c.name;
    }
}

// The argument chooses the source of the recruits. Source 0 leads to scene 51, while the draws
// from source 4 and from the neighbours lead to scene 50, with the numbers recruited left in
// script variables for it.
TEST_F(ManagementTest, RecruitedFarmersGoToTheirScene) {
    p->RecruitFarmers(0);
    EXPECT_TRUE(Queued(51, 1));

    // Land and cattle offered to a small clan (size bonus 2), one roll of 5 from source 4.
    ClearPendingQueue();
    ScriptVarSetInt(kVarRecruitOffer, 3);
    p->farmersMood = 0;
    // The rolls are used in the order they are queued, so a change in the order of throws inside
    // RecruitFarmers would change the sums below.
    dice.Die(5), dice.Die(1), dice.Die(1), dice.Die(3);  // three d10 then the d6
    p->RecruitFarmers(4);
    EXPECT_EQ(p->farmersMood, -10);
    EXPECT_EQ(ScriptVarGetInt(kVarFarmersRecruited), 5 + 1 + 1 + 4 - 3);
    EXPECT_EQ(ScriptVarGetInt(kVarRecruitingTally), 3 + 8 + 2);
    EXPECT_TRUE(Queued(50, 1));

    // Neighbours give up people and like us less; a failed draw still costs a little.
    ClearPendingQueue();
    ScriptVarSetInt(kVarRecruitOffer, 1);
    p->Relation(2).adjacent = p->Relation(3).adjacent = true;
    ClanByIndex(2)->active = ClanByIndex(3)->active = true;
    dice.Die(1), dice.Die(7), dice.Die(15);  // clan 2: f = 1 + 4 - 1 + 9, tally 12 - 7; clan 3: f = -1
    p->RecruitFarmers(1);
    EXPECT_EQ(ScriptVarGetInt(kVarFarmersRecruited), 13);
    EXPECT_EQ(ScriptVarGetInt(kVarRecruitingTally), 5);
    // The attitude falls by as many people as the clan gave up, here 13. Clan 3 gave none, and its
    // -1 adds nothing to the 13 recruited.
    EXPECT_EQ(p->Relation(2).attitude, -13);
    EXPECT_EQ(p->Relation(3).attitude, -1);
    // The queue was emptied before this draw; otherwise the scene 50 of the draw before would
    // satisfy the check.
    EXPECT_TRUE(Queued(50, 1));

    // The tribe's members draw; the tribe likes it less either way.
    ClearPendingQueue();
    ScriptVarSetInt(kVarTribalMood, 0);
    p->RecruitFarmers(8);  // no tribe: no members to draw from
    // The mood drops by 5 even though nobody could be drawn, so the cost is for the asking and not
    // for the success.
    EXPECT_EQ(ScriptVarGetInt(kVarTribalMood), -5);
}

// Of nine thralls, the five offered take the four who are not healthy and then one healthy, which
// leaves 5 - 1 = 4.
TEST_F(ManagementTest, OfferedThrallsGoSickFirstAndOffendTheirKin) {
    ClanByIndex(3)->enslaved = true;
    p->thralls = {5, 0, 2, 2};
    ScriptVarSetInt(kVarThrallMorale, 10);
    // One die is thrown for each thrall offered, and their sum is what morale loses: five rolls of
    // 4 make 20.
    dice.Die(4), dice.Die(4), dice.Die(4), dice.Die(4), dice.Die(4);
    ClanLink().PayOffering(0, 0, 5);
    EXPECT_EQ(p->thralls.sick, 0);
    EXPECT_EQ(p->thralls.wounded, 0);
    EXPECT_EQ(p->thralls.healthy, 4);
    EXPECT_EQ(ScriptVarGetInt(kVarThrallMorale), 10 - 20);
    EXPECT_EQ(p->Relation(3).attitude, -13);
    EXPECT_EQ(p->Relation(3).resentment, 1);
    // Clan 2 has nobody enslaved here, so the offering must not even make a relation entry for it.
    EXPECT_EQ(p->relations.count(2), 0u);

    // None offered: nothing changes; more than there are: none left, and their kin are free.
    p->SacrificeThralls(0);
    EXPECT_EQ(p->thralls.healthy, 4);
    // Nine are asked for and four are left, so the count must stop at zero. With no thralls left
    // their morale goes back to 0 and the kin clan's enslaved mark is lifted.
    p->SacrificeThralls(9);
    EXPECT_EQ(p->thralls.Total(), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarThrallMorale), 0);
    EXPECT_FALSE(ClanByIndex(3)->enslaved);
}

// Covers the three outcomes of SetClanType in one run: the same type again, a real change, and a
// change under a trickster chief. The steps build on each other, as the type, the queue and the
// lore carry over.
TEST_F(ManagementTest, ReorganisingTheClan) {
    p->clanType = kClanBalanced;
    p->mood = 50;
    p->SetClanType(kClanBalanced);
    // Choosing the type the clan already has still costs 5 mood, but it is not a reorganisation
    // and leaves no entry in the saga.
    EXPECT_EQ(p->mood, 45);
    EXPECT_EQ(SagaLog().WorkingText().find("reorganized"), std::string::npos);

    YearOmen = kOmenUndeadRaid;
    p->SetYearsAsClanType(7);
    p->SetClanType(kClanPeace);
    EXPECT_EQ(p->clanType, 2);
    // The seven years set above are lost, since the count starts again with the new type.
    EXPECT_EQ(p->yearsAsClanType, 0);
    EXPECT_NE(SagaLog().WorkingText().find("We reorganized as a Peace clan."), std::string::npos);
    EXPECT_TRUE(Queued(388, -100));
    // Changing the type while this omen stands queues scene 388 and uses the omen up.
    EXPECT_EQ(YearOmen, kOmenNone);

    // A trickster chief is challenged by the best leader off the ring and stirs up trouble.
    AddPerson("Chief", 'm', DeityBit(kDeityTrickster), 3);
    AddPerson("Rival", 'm', 0, 5);
    // Person 1 holds the first seat, which is the chief's, and person 2 is left off the ring so
    // that there is someone to challenge.
    const int16_t seats[kRingSeats] = {1, -1, -1, -1, -1, -1, -1};
    p->SetRing(seats);
    ClearPendingQueue();
    p->SetClanType(kClanWar);
    // The entries are counted instead of asking IsScenePending, so that a scene queued twice would
    // fail the test.
    int challenge = 0, mischief = 0;
    for (const CPendingScene& e : PendingScenes()) {
        if (e.id == 491) {
            ++challenge;
            // No dice are queued for this change, so either of two neighbouring countdowns is
            // accepted.
            EXPECT_TRUE(e.countdown == 3 || e.countdown == 4);
        }
        if (e.id == 532) {
            ++mischief;
            EXPECT_TRUE(e.countdown == 4 || e.countdown == 5);
        }
    }
    EXPECT_EQ(challenge, 1);
    EXPECT_EQ(mischief, 1);
    EXPECT_EQ(ScriptVars[kVarRingSeat1Challenger].PersonIndex(), 2);
    EXPECT_EQ(AchievementProgress(31), 100);
    // The lore is stored by deity number less one, so row 6 belongs to deity 7. Becoming a war
    // clan teaches its first two blessings.
    EXPECT_EQ(p->blessingKnowledge[6][0], 1);
    EXPECT_EQ(p->blessingKnowledge[6][1], 1);

    // Again with an ordinary chief who leads best: no challenge, and deity 7's lore fades.
    p->Person(1)->deityMask = 0;
    p->Person(1)->skills[kLeadership - 1] = 6;
    p->SetClanType(kClanBalanced);
    // The queue was not cleared after the war change, so this also shows that a new change
    // withdraws the challenge the last one left.
    EXPECT_FALSE(IsScenePending(491));
    EXPECT_EQ(p->blessingKnowledge[6][0], 0);
}

// The leadership challenge: the best leader off the ring challenges when a die of 10 falls
// below ten times the Leadership it has over the chief's (2.5 - 2 gives 5).
TEST_F(ManagementTest, TheLeadershipChallengeByTheDie) {
    AddPerson("Chief", 'm', 0, 2);
    AddPerson("Rival", 'm', 0, 2.5);
    const int16_t seats[kRingSeats] = {1, -1, -1, -1, -1, -1, -1};
    p->SetRing(seats);
    // The two rolls sit on either side of the limit of 5: a 4 falls below it and brings the
    // challenge, while a 5 does not.
    for (auto [roll, challenged] : {std::pair{4, true}, std::pair{5, false}}) {
        ClearPendingQueue();
        dice.queue.clear();
        dice.Die(roll);
        dice.Die(3);  // the countdown's die of 5
        // Alternates between types 2 and 1, so that the second pass is a real change as well.
        // Asking for the present type would cost mood and never reach the die.
        p->SetClanType(static_cast<int16_t>(p->clanType == kClanBalanced ? 2 : 1));
        // RemovePendingScene gives back the countdown it found: a base of 4 plus the roll of 3
        // makes 7, and kNoCountdown means that the scene was not queued. When no challenge comes
        // the second roll stays unused, which is why the dice are cleared on each pass.
        EXPECT_EQ(RemovePendingScene(491), challenged ? 7 : kNoCountdown) << roll;
        EXPECT_FALSE(IsScenePending(532)) << roll;
    }
    // A seated rival never challenges.
    const int16_t both[kRingSeats] = {1, 2, -1, -1, -1, -1, -1};
    p->SetRing(both);
    ClearPendingQueue();
    dice.queue.clear();
    // The lowest roll would pass the limit of 5, so nothing but the rival's seat can be what
    // prevents the challenge here.
    dice.Die(1);
    p->SetClanType(kClanWar);
    EXPECT_FALSE(IsScenePending(491));
}

// What the screens cannot ask but the actions still guard: freeing no thralls (or more than
// there are), promoting more farmers than there are, and a trickster chief with nobody off
// the ring to challenge him.
TEST_F(ManagementTest, ActionsKeepTheirCountsSound) {
    p->thralls = {6, 0, 4, 0};
    // There are 6 + 4 = 10 thralls. Keeping 10 frees none and keeping 12 would free -2, and
    // neither may move people or queue a scene.
    for (int16_t newTotal : {10, 12}) {
        p->FreeThralls(newTotal, 1);
        EXPECT_EQ(p->thralls.healthy, 6) << newTotal;
        EXPECT_EQ(p->thralls.sick, 4) << newTotal;
        EXPECT_EQ(p->farmers.healthy, 100) << newTotal;
        EXPECT_FALSE(IsScenePending(73) || IsScenePending(72)) << newTotal;
    }

    p->weaponthanes = {10, 0, 0, 0};
    p->farmers = {6, 0, 0, 0};
    p->goods = 300;
    p->ManageWeaponthanes(30, true, false, false, false);
    EXPECT_EQ(p->farmers.healthy, 0);
    // Twenty are wanted and the goods would pay for them, but there are six farmers. All six are
    // promoted, 10 + 6 = 16, and goods are taken for those six alone.
    EXPECT_EQ(p->weaponthanes.healthy, 16);
    EXPECT_EQ(p->goods, 300 - 3 * 6);

    AddPerson("Chief", 'm', DeityBit(kDeityTrickster), 3);
    const int16_t seats[kRingSeats] = {1, -1, -1, -1, -1, -1, -1};
    p->SetRing(seats);
    // Emptied first, so that a challenger found afterwards could have come from nowhere but
    // SetClanType.
    ScriptVars[kVarRingSeat1Challenger].Clear();
    ClearPendingQueue();
    p->SetClanType(kClanWar);
    EXPECT_FALSE(IsScenePending(491));
    EXPECT_FALSE(ScriptVars[kVarRingSeat1Challenger].IsTrue()) << "no challenger named";
    EXPECT_TRUE(IsScenePending(532)) << "the trickster's mischief comes all the same";
}

// Each trouble and each sign of prosperity by its own threshold, one at a time from a clan
// that shows none of the troubles.
TEST_F(ManagementTest, TroublesAndProsperityByTheirThresholds) {
    // Puts the clan right at the edge of several thresholds, so that one step further in a row
    // changes the count: 200 farmers are enough and 199 are a trouble, while 100 goods earn
    // nothing and 101 earn a point.
    auto calm = [this] {
        p->food = 30000, p->goods = 100, p->magic = 0, p->horses = 0;
        p->weaponthanes = {20, 0, 0, 0};
        p->farmers = {200, 0, 0, 0};
        ScriptVars[kVarTributePayers].Clear();
    };
    calm();
    // The clan must be expected to feed itself, or a food trouble would already be in the baseline
    // and the rows would measure against the wrong state. Sat16 keeps the sum within 16 bits.
    ASSERT_GE(Sat16(p->HarvestEstimate() + p->HerdFoodEstimate() + p->HuntEstimate()), p->PeopleCount() + 2);
    // The baseline is measured, not written as numbers, so the rows state differences and do not
    // depend on what else adds to the scores.
    const int troubles = p->TroubleCount(), prosperity = p->ProsperityScore();
    struct Row {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture p and are handed the clan
        // instead.
        void (*set)(CPlayerClan&);
        int troubles, prosperity;  // added to the calm clan's
    } rows[] = {
        {"5 weaponthanes", [](CPlayerClan& c) { c.weaponthanes.healthy = 5; }, 1, 0},
        {"6 weaponthanes", [](CPlayerClan& c) { c.weaponthanes.healthy = 6; }, 0, 0},
        {"21 weaponthanes", [](CPlayerClan& c) { c.weaponthanes.healthy = 21; }, 0, 1},
        {"24 goods", [](CPlayerClan& c) { c.goods = 24; }, 1, 0},
        {"25 goods", [](CPlayerClan& c) { c.goods = 25; }, 0, 0},
        {"101 goods", [](CPlayerClan& c) { c.goods = 101; }, 0, 1},
        {"200 goods", [](CPlayerClan& c) { c.goods = 200; }, 0, 1},
        {"201 goods", [](CPlayerClan& c) { c.goods = 201; }, 0, 2},
        {"300 goods", [](CPlayerClan& c) { c.goods = 300; }, 0, 2},
        {"301 goods", [](CPlayerClan& c) { c.goods = 301; }, 0, 3},
        {"199 farmers", [](CPlayerClan& c) { c.farmers.healthy = 199; }, 1, 0},
        {"magic -7", [](CPlayerClan& c) { c.magic = -7; }, 1, 0},
        {"magic -6", [](CPlayerClan& c) { c.magic = -6; }, 0, 0},
        {"magic 10", [](CPlayerClan& c) { c.magic = 10; }, 0, 0},
        {"magic 11", [](CPlayerClan& c) { c.magic = 11; }, 0, 1},
        {"a clan in variable 311", [](CPlayerClan&) { ScriptVars[kVarTributePayers] = ClanReference(3); }, 0, 1},
        {"no food", [](CPlayerClan& c) { c.food = 0; }, 1, -1},
    };
    for (const Row& r : rows) {
        // Each row starts again from the calm clan; without this the changes would add up from row
        // to row.
        calm();
        r.set(*p);
        EXPECT_EQ(p->TroubleCount(), troubles + r.troubles) << r.what;
        EXPECT_EQ(p->ProsperityScore(), prosperity + r.prosperity) << r.what;
    }
    calm();
}

// Seats are counted from 1 in a person's ringSeat but from 0 in the ring array, so the last
// element of the array is seat 7.
TEST_F(ManagementTest, SettingTheRing) {
    AddPerson("A", 'm', 0, 3);
    AddPerson("B", 'f', 0, 3);
    AddPerson("C", 'm', 0, 3);
    const int16_t first[kRingSeats] = {1, 2, -1, -1, -1, -1, -1};
    p->SetRing(first);
    // The 9 is a marker. It survives while the first seat keeps its holder, even when other seats
    // change, and goes to 0 once person 3 takes that seat.
    ScriptVarSetInt(kVarRingSeat1Changed, 9);
    const int16_t same[kRingSeats] = {1, 3, -1, -1, -1, -1, 2};
    p->SetRing(same);
    EXPECT_EQ(ScriptVarGetInt(kVarRingSeat1Changed), 9);
    EXPECT_EQ(p->Person(2)->ringSeat, 7);
    EXPECT_EQ(p->Person(3)->ringSeat, 2);
    const int16_t other[kRingSeats] = {3, -1, -1, -1, -1, -1, -1};
    p->SetRing(other);
    EXPECT_EQ(ScriptVarGetInt(kVarRingSeat1Changed), 0);
    EXPECT_EQ(p->Person(1)->ringSeat, -1);
    // Persons left out of the new ring must lose their seat number too, or they would still count
    // as seated.
    EXPECT_EQ(p->Person(2)->ringSeat, -1);
    EXPECT_EQ(p->Person(3)->ringSeat, 1);
    EXPECT_EQ(p->ring[6], -1);
}

// The moods come in pairs on both sides of a limit, such as 51 and 50 or -9 and -10. A limit moved
// by one shifts a word and fails here. Index 0 is the best mood and 8 the worst.
TEST_F(ManagementTest, MoraleWords) {
    struct Case {
        int16_t mood;
        int index;
    } cases[] = {{51, 0}, {50, 1}, {36, 1}, {35, 2}, {16, 2}, {15, 3}, {0, 3}, {-1, 4},
                 {-9, 4}, {-10, 5}, {-19, 5}, {-20, 6}, {-30, 6}, {-31, 7}, {-45, 7}, {-46, 8}};
    for (const Case& c : cases) EXPECT_EQ(MoraleWordIndex(c.mood), c.index) << c.mood;
    p->farmersMood = 51;
    p->weaponthanesMood = -46;
    EXPECT_STREQ(p->FarmersMoraleWord(), "feel unshakeable");
    EXPECT_STREQ(p->WeaponthanesMoraleWord(), "are despairing");
}

// The texts follow the queue: parties appear in the order they were sent, and the wording changes
// from one party to two.
TEST_F(ManagementTest, PartiesUnderWay) {
    EXPECT_STREQ(p->CaravansText(), "We have no caravans en route.");
    EXPECT_STREQ(p->EmissaryText(), "We have no emissaries en route.");
    EXPECT_STREQ(p->ExplorersText(), "We have no parties exploring.");

    AddPerson("Vasana", 'f', 0, 3);
    AddPerson("Orlgard", 'm', 0, 3);
    const std::string two = ClanByIndex(2)->pluralName, three = ClanByIndex(3)->pluralName;
    SendParty(kMissionCaravan, 2);
    EXPECT_EQ(std::string(p->CaravansText()), "We sent a caravan to the " + two + ".");
    // A second caravan to the same clan is listed again by name and not merged with the first.
    SendParty(kMissionCaravan, 2);
    EXPECT_EQ(std::string(p->CaravansText()), "We have sent caravans to the " + two + " and the " + two + ".");
    SendParty(kMissionEmissary, 3);
    EXPECT_EQ(std::string(p->EmissaryText()), "We sent emissaries to the " + three + ".");
    SendParty(kMissionEmissary, 2);
    EXPECT_EQ(std::string(p->EmissaryText()), "We sent emissaries to the " + three + " and the " + two + ".");
    // Explorers are named by their leader and not by a target, so the target of 0 does not show in
    // the text.
    SendParty(kMissionExploration, 0, 1);
    EXPECT_STREQ(p->ExplorersText(), "Vasana is exploring.");
    SendParty(kMissionExploration, 0, 2);
    EXPECT_STREQ(p->ExplorersText(), "Vasana and Orlgard are exploring.");
}

// The ruler is looked up as the holder of the first seat in the ring of the tribe's kingClan. The
// text is empty without a tribe and says that there is no king when kingNamed is false.
TEST_F(ManagementTest, TheTribesKing) {
    EXPECT_STREQ(p->KingText(), "");
    CTribe* t = new CTribe("Hill");
    ASSERT_TRUE(t->AddClan(1));
    t->AddClan(3);
    AddPerson("Harald", 'm', 0, 3);
    const int16_t seats[kRingSeats] = {1, -1, -1, -1, -1, -1, -1};
    p->SetRing(seats);
    t->kingClan = 1;
    t->kingNamed = true;
    p->holdsKingship = true;
    ClanByIndex(3)->holdsKingship = false;
    // Three steps are less than the eleven of a year, so no number of years is given.
    t->kingSince = static_cast<int16_t>(ScriptGameDate - 3);
    EXPECT_STREQ(p->KingText(), "Our king is Harald. He has ruled for less than a year.");

    // A queen of another clan of the tribe.
    CClan& other = *ClanByIndex(3);
    other.persons.clear();
    other.persons.push_back(MakePerson(3, "Ernalda", 'f', 0, {3, 3, 3, 3, 3, 3, 3}));
    // The number refers to the other clan's own persons, so 1 is Ernalda and not Harald.
    other.ring[0] = 1;
    t->kingClan = 3;
    p->holdsKingship = false;
    other.holdsKingship = true;
    // 23 / 11 gives two whole years; the remaining step is dropped.
    t->kingSince = static_cast<int16_t>(ScriptGameDate - 23);
    EXPECT_EQ(std::string(p->KingText()),
              "Our queen is Ernalda of the " + other.pluralName + ". She has ruled for 2 years.");

    t->kingNamed = false;
    EXPECT_STREQ(p->KingText(), "The tribe has no king.");
}

TEST_F(ManagementTest, CraftsAndRaids) {
    for (int16_t& c : p->crafts) c = -1;
    EXPECT_STREQ(p->TradeGoodsText(), "");
    // An entry of -1 keeps a craft out of the text, while 0 is enough to bring it in. Five entries
    // are set here and three goods are named, so the text does not hold one name per entry.
    p->crafts[0] = p->crafts[1] = p->crafts[3] = p->crafts[6] = 0;
    p->crafts[5] = 2;
    EXPECT_STREQ(p->TradeGoodsText(), "Gems, Iron, Ivory");

    CTribe* t = new CTribe("Hill");
    p->raidsMade.clear();
    for (int i = 0; i < 10; ++i) p->raidsMade.push_back({2, kMissionRaid, 0, 1});
    p->raidsMade.push_back({3, kMissionCattleRaid, 0, 1});
    // A negative target stands for a tribe, and the text then shows the tribe's name in place of a
    // clan's.
    p->raidsMade.push_back({static_cast<int16_t>(-t->id), kMissionRaid, 0, -1});
    // Results are read from the newest raid, counted from 1, and reach back five raids; 0 and 6
    // are outside and give 0. A won raid gives 1, a lost one -1 and a won cattle raid 100.
    EXPECT_EQ(p->RaidMadeResult(1), -1);
    EXPECT_EQ(p->RaidMadeResult(2), 100);
    EXPECT_EQ(p->RaidMadeResult(3), 1);
    EXPECT_EQ(p->RaidMadeResult(6), 0);
    EXPECT_EQ(p->RaidMadeResult(0), 0);
    const std::string two = ClanByIndex(2)->pluralName;
    // Twelve raids are recorded, and the text lists the newest five with the latest first.
    EXPECT_EQ(std::string(p->RaidsMadeText()),
              "Hill\n" + ClanByIndex(3)->pluralName + "\n" + two + "\n" + two + "\n" + two);

    p->raidsSuffered = {{4, kMissionCattleRaid, 0, -1}, {4, kMissionCattleRaid, 0, 1}};
    // For cattle raids suffered the codes differ: a stored result of 1 gives 200 and -1 gives 100,
    // whereas a raid made with result 1 gave 100.
    EXPECT_EQ(p->RaidSufferedResult(1), 200);
    EXPECT_EQ(p->RaidSufferedResult(2), 100);
    EXPECT_EQ(p->RaidSufferedResult(3), 0);
    EXPECT_EQ(std::string(p->RaidsSufferedText()), ClanByIndex(4)->pluralName + "\n" + ClanByIndex(4)->pluralName);
}

TEST_F(ManagementTest, HarvestForecastWithTheOmen) {
    std::vector<std::string> omens(kOmenCodes + 2);
    // Omen codes start at -2, so the texts are stored two places further on. Each text names its
    // own code, which lets the checks see which omen was told.
    for (int c = -2; c < kOmenCodes; ++c) omens[c + 2] = "Omen " + std::to_string(c) + ".";
    SetOmenTexts(omens);
    AddPerson("Chief", 'm', 0, 3);
    // One person in all seven seats is enough to make the ring complete, which keeps the warning
    // about a gap out of the first text.
    for (int s = 0; s < kRingSeats; ++s) p->ring[s] = 1;
    GameCalendar.forecast = 1;
    p->lastReportYear = 0;
    EXPECT_STREQ(p->HarvestForecastText(),
                 "Our god-talkers warn that the coming harvest will be very poor.\n\nOmen 68.");
    // With no omen set, the report itself puts this one in place and tells its text, number 68.
    EXPECT_EQ(YearOmen, kOmenNoOmenReceived);
    EXPECT_EQ(p->lastReportYear, 1335);
    // The forecast is about the coming harvest, so it is filed under 1336 although the report year
    // is 1335.
    EXPECT_NE(SagaLog().YearText(1336).find(WorldLore("omen_saga68")), std::string::npos);

    // Once a year in the saga; omen 41 is told and then becomes 16; a gap in the ring is told.
    const std::string saga = SagaLog().WorkingText();
    p->ring[4] = -1;
    YearOmen = 41;
    GameCalendar.forecast = 7;
    EXPECT_STREQ(p->HarvestForecastText(),
                 "Our god-talkers forecast that the next harvest will be a good one.\n\n"
                 "We don't have a complete ring, so our clan magic is weak.\n\nOmen 41.");
    // The text told omen 41 before the change, and the next report below tells omen 16.
    EXPECT_EQ(YearOmen, kOmenOmensOfBattle);
    EXPECT_EQ(SagaLog().WorkingText(), saga);

    GameCalendar.forecast = 4;
    p->ring[4] = 1;
    dice.Die(2);
    EXPECT_STREQ(p->HarvestForecastText(),
                 "Our god-talkers say that the omens indicate a typical harvest.\n\nOmen 16.");
    // The omen texts are shared by the whole program, so they are emptied for the tests that
    // follow.
    SetOmenTexts({});
}

TEST_F(ManagementTest, SacredTimeReports) {
    p->firstYear = false;
    p->newbornsThisYear = 0;
    p->adultsAdded = 0;
    // Elements 5, 0 and 3 hold the people, cows and horses at the start of the year. The report
    // takes the difference to the present counts, so starting one person lower reads as 1 more
    // person.
    p->yearStart[5] = Sat16(p->PeopleCount() - 1);
    p->yearStart[0] = p->cows;
    p->yearStart[3] = p->horses;
    p->foodMadeThisYear = 900;
    p->foodEatenThisYear = 850;
    p->foodSpoiledThisYear = 0;
    p->goodsMadeThisYear = 1;
    p->goodsTradedThisYear = 12;
    ScriptVarSetInt(kVarHolyPlaceCowsCost, 3);
    ScriptVarSetInt(kVarHolyPlaceGoodsCost, 4);
    // Zero values are treated in different ways: births and unchanged herds are still reported,
    // while new adults and spoilage are left out.
    EXPECT_STREQ(p->SacredTimeReport(),
                 "No babies were born! \n\nThe clan has 1 more person, no more head of cattle, and no more horses "
                 "than we did last Sacred Time.\n\nWe produced 900 and ate 850 Bushels of food.\n\nOur crafters "
                 "produced 1 cow worth of goods. Our market made a profit of 12 cows worth of goods.\n\n"
                 "Maintaining our shrines and temples took 3 cows and goods worth 4 cows.");

    p->newbornsThisYear = 1;
    p->adultsAdded = 4;
    // A start five higher than now reads as 5 fewer people, and a start seven cows lower as 7
    // more. The single baby and horse check the singular forms.
    p->yearStart[5] = Sat16(p->PeopleCount() + 5);
    p->yearStart[0] = Sat16(p->cows - 7);
    p->yearStart[3] = Sat16(p->horses + 1);
    p->foodSpoiledThisYear = 30;
    // Copied because the report is built in the shared text buffer, which the next text would
    // overwrite.
    const std::string text = p->SacredTimeReport();
    // Searching backwards from position 0 can match at the start alone, so this checks how the
    // text begins.
    EXPECT_EQ(text.rfind("1 baby was born. We initiated 4 children as adults.\n\nThe clan has 5 fewer people, 7 more "
                         "head of cattle, and 1 fewer horse than",
                         0),
              0u);
    EXPECT_NE(text.find(" Bushels of food. 30 were lost due to spoilage."), std::string::npos);
    EXPECT_EQ(SharedTextBuffer().Length(), static_cast<int32_t>(text.size()) + 1);  // the closing zero

    // The founding story, written to the saga in the first year only.
    p->firstYear = true;
    p->landClaim = 3;
    p->mainDeity = 5;
    p->tribe = 0;
    p->lastReportYear = 0;
    const std::string founding = p->SacredTimeReport();
    const std::string opening = WorldLore("founding_opening") +
                                ", and claimed lots more land than we probably needed. We built a clan hall, some "
                                "steads, and a shrine to " + WorldDeityName(5) + ". " + WorldLore("founding_closing");
    EXPECT_EQ(founding, opening + "\n\n" + WorldLore("founding_no_tribe") +
                            "\n\nIt's now time for the annual allocation of our clan magic.");
    EXPECT_NE(SagaLog().YearText(1335).find(opening), std::string::npos);
    // The saga receives the opening paragraph; the paragraph about having no tribe is told on the
    // screen but not recorded.
    EXPECT_EQ(SagaLog().YearText(1335).find(WorldLore("founding_no_tribe")), std::string::npos);
}

TEST_F(ManagementTest, StatusLineAndScores) {
    p->farmersMood = 3;
    p->weaponthanesMood = -4;
    p->mood = 12;
    p->standing = 2;
    p->yearsAsClanType = 1;
    ScriptVarSetInt(kVarThrallMorale, -7);
    ScriptVarSetInt(kVarVictories, 16);
    // The parts are separated by carriage returns, and a single year is written without the
    // plural.
    EXPECT_STREQ(p->StatusLine(),
                 "farmerMorale: 3, warriorMorale: -4, thrallMorale: -7, mood: 12\rvictory: 16, kingship: 2\r"
                 "1 year as clan type\r");

    p->zones.Clear();
    for (int16_t z : {4, 5, 6}) p->zones.Add(z);
    ScriptVarSetInt(kVarExtraLand, 5);
    // With the same three zones and extra land, claims 2 and 3 each add 4, and claim 4 adds 8.
    for (const auto& [claim, land] : {std::pair{1, 29}, {2, 33}, {3, 37}, {4, 45}}) {
        p->landClaim = int16_t(claim);
        EXPECT_EQ(p->LandSize(), land) << claim;
    }

    // The scene flow sees the clan's own counts.
    EXPECT_EQ(ClanLink().ProblemCount(), p->TroubleCount());
    EXPECT_EQ(ClanLink().ProsperityScore(), p->ProsperityScore());
    p->food = p->cows = p->horses = 0;
    p->goods = 10;
    p->magic = -7;
    p->weaponthanes = {5, 0, 0, 0};
    p->farmers = {150, 0, 0, 0};
    // Goods under 25, magic of -7, five weaponthanes and fewer than 200 farmers are four troubles
    // by themselves. Other troubles may come on top, so this is a lower bound.
    EXPECT_GE(p->TroubleCount(), 4);
    const int poor = p->ProsperityScore();
    p->goods = 301;
    p->magic = 11;
    p->weaponthanes = {21, 0, 0, 0};
    // 301 goods earn 3 points, while magic of 11 and 21 weaponthanes earn one each: 3 + 1 + 1 = 5.
    EXPECT_EQ(p->ProsperityScore(), poor + 5);
    ScriptVars[kVarTributePayers] = ClanReference(3);
    EXPECT_EQ(p->ProsperityScore(), poor + 6);
}

}  // namespace
}  // namespace clan_test
