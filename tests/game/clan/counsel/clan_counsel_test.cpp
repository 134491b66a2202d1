/*
 * Checks which line each ring member gives on the clan screen and in the farmer, thrall and feast
 * dialogs. The boundary tests put one chosen member on the ring and move a single number across a
 * limit, so they show where a line starts or stops. The scenario tests fill the ring, change the
 * clan through a lambda and compare the line ids seat by seat, so they show who speaks first and
 * what is left for the others. In the expected ids a bar separates alternatives, a leading
 * exclamation mark means that none of them may appear, and an empty string means silence. Two
 * tests also compare finished sentences.
 */
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class ClanCounselTest : public CounselTest {
protected:
    // Gives every scenario the same main deity and clan type to start from. A scenario that needs
    // something else sets it in its own lambda, as the trickster chief does with main deity 5.
    void Run(CounselTopic kind, const std::vector<Scenario>& scenarios) {
        RunScenarios(kind, scenarios, [](CPlayerClan& c) {
            c.mainDeity = 1;
            c.clanType = kClanBalanced;
        });
    }
};

// An empty class that gives the limit tests a suite of their own. They do not go through Run, so
// its main deity and clan type are not set for them.
class CounselBoundaryTest : public CounselTest {};

TEST_F(CounselBoundaryTest, ClanScreen) {
    const Member healer = {"Hal", 'm', Deities({4}), 0, kPlain};
    // The sick stay at 10, so the limits of 15, 25 and 45 adults to each hurt person fall at 150,
    // 250 and 450. Reaching a limit already counts as the better state: 149 is poor and 150 is
    // fair.
    auto hurt = [](int adults) { return [adults](CPlayerClan& c) { c.farmers.sick = 10, SetAdults(c, adults); }; };
    auto people = [](int n) { return [n](CPlayerClan& c) { SetPopulation(c, n); }; };
    // Turns the members in seats 2 to n + 1 into women and leaves the first two seats alone. The
    // ring has seven seats, so n may be at most 5. The ring holds person numbers, which is why
    // each seat is looked up through Person.
    auto women = [](int n) {
        return [n](CPlayerClan& c) {
            for (int s = 2; s < 2 + n; ++s) c.Person(c.ring[s])->sex = 2;
        };
    };
    // Most limits come as a pair, one case on each side, so moving a limit by one breaks a case.
    // The population limits are strict: 1400 people bring no talk of a split and 1401 do, if the
    // member's Custom is high enough. The limit for the wounded includes its own value: 30 of 300
    // adults is exactly a tenth and is enough, while 29 is not.
    CheckSeat(kCounselClan,
          {
              {"adults 15 x hurt - 1", healer, hurt(149), "clan.health_poor"},
              {"adults 15 x hurt", healer, hurt(150), "clan.health_fair"},
              {"adults 25 x hurt - 1", healer, hurt(249), "clan.health_fair"},
              {"adults 25 x hurt", healer, hurt(250), "clan.health_good"},
              {"adults 45 x hurt - 1", healer, hurt(449), "clan.health_good"},
              {"adults 45 x hurt", healer, hurt(450), "clan.health_very_good"},
              {"1400 people", {"Cus", 'm', 0, 0, With(kCustom, 2.5)}, people(1400), "!clan.split_large|clan.unwieldy"},
              {"1401 people", {"Cus", 'm', 0, 0, With(kCustom, 2.5)}, people(1401), "clan.split_large|clan.unwieldy"},
              {"1401 people, Custom 2", {"Cus", 'm', 0, 0, With(kCustom, 2)}, people(1401), "!clan.split_large|clan.unwieldy"},
              {"trait 9 at 1200", {"Nin", 'm', 0, Traits({9}), kPlain}, people(1200), "!clan.t9_split_normal"},
              {"trait 9 at 1201", {"Nin", 'm', 0, Traits({9}), kPlain}, people(1201), "clan.t9_split_normal"},
              {"trait 12, three women", {"Twe", 'm', 0, Traits({12}), kPlain}, women(3), "clan.t12_more_women"},
              {"trait 12, four women", {"Twe", 'm', 0, Traits({12}), kPlain}, women(4), "clan.t12_fertility_assured"},
              {"trait 15, two women", {"Fif", 'm', 0, Traits({15}), kPlain}, women(2), "clan.t15_virility_assured"},
              {"trait 15, three women", {"Fif", 'm', 0, Traits({15}), kPlain}, women(3), "clan.t15_more_men"},
              {"6 weaponthanes", {"Com", 'm', 0, 0, With(kCombat, 1.5)}, [](CPlayerClan& c) { c.weaponthanes = {6, 0, 0, 0}; },
               "clan.few_weaponthanes"},
              {"7 weaponthanes", {"Com", 'm', 0, 0, With(kCombat, 1.5)}, [](CPlayerClan& c) { c.weaponthanes = {7, 0, 0, 0}; },
               "!clan.few_weaponthanes"},
              {"1200 people", {"Pla", 'm', 0, 0, kPlain}, people(1200), "clan.nothing_to_add|clan.cant_add"},
              {"1201 people", {"Pla", 'm', 0, 0, kPlain}, people(1201), "clan.big_hard|clan.may_split"},
              {"trait 18", {"Eig", 'm', 0, Traits({18}), kPlain}, nullptr, "clan.t18_neck_silver"},
              {"trait 29 in a tribe", {"Twn", 'm', 0, Traits({29, 13}), kPlain}, [](CPlayerClan& c) { c.tribe = 1; },
               "clan.t13_free_none"},
              {"situation 51, Custom 2.5", {"Exp", 'm', 0, 0, With(kCustom, 2.5)}, [](CPlayerClan&) { YearOmen = kOmenExploringUrged; },
               "clan.sit51_explore"},
              {"situation 51, Custom 3.5", {"Exp", 'm', 0, 0, With(kCustom, 3.5)}, [](CPlayerClan&) { YearOmen = kOmenExploringUrged; },
               "clan.sit51_expedition"},
              {"wounded a tenth of the adults", {"Pla", 'm', 0, 0, kPlain},
               [](CPlayerClan& c) { c.farmers.wounded = 30, SetAdults(c, 300); }, "clan.many_wounded"},
              {"wounded below a tenth", {"Pla", 'm', 0, 0, kPlain},
               [](CPlayerClan& c) { c.farmers.wounded = 29, SetAdults(c, 300); }, "!clan.many_wounded"},
          });
}

TEST_F(CounselBoundaryTest, FarmerThrallAndFeastDialogs) {
    // The farmers' line goes to the best at rating 14: the member asked, here.
    const Member herder = {"Her", 'm', 0, 0, With(kPlants, 4, With(kAnimals, 4))};
    // Ten healthy carls are too few in both cases, so the call to recruit is there either way.
    // Only the eleventh wounded adds healing to it.
    auto shortBy = [](int16_t wounded) {
        return [wounded](CPlayerClan& c) { c.farmers = {10, 0, 0, wounded}; };
    };
    CheckSeat(kCounselFarmer, {{"short, 10 wounded", herder, shortBy(10), "farmers.need_recruit"},
                           {"short, 11 wounded", herder, shortBy(11), "farmers.need_recruit_heal"}});
    // Thralls: more when 15 x thralls < people, fewer when people < 12 x thralls.
    const Member hand = {"Han", 'm', 0, 0, With(kAnimals, 3)};
    // With 100 thralls the limits are 15 x 100 = 1500 and 12 x 100 = 1200 people. Both comparisons
    // are strict, so from 1200 to 1500 the member has nothing to say.
    auto thralls = [](int people) {
        return [people](CPlayerClan& c) {
            c.thralls = {100, 0, 0, 0};
            SetPopulation(c, people);
        };
    };
    CheckSeat(kCounselThrall,
          {{"1501 people", hand, thralls(1501), "thralls.could_help"},
           {"1500 people", hand, thralls(1500), ""},
           {"1200 people", hand, thralls(1200), ""},
           {"1199 people", hand, thralls(1199), "thralls.prosper_without"}},
          {"Lea", 'm', 0, 0, With(kCustom, 4)});
    // Feast: sick above 30; weaponthanes against 60 to a thane.
    auto people = [](int n) { return [n](CPlayerClan& c) { SetPopulation(c, n); }; };
    const Member leader = {"Ldr", 'm', 0, 0, With(kLeadership, 3)};
    const Member fighter = {"Ftr", 'm', 0, 0, With(kCombat, 4)};
    // Twenty weaponthanes are enough for 20 x 60 = 1200 people and too few for 1201. The last two
    // cases show a second limit that does not depend on the population: 7 weaponthanes would cover
    // 7 x 60 = 420 people, yet they are too few for 400, while 8 are enough.
    CheckSeat(kCounselFeast,
          {{"30 sick", leader, [](CPlayerClan& c) { c.farmers.sick = 30; }, "!feast.not_healthy"},
           {"31 sick", leader, [](CPlayerClan& c) { c.farmers.sick = 31; }, "feast.not_healthy"},
           {"1200 people, 20 weaponthanes", fighter, people(1200), "!feast.few_weaponthanes"},
           {"1201 people, 20 weaponthanes", fighter, people(1201), "feast.few_weaponthanes"},
           {"8 weaponthanes", fighter, [](CPlayerClan& c) { c.weaponthanes = {8, 0, 0, 0}, SetPopulation(c, 400); },
            "!feast.few_weaponthanes"},
           {"7 weaponthanes", fighter, [](CPlayerClan& c) { c.weaponthanes = {7, 0, 0, 0}, SetPopulation(c, 400); },
            "feast.few_weaponthanes"}},
          {"Lea", 'm', 0, 0, kPlain});
}

// Plain members point out what the ring lacks. Deity 4 stands for the healer, 7 for the trickster
// and 9 for the trader, so the first ring, with only deities 1 and 4, hears about the trader and
// the trickster. Such a remark is made once, by the next plain member in seat order, so moving a
// member changes the lines of those after it.
TEST_F(ClanCounselTest, ClanScreenLinesBySeat) {
    Run(kCounselClan,
        {{"contented clan",
          {{"Ana", 'f', Deities({1}), 0, WithSkill(kLeadership, 4)},
           {"Bor", 'm', Deities({4}), 0, kPlainSkills},
           {"Cai", 'm', 0, Traits({12}), kPlainSkills},
           {"Dag", 'm', 0, Traits({30}), kPlainSkills},
           {"Eir", 'f', 0, 0, kPlainSkills},
           {"Fro", 'm', 0, 0, kPlainSkills},
           {"Gud", 'm', 0, Traits({24}), kPlainSkills}},
          nullptr,
          {"clan.mood_all", "clan.health_very_good", "clan.t12_more_women", "clan.t30_become_war", "clan.no_trader",
           "clan.no_trickster", "clan.t24_clan"}},
         {"no chief and a queen off the ring",
          {kEmptySeat,
           {"Bor", 'm', 0, Traits({12}), kPlainSkills},
           {"Cai", 'm', 0, Traits({12}), kPlainSkills},
           {"Dag", 'm', 0, Traits({15}), kPlainSkills},
           {"Eir", 'f', 0, 0, kPlainSkills},
           kEmptySeat,
           {"Gud", 'm', 0, 0, WithSkill(kLeadership, 3)}},
          [](CPlayerClan& c) {
              // The queen is added at the end of the list and takes no seat. Persons count from 1,
              // so the count after the push is her number; taken before it, the number would be
              // that of the last ring member.
              c.persons.push_back(clan_test::MakePerson(1, "Queen", 'f', 0, {}));
              c.holdsKingship = true;
              c.kingPerson = static_cast<int16_t>(c.PersonCount());
              c.farmersMood = -5;
          },
          {"", "clan.honor_queen", "clan.chief_may_be_woman", "clan.chief_should_be_man", "clan.pick_chief|clan.needs_chief", "",
           "clan.mood_farmers_unhappy"}},
         {"a trickster chief, many sick and wounded, no children",
          {{"Ana", 'f', Deities({7}), 0, kPlainSkills},
           {"Bor", 'm', 0, 0, WithSkill(kMagic, 3)},
           {"Cai", 'm', 0, 0, kPlainSkills},
           {"Dag", 'm', 0, 0, kPlainSkills},
           {"Eir", 'f', 0, 0, kPlainSkills},
           {"Fro", 'm', 0, 0, kPlainSkills},
           {"Gud", 'm', 0, 0, kPlainSkills}},
          [](CPlayerClan& c) {
              c.mainDeity = 5;
              // The third number is the sick and the fourth the wounded. Sixty of each is enough
              // for both warnings, which go to two different members.
              c.farmers = {200, 0, 60, 60};
              for (int16_t& k : c.children) k = 0;
          },
          {"clan.mood_all", "clan.chief_out", "clan.many_wounded", "clan.many_sick", "clan.few_children", "clan.no_healer",
           "clan.no_trader"}},
         {"the trickster god's year and too few weaponthanes",
          {{"Ana", 'f', Deities({1, 4, 9}), 0, WithSkill(kLeadership, 3)},
           {"Bor", 'm', Deities({7}), 0, kPlainSkills},
           {"Cai", 'm', 0, 0, kPlainSkills},
           {"Dag", 'm', 0, 0, WithSkill(kCombat, 2)},
           {"Eir", 'f', Deities({14}), 0, kPlainSkills},
           {"Fro", 'm', 0, Traits({27}), kPlainSkills},
           {"Gud", 'm', 0, Traits({6}), kPlainSkills}},
          [](CPlayerClan& c) {
              // The omen is a global and not a field of the clan. It brings the two lines about
              // the trickster, one from Bor, who worships deity 7, and one from Cai, who does not.
              YearOmen = kOmenUndeadRaid;
              c.weaponthanes = {5, 0, 0, 0};
          },
          {"clan.mood_all", "clan.sit43_resign", "clan.sit43_step_down", "clan.few_weaponthanes", "clan.more_hunters",
           "clan.t27_sick", "clan.t6_clan"}}});
}

// The tests by seat compare ids only; this one checks that names, titles and counts end up in the
// sentence. The ring is set before the queen is added, so that she comes after its members in the
// list.
TEST_F(ClanCounselTest, ComposedClanLinesCarryNamesAndCounts) {
    p->mainDeity = 1;
    Ring({kEmptySeat, {"Bor", 'm', 0, 0, kPlainSkills}, {"Cai", 'm', 0, 0, WithSkill(kLeadership, 3)}});
    p->persons.push_back(clan_test::MakePerson(1, "Queen", 'f', 0, {}));
    p->holdsKingship = true;
    p->kingPerson = static_cast<int16_t>(p->PersonCount());
    Advise(kCounselClan);
    EXPECT_EQ(p->adviceTexts[1], "The people wonder why we don't honor our queen by giving her a position on the clan ring.");
    // Without this the clan would still have a queen off the ring, and her line could take the
    // slot that the next check reads.
    p->holdsKingship = false;
    p->farmers.sick = 1;
    // Ana's four deities leave no gap for the others to remark on, and the members given only a
    // name have no skills or traits set. One sick person also tests the singular wording.
    Ring({{"Ana", 'f', Deities({1, 4, 7, 9}), 0, WithSkill(kLeadership, 3)}, {"Bor", 'm', 0, Traits({27}), kPlainSkills},
          {"Cai"}, {"Dag"}, {"Eir"}, {"Fro"}, {"Gud"}});
    Advise(kCounselClan);
    EXPECT_EQ(p->adviceTexts[1], "I said we would have 1 sick person by now.");
}

TEST_F(ClanCounselTest, FarmerDialogLinesBySeat) {
    // The inner WithSkill sets Animals and the outer one adds Plants on top, so the member is good
    // at both and receives the general farmers' line before the specialists for crops and herds.
    auto herdsmen = [](const char* name) { return Member{name, 'm', 0, 0, WithSkill(kPlants, 3, WithSkill(kAnimals, 3))}; };
    Run(kCounselFarmer,
        {{"short of farmers",
          {herdsmen("Ana"), {"Bor", 'm', 0, 0, WithSkill(kLeadership, 3)}, {"Cai", 'm', 0, 0, WithSkill(kPlants, 3)},
           {"Dag", 'm', 0, Traits({24}), kPlainSkills}},
          [](CPlayerClan& c) { c.farmers = {50, 0, 0, 5}; },
          {"farmers.need_recruit", "farmers.leader_short", "farmers.crop_loyal", "farmers.t24_recruit"}},
         {"short, many wounded",
          {herdsmen("Ana"), {"Bor", 'm', Deities({7}), 0, WithSkill(kLeadership, 3)}},
          [](CPlayerClan& c) { c.farmers = {50, 0, 0, 200}; },
          {"farmers.need_heal", "farmers.leader_short"}},
         {"enough farmers",
          {herdsmen("Ana"), {"Bor", 'm', 0, 0, WithSkill(kLeadership, 3)}, {"Cai", 'm', 0, 0, WithSkill(kPlants, 2)},
           {"Dag", 'm', 0, 0, WithSkill(kAnimals, 2)}, {"Eir", 'f', 0, Traits({27}), kPlainSkills}},
          nullptr,
          {"farmers.need_enough", "farmers.leader_enough", "farmers.crop_bounty", "farmers.herd_watched",
           "farmers.t27_told_enough"}}});
    // The last scenario had enough farmers, so the shortage is set up again. No new ring is
    // placed: seat 0 still holds the herdsman from that scenario. The sentence names 100 carls and
    // 77 herders, 177 in all, against 50 healthy farmers.
    p->farmers = {50, 0, 0, 5};
    Advise(kCounselFarmer);
    EXPECT_EQ(p->adviceTexts[0], "We need 100 carls to tend all of our cropland, and 77 herders. We need to recruit more.");
}

// The clan's history chooses the line on principle, which goes to a member who knows Custom or
// worships a fitting deity, while skills and traits choose the rest. In the second scenario Bor
// has Custom 2.4 and stays silent. Cai has trait 9 too, but the line for his Animals skill comes
// first, so Dag is the one to give the trait's line.
TEST_F(ClanCounselTest, ThrallDialogLinesBySeat) {
    Run(kCounselThrall,
        {{"no thralls, ancestors kept none",
          {{"Ana", 'f', 0, 0, WithSkill(kCustom, 3)},
           {"Bor", 'm', 0, 0, WithSkill(kPlants, 3)},
           {"Cai", 'm', 0, 0, WithSkill(kPlants, 3)},
           {"Dag", 'm', 0, Traits({13}), kPlainSkills},
           {"Eir", 'f', 0, Traits({30}), kPlainSkills},
           {"Fro", 'm', 0, Traits({24}), kPlainSkills}},
          [](CPlayerClan& c) { c.keepsThralls = false; },
          {"thralls.free_all", "thralls.could_help", "thralls.more_farming", "thralls.t13_free", "thralls.t30_raid",
           "thralls.t24_freedom"}},
         {"many thralls kept since the old days",
          {{"Ana", 'f', Deities({11}), 0, WithSkill(kCustom, 2)},
           {"Bor", 'm', 0, 0, WithSkill(kCustom, 2.4)},
           {"Cai", 'm', 0, Traits({9}), WithSkill(kAnimals, 3)},
           {"Dag", 'm', 0, Traits({9}), kPlainSkills}},
          [](CPlayerClan& c) {
              c.keepsThralls = true;
              c.thralls = {100, 0, 0, 0};
          },
          {"thralls.kept_since_old", "", "thralls.prosper_without", "thralls.t9_accept_lot"}}});
}

// Each member placed on the ring gets a line here, and those without a special one say that we
// might as well. Some lines may repeat and others not: Cai and Dag, who are alike, both want to
// invite the neighbors, but of the equal Bor and Cai in the second scenario only Bor mentions the
// calves.
TEST_F(ClanCounselTest, FeastDialogLeavesNobodyFree) {
    Run(kCounselFeast,
        {{"sickness in the clan",
          {{"Ana", 'f', Deities({4}), 0, kPlainSkills},
           {"Bor", 'm', 0, 0, WithSkill(kLeadership, 3)},
           {"Cai", 'm', 0, 0, WithSkill(kCustom, 3, WithSkill(kBargaining, 3))},
           {"Dag", 'm', 0, 0, WithSkill(kCustom, 3, WithSkill(kBargaining, 3))},
           {"Eir", 'f', Deities({15}), 0, kPlainSkills},
           {"Fro", 'm', 0, Traits({6}), kPlainSkills},
           {"Gud", 'm', 0, 0, WithSkill(kCombat, 4)}},
          [](CPlayerClan& c) { c.farmers = {300, 0, 40, 0}; },
          {"feast.d4_disease", "feast.not_healthy", "feast.invite_neighbors", "feast.invite_neighbors", "feast.d15_yes",
           "feast.t6_wondering", "feast.might_as_well"}},
         {"food just at the need, a calving year",
          {{"Ana", 'f', Deities({15}), 0, kPlainSkills},
           {"Bor", 'm', 0, 0, WithSkill(kAnimals, 3, WithSkill(kPlants, 0))},
           {"Cai", 'm', 0, 0, WithSkill(kAnimals, 3, WithSkill(kPlants, 0))},
           {"Dag", 'm', Deities({14}), 0, kPlainSkills}},
          [](CPlayerClan& c) {
              // Food is set to exactly the computed need, the edge between enough and too little.
              // No member complains of a shortage there, so meeting the need counts as enough.
              c.food = c.FoodNeedUntilHarvest();
              c.hunters = {2, 0, 0, 0};
              YearOmen = kOmenExtraCalves;
          },
          {"feast.might_as_well", "feast.sit29_calves", "feast.might_as_well", "feast.d14_game"}}});
}

}  // namespace
