#include <gtest/gtest.h>

#include "game/clan/record/tribe.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/text/text_buffer.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class RelationTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(8);
        ClearPendingQueue();
        // Zone 4 is closed: clan 5 behind it is no neighbour of ours.
        MakeMap({{1, {1, 2}}, {2, {3}}, {3, {4}}, {4, {}}, {0, {5}, CMapZone::kReserved}, {5, {}}, {6, {}}});
        player = PlayerClan();
    }
    void TearDown() override {
        ClearTestMap();
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    CClan* player = nullptr;
};

TEST_F(RelationTest, NeighboursFollowTheMap) {
    player->RecomputeNeighbours();
    EXPECT_EQ(player->AdjacentClans(), (CShortList{2, 3}));
    EXPECT_EQ(player->NearbyClans(), (CShortList{2, 3, 4}));
    EXPECT_EQ(player->WiderNeighbours(), (CShortList{2, 3, 4}));
    struct Row {
        int clan;
        bool nearby, adjacent;
        int32_t contact;
    } rows[] = {{2, true, true, 4}, {3, true, true, 4}, {4, true, false, 0}, {5, false, false, 0}, {6, false, false, 0}};
    for (const Row& r : rows) {
        const CClanRelation& rel = player->Relation(r.clan);
        EXPECT_EQ(rel.nearby, r.nearby) << r.clan;
        EXPECT_EQ(rel.adjacent, r.adjacent) << r.clan;
        EXPECT_EQ(rel.contact, r.contact) << r.clan;
    }
    // Without zones every flag is cleared and nobody is marked.
    player->zones.Clear();
    player->RecomputeNeighbours();
    for (int c = 2; c <= ClanCount(); ++c) EXPECT_FALSE(player->Relation(c).nearby || player->Relation(c).adjacent) << c;
    // Other clans keep no neighbours.
    ClanByIndex(2)->RecomputeNeighbours();
    EXPECT_TRUE(ClanByIndex(2)->relations.empty());
}

TEST_F(RelationTest, ListsAreSortedByNameAndMarked) {
    const char* names[] = {"", "", "Delta", "alpha", "Charlie", "Bravo", "Echo", "Foxtrot"};
    for (int c = 2; c <= 7; ++c) ClanByIndex(c)->SetName(names[c]);
    for (int c : {2, 3, 4, 5}) player->SetFeud(static_cast<int16_t>(c), 1);
    ClanByIndex(4)->active = false;  // inactive clans are left out
    // Byte order puts capitals first.
    EXPECT_EQ(player->NthFeud(1), 5);
    EXPECT_EQ(player->NthFeud(2), 2);
    EXPECT_EQ(player->NthFeud(3), 3);
    EXPECT_EQ(player->NthFeud(4), -1);
    EXPECT_EQ(player->FeudCount(), 3);
    EXPECT_STREQ(player->FeudsText(), "Bravo\nDelta\nalpha");

    // Marks: in our tribe (tau, with n when nearby), nearby outside it (n).
    player->RecomputeNeighbours();
    CTribe* t = new CTribe("Hill");
    t->AddClan(1);
    t->AddClan(2);
    t->AddClan(6);
    EXPECT_STREQ(player->FeudsText(), "Bravo\nDelta \xCF\x84\xC9\xB4\nalpha \xC9\xB4");
    EXPECT_STREQ(player->TribeMembersText(), "-Hill tribe\nDelta \xCF\x84\xC9\xB4\nEcho \xCF\x84");
    EXPECT_EQ(player->NthAlly(1, false), -1);
    player->Relation(6).contact = 1;  // tribe mates we do not feud with count as allies
    EXPECT_EQ(player->NthAlly(1, true), 6);
    EXPECT_EQ(player->NthAlly(2, true), -1);

    // Cattle-raid targets: nearby and known, never the two wandering clans.
    ClanByIndex(3)->active = true;
    EXPECT_STREQ(player->RaidTargetsText(), "Delta \xCF\x84\xC9\xB4\nalpha \xC9\xB4");
}

TEST_F(RelationTest, FeudsAndTheReturnOfCaptives) {
    CClanRelation& r = player->Relation(3);
    r.alliance = 1;
    r.tradeRoute = true;
    player->SetFeud(3, 1);
    EXPECT_EQ(r.alliance, 0);
    EXPECT_FALSE(r.tradeRoute);
    EXPECT_EQ(CClan::RelationClass(r), 0);
    r.alliance = 1;  // a feuding ally is still a feud
    EXPECT_EQ(CClan::RelationClass(r), 0);

    // Ending the feud: the captives go home through scene 45.
    CClan* other = ClanByIndex(3);
    r.captivesTaken = 7;
    other->captivesHeld = 4;
    player->SetFeud(3, 0);
    EXPECT_TRUE(IsScenePending(45));
    EXPECT_EQ(ScriptVarGetInt(150), 7);
    EXPECT_EQ(ScriptVarGetInt(324), 4);
    EXPECT_EQ(ScriptVars[355].ClanIndex(), 3);
    EXPECT_EQ(ScriptAccumulator.ClanIndex(), 3);
    EXPECT_EQ(r.captivesTaken, 7);

    // While scene 45 is pending they are exchanged at once.
    const int16_t ourFarmers = player->farmers.healthy, theirFarmers = other->farmers.healthy;
    player->SetFeud(3, 0);
    EXPECT_EQ(r.captivesTaken, 0);
    EXPECT_EQ(other->captivesHeld, 0);
    EXPECT_EQ(other->farmers.healthy, theirFarmers + 7);
    EXPECT_EQ(player->farmers.healthy, ourFarmers + 4);

    // The least liked: a feud weighs most, an alliance lifts, resentment lowers.
    player->Relation(2).attitude = -40;
    player->Relation(4).attitude = 5;
    player->Relation(4).resentment = 30;
    r.feud = 1;
    r.alliance = 0;
    EXPECT_EQ(player->LeastLiked(CShortList{2, 3, 4}), 3);
    r.alliance = 1;  // -4000 + 6000 for clan 3 leaves clan 4 (1005 - 1500) the lowest
    EXPECT_EQ(player->LeastLiked(CShortList{2, 3, 4}), 4);
    EXPECT_EQ(player->LeastLiked(CShortList{2, 5}), 2);

    r.favors = 2;
    EXPECT_EQ(player->FavorsWeOwe(3), 0);
    EXPECT_EQ(player->FavorsOwedBy(3), 2);
}

TEST_F(RelationTest, SeizedZonesChangeHands) {
    // Clan 2 holds zone 1 (next to ours) and zone 6 far off.
    ClanByIndex(6)->zones.Clear();
    ClanByIndex(2)->AddZone(6);
    EXPECT_FALSE(player->SeizeZone(2));
    EXPECT_EQ(player->zones, (CShortList{0, 1}));
    EXPECT_EQ(ClanByIndex(2)->zones, (CShortList{6}));
    EXPECT_EQ(zoneOwner(1), 1);
    EXPECT_TRUE(player->Relation(2).nearby && player->Relation(2).adjacent);
    EXPECT_TRUE(player->SeizeZone(2));
    EXPECT_EQ(player->zones, (CShortList{0, 1, 6}));
    EXPECT_TRUE(ClanByIndex(2)->zones.Empty());
    EXPECT_FALSE(player->SeizeZone(1));  // not from ourselves
}

TEST_F(RelationTest, RandomOtherClanEndsWhenNoneIsActive) {
    for (int c = 2; c <= ClanCount(); ++c) ClanByIndex(c)->active = false;
    EXPECT_EQ(player->RandomOtherClan(0), 0);
    ClanByIndex(5)->active = true;
    EXPECT_EQ(player->RandomOtherClan(5), 0);
    EXPECT_EQ(player->RandomOtherClan(0), 5);
}

TEST_F(RelationTest, DescriptionsKeepWhatFitsTheBuffer) {
    CClan* c = ClanByIndex(2);
    c->SetName("Delta");
    player->Relation(2).contact = 1;
    player->Relation(2).feud = 1;
    EXPECT_STREQ(player->DescribeClan(2, 0), "We're feuding with them.");
    const std::string full = player->DescribeClan(2, 2);
    EXPECT_EQ(full.rfind("Delta\nThey're known for ", 0), 0u) << full;
    EXPECT_NE(full.find("Their chief is "), std::string::npos);
    EXPECT_NE(full.find("\rWe're feuding with them."), std::string::npos);
    // Deeds grow without bound; the description stops at the buffer's size.
    for (int i = 0; i < 200; ++i) c->AddDeed("Took the cattle of the hill folk at the long ford");
    const std::string cut = player->DescribeClan(2, 2);
    EXPECT_LE(cut.size(), CTextBuffer::kCapacity);
    EXPECT_EQ(cut.size(), CTextBuffer::kCapacity);
    // Unknown clans show the heading only.
    EXPECT_STREQ(player->DescribeClan(4, 1), (ClanByIndex(4)->name + "\n").c_str());
}

}  // namespace
}  // namespace clan_test
