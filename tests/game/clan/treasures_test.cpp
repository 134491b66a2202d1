#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class TreasureTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(40);
        ClearPendingQueue();
        player = PlayerClan();
        player->persons.clear();
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    CClan* player = nullptr;
};

TEST_F(TreasureTest, GainAndLossEffects) {
    CPerson warrior = MakePerson(1, "Arn", 'm', 0, {1, 1, 1, 1, 1, 1, 1});
    warrior.traits = 1u << 0;
    player->persons.push_back(warrior);
    player->Relation(5).attitude = 0;
    // What each kind changes, read after the gain (+) and back after the loss.
    struct Row {
        int16_t kind;
        std::function<double()> read;
        double gained;  // the change a gain makes
    } rows[] = {
        {3, [&] { return player->Relation(39).attitude; }, 30},
        {6, [] { return ScriptVarGetInt(293); }, 1},
        {14, [] { return ScriptVarGetInt(83); }, -1},
        {54, [&] { return player->persons[0].skills[2]; }, 0.5},
        {56, [&] { return player->weaponthanesMood; }, 15},
        {82, [&] { return player->persons[0].skills[5]; }, 0.4},
        {93, [&] { return player->magic; }, 3},
        {112, [&] { return player->Relation(5).attitude; }, 10},
        {126, [] { return ScriptVarGetInt(107); }, -3},
        {127, [&] { return player->standing; }, 10},
    };
    for (const Row& r : rows) {
        const double before = r.read();
        player->GainTreasure(r.kind);
        EXPECT_DOUBLE_EQ(r.read(), before + r.gained) << r.kind;
        EXPECT_TRUE(player->LoseTreasure(r.kind)) << r.kind;
        EXPECT_DOUBLE_EQ(r.read(), before) << r.kind;
    }
    EXPECT_FALSE(player->LoseTreasure(3));

    // Kind 5 queues its scene and raises clan 39's attitude; the loss keeps both.
    player->GainTreasure(5);
    EXPECT_TRUE(IsScenePending(358));
    EXPECT_EQ(player->Relation(39).attitude, 30);
    player->LoseTreasure(5);
    EXPECT_EQ(player->Relation(39).attitude, 30);
    // Kind 16 lost queues scene 368; kind 26 lost sets variable 912.
    player->treasures.AddTreasure(16);
    player->treasures.AddTreasure(26);
    player->LoseTreasure(16);
    player->LoseTreasure(26);
    EXPECT_TRUE(IsScenePending(368));
    EXPECT_EQ(ScriptVarGetInt(912), 1);

    // Another clan: magic from kind 93 only, and kind 101 calls scene 367.
    CClan* other = ClanByIndex(3);
    const int16_t magic = other->magic, standing = other->standing;
    other->GainTreasure(93);
    other->GainTreasure(127);
    other->GainTreasure(101);
    EXPECT_EQ(other->magic, magic + 3);
    EXPECT_EQ(other->standing, standing);
    EXPECT_TRUE(IsScenePending(367));
    EXPECT_EQ(ScriptVars[106].ClanIndex(), 3);
    other->LoseTreasure(93);
    EXPECT_EQ(other->magic, magic + 3);
}

TEST_F(TreasureTest, LossClearsTheBearerEvenWithCopiesLeft) {
    player->treasures.AddTreasure(40);
    player->treasures.AddTreasure(40);
    player->treasures.bearer[39] = 12;
    EXPECT_TRUE(player->LoseTreasure(40));
    EXPECT_EQ(player->treasures.count[39], 1);
    EXPECT_EQ(player->treasures.Bearer(40), -1);
}

TEST_F(TreasureTest, WeightedDrawsAndThePool) {
    TreasureSet set;
    EXPECT_EQ(set.RandomTreasureFromSet(), 0);
    set.count[3] = 3;
    set.count[8] = 1;
    for (int roll = 1; roll <= 4; ++roll) {
        dice.Die(roll);
        EXPECT_EQ(set.RandomTreasureFromSet(), roll <= 3 ? 4 : 9) << roll;
    }
    ResetTreasurePool();
    std::set<int> seen;
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(seen.insert(DrawFromPool()).second);
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(DrawFromPool(), 0);
    EXPECT_EQ(TreasurePoolCount(), 0);
}

TEST_F(TreasureTest, Texts) {
    EXPECT_EQ(player->TreasureDescription(0, true), "");
    EXPECT_EQ(player->TreasureDescription(8, true), World().treasureDescriptions[7] + " (use in battle)");
    player->treasures.count[102] = 1;
    EXPECT_EQ(player->TreasureDescription(103, true), World().treasureDescriptions[102] + " (1 more use)");
    player->treasures.count[102] = 3;
    EXPECT_EQ(player->TreasureDescription(103, true), World().treasureDescriptions[102] + " (3 more uses)");
    player->treasures.count[1] = 2;
    EXPECT_EQ(player->TreasureDescription(2, true), World().treasureDescriptions[1] + " (2)");
    EXPECT_EQ(player->TreasureDescription(2, false), World().treasureDescriptions[1]);
    EXPECT_EQ(std::string(player->NthTreasureName(1)), World().treasureDescriptions[1] + " (2)");
    EXPECT_STREQ(player->NthTreasureName(9), "");
    player->treasures = TreasureSet();
    player->treasures.count[1] = player->treasures.count[6] = 1;
    EXPECT_EQ(std::string(player->TreasureListText()), World().treasureNames[1] + "\n" + World().treasureNames[6]);
}

}  // namespace
}  // namespace clan_test
