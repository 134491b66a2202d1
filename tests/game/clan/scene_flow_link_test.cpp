/*
 * Checks that the scene code reaches the player's clan through ClanLink, the link that
 * InstallSceneFlow sets up. The tests write fields of the clan directly, then ask through the
 * link, a script load or a CScene, and look for the result in the answer or back in the clan. The
 * link is global, so it is taken down again before the world behind it.
 */
#include <gtest/gtest.h>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class SceneFlowLinkTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(8);
        InstallSceneFlow();
        ClearPendingQueue();
        const double skills[7] = {1, 2, 3, 4, 5, 6, 2};
        // Persons are numbered from 1, so the tests reach her as person 1.
        PlayerClan()->persons.emplace_back(PlayerClanIndex(), "Vareena", 'f', 30, "", 0, 0u, 0u, skills);
    }
    void TearDown() override {
        SetClanLink(nullptr);
        ClearPendingQueue();
        ClanTest::TearDown();
    }
};

TEST_F(SceneFlowLinkTest, ThePlayersClanAnswersTheSceneFlow) {
    CClan& player = *PlayerClan();
    player.magic = 6;
    player.standing = -8;
    player.relations[3].feud = 1;
    player.relations[4].contact = 2;
    // Only feuds with active clans count: clan 3 does, clan 5 below does not, which makes
    // FeudCount 1.
    ClanByIndex(3)->active = true;
    player.relations[5].feud = 1;
    ClanByIndex(5)->active = false;  // a feud with a clan that is gone does not count
    EXPECT_EQ(ClanLink().Magic(), 6);
    EXPECT_EQ(ClanLink().Standing(), -8);
    EXPECT_EQ(ClanLink().FeudCount(), 1);
    EXPECT_EQ(ClanLink().ContactWith(4), 2);
    EXPECT_EQ(ClanLink().ContactWith(5), 0);
    ClanLink().ChangeMagic(-2);
    EXPECT_EQ(player.magic, 4);

    CClanState state;
    ASSERT_TRUE(ClanLink().ClanStateOf(2, state));
    EXPECT_EQ(state.kind, ClanByIndex(2)->kind);
    // The world has 8 clans; an index beyond them gives false.
    EXPECT_FALSE(ClanLink().ClanStateOf(99, state));

    ScriptLoadPerson(kScriptPlayerClan, 1);
    EXPECT_EQ(ScriptAccumulator.PersonIndex(), 1);
    EXPECT_EQ(ScriptAccumulator.OwnText(), "Vareena");
    EXPECT_EQ(ScriptSubjectSex, 2);
    EXPECT_EQ(ScriptAccumulator.Fraction(), 2);  // the sex also rides in the fraction
    // One past the last person: the load yields a plain 0 without text and also resets the sex
    // left by the person before.
    ScriptLoadPerson(kScriptPlayerClan, static_cast<int16_t>(player.PersonCount() + 1));
    EXPECT_TRUE(ScriptAccumulator.EqualsInt(0));
    EXPECT_FALSE(ScriptAccumulator.HasText());
    EXPECT_EQ(ScriptSubjectSex, 0);  // nobody: male wording
}

TEST_F(SceneFlowLinkTest, AnOfferingLeavesThePlayersStores) {
    CClan& player = *PlayerClan();
    player.cows = 50;
    player.SetGoods(30);
    CScene scene;
    scene.choiceKind = 10;
    ScriptVarSetInt(kVarOfferedCows, 20);
    ScriptVarSetInt(kVarOfferedGoods, 40);  // more goods than there are: none are left
    scene.ApplyChoiceAnswer(1);
    EXPECT_EQ(player.cows, 30);
    EXPECT_EQ(player.goods, 0);
    // One cow more than the 30 left. Goods stop at 0 when too many are offered, but a loss of cows
    // that would go below 0 is not taken at all.
    ScriptVarSetInt(kVarOfferedCows, 31);
    scene.ApplyChoiceAnswer(1);
    EXPECT_EQ(player.cows, 30);  // a loss below 0 is dropped
}

TEST_F(SceneFlowLinkTest, TheRingAdvisesThroughTheLink) {
    CClan& player = *PlayerClan();
    for (int16_t& seat : player.ring) seat = -1;
    // Seat 0 answers as advisor 1; the other seats hold -1 and stay silent.
    player.ring[0] = 1;
    CScene scene;
    CAdviceRecord& r = *scene.advice.Append();
    r.kind = 'C';
    r.text = "The chief's word.";
    scene.ComposeAdvisorAnswers();
    EXPECT_STREQ(scene.AdvisorAnswerText(1), "The chief's word.");
    EXPECT_STREQ(scene.AdvisorAnswerText(2), "");  // an empty seat
}

TEST_F(SceneFlowLinkTest, SacredTimeStandingRuleReadsThePlayersClan) {
    // With this standing the scene drawn, 242, gives way to 243.
    PlayerClan()->standing = -7;
    dice.Die(50);  // entry 49: scene 242
    EXPECT_EQ(PickSacredTimeScene(), 243);
}

}  // namespace
}  // namespace clan_test
