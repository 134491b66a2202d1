#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F(RelationTest, ClosedZonesTwoStepsOffBringNoNearbyClan) {
    // Clan 3 holds a closed zone and clan 4 an open one, both next to our neighbour's.
    ClearTestMap();
    MakeMap({{1, {1}}, {2, {2, 3}}, {3, {}, CMapZone::kReserved}, {4, {}}, {5, {0}, CMapZone::kReserved}});
    EXPECT_EQ(player->AdjacentClans(), (CShortList{2, 5}));
    EXPECT_EQ(player->NearbyClans(), (CShortList{2, 4, 5}));
    player->RecomputeNeighbours();
    EXPECT_FALSE(player->Relation(3).nearby);
    EXPECT_TRUE(player->Relation(4).nearby);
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
    EXPECT_EQ(ScriptVarGetInt(kVarCaptivesTaken), 7);
    EXPECT_EQ(ScriptVarGetInt(kVarThrallsLost), 4);
    EXPECT_EQ(ScriptVars[kVarScene45Clan].ClanIndex(), 3);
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

TEST_F(RelationTest, DescriptionSentences) {
    CClan* c = ClanByIndex(2);
    player->Relation(2).contact = 1;
    struct Case {
        const char* what;
        int16_t paid, received, favors, alliance, feud;
        int mode;
        const char* text;
    } cases[] = {
        {"we pay", 1, 0, 0, 0, 0, 0, "We pay them tribute. "},
        {"paying comes first", 1, 3, 0, 0, 0, 0, "We pay them tribute. "},
        {"they pay", 0, 3, 0, 0, 0, 0, "They pay us tribute. "},
        {"favors only in mode 2", 0, 0, -1, 0, 0, 0, ""},
        {"we owe", 0, 0, -1, 0, 0, 2, "We owe them a favor."},
        {"they owe", 0, 0, 2, 0, 0, 2, "They owe us a favor."},
        {"an alliance before favors", 0, 0, 2, 1, 0, 2, "We're allied with them."},
        {"a feud before all", 0, 3, 2, 1, 1, 0, "They pay us tribute. We're feuding with them."},
    };
    for (const Case& k : cases) {
        CClanRelation& r = player->Relation(2);
        r.tributePaid = k.paid, r.tributeReceived[1] = k.received, r.favors = k.favors;
        r.alliance = k.alliance, r.feud = k.feud;
        std::string text = player->DescribeClan(2, k.mode);
        if (k.mode > 0) text = text.substr(text.find('\r') + 1);
        EXPECT_EQ(text, k.text) << k.what;
    }

    // The heading, the description, the deity, the chief, the tribe.
    player->Relation(2) = CClanRelation();
    player->Relation(2).contact = 1;
    c->SetName("Delta");
    c->deeds = "Held the ford";
    c->mainDeity = 5;
    CTribe* hill = new CTribe("Hill");
    hill->AddClan(2);
    const std::string known = World().clanDescriptions.at(1);
    EXPECT_EQ(std::string(player->DescribeClan(2, 2)), "Delta\nThey're known for " + known + ". Held the ford. Their main deity is " +
                                                           WorldDeityName(5) + ". Their chief is unknown. They're in the Hill tribe.\r");
    hill->AddClan(1);
    c->mainDeity = kDeityKingGod;
    EXPECT_EQ(std::string(player->DescribeClan(2, 1)), "Delta\nThey're known for " + known + ". Held the ford.  They're in our tribe, the Hill.\r");
}

TEST_F(RelationTest, RaidCandidatesAndKnownClans) {
    for (int i = 9; i <= 46; ++i) new CClan(true);
    for (int c = 2; c <= 46; ++c) player->Relation(c) = CClanRelation();
    auto candidates = [&] {
        std::vector<int16_t> ids = player->RaidCandidates().ClanIdsByName();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (int c : {2, 3, 4, 30, 31, 45}) player->Relation(c).contact = 1;
    player->Relation(2).nearby = player->Relation(5).nearby = true;
    player->Relation(3).feud = 1;
    // Without a tribe: the known clans nearby or feuding.
    EXPECT_EQ(candidates(), (std::vector<int16_t>{2, 3}));
    // In a tribe: the known clans that feud with us or are outside it, special factions but
    // 31 and 32 left out.
    CTribe* t = new CTribe("Hill");
    for (int16_t c : {1, 2, 3}) t->AddClan(c);
    EXPECT_EQ(candidates(), (std::vector<int16_t>{3, 4, 31, 45}));
    // Known clans: contact given, special factions but 31 left out.
    std::vector<int16_t> known;
    for (int n = 1; player->NthKnownClan(n) > 0; ++n) known.push_back(player->NthKnownClan(n));
    std::sort(known.begin(), known.end());
    EXPECT_EQ(known, (std::vector<int16_t>{2, 3, 4, 31, 45}));
}

TEST_F(RelationTest, RecentRaidsCountOnlyWithOneMade) {
    ScriptGameDate = 14700;
    auto raid = [](int16_t date) { return RaidRecord{2, -4, date, 1}; };
    player->raidsSuffered = {raid(14678), raid(14677), raid(14700)};
    EXPECT_EQ(player->RecentRaidCount(), 0);  // suffered raids alone count for nothing
    player->raidsMade = {raid(14677)};
    EXPECT_EQ(player->RecentRaidCount(), 0);
    player->raidsMade.push_back(raid(14678));  // 22 units back is still recent
    EXPECT_EQ(player->RecentRaidCount(), 3);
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
