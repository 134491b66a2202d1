/*
 * Sets up a player clan's relations, a ring of advisers and the season's omen, then checks which
 * advice line a seat gives on the relations, emissary, moot and gifts topics. The first fixture
 * runs scenarios against a whole ring and compares the seats' lines in order; the second probes
 * one seat on both sides of a threshold. The clan behind p is shared with globals such as
 * YearOmen, ScriptGameDate and ScriptVars, so scenarios start from a rebuilt fixture. Relations,
 * ring and omen have to be in place before Advise, and adviceTexts describes the latest Advise
 * call.
 */
#include <array>
#include <functional>
#include <set>

#include "game/clan/counsel/counsel_frame.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

// One row of the relations table. Listing a clan is enough to make it known, because Meet sets
// contact even when the attitude is 0.
struct Known {
    int clan;
    int16_t attitude;
    bool ally, feud;
    // A positive count is what that clan owes the player: clan 5 with 3 favors is the one asked to
    // repay in the emissary test.
    int16_t favors;
};

// One complete counsel: the world, the ring and the expected ids. Entries in lines follow the
// seats of ring, and an empty string expects that seat to stay silent; setup may be null.
struct RelationsScenario {
    const char* name;
    std::vector<Known> relations;
    std::vector<Member> ring;
    std::function<void(CPlayerClan&)> setup;
    std::vector<std::string> lines;
};

class RelationsCounselTest : public CounselTest {
protected:
    // Plays the scenarios one after another in a single test. The fixture is torn down first
    // because the framework has already set it up once. The last scenario's clan stays alive
    // afterwards, so a test may still inspect p->adviceTexts for it, though not for earlier
    // scenarios.
    void Run(CounselTopic kind, const std::vector<RelationsScenario>& scenarios) {
        for (const RelationsScenario& s : scenarios) {
            TearDown();
            SetUp();
            Meet(s.relations);
            Ring(s.ring);
            // Runs after Meet and Ring so that a scenario can override what they wrote, and just
            // before the advice is asked for.
            if (s.setup) s.setup(*p);
            ExpectIds(Advise(kind), s.lines, s.name);
        }
    }
    void Meet(const std::vector<Known>& list) {
        for (const Known& k : list) {
            // Must be a reference: the assignments below have to reach the clan's own record.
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

// Shows how lines are shared out along a ring: a line taken by one seat is gone for the next, so
// members with similar skills end up saying different things. With one feud, the deity 4 member
// uses the singular "end feud" line.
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
              // The variable is made a set before clans are added to it. Clan 5 pays tribute
              // although it is not among the relations met in this scenario.
              ScriptVars[kVarTributePayers].MakeSet();
              ScriptVars[kVarTributePayers].AddClan(2);
              ScriptVars[kVarTributePayers].AddClan(5);
          },
          {"relations.friends_and_foes", "relations.tribute", "relations.t22_form_tribe", "relations.t11_marriage",
           "relations.d4_end_feud", "relations.about_gifts", "relations.about_law"}},
         {"a freezing winter's situation line goes to one member only",
          {{2, 0, false, false, 0}},
          {{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}, {"Bor", 'm', 0, 0, WithSkill(kLeadership, 2.5)},
           {"Cai", 'm', 0, 0, WithSkill(kLeadership, 2.5)}},
          [](CPlayerClan&) {
              // Bor and Cai are equally skilled, so both could speak of the weather. Bor sits
              // first and takes the line, and Cai falls back to the advice about gifts.
              YearOmen = kOmenSevereWinter;
              // The added 6 is season index 3 in the terms of the Omen helper further down, which
              // adds 2 per index. The freezing line is due at index 3 and no longer at 4.
              ScriptGameDate = 1335 * 11 + 6;
          },
          {"relations.friends_and_foes", "relations.sit9_freezing", "relations.about_gifts"}}});
}

// With a single known clan the highest and the lowest attitude belong to the same clan, so the
// sentence names it twice. Once the relations are cleared there is nobody to name, and the same
// seat must switch to the line for no known clans.
TEST_F(RelationsCounselTest, OneKnownClanIsBothFriendAndFoe) {
    Meet({{3, 5, false, false, 0}});
    Ring({{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}});
    Advise(kCounselRelations);
    EXPECT_EQ(p->adviceTexts[0], "Our best friends are the " + Plural(3) + ", and the " + Plural(3) + " hate us the most.");
    p->relations.clear();
    EXPECT_EQ(Advise(kCounselRelations)[0], "relations.no_known_clans");
}

// Two names take a bare "and"; from three names on, a comma also stands before it.
TEST_F(RelationsCounselTest, TributeNamesAreJoinedLikeASentence) {
    using counsel::JoinNames;
    EXPECT_EQ(JoinNames({"A"}), "A");
    EXPECT_EQ(JoinNames({"A", "B"}), "A and B");
    EXPECT_EQ(JoinNames({"A", "B", "C"}), "A, B, and C");
    EXPECT_EQ(JoinNames({"A", "B", "C", "D"}), "A, B, C, and D");
}

// Clan 4 is already an ally and the limit variable is 0, so the best negotiator warns of too many
// alliances instead of proposing one. Cai's strong skills are at positions 0, 2 and 6, away from
// those of Ana and Bor, which earns him the bandit line. Gud has no skill, deity or trait that
// calls for a line and stays silent.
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
          [](CPlayerClan&) { ScriptVarSetInt(kVarMostAlliances, 0); },
          {"emissary.alliance_too_many", "emissary.low_esteem_feud", "bandits.safe", "emissary.d4_peace", "emissary.t14_repay",
           "emissary.learn_d9", ""}}});
    // Run leaves its last scenario in p, so these texts belong to the table above. Seat 3 must
    // name the feuding clan 3 and seat 4 the debtor clan 5, both by their singular name.
    EXPECT_EQ(p->adviceTexts[3], "We should try to make peace with the " + ClanByIndex(3)->name + " clan.");
    EXPECT_EQ(p->adviceTexts[4], "We should ask the " + ClanByIndex(5)->name + " clan to repay what they owe us.");
}

// Dag and Eir both have Leadership 3. Dag takes the "pick" line, Eir gets the next one about the
// throne, and Fro, who could have said that one at 2.5, is left with the advice about gifts.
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

// Dag and Eir share trait 23, but its line is used up by Dag, so Eir speaks from trait 4 instead.
// The second scenario has no setup and relies on the moods the fixture starts with.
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
              // 10 is within the limit of 20 up to which gifts to the farmers are called
              // pointless.
              c.farmersMood = 10;
              YearOmen = kOmenHarmony;
          },
          {"gifts.pointless_farmers", "gifts.t24_farmers", "gifts.d3_earth", "gifts.t23_d15_generous", "gifts.t4_nothing_ours",
           "gifts.pointless", "gifts.sit39_harmony"}},
         {"equal moods above 20",
          {},
          {{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}},
          nullptr,
          {"gifts.if_any_20"}}});
    // Refers to the second scenario, whose clan is the one still standing after Run.
    EXPECT_EQ(p->adviceTexts[0], "If we give anything, it should be at least 20 cows worth of goods, to both farmers and warriors.");
}

}  // namespace

namespace {

using namespace counsel_test;

// Tests one condition at a time, mostly in pairs of values just below and just above a limit.
// Knowing and Omen do not act themselves: they return setup functions, which can be nested through
// their last parameter to combine conditions.
class RelationsBoundaryTest : public CounselTest {
protected:
    // Known clans: {clan, attitude, ally, feud, favors}.
    static std::function<void(CPlayerClan&)> Knowing(std::vector<std::array<int, 5>> list,
                                                     std::function<void(CPlayerClan&)> more = {}) {
        // Captures by copy, since list and more are parameters that are gone by the time the
        // returned function runs.
        return [=](CPlayerClan& c) {
            for (const auto& k : list) {
                CClanRelation& r = c.Relation(k[0]);
                r.contact = 1;
                r.attitude = static_cast<int16_t>(k[1]);
                r.alliance = static_cast<int16_t>(k[2]);
                r.feud = static_cast<int16_t>(k[3]);
                r.favors = static_cast<int16_t>(k[4]);
            }
            // An empty std::function throws when called, hence the test. Running it after the
            // relations lets a case adjust them further.
            if (more) more(c);
        };
    }
    // Builds a setup that fixes the year's omen together with the season. The date grows by 2 per
    // season index, so index 1 gives 14685 + 2 = 14687 and index 3 gives 14691.
    static std::function<void(CPlayerClan&)> Omen(int code, int seasonIndex, std::function<void(CPlayerClan&)> more = {}) {
        return [=](CPlayerClan& c) {
            YearOmen = static_cast<int16_t>(code);
            ScriptGameDate = static_cast<int16_t>(1335 * 11 + 2 * seasonIndex);
            if (more) more(c);
        };
    }
    // The best leader's sentence of the Relations screen, alone on the ring.
    std::string FriendsAndFoes(const std::vector<std::array<int, 5>>& list, int16_t unknownClan = 0) {
        // Called several times within one test, so earlier relations must be wiped out first, or
        // they would take part in the next comparison.
        TearDown();
        SetUp();
        Knowing(list)(*p);
        // Sets the attitude but leaves contact alone. At 90 this clan would win as best friend if
        // it were counted, which makes a mistake visible. Zero stands for no such clan.
        if (unknownClan) p->Relation(unknownClan).attitude = 90;
        Ring({{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}});
        Advise(kCounselRelations);
        return p->adviceTexts[0];
    }
    // Spells out the whole expected sentence, so a change in the advice wording has to be repeated
    // here.
    static std::string Sentence(int best, int hated) {
        return "Our best friends are the " + ClanByIndex(best)->pluralName + ", and the " + ClanByIndex(hated)->pluralName +
               " hate us the most.";
    }
};

// Adjusted attitudes: an ally's counts 100 more, a feuding clan's 100 less; the first clan of
// the map wins a tie; a clan without contact is not known.
TEST_F(RelationsBoundaryTest, BestFriendAndMostHatedByAdjustedAttitude) {
    // Both clans stand at 10, and clan 2 comes first on the map, so it takes both roles.
    EXPECT_EQ(FriendsAndFoes({{2, 10, 0, 0, 0}, {3, 10, 0, 0, 0}}), Sentence(2, 2));
    // The ally's -69 counts as 31, just above the 30 of clan 2, so the ally is the best friend and
    // clan 2 the most hated.
    EXPECT_EQ(FriendsAndFoes({{2, 30, 0, 0, 0}, {3, -69, 1, 0, 0}}), Sentence(3, 2));
    // The mirror case: 69 with a feud counts as -31, just below the -30 of clan 2.
    EXPECT_EQ(FriendsAndFoes({{2, -30, 0, 0, 0}, {3, 69, 0, 1, 0}}), Sentence(2, 3));
    // Clan 3 has attitude 90 but no contact, so clan 2 is left as the sole candidate for both
    // roles.
    EXPECT_EQ(FriendsAndFoes({{2, 10, 0, 0, 0}}, 3), Sentence(2, 2));
}

// Pins the limits of the relations lines. Leadership 2 is too little for the lines comparing
// allies with feuds while 2.5 is enough; 1.5 suffices for the advice about gifts and 1.4 does not.
// Goods of 20 still give the crafts line, 21 the generosity line.
TEST_F(RelationsBoundaryTest, RelationsScreen) {
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    // Has just enough Leadership for the advice about gifts. When the weather line is out of
    // season this member therefore falls back to a visible line rather than to silence.
    const Member gifts = {"Gif", 'm', 0, 0, WithSkill(kLeadership, 1.5)};
    const Member trait23 = {"Gen", 'm', 0, Traits({23}), kPlainSkills};
    const Member d4 = {"Pea", 'm', Deities({4}), 0, kPlainSkills};
    auto lead = [](double v) { return Member{"Led", 'm', 0, 0, WithSkill(kLeadership, v)}; };
    auto custom = [](double v) { return Member{"Cus", 'm', 0, 0, WithSkill(kCustom, v)}; };
    auto goods = [](int16_t n) { return [=](CPlayerClan& c) { c.goods = n; }; };
    const auto oneFeud = Knowing({{2, 0, 0, 1, 0}});
    const auto oneAlly = Knowing({{2, 0, 1, 0, 0}});
    // One ally against one feud: neither side outnumbers the other, so even Leadership 3 gets
    // neither of the "more" lines.
    const auto even = Knowing({{2, 0, 1, 0, 0}, {3, 0, 0, 1, 0}});
    // For omen 58 the season picks between two lines instead of switching one off: indexes 1 and 3
    // call for raiding now, 0 and 2 are out of season. The plain member says either, so no
    // particular skill is needed.
    CheckSeat(kCounselRelations,
              {
                  {"trait 23, goods 20", trait23, goods(20), "relations.t23_crafts"},
                  {"trait 23, goods 21", trait23, goods(21), "relations.t23_generosity"},
                  {"deity 4, one feud", d4, oneFeud, "relations.d4_end_feud"},
                  {"trait 24, one feud", {"Lou", 'm', 0, Traits({24}), kPlainSkills}, oneFeud, "relations.t24_lousy"},
                  {"trait 24, no feud", {"Lou", 'm', 0, Traits({24}), kPlainSkills}, oneAlly, ""},
                  {"deity 4, two feuds", d4, Knowing({{2, 0, 0, 1, 0}, {3, 0, 0, 1, 0}}), "relations.d4_end_feuds"},
                  {"Leadership 2, more feuds", lead(2), oneFeud, "relations.about_gifts"},
                  {"Leadership 2.5, more feuds", lead(2.5), oneFeud, "relations.more_enemies"},
                  {"Leadership 2, more allies", lead(2), oneAlly, "relations.about_gifts"},
                  {"Leadership 2.5, more allies", lead(2.5), oneAlly, "relations.more_allies"},
                  {"Leadership 3, as many allies as feuds", lead(3), even, "relations.about_gifts"},
                  {"Custom 2", custom(2), nullptr, "relations.about_law"},
                  {"Custom 2.5", custom(2.5), nullptr, "relations.founder_neighbours"},
                  {"Leadership 1.5", lead(1.5), nullptr, "relations.about_gifts"},
                  {"Leadership 1.4", lead(1.4), nullptr, ""},
                  {"freezing weather in season index 3", gifts, Omen(9, 3), "relations.sit9_freezing"},
                  {"freezing weather in season index 4", gifts, Omen(9, 4), "relations.about_gifts"},
                  {"mild weather in season index 3", gifts, Omen(10, 3), "relations.sit10_mild"},
                  {"mild weather in season index 4", gifts, Omen(10, 4), "relations.about_gifts"},
                  {"raids pleasing deity 8 in season index 0", plain, Omen(58, 0), "relations.sit58_out_of_season"},
                  {"raids pleasing deity 8 in season index 1", plain, Omen(58, 1), "relations.sit58_raid_now"},
                  {"raids pleasing deity 8 in season index 2", plain, Omen(58, 2), "relations.sit58_out_of_season"},
                  {"raids pleasing deity 8 in season index 3", plain, Omen(58, 3), "relations.sit58_raid_now"},
              });
}

// Trait 21's saying: the fifth and sixth only with a tribe.
TEST_F(RelationsBoundaryTest, SayingsOfTrait21ByTribe) {
    // The chief takes the opening line from the first seat, so the trait 21 member in the second
    // seat is the one read by index 1 below.
    Ring({{"Ana", 'f', 0, 0, WithSkill(kLeadership, 3)}, {"Say", 'm', 0, Traits({21}), kPlainSkills}});
    for (int16_t tribe : {0, 1}) {
        p->tribe = tribe;
        std::set<std::string> said;
        // Collects the distinct sayings over repeated counsels. If six sayings are equally likely,
        // the chance that 200 draws miss one is about 6 x (5/6)^200, below 1e-15, so the exact
        // count is a stable check.
        for (int n = 0; n < 200; ++n) said.insert(Advise(kCounselRelations)[1]);
        EXPECT_EQ(said.size(), tribe ? 6u : 4u) << "tribe " << tribe;
        // Complements the size check: four sayings without a tribe must not include the fifth or
        // sixth, and six with a tribe must include both.
        EXPECT_EQ(said.count("relations.t21_saying5") + said.count("relations.t21_saying6"), tribe ? 2u : 0u);
    }
}

// The asked member is neither the best at Custom and Bargaining nor at the bandit rating: the
// leader is the first, the fillers the next.
TEST_F(RelationsBoundaryTest, EmissaryDialog) {
    // The skill list is positional. The case names below show position 3 as Custom, 4 as
    // Leadership and 5 as Magic, so the leader's 4s outdo the asked member there or at Bargaining.
    const Member leader = {"Lea", 'm', 0, 0, {1, 4, 1, 4, 4, 1, 1}};
    // Keeps positions 0, 1, 2 and 6 at 0.5, so the asked member does not win a line through them.
    // A case passes its own list to raise a single skill.
    auto quiet = [](std::vector<double> s = {0.5, 0.5, 0.5, 1, 1, 1, 0.5}) { return s; };
    auto asked = [&](uint32_t deities, std::vector<double> s) { return Member{"Ask", 'm', deities, 0, s}; };
    const Member plain = asked(0, quiet());
    // Food is compared with the head count: 600 people with 600 food raise no request, while 599
    // does.
    auto population = [](int16_t food) { return [=](CPlayerClan& c) { SetPopulation(c, 600), c.food = food; }; };
    // Clan 2 is the existing ally and clan 3 the possible new one; n is the limit. One ally
    // against a limit of 1 still allows a proposal, against 0 it is one too many.
    auto mostAlliances = [](int n) { return Knowing({{2, 10, 1, 0, 0}, {3, 5, 0, 0, 0}}, [=](CPlayerClan&) { ScriptVarSetInt(kVarMostAlliances, n); }); };
    // Alliance lines go to the best negotiator, so this table checks the leader's seat, number 0,
    // while the next one checks the asked member. The faction case changes the kind of clan 3 and
    // the case after it expects an ordinary clan again, so that change must not outlast its case.
    CheckSeat(kCounselEmissary,
              {
                  {"one ally, room for one", plain, mostAlliances(1), "emissary.alliance"},
                  {"one ally, room for none", plain, mostAlliances(0), "emissary.alliance_too_many"},
                  {"a faction is no candidate", plain, Knowing({{3, 5, 0, 0, 0}}, [](CPlayerClan&) { ClanByIndex(3)->kind = 2; }),
                   "bandits.safe"},
                  {"an ordinary clan is", plain, Knowing({{3, 5, 0, 0, 0}}), "emissary.alliance"},
              },
              leader, 0);
    // Ids joined by a bar are alternatives, either of which is accepted. Below the skill limit of
    // an omen, the member gives one of two general lines instead of the emissary's own. Blessings
    // are indexed by deity number minus one, so deity 9 is row 8; once its blessing is known the
    // advice moves on to deity 8, and with both known there is none left.
    CheckSeat(kCounselEmissary,
              {
                  {"deity 7, nobody owes", asked(Deities({7}), quiet()), Knowing({{2, 5, 0, 0, 0}, {3, 0, 0, 0, 0}}),
                   "relations.d7_tribute|relations.d7_feast"},
                  {"deity 7, a favor owed", asked(Deities({7}), quiet()), Knowing({{2, 5, 0, 0, 0}, {3, 0, 0, 0, 1}}),
                   "emissary.d7_favors_food"},
                  {"food for everyone", plain, population(600), ""},
                  {"food one short", plain, population(599), "emissary.ask_food|emissary.call_favor"},
                  {"a good year, Leadership 2", asked(0, quiet({0.5, 0.5, 0.5, 1, 2, 1, 0.5})), Omen(37, 1),
                   "relations.sit37_alliance|relations.sit37_feud_tribute"},
                  {"a good year, Leadership 2.5", asked(0, quiet({0.5, 0.5, 0.5, 1, 2.5, 1, 0.5})), Omen(37, 1),
                   "emissary.sit37_good_time"},
                  {"bad omens, Custom 2", asked(0, quiet({0.5, 0.5, 0.5, 2, 1, 1, 0.5})), Omen(38, 1),
                   "relations.sit38_gifts|relations.sit38_hide"},
                  {"bad omens, Custom 2.5", asked(0, quiet({0.5, 0.5, 0.5, 2.5, 1, 1, 0.5})), Omen(38, 1),
                   "emissary.sit38_sacrifice"},
                  {"nasty weather in season index 3", plain, Omen(9, 3), "emissary.sit9_nasty"},
                  {"nasty weather in season index 4", plain, Omen(9, 4), ""},
                  {"mild weather in season index 3", plain, Omen(10, 3), "emissary.sit10_mild"},
                  {"mild weather in season index 4", plain, Omen(10, 4), ""},
                  {"Magic 2.5", asked(0, quiet({0.5, 0.5, 0.5, 1, 1, 2.5, 0.5})), nullptr, "emissary.learn_d9"},
                  {"Magic 2.4", asked(0, quiet({0.5, 0.5, 0.5, 1, 1, 2.4, 0.5})), nullptr, ""},
                  {"Magic 2.5, deity 9's blessing known", asked(0, quiet({0.5, 0.5, 0.5, 1, 1, 2.5, 0.5})),
                   [](CPlayerClan& c) { c.blessingKnowledge[8][0] = 1; }, "emissary.oath_d8"},
                  {"Magic 2.5, both blessings known", asked(0, quiet({0.5, 0.5, 0.5, 1, 1, 2.5, 0.5})),
                   [](CPlayerClan& c) { c.blessingKnowledge[8][0] = 1, c.blessingKnowledge[7][2] = 1; }, ""},
              },
              leader);
}

// The alliance candidate and the clan of low esteem: the first of equals.
TEST_F(RelationsBoundaryTest, EmissaryTiesGoToTheFirstClan) {
    Knowing({{2, 7, 0, 0, 0}, {3, 7, 0, 0, 0}})(*p);
    // Ana leads Bor in the same two skills, so she names the alliance candidate and he the clan of
    // low esteem. With both clans at 7, each must settle on clan 2.
    Ring({{"Ana", 'f', 0, 0, {1, 4, 1, 4, 1, 1, 1}}, {"Bor", 'm', 0, 0, {1, 3, 1, 3, 1, 1, 1}}});
    Advise(kCounselEmissary);
    EXPECT_EQ(p->adviceTexts[0], "Our chances of forming an alliance are best with the " + ClanByIndex(2)->pluralName + ".");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; whatever follows the opening sentence is left open.
    EXPECT_EQ(p->adviceTexts[1].rfind("The " + ClanByIndex(2)->pluralName + " hold us in low esteem. ", 0), 0u) << p->adviceTexts[1];
}

// The leader speaks in the moot's first block (trait 14), so the asked member is the first
// free one after it.
TEST_F(RelationsBoundaryTest, MootDialog) {
    // Leadership 4 would outrank the asked member for the leadership lines, but the trait 14 line
    // already occupies this seat. That is why an asked member with Leadership 3 can still get the
    // "pick" line.
    const Member leader = {"Lea", 'm', 0, Traits({14}), WithSkill(kLeadership, 4)};
    auto custom = [](double v) { return Member{"Cus", 'm', 0, 0, WithSkill(kCustom, v)}; };
    auto lead = [](double v) { return Member{"Led", 'm', 0, 0, WithSkill(kLeadership, v)}; };
    // Varies the three things the sacrifice advice depends on. A running countdown wins even when
    // the blessing is known, leaving a general line; otherwise a known blessing gives the
    // sacrifice, an unknown one with mysteries allotted gives learning, and without them the
    // advice is about mysteries.
    auto badOmens = [](int knowledge, int mysteries, int countdown) {
        return Omen(38, 1, [=](CPlayerClan& c) {
            c.blessingKnowledge[10][3] = static_cast<int8_t>(knowledge);
            c.clanFlags[6] = static_cast<uint8_t>(mysteries);
            c.blessingCountdown[10][3] = static_cast<uint8_t>(countdown);
        });
    };
    CheckSeat(kCounselMoot,
              {
                  {"a good year, Custom 2", custom(2), Omen(37, 1), "relations.sit37_alliance|relations.sit37_feud_tribute"},
                  {"a good year, Custom 2.5", custom(2.5), Omen(37, 1), "moot.sit37_respect"},
                  {"bad omens, Custom 2", custom(2), badOmens(1, 0, 0), "relations.sit38_gifts|relations.sit38_hide"},
                  {"bad omens, deity 11's blessing known", custom(2.5), badOmens(1, 0, 0), "moot.sit38_sacrifice"},
                  {"bad omens, unknown, mysteries allotted", custom(2.5), badOmens(0, 1, 0), "moot.sit38_learn"},
                  {"bad omens, unknown, no mysteries", custom(2.5), badOmens(0, 0, 0), "moot.sit38_mysteries"},
                  {"bad omens, the blessing in force", custom(2.5), badOmens(1, 0, 2), "relations.sit38_gifts|relations.sit38_hide"},
                  {"Leadership 3", lead(3), nullptr, "moot.pick"},
                  {"Leadership 2.5", lead(2.5), nullptr, "moot.no_clan_throne"},
                  {"Leadership 2.5, holding the kingship", lead(2.5), [](CPlayerClan& c) { c.holdsKingship = true; },
                   "moot.hold_throne"},
                  {"Leadership 2", lead(2), nullptr, "relations.about_gifts"},
              },
              leader);
}

TEST_F(RelationsBoundaryTest, GiftsDialog) {
    auto moods = [](int16_t farmers, int16_t weaponthanes) {
        return [=](CPlayerClan& c) { c.farmersMood = farmers, c.weaponthanesMood = weaponthanes; };
    };
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    // The worse-off group decides the line. At 20 or less gifts to it are called pointless, from
    // 21 on it is said to be treated well: farmers at 21 against 30 give the carls' line. Equal
    // moods of 20 name neither group and ask for at least 20. The best leader says these, so seat
    // 0 is checked.
    CheckSeat(kCounselGifts,
              {
                  {"farmers 20", plain, moods(20, 30), "gifts.pointless_farmers"},
                  {"farmers 21", plain, moods(21, 30), "gifts.treated_well_carls"},
                  {"weaponthanes 20", plain, moods(30, 20), "gifts.pointless_weaponthanes"},
                  {"weaponthanes 21", plain, moods(30, 21), "gifts.treated_well_weaponthanes"},
                  {"both 20", plain, moods(20, 20), "gifts.at_least_20"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kLeadership, 4)}, 0);
    auto skill = [](int k, double v) { return Member{"Ask", 'm', 0, 0, WithSkill(k, v)}; };
    // Sets the omen but not the date, so these lines are checked without choosing a season.
    auto omen = [](int code) { return [=](CPlayerClan&) { YearOmen = static_cast<int16_t>(code); }; };
    // Here a skill of 2 means silence and 2.5 the line. The skill depends on the omen: riches need
    // Bargaining, while harmony, rancour and hard times need Custom.
    CheckSeat(kCounselGifts, {
                                 {"Leadership 2", skill(kLeadership, 2), nullptr, ""},
                                 {"Leadership 2.5", skill(kLeadership, 2.5), nullptr, "gifts.pointless"},
                                 {"harmony, Custom 2", skill(kCustom, 2), omen(39), ""},
                                 {"harmony, Custom 2.5", skill(kCustom, 2.5), omen(39), "gifts.sit39_harmony"},
                                 {"riches, Bargaining 2", skill(kBargaining, 2), omen(5), ""},
                                 {"riches, Bargaining 2.5", skill(kBargaining, 2.5), omen(5), "gifts.sit5_spread"},
                                 {"rancour, Custom 2", skill(kCustom, 2), omen(40), ""},
                                 {"rancour, Custom 2.5", skill(kCustom, 2.5), omen(40), "gifts.sit40_rancour"},
                                 {"hard times, Custom 2", skill(kCustom, 2), omen(6), ""},
                                 {"hard times, Custom 2.5", skill(kCustom, 2.5), omen(6), "gifts.sit6_hard_pressed"},
                             });
}

}  // namespace
