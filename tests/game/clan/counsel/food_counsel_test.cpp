/*
 * Checks which counsel line each ring seat gets on the food screen and in the slaughter and hunter
 * dialogs. The full-ring tests seat named members, change the sample clan through a function, and
 * compare the line ids in seat order. The boundary tests seat one asked member and move a single
 * quantity across the point where a line appears or goes away. In the expected ids a leading "!"
 * means the line must not come, "|" parts alternatives, and an empty id means silence. The texts
 * read from p after a run belong to its last scenario, so the order of scenarios matters.
 */
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class FoodCounselTest : public CounselTest {
protected:
    void Run(CounselTopic kind, const std::vector<Scenario>& scenarios) { RunScenarios(kind, scenarios); }
};

// Members and expected ids run in the same seat order, and the third scenario's two empty ids
// stand for seats nobody fills. In the first scenario Eir and Gud have the same skills, yet Eir
// gets the cropland line and Gud has nothing to add: the outcome depends on who sat earlier as
// well as on skill.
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
              // With so little food every line expected here comes from the shortage group. Bor
              // and Eir both have Animals 3: the earlier seat speaks of the animals, the later one
              // of the year's omen.
              c.food = 10;
              YearOmen = kOmenPoorCalving;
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
              // The need is 176 farmers, so 100 fall short; thralls count for three quarters, and
              // 100 + 0.75 x 120 = 190 covers it.
              c.farmers = {100, 0, 0, 0};
              c.thralls = {120, 0, 0, 0};
              // Ten horses add nothing to the pasture needed, since 10/36 has no whole part.
              c.horses = 10;
              c.pasture = 30;
              // One hide above the 25 the pigs need, which still counts as barely enough.
              c.wildLand = 26;
          },
          {"food.farmers_short_thralls", "food.pasture_barely_clear", "food.pigs_barely", "food.few_horses", "food.t5_hope", "",
           ""}}});
    // These texts come from the third scenario, so a scenario added after it would break them. The
    // 176 is the 100 carls for the fields and 76 herders, one herder fewer than the sample clan
    // wants with its 40 horses.
    EXPECT_EQ(p->adviceTexts[0],
              "We need 176 farmers to tend to our crops and herds but have only 100. But we have 120 thralls who should make "
              "up the difference.");
    // Each division drops its fraction: 1800/240 gives 7, 900/40 gives 22 and 10/36 gives 0,
    // together 29 against a pasture of 30.
    EXPECT_EQ(p->adviceTexts[1], "There is barely enough grazing for our herds. It takes 29 hides. We could clear some wildland.");
    EXPECT_EQ(p->adviceTexts[2], "Our pigs need 25 hides of wildland to forage in, and we barely have that much.");
}

TEST_F(FoodCounselTest, PastureBlockStopsAtTheFirstSilentMemberWhenTheHerdIsSmall) {
    // The seating is the point of the test: Bor, who cannot speak of the herd, sits between Ana
    // and Cai. Cai has skill enough, so his missing herd line comes from Bor's silence before him.
    Ring({{"Ana", 'f', 0, 0, WithSkill(kPlants, 3)}, {"Bor", 'm', 0, 0, kPlainSkills}, {"Cai", 'm', 0, 0, WithSkill(kAnimals, 3)}});
    p->cows = 300;  // fewer than the people: the herd is small
    const std::vector<std::string> ids = Advise(kCounselFood);
    EXPECT_EQ(ids[1], "") << "too little Animals to speak of the herd";
    EXPECT_EQ(ids[2], "food.not_enough_cattle") << "the herd block ended at Bor; Cai speaks only in a later block";
}

TEST_F(FoodCounselTest, SlaughterDialogEndsWithTheFoodBuilder) {
    // Bor, Eir and Gud share the same Animals 2 and get three different lines, the last of them
    // from the food group once the slaughter lines are used up. Cai and Dag share deity 7, but
    // Dag's trait 5 gives him a line of his own.
    Run(kCounselSlaughter,
        {{"harvest may fall short, a poor barley year",
          {{"Ana", 'f', 0, 0, WithSkill(kAnimals, 3)},
           {"Bor", 'm', 0, 0, WithSkill(kAnimals, 2)},
           {"Cai", 'm', Deities({7}), 0, kPlainSkills},
           {"Dag", 'm', Deities({7}), Traits({5}), kPlainSkills},
           {"Eir", 'f', 0, 0, WithSkill(kAnimals, 2)},
           {"Fro", 'm', 0, 0, WithSkill(kPlants, 3)},
           {"Gud", 'm', 0, 0, WithSkill(kAnimals, 2)}},
          [](CPlayerClan&) { YearOmen = kOmenLateCropTrouble; },
          {"slaughter.might_be_wise", "slaughter.herders_routine", "slaughter.d7_horse", "slaughter.t5_ruin",
           "slaughter.might_run_out", "slaughter.sit3_barley", "food.livestock_work"}}});
}

TEST_F(FoodCounselTest, HunterDialogLinesBySeat) {
    // Four hunters stand against room for ten. Dag and Fro are equal in Leadership and still get
    // different lines. The second scenario gives Ana the skills Bor had in the first and changes
    // the count to ten, so the same kind of member now says the room is just filled.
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

namespace {

using namespace counsel_test;

class FoodBoundaryTest : public CounselTest {};

// The sample clan: 40 hides of fields want 100 carls; 900 cows and 40 horses on 80 hides of
// pasture are 900 cattle, 1800 sheep and 1800 pigs, which want 77 herders, 30 hides of
// pasture (1800/240 + 900/40 + 40/36) and 25 of wildland (1800/70).
TEST_F(FoodBoundaryTest, FoodScreen) {
    const Member planter = {"Pla", 'm', 0, 0, WithSkill(kPlants, 4)};
    const Member herder = {"Her", 'm', 0, 0, WithSkill(kAnimals, 2)};
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    // The counts are captured by value because the returned function runs after this helper's
    // parameters are gone; the helpers below do the same.
    auto farmersAndThralls = [](int16_t farmers, int16_t thralls) {
        return [=](CPlayerClan& c) { c.farmers = {farmers, 0, 0, 0}, c.thralls = {thralls, 0, 0, 0}, c.children[0] = 200; };
    };
    auto pasture = [](int16_t hides, int16_t horses) { return [=](CPlayerClan& c) { c.pasture = hides, c.horses = horses; }; };
    auto wild = [](int16_t hides) { return [=](CPlayerClan& c) { c.wildLand = hides; }; };
    // Each step of the index moves the date by two: index 1 gives 14687 and index 3 gives 14691.
    auto omen = [](int code, int index) {
        return [=](CPlayerClan&) {
            YearOmen = static_cast<int16_t>(code);
            ScriptGameDate = static_cast<int16_t>(1335 * 11 + 2 * index);
        };
    };
    // The sample clan needs 177 farmers, and a hide takes 100/40 = 2.5 carls: 178 farmers leave 1
    // spare, too few for a hide, while 181 leave 4. With 70 horses the pasture needed is 7 + 22 +
    // 1 = 30; with the cattle cut to 840 it is 7 + 21 + 1 = 29, still above 28. Being level or one
    // hide over counts as barely enough, two over does not. The last row adds treasure 123 first,
    // so the order of adding does not decide which one is named.
    CheckSeat(kCounselFood,
              {
                  {"thralls cover at 97 + 0.75 x 107 >= 177", planter, farmersAndThralls(97, 107), "food.farmers_short_thralls"},
                  {"thralls do not cover at 97 + 0.75 x 106", planter, farmersAndThralls(97, 106), "!food.farmers_short_thralls"},
                  {"178 farmers: no hide more", planter, farmersAndThralls(178, 0), "food.cropland_tended"},
                  {"181 farmers: another hide", planter, farmersAndThralls(181, 0), "food.cropland_room"},
                  {"pasture 30 for a need of 30 (70 horses)", herder, pasture(30, 70), "food.pasture_barely|food.pasture_barely_clear"},
                  {"pasture 28: cattle kept 840 need 29", herder, pasture(28, 70), "food.pasture_short"},
                  {"pasture 32 for a need of 30", herder, pasture(32, 70), "!food.pasture_barely|food.pasture_barely_clear"},
                  {"wildland 26 for a need of 25", plain, wild(26), "food.pigs_barely"},
                  {"wildland 27 for a need of 25", plain, wild(27), "!food.pigs_barely"},
                  {"trait 5 in season index 1", {"Hop", 'm', 0, Traits({5}), kPlainSkills}, omen(-1, 1), "food.t5_hope"},
                  {"trait 5 in season index 2", {"Hop", 'm', 0, Traits({5}), kPlainSkills}, omen(-1, 2), "!food.t5_hope"},
                  {"trait 5 in season index 3", {"Hop", 'm', 0, Traits({5}), kPlainSkills}, omen(-1, 3), "food.t5_hope"},
                  {"trait 14 below twice the people", {"Sto", 'm', 0, Traits({14}), kPlainSkills},
                   [](CPlayerClan& c) { SetPopulation(c, 600), c.food = 1199; }, "food.t14_stockpile"},
                  {"trait 14 at twice the people", {"Sto", 'm', 0, Traits({14}), kPlainSkills},
                   [](CPlayerClan& c) { SetPopulation(c, 600), c.food = 1200; }, "!food.t14_stockpile"},
                  {"trait 28: treasure 72 before 123", {"Tre", 'm', 0, Traits({28}), kPlainSkills},
                   [](CPlayerClan& c) { c.treasures.AddTreasure(123), c.treasures.AddTreasure(72); }, "food.t28_treasure72"},
              });
    // Food short: the best at Plants speaks above 3; a member who is neither the best at
    // Plants nor at Animals gives the year's line by the blessing's state.
    auto starving = [](int code, int deity, int slot) {
        // Deities count from 1 and the countdown rows from 0, so deity 5 with slot 3 sets row 4.
        // Deity 0 stands for no blessing, and the test on it keeps the index from becoming -1.
        return [=](CPlayerClan& c) {
            c.food = 0;
            YearOmen = static_cast<int16_t>(code);
            if (deity) c.blessingCountdown[deity - 1][slot] = 3;
        };
    };
    // The two rows for deity 6 differ in the slot alone: slot 3 answers the poor litters, slot 2
    // does not, so a running blessing of the right deity is not enough by itself.
    CheckSeat(kCounselFood,
              {
                  {"Plants 3.5", {"Pla", 'm', 0, 0, WithSkill(kPlants, 3.5)}, starving(-1, 0, 0),
                   "!shortage.plants_slaughter|shortage.plants_dire"},
                  {"Plants 4", {"Pla", 'm', 0, 0, WithSkill(kPlants, 4)}, starving(-1, 0, 0), "shortage.plants_slaughter|shortage.plants_dire"},
                  {"little sunshine, deity 5's blessing in force", {"Mag", 'm', 0, 0, WithSkill(kMagic, 3, WithSkill(kPlants, 2))},
                   starving(24, 5, 3), "shortage.sit24_active"},
                  {"poor litters, deity 6's blessing in force", {"Ani", 'm', 0, 0, WithSkill(kAnimals, 3, WithSkill(kPlants, 2))},
                   starving(34, 6, 3), "shortage.sit34_active"},
                  {"poor litters, another of deity 6's blessings", {"Ani", 'm', 0, 0, WithSkill(kAnimals, 3, WithSkill(kPlants, 2))},
                   starving(34, 6, 2), "!shortage.sit34_active"},
              });
}

// Hunter room: a quarter of the 40 hides of wildland, 10.
TEST_F(FoodBoundaryTest, HunterDialog) {
    auto hunters = [](int16_t n) { return [=](CPlayerClan& c) { c.hunters = {n, 0, 0, 0}; }; };
    const Member trait10 = {"Ten", 'm', 0, Traits({10}), kPlainSkills};
    const Member mage35 = {"Mag", 'm', 0, 0, {1, 1, 1.5, 1, 1.5, 3.5, 1}};
    const Member mage4 = {"Mag", 'm', 0, 0, {1, 1, 1.5, 1, 1.5, 4, 1}};
    // Eleven hunters are one more than the room. Magic 4 then brings a line and Magic 3.5 none,
    // and at exactly ten even Magic 4 stays silent. Lea's Leadership 4 and Combat 3 keep the asked
    // member from being the best at either.
    CheckSeat(kCounselHunter, {
                                  {"trait 10, one hunter", trait10, hunters(1), "!hunters.t10_fewer"},
                                  {"trait 10, two hunters", trait10, hunters(2), "hunters.t10_fewer"},
                                  {"Magic 3.5, too many", mage35, hunters(11), ""},
                                  {"Magic 4, too many", mage4, hunters(11), "hunters.other_tasks"},
                                  {"Magic 4, as many as the room", mage4, hunters(10), ""},
                              },
              {"Lea", 'm', 0, 0, WithSkill(kCombat, 3, WithSkill(kLeadership, 4))});
}

}  // namespace
