#include <functional>

#include "tests/game/clan/counsel/counsel_fixture.h"

namespace {

using namespace counsel_test;

const std::vector<double> kPlain = {1, 1, 1, 1, 1, 1, 1};
std::vector<double> With(int skill, double v, std::vector<double> s = kPlain) {
    s[static_cast<size_t>(skill - 1)] = v;
    return s;
}

struct Scenario {
    const char* name;
    std::vector<Member> ring;
    std::function<void(CPlayerClan&)> setup;
    std::vector<std::string> lines;
};

class ClanCounselTest : public CounselTest {
protected:
    void Run(ScreenT kind, const std::vector<Scenario>& scenarios) {
        for (const Scenario& s : scenarios) {
            TearDown();
            SetUp();
            p->mainDeity = 1;
            p->clanType = 1;
            Ring(s.ring);
            if (s.setup) s.setup(*p);
            ExpectIds(Advise(kind), s.lines, s.name);
        }
    }
};

TEST_F(ClanCounselTest, ClanScreenLinesBySeat) {
    Run(kScreenClan,
        {{"contented clan",
          {{"Ana", 'f', Deities({1}), 0, With(kLeadership, 4)},
           {"Bor", 'm', Deities({4}), 0, kPlain},
           {"Cai", 'm', 0, Traits({12}), kPlain},
           {"Dag", 'm', 0, Traits({30}), kPlain},
           {"Eir", 'f', 0, 0, kPlain},
           {"Fro", 'm', 0, 0, kPlain},
           {"Gud", 'm', 0, Traits({24}), kPlain}},
          nullptr,
          {"clan.mood_all", "clan.health_very_good", "clan.t12_more_women", "clan.t30_become_war", "clan.no_trader",
           "clan.no_trickster", "clan.t24_clan"}},
         {"no chief and a queen off the ring",
          {kEmptySeat,
           {"Bor", 'm', 0, Traits({12}), kPlain},
           {"Cai", 'm', 0, Traits({12}), kPlain},
           {"Dag", 'm', 0, Traits({15}), kPlain},
           {"Eir", 'f', 0, 0, kPlain},
           kEmptySeat,
           {"Gud", 'm', 0, 0, With(kLeadership, 3)}},
          [](CPlayerClan& c) {
              c.persons.push_back(clan_test::MakePerson(1, "Queen", 'f', 0, {}));
              c.holdsKingship = true;
              c.kingPerson = static_cast<int16_t>(c.PersonCount());
              c.farmersMood = -5;
          },
          {"", "clan.honor_queen", "clan.chief_may_be_woman", "clan.chief_should_be_man", "clan.pick_chief|clan.needs_chief", "",
           "clan.mood_farmers_unhappy"}},
         {"a trickster chief, many sick and wounded, no children",
          {{"Ana", 'f', Deities({7}), 0, kPlain},
           {"Bor", 'm', 0, 0, With(kMagic, 3)},
           {"Cai", 'm', 0, 0, kPlain},
           {"Dag", 'm', 0, 0, kPlain},
           {"Eir", 'f', 0, 0, kPlain},
           {"Fro", 'm', 0, 0, kPlain},
           {"Gud", 'm', 0, 0, kPlain}},
          [](CPlayerClan& c) {
              c.mainDeity = 5;
              c.farmers = {200, 0, 60, 60};
              for (int16_t& k : c.children) k = 0;
          },
          {"clan.mood_all", "clan.chief_out", "clan.many_wounded", "clan.many_sick", "clan.few_children", "clan.no_healer",
           "clan.no_trader"}},
         {"the trickster god's year and too few weaponthanes",
          {{"Ana", 'f', Deities({1, 4, 9}), 0, With(kLeadership, 3)},
           {"Bor", 'm', Deities({7}), 0, kPlain},
           {"Cai", 'm', 0, 0, kPlain},
           {"Dag", 'm', 0, 0, With(kCombat, 2)},
           {"Eir", 'f', Deities({14}), 0, kPlain},
           {"Fro", 'm', 0, Traits({27}), kPlain},
           {"Gud", 'm', 0, Traits({6}), kPlain}},
          [](CPlayerClan& c) {
              YearOmen = 43;
              c.weaponthanes = {5, 0, 0, 0};
          },
          {"clan.mood_all", "clan.sit43_resign", "clan.sit43_step_down", "clan.few_weaponthanes", "clan.more_hunters",
           "clan.t27_sick", "clan.t6_clan"}}});
}

TEST_F(ClanCounselTest, ComposedClanLinesCarryNamesAndCounts) {
    p->mainDeity = 1;
    Ring({kEmptySeat, {"Bor", 'm', 0, 0, kPlain}, {"Cai", 'm', 0, 0, With(kLeadership, 3)}});
    p->persons.push_back(clan_test::MakePerson(1, "Queen", 'f', 0, {}));
    p->holdsKingship = true;
    p->kingPerson = static_cast<int16_t>(p->PersonCount());
    Advise(kScreenClan);
    EXPECT_EQ(p->adviceTexts[1], "The people wonder why we don't honor our queen by giving her a position on the clan ring.");
    p->holdsKingship = false;
    p->farmers.sick = 1;
    Ring({{"Ana", 'f', Deities({1, 4, 7, 9}), 0, With(kLeadership, 3)}, {"Bor", 'm', 0, Traits({27}), kPlain},
          {"Cai"}, {"Dag"}, {"Eir"}, {"Fro"}, {"Gud"}});
    Advise(kScreenClan);
    EXPECT_EQ(p->adviceTexts[1], "I said we would have 1 sick person by now.");
}

TEST_F(ClanCounselTest, FarmerDialogLinesBySeat) {
    auto herdsmen = [](const char* name) { return Member{name, 'm', 0, 0, With(kPlants, 3, With(kAnimals, 3))}; };
    Run(kScreenFarmer,
        {{"short of farmers",
          {herdsmen("Ana"), {"Bor", 'm', 0, 0, With(kLeadership, 3)}, {"Cai", 'm', 0, 0, With(kPlants, 3)},
           {"Dag", 'm', 0, Traits({24}), kPlain}},
          [](CPlayerClan& c) { c.farmers = {50, 0, 0, 5}; },
          {"farmers.need_recruit", "farmers.leader_short", "farmers.crop_loyal", "farmers.t24_recruit"}},
         {"short, many wounded",
          {herdsmen("Ana"), {"Bor", 'm', Deities({7}), 0, With(kLeadership, 3)}},
          [](CPlayerClan& c) { c.farmers = {50, 0, 0, 200}; },
          {"farmers.need_heal", "farmers.leader_short"}},
         {"enough farmers",
          {herdsmen("Ana"), {"Bor", 'm', 0, 0, With(kLeadership, 3)}, {"Cai", 'm', 0, 0, With(kPlants, 2)},
           {"Dag", 'm', 0, 0, With(kAnimals, 2)}, {"Eir", 'f', 0, Traits({27}), kPlain}},
          nullptr,
          {"farmers.need_enough", "farmers.leader_enough", "farmers.crop_bounty", "farmers.herd_watched",
           "farmers.t27_told_enough"}}});
    p->farmers = {50, 0, 0, 5};
    Advise(kScreenFarmer);
    EXPECT_EQ(p->adviceTexts[0], "We need 100 carls to tend all of our cropland, and 77 herders. We need to recruit more.");
}

TEST_F(ClanCounselTest, ThrallDialogLinesBySeat) {
    Run(kScreenThrall,
        {{"no thralls, ancestors kept none",
          {{"Ana", 'f', 0, 0, With(kCustom, 3)},
           {"Bor", 'm', 0, 0, With(kPlants, 3)},
           {"Cai", 'm', 0, 0, With(kPlants, 3)},
           {"Dag", 'm', 0, Traits({13}), kPlain},
           {"Eir", 'f', 0, Traits({30}), kPlain},
           {"Fro", 'm', 0, Traits({24}), kPlain}},
          [](CPlayerClan& c) { c.keepsThralls = false; },
          {"thralls.free_all", "thralls.could_help", "thralls.more_farming", "thralls.t13_free", "thralls.t30_raid",
           "thralls.t24_freedom"}},
         {"many thralls kept since the old days",
          {{"Ana", 'f', Deities({11}), 0, With(kCustom, 2)},
           {"Bor", 'm', 0, 0, With(kCustom, 2.4)},
           {"Cai", 'm', 0, Traits({9}), With(kAnimals, 3)},
           {"Dag", 'm', 0, Traits({9}), kPlain}},
          [](CPlayerClan& c) {
              c.keepsThralls = true;
              c.thralls = {100, 0, 0, 0};
          },
          {"thralls.kept_since_old", "", "thralls.prosper_without", "thralls.t9_accept_lot"}}});
}

TEST_F(ClanCounselTest, FeastDialogLeavesNobodyFree) {
    Run(kScreenFeast,
        {{"sickness in the clan",
          {{"Ana", 'f', Deities({4}), 0, kPlain},
           {"Bor", 'm', 0, 0, With(kLeadership, 3)},
           {"Cai", 'm', 0, 0, With(kCustom, 3, With(kBargaining, 3))},
           {"Dag", 'm', 0, 0, With(kCustom, 3, With(kBargaining, 3))},
           {"Eir", 'f', Deities({15}), 0, kPlain},
           {"Fro", 'm', 0, Traits({6}), kPlain},
           {"Gud", 'm', 0, 0, With(kCombat, 4)}},
          [](CPlayerClan& c) { c.farmers = {300, 0, 40, 0}; },
          {"feast.d4_disease", "feast.not_healthy", "feast.invite_neighbors", "feast.invite_neighbors", "feast.d15_yes",
           "feast.t6_wondering", "feast.might_as_well"}},
         {"food just at the need, a calving year",
          {{"Ana", 'f', Deities({15}), 0, kPlain},
           {"Bor", 'm', 0, 0, With(kAnimals, 3, With(kPlants, 0))},
           {"Cai", 'm', 0, 0, With(kAnimals, 3, With(kPlants, 0))},
           {"Dag", 'm', Deities({14}), 0, kPlain}},
          [](CPlayerClan& c) {
              c.food = c.FoodNeedUntilHarvest();
              c.hunters = {2, 0, 0, 0};
              YearOmen = 29;
          },
          {"feast.might_as_well", "feast.sit29_calves", "feast.might_as_well", "feast.d14_game"}}});
}

}  // namespace
