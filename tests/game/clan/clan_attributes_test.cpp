// Scene code's attribute words over a small world: what loads and stores reach in the clan
// model, with the limits stores apply.
#include <functional>
#include <string>

#include "game/clan/record/tribe.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using clan_test::ClanTest;

namespace {

// Drives attribute words against clans, persons, tribes and sets of clans, and compares what loads
// give with what the model holds. An attribute word has its top bit set, the attribute in the next
// seven bits and the variable in the low byte, so attribute 9 of variable 1 is 0x8901. Load and
// Store build such words and pass values through the one shared accumulator. The variable's value
// decides whose attribute is meant, so tests first put a reference there; variable 0 stands for
// the player clan unless it holds a set.
uint16_t Word(int attribute, int variable) { return static_cast<uint16_t>(0x8000 | attribute << 8 | variable); }

// Gives a copy, since the next load or store overwrites the accumulator.
CScriptValue Load(int attribute, int variable) {
    ScriptLoadOperand(Word(attribute, variable));
    return ScriptAccumulator;
}

// The value goes in as a double, so cases can show how a store treats fractions. Texts and
// references must be put in the accumulator by the test itself.
void Store(int attribute, int variable, double value) {
    ScriptAccumulator.AssignDouble(value);
    ScriptStoreAccumulator(Word(attribute, variable));
}

// The tag fills the upper half of the first part and the person's index the lower half. The second
// part carries a sex; 0 carries none, and the person's own then counts.
CScriptValue PersonRef(int id, uint16_t sex) { return CScriptValue(kScriptPersonTag << 16 | (id & 0xFFFF), sex); }

// Clan 2 in variable 1, in a tribe with clan 3 as king, with a raid each way on record.
class AttributeTableTest : public ClanTest {
protected:
    // The order of joining matters: clan 3 enters first and is the king clan, which a later test
    // expects.
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(4);
        tribe = new CTribe("Ord");
        tribe->AddClan(3);
        tribe->AddClan(2);
        PlayerClan()->lastRaidMade.clan = 3;
        PlayerClan()->lastRaidSuffered.clan = 4;
        ScriptVars[1] = ClanReference(2);
    }
    CClan& Two() { return *ClanByIndex(2); }
    CTribe* tribe = nullptr;
};

// Stores then loads through the same word: variable 0 is the player, variable 1 clan 2.
TEST_F(ClanTest, ClanAttributeStoresKeepTheirLimits) {
    MakeWorld(3);
    ScriptVars[1] = ClanReference(2);
    // Rows run in order on the same clans. The third row shows 500 because the second stored it
    // and 32001 was refused. Attribute 5 behaves otherwise: 100 is brought down to its limit of 75
    // instead of being dropped. A count such as 12.7 loses its fraction, while a truth value of
    // 0.5 becomes 1.
    const struct {
        int attribute, variable;
        double stored, loaded;
    } cases[] = {
        {9, 0, -5, 0},        {9, 0, 500, 500},     {9, 0, 32001, 500},  // cows above 32000 are not stored
        {26, 0, 40000, 0},    {26, 1, 300, 300},    {5, 1, 100, 75},     {5, 1, -100, -75},
        {18, 0, 12.7, 12},    {19, 1, -3, -3},      {44, 0, -4, -4},     {52, 1, -20, -20},
        {64, 1, -2, 0},       {66, 0, 9, 9},        {49, 1, -1, 0},      {91, 1, 6, 6},
        {75, 1, 4, 4},        {81, 1, 7, 7},        {82, 1, 1, 1},       {83, 1, 3, 3},
        {84, 1, 2, 2},        {7, 1, 0.5, 1},       {89, 0, 0, 0},       {33, 1, 1, 1},
        {8, 1, -2, -2},       {40, 0, 11, 11},      {23, 1, 30, 30},     {73, 0, 9, 9},
    };
    for (const auto& k : cases) {
        Store(k.attribute, k.variable, k.stored);
        EXPECT_EQ(Load(k.attribute, k.variable).ToDouble(), k.loaded) << k.attribute << " of " << k.variable;
    }
    CClan& p = *PlayerClan();
    // Attributes 82 to 84 were stored through clan 2 but land in the player's relation with that
    // clan, not in clan 2 itself.
    const CClanRelation& rel = p.Relation(2);
    EXPECT_EQ(rel.tributeReceived[0], 1);
    EXPECT_EQ(rel.tributeReceived[1], 2);  // attribute 84 is the second, 83 the third
    EXPECT_EQ(rel.tributeReceived[2], 3);
    EXPECT_EQ(ClanByIndex(2)->food, 300);
    EXPECT_EQ(p.food, 0);
}

TEST_F(ClanTest, ClanAttributeLoadsReadTheClan) {
    MakeWorld(3);
    CClan& c = *ClanByIndex(2);
    ScriptVars[1] = ClanReference(2);
    ScriptVars[kVarPlayerClanSlot].AssignShort(7);  // a number in variable 0 still means the player
    PlayerClan()->cows = 123;
    EXPECT_EQ(Load(9, 0).ToDouble(), 123);
    // An odd number tells the two halves apart: 5 gives 3 for attribute 42 and 2 for attribute 65.
    c.weaponthanes.healthy = 5;
    EXPECT_EQ(Load(35, 1).ToDouble(), 5);
    EXPECT_EQ(Load(42, 1).ToDouble(), 3);  // half the weaponthanes, rounded up
    EXPECT_EQ(Load(65, 1).ToDouble(), 2);  // and rounded down
    EXPECT_EQ(Load(107, 1).ToDouble(), 1);
    EXPECT_EQ(Load(37, 1).ToDouble(), c.ActiveBlessingCount(8));
    EXPECT_EQ(Load(6, 1).IsTrue(), c.BlessingState(kDeityHealing, 2) == 1);
    // Some of these have a meaning for other kinds of value: 93 is a person's age and 106 a
    // tribe's number of clans.
    for (int none : {28, 36, 41, 58, 93, 100, 106}) EXPECT_FALSE(Load(none, 1).IsTrue()) << none;

    // The article depends on a capital vowel: the same name with a small initial gets "a". The
    // last row's name stays on the clan for the check after the loop.
    const struct {
        const char* name;
        const char* article;
    } names[] = {{"Ernaldings", "an"}, {"Uralings", "an"}, {"ernaldings", "a"}, {"Greydogs", "a"}};
    for (const auto& n : names) {
        c.SetName(n.name);
        EXPECT_STREQ(Load(1, 1).Text(), n.article) << n.name;
    }
    EXPECT_EQ(Load(56, 1).OwnText(), "Greydogs");

    const CScriptValue chief = Load(10, 1);
    EXPECT_EQ(chief.PersonIndex(), c.EnsureChief());
    EXPECT_EQ(chief.OwnText(), c.Person(c.EnsureChief())->name);

    ScriptAccumulator = CScriptValue(3, 0);  // a chief reference: its name goes to the chief
    ScriptAccumulator.SetText("Hendrik");
    ScriptStoreAccumulator(Word(10, 1));
    EXPECT_EQ(c.Person(c.EnsureChief())->name, "Hendrik");
    EXPECT_EQ(Load(10, 1).OwnText(), "Hendrik");
}

TEST_F(ClanTest, ClanIndicesOutsideTheWorldReachNothing) {
    MakeWorld(3);
    ScriptVars[1] = ClanReference(9);
    // A true value is put in first, so a load that merely left the accumulator alone would be
    // noticed.
    ScriptAccumulator.AssignShort(44);
    ScriptLoadOperand(Word(9, 1));
    EXPECT_FALSE(ScriptAccumulator.IsTrue());  // cleared, nothing loaded
    Store(9, 1, 77);
    for (int i = 1; i <= ClanCount(); ++i) EXPECT_NE(ClanByIndex(i)->cows, 77) << i;
}

TEST_F(ClanTest, PersonAttributesOfThePlayersPeople) {
    MakeWorld(2);
    CClan& p = *PlayerClan();
    // The new person goes to the end of the list and indices start at 1, so the count afterwards
    // is that person's index.
    p.persons.push_back(clan_test::MakePerson(1, "Orm", 'M', 0, {2, 2, 2, 2, 2, 2, 2}));
    const int id = p.PersonCount();
    ASSERT_NE(p.Person(id), nullptr);
    CPerson& chief = *p.Person(id);
    ScriptVars[2] = PersonRef(id, 0);

    Store(93, 2, 41);
    EXPECT_EQ(chief.age, 41);
    EXPECT_EQ(Load(93, 2).ToDouble(), 41);
    Store(96, 2, 0.25);  // skills never fall below 1
    EXPECT_EQ(chief.Skill(3), 1.0);
    Store(94, 2, 4.5);
    EXPECT_EQ(chief.Skill(1), 4.5);
    // Skill 7 is attribute 101, although skills 1 and 3 are 94 and 96, so the skill cannot be
    // found by subtracting one fixed number.
    Store(101, 2, 3);
    EXPECT_EQ(chief.Skill(7), 3.0);

    // The reference in variable 2 carries sex 0, so the title follows the person. The load also
    // leaves that sex in ScriptSubjectSex.
    chief.sex = 2;
    EXPECT_STREQ(Load(102, 2).Text(), "queen");
    EXPECT_EQ(ScriptSubjectSex, 2);
    ScriptVars[2] = PersonRef(id, 1);  // the carried sex wins
    EXPECT_STREQ(Load(103, 2).Text(), "King");
    EXPECT_EQ(Load(28, 2).ToDouble(), 1);

    ScriptAccumulator.AssignText("Venharl");
    ScriptStoreAccumulator(Word(56, 2));
    EXPECT_EQ(chief.name, "Venharl");
    EXPECT_EQ(Load(56, 2).OwnText(), "Venharl");

    ScriptVars[kVarCaravanSize] = PersonRef(9999, 0);  // no such person
    EXPECT_FALSE(Load(93, 3).IsTrue());
    // There is nobody to compare afterwards; the store just has to return without touching a
    // missing person.
    Store(93, 3, 5);
}

TEST_F(ClanTest, TribeAttributesAndSets) {
    MakeWorld(6);
    CTribe* t = new CTribe("Ord");
    t->AddClan(3);
    t->AddClan(4);
    ScriptVars[4] = CScriptValue(kScriptTribeTag << 16 | t->id, 0);
    EXPECT_STREQ(Load(1, 4).Text(), "an");
    EXPECT_EQ(Load(56, 4).OwnText(), "Ord");
    EXPECT_EQ(Load(106, 4).ToDouble(), 2);
    EXPECT_EQ(Load(105, 4).ClanIndex(), t->kingClan);
    // The fraction is not cut toward zero here: -12.5 becomes -13.
    Store(5, 4, -12.5);
    EXPECT_EQ(t->scriptValue, -13);
    EXPECT_EQ(Load(5, 4).ToDouble(), -13);
    EXPECT_EQ(Load(67, 4).TribeIndex(), t->id);

    ScriptVars[5].Clear();
    // Adding clans to a cleared variable makes it a set, whose size attribute 106 then gives.
    for (int c : {2, 3, 5}) ScriptVars[5].AddClan(c);
    EXPECT_EQ(Load(106, 5).ToDouble(), 3);
    EXPECT_FALSE(Load(56, 5).IsTrue());  // a set has no other attributes
    ScriptVars[kVarPlayerClanSlot] = ScriptVars[5];  // a set in variable 0 is no longer the player
    EXPECT_EQ(Load(107, 0).ToDouble(), 3);
}

// The rows beyond plain fields: read-only attributes refuse stores; stores go through the
// clan model's rules.
TEST_F(AttributeTableTest, ReadOnlyAttributesIgnoreStores) {
    for (int a : {0, 1, 2, 3, 4, 6, 11, 16, 20, 24, 25, 27, 37, 42, 43, 48, 50, 65, 68, 70, 77, 78, 79, 87, 88, 107}) {
        // Number and text are both kept from before the store, since some attributes load a name
        // or a reference that the number alone would not show to have changed.
        const double before = Load(a, 1).ToDouble();
        const std::string text = Load(a, 1).OwnText();
        Store(a, 1, 99);
        EXPECT_EQ(Load(a, 1).ToDouble(), before) << a;
        EXPECT_EQ(Load(a, 1).OwnText(), text) << a;
    }
}

TEST_F(AttributeTableTest, StoresGoThroughTheClanRules) {
    CClan& p = *PlayerClan();
    const struct {
        const char* name;
        int attribute, variable;
        double value;
        // The conditions capture the clans by reference and run after the store, so they see the
        // new state.
        std::function<bool()> holds;
    } cases[] = {
        {"children to a total", 15, 1, 7, [&] { return Two().ChildCount() == 7; }},
        {"crafters", 17, 1, 12, [&] { return Two().crafters.healthy == 12; }},
        {"weaponthanes", 35, 1, 9, [&] { return Two().weaponthanes.healthy == 9; }},
        {"horses never negative", 34, 1, -4, [&] { return Two().horses == 0; }},
        {"thralls", 76, 1, 6, [&] { return Two().thralls.healthy == 6; }},
        {"goods", 29, 1, 55, [&] { return Two().goods == 55; }},
        {"contact makes the clan active", 45, 1, 3,
         [&] { return p.Relation(2).contact == 3 && Two().active; }},
        {"a feud ends the alliance", 31, 1, 1,
         [&] { return p.Relation(2).feud == 1 && p.Relation(2).alliance == 0; }},
        {"favors", 59, 1, -6, [&] { return p.Relation(2).favors == -6; }},
        {"the sixth craft opens", 32, 1, 2,
         [&] { return Two().crafts[5] == 2; }},
        {"nobles over those with a record", 57, 1, 0, [&] { return Two().nobles.healthy == 0; }},
        {"sick people", 74, 1, 4, [&] { return Two().SickCount(true) == 4; }},
        {"wounded people", 92, 1, 3, [&] { return Two().WoundedCount(true) == 3; }},
        {"leaving the tribe", 80, 1, 0, [&] { return Two().tribe == 0 && !tribe->HasMember(2); }},
        {"a raid made on record", 46, 1, 0, [&] { return Two().lastRaidMade.kind == kMissionRaid; }},
        {"king person", 104, 1, 5, [&] { return Two().kingPerson == 5; }},
        {"magic", 69, 0, -2, [&] { return p.magic == -2; }},
        {"wild land never negative", 90, 0, -7, [&] { return p.wildLand == 0; }},
    };
    Two().weaponthanes.healthy = 20;
    // The rows build on one another. The weaponthanes row brings the 20 down to 9, and clan 2 is
    // still outside the tribe when the king clan is tested below.
    for (const auto& c : cases) {
        Store(c.attribute, c.variable, c.value);
        EXPECT_TRUE(c.holds()) << c.name;
    }

    // Footmen can only be lost this way.
    const int16_t footmen = Two().AvailableFootmen(kBattleRaidOnClan);
    // Half of the number must be clearly smaller for the last check to mean anything, so the test
    // stops here if there are too few. With 40 footmen, storing 90 changes nothing and storing 20
    // must leave fewer than 40.
    ASSERT_GT(footmen, 10);
    Store(55, 1, footmen + 50);
    EXPECT_EQ(Two().AvailableFootmen(kBattleRaidOnClan), footmen);
    Store(55, 1, footmen / 2);
    EXPECT_LT(Two().AvailableFootmen(kBattleRaidOnClan), footmen);

    // Treasure 68 keeps the king's friction at 3.
    Store(73, 1, 8);
    EXPECT_EQ(Two().kingFriction, 8);
    // The same store is made before and after this, so the treasure is the one difference between
    // a result of 8 and one of 3.
    Two().treasures.AddTreasure(68);
    Store(73, 1, 8);
    EXPECT_EQ(Two().kingFriction, 3);

    // The king clan of a tribe: through a clan or through the tribe itself.
    tribe->AddClan(4);
    ScriptAccumulator = ClanReference(4);
    ScriptStoreAccumulator(Word(105, 1));  // clan 2 left its tribe above: no tribe, no change
    EXPECT_EQ(tribe->kingClan, 3);
    // A tribe reference needs no member clan to lead to the tribe, so the store that did nothing
    // through clan 2 works here.
    ScriptVars[2] = CScriptValue(kScriptTribeTag << 16 | tribe->id, 0);
    ScriptAccumulator = ClanReference(4);
    ScriptStoreAccumulator(Word(105, 2));
    EXPECT_EQ(tribe->kingClan, 4);
    EXPECT_EQ(Load(105, 2).ClanIndex(), 4);
}

}  // namespace
