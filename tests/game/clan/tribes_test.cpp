#include <gtest/gtest.h>

#include "game/clan/record/tribe.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class TribeTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(12);
    }
    void TearDown() override {
        ClearTestMap();
        ClanTest::TearDown();
    }
};

TEST_F(TribeTest, KingsAndMembers) {
    CTribe* t = new CTribe("Hill");
    EXPECT_FALSE(t->AddClan(0));
    EXPECT_TRUE(t->AddClan(3));
    EXPECT_FALSE(t->AddClan(3));  // already in a tribe
    EXPECT_EQ(t->kingClan, 3);
    EXPECT_TRUE(ClanByIndex(3)->holdsKingship);
    EXPECT_EQ(t->RandomMemberOtherThan(3), 3);  // the only member, even when excluded
    int16_t sex = 0;
    t->kingClan = 0;
    EXPECT_EQ(t->KingName(sex), "(invalid king)");
    EXPECT_EQ(sex, 1);
    t->kingClan = 3;

    // With three or more members left the player's clan is never drawn king.
    t->AddClan(1);
    t->AddClan(4);
    t->AddClan(5);
    EXPECT_EQ(ScriptVars[kVarPlayerTribe].TribeIndex(), t->id);
    for (int i = 0; i < 30; ++i) {
        t->ChooseKing(0);
        EXPECT_NE(t->kingClan, 1);
        EXPECT_FALSE(t->kingNamed);
    }
    // Removing the king picks another; the leaver is listed as a former member.
    const int16_t king = t->kingClan;
    EXPECT_TRUE(t->RemoveClan(king));
    EXPECT_NE(t->kingClan, king);
    EXPECT_NE(t->kingClan, 1);
    EXPECT_FALSE(ClanByIndex(king)->holdsKingship);
    EXPECT_EQ(ClanByIndex(king)->tribe, 0);
    ASSERT_EQ(t->formerMembers.size(), 1u);
    EXPECT_EQ(t->formerMembers[0].clan, king);
    EXPECT_FALSE(t->RemoveClan(king));

    // A clan without a tribe builds a shrine as it joins: deity 8 first.
    CClan* joiner = ClanByIndex(9);
    joiner->shrineMask = joiner->templeMask = joiner->greatTempleMask = 0;
    joiner->JoinTribe(t->id);
    EXPECT_EQ(joiner->tribe, t->id);
    EXPECT_TRUE(joiner->HasHolyPlace(DeityBit(8)));
    EXPECT_FALSE(joiner->HasHolyPlace(DeityBit(18)));
    joiner->JoinTribe(0);
    EXPECT_EQ(joiner->tribe, 0);

    // With two members the player's clan can be drawn.
    CTribe* two = new CTribe("Pair");
    ClanByIndex(1)->JoinTribe(0);
    two->AddClan(1);
    two->AddClan(8);
    bool playerKing = false;
    for (int i = 0; i < 40 && !playerKing; ++i) {
        two->ChooseKing(0);
        playerKing = two->kingClan == 1;
    }
    EXPECT_TRUE(playerKing);
}

TEST_F(TribeTest, AJoinerWithoutATribeBuildsTheFirstShrineItLacks) {
    struct Row {
        std::initializer_list<int> held;
        int built;  // 0 none
    } rows[] = {
        {{}, 8}, {{8}, 18}, {{8, 18}, 4}, {{8, 18, 4}, 17}, {{8, 18, 4, 17}, 9}, {{8, 18, 4, 17, 9}, 0},
        {{8, 18, 17, 9}, 4},
    };
    CTribe* t = new CTribe("Hill");
    t->AddClan(2);
    CClan* joiner = ClanByIndex(9);
    for (const Row& r : rows) {
        joiner->JoinTribe(0);
        joiner->shrineMask = joiner->templeMask = joiner->greatTempleMask = joiner->otherHolyPlaceMask = 0;
        for (int d : r.held) joiner->templeMask |= DeityBit(d);
        joiner->JoinTribe(t->id);
        EXPECT_EQ(joiner->shrineMask, r.built ? DeityBit(r.built) : 0u) << r.built;
    }
    // Leaving one tribe for another builds nothing; the player's clan never builds.
    joiner->shrineMask = 0;
    joiner->JoinTribe((new CTribe("Dale"))->id);
    EXPECT_EQ(joiner->shrineMask, 0u);
    PlayerClan()->shrineMask = 0;
    PlayerClan()->JoinTribe(t->id);
    EXPECT_EQ(PlayerClan()->shrineMask, 0u);
}

TEST_F(TribeTest, AnotherClansKingStirsFriction) {
    CTribe* t = new CTribe("Hill");
    for (int16_t c : {1, 2, 3}) t->AddClan(c);
    CClan* player = PlayerClan();
    ScriptVarSetInt(kVarDifficulty, 5);
    dice.Die(4);
    t->ChooseKing(3);
    EXPECT_EQ(t->kingClan, 3);
    EXPECT_TRUE(t->kingNamed);
    EXPECT_EQ(player->kingFriction, 3);
    t->ChooseKing(1);  // our own king: the friction goes
    EXPECT_EQ(player->kingFriction, 0);
    EXPECT_FALSE(ClanByIndex(3)->holdsKingship);
    ScriptVarSetInt(kVarDifficulty, 1);
    dice.Die(4);
    t->ChooseKing(2);
    EXPECT_EQ(player->kingFriction, 0);
    EXPECT_EQ(dice.queue.size(), 1u);  // no die for a variable of 1
}

TEST_F(TribeTest, Descriptions) {
    for (int c = 2; c <= 4; ++c) ClanByIndex(c)->SetName(std::string(1, static_cast<char>('A' + c)));
    CTribe* t = new CTribe("Hill");
    t->AddClan(2);
    t->AddClan(3);
    int16_t sex = 1;
    const std::string king = t->KingName(sex);
    const std::string title = sex == 2 ? "Queen: " : "King: ";
    EXPECT_EQ(std::string(t->TribeDescription()), "Clans: C and D.\n" + title + king + " of the C.");
    t->AddClan(4);
    ScriptVars[kVarAlliedTribe] = CScriptValue(kScriptTribeTag << 16 | t->id, 0);
    EXPECT_EQ(std::string(t->TribeDescription()), "Clans: C, D, and E.\n" + title + king + " of the C. We are allied.");
    // Town-building partners come first, while variable 1182 holds a plain text.
    ScriptVars[kVarTownPartnersText].AssignText("town");
    ScriptVars[kVarTownPartnerTribe2] = ScriptVars[kVarAlliedTribe];
    EXPECT_EQ(std::string(t->TribeDescription()), "Clans: C, D, and E.\n" + title + king + " of the C. Partners in town-building.");
    ScriptVars[kVarTownPartnersText] = CScriptValue();
    EXPECT_EQ(std::string(t->TribeDescription()), "Clans: C, D, and E.\n" + title + king + " of the C. We are allied.");
    // Only tribes of two or more are listed, by name.
    CTribe* a = new CTribe("Aspen");
    a->AddClan(5);
    EXPECT_EQ(NthTribe(1), t->id);
    EXPECT_EQ(NthTribe(2), -1);
    a->AddClan(6);
    EXPECT_EQ(NthTribe(1), a->id);
    EXPECT_STREQ(AllTribesText(), "Aspen\nHill");
}

TEST_F(TribeTest, FormTribesFromASeedNextToATribe) {
    // Clan 2 borders clans 3..6; clan 6 already has a tribe.
    MakeMap({{2, {1, 2, 3, 4}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {1, {}}});
    (new CTribe("Old"))->AddClan(6);
    const int16_t id = FormTribes();
    const CTribe* t = TribeById(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kingClan, 2);
    ASSERT_EQ(t->members.size(), 4u);  // the founder and its three free neighbours
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t->members[static_cast<size_t>(i)].clan, 2 + i);
    EXPECT_FALSE(World().tribeNames.empty());
    EXPECT_NE(t->name, "");

    // Without a map the last pass founds a tribe of three among all free clans.
    ClearTestMap();
    const int16_t next = FormTribes();
    ASSERT_NE(next, 0);
    EXPECT_EQ(TribeById(next)->members.size(), 3u);
    for (const TribeMember& m : TribeById(next)->members) EXPECT_EQ(ClanByIndex(m.clan)->tribe, next);
}

TEST_F(TribeTest, ANewTribeGrowsToItsDrawnSizeOfFourOrFive) {
    // Clan 2 borders clans 3..8; clan 8 already has a tribe, which leaves five free neighbours.
    MakeMap({{2, {1, 2, 3, 4, 5, 6}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {1, {}}});
    for (int size : {4, 5}) {
        ClearTribes();
        for (int c = 1; c <= ClanCount(); ++c) ClanByIndex(c)->tribe = 0;
        (new CTribe("Old"))->AddClan(8);
        // The size is RollDie(2) + 3: draws 2 and 3 give 4 and 5 (on three sides 6 and 4).
        dice.queue.clear();
        dice.Die(size - 1);
        const CTribe* t = TribeById(FormTribes());
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->members.size(), size_t(size));
        for (int i = 0; i < size; ++i) EXPECT_EQ(t->members[size_t(i)].clan, 2 + i);
    }
}

TEST_F(TribeTest, ElevenTribesSaveAndLoad) {
    // Ten names serve ten tribes; the eleventh must still be made (and loaded).
    for (int i = 0; i < 11; ++i) {
        CTribe* t = new CTribe();
        t->AddClan(static_cast<int16_t>(i + 1));
        t->scriptValue = static_cast<int16_t>(i * 3);
    }
    EXPECT_EQ(Tribes().size(), 11u);
    EXPECT_EQ(UsedTribeNames().Size(), 10);
    Tribes()[0]->RemoveClan(1);
    (void)Tribes()[0]->AddClan(1);
    const std::vector<uint8_t> bytes = Written([] { SaveTribes(); });
    std::vector<std::string> names;
    for (const CTribe* t : Tribes()) names.push_back(t->name);

    ASSERT_EQ(ReadBack(bytes, [] { LoadTribes(); }), 0);
    ASSERT_EQ(Tribes().size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        const CTribe* t = Tribes()[i];
        EXPECT_EQ(t->name, names[i]);
        EXPECT_EQ(t->scriptValue, static_cast<int16_t>(i * 3));
        EXPECT_EQ(t->id, static_cast<int16_t>(i + 1));
    }
    EXPECT_EQ(Tribes()[0]->members.size(), 1u);
    EXPECT_EQ(Tribes()[0]->formerMembers.size(), 1u);
    EXPECT_EQ(PlayerTribe(), Tribes()[0]);
    EXPECT_EQ(Written([] { SaveTribes(); }), bytes);

    // A player tribe past the tribes is refused.
    std::vector<uint8_t> bad = bytes;
    bad[bad.size() - 2] = 12;
    EXPECT_EQ(ReadBack(bad, [] { LoadTribes(); }), SaveCode("frmt"));
}

}  // namespace
}  // namespace clan_test
