/*
 * Checks the remark code that the reorganize counsel stores in adviceLine for people on and off
 * the ring, and the words behind those codes. A test seats the ring, appends further persons,
 * adjusts ages, years or health, calls Advise once and then compares codes by person id. The ring
 * is seated first because the ids of the added persons continue from it. A separate test covers
 * the texts alone, including codes outside the table.
 */
#include "game/clan/counsel/ring_remarks.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

// A person and the remark code expected of them in one row, so Check can walk the same list that
// AddPersons used. A remark of -1 expects no remark.
struct Person {
    const char* name;
    // The values follow the case names: 7 is a noble, 10 a warrior, 6 a magician, 3 a healer, 2 a
    // farmer.
    int16_t kind;
    int16_t age;
    uint32_t deities;
    uint32_t traits;
    double skill;  // every stored skill
    int16_t remark;
};

class RingRemarksTest : public CounselTest {
protected:
    // Adds the persons off the ring; ids follow the ring's.
    void AddPersons(const std::vector<Person>& list) {
        for (const Person& x : list) {
            CPerson person = clan_test::MakePerson(1, x.name, 'm', x.deities, {});
            person.kind = x.kind;
            person.age = x.age;
            person.traits = x.traits;
            for (double& s : person.skills) s = x.skill;
            p->persons.push_back(person);
        }
    }
    // Relies on consecutive ids starting at 1: with two people on the ring the first added person
    // is 3. An empty seat uses up no id.
    void Check(const std::vector<Person>& list, int firstId) {
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(p->Person(firstId + static_cast<int>(i))->adviceLine, list[i].remark) << list[i].name;
    }
};

// The chief's 3 in all skills sets the bar for being the best. A magician with 5 beats it and gets
// 75, while one with 3 merely equals it and gets 138. An unlisted kind falls back to the content
// remark 192.
TEST_F(RingRemarksTest, WithAChiefEachPersonSpeaksForItsKind) {
    Ring({{"Chief", 'm', 0, 0, {3, 3, 3, 3, 3, 3, 3}}, {"Trick", 'm', Deities({7}), 0, {1, 1, 1, 1, 1, 1, 1}}});
    p->Person(2)->age = 20;
    const std::vector<Person> off = {
        {"warrior, none on the ring", 10, 30, 0, 0, 1, 186},
        {"noble of no class", 7, 30, 0, 0, 1, 192},
        {"noble of class A", 7, 30, 0, Traits({0}), 1, 163},
        {"young noble", 7, 19, 0, 0, 1, 166},
        {"trickster candidate", 7, 20, Deities({7}), 0, 1, 45},
        {"best magician", 6, 30, 0, 0, 5, 75},
        {"farmer, none on the ring", 2, 30, 0, 0, 1, 100},
        {"healer of a war clan", 3, 30, 0, Traits({16}), 1, 54},
        {"equal to the ring's best", 6, 30, 0, 0, 3, 138},
        {"unlisted kind", 9, 30, 0, 0, 1, 192},
    };
    AddPersons(off);
    p->clanType = kClanWar;
    Advise(kCounselReorganize);
    EXPECT_EQ(p->Person(1)->adviceLine, 192) << "the chief, a noble of no class";
    EXPECT_EQ(p->Person(2)->adviceLine, 37) << "a trickster on the ring aged 20";
    Check(off, 3);
    // On this topic the advice lives with the persons, so the seats' own lines must remain blank.
    for (const char* id : p->adviceLineIds) EXPECT_STREQ(id, "") << "the seven texts stay empty";
}

TEST_F(RingRemarksTest, LaddersByAgeClassAndYears) {
    // The chief and a healer on the ring; the others off it.
    Ring({{"Chief", 'm', 0, 0, {3, 3, 3, 3, 3, 3, 3}}, {"Healer", 'm', 0, 0, {1, 1, 1, 1, 1, 1, 1}},
          {"Mage", 'm', 0, 0, {1, 1, 1, 1, 1, 1, 1}}, {"Vet", 'm', 0, 0, {1, 1, 1, 1, 1, 1, 1}},
          {"Trick", 'm', Deities({7}), 0, {1, 1, 1, 1, 1, 1, 1}}});
    p->Person(5)->age = 60;
    p->Person(2)->kind = 3, p->Person(2)->yearsOnRing = 16, p->Person(2)->age = 30;  // veteran by years alone
    p->Person(3)->kind = 6, p->Person(3)->yearsOnRing = 16, p->Person(3)->age = 55;  // a magician needs 56 too
    p->Person(4)->kind = 3, p->Person(4)->yearsOnRing = 15, p->Person(4)->age = 70;  // old, a year short
    // Ages are picked at the edges of the bands: a noble is young up to 20 and old from 66. Class
    // outranks age, so a trickster of 40 with a class gets 46 to 48. More than one trait can lead
    // to a class: 0 and 28 both give A, 5 and 8 give C, 22 and 29 give K.
    const std::vector<Person> off = {
        {"trickster of 29", 7, 29, Deities({7}), 0, 1, 49},
        {"trickster of 30", 7, 30, Deities({7}), 0, 1, 50},
        {"trickster of 56", 7, 56, Deities({7}), 0, 1, 52},
        {"trickster of 66", 7, 66, Deities({7}), 0, 1, 51},
        {"trickster of class A by trait 28", 7, 40, Deities({7}), Traits({28}), 1, 46},
        {"trickster of class C", 7, 40, Deities({7}), Traits({8}), 1, 47},
        {"trickster of class K", 7, 40, Deities({7}), Traits({22}), 1, 48},
        {"noble of 20", 7, 20, 0, 0, 1, 166},
        {"noble of 21", 7, 21, 0, 0, 1, 192},
        {"noble of 65", 7, 65, 0, 0, 1, 192},
        {"noble of 66", 7, 66, 0, 0, 1, 167},
        {"noble of class C", 7, 40, 0, Traits({5}), 1, 164},
        {"noble of class K", 7, 40, 0, Traits({29}), 1, 165},
        {"warrior of a peace clan", 10, 40, 0, Traits({30}), 1, 56},
        {"best farmer with animals", 2, 40, 0, 0, 1, 71},
    };
    AddPersons(off);
    // The last person added: five on the ring plus fifteen rows make id 20. It has to be fetched
    // after AddPersons, which set all its skills to 1.
    CPerson& farmer = *p->Person(5 + static_cast<int>(off.size()));
    farmer.skills[0] = 4;  // Animals beats the ring's 3
    p->clanType = kClanPeace;
    Advise(kCounselReorganize);
    EXPECT_EQ(p->Person(2)->adviceLine, 108) << "a veteran healer";
    EXPECT_EQ(p->Person(3)->adviceLine, 192) << "a magician of 55 is no veteran";
    EXPECT_EQ(p->Person(4)->adviceLine, 113) << "an old healer on the ring";
    EXPECT_EQ(p->Person(5)->adviceLine, 44) << "a trickster of 60 on the ring";
    Check(off, 6);
    // The subject of variable 194 on the ring: eager for three years, then settled.
    ScriptVars[kVarCreatedPerson194].AssignInt(kScriptPersonTag << 16 | 2);
    p->Person(2)->yearsOnRing = 3;
    Advise(kCounselReorganize);
    EXPECT_EQ(p->Person(2)->adviceLine, 33);
    p->Person(2)->yearsOnRing = 2;
    Advise(kCounselReorganize);
    EXPECT_EQ(p->Person(2)->adviceLine, 34);
    // Codes that share a text.
    for (auto [code, same] : {std::pair{104, 97}, {117, 111}, {129, 123}, {141, 135}, {153, 147}, {165, 159}, {189, 183}})
        EXPECT_STREQ(RingRemarkText(static_cast<int16_t>(code)), RingRemarkText(static_cast<int16_t>(same))) << code;
    // Sharing is limited to particular codes: 129 repeats 123, but its neighbour 130 must have
    // words of its own.
    EXPECT_STRNE(RingRemarkText(130), RingRemarkText(123));
}

TEST_F(RingRemarksTest, SayingsByAgeBandOnADieOfOne) {
    Ring({{"Chief", 'm', 0, 0, {3, 3, 3, 3, 3, 3, 3}}});
    const std::vector<Person> off = {
        {"trait 21, 29", 7, 29, 0, Traits({21}), 1, 61}, {"trait 21, 30", 7, 30, 0, Traits({21}), 1, 62},
        {"trait 21, 56", 7, 56, 0, Traits({21}), 1, 63}, {"trait 24, 55", 7, 55, 0, Traits({24}), 1, 68},
        {"trait 24, a die of 2", 7, 40, 0, Traits({24, 0}), 1, 163},
    };
    AddPersons(off);
    dice.queue.clear();
    // One roll is used per person in id order, even by the chief, who has no such trait. A saying
    // needs a 1; the last person rolls 2 and drops to the class A remark 163. An extra or missing
    // roll would shift the results of those after it.
    for (int v : {2, 1, 1, 1, 1, 2}) dice.Die(v);  // the chief's die first
    Advise(kCounselReorganize);
    Check(off, 2);
}

// The added persons have ids 2 to 7. Absence and sickness replace the usual remark, and the two
// script variables single out persons 6 and 7; the subject of 16 gets 35 rather than the young
// noble's 166.
TEST_F(RingRemarksTest, AbsentSickGoneAndTheNamedPersons) {
    Ring({{"Chief", 'm', 0, 0, {3, 3, 3, 3, 3, 3, 3}}});
    AddPersons({{"away", 7, 30, 0, 0, 1, 0},
                {"sick", 7, 30, 0, 0, 1, 1},
                {"dead", 7, 30, 0, 0, 1, 77},
                {"on a mission", 7, 30, 0, 0, 1, -1},
                {"subject, young", 7, 16, 0, 0, 1, 35},
                {"content", 7, 40, 0, 0, 1, 194}});
    p->Person(2)->SetAbsentSeasons(2);
    p->Person(3)->SetSickSeasons(1);
    p->Person(4)->deathStage = 1;
    // The stale value shows the difference between two cases: a dead person is skipped and keeps
    // 77, whereas the one on a mission has the old 5 cleared to -1.
    p->Person(4)->adviceLine = 77;
    p->Person(5)->status = 3;
    p->Person(5)->adviceLine = 5;
    ScriptVars[kVarCreatedPerson194].AssignInt(kScriptPersonTag << 16 | 6);
    ScriptVars[kVarCreatedPerson265].AssignInt(kScriptPersonTag << 16 | 7);
    Advise(kCounselReorganize);
    const int16_t want[] = {0, 1, 77, -1, 35, 194};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->Person(2 + i)->adviceLine, want[i]) << "person " << 2 + i;
    std::string text;
    p->Person(2)->Describe(0x080, text);
    EXPECT_EQ(text, std::string(CounselText("remark.0"))) << "the advice flag alone adds no blank lines";
}

TEST_F(RingRemarksTest, WithoutAChiefPersonsOfferThemselves) {
    // Leaving the first seat empty means there is no chief. The seated person therefore has id 1
    // and the added ones start at 2.
    Ring({kEmptySeat, {"Seated", 'm', 0, 0, {3, 3, 3, 3, 3, 3, 3}}});
    p->Person(1)->kind = 8;
    // The same kinds answer differently without a chief: an unlisted kind with no trait now has no
    // remark, where it was content before.
    const std::vector<Person> off = {
        {"trickster of class A", 9, 30, 0, Traits({0}), 1, 27},
        {"unlisted kind, no trait", 11, 30, 0, 0, 1, -1},
        {"honour-seat saying", 11, 30, 0, Traits({18}), 1, 2},
        {"warrior with treasure", 10, 30, 0, Traits({28}), 1, 29},
        {"lawspeaker of the sagas", 5, 30, 0, Traits({10}), 1, 15},
    };
    AddPersons(off);
    Advise(kCounselReorganize);
    EXPECT_EQ(p->Person(1)->adviceLine, 26) << "a trader of no class";
    Check(off, 2);
}

TEST_F(RingRemarksTest, EveryCodeHasWordsAndSharedCodesShareThem) {
    for (int16_t code = 0; code < kRingRemarkCount; ++code) {
        const std::string text = RingRemarkText(code);
        // Text beginning with "remark." would be the id itself showing through in place of words.
        EXPECT_TRUE(!text.empty() && text.rfind("remark.", 0) != 0) << code;
    }
    EXPECT_STREQ(RingRemarkText(104), RingRemarkText(97));
    EXPECT_STREQ(RingRemarkText(189), RingRemarkText(183));
    EXPECT_STREQ(RingRemarkText(192), "I'm happy enough where I am.");
    // Codes outside the table must give an empty string and not null, which this comparison would
    // reject.
    EXPECT_STREQ(RingRemarkText(-1), "");
    EXPECT_STREQ(RingRemarkText(195), "");
}

}  // namespace
