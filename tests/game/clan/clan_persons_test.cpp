#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/clan/record/tribe.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// A computer clan (index 2) with five persons: ids 1..5, seat 1 holds person 2.
class PersonsTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(2);
        c = ClanByIndex(2);
        //                       Animals Bargaining Combat Custom Leadership Magic Plants
        Add("Ana", 'F', DeityBit(5), {2, 4, 3, 1, 2, 1, 1});
        Add("Bor", 'M', DeityBit(kDeityTrade), {1, 5, 4, 2, 6, 1, 2});
        Add("Cai", 'M', DeityBit(11), {3, 3, 5, 2.6, 1, 5, 1});
        Add("Dag", 'M', DeityBit(8), {3, 5, 5, 1, 3, 2, 4});
        Add("Eda", 'F', DeityBit(kDeityHealing), {0, 0, 0, 0, 0, 0, 0});
        for (int16_t& s : c->ring) s = -1;
        c->ring[0] = 2, c->ring[1] = 3, c->ring[2] = 1;
    }
    void Add(const char* name, char sex, uint32_t deities, std::initializer_list<double> skills) {
        c->persons.push_back(MakePerson(2, name, sex, deities, skills));
    }
    CClan* c = nullptr;
};

template <int16_t (CClan::*F)(int16_t)>
int16_t Search(CClan& c, int16_t mode) {
    return (c.*F)(mode);
}

TEST_F(PersonsTest, BestSearchModes) {
    struct Case {
        const char* what;
        int16_t (*search)(CClan&, int16_t);
        int16_t mode;
        int person, value;
    } cases[] = {
        {"all persons, first of equals wins", Search<&CClan::BestBargaining>, -2, 2, 5},
        {"ring only", Search<&CClan::BestCombat>, -1, 3, 5},
        {"ring without person 3", Search<&CClan::BestCombat>, 3, 2, 4},
        {"all persons", Search<&CClan::BestCombat>, -2, 3, 5},
        {"without the chief", Search<&CClan::BestBargaining>, -3, 4, 5},
        {"a mode the search does not know scans all", Search<&CClan::BestAnimals>, -3, 3, 3},
        {"leadership of those without a seat", Search<&CClan::BestLeadership>, -4, 4, 3},
        {"custom counts double for deity 11", Search<&CClan::BestCustom>, -2, 3, 2},
        {"farming", Search<&CClan::BestFarming>, -2, 4, 4},
        {"war leader", Search<&CClan::BestWarLeader>, -2, 4, 7},
        {"a positive mode the search does not know scans all", Search<&CClan::BestPlants>, 7, 4, 4},
    };
    for (const Case& k : cases) {
        int16_t v = k.search(*c, k.mode);
        EXPECT_EQ(LastBestPerson(), k.person) << k.what;
        EXPECT_EQ(v, k.value) << k.what;
    }
    // The king is skipped only while the clan holds the kingship.
    c->kingPerson = 2;
    c->BestBargaining(-5);
    EXPECT_EQ(LastBestPerson(), 2);
    c->holdsKingship = true;
    c->BestBargaining(-5);
    EXPECT_EQ(LastBestPerson(), 4);
    // Persons who are away, sick or dead do not count; all-zero ratings are never chosen.
    for (int id : {2, 3, 4}) c->Person(id)->sickSeasons = 1;
    c->Person(1)->status = 3;
    EXPECT_EQ(c->BestCombat(-2), 0);
    EXPECT_EQ(LastBestPerson(), -1);
}

TEST_F(PersonsTest, ChooseLeaderForJobs) {
    // Job 2 (deity 5, Combat): the woman who worships deity 5 wins in the first pass.
    EXPECT_EQ(c->ChooseLeaderFor(2), 1);
    EXPECT_TRUE(CandidateSet().Contains(kScriptPersonTag << 16 | 1));
    // Without her the second pass looks at men only.
    c->Person(1)->deathStage = 1;
    EXPECT_EQ(c->ChooseLeaderFor(2), 3);
    EXPECT_FALSE(CandidateSet().Contains(kScriptPersonTag << 16 | 5));
    c->Person(3)->status = 2;
    c->Person(4)->status = 2;
    c->Person(2)->status = 2;
    EXPECT_EQ(c->ChooseLeaderFor(2), -1);  // Eda is no man

    // Job 21 takes the preset person once.
    ReservedPersonId() = 5;
    EXPECT_EQ(c->ChooseLeaderFor(21), 5);
    EXPECT_EQ(ReservedPersonId(), -1);
    EXPECT_NE(c->ChooseLeaderFor(21), 5);
    EXPECT_EQ(c->ChooseLeaderFor(12), -1);
}

// Each job's deities and rating: a worshipper strong in the job's rating wins over a
// worshipper strong in every other skill and over a stronger person of no deity; without
// worshippers that person wins when the job's sex filter lets it.
TEST_F(PersonsTest, ChooseLeaderForTheJobsDeitiesRatingsAndSexes) {
    struct Row {
        int job, deityA, deityB;
        std::vector<int> keySkills;
        char sex;  // the sex the job takes in its second pass
        bool anySex;
    } rows[] = {
        {1, 4, 4, {kMagic}, 'M', true},
        {2, 5, 5, {kCombat}, 'M', false},
        {3, 6, 6, {kLeadership, kMagic}, 'F', false},
        {4, 8, 8, {kLeadership, kCombat}, 'M', true},
        {5, 9, 9, {kBargaining}, 'M', true},
        {6, 11, 11, {kLeadership, kCustom}, 'M', true},
        {7, 15, 19, {kCombat}, 'M', true},
        {8, 19, 15, {kCombat}, 'M', true},
        {9, 17, 17, {kCombat}, 'F', false},
        {10, 15, 19, {kCombat}, 'M', true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.job);
        c->persons.clear();
        double a[7] = {1, 1, 1, 1, 1, 1, 1}, b[7] = {4, 4, 4, 4, 4, 4, 4}, none[7] = {1, 1, 1, 1, 1, 1, 1};
        for (int k : r.keySkills) a[k - 1] = 3, b[k - 1] = 1, none[k - 1] = 5;
        const char other = r.sex == 'M' ? 'F' : 'M';
        c->persons.emplace_back(2, "Ana", r.sex, 30, "noble2", 7, DeityBit(r.deityA), 0u, a);
        c->persons.emplace_back(2, "Bor", r.sex, 30, "noble2", 7, DeityBit(r.deityB), 0u, b);
        c->persons.emplace_back(2, "Cai", r.sex, 30, "noble2", 7, 0u, 0u, none);
        EXPECT_EQ(c->ChooseLeaderFor(r.job), 1);
        c->Person(1)->deathStage = c->Person(2)->deathStage = 1;
        EXPECT_EQ(c->ChooseLeaderFor(r.job), 3) << "the second pass";
        c->Person(3)->sex = other == 'F' ? 2 : 1;
        EXPECT_EQ(c->ChooseLeaderFor(r.job), r.anySex ? 3 : -1) << "the sex filter";
        EXPECT_EQ(CandidateSet().Contains(kScriptPersonTag << 16 | 3), r.anySex) << "the third pass";
    }
    // The second pass of job 1 passes over worshippers of deity 8, that of job 4 over deity 4's.
    for (auto [job, deity] : {std::pair{1, 8}, std::pair{4, 4}}) {
        c->persons.clear();
        const double s[7] = {5, 5, 5, 5, 5, 5, 5};
        c->persons.emplace_back(2, "Ana", 'M', 30, "noble2", 7, DeityBit(deity), 0u, s);
        EXPECT_EQ(c->ChooseLeaderFor(job), -1) << job;
    }
}

// A computer clan's new chief: its sex, then the four temperament values drawn and adjusted
// by clan and clan type.
TEST_F(ClanTest, AComputerClansNewChief) {
    MakeWorld(26);
    struct Row {
        const char* what;
        int clan, type;
        bool var769;
        std::vector<int> dice;  // sex (not for clan 25), age, name, then the four values
        int16_t sex, t[4];
    } rows[] = {
        {"a die of 3 gives a woman", 5, 1, false, {3, 1, 1, 1, 2, 3, 1}, 2, {1, 2, 3, 1}},
        {"a die of 4 gives a man", 5, 1, false, {4, 1, 1, 3, 3, 3, 3}, 1, {3, 3, 3, 3}},
        {"variable 769 gives a woman", 5, 1, true, {20, 1, 1, 2, 2, 2, 2}, 2, {2, 2, 2, 2}},
        {"clan 25 draws no sex die", 25, 1, false, {1, 1, 2, 2, 2, 2}, 2, {2, 2, 2, 2}},
        {"clan 9 is led by a man", 9, 1, false, {1, 1, 1, 2, 2, 2, 2}, 1, {2, 2, 2, 2}},
        {"clan 12's twos", 12, 1, false, {1, 1, 1, 2, 2, 2, 2}, 1, {3, 1, 3, 1}},
        {"clan 22", 22, 1, false, {20, 1, 1, 3, 2, 3, 1}, 1, {1, 2, 1, 3}},
        {"clan 13", 13, 1, false, {20, 1, 1, 1, 3, 1, 1}, 1, {3, 1, 2, 1}},
        {"clan 13 of type 2: its 3 becomes 1 again", 13, 2, false, {20, 1, 1, 1, 3, 1, 1}, 1, {1, 1, 2, 1}},
        {"type 2", 5, 2, false, {20, 1, 1, 3, 3, 3, 3}, 1, {1, 3, 3, 3}},
        {"type 0", 5, 0, false, {20, 1, 1, 1, 1, 1, 1}, 1, {3, 1, 1, 1}},
    };
    for (const Row& r : rows) {
        CClan& clan = *ClanByIndex(r.clan);
        clan.persons.clear();
        clan.ring[0] = -1;
        clan.clanType = static_cast<int16_t>(r.type);
        ScriptVarSetBool(kVarFemaleChiefs, r.var769);
        ResetNamePools();  // the first name of each list is free
        dice.queue.clear();
        for (int v : r.dice) dice.Die(v);
        ASSERT_EQ(clan.EnsureChief(), 1) << r.what;
        EXPECT_EQ(clan.Person(1)->sex, r.sex) << r.what;
        EXPECT_EQ(clan.Person(1)->age, 19) << r.what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(clan.traits[i], r.t[i]) << r.what << " value " << i + 1;
    }
    ScriptVarSetBool(kVarFemaleChiefs, false);
}

// Bargaining, +10 for deity 9, -20 for the person in variable 1111; the first score above
// -20 wins. Bargaining: Ana 4, Bor 5 (deity 9), Cai 3, Dag 7, Eda 0.
TEST_F(PersonsTest, BestEmissary) {
    c->Person(4)->skills[kBargaining - 1] = 7;
    auto shun = [](int id) { ScriptVarSetValueWithText(kVarEmissaryLessRated, kScriptPersonTag << 16 | id, "shunned"); };
    EXPECT_EQ(c->BestEmissary(-2), 2) << "Bor's 5 + 10 beats Dag's 7";
    shun(2);
    EXPECT_EQ(c->BestEmissary(-2), 4) << "Bor's -5";
    ScriptVarSetInt(kVarEmissaryLessRated, 0);
    c->kingPerson = 2;
    EXPECT_EQ(c->BestEmissary(-5), 2) << "the king counts while the clan does not hold the kingship";
    c->holdsKingship = true;
    EXPECT_EQ(c->BestEmissary(-5), 4) << "-5 leaves the king out";
    EXPECT_EQ(c->BestEmissary(-2), 2) << "other modes keep him";
    // Only the healthy at home count; a score of 0 still beats -20, exactly -20 does not.
    for (int id : {1, 2, 3, 4}) c->Person(id)->woundedSeasons = 1;
    EXPECT_EQ(c->BestEmissary(-2), 5);
    shun(5);
    EXPECT_EQ(c->BestEmissary(-2), -1);
    ScriptVarSetInt(kVarEmissaryLessRated, 0);
    c->Person(5)->status = 3;
    EXPECT_EQ(c->BestEmissary(-2), -1);
}

TEST_F(PersonsTest, RemovingFromAComputerClanRenumbers) {
    c->ring[0] = 5, c->warLeader = 3, c->lawPerson = 4;
    c->RemovePerson(3);
    EXPECT_EQ(c->PersonCount(), 4);
    EXPECT_EQ(c->ring[0], 4);
    EXPECT_EQ(c->warLeader, -1);
    EXPECT_EQ(c->lawPerson, 3);
    EXPECT_EQ(c->Person(3)->name, "Dag");
    EXPECT_EQ(NameStamp("Cai"), 0);
    c->RemoveFirstSeatPerson();
    EXPECT_EQ(c->ring[0], -1);
    EXPECT_EQ(c->PersonCount(), 3);
    EXPECT_FALSE(c->SetFirstSeat(4));
    EXPECT_TRUE(c->SetFirstSeat(3));
}

TEST_F(ClanTest, RemovingThePlayersKingKeepsTheRecord) {
    MakeWorld(1);
    CClan& p = *PlayerClan();
    p.persons.push_back(MakePerson(1, "Ana", 'F', DeityBit(kDeityTrickster), {}));
    p.persons.push_back(MakePerson(1, "Bor", 'M', 0, {}));
    p.ring[0] = 1, p.ring[3] = 2, p.kingPerson = 2, p.warLeader = 2;
    p.blessingKnowledge[6][0] = p.blessingKnowledge[6][1] = 1;
    p.treasures.AddTreasure(91);
    p.treasures.bearer[90] = 2;
    p.RemovePerson(2);
    EXPECT_EQ(p.PersonCount(), 2);
    EXPECT_EQ(p.ring[3], -1);
    EXPECT_EQ(p.kingPerson, -1);
    EXPECT_EQ(p.warLeader, -1);
    EXPECT_EQ(ScriptVars[kVarDeadChief].PersonIndex(), 2);
    EXPECT_TRUE(ScriptVars[kVarNamedKingClosed].IsTrue());
    EXPECT_TRUE(ScriptVars[kVarChiefRemoved].IsTrue());
    EXPECT_FALSE(p.treasures.TreasureOwned(91));
    EXPECT_EQ(p.blessingKnowledge[6][0], 1);  // deity 7's worshipper still sits on the ring
    p.RemovePerson(1);
    EXPECT_EQ(p.blessingKnowledge[6][0], 0);
    EXPECT_EQ(p.blessingKnowledge[6][1], 0);
}

// A king's death: scene 342 is due in three turns (one entry, whatever was queued before) and
// the tribe draws a king among the other clans.
TEST_F(ClanTest, AKingsDeathQueuesTheMourningAndTheTribeDrawsAKing) {
    MakeWorld(5);
    ClearPendingScenes();
    CClan& p = *PlayerClan();
    p.persons.push_back(MakePerson(1, "Ana", 'F', 0, {}));
    p.persons.push_back(MakePerson(1, "Bor", 'M', 0, {}));
    CTribe* ord = new CTribe("Ord");
    for (int16_t c : {1, 2, 3}) ord->AddClan(c);
    ASSERT_EQ(ord->kingClan, 1);
    p.kingPerson = 2;
    QueueScene(342, 9);

    p.RemovePerson(2);
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].id, 342);
    EXPECT_EQ(PendingScenes()[0].countdown, 3);
    EXPECT_EQ(ScriptVars[kVarDeadChief].PersonIndex(), 2);
    EXPECT_TRUE(ord->kingClan == 2 || ord->kingClan == 3) << ord->kingClan;
    EXPECT_FALSE(p.holdsKingship);
    EXPECT_FALSE(ord->kingNamed);

    // The chief of a computer clan that is king of the player's tribe.
    ClearPendingScenes();
    ScriptResetAllVars();
    ord->ChooseKing(2);
    CClan& king = *ClanByIndex(2);
    const int16_t chief = king.EnsureChief();
    const std::string name = king.Person(chief)->name;
    king.RemovePerson(chief);
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].id, 342);
    EXPECT_EQ(PendingScenes()[0].countdown, 3);
    EXPECT_EQ(ScriptVars[kVarDeadChief].OwnText(), name);
    EXPECT_TRUE(ScriptVars[kVarNamedKingClosed].IsTrue());
    EXPECT_NE(ord->kingClan, 2);
    EXPECT_FALSE(king.holdsKingship);

    // A king of another tribe is mourned by nobody here.
    ClearPendingScenes();
    CTribe* vel = new CTribe("Vel");
    for (int16_t c : {4, 5}) vel->AddClan(c);
    CClan& other = *ClanByIndex(4);
    other.RemovePerson(other.EnsureChief());
    EXPECT_TRUE(PendingScenes().empty());
    EXPECT_EQ(vel->kingClan, 4);
}

TEST_F(PersonsTest, QueriesSetsAndSorting) {
    EXPECT_EQ(c->RandomWorshipper(DeityBit(11)), 3);
    EXPECT_EQ(c->RandomWorshipper(DeityBit(20)), 0);
    c->persons[0].traits = 1u << 4, c->persons[3].traits = 1u << 4;
    EXPECT_EQ(c->PersonWithTrait(1u << 4), 1);
    EXPECT_EQ(c->RingMemberWithTrait(1u << 4), 1);
    dice.Die(2);
    EXPECT_EQ(c->RandomRingWorshipper(DeityBit(kDeityTrade) | DeityBit(5)), 1);  // seat 1 Bor, seat 3 Ana
    EXPECT_TRUE(c->RingHasWorshipper(DeityBit(20), false));            // computer clans always
    c->Person(4)->deathStage = 2;
    EXPECT_EQ(c->RecentlyDeadCount(), 1);
    EXPECT_EQ(c->NthRecentlyDead(1), 4);
    EXPECT_EQ(c->NthRecentlyDead(2), -1);

    CScriptValue set;
    c->PersonSet(set, -8);
    EXPECT_EQ(set.CountMembers(), 1);
    c->PersonSet(set, 0);
    EXPECT_EQ(set.CountMembers(), 4);
    // The ring is looked at only as far as there are persons.
    c->persons.resize(2);
    c->ring[1] = 1, c->ring[2] = 2;
    c->PersonSet(set, -1);
    EXPECT_EQ(set.CountMembers(), 2);

    std::vector<int16_t> ids = {1, 2};
    c->persons[0].name = "Abc", c->persons[1].name = "Ab";
    c->SortPersons(ids, 9);
    EXPECT_EQ(ids, (std::vector<int16_t>{2, 1}));
    c->SortPersons(ids, kAnimals);
    EXPECT_EQ(ids, (std::vector<int16_t>{1, 2}));  // Animals 2 before 1
}

TEST_F(ClanTest, OfficeHoldersOfComputerClans) {
    MakeWorld(32);
    CClan& wanderers = *ClanByIndex(31);
    const int16_t chief = wanderers.EnsureChief();
    EXPECT_EQ(chief, 1);
    EXPECT_EQ(wanderers.ring[0], 1);
    EXPECT_EQ(wanderers.Person(1)->name, World().chiefNames[0]);
    EXPECT_EQ(wanderers.Person(1)->sex, 1);
    EXPECT_TRUE(wanderers.traits[0] == 1 || wanderers.traits[0] == 2 || wanderers.traits[0] == 3);
    EXPECT_EQ(wanderers.EnsureChief(), 1);  // seat 1 is held now
    ClanByIndex(32)->EnsureChief();
    EXPECT_EQ(ClanByIndex(32)->Person(1)->name, World().chiefNames[1]);

    CClan& c = *ClanByIndex(5);
    const int16_t law = c.EnsureLawPerson();
    const CPerson& judge = *c.Person(law);
    EXPECT_TRUE(judge.Worships(11));
    EXPECT_EQ(judge.kind, 7);
    EXPECT_TRUE(judge.age >= 26 && judge.age <= 45);
    EXPECT_TRUE(judge.skills[kCustom - 1] >= 4 && judge.skills[kCustom - 1] <= 6);
    EXPECT_EQ(c.EnsureLawPerson(), law);
    const int16_t war = c.EnsureWarLeader();
    EXPECT_EQ(war, law + 1);
    EXPECT_TRUE(c.Person(war)->Worships(8));
    std::string king;
    int16_t sex = 0;
    c.KingName(king, sex);
    EXPECT_EQ(king, "(invalid king)");
    c.holdsKingship = true;
    c.KingName(king, sex);
    EXPECT_EQ(king, c.Person(c.EnsureChief())->name);
}

// A computer clan's law-speaker and war leader: sex, then name, then age and skills.
TEST_F(ClanTest, OfficeHoldersDrawTheirNameBeforeTheirAge) {
    MakeWorld(5);
    CClan& c = *ClanByIndex(5);
    for (int v : {10, 3, 5, 2, 1}) dice.Die(v);  // male, male name 3, age 5 + 25, 2 + 1, 1 + 3
    const CPerson& judge = *c.Person(c.EnsureLawPerson());
    EXPECT_EQ(judge.sex, 1);
    EXPECT_EQ(judge.name, World().maleNames[2]);
    EXPECT_EQ(judge.age, 30);
    EXPECT_EQ(judge.skills[kBargaining - 1], 3);
    EXPECT_EQ(judge.skills[kCustom - 1], 4);
    for (int v : {2, 4, 7, 3, 2}) dice.Die(v);  // female, female name 4, age 7 + 18, 3 + 3, 2
    const CPerson& war = *c.Person(c.EnsureWarLeader());
    EXPECT_EQ(war.name, World().femaleNames[3]);
    EXPECT_EQ(war.age, 25);
    EXPECT_EQ(war.skills[kCombat - 1], 6);
    EXPECT_EQ(war.skills[kLeadership - 1], 2);
}

TEST_F(ClanTest, PlayerRandomPersonsAvoidASecondTrickster) {
    MakeWorld(1);
    CClan& p = *PlayerClan();
    p.persons.push_back(MakePerson(1, "Ana", 'F', DeityBit(kDeityTrickster), {}));
    for (int i = 0; i < 60; ++i) p.AddRandomPerson();
    for (int id = 2; id <= p.PersonCount(); ++id) EXPECT_NE(p.Person(id)->kind, 9);
    // The player's chief is the best available one when seat 1 is not at home.
    p.ring[0] = 1, p.persons[0].status = 3;
    int16_t chief = p.EnsureChief();
    EXPECT_NE(chief, 1);
    for (int id = 2; id <= p.PersonCount(); ++id) EXPECT_LE(p.Person(id)->ChiefRating(), p.Person(chief)->ChiefRating());
}

}  // namespace
}  // namespace clan_test
