#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class ClanCounselTest : public CounselTest {
protected:
    void Run(CounselTopic kind, const std::vector<Scenario>& scenarios) {
        RunScenarios(kind, scenarios, [](CPlayerClan& c) {
            c.mainDeity = 1;
            c.clanType = 1;
        });
    }
};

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
              YearOmen = 43;
              c.weaponthanes = {5, 0, 0, 0};
          },
          {"clan.mood_all", "clan.sit43_resign", "clan.sit43_step_down", "clan.few_weaponthanes", "clan.more_hunters",
           "clan.t27_sick", "clan.t6_clan"}}});
}

TEST_F(ClanCounselTest, ComposedClanLinesCarryNamesAndCounts) {
    p->mainDeity = 1;
    Ring({kEmptySeat, {"Bor", 'm', 0, 0, kPlainSkills}, {"Cai", 'm', 0, 0, WithSkill(kLeadership, 3)}});
    p->persons.push_back(clan_test::MakePerson(1, "Queen", 'f', 0, {}));
    p->holdsKingship = true;
    p->kingPerson = static_cast<int16_t>(p->PersonCount());
    Advise(kCounselClan);
    EXPECT_EQ(p->adviceTexts[1], "The people wonder why we don't honor our queen by giving her a position on the clan ring.");
    p->holdsKingship = false;
    p->farmers.sick = 1;
    Ring({{"Ana", 'f', Deities({1, 4, 7, 9}), 0, WithSkill(kLeadership, 3)}, {"Bor", 'm', 0, Traits({27}), kPlainSkills},
          {"Cai"}, {"Dag"}, {"Eir"}, {"Fro"}, {"Gud"}});
    Advise(kCounselClan);
    EXPECT_EQ(p->adviceTexts[1], "I said we would have 1 sick person by now.");
}

TEST_F(ClanCounselTest, FarmerDialogLinesBySeat) {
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
    p->farmers = {50, 0, 0, 5};
    Advise(kCounselFarmer);
    EXPECT_EQ(p->adviceTexts[0], "We need 100 carls to tend all of our cropland, and 77 herders. We need to recruit more.");
}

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
              c.food = c.FoodNeedUntilHarvest();
              c.hunters = {2, 0, 0, 0};
              YearOmen = 29;
          },
          {"feast.might_as_well", "feast.sit29_calves", "feast.might_as_well", "feast.d14_game"}}});
}

}  // namespace
