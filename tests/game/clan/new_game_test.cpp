/*
 * Checks how a new game comes about: ResetGameState puts the globals back to their starting values
 * with the player's clan alone, and SetupNewGameWorld then fills in the other clans, the tribe,
 * the relations and the player's wealth, persons and history. StartGame runs the two in that
 * order, with the difficulty set in between. Some tests leave the set-up out and call one step,
 * such as SetStartingWealth or ApplyClanHistory, on a freshly reset game. Tests that need
 * neighbours load a map first. All draws come from a generator with a fixed seed, so whole games
 * can be compared byte by byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <utility>

#include "game/clan/newgame/new_game.h"
#include "game/clan/save/game_file.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/exploration_grid.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/save/save_file.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// The clock seeds every new game; this sequence starts from one fixed seed instead.
class FixedSeedRandom : public ScriptedRandom {
public:
    // The argument is dropped, so each reseeding restarts the same sequence instead of going on
    // from where the last game stopped. Two games with the same choices therefore draw the same
    // numbers, which the snapshot comparison depends on.
    void Seed(uint32_t) override { CRandom15::Seed(77); }
};

class NewGameTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        // Installed after the base SetUp, so that this generator is the one in use when the test
        // runs.
        SetScriptRandom(&fixed);
    }
    void TearDown() override {
        ClearTestMap();
        ClanTest::TearDown();
    }

    // Zone 0 is the player's home with twelve zones around it; clans 2..6 live far away on
    // a long chain of zones that also leaves room for every other clan.
    // wideHome: the home zone is a 100 x 60 box whose nine points lie in nine hexes.
    static void MakeStarMap(bool wideHome = false) {
        // Zones 0 to 181 in three groups: the star of 0 and 1 to 12, the land behind it at 170 to
        // 181 (zone 1 leads to 170, zone 12 to 181), and the chain from 13 to 169. The chain has
        // no link to the star, so clans on it are not near the player. Clans 2 to 6 get zones 50,
        // 70, 90, 110 and 130.
        mapbuild::Map m = RowMap(182);
        // The home zone is replaced before any links are made, as replacing it later would drop
        // its neighbours. The neighbour list is optional and has to be created here, because Link
        // writes into it without checking.
        if (wideHome) {
            mapbuild::Zone home = mapbuild::BoxZone("zone0", 64, 56, 100, 60);
            home.neighbours.emplace();
            m.zones[0] = home;
        }
        // Each zone around the home has land of its own behind it, so a clan can settle there.
        for (int i = 1; i <= 12; ++i) Link(m, 0, i), Link(m, i, 169 + i);
        for (int i = 14; i < 170; ++i) Link(m, i - 1, i);
        LoadTestMap(m);
        SetHomeZoneName(1, "zone0");
        for (int16_t c = 2; c <= 6; ++c) SetHomeZoneName(c, "zone" + std::to_string(10 + 20 * c));
    }
    // The check for a clan without zones comes first, since only then is there a zones[0] to read.
    static bool InStar(const CClan* c) { return !c->zones.Empty() && c->zones[0] >= 1 && c->zones[0] <= 12; }

    static void StartGame(int16_t choice, int difficulty = 0) {
        // The reset comes first because it sets the script variables; a difficulty written before
        // it would be lost. Difficulty 0 means that the variable is left as the reset made it.
        ResetGameState();
        if (difficulty) ScriptVarSetInt(kVarDifficulty, difficulty);
        SetupNewGameWorld(choice);
    }

    // Everything a new game sets up, in the save file's encoding, and the saga.
    static std::string Snapshot() {
        std::string bytes;
        // Until it is bound to null again, the save code writes into this local string. The
        // binding has to end before the function returns, or it would point at a string that no
        // longer exists.
        SaveFileBindMemory(&bytes);
        SaveAllClans();
        SaveTribes();
        SaveScriptVars();
        SavePendingScenes();
        SavePersonPools();
        SaveTreasurePool();
        SaveFileBindMemory(nullptr);
        return bytes + SagaLog().WorkingText() + std::to_string(GameCalendar.forecast) +
               std::to_string(countExploredHexes());
    }

    // The script code is handed the address of this member, so it has to live as long as the test
    // that draws from it.
    FixedSeedRandom fixed;
};

TEST_F(NewGameTest, ResetStartsTheGameWithThePlayersClanAndTheStartingVariables) {
    // Only the reset runs here, so the player's clan is alone and the world is still marked as not
    // set up. Scenes 336, 583 and 594 are already waiting at this point.
    ResetGameState();
    EXPECT_EQ(ClanCount(), 1);
    ASSERT_NE(ThePlayerClan(), nullptr);
    EXPECT_EQ(ScriptGameDate, 14629);
    EXPECT_GE(GameCalendar.forecast, 1);
    EXPECT_LE(GameCalendar.forecast, 7);
    EXPECT_EQ(GameCalendar.previousForecast, -1);
    EXPECT_EQ(YearOmen, kOmenNone);
    EXPECT_EQ(GameCalendar.gameLength, 1);
    // Variable 76 tells the game length, also right after the reset.
    EXPECT_EQ(ScriptVarGetInt(kVarGameLength), 1);
    const int32_t values[][2] = {{275, 5},  {281, 10}, {282, 10}, {284, 2},  {279, 15}, {280, 15}, {272, 20},
                                 {273, 20}, {274, 4},  {287, 30}, {286, 30}, {271, 40}, {270, 60}, {95, 1},
                                 {294, 5},  {293, 3},  {131, 1},  {172, 2},  {132, 1},  {288, 10}, {289, 8},
                                 {290, 20}, {291, 20}, {297, 4},  {292, 15}, {256, -1030}};
    for (const auto& [var, value] : values) EXPECT_EQ(ScriptVarGetInt(static_cast<int16_t>(var)), value) << var;
    EXPECT_DOUBLE_EQ(ScriptVars[kVarStartValue296].ToDouble(), 0.5);
    EXPECT_EQ(ScriptVars[kVarNewLine].OwnText(), "\n");
    EXPECT_EQ(std::vector<int16_t>(std::begin(NewGameState.setupAnswers), std::end(NewGameState.setupAnswers)),
              (std::vector<int16_t>{2, 8, 2, 1, 1, 2, 6, 1, 2, 1, 1, 2}));
    EXPECT_TRUE(IsScenePending(336) && IsScenePending(583) && IsScenePending(594));
    EXPECT_EQ(TreasurePoolCount(), 25);
    EXPECT_FALSE(NewGameState.worldSetUp);
    // Only a reset makes room for another player's clan.
    NewGame();
    EXPECT_EQ(ClanCount(), 1);
}

TEST_F(NewGameTest, SetupCreatesTheWorldsClansTribeAndRelations) {
    StartGame(1);
    ASSERT_EQ(ClanCount(), 44);
    for (int c = 1; c <= 44; ++c) EXPECT_EQ(ClanByIndex(c)->index, c);
    // A clan reference keeps a tag in the upper 16 bits and the clan's number in the lower ones,
    // so variable 133 holds the tag followed by 5. The tribe variable below is laid out alike:
    // 0x7FF40001 ends in tribe number 1.
    const int clanVars[][2] = {{133, 5}, {146, 7}, {28, 8}, {39, 17}, {48, 26}, {49, 27}, {141, 28}, {221, 37}, {59, 44}};
    for (const auto& [var, clan] : clanVars)
        EXPECT_EQ(ScriptVarGetInt(static_cast<int16_t>(var)), kScriptClanTag << 16 | clan) << var;
    EXPECT_EQ(ScriptVarGetInt(kVarFirstTribe), 0x7FF40001);
    EXPECT_EQ(ScriptVars[kVarFirstTribe].OwnText(), "Haldrun");
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(ClanByIndex(c)->tribe, 1) << c;
    EXPECT_EQ(ScriptVars[kVarPlayerClan].ClanIndex(), 1);
    EXPECT_EQ(ScriptVars[kVarPlayerClan].OwnText(), PlayerClan()->name);

    CPlayerClan& p = *ThePlayerClan();
    // Spot checks at the edges and the exceptions: clans 2 and 26 start with contact 2, but 7 and
    // 20 between them with 0; clans 27 and 44 start with 1, but 28 with 0.
    const int contacts[][2] = {{2, 2}, {26, 2}, {7, 0}, {20, 0}, {27, 1}, {44, 1}, {28, 0}};
    for (const auto& [clan, contact] : contacts) EXPECT_EQ(p.Relation(clan).contact, contact) << clan;
    // Without a map no clan is nearby: one enemy, one ally (difficulty 0) and the rest rolled.
    int feuds = 0, allies = 0, routes = 0;
    for (int16_t c = 8; c <= 26; ++c) {
        const CClanRelation& r = p.Relation(c);
        // The three ranges do not touch: enemies lie from -33 to -26, allies from 26 to 33 and the
        // others from -18 to 20. An attitude rolled from the wrong range therefore fails. Clan 20
        // is left out of the last range, but its trade route still counts.
        if (p.IsFeudingWith(c)) {
            ++feuds;
            EXPECT_GE(r.attitude, -33);
            EXPECT_LE(r.attitude, -26);
        } else if (p.IsAlliedWith(c)) {
            ++allies;
            EXPECT_GE(r.attitude, 26);
            EXPECT_LE(r.attitude, 33);
        } else if (c != 20) {
            EXPECT_GE(r.attitude, -18) << c;
            EXPECT_LE(r.attitude, 20) << c;
            EXPECT_GE(r.resentment, 0);
            EXPECT_LE(r.resentment, 2);
        }
        routes += r.tradeRoute;
    }
    EXPECT_EQ(feuds, 1);
    EXPECT_EQ(allies, 1);
    EXPECT_GE(routes, 1);
    EXPECT_LE(routes, 2);
    EXPECT_EQ(p.Relation(34).attitude, -10);
    EXPECT_EQ(p.Relation(42).attitude, -10);
    EXPECT_TRUE(ScriptVars[kVarFirstTribesFlag].IsTrue());
    EXPECT_EQ(ScriptVarGetInt(kVarFirstTribesFormed), 4);
}

TEST_F(NewGameTest, StandardClanStartsWithMediumWealthTheFixedPersonsAndTheRing) {
    StartGame(1);
    const CPlayerClan& p = *ThePlayerClan();
    // The pool holds indexes into the world's clan names, and the player's clan takes the first of
    // them.
    EXPECT_EQ(p.name, World().clanNames[static_cast<size_t>(NamePool()[0])].singular);
    // Choice 1 brings the wealth of the medium level, the same 525 food, 760 cows, 120 goods and
    // bonus of 1 that StartingWealthByDifficulty expects for 2.
    EXPECT_EQ(p.food, 525);
    EXPECT_EQ(p.cows, 760);
    EXPECT_EQ(p.goods, 120);
    EXPECT_EQ(ScriptVarGetInt(kVarDifficultyBonus), 1);
    EXPECT_EQ(p.nobles.healthy, 8);
    // The three special persons come last, after 4 + 15 = 19 others, which gives them the numbers
    // 20 to 22 used below.
    ASSERT_EQ(p.PersonCount(), 4 + 15 + 3);
    EXPECT_EQ(p.Person(1)->name, "Orlaf");
    EXPECT_EQ(p.Person(5)->name, "Harvald");
    for (int s = 1; s <= kRingSeats; ++s) {
        // Seats are counted from 1 and the array from 0. The fixed persons sit in the order of
        // their numbers, and the ring and the person have to agree on the seat.
        EXPECT_EQ(p.ring[s - 1], s);
        EXPECT_EQ(p.Person(s)->ringSeat, s);
    }
    // The three special persons: never living, never on the ring, named by three variables.
    const int16_t specialVars[] = {194, 265, 1351};
    const char* names[] = {"Ysmerel", "Aslaug", "Hervor"};
    for (int i = 0; i < 3; ++i) {
        const CPerson& s = *p.Person(20 + i);
        EXPECT_EQ(s.name, names[i]);
        EXPECT_FALSE(s.IsLiving());
        EXPECT_EQ(s.ringSeat, -1);
        EXPECT_EQ(ScriptVars[specialVars[i]].PersonIndex(), 20 + i);
    }
    EXPECT_EQ(p.Person(20)->kind, 10);
    EXPECT_TRUE(p.Person(20)->Worships(19));
    EXPECT_NE(SagaLog().WorkingText().find("Ancient Lore\n"), std::string::npos);
    EXPECT_NE(SagaLog().WorkingText().find(WorldLore("strangers2")), std::string::npos);
    EXPECT_TRUE(IsScenePending(247) && IsScenePending(768));
}

// The three special persons are added in every mode, so only the first part of the count changes.
// With choice 0 it follows the difficulty: 22 persons at 1, but 18 at 3.
TEST_F(NewGameTest, PersonListsFollowTheSetupMode) {
    struct Case {
        int16_t choice;
        int difficulty;
        int persons;
        const char* sixth;  // null: drawn
    } cases[] = {
        {3, 0, 20 + 4 + 3, "Hrolf"},
        {0, 3, 18 + 3, nullptr},
        {0, 1, 22 + 3, nullptr},
    };
    for (const Case& c : cases) {
        StartGame(c.choice, c.difficulty);
        const CPlayerClan& p = *ThePlayerClan();
        ASSERT_EQ(p.PersonCount(), c.persons) << c.choice;
        if (c.sixth) {
            EXPECT_EQ(p.Person(6)->name, c.sixth);
        }
        // Where persons are drawn, the seating cannot be known beforehand, so only its rules are
        // checked: every seat is filled by a living person who knows that seat, and nobody sits
        // twice.
        std::vector<int16_t> seated;
        for (int s = 1; s <= kRingSeats; ++s) {
            const CPerson* m = p.Person(p.ring[s - 1]);
            ASSERT_NE(m, nullptr) << c.choice << " seat " << s;
            EXPECT_TRUE(m->IsLiving());
            EXPECT_EQ(m->ringSeat, s);
            seated.push_back(p.ring[s - 1]);
        }
        std::sort(seated.begin(), seated.end());
        // After sorting, equal numbers stand side by side; unique returns the end only if it had
        // nothing to remove.
        EXPECT_EQ(std::unique(seated.begin(), seated.end()), seated.end()) << c.choice;
        // The last three numbers belong to the special persons, who have no seat even when the
        // ring is drawn.
        for (int id = p.PersonCount() - 2; id <= p.PersonCount(); ++id) EXPECT_EQ(p.Person(id)->ringSeat, -1);
    }
}

// From choice 1 to 3 the start gets poorer by 25 food, 40 cows and 20 goods a step. Variable 168
// takes the choice itself, and the bonus in variable 305 is 3 minus the choice: 2, 1 and 0, and 3
// - 7 = -4 for choice 7. That last choice does not follow the other steps, as it has no threats
// but still 800 cows.
TEST_F(NewGameTest, StartingWealthByDifficulty) {
    struct Case {
        int16_t choice;
        int food, fortifications, cows, goods, v80, v83, v168, v305;
    } cases[] = {
        {1, 550, 8, 800, 140, 2, 1, 1, 2},
        {2, 525, 1, 760, 120, 3, 2, 2, 1},
        {3, 500, 0, 720, 100, 3, 3, 3, 0},
        {7, 500, 0x11, 800, 100, 0, 0, 7, -4},
    };
    for (const Case& c : cases) {
        // The reset alone is enough here, since the wealth depends on the choice and not on other
        // clans. It also clears what the case before has set.
        ResetGameState();
        CPlayerClan& p = *ThePlayerClan();
        p.SetStartingWealth(c.choice);
        EXPECT_EQ(p.food, c.food) << c.choice;
        EXPECT_EQ(p.fortifications, c.fortifications) << c.choice;
        EXPECT_EQ(p.cows, c.cows) << c.choice;
        EXPECT_EQ(p.goods, c.goods) << c.choice;
        EXPECT_EQ(ScriptVarGetInt(kVarThreatRoads), c.v80) << c.choice;
        EXPECT_EQ(ScriptVarGetInt(kVarThreatChaos), c.v83) << c.choice;
        EXPECT_EQ(ScriptVarGetInt(kVarDifficulty), c.v168) << c.choice;
        EXPECT_EQ(ScriptVarGetInt(kVarDifficultyBonus), c.v305) << c.choice;
    }
}

// The deity named by the dawn answer gets a temple instead of a shrine when it is also the main
// deity: dawn 2 belongs to deity 5, so the first row has a temple and the last, deity 15 with dawn
// 3, has none. The enemies answer picks the hostile clan: 1 to 4 stand for clans 41, 31, 27 and
// 37. How hostile it is depends on the difficulty, from -4 at 0 to -12 at 3.
TEST_F(NewGameTest, HistoryAnswersShapeTheClan) {
    struct Case {
        int16_t mainDeity, dawn, event;
        int enemies, difficulty;
        uint32_t temples;
        int mystery;  // set to 2
        int hostile;  // clan whose attitude becomes e
        int attitude;
    } cases[] = {
        {5, 2, 1, 2, 3, DeityBit(5), 13, 31, -12},
        {6, 5, 7, 1, 2, DeityBit(6), 15, 41, -7},
        {15, 6, 3, 4, 0, DeityBit(kDeityKingGod), 9, 37, -4},
        {15, 3, 3, 3, 0, 0, 9, 27, -4},
    };
    for (const Case& c : cases) {
        ResetGameState();
        // Makes the clans without the rest of the set-up, so the answers below are the only
        // history applied. The clans have to exist first, because the history changes the relation
        // with one of them.
        CreateWorldClans(1);
        CPlayerClan& p = *ThePlayerClan();
        p.mainDeity = c.mainDeity, p.dawnAnswer = c.dawn, p.earliestEvent = c.event;
        ScriptVarSetInt(kVarWorstEnemiesAnswer, c.enemies);
        ScriptVarSetInt(kVarDifficulty, c.difficulty);
        // Read before the history is applied, because the seventh earliest event adds 5 crafters
        // to whatever number the clan starts with.
        const int crafters = p.crafters.healthy;
        p.ApplyClanHistory(1);
        EXPECT_EQ(p.templeMask, c.temples) << c.mainDeity;
        EXPECT_EQ(p.mysteryLevel[c.mystery], 2) << c.mainDeity;
        EXPECT_EQ(p.Relation(c.hostile).attitude, c.attitude) << c.mainDeity;
        EXPECT_EQ(p.swordTradition, c.dawn == 2 || c.mainDeity == 5 ? 0 : 1) << c.mainDeity;
        EXPECT_EQ(p.crafters.healthy, crafters + (c.event == 7 ? 5 : 0));
        // The main deity has a temple or a shrine; the dawn answer's deity has its shrine.
        EXPECT_TRUE(((p.templeMask | p.shrineMask) & DeityBit(c.mainDeity)) != 0) << c.mainDeity;
        // The saga must hold the lore of all three answers: main deity, dawn and earliest event.
        const std::string& lore = SagaLog().WorkingText();
        EXPECT_NE(lore.find(WorldLore("deity" + std::to_string(c.mainDeity))), std::string::npos);
        EXPECT_NE(lore.find(WorldLore("dawn" + std::to_string(c.dawn))), std::string::npos);
        EXPECT_NE(lore.find(WorldLore("event" + std::to_string(c.event))), std::string::npos);
    }
}

// The holy places and blessings of each answer: the dawn answer's shrine or temple, the
// earliest event's blessing, and the shrines of the easiest difficulty and the fixed clans.
TEST_F(NewGameTest, HistoryAnswersBuildTheirHolyPlacesAndBlessings) {
    // Deity 3 gets no holy place of its own as main deity, so the rows with it show what the dawn
    // answer alone builds. An extra shrine goes to the first candidate without one: a fixed clan
    // gets deity 6's, but after dawn 5, which already built that one, it gets deity 4's instead.
    struct Row {
        const char* what;
        int16_t mainDeity, dawn, event, b;
        int difficulty;
        uint32_t shrines, temples;
        std::vector<std::pair<int, int>> known;     // {deity, slot} known afterwards
        std::vector<std::pair<int, int>> granted;  // {deity, holy-place position}
    } rows[] = {
        {"dawn 1", 3, 1, 3, 0, 2, DeityBit(1), 0, {{9, 0}}, {}},
        {"dawn 2", 3, 2, 4, 0, 2, DeityBit(5), 0, {{17, 0}}, {}},
        {"dawn 2, deity 5's clan", 5, 2, 5, 0, 2, 0, DeityBit(5), {{5, 2}, {5, 3}, {3, 0}}, {{5, 2}, {5, 4}}},
        {"dawn 3", 3, 3, 6, 0, 2, DeityBit(18), 0, {{11, 3}}, {}},
        {"dawn 4", 3, 4, 2, 0, 2, DeityBit(kDeityHunting), 0, {{14, 2}}, {}},
        {"dawn 5", 3, 5, 2, 0, 2, DeityBit(6), 0, {{14, 1}}, {}},
        {"dawn 5, deity 6's clan", 6, 5, 1, 0, 2, 0, DeityBit(6), {{6, 1}, {6, 3}, {4, 2}, {4, 3}}, {{6, 2}, {6, 3}}},
        {"dawn 6", 3, 6, 7, 0, 2, DeityBit(kDeityKingGod), 0, {{6, 2}}, {}},
        {"dawn 6, deity 15's clan", 15, 6, 3, 0, 2, 0, DeityBit(kDeityKingGod), {{15, 0}, {15, 1}}, {{15, 1}, {15, 2}}},
        {"dawn 7", 3, 7, 3, 0, 2, DeityBit(kDeityTrade), 0, {}, {}},
        {"dawn 8", 3, 8, 3, 0, 2, DeityBit(11), 0, {}, {}},
        {"dawn 9", 3, 9, 3, 0, 2, DeityBit(kDeityHealing), 0, {}, {}},
        {"dawn 10", 3, 10, 3, 0, 2, DeityBit(kDeityCows), 0, {}, {}},
        {"deity 5's clan, another dawn", 5, 1, 3, 0, 2, DeityBit(1) | DeityBit(5), 0, {}, {}},
        {"deity 6's clan, another dawn", 6, 1, 3, 0, 2, DeityBit(1) | DeityBit(6), 0, {}, {}},
        {"deity 15's clan, another dawn", 15, 1, 3, 0, 2, DeityBit(1) | DeityBit(kDeityKingGod), 0, {}, {}},
        {"a fixed clan: deity 6", 3, 1, 3, 1, 2, DeityBit(1) | DeityBit(6), 0, {}, {}},
        {"a fixed clan after dawn 5: deity 4", 3, 5, 3, 1, 2, DeityBit(6) | DeityBit(kDeityHealing), 0, {}, {}},
        {"a fixed clan of deity 6: deity 4", 6, 1, 3, 1, 2, DeityBit(1) | DeityBit(6) | DeityBit(kDeityHealing), 0, {}, {}},
        {"easiest: the first of 6, 3, 15, 17 without one", 3, 1, 3, 0, 1, DeityBit(1) | DeityBit(6), 0, {}, {}},
        {"easiest, deity 6's clan: deity 3", 6, 1, 3, 0, 1, DeityBit(1) | DeityBit(6) | DeityBit(3), 0, {}, {}},
    };
    for (const Row& r : rows) {
        ResetGameState();
        CreateWorldClans(1);
        CPlayerClan& p = *ThePlayerClan();
        p.mainDeity = r.mainDeity, p.dawnAnswer = r.dawn, p.earliestEvent = r.event;
        ScriptVarSetInt(kVarWorstEnemiesAnswer, 5);
        ScriptVarSetInt(kVarDifficulty, r.difficulty);
        p.ApplyClanHistory(r.b);
        // The masks are compared whole, so a shrine or temple too many fails as well. The lists of
        // blessings below only check that the named ones are there, and a row without entries
        // checks none.
        EXPECT_EQ(p.shrineMask, r.shrines) << r.what;
        EXPECT_EQ(p.templeMask, r.temples) << r.what;
        // Deities are counted from 1 and the tables from 0, so deity 9 is found in row 8.
        for (auto [d, slot] : r.known) EXPECT_EQ(p.blessingKnowledge[d - 1][slot], 1) << r.what << " deity " << d;
        for (auto [d, pos] : r.granted) EXPECT_EQ(p.templeBlessing[d - 1][pos], 1) << r.what << " deity " << d;
    }
}

// The easiest difficulty knows one more blessing of deity 4: slot 1, or slot 0 once 1 is known;
// the eighth earliest event raises mystery 5.
TEST_F(NewGameTest, TheEasiestDifficultyKnowsMoreOfDeity4) {
    for (bool slot1Known : {false, true}) {
        ResetGameState();
        CreateWorldClans(1);
        CPlayerClan& p = *ThePlayerClan();
        p.mainDeity = 3, p.dawnAnswer = 1, p.earliestEvent = 8;
        ScriptVarSetInt(kVarWorstEnemiesAnswer, 5);
        ScriptVarSetInt(kVarDifficulty, 1);
        // Row 3 belongs to deity 4. Its slots are cleared after the clans are made, so slot 1 is
        // the only one that can be known before the history is applied.
        for (int slot = 0; slot < 4; ++slot) p.blessingKnowledge[3][slot] = 0;
        p.blessingKnowledge[3][1] = slot1Known;
        p.mysteryLevel[5] = 1;
        p.ApplyClanHistory(0);
        EXPECT_EQ(p.blessingKnowledge[3][1], 1) << slot1Known;
        // If slot 1 was free, it is the one learned and slot 0 stays 0; if it was known already,
        // slot 0 is learned instead. Exactly one blessing is gained either way.
        EXPECT_EQ(p.blessingKnowledge[3][0], slot1Known ? 1 : 0) << slot1Known;
        EXPECT_EQ(p.mysteryLevel[5], 2);
    }
}

TEST_F(NewGameTest, ResettingTwiceGivesTheSameGame) {
    MakeStarMap();
    StartGame(1);
    // Both games draw from the same seed on the same map, so any difference between the snapshots
    // means that something of the first game outlived the reset.
    const std::string first = Snapshot();
    StartGame(1);
    EXPECT_EQ(Snapshot(), first);
    // A second set-up of the same world changes nothing.
    SetupNewGameWorld(1);
    NewGame();
    EXPECT_EQ(ClanCount(), 44);
    EXPECT_EQ(Snapshot(), first);
}

TEST_F(NewGameTest, NeighboursArePlacedAroundThePlayerAndFeudByDifficulty) {
    MakeStarMap();
    // Difficulty 0 should give one feud among the neighbours and difficulty 3 two. The number of
    // neighbours is left open, with at least two expected.
    struct Case {
        int difficulty, nearFeuds;
    } cases[] = {{0, 1}, {3, 2}};
    for (const Case& c : cases) {
        StartGame(1, c.difficulty);
        CPlayerClan& p = *ThePlayerClan();
        EXPECT_EQ(p.zones[0], 0);
        int placed = 0, nearFeuds = 0;
        for (int16_t k = 8; k <= 26; ++k)
            if (InStar(ClanByIndex(k)) && p.Relation(k).nearby) {
                ++placed;
                nearFeuds += p.IsFeudingWith(k);
            }
        EXPECT_GE(placed, 2) << c.difficulty;
        EXPECT_EQ(nearFeuds, c.nearFeuds) << c.difficulty;
        EXPECT_GT(p.startExploredHexes, 0);
        // Nothing has been explored since the start, so the number the clan remembers must match a
        // fresh count of the grid.
        EXPECT_EQ(p.startExploredHexes, countExploredHexes());
    }
}

// The home zone's edges and label, across and down, are explored; the map is to be redrawn.
TEST_F(NewGameTest, ANewGameExploresTheHomeZoneAtItsNinePoints) {
    // A home of one pixel would put all nine points into one hex. The wide one spreads them over
    // rows 2 to 4 and columns 2 to 5, with the middle point in column 3 in rows 2 and 4, but in
    // column 4 in row 3.
    MakeStarMap(true);
    StartGame(1);
    ASSERT_EQ(ThePlayerClan()->zones[0], 0);
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{
             {2, 2}, {2, 3}, {2, 5}, {3, 2}, {3, 4}, {3, 5}, {4, 2}, {4, 3}, {4, 5}})
        EXPECT_TRUE(ExplorationCell(row, column)) << row << "," << column;
    // This cell lies between explored ones in the same row, so it would be set if the whole box
    // were explored instead of the nine points.
    EXPECT_FALSE(ExplorationCell(3, 3)) << "only the points' hexes";
    EXPECT_TRUE(takeMapDirty());
}

TEST_F(NewGameTest, TutorialStartPlacesClan18FirstAndSetsItsRelations) {
    MakeStarMap();
    StartGame(4);
    CPlayerClan& p = *ThePlayerClan();
    EXPECT_TRUE(GameCalendar.forecast == 7 || GameCalendar.forecast == 8) << GameCalendar.forecast;
    // The first free zone around the player's land goes to clan 18.
    ASSERT_TRUE(InStar(ClanByIndex(18)));
    // Every star zone with a lower number must already have an owner, which makes clan 18's zone
    // the first free one. An owner of 0 means a free zone.
    for (int z = 1; z < ClanByIndex(18)->zones[0]; ++z) EXPECT_NE(zoneOwner(z), 0) << z;
    EXPECT_EQ(tutorialStart, 1);
    EXPECT_TRUE(ScriptVars[kVarTutorial].IsTrue());
    EXPECT_EQ(ScriptVarGetInt(kVarDifficulty), 1);
    EXPECT_EQ(p.Relation(18).attitude, 15);
    EXPECT_EQ(p.Relation(18).favors, 2);
    EXPECT_EQ(p.Relation(23).attitude, -15);
    // Attitudes of 15 and -15 must not come with a feud, so the tutorial starts at peace with both
    // clans.
    EXPECT_FALSE(p.IsFeudingWith(18) || p.IsFeudingWith(23));
    EXPECT_EQ(p.Relation(34).contact, 2);
    // Clan 18's 2 favors are fixed by the tutorial and stay out of this count, which covers the
    // clans before it.
    int owing = 0;
    for (int k = 2; k <= 17; ++k) owing += p.Relation(k).favors > 0;
    EXPECT_LE(owing, 4);
    // The tutorial flag is a global outside the script variables, and the next ordinary game would
    // start as a tutorial if the reset left it set.
    ResetGameState();
    EXPECT_EQ(tutorialStart, 0);
}

// Choice 2 starts with the player's clan as king and person 1 as the king himself. With choice 1
// another clan has to rule, which is possible only if the tribe has more than one member; that is
// checked first.
TEST_F(NewGameTest, KingshipOfThePlayersTribe) {
    MakeStarMap();
    for (int16_t choice : {1, 2}) {
        StartGame(choice);
        const CTribe* t = PlayerTribe();
        ASSERT_NE(t, nullptr) << choice;
        if (choice == 2) {
            EXPECT_EQ(t->kingClan, 1);
            EXPECT_EQ(ThePlayerClan()->kingPerson, 1);
            EXPECT_TRUE(ScriptVars[kVarHoldsKingship].IsTrue());
        } else {
            ASSERT_GT(t->members.size(), 1u);
            EXPECT_NE(t->kingClan, 1);
        }
    }
}

TEST_F(NewGameTest, ANewGameSavesAndLoadsByteIdentical) {
    MakeStarMap();
    StartGame(1);
    std::filesystem::create_directories(base_ / "ram/Save");
    ASSERT_TRUE(SaveGameFile("ram://Save/new"));
    const std::string game = Get(base_ / "ram/Save/new.wymr"), saga = Get(base_ / "ram/Save/new.txt");
    // Kept in memory before the next game replaces the saga and the persons, to be compared after
    // loading.
    const std::string saved = SagaLog().SavedText();
    const auto persons = ThePlayerClan()->PersonCount();
    // Over a different new game, the loaded one comes back whole and saves the same bytes.
    StartGame(2);
    ASSERT_TRUE(LoadGameFile("ram://Save/new.wymr"));
    EXPECT_EQ(ClanCount(), 44);
    EXPECT_EQ(ThePlayerClan()->PersonCount(), persons);
    EXPECT_EQ(SagaLog().SavedText(), saved);
    // Saved under a second name, so the first files stay as they were and the new bytes are
    // compared with those read before the load.
    ASSERT_TRUE(SaveGameFile("ram://Save/again"));
    EXPECT_EQ(Get(base_ / "ram/Save/again.wymr"), game);
    EXPECT_EQ(Get(base_ / "ram/Save/again.txt"), saga);
}

}  // namespace
}  // namespace clan_test
