#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class FoodCounselTest : public CounselTest {
protected:
    void Run(CounselTopic kind, const std::vector<Scenario>& scenarios) { RunScenarios(kind, scenarios); }
};

TEST_F(FoodCounselTest, FoodScreenLinesBySeat) {
    Run(kCounselFood,
        {{"plenty of land, a short harvest",
          {{"Ana", 'f', 0, 0, WithSkill(kPlants, 3)},
           {"Bor", 'm', 0, 0, WithSkill(kAnimals, 3)},
           {"Cai", 'm', 0, Traits({28}), kPlainSkills},
           {"Dag", 'm', Deities({14}), 0, kPlainSkills},
           {"Eir", 'f', 0, 0, WithSkill(kPlants, 2)},
           {"Fro", 'm', 0, 0, WithSkill(kAnimals, 2)},
           {"Gud", 'm', 0, 0, WithSkill(kPlants, 2)}},
          [](CPlayerClan& c) { c.treasures.AddTreasure(15); },
          {"food.cropland_room", "food.harvest_short_magic", "food.t28_treasure15", "food.d14_shrine", "food.cropland_work",
           "food.livestock_work", "food.nothing_to_add"}},
         {"stores run out first",
          {{"Ana", 'f', 0, 0, WithSkill(kPlants, 4)},
           {"Bor", 'm', 0, 0, WithSkill(kAnimals, 3)},
           {"Cai", 'm', 0, 0, WithSkill(kBargaining, 3)},
           {"Dag", 'm', 0, Traits({8}), kPlainSkills},
           {"Eir", 'f', 0, 0, WithSkill(kAnimals, 3)},
           {"Fro", 'm', 0, Traits({27}), kPlainSkills},
           {"Gud", 'm', Deities({17}), 0, kPlainSkills}},
          [](CPlayerClan& c) {
              c.food = 10;
              YearOmen = 30;
          },
          {"shortage.plants_slaughter", "shortage.animals_few", "shortage.trade", "shortage.t8_failed", "shortage.sit30_unknown",
           "shortage.t27_warned", "shortage.d17_last_resort"}},
         {"farmers short but thralls cover, grazing and forage tight, few horses",
          {{"Ana", 'f', 0, 0, WithSkill(kPlants, 3)},
           {"Bor", 'm', 0, 0, WithSkill(kAnimals, 2)},
           {"Cai", 'm', 0, 0, kPlainSkills},
           {"Dag", 'm', 0, 0, WithSkill(kCombat, 2)},
           {"Eir", 'f', 0, Traits({5}), kPlainSkills}},
          [](CPlayerClan& c) {
              c.farmers = {100, 0, 0, 0};
              c.thralls = {120, 0, 0, 0};
              c.horses = 10;
              c.pasture = 30;
              c.wildLand = 26;
          },
          {"food.farmers_short_thralls", "food.pasture_barely_clear", "food.pigs_barely", "food.few_horses", "food.t5_hope", "",
           ""}}});
    EXPECT_EQ(p->adviceTexts[0],
              "We need 176 farmers to tend to our crops and herds but have only 100. But we have 120 thralls who should make "
              "up the difference.");
    EXPECT_EQ(p->adviceTexts[1], "There is barely enough grazing for our herds. It takes 29 hides. We could clear some wildland.");
    EXPECT_EQ(p->adviceTexts[2], "Our pigs need 25 hides of wildland to forage in, and we barely have that much.");
}

TEST_F(FoodCounselTest, PastureBlockStopsAtTheFirstSilentMemberWhenTheHerdIsSmall) {
    Ring({{"Ana", 'f', 0, 0, WithSkill(kPlants, 3)}, {"Bor", 'm', 0, 0, kPlainSkills}, {"Cai", 'm', 0, 0, WithSkill(kAnimals, 3)}});
    p->cows = 300;  // fewer than the people: the herd is small
    const std::vector<std::string> ids = Advise(kCounselFood);
    EXPECT_EQ(ids[1], "") << "too little Animals to speak of the herd";
    EXPECT_EQ(ids[2], "food.not_enough_cattle") << "the herd block ended at Bor; Cai speaks only in a later block";
}

TEST_F(FoodCounselTest, SlaughterDialogEndsWithTheFoodBuilder) {
    Run(kCounselSlaughter,
        {{"harvest may fall short, a poor barley year",
          {{"Ana", 'f', 0, 0, WithSkill(kAnimals, 3)},
           {"Bor", 'm', 0, 0, WithSkill(kAnimals, 2)},
           {"Cai", 'm', Deities({7}), 0, kPlainSkills},
           {"Dag", 'm', Deities({7}), Traits({5}), kPlainSkills},
           {"Eir", 'f', 0, 0, WithSkill(kAnimals, 2)},
           {"Fro", 'm', 0, 0, WithSkill(kPlants, 3)},
           {"Gud", 'm', 0, 0, WithSkill(kAnimals, 2)}},
          [](CPlayerClan&) { YearOmen = 3; },
          {"slaughter.might_be_wise", "slaughter.herders_routine", "slaughter.d7_horse", "slaughter.t5_ruin",
           "slaughter.might_run_out", "slaughter.sit3_barley", "food.livestock_work"}}});
}

TEST_F(FoodCounselTest, HunterDialogLinesBySeat) {
    Run(kCounselHunter,
        {{"room for more hunters",
          {{"Ana", 'f', Deities({14}), 0, kPlainSkills},
           {"Bor", 'm', 0, 0, {3, 1, 3, 1, 1, 1, 3}},
           {"Cai", 'm', 0, Traits({26}), kPlainSkills},
           {"Dag", 'm', 0, 0, WithSkill(kLeadership, 3)},
           {"Eir", 'f', 0, 0, WithSkill(kAnimals, 3)},
           {"Fro", 'm', 0, 0, WithSkill(kLeadership, 3)},
           {"Gud", 'm', 0, Traits({19}), kPlainSkills}},
          [](CPlayerClan& c) { c.hunters = {4, 0, 0, 0}; },
          {"hunters.d14_at_least", "hunters.room_few", "hunters.t26_shrine", "hunters.children_later", "hunters.workers_needed",
           "hunters.carls_bow", "hunters.win_battles"}},
         {"exactly as many hunters as the wildland carries",
          {{"Ana", 'f', 0, 0, {3, 1, 3, 1, 1, 1, 3}}},
          [](CPlayerClan& c) { c.hunters = {10, 0, 0, 0}; },
          {"hunters.room_equal"}}});
    EXPECT_EQ(p->adviceTexts[0], "Our wildlands can support up to 10 hunters.");
}

}  // namespace
