/*
 * Plays the global scene state through its main turns: queueing and taking due scenes, the
 * seasonal and Sacred Time picks, the calendar step, the yearly omen, saving and loading, and a
 * scene shown on a recording screen. The fixture loads a scene file assembled from kFlowSource and
 * resets the shared state before each test. Random results come from a scripted list and the
 * player's clan from a test link whose fields are set directly, so a test prepares state, pushes
 * the draws, makes a call and reads back the queue, the script variables and the clan.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/clan_link_fixture.h"
#include "tests/game/scene/game_file_fixture.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/support/golden_lines.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace scene_test {
namespace {

// Scenes 1..1760; 10 is a kind-0 scene, 20..30 and 245 eligible, the rest never.
const char* const kFlowSource = R"(
.table 10 kind 0
.table 20 always
.table 21 always
.table 30 always
.table 245 always
.table 683 always
.table 1466 always
.scene 1
    end
.scene 10
    $70 = #1 end
.scene 40
    text "Cows?"
    response 1 @give "Give"
    response 2 @ask "Ask"
    end
give: text "Given." $50 = #1 end
ask: ask_number $60 $51 = #2 end
)";

class SceneFlowTest : public GameFileTest {
protected:
    void SetUp() override {
        GameFileTest::SetUp();
        sceneasm::SceneImage image;
        std::string error;
        ASSERT_TRUE(sceneasm::Assemble(kFlowSource, image, error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sceneasm::WriteSceneFile(image, bytes, error)) << error;
        PutBytes("rom/WyMr/scenes.dat", bytes);
        ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
        // The random source is registered by address and is a member of this fixture, so TearDown
        // has to unregister it before the fixture is destroyed.
        SetScriptRandom(&random);
        ScriptResetAllVars();
        ClearPendingScenes();
        ScenePicking = {};
        ClearScenesSeenEver();
        YearOmen = kOmenNone;
        ScriptGameDate = kNewGameDate;
        GameCalendar = {};
    }
    void TearDown() override {
        SetScriptRandom(nullptr);
        ClearPendingScenes();
        CloseSceneFile();
        GameFileTest::TearDown();
    }
    // Scene ids start at 1 and the arrays at 0: scene 40 is element 39. Use these two helpers only
    // with ids inside the scene file, since id 0 would reach before the first element.
    static int16_t& Status(int id) { return SceneStatus()[id - 1]; }
    static int16_t& Plays(int id) { return ScenePlayCounts()[id - 1]; }
    // Counts entries rather than asking whether one exists, because an id can be queued more than
    // once, as scene 40 is in QueueOperations.
    static int Queued(int32_t id) {
        int n = 0;
        for (const CPendingScene& e : PendingScenes()) n += e.id == id;
        return n;
    }
    ScriptedRandom random;
    TestClanLink clan;
};

// Scene 40 may wait in the queue twice, while 713 keeps a single entry. Each removal takes one
// entry and returns its countdown: for 40 first 1, then 3, then kNoCountdown once none is left.
TEST_F(SceneFlowTest, QueueOperations) {
    QueueScene(40, 3);
    QueueScene(40, 1);
    QueueScene(713, 2);
    QueueScene(713, 5);
    EXPECT_EQ(Queued(713), 1);
    EXPECT_EQ(Status(40), kStatusQueued);
    EXPECT_EQ(RemovePendingScene(40), 1);
    EXPECT_EQ(RemovePendingScene(40), 3);
    EXPECT_EQ(RemovePendingScene(40), kNoCountdown);
    // Ids outside the file's range never reach the status arrays.
    QueueScene(0, 1);
    QueueScene(5000, 1);
    QueueScene(-7, 1);
    // An id outside the scene file can still be queued, and counts as available, because there is
    // no status that could hold it back.
    EXPECT_TRUE(IsScenePending(5000));
    EXPECT_TRUE(IsSceneAvailable(9999));

    // The limit for availability lies between these two values: a status of 4 still lets a scene
    // through and 5 does not. The seasonal pick is stricter and refuses a status of 4, as
    // SeasonalPickRules shows.
    Status(50) = 4;
    Status(51) = 5;
    EXPECT_TRUE(IsSceneAvailable(50));
    EXPECT_FALSE(IsSceneAvailable(51));
    QueuePendingEvent(kMissionEmissary, 2, 3);
    EXPECT_FALSE(IsSceneAvailable(713));
    // Counting down touches queued scenes too: 713 is still in the queue, yet its status drops
    // from kStatusQueued by one, just as scene 50 goes from 4 to 3.
    DecrementSceneCooldowns();
    EXPECT_EQ(Status(50), 3);
    EXPECT_EQ(Status(713), kStatusQueued - 1);
    // Each of these gets a nonzero value first, so that the zeros checked after ClearPendingScenes
    // can only come from its reset.
    SacredTimeUsed()[0] = SacredTimeUsed()[56] = 1;
    ScenePicking.previousSacredTimePick = 191;
    ScenePicking.previousSeasonalPick = 20;
    ScenePicking.forcedSeasonalScene = 30;
    ClearPendingScenes();
    EXPECT_TRUE(PendingScenes().empty());
    EXPECT_EQ(Status(50), 0);
    EXPECT_EQ(SacredTimeUsed()[0] + SacredTimeUsed()[56], 0) << "a new game picks from the whole list";
    EXPECT_EQ(ScenePicking.previousSacredTimePick, 0);
    EXPECT_EQ(ScenePicking.previousSeasonalPick, 0);
    EXPECT_EQ(ScenePicking.forcedSeasonalScene, 0);
}

CPendingScene Entry(int32_t id, int32_t kind) {
    CPendingScene e;
    e.id = id;
    e.kind = kind;
    return e;
}

// Kind 1 scenes occupy the turn except for ids 76 and 97, and kind 0 does not. Among the negative
// kinds the answer depends on the kind itself: -4 and -9 occupy the turn, -5 leaves it free.
TEST_F(SceneFlowTest, OccupiesTurnByKindAndId) {
    struct Case {
        int32_t id, kind;
        bool occupies;
    } const cases[] = {{300, 1, true}, {76, 1, false}, {97, 1, false}, {0, -4, true},
                       {0, -9, true},  {0, -5, false}, {300, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(OccupiesTurn(Entry(c.id, c.kind)), c.occupies) << c.id << " " << c.kind;
}

TEST_F(SceneFlowTest, DueKindZeroScenesStartFirstAndTheDueEntryIsTaken) {
    // Not named again below. Scene 10's program runs on the current scene during the search, so a
    // scene has to exist before TakeDuePendingEntry is called.
    CScene current;
    QueuePendingEvent(kSceneKindSeasonalPick, 0, 0);
    QueueScene(10, -1);  // kind 0: runs inside the search
    QueueScene(21, 4);
    // One roll is enough: only the seasonal event draws, and the 20 it gets is the id of an
    // eligible scene, so the first attempt is accepted.
    random.Rolls({20});
    const CPendingScene* due = TakeDuePendingEntry(1);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(ScriptVarGetInt(70), 1);  // scene 10 ran on the current scene
    EXPECT_EQ(Plays(10), 1);
    EXPECT_FALSE(IsScenePending(10));
    EXPECT_EQ(due->id, 20);  // the seasonal event became the picked scene
    EXPECT_EQ(due->kind, 1);
    // With 20 out of the way, the only scene left is 21, whose countdown of 4 is above the 1 the
    // search accepts.
    RemovePendingScene(20);
    EXPECT_EQ(TakeDuePendingEntry(1), nullptr);  // scene 21 is not due
}

// A roll is the scene id itself, and the picker keeps drawing until a scene passes its checks.
// Each list of rolls therefore starts with the ids to be refused and ends with the expected pick.
// The steps build on each other, since each pick becomes the previous pick that the next call
// refuses.
TEST_F(SceneFlowTest, SeasonalPickRules) {
    Status(20) = 4;
    random.Rolls({20, 21});
    EXPECT_EQ(PickSeasonalScene(), 21);  // a cooling-down scene is refused
    Status(20) = 0;
    random.Rolls({21, 5, 20});
    EXPECT_EQ(PickSeasonalScene(), 20);  // the previous pick and ineligible scenes are refused
    // The previous pick is 20 by now, so what refuses 21 here is its four plays, not the rule
    // against repeating a scene.
    Plays(21) = 4;
    random.Rolls({21, 30});
    EXPECT_EQ(PickSeasonalScene(), 30);
    // A forced scene wins over the draw and is used up by one pick: the field is back at 0
    // afterwards.
    ScenePicking.forcedSeasonalScene = 245;
    random.Rolls({21});
    EXPECT_EQ(PickSeasonalScene(), 245);
    EXPECT_EQ(ScenePicking.forcedSeasonalScene, 0);
    ScenePicking.seasonalScenesOff = true;
    EXPECT_EQ(PickSeasonalScene(), 0);
}

// The scripted list is empty, so each draw is 0 and each die shows 1. A picker without a limit on
// its attempts would loop here for ever.
TEST_F(SceneFlowTest, SeasonalPickEndsAfterItsBound) {
    // Every draw gives scene 1, which is never eligible.
    EXPECT_EQ(PickSeasonalScene(), 1);
    // When the attempts run out, the last scene drawn is returned and remembered as the previous
    // pick although it failed the checks.
    EXPECT_EQ(ScenePicking.previousSeasonalPick, 1);
}

// Rolls are 1-based places in the list, so a roll of k + 1 selects entry k. The first thirty
// entries are 191..220 and entry 30 is 223, which puts 244 at 30 + 21 = 51 and 202 at 202 - 191 =
// 11. Unlike the seasonal pick, a refused entry can end in 0, meaning no scene.
TEST_F(SceneFlowTest, SacredTimePicks) {
    const int k244 = 51;  // 191..220, 223..245: 244 is entry 51
    ASSERT_EQ(SacredTimeListEntry(k244), 244);
    ScriptVarSetInt(kVarVictories, 3);
    random.Rolls({k244 + 1});
    EXPECT_EQ(PickSacredTimeScene(), 245);
    EXPECT_EQ(SacredTimeUsed()[k244], 1);
    EXPECT_EQ(ScenePicking.previousSacredTimePick, 245);

    ScriptVarSetInt(kVarVictories, 10);
    random.Rolls({k244 + 1});
    EXPECT_EQ(PickSacredTimeScene(), 0);
    // A call that picks nothing also clears the previous pick, which was 245 until now.
    EXPECT_EQ(ScenePicking.previousSacredTimePick, 0);

    const int k202 = 11;
    SacredTimeUsed()[k202] = 1;
    random.Rolls({k202 + 1});
    EXPECT_EQ(PickSacredTimeScene(), 0);
    clan.tribe = 2;
    // Roll 16 is entry 15, and 191 + 15 = 206.
    random.Rolls({16, 1});
    EXPECT_EQ(PickSacredTimeScene(), 0);  // 206 refused: the clan is in a tribe
    random.Rolls({1, 1});  // the same entry as the previous pick is drawn once more
    EXPECT_EQ(PickSacredTimeScene(), 191);
}

// A year has eleven date units: the year is the date divided by 11 and the unit is the remainder,
// so 14633 = 11 * 1330 + 3. Two units share a season, numbered from 1: unit 3 gives 3 / 2 + 1 = 2,
// and unit 10 stands alone in season 6.
TEST_F(SceneFlowTest, CalendarSteps) {
    struct Case {
        int16_t date;
        int year, unit, season;
    } const cases[] = {{14629, 1329, 10, 6}, {14630, 1330, 0, 1}, {14633, 1330, 3, 2}, {14640, 1330, 10, 6}};
    for (const Case& c : cases) {
        ScriptGameDate = c.date;
        EXPECT_EQ(GameYear(), c.year);
        EXPECT_EQ(GameUnit(), c.unit);
        EXPECT_EQ(GameSeason(), c.season);
    }
    ScriptGameDate = kNewGameDate;
    Status(60) = 2;
    QueueScene(61, 3);
    ScriptVarSetInt(kVarThreatRoads, -4);
    // One step moves everything that depends on time together: the date, the scene cooldowns and
    // the countdowns of queued scenes. Here it also brings the negative threat value up to 0.
    AdvanceTime(1);
    EXPECT_EQ(ScriptGameDate, 14630);
    EXPECT_EQ(Status(60), 1);
    EXPECT_EQ(PendingScenes()[0].countdown, 2);
    EXPECT_EQ(ScriptVarGetInt(kVarThreatRoads), 0);
    EXPECT_TRUE(random.draws.empty());  // no random clan scene before 1331
    // The raids on the player are counted afresh as each season begins: after units 0, 2, .. 10.
    for (int unit = 0; unit < 11; ++unit) {
        ScriptGameDate = static_cast<int16_t>(11 * 1330 + unit);
        clan.raidResets = 0;
        AdvanceTime(1);
        EXPECT_EQ(clan.raidResets, unit % 2 == 0 ? 1 : 0) << unit;
    }
}

TEST_F(SceneFlowTest, Forecast) {
    struct Case {
        int easy, lean;
        std::initializer_list<int> draws;
        int forecast;
    } const cases[] = {
        {0, 0, {3}, 4},         // rand % 7 + 1
        {1, 0, {0}, 2},         // easy: rand % 6 + 2, never 1
        {0, 5, {1, 2, 1}, 4},   // twice redrawn, then lifted to 4 before year 1339
        {0, 5, {6, 6, 6}, 7},
    };
    for (const Case& c : cases) {
        ScriptVarSetInt(kVarDifficulty, c.easy);
        ScriptVarSetInt(kVarDifficultyBonus, c.lean);
        // Set to a known value so the last check can show that the old forecast is moved to
        // previousForecast before the new one replaces it.
        GameCalendar.forecast = 3;
        ScriptGameDate = 11 * 1330 + 5;
        // These are raw draws, not rolls: they are assigned directly because the forecast takes
        // the remainder itself, so nothing is subtracted as Rolls would do.
        random.draws = c.draws;
        AdvanceTime(1);
        EXPECT_EQ(GameCalendar.forecast, c.forecast) << c.lean;
        EXPECT_EQ(GameCalendar.previousForecast, 3);
    }
}

// The second call on date 14630 does nothing, so the clan sees one seasonal action. Only the odd
// dates add an event to the queue: 14631 queues a seasonal pick and 14639, unit 9 of 1330, a
// Sacred Time scene. Scene 300 on 14633 already fills the turn, so the queue stays at one entry.
TEST_F(SceneFlowTest, SeasonTurnOncePerDateAndOnOddDatesOnly) {
    ScriptGameDate = 14630;
    SeasonTurn();
    SeasonTurn();
    EXPECT_EQ(clan.seasonalActions, 1);
    EXPECT_TRUE(PendingScenes().empty());
    ScriptGameDate = 14631;
    SeasonTurn();
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].kind, kSceneKindSeasonalPick);
    // A due scene that occupies the turn is the turn's event.
    ClearPendingScenes();
    QueueScene(300, 0);
    ScriptGameDate = 14633;
    SeasonTurn();
    EXPECT_EQ(PendingScenes().size(), 1u);
    // Before Sacred Time the Sacred Time list is picked from.
    ClearPendingScenes();
    ScriptGameDate = 11 * 1330 + 9;
    random.Rolls({1});
    SeasonTurn();
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].id, 191);
}

TEST_F(SceneFlowTest, YearOmenDrawsAndEffects) {
    ScriptTreasureOwned = [](int kind) { return kind == 4 || kind == 9 || kind == 120; };
    using Queue = std::vector<std::pair<int32_t, int16_t>>;
    // The draws are raw omen codes, with further draws where a rule needs them. A refused code is
    // followed by the next one, and on the easy setting a very bad code takes a second draw: {3,
    // 1, 4, 0} refuses 3 on the 1 and accepts 4 on the 0. Queued countdowns of 11 and 22 are one
    // and two full years of eleven units.
    struct Case {
        int year, easy, previous;
        bool firstYearOmen;
        std::deque<int> draws;
        int code;
        Queue queued;
    } const cases[] = {
        {1331, 0, -1, false, {0}, 0, {{380, 0}, {381, 11}}},
        {1331, 0, -1, false, {2, 10}, 10, {}},  // bad omens wait until after year 1337
        {1331, 0, -1, false, {57, 1}, 1, {{382, 0}, {383, 11}}},
        {1340, 0, -1, false, {8}, 8, {{387, 0}, {386, 11}}},
        {1340, 0, 2, false, {8, 1}, 1, {{382, 0}, {383, 11}}},  // not after a bad year
        {1340, 1, -1, false, {3, 1, 4, 0}, 4, {}},  // very bad: one time in three
        {1331, 0, 45, false, {49}, 49, {{397, 0}, {396, 11}}},  // last year's outcome first
        {1331, 0, 56, false, {47}, 47, {{421, 0}, {419, 22}}},
        {1331, 0, -1, false, {52}, 68, {}},  // nothing left to learn of deity 6
        {1331, 0, -1, false, {53}, 53, {}},
        {1329, 0, -1, true, {10}, 19, {}},
        {1331, 0, -1, false, {69}, 69, {}},
    };
    for (const Case& c : cases) {
        ClearPendingScenes();
        ScriptVarSetInt(kVarDifficulty, c.easy);
        ScriptVarSetBool(kVarTutorial, c.firstYearOmen);
        // Only the outcome of omen 56 is expected to set this to 2, so it starts from 0 in each
        // case.
        ScriptVarSetInt(kVarLostRitesArea7, 0);
        ScriptGameDate = static_cast<int16_t>(11 * c.year + 10);
        YearOmen = static_cast<int16_t>(c.previous);
        random.draws = c.draws;
        clan.magic = 0;
        EXPECT_EQ(DrawYearOmen(), c.code) << c.code;
        EXPECT_EQ(ScriptVarGetInt(kVarYearOmen), c.code);
        Queue queued;
        for (const CPendingScene& e : PendingScenes()) queued.push_back({e.id, e.countdown});
        EXPECT_EQ(queued, c.queued) << c.code;
        if (c.code == 47) { EXPECT_EQ(ScriptVarGetInt(kVarOmenTreasureKinds), 3); }
        if (c.previous == 56) { EXPECT_EQ(ScriptVarGetInt(kVarLostRitesArea7), 2); }
        if (c.code == 69) { EXPECT_EQ(clan.magic, 1); }
    }
    // TearDown does not reset this hook, so the test has to, or later tests would still own these
    // treasures.
    ScriptTreasureOwned = nullptr;
    // Two texts come before the one for code 0, so a code's text is at code + 2: code 0 finds the
    // third text, while 69, left by the last case, would need entry 71 and gets an empty string.
    SetOmenTexts({"Failed.", "None.", "Good year."});
    EXPECT_STREQ(OmenText(), "");  // content without the text of the last code
    YearOmen = 0;
    EXPECT_STREQ(OmenText(), "Good year.");
    SetOmenTexts({});
    ClearYearOmen();
    EXPECT_EQ(YearOmen, kOmenNone);
    EXPECT_EQ(ScriptVarGetInt(kVarYearOmen), 0);
}

// Good (1), neutral (0), bad (-1) and very bad (-2) omens, as the diviners' lists give them.
TEST_F(SceneFlowTest, OmenValuesByCode) {
    std::map<int, int> want;
    for (int code : {0, 1, 5, 7, 10, 11, 13, 15, 17, 19, 21, 22, 25, 27, 29, 31, 33, 35, 37, 39, 49, 69}) want[code] = 1;
    // The codes skipped here have their value set by another list. Without the test for 49 this
    // loop would overwrite the 1 it was given just above.
    for (int code = 44; code <= 68; ++code)
        if (code != 49 && (code < 57 || code > 59)) want[code] = 0;
    for (int code : {2, 6, 8, 9, 12, 14, 16, 18, 20, 28, 30, 32, 34, 36, 38, 40, 41, 42, 43, 57, 58, 59}) want[code] = -1;
    for (int code = 70; code <= 77; ++code) want[code] = -1;
    for (int code : {3, 4, 23, 24, 26}) want[code] = -2;
    // There are 22 good, 21 neutral, 30 bad and 5 very bad codes, 78 in all, numbered 0 to 77. A
    // code missing from the lists makes the map smaller and is caught here before the values are
    // compared.
    ASSERT_EQ(want.size(), static_cast<size_t>(kOmenCodes));
    for (const auto& [code, value] : want) EXPECT_EQ(OmenValue(code), value) << "code " << code;
}

// Every code's effect, drawn in a year that accepts any code, and every previous code's
// outcome, against a record kept beside this test (K7Q_WRITE_GOLDEN=1 writes it anew): the
// final code, the scenes queued and the values the omens keep.
TEST_F(SceneFlowTest, EveryOmenCodeHasItsRecordedEffect) {
    ScriptTreasureOwned = [](int kind) { return kind == 4 || kind == 9 || kind == 120; };
    clan.cows = 123;
    // Each deity an omen asks about is known in its own pattern of the three sets.
    const std::set<int> kKnown[] = {{6, 18}, {0, 13, 17}, {14, 17, 18}};
    // Starts each draw from the same state, so a recorded line depends only on the three
    // arguments. The source variables get different nonzero values, which makes a copied value
    // recognisable in the record.
    auto draw = [&](int previous, int code, int known) {
        ClearPendingScenes();
        ScriptResetAllVars();
        ScriptVarSetInt(kVarHolyMountainOmenSource, 7);
        ScriptVarSetInt(kVarNorthwestOmenSource, 5);
        ScriptVarSetInt(kVarMythwalkAttempted, 9);
        ScriptVarSetBool(kVarSafeExploration, known == 1);
        clan.nothingToLearn = kKnown[known];
        clan.magic = 0;
        // By 1340 the bad omens are no longer held back, as they are until after 1337, so the
        // drawn code is not refused for its year.
        ScriptGameDate = static_cast<int16_t>(11 * 1340 + 10);
        YearOmen = static_cast<int16_t>(previous);
        // Only the code is scripted. Any further draw finds the list empty and gets 0.
        random.draws = {code};
        // DrawYearOmen runs while this string is being built, so the queue and the variables must
        // be read in the later statements, as they are.
        std::string line = "after " + std::to_string(previous) + " drawn " + std::to_string(code) + " known " +
                           std::to_string(known) + ": code " + std::to_string(DrawYearOmen()) + ", scenes";
        for (const CPendingScene& e : PendingScenes()) line += " " + std::to_string(e.id) + "/" + std::to_string(e.countdown);
        for (int16_t v : std::initializer_list<int16_t>{kVarHolyMountainOmenCopy, kVarNorthwestOmenCopy, kVarOmenTreasureKinds,
                                                        kVarOmenCows, kVarMythwalkAttempted, 548, kVarLostRitesArea1,
                                                        kVarLostRitesArea2, kVarLostRitesArea7})
            line += ", " + std::to_string(v) + "=" + std::to_string(ScriptVarGetInt(v));
        return line + ", magic " + std::to_string(clan.magic);
    };
    std::vector<std::string> got;
    for (int code = 0; code < kOmenCodes; ++code)
        for (int known = 0; known < 3; ++known) got.push_back(draw(-1, code, known));
    // Code 10 is drawn after each earlier code to bring out that code's outcome. After 10 itself
    // 13 is drawn instead, so that no case repeats the omen of the year before.
    for (int previous = 0; previous < kOmenCodes; ++previous) got.push_back(draw(previous, previous == 10 ? 13 : 10, 0));
    ScriptTreasureOwned = nullptr;

    const char* path = "tests/game/scene/golden/year_omen_effects.txt";
    const std::vector<std::string> want = k7q_test::GoldenLines(path, got);
    // Fatal on purpose of the loop below: it indexes both lists by the same number, and a shorter
    // record would be read past its end.
    ASSERT_EQ(want.size(), got.size()) << path;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

// The sign of a target tells tribes from clans: -2 is stored as the opponent and also names tribe
// 2 as the attacker, while 3 is clan 3. The raid passes its objective of 120 on to the clan, but
// the cattle raid leaves 0 there.
TEST_F(SceneFlowTest, DueAttacksNameTheirTargetAndLeaveTheQueue) {
    WorldScope world;
    EXPECT_FALSE(PrepareDueAttack(nullptr));
    QueuePendingMission(kMissionRaid, 0, -2, 120);
    QueuePendingMission(kMissionCattleRaid, 0, 3, 50);
    EXPECT_TRUE(PrepareDueAttack(&PendingScenes()[0]));
    EXPECT_EQ(ScriptVarGetInt(kVarOpponent), -2);
    EXPECT_EQ(ScriptVars[kVarAttackingTribe].TribeIndex(), 2);
    EXPECT_EQ(clan.objective, 120);
    // The first attack was removed from the queue by the call, so the cattle raid has moved to the
    // front. A reference to an entry must not be kept across PrepareDueAttack.
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_FALSE(PrepareDueAttack(&PendingScenes()[0]));  // the raid is not spotted
    EXPECT_EQ(ScriptVars[kVarOpponent].ClanIndex(), 3);
    EXPECT_EQ(clan.objective, 0);
    EXPECT_TRUE(PendingScenes().empty());
}

TEST_F(SceneFlowTest, OnceOnlyScenesAndMythwalks) {
    QueueSceneOnce(300, 2);
    QueueSceneOnce(300, 2);
    EXPECT_EQ(Queued(300), 1);
    ClearPendingScenes();  // a new game: the flag outlives it
    QueueSceneOnce(300, 2);
    EXPECT_EQ(Queued(300), 0);
    struct Case {
        int n;
        int32_t scene;
    } const cases[] = {{2, 1586}, {1, 0}, {0, 0}, {10, 0}};
    for (const Case& c : cases) EXPECT_EQ(MythwalkSceneIfAvailable(c.n), c.scene) << c.n;
}

// An entry can depend on the clan and may lead to another scene than its own. Entry 49 is 242 in
// the list, but a standing of 7 gives 242, -7 gives 243 and 3 gives nothing; entry 50, which is
// 243, also gives 242 at a standing of 6.
TEST_F(SceneFlowTest, SacredTimeRulesOfThePlayersClan) {
    WorldScope world;
    clan.persons = {Advisor(2, "Harmast")};
    struct Case {
        int entry;  // 0-based place in the list
        int tribe, contact34, contact31, feuds, weaponthanes, standing, traitPerson;
        int32_t pick;
    } const cases[] = {
        {15, 0, 0, 1, 0, 0, 0, 0, 206},  {16, 0, 0, 1, 0, 0, 0, 0, 0},    {16, 3, 0, 1, 0, 0, 0, 0, 207},
        {20, 0, 2, 1, 0, 0, 0, 0, 211},  {20, 0, 1, 1, 0, 0, 0, 0, 0},    {29, 0, 0, 1, 0, 0, 0, 0, 0},
        {29, 0, 0, 1, 1, 0, 0, 0, 220},  {39, 0, 0, 1, 0, 0, 0, 0, 0},    {39, 0, 0, 1, 0, 5, 0, 0, 232},
        {49, 0, 0, 1, 0, 0, 7, 0, 242},  {49, 0, 0, 1, 0, 0, -7, 0, 243}, {49, 0, 0, 1, 0, 0, 3, 0, 0},
        {50, 0, 0, 1, 0, 0, 6, 0, 242},  {53, 0, 0, 0, 0, 0, 0, 0, 209},  {53, 0, 0, 1, 0, 0, 0, 0, 1685},
        {54, 0, 0, 1, 0, 0, 0, 0, 0},    {54, 0, 0, 1, 0, 0, 0, 2, 1683}, {9, 0, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Several entries appear in more than one case. Without these resets a repeat would meet
        // its own used mark or the rule about the previous pick instead of the condition being
        // tested.
        ScenePicking.previousSacredTimePick = 0;
        for (int k = 0; k < SacredTimeListLength(); ++k) SacredTimeUsed()[k] = 0;
        clan.tribe = c.tribe;
        clan.contacts = {{34, c.contact34}, {31, c.contact31}};
        clan.feuds = c.feuds;
        clan.weaponthanes = c.weaponthanes;
        clan.standing = c.standing;
        clan.traitPerson = c.traitPerson;
        random.Rolls({c.entry + 1});
        EXPECT_EQ(PickSacredTimeScene(), c.pick) << SacredTimeListEntry(c.entry) << " " << c.standing;
        // An entry is marked as used only when it led to a scene, so a refused one stays open for
        // another year.
        EXPECT_EQ(SacredTimeUsed()[c.entry], c.pick != 0) << c.entry;
    }
    EXPECT_EQ(ScriptVars[kVarSacredTimePerson].PersonIndex(), 2);
}

// The conditions are met one after the other, and each step changes one of them. Prosperity 5
// leads to scene 1721 without rolls, 4 falls through to the rolled variants, and later steps close
// variants through scenes already played or seen.
TEST_F(SceneFlowTest, PersonScenes) {
    clan.persons = {Advisor(2, "Harmast")};
    EXPECT_EQ(PickPersonScene(), 0);  // nobody in variable 265
    ScriptVars[kVarCreatedPerson265] = Ref(kScriptPersonTag, 2);
    ScriptVarSetInt(kVarPersonScenesBlocked, 1);
    EXPECT_EQ(PickPersonScene(), 0);
    ScriptVarSetInt(kVarPersonScenesBlocked, 0);
    ScriptVarSetInt(kVarScenes1719Condition, 3);
    ScriptVarSetInt(kVarPersonScene1721Allowed, 1);
    clan.prosperity = 5;
    EXPECT_EQ(PickPersonScene(), 1721);
    clan.prosperity = 4;
    random.Rolls({4, 2});
    EXPECT_EQ(PickPersonScene(), 1717);
    EXPECT_EQ(ScriptVarGetInt(kVarPersonSceneVariant), 4);
    // The rolls are the same as for the pick before; a single play of scene 476 is now enough to
    // turn it down.
    Plays(476) = 1;
    random.Rolls({4, 2});
    EXPECT_EQ(PickPersonScene(), 0);
    random.Rolls({5, 1});  // 697 not yet seen: the first variant
    EXPECT_EQ(PickPersonScene(), 1717);
    EXPECT_EQ(ScriptVarGetInt(kVarPersonSceneVariant), 1);
    EXPECT_TRUE(SceneSeenEver(697));
    clan.persons[0].available = false;
    EXPECT_EQ(PickPersonScene(), 0);
}

TEST_F(SceneFlowTest, SeasonalAttemptsOfThePlayersClan) {
    // Eleven refused draws bring the pick to attempt 11.
    auto refusedAttempts = [this] {
        // Scene 1 has no .table line and is refused whenever it is drawn, so each roll uses up
        // exactly one attempt, 0 to 10.
        for (int a = 0; a < 11; ++a) random.Rolls({1});
    };
    refusedAttempts();
    random.Rolls({1, 2, 1, 1, 4});  // 11: scene 697 (not eligible); 12: the fourth tribeless scene
    EXPECT_EQ(PickSeasonalScene(), 1466);
    // Scene 697 was refused as a pick for want of a .table line, but being tried marks it as seen.
    // That is why attempt 11 passes over it in the second half.
    EXPECT_TRUE(SceneSeenEver(697));

    ScriptVarSetInt(kVarDifficulty, 3);
    clan.attitudes[29] = -80;
    refusedAttempts();
    random.Rolls({1, 2, 1, 2, 1, 2, 1, 1});  // 11: 697 seen; 12 and 13 pass; 14: a hostile clan
    EXPECT_EQ(PickSeasonalScene(), 683);
}

TEST_F(SceneFlowTest, SacredTimeSceneOfARandomClan) {
    WorldScope world;
    clan.clans[1] = {true, 0, false, 1};
    clan.clans[5] = {true, 1, false, 0};
    clan.clans[6] = {true, 1, true, 2};
    clan.clans[7] = {true, 2, false, 0};
    clan.clans[8] = {true, 1, true, 1};   // the king of the player's own tribe
    clan.clans[9] = {false, 1, false, 0};
    struct Case {
        int clanDrawn;
        int32_t scene;
    } const cases[] = {{5, 189}, {6, 190}, {7, 0}, {1, 0}, {8, 0}, {9, 0}};
    for (const Case& c : cases) {
        ClearPendingScenes();
        ScriptGameDate = 11 * 1331 + 10;
        // The middle draw selects the clan: a draw of 4 is a roll of 5. The date is set again for
        // each case because AdvanceTime has moved it into the next year.
        random.draws = {1, c.clanDrawn - 1, 7};
        AdvanceTime(1);
        if (c.scene == 0) {
            EXPECT_TRUE(PendingScenes().empty()) << c.clanDrawn;
            continue;
        }
        ASSERT_EQ(PendingScenes().size(), 1u);
        EXPECT_EQ(PendingScenes()[0].id, c.scene);
        EXPECT_EQ(PendingScenes()[0].countdown, 6);
    }
    // The refused clans store nothing, so both variables still hold what the first two cases,
    // clans 5 and 6, put there.
    EXPECT_EQ(ScriptVars[kVarSacredTimeEventClan].ClanIndex(), 5);
    EXPECT_EQ(ScriptVars[kVarSacredTimeEventTribe].TribeIndex(), 2);
}

TEST_F(SceneFlowTest, PendingSectionRoundTripAndRefusals) {
    Status(40) = 3;
    Plays(40) = 2;
    QueueScene(300, 4);
    CMissionInfo m;
    m.leader = 2;
    m.target = -3;
    m.travelTime = 2;
    m.purpose = 0x204;
    m.destX = 17;
    QueueMissionEntry(kMissionCaravan, m);
    ScenePicking.previousSacredTimePick = 245;
    ScenePicking.previousSeasonalPick = 21;
    SacredTimeUsed()[56] = 1;
    // ASSERT_NE returns without a value, so it can only be used in a lambda that returns nothing.
    // The read lambda returns a code and has to use EXPECT_NE.
    auto write = [](auto body) {
        zu::FILE* f = zu::fopen("ram://pending.sav", "w");
        ASSERT_NE(f, nullptr);
        SaveFileBind(f);
        body();
        SaveFileBind(nullptr);
        zu::fclose(f);
    };
    auto read = [] {
        zu::FILE* f = zu::fopen("ram://pending.sav", "r");
        EXPECT_NE(f, nullptr);
        SaveFileBind(f);
        int32_t code = 0;
        // The loader reports a refused file by throwing its code. Catching it here lets the file
        // be unbound and closed in both cases, and 0 stands for a load without refusal.
        try {
            LoadPendingScenes();
        } catch (int32_t thrown) {
            code = thrown;
        }
        SaveFileBind(nullptr);
        zu::fclose(f);
        return code;
    };
    write(SavePendingScenes);
    // Wipes what was saved, so that the values checked after the load come from the file and not
    // from memory.
    ClearPendingScenes();
    ScenePicking = {};
    SacredTimeUsed()[56] = 0;
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(Status(40), 3);
    EXPECT_EQ(Plays(40), 2);
    EXPECT_EQ(Status(300), kStatusQueued);
    ASSERT_EQ(PendingScenes().size(), 2u);
    EXPECT_EQ(PendingScenes()[0].id, 300);
    EXPECT_EQ(PendingScenes()[0].countdown, 4);
    const CPendingScene& caravan = PendingScenes()[1];
    EXPECT_EQ(caravan.kind, kMissionCaravan);
    // The caravan was queued without a countdown of its own; it took the mission's travel time of
    // 2.
    EXPECT_EQ(caravan.countdown, 2);
    EXPECT_EQ(caravan.Target(), -3);
    EXPECT_EQ(caravan.mission.purpose, 0x204);
    EXPECT_EQ(caravan.mission.destX, 17);
    EXPECT_EQ(ScenePicking.previousSacredTimePick, 245);
    EXPECT_EQ(ScenePicking.previousSeasonalPick, 21);
    EXPECT_EQ(SacredTimeUsed()[56], 1);

    // A scene count the arrays cannot take, and a list of another length.
    write([] { SaveFileWriteShort(static_cast<int16_t>(SceneCount() + 1)); });
    EXPECT_EQ(read(), SaveCode("scen"));
    // The right scene count gets past the first check, so the refusal comes from the list length
    // of 50, and the two cases differ in the code thrown.
    write([] {
        SaveFileWriteShort(static_cast<int16_t>(SceneCount()));
        SaveFileWriteShort(50);
    });
    EXPECT_EQ(read(), SaveCode("rumo"));
}

TEST_F(SceneFlowTest, AScriptedSceneOnARecordingScreen) {
    InstallChoiceBuiltins();
    RecordingScreen screen;
    SetStoryScreen(&screen);
    CScene::ClearTexts();
    CScene scene;
    scene.StartScene(40);
    EXPECT_STREQ(CScene::SceneText(), "Cows?");
    EXPECT_EQ(scene.responses.ActiveCount(), 2);
    EXPECT_EQ(scene.ActiveResponseText(2), "Ask");
    EXPECT_EQ(scene.ActiveResponseText(3), "Internal Error -- Active response not found");
    EXPECT_EQ(Status(40), kStatusQueued);
    EXPECT_EQ(Plays(40), 1);
    scene.ChooseResponse(1);
    EXPECT_STREQ(CScene::ResponseText(), "Given.");
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), 1);
    EXPECT_EQ(screen.states, std::vector<uint32_t>{1});

    // Starting a scene shows no choice state. After the clear the list holds only the 4 of the
    // request and the 0 that follows Continue.
    screen.states.clear();
    scene.StartScene(40);
    scene.ChooseResponse(2);  // the request suspends the response's code
    EXPECT_EQ(scene.State(), 4u);
    EXPECT_EQ(scene.choiceKind, 11);
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), 0);
    scene.Continue();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), 2);
    EXPECT_EQ(screen.states, (std::vector<uint32_t>{4, 0}));
    EXPECT_EQ(Plays(40), 2);

    // A new scene closes the saga's entry, unless variable 302 asks to keep it open.
    SagaClear();
    SagaAppend(1329, "Deed.");
    ScriptVarSetBool(kVarKeepSagaEntryOpen, true);
    scene.StartScene(40);
    const std::string deed = SagaLog().WorkingText();
    EXPECT_EQ(ScriptVarGetInt(kVarKeepSagaEntryOpen), 0);
    // The entry is closed by the first of these two starts. The second finds it closed and adds
    // nothing, so the ending appears once.
    scene.StartScene(40);
    scene.StartScene(40);
    EXPECT_EQ(SagaLog().WorkingText(), deed + " \n\n");
    SagaClear();

    // Numbers outside the scene file run nothing and touch no per-scene array.
    for (int32_t bad : {0, -3, 1761, 40000}) {
        scene.StartScene(bad);
        EXPECT_EQ(scene.responses.ActiveCount(), 0);
    }
    // The screen is a local variable and would be left registered after it is gone; TearDown does
    // not take it back.
    SetStoryScreen(nullptr);
}

}  // namespace
}  // namespace scene_test
