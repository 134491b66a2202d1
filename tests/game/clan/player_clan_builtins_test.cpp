// The scene code's player-clan built-ins through the interpreter: yes/no tests, clan-operand
// tests, changes, person sets, names and achievements.
#include <algorithm>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/tribe.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// 300 farmers, 10 weaponthanes and 100 children (410 people), no persons, no land.
void Fill(CClan& c) {
    // TotalPopulation() leaves the children out, so it gives 310 for this clan, while the rows
    // below that speak of 410 people count them.
    c.farmers = {300, 0, 0, 0}, c.weaponthanes = {10, 0, 0, 0}, c.nobles = {}, c.crafters = {};
    c.hunters = {}, c.thralls = {};
    std::fill(std::begin(c.children), std::end(c.children), int16_t{0});
    c.children[0] = 100;
    c.persons.clear();
    // A ring seat holds a person id, and -1 marks it empty. An empty ring matters to 0x718, which
    // then answers with everyone fit at home.
    std::fill(std::begin(c.ring), std::end(c.ring), int16_t{-1});
    c.cows = c.horses = c.fields = c.pasture = c.wildLand = 0;
    // The starting values lie between the limits tested below: 50 goods are neither few (31 or
    // less) nor many (101 or more), and magic 3 stays under the 6 that 0x72E asks for.
    c.goods = 50, c.food = 0, c.magic = 3;
    std::fill(std::begin(c.clanFlags), std::end(c.clanFlags), uint8_t{0});
    c.shrineMask = c.templeMask = c.greatTempleMask = c.otherHolyPlaceMask = 0;
    for (auto& d : c.blessingCountdown) std::fill(std::begin(d), std::end(d), uint8_t{0});
    for (auto& d : c.templeBlessing) std::fill(std::begin(d), std::end(d), uint8_t{0});
}

class PlayerClanBuiltinsTest : public ClanTest {
protected:
    // The base fixture and the world come first, because PlayerClan() and ClanByIndex(2) need
    // clans to return. Both clans then get the same contents, so a test that names clan 2 sees the
    // same people as one about the player.
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(8);
        InstallSceneFlow();
        ClearAchievementProgress();
        p = PlayerClan();
        Fill(*p);
        Fill(*ClanByIndex(2));
    }
    void TearDown() override {
        ClearTribes();
        ClearAchievementProgress();
        ClanTest::TearDown();
    }
    // Only the integer 1 counts as yes. A row that expects false therefore accepts any other
    // result, not just 0.
    static bool Test(std::vector<uint16_t> code) { return EvalWords(std::move(code)).EqualsInt(1); }
    CClan* p = nullptr;
};

TEST_F(PlayerClanBuiltinsTest, YesNoTestsOfThePlayerClan) {
    // Where a limit is known, rows come in pairs on either side of it: 8 x 52 = 416 is above 410
    // people, 8 x 51 = 408 is not. Some changes move both sides of a comparison. 20 sick farmers
    // also raise the total to 430, and 100 more children raise it to 510.
    const struct Case {
        const char* what;
        uint16_t opcode;
        ClanSetter set;
        bool expected;
    } cases[] = {
        {"ten weaponthanes guard 410 people", 0x61A, Unchanged, true},
        {"ten weaponthanes are enough", 0x734, Unchanged, false},
        {"seven weaponthanes are too few", 0x734, [](CClan& c) { c.weaponthanes.healthy = 7; }, true},
        {"seven weaponthanes do not guard", 0x61A, [](CClan& c) { c.weaponthanes.healthy = 7; }, false},
        {"100 children of 410 are few", 0x61B, Unchanged, true},
        {"200 children of 510 are not few", 0x61B, [](CClan& c) { c.children[0] = 200; }, false},
        {"100 children x 2.1 are not above 410", 0x628, Unchanged, false},
        {"400 children x 2.1 are above 710", 0x628, [](CClan& c) { c.children[0] = 400; }, true},
        {"nobody sick", 0x62B, Unchanged, true},
        {"20 sick of 430", 0x62B, [](CClan& c) { c.farmers.sick = 20; }, false},
        {"34 sick", 0x62B, [](CClan& c) { c.farmers.sick = 34; }, true},
        {"nobody wounded", 0x62D, Unchanged, false},
        {"34 wounded", 0x62D, [](CClan& c) { c.farmers.wounded = 34; }, true},
        {"74 fields feed 410", 0x6DF, [](CClan& c) { c.fields = 74; }, true},
        {"73 fields do not", 0x6DF, [](CClan& c) { c.fields = 73; }, false},
        {"410 below 8 x 52", 0x6E1, [](CClan& c) { c.wildLand = 52; }, true},
        {"410 not below 8 x 51", 0x6E1, [](CClan& c) { c.wildLand = 51; }, false},
        {"16 x 25 below 410", 0x6E2, [](CClan& c) { c.wildLand = 25; }, true},
        {"16 x 26 not below 410", 0x6E2, [](CClan& c) { c.wildLand = 26; }, false},
        {"31 goods are few", 0x6E4, [](CClan& c) { c.goods = 31; }, true},
        {"32 goods are not", 0x6E4, [](CClan& c) { c.goods = 32; }, false},
        {"101 goods are many", 0x6E9, [](CClan& c) { c.goods = 101; }, true},
        {"100 goods are not", 0x6E9, [](CClan& c) { c.goods = 100; }, false},
        {"12 weaponthanes", 0x6EA, [](CClan& c) { c.weaponthanes.healthy = 12; }, true},
        {"10 weaponthanes", 0x6EA, Unchanged, false},
        {"magic 6", 0x72E, [](CClan& c) { c.magic = 6; }, true},
        {"magic 5", 0x72E, [](CClan& c) { c.magic = 5; }, false},
        {"quests points", 0x72E, [](CClan& c) { c.clanFlags[7] = 1; }, true},
        {"magic below 0", 0x72F, [](CClan& c) { c.magic = -1, c.clanFlags[7] = 1; }, true},
        {"magic 3 with quests points", 0x72F, [](CClan& c) { c.clanFlags[7] = 1; }, false},
        {"magic 3 without quests points", 0x72F, Unchanged, true},
        {"11 thralls", 0x62C, [](CClan& c) { c.thralls.healthy = 11; }, true},
        {"no thralls", 0x62C, Unchanged, false},
        {"300 farmers below 10 x 31 thralls", 0x631, [](CClan& c) { c.thralls.sick = 31; }, true},
        {"no thralls to outnumber", 0x631, Unchanged, false},
        {"1310 people", 0x6EC, [](CClan& c) { c.children[0] = 900; }, true},
        {"410 people", 0x6EC, Unchanged, false},
        {"300 farmers for 10 weaponthanes", 0x6EE, Unchanged, false},
        {"300 farmers below 15 x 21", 0x6EE, [](CClan& c) { c.weaponthanes.healthy = 21; }, true},
        {"361 farmers outnumber 36 x 10", 0x6F5, [](CClan& c) { c.farmers.sick = 61; }, true},
        {"300 farmers do not", 0x6F5, Unchanged, false},
        {"300 farmers below 18 x 17", 0x6F6, [](CClan& c) { c.weaponthanes.healthy = 17; }, true},
        {"300 farmers not below 18 x 10", 0x6F6, Unchanged, false},
        {"no cows for 410", 0x61C, Unchanged, true},
        {"no spare cattle", 0x629, Unchanged, false},
        {"452 cows spare over 410", 0x629, [](CClan& c) { c.cows = 452; }, true},
        {"no horses for 10 riders", 0x61D, Unchanged, true},
        {"11 horses for 10 riders", 0x61D, [](CClan& c) { c.horses = 11; }, false},
        {"21 horses to spare", 0x62A, [](CClan& c) { c.horses = 21; }, true},
        {"20 horses are not", 0x62A, [](CClan& c) { c.horses = 20; }, false},
        {"no land", 0x6E0, Unchanged, true},
        {"100 fields", 0x6E0, [](CClan& c) { c.fields = 100; }, false},
        {"no blessing of deity 18", 0x6DE, Unchanged, true},
    };
    for (const Case& k : cases) {
        // Each row starts from the filled clan again, so a change made by one setter can't leak
        // into the next row. A field that a setter touches must therefore be reset in Fill.
        Fill(*p);
        k.set(*p);
        EXPECT_EQ(Test({k.opcode}), k.expected) << k.what;
    }
    // None of the rows may leave a queued die behind. The blessing part below queues its own dice
    // one at a time, directly before the call that uses them.
    EXPECT_TRUE(dice.queue.empty());

    // Deity 18's blessing: the die against the chaos level decides.
    p->blessingCountdown[17][1] = 3;
    // The countdown index is the deity number less one, so entry 17 belongs to deity 18. With that
    // blessing running, the answer depends on a die: 4 is above the chaos level of 3 and gives no,
    // 3 is not above it and gives yes.
    ScriptVarSetInt(kVarThreatChaos, 3);
    dice.Die(4);
    EXPECT_FALSE(Test({0x6DE}));
    dice.Die(3);
    EXPECT_TRUE(Test({0x6DE}));
}

TEST_F(PlayerClanBuiltinsTest, TestsOfAClanOperand) {
    CClan& other = *ClanByIndex(2);
    // Goods and cows count in full and 100 food adds 50, so 300 + 500 + 50 makes the 850.
    other.food = 100, other.goods = 300, other.cows = 500;  // wealth 850
    p->cows = 1600;  // wealth 1650
    p->templeMask = DeityBit(5);
    // A word 0x4000 + n reads variable n, and 0x1000 + n is the number n itself. So 0x4001 is clan
    // 2, 0x4002 the player's clan, 0x4003 the deity mask in kVarCaravanSize, and 0x1040 the mask
    // 0x40 of deity 6.
    ScriptVars[1] = ClanReference(2);
    ScriptVars[2].AssignInt(0);  // no clan: the player's
    ScriptVars[kVarCaravanSize].AssignInt(DeityBit(5));
    const struct Case {
        const char* what;
        std::vector<uint16_t> code;
        bool expected;
    } cases[] = {
        {"500 cows are a big herd for 410", {0x621, 0x4001}, false},
        {"and spare", {0x622, 0x4001}, true},
        {"the player's 1600 cows spare", {0x622, 0x4002}, true},
        {"wealth 850 is poor", {0x6E5, 0x4001}, true},
        {"wealth 1675 is not", {0x6E5, 0x4002}, false},
        {"nor rich", {0x6E6, 0x4002}, false},
        {"the player's temple of deity 5", {0x6E3, 0x4002, 0x4003}, true},
        {"clan 2 has none", {0x6E3, 0x4001, 0x4003}, false},
        {"not of deity 6", {0x6E3, 0x4002, 0x1040}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(Test(k.code), k.expected) << k.what;
    // 1551 + 300 + 50 gives 1901, which is rich, while the player's clan above was neither poor
    // nor rich.
    other.cows = 1551;
    EXPECT_TRUE(Test({0x6E6, 0x4001}));  // 1901
    // 0x621 answers yes for a clan with no cows and no for the same people with 500.
    other.cows = 0;
    EXPECT_TRUE(Test({0x621, 0x4001}));
}

// The answer carries two things at once, the deity's number and its name as text. A temple
// outranks a shrine, and among equals the main deity is preferred. An other holy place counts only
// for the main deity, and the answer is then 0 with empty text.
TEST_F(PlayerClanBuiltinsTest, DeityOfTheGreatestHolyPlace) {
    CClan& c = *ClanByIndex(2);
    ScriptVars[1] = ClanReference(2);
    const struct Case {
        const char* what;
        uint32_t shrines, temples, others;
        int expected;
    } cases[] = {
        {"no holy place: the main deity", 0, 0, 0, 3},
        {"a shrine", DeityBit(5), 0, 0, 5},
        {"a temple beats a shrine", DeityBit(5), DeityBit(kDeityTrade), 0, 9},
        {"the main deity wins a tie", 0, DeityBit(2) | DeityBit(3), 0, 3},
        {"another deity's other holy place", 0, 0, DeityBit(kDeityTrickster), 3},
        {"the main deity's other holy place", 0, 0, DeityBit(3), 0},
        {"deity 20 in its sentence form", DeityBit(20), 0, 0, 20},
    };
    for (const Case& k : cases) {
        // The three masks are rewritten for every row, so no row inherits a holy place. The great
        // temples stay at the zero set by Fill.
        c.mainDeity = 3;
        c.shrineMask = k.shrines, c.templeMask = k.temples, c.otherHolyPlaceMask = k.others;
        const CScriptValue v = EvalWords({0x6DC, 0x4001});
        EXPECT_TRUE(v.EqualsInt(k.expected)) << k.what;
        EXPECT_EQ(v.OwnText(), k.expected ? WorldDeitySentenceName(k.expected) : "") << k.what;
    }
    // The loop compares the text with the same naming function, so this line ties the name of
    // deity 20 to its own lore entry.
    EXPECT_EQ(WorldDeitySentenceName(20), WorldLore("deity_sentence20"));
}

TEST_F(PlayerClanBuiltinsTest, NewPersonsAndTheirNames) {
    // A count of zero makes no person and gives empty text, without a stray "and".
    EXPECT_EQ(EvalWords({0x6DB, 0x1000}).OwnText(), "");
    EXPECT_EQ(p->PersonCount(), 0);
    CScriptValue v = EvalWords({0x6DB, 0x1001});
    ASSERT_EQ(p->PersonCount(), 1);
    // Even a single name is led by "and". The number part of the result stays 0, so the names are
    // found in the text only.
    EXPECT_EQ(v.OwnText(), "and " + p->persons[0].name);
    EXPECT_TRUE(v.EqualsInt(0));
    v = EvalWords({0x6DB, 0x1003});
    // This has to stop the test on failure, since the next line indexes persons up to 3.
    ASSERT_EQ(p->PersonCount(), 4);
    EXPECT_EQ(v.OwnText(), p->persons[1].name + ", " + p->persons[2].name + ", and " + p->persons[3].name);
    for (const CPerson& person : p->persons) EXPECT_GE(person.age, 3);  // grown at least three years

    // Person ids are 16-bit: a clan one short of 32767 persons takes one of three.
    p->persons.resize(kMaxPersons - 1);
    // The list holds 32766 persons and three more are asked for. One fits, the other two are
    // dropped, and the text names only the person really added.
    v = EvalWords({0x6DB, 0x1003});
    EXPECT_EQ(p->PersonCount(), kMaxPersons);
    EXPECT_EQ(v.OwnText(), "and " + p->persons.back().name);
}

TEST_F(PlayerClanBuiltinsTest, FightCasualties) {
    // Nobody in the fight: nobody falls.
    ScriptVarSetInt(kVarFootmen, 0), ScriptVarSetInt(kVarWeaponthanes, 0);
    // The counts start at 9 to show that the call overwrites them with 0 even when nobody can
    // fall.
    ScriptVarSetInt(kVarOurFootmenKilled, 9), ScriptVarSetInt(kVarOurWeaponthanesKilled, 9);
    EvalWords({0x6E7, 0x1005});
    EXPECT_EQ(ScriptVarGetInt(kVarOurFootmenKilled), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarOurWeaponthanesKilled), 0);
    EXPECT_EQ(p->farmers.healthy, 300);

    // Two footmen and one weaponthane, five hits: the first draw (3 of 3) takes the
    // weaponthane, then the footmen fall without a choice; the hits left over are lost.
    p->treasures.AddTreasure(75);
    ScriptVarSetInt(kVarFootmen, 2), ScriptVarSetInt(kVarWeaponthanes, 1);
    dice.Die(5);  // 5 hits >= 5: magic grows
    // Three fighters stand, two footmen and one weaponthane, so a draw of 3 lands past the
    // footmen.
    dice.Die(3);
    dice.Die(1);
    EvalWords({0x6E7, 0x1005});
    EXPECT_TRUE(dice.queue.empty());
    EXPECT_EQ(p->magic, 4);
    EXPECT_EQ(ScriptVarGetInt(kVarOurFootmenKilled), 2);
    EXPECT_EQ(ScriptVarGetInt(kVarOurWeaponthanesKilled), 1);
    // The fallen leave the fight's own counts as well as the clan: two footmen and one weaponthane
    // are gone here, and the farmers drop from 300 to 298.
    EXPECT_EQ(ScriptVarGetInt(kVarFootmen), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarWeaponthanes), 0);
    EXPECT_EQ(p->farmers.healthy, 298);
    EXPECT_EQ(p->weaponthanes.healthy, 9);

    // Without farmers the hunters stand as footmen.
    p->farmers.healthy = 0, p->hunters.healthy = 4;
    ScriptVarSetInt(kVarFootmen, 1), ScriptVarSetInt(kVarWeaponthanes, 0);
    EvalWords({0x6E7, 0x1001});
    EXPECT_EQ(p->hunters.healthy, 3);
    // The count is 1 and not 3, so the two killed in the fight before are replaced, not added to.
    EXPECT_EQ(ScriptVarGetInt(kVarOurFootmenKilled), 1);
}

TEST_F(PlayerClanBuiltinsTest, ChangesToClans) {
    CClan& other = *ClanByIndex(2);
    ScriptVars[1] = ClanReference(2);
    const int before = other.TotalPopulation();
    EvalWords({0x6E8, 0x4001, 0x1003});
    EXPECT_EQ(other.TotalPopulation(), before - 3);
    EvalWords({0x6E8, 0x1000, 0x1003});  // no clan: nobody dies, not even the player's
    // 300 farmers and 10 weaponthanes, without the 100 children. An operand of 0 means no clan
    // here, unlike in the tests above, where it stands for the player's.
    EXPECT_EQ(p->TotalPopulation(), 310);

    // A number operand has 12 bits, so -80 is packed as 0xFB0 and must be read back with its sign.
    // 50 - 80 would be -30, but goods stop at 0.
    EvalWords({0x6EB, 0x1000 | (-80 & 0xFFF)});
    EXPECT_EQ(p->goods, 0);
    // 0x1E is 30. Goods of 30 afterwards show that the loss was cut off at 0, as a stored -30
    // would have come out at 0.
    EvalWords({0x6EB, 0x101E});
    EXPECT_EQ(p->goods, 30);

    ScriptVars[2].AssignText("Drove off the wolves");
    ScriptVars[kVarCaravanSize].AssignText("Made peace");
    other.deeds.clear();
    EvalWords({0x6CA, 0x4001, 0x4002});
    EXPECT_EQ(AchievementProgress(42), 100);
    // The words 0x480 and 0x481 enclose the arguments, and the call works with or without them.
    // The second deed is appended after "; " and doesn't replace the first.
    EvalWords({0x6CA, 0x480, 0x4001, 0x4003, 0x481});
    EXPECT_EQ(other.deeds, "Drove off the wolves; Made peace");

    ScriptAccumulator.AssignInt(7);
    CSceneInterpreter interp;
    const uint16_t nothing[] = {0x707};
    interp.SetCode(nothing, 1);
    // The returned 1 is the position after the single word, and the accumulator keeps its 7. The
    // interpreter is driven directly so that this position can be checked.
    EXPECT_EQ(interp.EvalExpression(0), 1u);
    EXPECT_TRUE(ScriptAccumulator.EqualsInt(7));
}

TEST_F(PlayerClanBuiltinsTest, SetsOfThePlayerClan) {
    for (const char* name : {"Asa", "Bera", "Cul"}) p->persons.push_back(MakePerson(1, name, 'f', 0, {}));
    // Person ids start at 1, so index 2 is person 3. The sickness keeps Cul out of both sets
    // below.
    p->persons[2].sickSeasons = 2;
    using V = std::vector<int>;
    EXPECT_EQ(MemberIndices(EvalWords({0x70E})), (V{1, 2}));
    EXPECT_EQ(MemberIndices(EvalWords({0x718})), (V{1, 2}));  // an empty ring: everyone fit at home
    p->ring[0] = 2;
    EXPECT_EQ(MemberIndices(EvalWords({0x718})), (V{2}));

    p->Relation(3).contact = 1, p->Relation(3).nearby = true;
    // Clan 4 has contact but isn't nearby, so it must be missing from the set. Contact alone isn't
    // enough.
    p->Relation(4).contact = 1;
    EXPECT_EQ(MemberIndices(EvalWords({0x68C})), (V{3}));
}

TEST_F(PlayerClanBuiltinsTest, NamesAndAchievements) {
    ScriptAccumulator.AssignInt(7);
    CScriptValue v = EvalWords({0x610});
    EXPECT_TRUE(v.EqualsInt(7));  // only the text changes
    const auto& women = World().femaleNames;
    EXPECT_NE(std::find(women.begin(), women.end(), v.OwnText()), women.end());
    EXPECT_NE(NameStamp(v.OwnText()), kNameBlocked);
    // 0x610 hands out a name and leaves it free, while 0x611 and 0x614 also block the name they
    // return.
    v = EvalWords({0x611});
    EXPECT_EQ(NameStamp(v.OwnText()), kNameBlocked);
    v = EvalWords({0x614});
    const auto& men = World().maleNames;
    EXPECT_NE(std::find(men.begin(), men.end(), v.OwnText()), men.end());
    EXPECT_EQ(NameStamp(v.OwnText()), kNameBlocked);

    // The name goes through variable 1 because the next two calls take it as an operand: 0x615
    // sets its stamp back to 0, 0x612 blocks it again.
    ScriptVars[1].AssignText(v.OwnText());
    EvalWords({0x615, 0x4001});
    EXPECT_EQ(NameStamp(v.OwnText()), 0);
    EvalWords({0x612, 0x4001});
    EXPECT_EQ(NameStamp(v.OwnText()), kNameBlocked);

    EvalWords({0x721, 0x1005});
    EXPECT_EQ(AchievementProgress(5), 100);
    ScriptVarSetInt(4, 1);
    // The second argument adds 1 to variable 4, taking it from 1 to 2. Its value isn't used as an
    // achievement number, but skipping it would lose that change.
    EvalWords({0x722, 0x480, 0x1006, 0x4004, 0x803, 0x1001, 0x481});  // the second argument still runs
    EXPECT_EQ(AchievementProgress(6), 100);
    EXPECT_EQ(AchievementProgress(1), 0);
    EXPECT_EQ(ScriptVarGetInt(4), 2);
}

}  // namespace
}  // namespace clan_test
