// The scene code's person built-ins on the player clan's persons, through the interpreter.
#include <functional>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Packs the ids into one script value without looking them up, so a set may hold a number that no
// person has; later cases put 99 in for that.
CScriptValue Persons(std::initializer_list<int> ids) {
    CScriptValue s;
    for (int id : ids) s.AddPerson(id);
    return s;
}

// The player clan: persons 1..7 (Fen sick, Gus rated 3.0 in combat), Ana, Cai and Bor on the ring.
class PersonBuiltinsTest : public ClanTest {
protected:
    // The clan pointer must be set before MakePersons runs, because that method and P() both reach
    // the clan through it.
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(2);
        InstallSceneFlow();
        p = PlayerClan();
        MakePersons();
    }
    // Rebuilds the same seven persons in the same order, so ids 1 to 7 keep their meaning.
    // ChangesToPersons calls it before each case to undo the deaths, wounds and status changes of
    // the case before. It leaves the dice, the king and the script variables alone, so that loop
    // resets them itself.
    void MakePersons() {
        p->persons.clear();
        //                                Animals Bargaining Combat Custom Leadership Magic Plants
        Add("Ana", 'F', DeityBit(5), {2, 4, 3, 1, 2, 1, 1});
        Add("Bor", 'M', DeityBit(kDeityTrade), {1, 5, 4, 2, 6, 1, 2});
        // Cai at 3.2, Dag at 3.4 and Gus at 3.0 share the whole part 3 in Combat; the close
        // comparisons in ChoosingOnePerson rely on these fractions.
        Add("Cai", 'M', DeityBit(kDeityCows) | DeityBit(kDeityChaos), {3, 3, 3.2, 2, 1, 5, 1});
        Add("Dag", 'M', DeityBit(8), {3, 5, 3.4, 1, 3, 2, 4});
        Add("Eda", 'F', DeityBit(kDeityHealing), {0, 0, 0, 0, 0, 0, 0});
        // Fen is the highest in every skill, so a choice that did not skip the sick would return 6
        // at once.
        Add("Fen", 'M', DeityBit(11), {9, 9, 9, 9, 9, 9, 9});
        Add("Gus", 'M', DeityBit(13), {0, 0, 3.0, 0, 0, 0, 0});
        P(6).sickSeasons = 2;
        P(3).traits = 0x10;
        P(5).traits = 0x4;
        P(1).yearsOnRing = 4;
        // Seats hold person ids and -1 stands for an empty one.
        for (int16_t& s : p->ring) s = -1;
        p->ring[0] = 1, p->ring[1] = 3, p->ring[2] = 2;
    }
    void Add(const char* name, char sex, uint32_t deities, std::initializer_list<double> skills) {
        p->persons.push_back(MakePerson(1, name, sex, deities, skills));
    }
    CPerson& P(int id) { return *p->Person(id); }
    CClan* p = nullptr;
};

// The fallback differs by built-in: 0x706 and 0x709 give person 1, who holds the first ring seat,
// when nobody is rated, while 0x70B and 0x71C give 0 when nobody fits. For skill 7 the seated
// persons rate Ana 1, Cai 1 and Bor 2, so 0x709 returns Bor, but 0x706 finds Dag at 4 outside the
// ring.
TEST_F(PersonBuiltinsTest, ChoosingOnePerson) {
    // Taken as a signed 16-bit number, 0x8000 is -32768, which widens to 0xFFFF8000 and sets the
    // higher deity bits too. 0x4000 stays a single bit, and none of the seven persons carries it.
    ScriptVars[1].AssignInt(0x8000);
    ScriptVars[2].AssignInt(0x4000);
    ScriptVars[kVarCaravanSize] = Persons({1, 2, 4});
    ScriptVars[4].AssignInt(DeityBit(kDeityChaos) | DeityBit(8));
    ScriptVars[5].AssignInt(DeityBit(kDeityChaos) | DeityBit(13));
    ScriptVars[6].AssignInt(DeityBit(kDeityCows));
    // The mask is read as a 16-bit number.
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        int person;
    } cases[] = {
        {"the best of all, the sick skipped", {0x706, L(0), L(3)}, 2},
        {"3.4 beats 3.2, compared by its whole part", {0x706, V(4), L(3)}, 4},
        {"3.0 does not beat 3.2", {0x706, V(5), L(3)}, 3},
        {"a mask of 0x8000 takes deities 16 to 20", {0x706, V(1), L(5)}, 3},
        {"nobody with the mask: everyone", {0x706, V(2), L(5)}, 2},
        {"nobody rated: the chief", {0x706, L(0), L(99)}, 1},
        {"the ring's best", {0x709, L(0), L(7)}, 2},
        {"the same over everyone", {0x706, L(0), L(7)}, 4},
        {"nobody on the ring rated: the chief", {0x709, L(0), L(99)}, 1},
        {"a ring worshipper", {0x70A, V(6)}, 3},
        {"a ring member with the trait", {0x70B, L(0x10)}, 3},
        {"nobody on the ring with the trait", {0x70B, L(0x4)}, 0},
        {"the set's highest rated", {0x71C, V(3), L(7)}, 4},
        {"none of the set rated above 0", {0x71C, V(3), L(99)}, 0},
    };
    for (const auto& k : cases) EXPECT_EQ(Eval(k.code).PersonIndex(), k.person) << k.what;
    EXPECT_STREQ(Eval({0x706, L(0), L(7)}).Text(), "Dag");
}

TEST_F(PersonBuiltinsTest, SetsAndTests) {
    // Fen is sick and 99 matches no person: the split by sex must keep the first and drop the
    // second.
    ScriptVars[1] = Persons({1, 2, 3, 4, 5, 6, 7, 99});
    ScriptVars[2] = Persons({1, 2});
    ScriptVars[kVarCaravanSize].AssignInt(DeityBit(kDeityTrade));
    // Combat in this set is 3, 4, 3.2, 3.4 and 0, so a floor of 4 leaves only Bor, while a floor
    // of 10 leaves nobody and the set comes back whole.
    ScriptVars[4] = Persons({1, 2, 3, 4, 5});
    using Ids = std::vector<int>;
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        Ids persons;  // the members, or the number in the first place
    } cases[] = {
        {"the women", {0x70F, V(1)}, {1, 5}},
        {"the men", {0x716, V(1)}, {2, 3, 4, 6, 7}},
        {"rated at least 4 in combat", {0x71A, L(3), L(4), V(4)}, {2}},
        {"nobody rated that high keeps the whole set", {0x71A, L(3), L(10), V(4)}, {1, 2, 3, 4, 5}},
        {"a set as the key does nothing", {0x71A, V(2), L(0), V(4)}, {1, 2, 3, 4, 5}},
    };
    for (const auto& k : cases) EXPECT_EQ(MemberIndices(Eval(k.code)), k.persons) << k.what;

    const struct {
        const char* what;
        std::vector<uint16_t> code;
        double value;
    } values[] = {
        {"no member with the trait", {0x710, V(2), L(0x10)}, 0},
        {"a member with the trait", {0x710, V(1), L(0x4)}, 1},
        {"a member with the deity", {0x713, V(2), V(3)}, 1},
        {"usable", {0x749, L(1)}, 1},
        {"sick is not usable", {0x749, L(6)}, 0},
        {"a person the clan lacks", {0x749, L(99)}, 0},
        {"years on the ring", {0x720, L(1)}, 4},
        {"the number 0", {0x720, L(0)}, 0},
        {"best skill with its fraction", {0x623, L(3)}, 5},
        {"best skill of a person the clan lacks", {0x623, L(99)}, 0},
        {"the ring holds someone", {0x708}, 1},
        {"so it is not empty", {0x705}, 0},
    };
    for (const auto& k : values) EXPECT_DOUBLE_EQ(Eval(k.code).ToDouble(), k.value) << k.what;
    // Index 2 is Combat. The new value passes Cai's Magic of 5 and becomes his best skill, and its
    // half must survive into the script value.
    P(3).skills[2] = 6.5;
    EXPECT_DOUBLE_EQ(Eval({0x623, L(3)}).ToDouble(), 6.5);

    // Writing deathStage directly leaves ids 1 and 2 in their seats, so the ring counts as empty
    // only if the built-ins look at the persons and not just at the seat numbers. The first death
    // stage is already enough to stop a person counting.
    for (int id : {1, 2}) P(id).deathStage = 1;
    P(3).SetStatus(kPersonAwayForGood);
    EXPECT_TRUE(Eval({0x705}).IsTrue());
    EXPECT_FALSE(Eval({0x708}).IsTrue());
    P(3).deathStage = 3;
    P(7).SetStatus(kPersonAwayForGood);
    EXPECT_EQ(MemberIndices(Eval({0x71F})), (Ids{7}));  // away, and not dead for good
}

// Each case runs one changing built-in on fresh persons and then inspects the clan itself, since
// the returned value is not looked at. Sickness and wounds move by twice the number given: -3
// would take Fen from 2 to -4 and is held at 0, and 1 takes him to 4.
TEST_F(PersonBuiltinsTest, ChangesToPersons) {
    const struct {
        const char* what;
        // Runs after the common reset and just before the code, so it can queue rolls or change a
        // status for its own case; null when there is nothing to arrange.
        std::function<void()> setup;
        std::vector<uint16_t> code;
        std::function<bool()> check;
    } cases[] = {
        {"a woman turns to deity 19", nullptr, {0x70D, L(1)}, [&] { return P(1).deityMask == DeityBit(19); }},
        {"a man turns to deity 15", nullptr, {0x70D, L(2)}, [&] { return P(2).deityMask == DeityBit(kDeityKingGod); }},
        {"the best skill grows", nullptr, {0x712, L(1), L(2)}, [&] { return P(1).skills[1] == 6; }},
        {"with no skill above 0, the first grows", nullptr, {0x712, L(5), L(1)}, [&] { return P(5).skills[0] == 1; }},
        {"all of the set die", nullptr, {0x714, V(1), L(0)},
         [&] { return P(1).deathStage == 3 && P(2).deathStage == 3 && p->ring[0] == -1 && p->ring[2] == -1; }},
        {"255 kills the king", nullptr, {0x714, V(3), L(1)}, [&] { return P(4).deathStage == 3 && p->kingPerson == -1; }},
        {"keep leaves the first death stage", nullptr, {0x714, V(4), L(1)}, [&] { return P(1).deathStage == 1; }},
        {"each dies on a roll of chance or less", [&] { dice.Die(50), dice.Die(51); }, {0x715, V(1), L(50)},
         [&] { return P(1).deathStage == 1 && P(2).deathStage == 0; }},
        {"nobody away dies", [&] { P(1).SetStatus(kPersonAwayForGood), dice.Die(1), dice.Die(1); }, {0x715, V(1), L(50)},
         [&] { return P(1).deathStage == 0 && P(2).deathStage == 1; }},
        {"a person returns", [&] { P(1).Die(true), P(1).SetStatus(kPersonAwayForGood); }, {0x717, L(1)},
         [&] { return P(1).deathStage == 0 && P(1).status == kPersonHome; }},
        {"sick seasons never drop below 0", nullptr, {0x719, L(6), L(-3)}, [&] { return P(6).sickSeasons == 0; }},
        {"sick seasons grow by 2n", nullptr, {0x719, L(6), L(1)}, [&] { return P(6).sickSeasons == 4; }},
        {"255 wounds the king", nullptr, {0x71D, L(255), L(2)}, [&] { return P(4).woundedSeasons == 4; }},
        {"wounds where the roll is chance or less", [&] { dice.Die(20), dice.Die(21); }, {0x71E, V(1), L(20), L(1)},
         [&] { return P(1).woundedSeasons == 2 && P(2).woundedSeasons == 0; }},
        // Three members at home (99 is nobody): the draws 1, 1, 99 use up all three.
        {"random wounds repeat, and a stranger drawn counts", [&] { dice.Die(1), dice.Die(1), dice.Die(4); },
         {0x703, V(2), L(4), L(1)},
         [&] { return P(1).woundedSeasons == 4 && P(2).woundedSeasons == 0 && dice.queue.empty(); }},
        {"count above those at home makes that many hits",
         [&] { P(3).SetStatus(kPersonAwayForGood), dice.Die(3), dice.Die(2), dice.Die(2); }, {0x703, V(2), L(5), L(1)},
         [&] { return P(1).woundedSeasons == 0 && P(2).woundedSeasons == 4 && P(3).woundedSeasons == 0 && dice.queue.empty(); }},
        {"nobody at home: nothing", [&] { P(1).SetStatus(kPersonAwayForGood), P(2).deathStage = 1; }, {0x703, V(1), L(3), L(1)},
         [&] { return P(1).woundedSeasons == 0 && P(2).woundedSeasons == 0; }},
    };
    for (const auto& k : cases) {
        MakePersons();
        dice.queue.clear();
        // Dag is king and worships deity 8, whose worshippers skip the early death stages. That is
        // why he ends at stage 3 with the same second argument that leaves Ana at stage 1.
        p->kingPerson = 4;
        ScriptVars[1] = Persons({1, 2});
        // With all three at home, a count of 4 is cut to 3 hits; Ana is drawn twice for 2 + 2
        // wounded seasons and the draw of 99 spends the third. With Cai away only two hits remain:
        // the draw of 3 is thrown back, and Bor takes both of the others.
        ScriptVars[2] = Persons({1, 2, 3, 99});
        // A person value carries its tag in the high half and the id in the low half; id 255
        // stands for whoever is king, here person 4.
        ScriptVars[kVarCaravanSize].AssignInt(kScriptPersonTag << 16 | 255);
        ScriptVars[4].AssignInt(kScriptPersonTag << 16 | 1);
        if (k.setup) k.setup();
        Eval(k.code);
        EXPECT_TRUE(k.check()) << k.what;
    }
}

}  // namespace
}  // namespace clan_test
