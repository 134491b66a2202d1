/*
 * Checks what a turn does to the player's clan: a test sets the date and the clan's fields by
 * hand, calls SeasonUpdate or SeasonalAction, and reads back the queued scenes, timers and script
 * variables. A date is the year times 11 plus a unit from 0 to 10, so 1331 * 11 + 4 is the fifth
 * unit of 1331. The pending queue, YearOmen, the calendar and the script variables are global, so
 * tests that loop over rows reset what one row could leave to the next. Die rolls are queued just
 * before the call and are used in order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// A four-clan world in which the player has every ring seat filled and food in store, so that a
// test has to break just the one thing it is about. The queue and the omen are reset by hand
// because they are globals and not fields of a clan.
class PlayerSeasonTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        YearOmen = kOmenNone;
        MakeWorld(4);
        player = ThePlayerClan();
        player->food = 5000;
        // A seat stores a person's number, not a pointer, and numbers count from 1: PersonCount()
        // is read after push_back, so it names the person just added. An empty seat is -1, as the
        // tests below write it.
        for (int s = 0; s < kRingSeats; ++s) {
            player->persons.push_back(MakePerson(1, s % 2 ? "Asa" : "Bera", s % 2 ? 'm' : 'f', DeityBit(kDeityKingGod),
                                                 {2, 2, 2, 2, 2, 2, 2}));
            player->ring[s] = static_cast<int16_t>(player->PersonCount());
        }
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // Every reminder timer set to the date, so that no reminder is due.
    void Quiet(int date) {
        ScriptGameDate = date;
        const int16_t d = static_cast<int16_t>(date);
        // Two kinds of timer are put to rest here. The "last" fields hold the date of the latest
        // event, so today's date means that zero units have passed. The "Since" fields hold the
        // date a gap or shortage began, and 0 means that none is running.
        player->lastReminder56 = player->lastReminder57 = player->lastMythwalkDate = player->lastEventDraw = d;
        player->ringGapSince = player->chiefSeatGapSince = 0;
        player->foodShortSince = player->huntersShortSince = player->noWeaponthanesSince = 0;
        // The stocks have to be in order too, or the next SeasonalAction would start such a timer
        // itself: there are weaponthanes, there is food, and with no hunters 4 x 0 cannot exceed
        // the wild land. Quiet overwrites these fields, so a test makes its own changes after
        // calling it.
        player->weaponthanes = {5, 0, 0, 0};
        player->hunters = {};
        player->food = 5000;
    }
    CPlayerClan* player = nullptr;
};

// The first row has 199 people, counting the ring, and cows to spare; the second has farmers to
// spare but 59 cows. Both lead to scene 578, and the flag variable, 671 or 670, tells the two
// reasons apart.
TEST_F(PlayerSeasonTest, TooSmallAClanEndsTheGame) {
    struct Row {
        int16_t farmers, cows;
        int16_t flag;
    } rows[] = {{199 - kRingSeats, 800, 671}, {600, 59, 670}};  // the ring's persons count
    for (const Row& r : rows) {
        for (int16_t& c : player->children) c = 0;
        // Everybody outside the ring except the farmers is removed, because anyone left over would
        // lift the first row above its 199 people.
        player->crafters = player->weaponthanes = player->hunters = player->nobles = player->thralls = {};
        player->farmers.healthy = r.farmers, player->cows = r.cows;
        const int16_t food = player->food;
        player->SeasonUpdate(1);
        EXPECT_TRUE(IsScenePending(578)) << r.flag;
        EXPECT_TRUE(ScriptVars[r.flag].IsTrue());
        EXPECT_EQ(player->food, food) << "nothing else happens";
        ClearPendingQueue();
    }
}

// One call of SeasonUpdate clears the flag; it does not wait for eleven units to pass. Rules for
// the first year therefore have to read it before the update drops it, as variable 257 does in the
// Sacred Time test below.
TEST_F(PlayerSeasonTest, FirstYearEndsWithTheFirstUpdate) {
    ASSERT_TRUE(player->firstYear);
    player->SeasonUpdate(1);
    EXPECT_FALSE(player->firstYear);
}

TEST_F(PlayerSeasonTest, RingHarmonyCountsWhatIsInOrder) {
    // With empty stores, scene 68 seen both times and crafts 2 to 6 closed (-1), the harmony is 1.
    // The five changes further down, to goods, food, craft 3 and the two scene flags, bring it to
    // 6; one open craft among the five is enough.
    player->goods = 0, player->food = 0;
    player->scene68Seen = player->scene68SeenLast = true;
    for (int i = 2; i < 7; ++i) player->crafts[i] = -1;
    EXPECT_EQ(player->RingHarmony(), 1);
    player->goods = 32000, player->food = 32000, player->crafts[3] = 1;
    player->scene68Seen = player->scene68SeenLast = false;
    EXPECT_EQ(player->RingHarmony(), 6);
}

TEST_F(PlayerSeasonTest, EmptySeatReminderAfterFiveUnits) {
    struct Row {
        bool refillBetween;
        bool reminded;
    } rows[] = {{false, true}, {true, false}};
    for (const Row& r : rows) {
        ScriptGameDate = 1331 * 11;
        player->ringGapSince = 0;
        // The seat's own number is kept, because the loop writes -1 into it and both the refill
        // and the next row need the same person back.
        const int16_t seated = player->ring[3];
        bool reminded = false;
        for (int turn = 0; turn <= 6; ++turn) {
            // In the first row the gap starts at turn 0 and is six units old at turn 6, long
            // enough for scene 152. In the second the refill at turn 3 ends the gap, a new one
            // starts at turn 4, and at turn 6 it is two units old.
            player->ring[3] = r.refillBetween && turn == 3 ? seated : -1;
            player->SeasonalAction();
            reminded = reminded || IsScenePending(152);
            ++ScriptGameDate;
        }
        EXPECT_EQ(reminded, r.reminded) << r.refillBetween;
        player->ring[3] = seated;
        ClearPendingQueue();
    }
}

TEST_F(PlayerSeasonTest, HarvestReportFollowsTheForecast) {
    struct Row {
        int16_t forecast;
        int32_t scene;
    } rows[] = {{1, 52}, {7, 54}, {4, 0}};
    for (const Row& r : rows) {
        ScriptGameDate = 1331 * 11 + 4;  // the first unit of season 3
        GameCalendar.forecast = r.forecast;
        player->SeasonUpdate(1);
        // All three report scenes are checked for every forecast, so a wrong extra report fails as
        // well. The row for forecast 4 has scene 0, which matches none of them: an average
        // forecast brings no report.
        for (int32_t s : {52, 53, 54}) EXPECT_EQ(IsScenePending(s), s == r.scene) << r.forecast << " " << s;
        ClearPendingQueue();
    }
}

// Each reminder waits more units than its limit since its own date; a food warning holds back
// the seat, rite and Mythwalk reminders of the same turn.
TEST_F(PlayerSeasonTest, RemindersByTheirTimers) {
    // The rows come mostly in pairs, one unit apart on either side of a limit. After 1340 the
    // limits for 56, 57 and 61 rise by 22 units, which is two years: 25 to 47, 24 to 46 and 60 to
    // 82. An open ten-year goal keeps the Mythwalk at its earlier limit even in 1341, so 61 units
    // are enough there.
    struct Row {
        const char* what;
        int year, ago;
        std::function<void(CPlayerClan&, int16_t)> set;
        int32_t scene;
        bool queued;
    } rows[] = {
        {"chief's seat, 4 units", 1330, 4, [](CPlayerClan& p, int16_t d) { p.chiefSeatGapSince = d, p.ring[0] = -1; }, 150, true},
        {"chief's seat, 3 units", 1330, 3, [](CPlayerClan& p, int16_t d) { p.chiefSeatGapSince = d, p.ring[0] = -1; }, 150, false},
        {"rites, 26 units", 1330, 26, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d; }, 56, true},
        {"rites, 25 units", 1330, 25, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d; }, 56, false},
        {"rites after 1340, 48 units", 1341, 48, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d; }, 56, true},
        {"rites after 1340, 47 units", 1341, 47, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d; }, 56, false},
        {"rites with 664 pending", 1330, 26, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d, QueueScene(664, 5); }, 56, false},
        {"rites with 663 pending", 1330, 26, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d, QueueScene(663, 5); }, 56, false},
        {"57, 25 units", 1330, 25, [](CPlayerClan& p, int16_t d) { p.lastReminder57 = d; }, 57, true},
        {"57, 24 units", 1330, 24, [](CPlayerClan& p, int16_t d) { p.lastReminder57 = d; }, 57, false},
        {"57 after 1340, 47 units", 1341, 47, [](CPlayerClan& p, int16_t d) { p.lastReminder57 = d; }, 57, true},
        {"57 after 1340, 46 units", 1341, 46, [](CPlayerClan& p, int16_t d) { p.lastReminder57 = d; }, 57, false},
        {"Mythwalk, 61 units", 1330, 61, [](CPlayerClan& p, int16_t d) { p.lastMythwalkDate = d; }, 61, true},
        {"Mythwalk, 60 units", 1330, 60, [](CPlayerClan& p, int16_t d) { p.lastMythwalkDate = d; }, 61, false},
        {"Mythwalk after 1340, 83 units", 1341, 83, [](CPlayerClan& p, int16_t d) { p.lastMythwalkDate = d; }, 61, true},
        {"Mythwalk after 1340, 82 units", 1341, 82, [](CPlayerClan& p, int16_t d) { p.lastMythwalkDate = d; }, 61, false},
        {"Mythwalk after 1340 with 366, 61 units", 1341, 61,
         [](CPlayerClan& p, int16_t d) { p.lastMythwalkDate = d, ScriptVarSetInt(kVarTenYearGoalOpen, 1); }, 61, true},
        {"food warning holds the Mythwalk", 1330, 61, [](CPlayerClan& p, int16_t d) { p.lastMythwalkDate = d, p.food = 0; }, 61, false},
        {"food warning holds the rites", 1330, 26, [](CPlayerClan& p, int16_t d) { p.lastReminder56 = d, p.food = 0; }, 56, false},
        {"food warning holds the chief's seat", 1330, 4,
         [](CPlayerClan& p, int16_t d) { p.chiefSeatGapSince = d, p.ring[0] = -1, p.food = 0; }, 150, false},
    };
    const int16_t chief = player->ring[0];
    for (const Row& r : rows) {
        const int date = r.year * 11 + 1;
        // Quiet comes before the row's own change, so the timer under test is the one that is
        // overdue. The goal variable is not covered by Quiet and has to be put back separately,
        // because one row sets it.
        Quiet(date);
        ScriptVarSetInt(kVarTenYearGoalOpen, 0);
        r.set(*player, static_cast<int16_t>(date - r.ago));
        player->SeasonalAction();
        EXPECT_EQ(IsScenePending(r.scene), r.queued) << r.what;
        player->ring[0] = chief;
        ClearPendingQueue();
    }
}

// The food warning: a tenth of the head count rounded (doubled outside the second unit of the
// year), and not when the next unit is in the third season or scene 68 is pending.
TEST_F(PlayerSeasonTest, TheFoodWarning) {
    // Quiet changes the numbers of weaponthanes and hunters, so the heads are counted after it.
    // The loop calls it again for each row and thereby gets the same population, and the same x,
    // every time.
    Quiet(0);
    const int heads = player->TotalPopulation() + player->ChildCount();
    const int x = static_cast<int>(heads / 11.0 + 0.5);
    // The limit rests on x, the heads divided by 11 and rounded. With 600 heads, 600 / 11 + 0.5 is
    // 55.04, so x is 55: in unit 1 a store of 109 warns and 110 does not, while in unit 2 the step
    // lies between 54 and 55. In unit 3 even an empty store is passed over, since unit 4 opens the
    // third season.
    struct Row {
        int unit, food;
        bool pending68, warned;
    } rows[] = {{1, 2 * x - 1, false, true}, {1, 2 * x, false, false}, {2, x - 1, false, true},
                {2, x, false, false},        {3, 0, false, false},      {1, 0, true, false}};
    for (const Row& r : rows) {
        Quiet(1330 * 11 + r.unit);
        player->food = static_cast<int16_t>(r.food);
        if (r.pending68) QueueScene(68, 5);
        player->SeasonalAction();
        // Either scene counts as the warning; the test leaves open which of the two is chosen.
        EXPECT_EQ(IsScenePending(55) || IsScenePending(1665), r.warned) << r.unit << " " << r.food;
        ClearPendingQueue();
    }
}

// Every eleven units a die of 7 raises one of four threat counters, or none.
TEST_F(PlayerSeasonTest, TheEventDraw) {
    const int16_t counters[] = {80, 83, 107, 109};
    for (int roll = 1; roll <= 5; ++roll) {
        Quiet(1330 * 11 + 1);
        // Exactly eleven units since the last draw make a new one due. The counters go back to 0
        // for each roll, so a raised one reads 1.
        player->lastEventDraw = static_cast<int16_t>(ScriptGameDate - 11);
        for (int16_t v : counters) ScriptVarSetInt(v, 0);
        dice.queue.clear();
        dice.Die(roll);
        player->SeasonalAction();
        // Rolls 1 to 4 raise the counter in the same place of the list, so roll 3 raises variable
        // 107. Roll 5 matches no place and all four must stay 0, yet the draw's date still moves
        // on.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ScriptVarGetInt(counters[i]), i + 1 == roll) << roll;
        EXPECT_EQ(player->lastEventDraw, ScriptGameDate);
    }
    Quiet(1330 * 11 + 1);
    player->lastEventDraw = static_cast<int16_t>(ScriptGameDate - 10);
    player->SeasonalAction();
    EXPECT_EQ(player->lastEventDraw, ScriptGameDate - 10) << "ten units are not enough";
}

// The food and hunter timers run on once their shortage has ended, so the next shortage is
// reported at once; the weaponthanes' timer starts again when weaponthanes are back.
TEST_F(PlayerSeasonTest, ShortageTimersRunOnPastTheShortage) {
    const int start = 1330 * 11 + 1;
    Quiet(start);
    // Three hunters count as 4 x 3 = 12, which is more than 10 wild land, so the hunters' timer
    // starts. The empty weaponthanes start the other timer on the same date.
    player->wildLand = 10, player->hunters = {3, 0, 0, 0};  // 12 hunters' worth of wild land
    player->weaponthanes = {};
    player->SeasonalAction();
    EXPECT_EQ(player->huntersShortSince, start);
    EXPECT_EQ(player->noWeaponthanesSince, start);
    ScriptGameDate = start + 5;
    player->wildLand = 12, player->weaponthanes = {5, 0, 0, 0};
    player->SeasonalAction();
    EXPECT_EQ(player->huntersShortSince, start) << "4 x 3 does not exceed 12, and the timer runs on";
    EXPECT_EQ(player->noWeaponthanesSince, 0);
    // The hunters are short again, since 12 exceeds 11, and their timer still dates from the
    // start: nine units do not report it, but ten do. The weaponthanes' timer was reset in between
    // and so begins afresh on this date.
    ScriptGameDate = start + 9;
    player->wildLand = 11, player->weaponthanes = {};
    player->SeasonalAction();
    EXPECT_FALSE(IsScenePending(62)) << "nine units";
    ScriptGameDate = start + 10;
    player->SeasonalAction();
    EXPECT_TRUE(IsScenePending(62));
    EXPECT_EQ(player->huntersShortSince, 0);
    EXPECT_EQ(player->noWeaponthanesSince, start + 9);
    EXPECT_FALSE(IsScenePending(151)) << "one unit without weaponthanes";
    ScriptGameDate = start + 12;
    player->SeasonalAction();
    EXPECT_TRUE(IsScenePending(151)) << "three units";
    ClearPendingQueue();

    // The fields' timer likewise: crops short, then not, then short again.
    Quiet(start);
    player->fields = 400;
    player->SeasonalAction();
    // This makes sure that 400 fields really ask for more work than the clan has hands. If the
    // balance of the two changed, the timer checks below would no longer be about a shortage.
    ASSERT_GT(player->CropWorkNeed(false), player->CropWorkers());
    EXPECT_EQ(player->foodShortSince, start);
    ScriptGameDate = start + 3;
    player->fields = 0;
    player->SeasonalAction();
    EXPECT_EQ(player->foodShortSince, start) << "runs on";
    // Six units have passed since the first shortage although the fields were in order in between,
    // so the warning comes at once. Reporting it sets the timer back to 0.
    ScriptGameDate = start + 6;
    player->fields = 400;
    player->SeasonalAction();
    EXPECT_TRUE(IsScenePending(58) || IsScenePending(59));
    EXPECT_EQ(player->foodShortSince, 0);
}

// The player's own rules around the common season update, each on its own season.
TEST_F(PlayerSeasonTest, SeasonRulesAroundTheCommonUpdate) {
    const int year = 1331 * 11;
    player->cows = 800;
    player->relations.clear();  // no yearly relation draws before treasure 114's die
    player->tribe = 0;
    // Forecast 4 brings no harvest report of its own, so scene 52 in the third season below can
    // come from the omen alone.
    GameCalendar.forecast = 4;

    // Sacred Time: the clan type's years, the year's battles and variables 342 and 257.
    for (bool first : {false, true}) {
        ScriptGameDate = year + 10;
        // SeasonUpdate clears firstYear, so the flag is set anew for each pass. That variable 257
        // survives when it is true shows that the Sacred Time rule reads the flag before it is
        // cleared.
        player->firstYear = first;
        player->yearsAsClanType = 3, player->battlesThisYear = 40;
        ScriptVarSetInt(kVarRecentMythwalkSeason, 5), ScriptVarSetInt(kVarTutorial, 1);
        player->SeasonUpdate(1);
        EXPECT_EQ(player->yearsAsClanType, 4);
        EXPECT_EQ(player->battlesThisYear, 0);
        EXPECT_EQ(ScriptVarGetInt(kVarRecentMythwalkSeason), 0);
        EXPECT_EQ(ScriptVars[kVarTutorial].IsTrue(), first) << "variable 257 stays in the first year";
        ClearPendingQueue();
    }

    // The second season's first unit: treasure 114's die over fields / 29.
    player->treasures.AddTreasure(114);
    // 174 / 29 is 6. A roll of 5 brings scene 374 and a roll of 6 brings scene 375, so the two
    // rolls lie on either side of the step.
    player->fields = 174;  // a die of 6
    for (int roll : {5, 6}) {
        ScriptGameDate = year + 2;
        dice.queue.clear();
        dice.Die(roll);
        player->SeasonUpdate(1);
        EXPECT_EQ(IsScenePending(374), roll < 6) << roll;
        EXPECT_EQ(IsScenePending(375), roll >= 6) << roll;
        ClearPendingQueue();
    }
    player->treasures.RemoveTreasure(114);

    // The third season's first unit: omen 26 is lifted while variable 361 is below 0, before
    // the harvest report reads it.
    for (int v361 : {-1, 0}) {
        ScriptGameDate = year + 4;
        YearOmen = kOmenNoRain;
        ScriptVarSetInt(kVarYearOmen, v361);
        player->SeasonUpdate(1);
        EXPECT_EQ(IsScenePending(52), v361 == 0) << v361;
        EXPECT_EQ(YearOmen == kOmenNoRain, v361 == 0) << v361;
        ClearPendingQueue();
    }
    ScriptVarSetInt(kVarYearOmen, 0);

    // The fourth season's first unit: omen 9 brings scene 48 at once; not in its second unit.
    for (int unit : {6, 7}) {
        ScriptGameDate = year + unit;
        YearOmen = kOmenSevereWinter;
        player->SeasonUpdate(1);
        // RemovePendingScene hands back the countdown of the scene it takes out, or kNoCountdown
        // if the scene was not queued. The -1 is the countdown of a scene that is due at once.
        EXPECT_EQ(RemovePendingScene(48), unit == 6 ? -1 : kNoCountdown) << unit;
        ClearPendingQueue();
    }
    YearOmen = kOmenNone;

    // Any unit: a grown variable 109 with treasure 65 brings scene 378.
    for (bool owned : {true, false}) {
        ScriptGameDate = year + 1;
        if (owned) player->treasures.AddTreasure(65);
        else player->treasures.RemoveTreasure(65);
        // Growth is measured against the value remembered from the last update, here 3 against 4.
        // The new value is remembered whether or not the treasure is owned, so the second update
        // sees no growth and queues nothing.
        player->lastVar109 = 3;
        ScriptVarSetInt(kVarThreatUndead, 4);
        player->SeasonUpdate(1);
        EXPECT_EQ(IsScenePending(378), owned);
        EXPECT_EQ(player->lastVar109, 4u);
        ClearPendingQueue();
        player->SeasonUpdate(1);
        EXPECT_FALSE(IsScenePending(378)) << "no growth since";
        ClearPendingQueue();
    }
}

// The situation scenes of a grudge, of angry weaponthanes and of angry farmers, with their
// thresholds and countdowns (d is the first die, of 3).
TEST_F(PlayerSeasonTest, SituationScenesOfGrudgesAndAnger) {
    // The thresholds are exact to one point and differ by clan: -56 for clan 29, -55 for clan 30,
    // -47 for clan 40. The countdowns differ too, as a die of 2 gives 3 for scene 682 but 2 for
    // scene 684. For the moods the starting clan type decides: weaponthanes act at -65, -85 and
    // -45 for types 1, 2 and 0, farmers at -65, -45 and -85.
    struct Row {
        const char* what;
        std::function<void(CPlayerClan&)> set;
        std::vector<int> dice;
        int32_t scene;
        int16_t countdown;  // kNoCountdown: not queued
    } rows[] = {
        {"clan 29 at -56", [](CPlayerClan& p) { p.Relation(29).attitude = -56; }, {2}, 682, 3},
        {"clan 29 at -55", [](CPlayerClan& p) { p.Relation(29).attitude = -55; }, {2}, 682, kNoCountdown},
        {"clan 30 at -55", [](CPlayerClan& p) { p.Relation(30).attitude = -55; }, {2}, 684, 2},
        {"clan 30 at -54", [](CPlayerClan& p) { p.Relation(30).attitude = -54; }, {2}, 684, kNoCountdown},
        {"clan 33 at -56", [](CPlayerClan& p) { p.Relation(33).attitude = -56; }, {1}, 962, 2},
        {"clan 41 at -56", [](CPlayerClan& p) { p.Relation(41).attitude = -56; }, {3}, 963, 5},
        {"clan 41 with 222", [](CPlayerClan& p) { p.Relation(41).attitude = -56, ScriptVarSetInt(kVarNoScenes907And963, 1); }, {3}, 963,
         kNoCountdown},
        {"clan 40 at -47", [](CPlayerClan& p) { p.Relation(40).attitude = -47, ScriptVarSetInt(kVarThreatThird, 1); }, {1}, 1461, 2},
        {"clan 40 at -46", [](CPlayerClan& p) { p.Relation(40).attitude = -46, ScriptVarSetInt(kVarThreatThird, 1); }, {1}, 1461,
         kNoCountdown},
        {"clan 40, no 107", [](CPlayerClan& p) { p.Relation(40).attitude = -47; }, {1}, 1461, kNoCountdown},
        {"weaponthanes of type 1 at -65", [](CPlayerClan& p) { p.weaponthanesMood = -65; }, {1, 1}, 711, 0},
        {"weaponthanes of type 1 at -64", [](CPlayerClan& p) { p.weaponthanesMood = -64; }, {1, 1}, 711, kNoCountdown},
        {"weaponthanes of type 2 at -85", [](CPlayerClan& p) { p.startingClanType = 2, p.weaponthanesMood = -85; }, {1, 1},
         711, 0},
        {"weaponthanes of type 2 at -84", [](CPlayerClan& p) { p.startingClanType = 2, p.weaponthanesMood = -84; }, {1, 1},
         711, kNoCountdown},
        {"weaponthanes of type 0 at -45", [](CPlayerClan& p) { p.startingClanType = 0, p.weaponthanesMood = -45; }, {1, 1},
         711, 0},
        {"weaponthanes, the die of 2 fails", [](CPlayerClan& p) { p.weaponthanesMood = -65; }, {1, 2}, 711, kNoCountdown},
        {"farmers of type 1 at -65", [](CPlayerClan& p) { p.weaponthanes.healthy = 1, p.farmersMood = -65; }, {1, 1}, 623, 0},
        {"farmers of type 1 at -64", [](CPlayerClan& p) { p.weaponthanes.healthy = 1, p.farmersMood = -64; }, {1, 1}, 623,
         kNoCountdown},
        {"farmers of type 0 at -85",
         [](CPlayerClan& p) { p.startingClanType = 0, p.weaponthanes.healthy = 1, p.farmersMood = -85; }, {1, 1}, 623, 0},
        {"farmers of type 0 at -84",
         [](CPlayerClan& p) { p.startingClanType = 0, p.weaponthanes.healthy = 1, p.farmersMood = -84; }, {1, 1}, 623,
         kNoCountdown},
        {"farmers of type 2 at -45",
         [](CPlayerClan& p) { p.startingClanType = 2, p.weaponthanes.healthy = 1, p.farmersMood = -45; }, {1, 1}, 623, 0},
    };
    for (const Row& r : rows) {
        Quiet(1331 * 11 + 1);
        // Everything that another situation scene could feed on is set to a neutral value first,
        // and the row's change comes after it. Without this, one row's grudge or mood could use up
        // the dice meant for the next.
        player->relations.clear();
        player->tribe = 0, player->holdsKingship = false, player->kingFriction = 0;
        player->startingClanType = 1, player->weaponthanesMood = player->farmersMood = player->mood = 0;
        player->farmers.healthy = 600;
        ScriptVarSetInt(kVarNoScenes907And963, 0), ScriptVarSetInt(kVarThreatThird, 0);
        r.set(*player);
        dice.queue.clear();
        for (int v : r.dice) dice.Die(v);
        player->SeasonalAction();
        EXPECT_EQ(RemovePendingScene(r.scene), r.countdown) << r.what;
        ClearPendingQueue();
    }
}

}  // namespace
}  // namespace clan_test
