#include <functional>

#include "game/clan/counsel/counsel_frame.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

struct Known {
    int clan;
    int16_t attitude;
    bool ally, feud;
    int16_t favors;
};

struct RelationsScenario {
    const char* name;
    std::vector<Known> relations;
    std::vector<Member> ring;
    std::function<void(CPlayerClan&)> setup;
    std::vector<std::string> lines;
};

class RelationsCounselTest : public CounselTest {
protected:
    void Run(CounselTopic kind, const std::vector<RelationsScenario>& scenarios) {
        for (const RelationsScenario& s : scenarios) {
            TearDown();
            SetUp();
            Meet(s.relations);
            Ring(s.ring);
            if (s.setup) s.setup(*p);
            ExpectIds(Advise(kind), s.lines, s.name);
        }
    }
    void Meet(const std::vector<Known>& list) {
        for (const Known& k : list) {
            CClanRelation& r = p->Relation(k.clan);
            r.contact = 1;
            r.attitude = k.attitude;
            r.alliance = k.ally ? 1 : 0;
            r.feud = k.feud ? 1 : 0;
            r.favors = k.favors;
        }
    }
    static std::string Plural(int clan) { return ClanByIndex(clan)->pluralName; }
};

TEST_F(RelationsCounselTest, RelationsScreenLinesBySeat) {
    Run(kCounselRelations,
        {{"a friend, a feud and an ally, with tribute",
          {{2, 50, false, false, 0}, {3, -30, false, true, 0}, {4, 10, true, false, 0}},
          {{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)},
           {"Bor", 'm', 0, 0, WithSkill(kLeadership, 2)},
           {"Cai", 'm', 0, Traits({22}), kPlainSkills},
           {"Dag", 'm', 0, Traits({11}), kPlainSkills},
           {"Eir", 'f', Deities({4}), 0, kPlainSkills},
           {"Fro", 'm', 0, 0, WithSkill(kLeadership, 1.6)},
           {"Gud", 'm', 0, 0, WithSkill(kCustom, 1.5)}},
          [](CPlayerClan&) {
              ScriptVars[311].MakeSet();
              ScriptVars[311].AddClan(2);
              ScriptVars[311].AddClan(5);
          },
          {"relations.friends_and_foes", "relations.tribute", "relations.t22_form_tribe", "relations.t11_marriage",
           "relations.d4_end_feud", "relations.about_gifts", "relations.about_law"}},
         {"a freezing winter's situation line goes to one member only",
          {{2, 0, false, false, 0}},
          {{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}, {"Bor", 'm', 0, 0, WithSkill(kLeadership, 2.5)},
           {"Cai", 'm', 0, 0, WithSkill(kLeadership, 2.5)}},
          [](CPlayerClan&) {
              YearOmen = 9;
              ScriptGameDate = 1335 * 11 + 6;
          },
          {"relations.friends_and_foes", "relations.sit9_freezing", "relations.about_gifts"}}});
}

TEST_F(RelationsCounselTest, OneKnownClanIsBothFriendAndFoe) {
    Meet({{3, 5, false, false, 0}});
    Ring({{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}});
    Advise(kCounselRelations);
    EXPECT_EQ(p->adviceTexts[0], "Our best friends are the " + Plural(3) + ", and the " + Plural(3) + " hate us the most.");
    p->relations.clear();
    EXPECT_EQ(Advise(kCounselRelations)[0], "relations.no_known_clans");
}

TEST_F(RelationsCounselTest, TributeNamesAreJoinedLikeASentence) {
    using counsel::JoinNames;
    EXPECT_EQ(JoinNames({"A"}), "A");
    EXPECT_EQ(JoinNames({"A", "B"}), "A and B");
    EXPECT_EQ(JoinNames({"A", "B", "C"}), "A, B, and C");
    EXPECT_EQ(JoinNames({"A", "B", "C", "D"}), "A, B, C, and D");
}

TEST_F(RelationsCounselTest, EmissaryDialogLinesBySeat) {
    Run(kCounselEmissary,
        {{"a candidate, a feud and a debtor",
          {{2, 40, false, false, 0}, {3, -50, false, true, 0}, {4, 60, true, false, 0}, {5, 10, false, false, 3}},
          {{"Ana", 'f', 0, 0, WithSkill(kCustom, 3, WithSkill(kBargaining, 3))},
           {"Bor", 'm', 0, 0, WithSkill(kCustom, 2, WithSkill(kBargaining, 2))},
           {"Cai", 'm', 0, 0, {3, 1, 3, 1, 1, 1, 3}},
           {"Dag", 'm', Deities({4}), 0, kPlainSkills},
           {"Eir", 'f', 0, Traits({14}), kPlainSkills},
           {"Fro", 'm', 0, 0, WithSkill(kMagic, 3)},
           {"Gud", 'm', 0, 0, kPlainSkills}},
          [](CPlayerClan&) { ScriptVarSetInt(294, 0); },
          {"emissary.alliance_too_many", "emissary.low_esteem_feud", "bandits.safe", "emissary.d4_peace", "emissary.t14_repay",
           "emissary.learn_d9", ""}}});
    EXPECT_EQ(p->adviceTexts[3], "We should try to make peace with the " + ClanByIndex(3)->name + " clan.");
    EXPECT_EQ(p->adviceTexts[4], "We should ask the " + ClanByIndex(5)->name + " clan to repay what they owe us.");
}

TEST_F(RelationsCounselTest, MootDialogLinesBySeat) {
    Run(kCounselMoot,
        {{"an ordinary moot",
          {},
          {{"Ana", 'f', 0, Traits({14}), kPlainSkills},
           {"Bor", 'm', Deities({15}), 0, kPlainSkills},
           {"Cai", 'm', 0, Traits({8}), kPlainSkills},
           {"Dag", 'm', 0, 0, WithSkill(kLeadership, 3)},
           {"Eir", 'f', 0, 0, WithSkill(kLeadership, 3)},
           {"Fro", 'm', 0, 0, WithSkill(kLeadership, 2.5)}},
          nullptr,
          {"moot.t14_profit", "moot.d15_justice", "moot.t8_everybody_happy", "moot.pick", "moot.no_clan_throne",
           "relations.about_gifts"}}});
}

TEST_F(RelationsCounselTest, GiftsDialogLinesBySeat) {
    Run(kCounselGifts,
        {{"unhappy farmers, a year of harmony",
          {},
          {{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)},
           {"Bor", 'm', 0, Traits({24}), kPlainSkills},
           {"Cai", 'm', Deities({3}), 0, kPlainSkills},
           {"Dag", 'm', 0, Traits({23}), kPlainSkills},
           {"Eir", 'f', 0, Traits({23, 4}), kPlainSkills},
           {"Fro", 'm', 0, 0, WithSkill(kLeadership, 2.5)},
           {"Gud", 'm', 0, 0, WithSkill(kCustom, 3)}},
          [](CPlayerClan& c) {
              c.farmersMood = 10;
              YearOmen = 39;
          },
          {"gifts.pointless_farmers", "gifts.t24_farmers", "gifts.d3_earth", "gifts.t23_d15_generous", "gifts.t4_nothing_ours",
           "gifts.pointless", "gifts.sit39_harmony"}},
         {"equal moods above 20",
          {},
          {{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}},
          nullptr,
          {"gifts.if_any_20"}}});
    EXPECT_EQ(p->adviceTexts[0], "If we give anything, it should be at least 20 cows worth of goods, to both farmers and warriors.");
}

}  // namespace
