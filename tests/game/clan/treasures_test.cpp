/*
 * Checks what treasures do to a clan and the world around it: gains and losses move attitudes,
 * skills, magic and script variables, and some of them queue scenes. The tests share a fixture
 * that builds a fresh world and empties the pending queue, then compare values read before a gain,
 * after it and after the loss. Where chance matters they queue die rolls ahead of the call that
 * uses them, so rolls and calls must stay in step. The remaining tests cover weighted draws from a
 * set, the pool that runs empty, and the texts built from the counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <set>

#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Starts each test with no persons in the player's clan, so persons[0] is the first one a test
// adds and skill effects reach only people it made.
class TreasureTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        // Kinds 3 and 5 act on the relation with clan 39, so the world must reach that far.
        MakeWorld(40);
        // A scene already pending is not queued again, so one left from another test would hide a
        // gain's effect.
        ClearPendingQueue();
        player = PlayerClan();
        player->persons.clear();
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // Points at a clan of the world made in SetUp and is not owned here; building another world
    // would call for fetching it again.
    CClan* player = nullptr;
};

TEST_F(TreasureTest, GainAndLossEffects) {
    CPerson warrior = MakePerson(1, "Arn", 'm', 0, {1, 1, 1, 1, 1, 1, 1});
    // Bit 0 is a trait that both kind 54 and kind 82 look for, so one person serves both rows.
    warrior.traits = 1u << 0;
    player->persons.push_back(warrior);
    player->Relation(5).attitude = 0;
    // What each kind changes, read after the gain (+) and back after the loss.
    struct Row {
        int16_t kind;
        // Called again at each step to get the current value. The skills array starts at 0, so
        // skills[2] is skill 3, Combat, and skills[5] is skill 6, Magic.
        std::function<double()> read;
        double gained;  // the change a gain makes
    } rows[] = {
        {3, [&] { return player->Relation(39).attitude; }, 30},
        {6, [] { return ScriptVarGetInt(kVarNewEnemyResentment); }, 1},
        {14, [] { return ScriptVarGetInt(kVarThreatChaos); }, -1},
        {54, [&] { return player->persons[0].skills[2]; }, 0.5},
        {56, [&] { return player->weaponthanesMood; }, 15},
        {82, [&] { return player->persons[0].skills[5]; }, 0.4},
        {93, [&] { return player->magic; }, 3},
        {112, [&] { return player->Relation(5).attitude; }, 10},
        {126, [] { return ScriptVarGetInt(kVarThreatThird); }, -3},
        {127, [&] { return player->standing; }, 10},
    };
    for (const Row& r : rows) {
        // Taken per row, so only the change counts: kind 14 must lower its variable by 1 and the
        // loss must bring it back.
        const double before = r.read();
        player->GainTreasure(r.kind);
        EXPECT_DOUBLE_EQ(r.read(), before + r.gained) << r.kind;
        EXPECT_TRUE(player->LoseTreasure(r.kind)) << r.kind;
        EXPECT_DOUBLE_EQ(r.read(), before) << r.kind;
    }
    // The loop already took the only kind 3 away, so there is nothing to lose.
    EXPECT_FALSE(player->LoseTreasure(3));

    // Kind 5 queues its scene and raises clan 39's attitude; the loss keeps both.
    player->GainTreasure(5);
    EXPECT_TRUE(IsScenePending(358));
    // Kind 3 moved this same relation by 30 and took it back, so the 30 here comes from kind 5
    // alone.
    EXPECT_EQ(player->Relation(39).attitude, 30);
    player->LoseTreasure(5);
    EXPECT_EQ(player->Relation(39).attitude, 30);
    // Kind 16 lost queues scene 368; kind 26 lost sets variable 912.
    player->treasures.AddTreasure(16);
    player->treasures.AddTreasure(26);
    player->LoseTreasure(16);
    player->LoseTreasure(26);
    EXPECT_TRUE(IsScenePending(368));
    EXPECT_EQ(ScriptVarGetInt(kVarTreasure26BearerMark), 1);

    // Another clan: magic from kind 93 only, and kind 101 calls scene 367.
    CClan* other = ClanByIndex(3);
    const int16_t magic = other->magic, standing = other->standing;
    other->GainTreasure(93);
    other->GainTreasure(127);
    other->GainTreasure(101);
    EXPECT_EQ(other->magic, magic + 3);
    // Kind 127 raises standing for the player's clan only; here it must stay put.
    EXPECT_EQ(other->standing, standing);
    EXPECT_TRUE(IsScenePending(367));
    EXPECT_EQ(ScriptVars[kVarTreasure101Clan].ClanIndex(), 3);
    // Unlike the player's clan, which gives the 3 magic back, another clan keeps it after the
    // loss.
    other->LoseTreasure(93);
    EXPECT_EQ(other->magic, magic + 3);
}

TEST_F(TreasureTest, SkillEffectsFollowTheTraits) {
    // Numbered from 1 to match the argument of Skill().
    enum { Animals = 1, Bargaining, Combat, Custom, Leadership, Magic, Plants };
    struct Row {
        int16_t kind;
        std::initializer_list<int> traitBits;
        std::initializer_list<int> skills;
        double amount;
    } rows[] = {
        {32, {11, 12, 26}, {Custom, Plants}, 0.5},
        {51, {4, 5, 14}, {Custom}, 1.0},
        {54, {0, 1, 30}, {Combat}, 0.5},
        {82, {0}, {Bargaining, Combat, Custom, Leadership, Magic}, 0.4},
        {86, {3, 18, 20}, {Leadership}, 0.5},
        {107, {6, 17, 24}, {Combat}, 0.5},
        {120, {8, 16, 25}, {Animals, Leadership}, 0.5},
    };
    for (const Row& r : rows) {
        // One person for each of the kind's trait bits, and one with every other bit.
        player->persons.clear();
        // Starts with all 32 traits and loses each one that counts for the kind; for kind 82, with
        // bit 0 alone, 0xFFFFFFFE is left.
        uint32_t others = 0xFFFFFFFFu;
        for (int b : r.traitBits) {
            player->persons.push_back(MakePerson(1, "Arn", 'm', 0, {1, 1, 1, 1, 1, 1, 1}));
            // Assigned, not or-ed in: with exactly one trait per person, each bit must be enough
            // by itself.
            player->persons.back().traits = 1u << b;
            others &= ~(1u << b);
        }
        player->persons.push_back(MakePerson(1, "Vara", 'f', 0, {1, 1, 1, 1, 1, 1, 1}));
        player->persons.back().traits = others;
        auto expect = [&](bool gained) {
            for (size_t i = 0; i < player->persons.size(); ++i)
                for (int k = 1; k <= 7; ++k) {
                    // The last person holds only the other traits and must never change. For kind
                    // 32, persons 0 to 2 show Custom and Plants at 1.5 while person 3 stays at 1.0
                    // throughout.
                    const bool raised = gained && i + 1 < player->persons.size() &&
                                        std::find(r.skills.begin(), r.skills.end(), k) != r.skills.end();
                    EXPECT_DOUBLE_EQ(player->persons[i].Skill(k), raised ? 1 + r.amount : 1.0)
                        << "kind " << r.kind << " person " << i << " skill " << k << (gained ? " gained" : " lost");
                }
        };
        player->GainTreasure(r.kind);
        expect(true);
        player->LoseTreasure(r.kind);
        expect(false);
    }
}

TEST_F(TreasureTest, GainsQueueTheirScenesOnce) {
    // Every roll comes up 2.
    struct Row {
        int16_t kind;
        int32_t scene;
        // Written as the formula with the roll of 2 put in: kind 5 gives (2 + 8) * 11 = 110 and
        // kind 12 gives 2 + 20 = 22. Kind 76 has a fixed 110.
        int16_t countdown;
    } rows[] = {
        {5, 358, (2 + 8) * 11}, {12, 354, 2 + 20},  {15, 360, (2 + 9) * 11}, {34, 350, 2 + 1},
        {43, 365, (2 + 10) * 11}, {44, 369, 2 + 20}, {66, 348, 2 + 55},       {76, 357, 110},
        {100, 364, (2 + 2) * 11}, {123, 362, (2 + 10) * 11},
    };
    for (const Row& r : rows) {
        dice.Die(2);
        player->GainTreasure(r.kind);
        // Drops a roll the gain did not use, so it cannot reach the next gain or row.
        dice.queue.clear();
        player->GainTreasure(r.kind);  // already pending: not queued again
        int queued = 0;
        for (const CPendingScene& e : PendingScenes()) queued += e.id == r.scene;
        EXPECT_EQ(queued, 1) << r.kind;
        // Also takes the scene out of the queue and returns the countdown it had, which the second
        // gain must not have altered.
        EXPECT_EQ(RemovePendingScene(r.scene), r.countdown) << r.kind;
    }
    EXPECT_TRUE(ScriptVars[kVarAverageDie].IsTrue());
}

TEST_F(TreasureTest, LossClearsTheBearerEvenWithCopiesLeft) {
    player->treasures.AddTreasure(40);
    player->treasures.AddTreasure(40);
    // Index 39 is kind 40. Written directly, because the clan has no persons for 12 to name.
    player->treasures.bearer[39] = 12;
    EXPECT_TRUE(player->LoseTreasure(40));
    EXPECT_EQ(player->treasures.count[39], 1);
    EXPECT_EQ(player->treasures.Bearer(40), -1);
}

TEST_F(TreasureTest, WeightedDrawsAndThePool) {
    TreasureSet set;
    EXPECT_EQ(set.RandomTreasureFromSet(), 0);
    // Index 3 is kind 4 and index 8 is kind 9. Each item weighs the same, so of four rolls 1 to 3
    // fall on kind 4 and 4 falls on kind 9.
    set.count[3] = 3;
    set.count[8] = 1;
    for (int roll = 1; roll <= 4; ++roll) {
        dice.Die(roll);
        EXPECT_EQ(set.RandomTreasureFromSet(), roll <= 3 ? 4 : 9) << roll;
    }
    // The pool's kinds, drawn lowest first by rolls of 1.
    ResetTreasurePool();
    std::vector<int> lowestFirst;
    // The comma keeps the order: the roll is queued first, then used by the draw.
    for (int i = 0; i < 25; ++i) dice.Die(1), lowestFirst.push_back(DrawFromPool());
    EXPECT_EQ(lowestFirst, (std::vector<int>{5, 19, 32, 35, 36, 40, 41, 51, 54, 58, 69, 73, 78, 83, 86, 92, 94, 99, 107,
                                             113, 117, 119, 120, 132, 133}));
    ResetTreasurePool();
    std::set<int> seen;
    // The rolls are no longer scripted; a failed insert would mean that a drawn kind had stayed in
    // the pool.
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(seen.insert(DrawFromPool()).second);
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(DrawFromPool(), 0);
    EXPECT_EQ(TreasurePoolCount(), 0);
}

TEST_F(TreasureTest, Texts) {
    EXPECT_EQ(player->TreasureDescription(0, true), "");
    EXPECT_EQ(player->TreasureDescription(8, true), World().treasureDescriptions[7] + " (use in battle)");
    // Kind 103 counts uses rather than copies, with a singular form for 1.
    player->treasures.count[102] = 1;
    EXPECT_EQ(player->TreasureDescription(103, true), World().treasureDescriptions[102] + " (1 more use)");
    player->treasures.count[102] = 3;
    EXPECT_EQ(player->TreasureDescription(103, true), World().treasureDescriptions[102] + " (3 more uses)");
    player->treasures.count[1] = 2;
    EXPECT_EQ(player->TreasureDescription(2, true), World().treasureDescriptions[1] + " (2)");
    EXPECT_EQ(player->TreasureDescription(2, false), World().treasureDescriptions[1]);
    // Kinds 2 and 103 are owned at this point, and the first in kind order is 2. Asking for the
    // ninth gives an empty text.
    EXPECT_EQ(std::string(player->NthTreasureName(1)), World().treasureDescriptions[1] + " (2)");
    EXPECT_STREQ(player->NthTreasureName(9), "");
    // Clears kind 103 as well, so the list below holds just kinds 2 and 7, with a line break
    // between them and none at the end.
    player->treasures = TreasureSet();
    player->treasures.count[1] = player->treasures.count[6] = 1;
    EXPECT_EQ(std::string(player->TreasureListText()), World().treasureNames[1] + "\n" + World().treasureNames[6]);
}

}  // namespace
}  // namespace clan_test
