/*
 * Checks which line of advice each member of the clan ring gives about fortifications, war, raids,
 * cattle raids and weaponthanes. A test first puts the player's clan, its relations to other clans
 * and global script state such as the date and the year's omen in place, then seats members with
 * chosen skills, traits and deities, and only then asks for advice, because the lines are chosen
 * from the state at that moment. Results are compared by line id in seat order, and sometimes by
 * the finished sentence in adviceTexts. The first fixtures seat whole rings by hand, while the
 * boundary fixtures give CheckSeat tables of small setup functions that probe both sides of a
 * threshold.
 */
#include <algorithm>

#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

std::vector<double> Fighter(double combat) { return With(kCombat, combat); }

// Shared ground for the hand-seated tests: year 1331, plenty of horses and helpers that change one
// other clan or the season. Tests that need another date or horse count overwrite these values
// after SetUp.
class WarCounselTest : public CounselTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, since the lines after it change the state it prepares,
        // including the clan behind p.
        CounselTest::SetUp();
        // Early in the game battle magic works without a raid.
        ScriptGameDate = 1331 * 11 + 2;
        // Horse complaints depend on the number of riders, so 100 horses keep them out of these
        // rings; a test that wants them lowers the count itself.
        p->horses = 100;
    }
    // The relation belongs to the player's clan and the active flag to the other clan, so both
    // sides are set here. Calling it again with feud false ends an earlier feud, which the feud
    // test relies on between its rows.
    void Near(int clan, bool feud) {
        CClanRelation& r = p->Relation(clan);
        r.contact = 1;
        r.nearby = true;
        r.feud = feud;
        ClanByIndex(clan)->active = true;
    }
    // A year spans 11 date steps and a season starts every second step, so index 3 in 1331 gives
    // 14641 + 6 = 14647. The indexes used here run from 0 to 4, which keeps the offset at 8 or
    // less and inside the year.
    void Season(int index) { ScriptGameDate = static_cast<int16_t>(1331 * 11 + 2 * index); }
    static std::string Plural(int clan) { return ClanByIndex(clan)->pluralName; }
};

// Calls AdviseFortifications directly instead of going through a whole dialog, so each mask is
// tied to its line without other advice competing for the seat.
TEST_F(WarCounselTest, FortificationLineByWhatStands) {
    Ring({{"Ana", 'f', 0, 0, Fighter(3)}, {"Bor", 'm', 0, 0, Fighter(2)}});
    struct Case {
        uint16_t mask;
        const char* line;  // "" none; "a|b" either
    };
    // Each row adds bits to the one before, and the proposal moves on to what is still lacking.
    // With 64 | 8 | 1 | 16 | 4 = 93 the stone wall is still proposed; 125 adds the 32 bit, and
    // then the speaker only praises the defences.
    const Case cases[] = {
        {0, "fortify.watch_tower"},
        {64, "fortify.stakes"},
        {64 | 8, "fortify.ditch|fortify.stockade|fortify.ramparts"},
        {64 | 8 | 1 | 16, "fortify.ramparts"},
        {64 | 8 | 1 | 16 | 4, "fortify.stone_wall"},
        {125, "fortify.formidable|fortify.no_need"},
    };
    for (const Case& c : cases) {
        p->fortifications = c.mask;
        // Clears the lines of the previous row. Without it ring[0] would still hold a line, and a
        // member who has one gets no second, so the next row's first check would fail.
        p->BuildAdvice(kCounselNone, 0);
        EXPECT_TRUE(p->AdviseFortifications(p->ring[0], 0)) << c.mask;
        ExpectIds({p->adviceLineIds[0]}, {c.line}, "mask");
        EXPECT_FALSE(p->AdviseFortifications(p->ring[1], 1)) << "Combat 2 is not enough";
        EXPECT_FALSE(p->AdviseFortifications(p->ring[0], 0)) << "a member with a line gets no second";
    }
}

// Seat order decides here: the plain member is silent, the first member with Combat 3 takes the
// fortification line, and the next one with the same skill has to fall back on general war advice.
TEST_F(WarCounselTest, FortifyDialogGivesTheFirstFortificationLine) {
    Ring({{"Ana", 'f', 0, 0, kPlain}, {"Bor", 'm', 0, 0, Fighter(3)}, {"Cai", 'm', 0, 0, Fighter(3)}});
    // Everything but the 64 bit, which is 61. The watch tower is still proposed first, however
    // much else stands.
    p->fortifications = 125 & ~64;
    ExpectIds(Advise(kCounselFortify), {"", "fortify.watch_tower", "war.counter_raids|war.nothing_to_add"}, "fortify");
    // On the War screen, every fortification built: only the last block speaks of it.
    p->fortifications = 125;
    // The new ring puts a strong leader in seat 0 to take the line about warriors, which leaves
    // the fortification remark to the second member.
    Ring({{"Bor", 'm', 0, 0, {1, 1, 4, 1, 4, 1, 1}}, {"Ana", 'f', 0, 0, Fighter(3)}});
    ExpectIds(Advise(kCounselWar), {"war.enough_warriors", "fortify.formidable|fortify.no_need"}, "all built");
}

// The leader's line depends on the healthy, sick and wounded weaponthanes, on the size of the
// population and, for the closing words, on the weaponthanes' mood.
TEST_F(WarCounselTest, WarLeaderWeighsWarriorsAgainstThePopulation) {
    struct Case {
        CPopulationGroup thanes;
        int16_t mood;
        const char* line;
        const char* tail;
    };
    // A group lists the healthy first, the sick third and the wounded fourth. So {0, 0, 2, 1}
    // means nobody fit to fight but three who can recover, which gives a different line from
    // having no weaponthanes at all.
    const Case cases[] = {
        {{20, 0, 0, 0}, 30, "war.enough_warriors", "and their morale is high."},
        {{20, 0, 0, 0}, 0, "war.enough_warriors", "though I can't say much for their morale."},
        {{5, 0, 0, 0}, 0, "war.too_few_warriors", " Furthermore, our warriors are not very happy."},
        {{0, 0, 0, 0}, 0, "war.no_weaponthanes", "We must recruit some at once."},
        {{0, 0, 2, 1}, 0, "war.recruit_and_heal", ""},
    };
    Ring({{"Ana", 'f', 0, 0, {1, 1, 4, 1, 4, 1, 1}}});
    for (const Case& c : cases) {
        p->weaponthanes = c.thanes;
        p->weaponthanesMood = c.mood;
        ExpectIds(Advise(kCounselWar), {c.line}, c.line);
        const std::string& text = p->adviceTexts[0];
        // Compares only the end of the sentence, as long as the expected tail. An empty tail
        // matches any sentence, so the last row is settled by its id alone.
        EXPECT_EQ(text.substr(text.size() - std::string(c.tail).size()), c.tail);
    }
    // 20 weaponthanes are too few for a population of 1320.
    p->weaponthanes = {20, 0, 0, 0};
    // One healthy weaponthane covers 60 people, so 20 cover 1200, short of the 1320 living here.
    // The same 20 were enough in the first row, where the clan was smaller.
    p->farmers = {1100, 0, 0, 0};
    ExpectIds(Advise(kCounselWar), {"war.too_few_warriors"}, "large clan");
}

// One ring is asked in four seasons with one or two feuds. The first member words the feud by
// season and count, members with traits 2 and 30 urge a raid whatever the season, and the member
// with Plants 3 comments on the farm work.
TEST_F(WarCounselTest, FeudsBySexSeasonAndCount) {
    Near(2, true);
    struct Case {
        int season;
        int feuds;
        std::vector<std::string> ids;
    };
    // With two feuds, season indexes 0 and 2 have wording of their own and index 3 gets the
    // general line. Index 3 is also where the Plants member falls silent.
    const Case cases[] = {
        {1, 1, {"war.feud_one", "war.t2_raid_hated", "war.t3_raid", "", "", "war.plants_spare"}},
        {0, 2, {"war.feuds_after_planting", "war.t2_raid_hated", "war.t3_raid", "", "", "war.plants_planting"}},
        {2, 2, {"war.feuds_after_harvest", "war.t2_raid_hated", "war.t3_raid", "", "", "war.plants_harvest"}},
        {3, 2, {"war.feuds", "war.t2_raid_hated", "war.t3_raid", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Clan 2 stays in feud throughout, so switching clan 3 on or off makes the count two or
        // one. It has to be set in each pass, or the feud of one row would remain in the next.
        Near(3, c.feuds == 2);
        Season(c.season);
        Ring({{"Ana", 'f', 0, 0, kPlain},
              {"Bor", 'm', 0, Traits({2}), kPlain},
              {"Cai", 'm', 0, Traits({30}), kPlain},
              {"Dag", 'f', Deities({4}), 0, kPlain},
              {"Eir", 'm', 0, Traits({13}), kPlain},
              {"Fro", 'm', 0, 0, With(kPlants, 3)},
              {"Gud", 'm', 0, 0, {1, 1, 2, 1, 3, 1, 1}}});
        // With no weaponthanes at all the member of deity 4 has no wounded to speak of, which is
        // why the fourth id stays empty.
        p->weaponthanes = {0, 0, 0, 0};
        ExpectIds(Advise(kCounselWar), c.ids, "feuds");
        // With a single feud clan 2 is the only clan that can be named, so the full sentences can
        // be compared. With two feuds the rows check ids only.
        if (c.feuds == 1) {
            EXPECT_EQ(p->adviceTexts[0], "Let's not forget that we still have a feud with the " + Plural(2) +
                                             "... This would be a good time to raid them.");
            EXPECT_EQ(p->adviceTexts[1], "Let's raid the hated " + Plural(2) + ".");
        }
    }
}

// A positive raidStreak counts victories in a row and a negative one defeats. Trait 2 boasts of
// victories, trait 8 doubts after defeats, and trait 5 has a line either way.
TEST_F(WarCounselTest, RaidStreakLinesNeedTwoInARow) {
    Ring({{"Ana", 'm', 0, Traits({2}), kPlain},
          {"Bor", 'm', 0, Traits({8}), kPlain},
          {"Cai", 'm', 0, Traits({5}), kPlain},
          {"Dag", 'm', 0, 0, {1, 1, 1.5, 1, 3, 1, 1}}});
    struct Case {
        int16_t streak;
        std::vector<std::string> ids;
    };
    // Streaks of 1 and -1 leave traits 2 and 8 silent, and trait 5 keeps to its usual line about
    // being raided back. At -3 trait 8 speaks up and trait 5 turns to the curse.
    const Case cases[] = {
        {3, {"war.t2_unstoppable", "", "war.t5_raid_back"}},
        {1, {"", "", "war.t5_raid_back"}},
        {-1, {"", "", "war.t5_raid_back"}},
        {-3, {"", "war.t8_wrong", "war.t5_cursed"}},
    };
    for (const Case& c : cases) {
        p->raidStreak = c.streak;
        ExpectIds(Advise(kCounselWar), c.ids, "streak");
    }
    // These sentences come from the last row, whose streak of -3 is printed as the positive number
    // 3.
    EXPECT_EQ(p->adviceTexts[2], "We've lost our last 3 battles. We must be cursed.");
    EXPECT_EQ(p->adviceTexts[1], "We must be doing something wrong - we lost our last 3 battles.");
}

// Clan 41 lies beyond the clans of the fixture, so clans are created until the count reaches 41
// and ClanByIndex(41) has something to return. The loop ends because each new clan raises
// ClanCount(). The line about a raider who cannot be followed needs Combat 2; trait 27 claims to
// have foreseen the raid.
TEST_F(WarCounselTest, UnreachableRaiderAndTheLastRaider) {
    Ring({{"Ana", 'm', 0, 0, Fighter(2)}, {"Bor", 'm', 0, Traits({27}), kPlain}, {"Cai", 'm', 0, 0, {1, 1, 1.5, 1, 4, 1, 1}}});
    while (ClanCount() < 41) new CClan(true);
    // The faction is named by its name; the told-you line by the plural.
    ClanByIndex(41)->name = "Deep Folk";
    ClanByIndex(41)->pluralName = "Deep Folks";
    p->lastRaidSuffered.clan = 41;
    ExpectIds(Advise(kCounselWar), {"war.too_bad", "war.t27_told_you"}, "faction raider");
    EXPECT_EQ(p->adviceTexts[0], "It's too bad that the Deep Folk live underground, where we cannot follow.");
    EXPECT_EQ(p->adviceTexts[1], "I told you the Deep Folks were going to raid us!");
}

// The same 2 points are spent once on War and once on another area. Only the first counts for
// battle, so the second row must report none rather than 2.
TEST_F(WarCounselTest, MagicianCountsTheWarPointsOfSacredTime) {
    struct Case {
        MagicArea area;
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        {MagicArea::War, "war.points", "During Sacred Time, we allocated 2 points of our clan magic to battle."},
        {MagicArea::Destiny, "war.points_none", "During Sacred Time, we allocated none of our clan magic to battle."},
    };
    for (const Case& c : cases) {
        // Wipes the slots so that the points of the first row do not still count as war magic in
        // the second.
        std::fill(std::begin(p->clanFlags), std::end(p->clanFlags), uint8_t{0});
        p->clanFlags[MagicAreaSlot(c.area)] = 2;
        Ring({{"Ana", 'm', 0, 0, kPlain}, {"Bor", 'm', 0, 0, With(kMagic, 3)}});
        const std::vector<std::string> ids = Advise(kCounselWar);
        // Stops the test on a wrong id, before the sentence of seat 1 is read. The size check
        // keeps a shorter result from being indexed past its end.
        ASSERT_EQ(ids.size() > 1 ? ids[1] : "", c.id);
        EXPECT_EQ(p->adviceTexts[1], c.text);
    }
}

// Promises are kept in two script variables, each holding a set of clans, and the advice joins
// them. A single clan is called by its name followed by the word clan, while several are listed by
// their plurals.
TEST_F(WarCounselTest, RaidPromisesNameTheClans) {
    Ring({{"Ana", 'm', 0, 0, With(kLeadership, 3)}});
    ScriptVars[kVarPromisedNoRaid309].MakeSet();
    ScriptVars[kVarPromisedNoRaid309].AddClan(2);
    ExpectIds(Advise(kCounselRaid), {"war.promised_one"}, "one");
    EXPECT_EQ(p->adviceTexts[0], "We promised not to raid the " + ClanByIndex(2)->name + " clan.");
    // The first variable still holds clan 2, so adding clans 3 and 4 to the second makes a list of
    // three.
    ScriptVars[kVarPromisedNoRaid314].MakeSet();
    ScriptVars[kVarPromisedNoRaid314].AddClan(3);
    ScriptVars[kVarPromisedNoRaid314].AddClan(4);
    Advise(kCounselRaid);
    const std::string text = p->adviceTexts[0];
    // rfind with position 0 can match only at the very start, so this is a test for the opening
    // words. The later finds look for each clan anywhere, which leaves the order of the list open.
    EXPECT_EQ(text.rfind("We promised not to raid the ", 0), 0u) << text;
    EXPECT_NE(text.find(", and "), std::string::npos) << text;
    for (int c : {2, 3, 4}) EXPECT_NE(text.find(Plural(c)), std::string::npos) << text;
}

// Adds neighbours whose strength and wealth can be set apart, for advice that picks out the
// weakest clan or the richest herds.
class RaidCounselTest : public WarCounselTest {
protected:
    // Farmers are set to zero so that the weaponthane count is what tells these clans apart in
    // strength. The clan is near and not in feud.
    void Rival(int clan, int16_t thanes, int16_t cows) {
        Near(clan, false);
        ClanByIndex(clan)->weaponthanes = {thanes, 0, 0, 0};
        ClanByIndex(clan)->farmers = {0, 0, 0, 0};
        ClanByIndex(clan)->cows = cows;
    }
};

// Clan 3 is the weakest with 5 weaponthanes and clan 4 the richest with 900 cows, so the advice
// about strength and the advice about herds must name different clans.
TEST_F(RaidCounselTest, CattleRaidNamesTheWeakestAndTheRichestHerds) {
    Rival(2, 30, 100);
    Rival(3, 5, 200);
    Rival(4, 10, 900);
    Ring({{"Ana", 'm', 0, 0, Fighter(4)},
          {"Bor", 'm', 0, 0, {1, 1, 3, 1, 3, 1, 1}},
          {"Cai", 'f', 0, 0, With(kAnimals, 3)},
          {"Dag", 'm', Deities({7}), 0, kPlain},
          {"Eir", 'm', Deities({7}), Traits({9}), kPlain}});
    ExpectIds(Advise(kCounselCattleRaid),
              {"cattle.weakest", "cattle.weakest", "cattle.largest_herds", "cattle.d7_moo", "cattle.t9_fewer_than_10"},
              "cattle raid");
    EXPECT_EQ(p->adviceTexts[0], "If we send too many warriors, they will be spotted and have to fight. The " + Plural(3) +
                                     " are the weakest of the nearby clans.");
    // The second speaker gets the same id but has to name another clan: clan 4, whose 10
    // weaponthanes make it the next weakest after clan 3 with 5.
    EXPECT_NE(p->adviceTexts[1].find(Plural(4)), std::string::npos) << p->adviceTexts[1];
    EXPECT_EQ(p->adviceTexts[2], "The " + Plural(4) + " have the largest herds of cattle.");
}

// Three seats, three questions: whether the clan is strong enough, which neighbour is weakest, and
// whether clan 5 could be asked to help. Clan 5 either owes favors or is an ally, never both in
// one row.
TEST_F(RaidCounselTest, RaidDialogHelpByStrengthAndSeason) {
    Rival(2, 5, 100);
    CClanRelation& friends = p->Relation(5);
    friends.contact = 1;
    friends.favors = 2;
    struct Case {
        int16_t thanes;
        int season;
        bool favor;
        std::vector<std::string> ids;
    };
    // Healthy weaponthanes fall into three bands, here 0, 3 and 8. With none, the hint about help
    // comes even in season index 2; with 3 or 8 that season turns a favor into a warning that help
    // would be refused or declined.
    const Case cases[] = {
        {3, 2, true, {"raid.too_weak|raid.lose_and_die", "raid.weakest", "raid.help_refuse"}},
        {3, 1, true, {"raid.too_weak|raid.lose_and_die", "raid.weakest", "raid.help_few_favor"}},
        {8, 4, true, {"raid.enough_thanes|raid.strong_enough", "raid.weakest", "raid.help_strong_favor"}},
        {8, 2, true, {"raid.enough_thanes|raid.strong_enough", "raid.weakest", "raid.help_decline"}},
        {0, 2, true, {"raid.no_thanes_defend|raid.no_thanes_at_all", "raid.weakest", "raid.help_weak_favor"}},
        {0, 2, false, {"raid.no_thanes_defend|raid.no_thanes_at_all", "raid.weakest", "raid.help_weak_ally"}},
    };
    for (const Case& c : cases) {
        friends.favors = c.favor ? 2 : 0;
        friends.alliance = c.favor ? 0 : 1;
        p->weaponthanes = {c.thanes, 0, 0, 0};
        Season(c.season);
        Ring({{"Ana", 'm', 0, 0, Fighter(4)}, {"Bor", 'm', 0, 0, {1, 1, 1.5, 1, 4, 1, 1}}, {"Cai", 'f', 0, 0, kPlain}});
        ExpectIds(Advise(kCounselRaid), c.ids, "raid help");
    }
    Ring({{"Ana", 'm', 0, 0, Fighter(4)}, {"Bor", 'm', 0, 0, {1, 1, 1.5, 1, 4, 1, 1}}, {"Cai", 'f', 0, 0, kPlain}});
    // The last row left clan 5 as an ally without favors, so the favor is restored here before the
    // full sentence is compared.
    p->weaponthanes = {0, 0, 0, 0};
    friends.favors = 2;
    friends.alliance = 0;
    Advise(kCounselRaid);
    EXPECT_EQ(p->adviceTexts[2], "The " + Plural(5) +
                                     " owe us a favor. We could ask for help in a raid, if we care to admit how weak we've gotten.");
}

// The first seat judges the size of the force, the second whether horses or farmers suffer from
// it, and the third, of deity 4, reports the sick and wounded.
TEST_F(RaidCounselTest, WeaponthaneDialogBySizeOfTheForce) {
    struct Case {
        CPopulationGroup thanes;
        int16_t farmers, horses;
        std::vector<std::string> ids;
    };
    // A weaponthane needs 18 farmers, so 30 of them need 540: with 300 farmers some could be
    // spared, with 1000 the number is right. Five are too few in any case. In the last row 5
    // horses cannot carry 30 riders, so the herder talks of steeds instead of farmers.
    const Case cases[] = {
        {{5, 0, 0, 0}, 300, 100, {"thanes.too_few", "thanes.workers_needed|thanes.keep_farmers", ""}},
        {{30, 0, 2, 1}, 300, 100, {"thanes.could_spare", "thanes.workers_needed|thanes.keep_farmers", "thanes.d4_we_have"}},
        {{30, 0, 2, 1}, 1000, 100, {"thanes.enough", "thanes.workers_needed|thanes.keep_farmers", "thanes.d4_we_have"}},
        {{30, 0, 0, 0}, 1000, 5, {"thanes.enough", "thanes.steeds_in_use", ""}},
    };
    for (const Case& c : cases) {
        p->weaponthanes = c.thanes;
        p->farmers = {c.farmers, 0, 0, 0};
        p->horses = c.horses;
        Ring({{"Ana", 'm', 0, 0, Fighter(4)}, {"Bor", 'f', 0, 0, With(kAnimals, 3)}, {"Cai", 'f', Deities({4}), 0, kPlain}});
        ExpectIds(Advise(kCounselWeaponthane), c.ids, "weaponthanes");
    }
    // The last row had neither sick nor wounded and only 5 horses, so both are reset. The sentence
    // names the wounded, the fourth count, before the sick, the third.
    p->weaponthanes = {30, 0, 2, 1};
    p->horses = 100;
    Advise(kCounselWeaponthane);
    EXPECT_EQ(p->adviceTexts[2], "We have 1 wounded and 2 sick weaponthanes.");
}

}  // namespace

namespace {

using namespace counsel_test;

// Supplies setup functions that can be nested, for example an omen around a date around a farm
// mood. The outer one makes its change first and the inner one afterwards, so on a clash the inner
// value wins.
class WarBoundaryTest : public CounselTest {
protected:
    using Setup = std::function<void(CPlayerClan&)>;
    // Year 1331 (battle magic works without a raid) or 1335, at a season index.
    static Setup Date(int seasonIndex, Setup more = {}, int year = 1335) {
        // Captures by copy, because the function runs long after the helper and its arguments are
        // gone. An empty inner setup must be skipped, since calling an empty std::function throws.
        return [=](CPlayerClan& c) {
            ScriptGameDate = static_cast<int16_t>(year * 11 + 2 * seasonIndex);
            if (more) more(c);
        };
    }
    static Setup Omen(int code, Setup more = {}) {
        return [=](CPlayerClan& c) {
            YearOmen = static_cast<int16_t>(code);
            if (more) more(c);
        };
    }
    static Setup Thanes(CPopulationGroup g, Setup more = {}) {
        return [=](CPlayerClan& c) {
            c.weaponthanes = g;
            if (more) more(c);
        };
    }
};

// The war leader (the leader of seat 0): 8 healthy weaponthanes and 60 people each.
TEST_F(WarBoundaryTest, WarLeaderCountsWarriorsPerSixtyPeople) {
    // The weaponthanes count towards the population, so they and the children are set before
    // SetPopulation brings the total to n. Changing them afterwards would shift the total.
    auto people = [](int16_t healthy, int n) {
        return [=](CPlayerClan& c) {
            c.weaponthanes = {healthy, 0, 0, 0};
            c.children[0] = 0;
            SetPopulation(c, n);
        };
    };
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    // The final 0 picks the leader's seat for comparison. The plain member of each row is only
    // company.
    CheckSeat(kCounselWar,
              {
                  {"8 for 480", plain, people(8, 480), "war.enough_warriors"},
                  {"8 for 481", plain, people(8, 481), "war.too_few_warriors"},
                  {"7 for 60", plain, people(7, 60), "war.too_few_warriors"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kLeadership, 4)}, 0);
}

TEST_F(WarBoundaryTest, RowsOfTheWarScreen) {
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    auto traits = [](std::initializer_list<int> t, std::vector<double> s = kPlainSkills) {
        return Member{"Tra", 'm', 0, Traits(t), s};
    };
    auto skill = [](int k, double v) { return Member{"Ski", 'm', 0, 0, WithSkill(k, v)}; };
    const Member d4 = {"Pea", 'm', Deities({4}), 0, kPlainSkills};
    // Clan 41 may not exist yet, so clans are added up to the requested number; for a number that
    // already exists the loop does nothing.
    auto lastRaider = [](int clan) {
        return [=](CPlayerClan& c) {
            while (ClanCount() < clan) new CClan(true);
            c.lastRaidSuffered.clan = static_cast<int16_t>(clan);
        };
    };
    // Changes a script variable, not the clan, hence the unused parameter. The row after its first
    // use expects the ordinary line again, so the answer must not carry over from row to row.
    auto ancestors = [](CPlayerClan&) { ScriptVarSetInt(kVarWorstEnemiesAnswer, 5); };
    // Replaces the whole mask, leaving deity 19 as the only one with a holy place. Trait 15 speaks
    // only with it, and then goes before trait 4.
    auto holyPlace19 = [](CPlayerClan& c) { c.shrineMask = DeityBit(19); };
    CheckSeat(kCounselWar,
              {
                  // The first block.
                  {"Magic 2.6, 1331", skill(kMagic, 2.6), Date(1, {}, 1331), "war.points_none"},
                  {"Magic 2.5, 1331", skill(kMagic, 2.5), Date(1, {}, 1331), ""},
                  {"Magic 2.1, 1335: battle magic idle", skill(kMagic, 2.1), Date(1), "war.battle_magic_idle"},
                  {"trait 1", traits({1}), nullptr, "war.t1_walking_dead"},
                  {"trait 1, the dead walked", traits({1}), Omen(43), "war.t1_sit43_undead"},
                  {"trait 5, none healthy", traits({5}), Thanes({0, 0, 1, 0}), "war.t5_no_watch"},
                  {"trait 5, one healthy", traits({5}), Thanes({1, 0, 0, 0}), "war.t5_raid_back"},
                  {"Combat 2, a raider that cannot be found", skill(kCombat, 2), lastRaider(41), "war.too_bad"},
                  {"Combat 1.9, a raider that cannot be found", skill(kCombat, 1.9), lastRaider(41), ""},
                  {"Combat 2, raided by clan 31", skill(kCombat, 2), lastRaider(31), "war.nothing_to_add"},
                  {"trait 18, season index 0", traits({18}), Date(0), "war.t18_kenning0"},
                  {"trait 18, season index 3", traits({18}), Date(3), "war.t18_kenning3"},
                  {"trait 18, season index 4", traits({18}), Date(4), ""},
                  {"trait 21, season index 1", traits({21}), Date(1), "war.t21_rise_early"},
                  {"trait 21, season index 2", traits({21}), Date(2), "war.t21_harvest_waits"},
                  {"trait 21, season index 3", traits({21}), Date(3), "war.t21_courage1|war.t21_courage2|war.t21_courage3"},
                  {"deity 19", {"Wom", 'f', Deities({19}), 0, kPlainSkills}, nullptr, "war.women_defend"},
                  // The seasons of raiding.
                  {"Plants 3, season index 0", skill(kPlants, 3), Date(0), "war.plants_planting"},
                  {"Plants 3, season index 1", skill(kPlants, 3), Date(1), "war.plants_spare"},
                  {"Plants 3, season index 2", skill(kPlants, 3), Date(2), "war.plants_harvest"},
                  {"Plants 2, season index 0", skill(kPlants, 2), Date(0), ""},
                  {"Custom 3, season index 0", skill(kCustom, 3), Date(0), "war.custom_planting"},
                  {"Custom 3, season index 1", skill(kCustom, 3), Date(1), "war.custom_fire_season"},
                  {"Custom 3, season index 2", skill(kCustom, 3), Date(2), "war.custom_harvest"},
                  {"Custom 3, season index 3", skill(kCustom, 3), Date(3), "war.custom_3_unlikely"},
                  {"Custom 3, season index 3, the ancestors' foe", skill(kCustom, 3), Date(3, ancestors), "war.custom_3_ancestors"},
                  {"Custom 3, season index 4", skill(kCustom, 3), Date(4), "war.custom_4_risky"},
                  {"Custom 3, season index 4, the ancestors' foe", skill(kCustom, 3), Date(4, ancestors), "war.custom_4_ancestors"},
                  {"Custom 2, season index 1", skill(kCustom, 2), Date(1), ""},
                  // The wounded, too few weaponthanes, the omens, the risks.
                  {"deity 4, 3 of 9 wounded", d4, Thanes({6, 0, 0, 3}), "war.d4_many_wounded"},
                  {"deity 4, 2 of 9 wounded", d4, Thanes({7, 0, 0, 2}), ""},
                  {"deity 4, all wounded", d4, Thanes({0, 0, 0, 3}), "war.d4_all_wounded"},
                  {"deity 4, no weaponthanes", d4, Thanes({0, 0, 0, 0}), ""},
                  {"Combat 2, 6 healthy", skill(kCombat, 2), Thanes({6, 0, 0, 0}), "war.few"},
                  {"Combat 2, 6 healthy, 1 sick", skill(kCombat, 2), Thanes({6, 0, 1, 0}), "war.few_healthy"},
                  {"Combat 2, 7 healthy", skill(kCombat, 2), Thanes({7, 0, 0, 0}), "war.nothing_to_add"},
                  {"Combat 1.9, 6 healthy", skill(kCombat, 1.9), Thanes({6, 0, 0, 0}), ""},
                  {"the northwest, 7 healthy", plain, Omen(46, Thanes({7, 0, 0, 0})), "war.sit46_send_some"},
                  {"the northwest, 6 healthy", plain, Omen(46, Thanes({6, 0, 0, 0})), "war.sit46_keep_most"},
                  {"Leadership 2.5", skill(kLeadership, 2.5), nullptr, "war.counter_raids"},
                  {"Leadership 2", skill(kLeadership, 2), nullptr, ""},
                  {"trait 4", traits({4}), nullptr, "war.t4_raided_anyway"},
                  {"trait 15, no holy place of deity 19", traits({15}), nullptr, ""},
                  {"traits 4 and 15, a holy place of deity 19", traits({4, 15}), holyPlace19, "war.t15_mans_job"},
                  {"trait 4, cattle raids blessed", traits({4}), Omen(50), "war.sit50_cattle"},
                  // The last words.
                  {"a peace clan's trait 30", traits({30}), [](CPlayerClan& c) { c.clanType = kClanPeace; }, "war.peace_clan_raid"},
                  {"a war clan's trait 30", traits({30}), [](CPlayerClan& c) { c.clanType = kClanWar; }, ""},
                  {"a war clan's trait 16", traits({16}), [](CPlayerClan& c) { c.clanType = kClanWar; }, "war.war_clan_restraint"},
                  {"Combat 1.9", skill(kCombat, 1.9), nullptr, ""},
              });
}

// Horses for every rider: the weaponthanes' four counts, the healthy living nobles (the seven
// members) and the nobles group's healthy.
TEST_F(WarBoundaryTest, HerderAsksForHorses) {
    // Riders come to 13 weaponthanes, 7 members and 3 healthy nobles, 23 in all. The 2 in the
    // second count of the nobles are left out; if they counted, 24 horses would not be enough to
    // silence the herder.
    auto horses = [](int16_t n) {
        return [=](CPlayerClan& c) {
            c.horses = n;
            c.weaponthanes = {10, 1, 1, 1};  // 13
            c.nobles = {3, 2, 0, 0};  // 3 healthy, and 7 members
        };
    };
    const Member herder = {"Her", 'm', 0, 0, WithSkill(kAnimals, 3)};
    // Having exactly as many horses as riders still brings the request, so the count must exceed
    // the riders. The last two rows show that the same omen matters in season index 3 but not in
    // 4.
    CheckSeat(kCounselWar,
              {
                  {"23 horses for 23 riders", herder, horses(23), "war.more_horses"},
                  {"24 horses for 23 riders", herder, horses(24), ""},
                  {"beasts about in season index 3", herder, Omen(9, Date(3)), "war.sit9_predators"},
                  {"beasts about in season index 4", herder, Omen(9, Date(4)), ""},
              });
}

}  // namespace

namespace {

using namespace counsel_test;

// Fixture for the raid and weaponthane dialogs, where the leader and a filler take the usual first
// lines so that the member under test shows what is left to say.
class RaidBoundaryTest : public CounselTest {
protected:
    using Setup = std::function<void(CPlayerClan&)>;
    // Clan 2 near; the filler of seat 2 is second at rating 18 (the leader, first at Combat,
    // names the weakest), so the asked member is left for the rows.
    static Setup Raid(Setup more = {}) {
        return [=](CPlayerClan& c) {
            CClanRelation& r = c.Relation(2);
            r.contact = 1;
            r.nearby = true;
            // The skill constants count from one and the skills array from zero, hence the
            // subtraction.
            c.persons[2].skills[kCombat - 1] = 3;
            if (more) more(c);
        };
    }
    // Built on Raid, so clan 2 is already near when the omen and date are set. Unlike the helper
    // of the same name in the war fixture, it also fixes the season, index 1 unless told
    // otherwise.
    static Setup Omen(int code, int seasonIndex = 1, Setup more = {}) {
        return Raid([=](CPlayerClan& c) {
            YearOmen = static_cast<int16_t>(code);
            ScriptGameDate = static_cast<int16_t>(1335 * 11 + 2 * seasonIndex);
            if (more) more(c);
        });
    }
    static Member Skilled(int k, double v, uint32_t deities = 0, uint32_t traits = 0) {
        return {"Ask", 'm', deities, traits, WithSkill(k, v)};
    }
    // The inner call raises Leadership and the outer one Combat on top of it, so this member leads
    // the ring and is also its best fighter.
    const Member leader = {"Lea", 'm', 0, 0, WithSkill(kCombat, 4, WithSkill(kLeadership, 4))};
};

// An id after an exclamation mark must not appear, and with a bar neither of the two may. Such
// rows are used where the member may well say something else, so only the absence of one line is
// certain.
TEST_F(RaidBoundaryTest, CattleRaidDialog) {
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    CheckSeat(kCounselCattleRaid,
              {
                  {"Animals 3", Skilled(kAnimals, 3), Raid(), "cattle.largest_herds"},
                  {"a severe winter in season index 3, Combat 2.5", Skilled(kCombat, 2.5), Omen(9, 3), "cattle.sit9_winter"},
                  {"a severe winter in season index 2", Skilled(kCombat, 2.5), Omen(9, 2), "!cattle.sit9_winter"},
                  {"a severe winter, Combat 2", Skilled(kCombat, 2), Omen(9, 3), "!cattle.sit9_winter"},
                  {"poor calving, Animals 2.5", Skilled(kAnimals, 2.5), Omen(30), "cattle.sit30_calving"},
                  {"poor calving, Animals 2", Skilled(kAnimals, 2), Omen(30), "!cattle.sit30_calving"},
                  {"fewer than a dozen", plain, Omen(49), "cattle.sit49_fewer"},
                  {"growing herds, Bargaining 3.5", Skilled(kBargaining, 3.5), Omen(50), "cattle.sit50_d9_frowns"},
                  {"growing herds, Bargaining 3, Combat 2.5", {"Ask", 'm', 0, 0, WithSkill(kCombat, 2.5, WithSkill(kBargaining, 3))},
                   Omen(50), "cattle.sit50_d15_blesses"},
                  {"growing herds, Combat 2", Skilled(kCombat, 2), Omen(50), "!cattle.sit50_d15_blesses|cattle.sit50_d9_frowns"},
                  {"peace, deity 7", Skilled(kCombat, 1, Deities({7})), Omen(45), "cattle.sit45_d7_sneak"},
                  {"peace", plain, Omen(45), "cattle.sit45_wrath"},
                  {"deity 7", Skilled(kCombat, 1, Deities({7})), Raid(), "cattle.d7_moo"},
                  {"deity 7, trait 8", Skilled(kCombat, 1, Deities({7}), Traits({8})), Raid(), "cattle.t8_mown_down"},
                  {"trait 9", Skilled(kCombat, 1, 0, Traits({9})), Raid(), "cattle.t9_fewer_than_10"},
                  {"trait 18 before trait 30", Skilled(kCombat, 1, 0, Traits({18, 30})), Raid(), "cattle.t18_daughters"},
              },
              leader);
}

// From Combat 3 on a member judges the force: 5 weaponthanes are enough, 1 to 4 are too weak. With
// none left, Combat 2 is enough to speak. The omen rows need Magic above 2, and one of them also
// needs season index 3.
TEST_F(RaidBoundaryTest, RaidDialog) {
    // Wraps Raid so that clan 2 stays near, then sets the healthy weaponthanes and clears the
    // other three counts.
    auto thanes = [](int16_t w, Setup more = {}) {
        return Raid([=](CPlayerClan& c) {
            c.weaponthanes = {w, 0, 0, 0};
            if (more) more(c);
        });
    };
    CheckSeat(kCounselRaid,
              {
                  {"none, Combat 2", Skilled(kCombat, 2), thanes(0), "raid.no_thanes_defend|raid.no_thanes_at_all"},
                  {"none, Combat 1.9", Skilled(kCombat, 1.9), thanes(0), "!raid.no_thanes_defend|raid.no_thanes_at_all"},
                  {"5, Combat 3", Skilled(kCombat, 3), thanes(5), "raid.enough_thanes|raid.strong_enough"},
                  {"5, Combat 2.9", Skilled(kCombat, 2.9), thanes(5), "!raid.enough_thanes|raid.strong_enough"},
                  {"4, Combat 3", Skilled(kCombat, 3), thanes(4), "raid.too_weak|raid.lose_and_die"},
                  {"1, Combat 3", Skilled(kCombat, 3), thanes(1), "raid.too_weak|raid.lose_and_die"},
                  {"a sneak attack in season index 3, Magic 2.5", Skilled(kMagic, 2.5), Omen(10, 3), "raid.sit10_sneak"},
                  {"a sneak attack in season index 2", Skilled(kMagic, 2.5), Omen(10, 2), "!raid.sit10_sneak"},
                  {"good luck, Magic 2.5", Skilled(kMagic, 2.5), Omen(17), "raid.sit17_good_luck"},
                  {"good luck, Magic 2", Skilled(kMagic, 2), Omen(17), "!raid.sit17_good_luck"},
                  {"bad luck, Magic 2.5", Skilled(kMagic, 2.5), Omen(18), "raid.sit18_bad_luck"},
                  {"peace", Skilled(kMagic, 1), Omen(45), "raid.sit45_why"},
              },
              leader);
}

// Who helps, by the healthy weaponthanes and the season: clan 5 owes favors or is an ally; a
// clan in feud or a faction gives no help.
TEST_F(RaidBoundaryTest, HelpFromOtherClans) {
    struct Case {
        int16_t thanes;
        int seasonIndex;
        int favors, ally, feud, kind;
        const char* help;
    } cases[] = {
        {0, 2, 2, 0, 0, 0, "raid.help_weak_favor"},   {0, 2, 0, 1, 0, 0, "raid.help_weak_ally"},
        {0, 2, 0, 0, 0, 0, ""},                       {0, 2, 2, 0, 1, 0, ""},
        {0, 2, 2, 0, 0, 2, ""},                       {5, 1, 2, 0, 0, 0, "raid.help_strong_favor"},
        {5, 4, 0, 1, 0, 0, "raid.help_strong_ally"},  {5, 2, 2, 0, 0, 0, "raid.help_decline"},
        {5, 2, 0, 1, 0, 0, ""},                       {4, 1, 2, 0, 0, 0, "raid.help_few_favor"},
        {4, 4, 0, 1, 0, 0, "raid.help_few_ally"},     {4, 3, 2, 0, 0, 0, "raid.help_refuse"},
        {1, 0, 0, 1, 0, 0, ""},                       {1, 0, 2, 0, 0, 0, "raid.help_refuse"},
    };
    for (const Case& k : cases) {
        // Gives every row a fresh clan and date. The first TearDown pairs with the SetUp the test
        // framework has already run, and the last SetUp is left for the framework's own TearDown.
        TearDown();
        SetUp();
        // Taken anew in each pass, after SetUp, because the reference points into the clan that
        // was just set up.
        CClanRelation& r = p->Relation(5);
        r.contact = 1;
        r.favors = static_cast<int16_t>(k.favors), r.alliance = static_cast<int16_t>(k.ally), r.feud = static_cast<int16_t>(k.feud);
        ClanByIndex(5)->kind = static_cast<int16_t>(k.kind);
        p->weaponthanes = {k.thanes, 0, 0, 0};
        ScriptGameDate = static_cast<int16_t>(1335 * 11 + 2 * k.seasonIndex);
        Ring({leader, {"Bor", 'm', 0, 0, kPlainSkills}, {"Cai", 'm', 0, 0, kPlainSkills}});
        std::string help;
        // Help may come from any seat, so the whole result is searched by prefix. If nobody
        // mentions help the string stays empty, which is what the rows without help expect.
        for (const std::string& id : Advise(kCounselRaid))
            if (id.rfind("raid.help_", 0) == 0) help = id;
        EXPECT_EQ(help, k.help) << k.thanes << " weaponthanes, season index " << k.seasonIndex << ", favors " << k.favors
                                << ", ally " << k.ally << ", feud " << k.feud << ", kind " << k.kind;
    }
}

// Two tables: the first compares the leader's verdict on the size of the force, the second the
// lines that remain for an ordinary member once the leader has spoken.
TEST_F(RaidBoundaryTest, WeaponthaneDialog) {
    // Healthy weaponthanes, healthy farmers and children; the other adults are the 7 members.
    auto force = [](int16_t healthy, int16_t farmers, int16_t children, Setup more = {}) {
        return [=](CPlayerClan& c) {
            c.weaponthanes = {healthy, 0, 0, 0};
            c.farmers = {farmers, 0, 0, 0};
            // All child counts are cleared before the first is set, so the total is known: 8
            // weaponthanes, 144 farmers, 321 children and 7 members make exactly 480.
            for (int16_t& n : c.children) n = 0;
            c.children[0] = children;
            if (more) more(c);
        };
    };
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    // The war leader's line: 8 for 144 farmers is enough, 143 farmers are few, 481 people need more.
    CheckSeat(kCounselWeaponthane,
              {
                  {"8 and 144 farmers", plain, force(8, 144, 0), "thanes.enough"},
                  {"8 and 143 farmers", plain, force(8, 143, 0), "thanes.could_spare"},
                  {"7 and 144 farmers", plain, force(7, 144, 0), "thanes.too_few"},
                  {"8 and 480 people", plain, force(8, 144, 321), "thanes.enough"},
                  {"8 and 481 people", plain, force(8, 144, 322), "thanes.too_few"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kLeadership, 4)}, 0);
    // 10 healthy: riders 10 + 7 / 2 = 13.
    auto horses = [](int16_t n) { return [=](CPlayerClan& c) { c.horses = n; }; };
    // Ten weaponthanes give two farmer limits. Below 150, or 15 each, the Plants member calls them
    // parasites; below 180, or 18 each, there are too many warriors for the farms, and the herder
    // no longer complains about horses. Seven are too few however many farmers there are. Deity 4
    // needs both sick and wounded to speak, not just one sick.
    CheckSeat(kCounselWeaponthane,
              {
                  {"Plants 3, 149 farmers for 10", Skilled(kPlants, 3), force(10, 149, 0), "thanes.parasites"},
                  {"Plants 3, 150 farmers for 10", Skilled(kPlants, 3), force(10, 150, 0), "!thanes.parasites"},
                  {"Plants 3, farmers less happy", Skilled(kPlants, 3), force(10, 200, 0, [](CPlayerClan& c) { c.farmersMood = 29; }),
                   "thanes.treated_better"},
                  {"Animals 3, 13 horses for 13 riders", Skilled(kAnimals, 3), force(10, 200, 0, horses(13)), "thanes.steeds_in_use"},
                  {"Animals 3, 14 horses", Skilled(kAnimals, 3), force(10, 200, 0, horses(14)), "!thanes.steeds_in_use"},
                  {"Animals 3, short of horses, farmers few", Skilled(kAnimals, 3), force(10, 179, 0, horses(13)),
                   "!thanes.steeds_in_use"},
                  {"trait 16, enough", Skilled(kCombat, 1, 0, Traits({16})), force(10, 200, 0), "thanes.t16_tempted"},
                  {"trait 16, few", Skilled(kCombat, 1, 0, Traits({16})), force(7, 200, 0), ""},
                  {"trait 2, short of horses", Skilled(kCombat, 1, 0, Traits({2})), force(10, 200, 0, horses(13)),
                   "thanes.t2_nobles_first"},
                  {"traits 2 and 30, short of horses", Skilled(kCombat, 1, 0, Traits({2, 30})), force(10, 200, 0, horses(13)),
                   "thanes.t30_more"},
                  {"deity 4, 1 sick and 1 wounded", Skilled(kCombat, 1, Deities({4})),
                   force(10, 200, 0, [](CPlayerClan& c) { c.weaponthanes.sick = 1, c.weaponthanes.wounded = 1; }), "thanes.d4_we_have"},
                  {"deity 4, 1 sick", Skilled(kCombat, 1, Deities({4})),
                   force(10, 200, 0, [](CPlayerClan& c) { c.weaponthanes.sick = 1; }), ""},
                  {"Combat 2, few", Skilled(kCombat, 2), force(7, 200, 0), "thanes.stand_more"},
                  {"Combat 2, farmers few", Skilled(kCombat, 2), force(10, 179, 0), "thanes.fewer_warriors"},
                  {"Combat 2, enough", Skilled(kCombat, 2), force(10, 180, 0), "thanes.right_number"},
                  {"Combat 1.9", Skilled(kCombat, 1.9), force(10, 180, 0), ""},
              },
              {"Lea", 'm', 0, 0, WithSkill(kCombat, 4, WithSkill(kLeadership, 4))});
}

}  // namespace
