/*
 * Clears the previous game, seeds the dice and later fills the map with clans whose relations to
 * the player's clan are rolled. The flag worldSetUp links the steps: ResetGameState lowers it,
 * SetupNewGameWorld raises it, and while it stands neither step after the reset runs again. Inside
 * the world step each stage reads what an earlier one wrote: clans exist before variables name
 * them, land is given before neighbours are computed, and neighbours are known before the distant
 * enemy is drawn. The rolls share one ScriptRand sequence, so their order is part of the result.
 */
#include "game/clan/newgame/new_game.h"

#include <algorithm>
#include <iterator>

#include "engine/core/crt/crt.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/save/save_file.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

CNewGameState NewGameState;
uint8_t tutorialStart = 0;

namespace {

std::optional<uint32_t> g_newGameSeed;
constexpr int16_t kTribeOne = 1;
constexpr const char* kFirstTribeName = "Haldrun";

void SetClanVar(int16_t var, int clan) { ScriptVarSetInt(var, kScriptClanTag << 16 | clan); }

// Clans 8..26 drawn as r mod 19 + 8 until one is neither excluded nor refused by ok; 0 when
// no clan could ever be drawn, so that a draw always ends.
template <typename Excluded, typename Ok>
int16_t DrawClan(Excluded excluded, Ok ok) {
    // The draw below repeats until it hits an allowed clan, so one must be known to exist first.
    // Both tests have to answer the same throughout, and each refusal uses up a roll, which shifts
    // the later rolls of a fixed seed.
    bool any = false;
    for (int c = 8; c <= 26; ++c) any = any || (!excluded(c) && ok(c));
    if (!any) return 0;
    for (;;) {
        const int c = ScriptRand() % 19 + 8;
        if (!excluded(c) && ok(c)) return static_cast<int16_t>(c);
    }
}

// The outer clans: 8..26 but the inactive clan 20, and in the tutorial start the two clans
// that it sets up itself.
template <typename Ok>
int16_t RandomOuterClan(int16_t choice, Ok ok) {
    return DrawClan([choice](int c) { return c == 20 || (choice == 4 && (c == 18 || c == 23)); }, ok);
}

void MakeEnemy(CClanRelation& r, int resentmentBase, int resentmentSides) {
    r.feud = 1;
    // Gives -26 to -33. The resentment runs from the base upward: base 10 with 4 sides gives 10 to
    // 13.
    r.attitude = static_cast<int16_t>(-25 - (ScriptRand() % 8 + 1));
    r.resentment = static_cast<int16_t>(ScriptRand() % resentmentSides + resentmentBase);
}

// Clans placed around the player's land; the first f of them start in a feud with it.
void PlaceNeighbours(CPlayerClan& player, int16_t choice, int b) {
    // Taking neighbours twice reaches past the zones that touch the player's land.
    const CShortList around = neighbourZones(neighbourZones(player.zones));
    int n = b == 3 ? 7 : b == 2 ? 8 : 9;
    int f = b == 3 ? 2 : 1;
    bool first = true;
    for (int16_t zone : around.Items()) {
        if (zoneOwner(zone) != 0 || MapZone(zone)->Has(CMapZone::kReserved) || !hasFreeNeighbour(zone)) continue;
        // The tutorial's first neighbour is clan 18. Every other one is drawn from the clans still
        // without land, so nobody is placed twice, and a 0 from DrawClan ends the placing when
        // none is left.
        int16_t c = 18;
        if (!first || choice != 4)
            c = DrawClan([](int k) { return k == 20; }, [](int k) { return ClanByIndex(k)->zones.Empty(); });
        first = false;
        if (c == 0) break;
        ClanByIndex(c)->HomeZone(zone, 3, false);
        --n;
        // One feud per placed clan: f counts the feuding neighbours, not draws for one clan.
        if (f > 0 && !(choice == 4 && (c == 18 || c == 23))) {
            MakeEnemy(player.Relation(c), ScriptVarGetInt(kVarNewEnemyResentment) - 1, 4);
            --f;
        }
        if (n == 0) break;
    }
}

// Clan 14 and the rest; the first clan still without land settles next to clan 14.
void PlaceRemainingClans() {
    CClan* c14 = ClanByIndex(14);
    c14->HomeZone(-1, 3, false);
    int16_t z14 = -1;
    const CShortList land = c14->zones.Empty() ? CShortList() : clanLandZones(c14->zones[0]);
    for (int16_t z : land.Items())
        if (!MapZone(z)->Has(CMapZone::kReserved) && zoneOwner(z) == 0) {
            z14 = z;
            break;
        }
    // Only one clan gets the zone found beside clan 14, and clans 7 and 20 are passed over for it.
    // If no zone was free, z14 is still -1 and that clan is placed like the rest.
    bool nextTo14 = true;
    for (int c = 7; c <= ClanCount(); ++c) {
        if (c == 14) continue;
        CClan* clan = ClanByIndex(c);
        if (nextTo14 && c != 7 && c != 20 && clan->zones.Empty()) {
            nextTo14 = false;
            clan->HomeZone(z14, 3, false);
        } else {
            clan->HomeZone(-1, 3, false);
        }
    }
}

// The order matters: the feud comes first, allies and trade partners are drawn from clans not
// feuding, and the general roll leaves feuds and alliances as they are. The distant enemy is found
// through the nearby marks, so RecomputeNeighbours must have run.
void RollRelations(CPlayerClan& player, int16_t choice, int b) {
    auto rel = [&player](int c) -> CClanRelation& { return player.Relation(c); };
    if (int16_t c = RandomOuterClan(choice, [&](int k) { return rel(k).feud <= 0 && !rel(k).nearby; }))
        MakeEnemy(rel(c), ScriptVarGetInt(kVarNewEnemyResentment), 2);
    for (int i = b == 1 ? 2 : 1; i > 0; --i)
        if (int16_t c = RandomOuterClan(choice, [&](int k) {
                return !player.IsFeudingWith(static_cast<int16_t>(k)) && !player.IsAlliedWith(static_cast<int16_t>(k));
            })) {
            rel(c).alliance = 1;
            rel(c).attitude = static_cast<int16_t>(26 + ScriptRand() % 8);
        }
    for (int i = b == 1 ? 3 : 2; i > 0; --i)
        if (int16_t c = RandomOuterClan(choice, [&](int k) { return !player.IsFeudingWith(static_cast<int16_t>(k)); }))
            rel(c).tradeRoute = true;
    rel(34).attitude = -10;
    rel(42).attitude = -10;
    for (int16_t c = 2; c <= 26; ++c) {
        if (c == 7 || c == 20 || player.IsFeudingWith(c) || player.IsAlliedWith(c)) continue;
        CClanRelation& r = rel(c);
        const int a = ScriptRand() % 20 + 1;
        // Two rolls of 1 to 20, less 20 and b: with b = 2 the attitude lies between -20 and 18,
        // and middle values come up most often.
        r.attitude = static_cast<int16_t>(a + ScriptRand() % 20 + 1 - b - 20);
        if (ScriptRand() % 4 != 0) r.favors = static_cast<int16_t>(ScriptRand() % 5 - 2);
        // The roll runs from -2 to 2 and negatives become 0, so about three clans in five start
        // without resentment.
        r.resentment = static_cast<int16_t>(std::max(ScriptRand() % 5 - 2, 0));
    }
    if (choice != 4) return;
    CClanRelation& r23 = rel(23);
    r23.attitude = -15, r23.alliance = 0, r23.feud = 0;
    CClanRelation& r18 = rel(18);
    r18.resentment = 10, r18.attitude = 15, r18.favors = 2, r18.feud = 0;
    // At most four of the clans 2 to 17 keep positive favours. The fifth and later ones are set to
    // 0.
    int owing = 0;
    for (int c = 2; c <= 17; ++c)
        if (rel(c).favors > 0 && ++owing > 4) rel(c).favors = 0;
}

void ExploreStartingLand(CPlayerClan& player) {
    // The flag is down while the cells change one by one. Afterwards it is raised and the map is
    // marked dirty once.
    SetMapUpdateFlag(0);
    for (int row = 0; row < kExplorationRows; ++row)
        for (int column = 0; column < kExplorationColumns; ++column) {
            SetExplorationCell(row, column, false);
            touchExploration();
        }
    markZonesExplored(player.zones);
    // Contact above 1 shows a clan's land. Clans 7 and 20 start with contact 0, so this step
    // leaves theirs out.
    for (int c = 2; c <= 26; ++c)
        if (player.Relation(c).contact > 1) markZonesExplored(ClanByIndex(c)->zones);
    SetMapUpdateFlag(1);
    markMapDirty();
    player.startExploredHexes = countExploredHexes();
}

}  // namespace

void ResetGameState() {
    // Must be cleared before NewGame runs at the end, because NewGame returns at once while it is
    // set. The same goes for an existing player clan, so ResetClans has to come earlier too.
    NewGameState.worldSetUp = false;
    GameCalendar.lastTurnDate = 0;
    ScriptDiceMode = 0;
    NewGameState.developerSwitch = false;
    tutorialStart = 0;
    SaveFileBind(nullptr);
    YearOmen = kOmenNone;
    GameCalendar.previousForecast = -1;
    GameCalendar.forecast = -1;
    ScriptGameDate = kNewGameDate;
    SagaLog().Reset();
    ClearPendingScenes();
    ResetClans();
    resetMapState();
    // The portrait, template and trait pools belong to the game like the name stamps: a
    // new game must not start from the previous game's pools.
    ResetNamePools();
    ResetPersonPools();
    ClearTribes();
    ScriptResetAllVars();
    // After the variables, so that variable 76 tells the same game length.
    SetGameLength(1);
    NewGame();
}

void SetNewGameSeed(std::optional<uint32_t> seed) { g_newGameSeed = seed; }

void NewGame() {
    // A second player's clan would take a computer clan's place in the registry: a new game
    // starts from the reset, not over a game that exists.
    if (NewGameState.worldSetUp || PlayerClan()) return;
    // Seeded before the player's clan is made, so that the rolls from here on follow from the
    // seed.
    ScriptSrand(g_newGameSeed ? *g_newGameSeed : static_cast<uint32_t>(zu::time(nullptr)));
    new CPlayerClan(true);
    InitNewGameVariables();
    QueueStartingScenes();
    ResetTreasurePool();
    GameCalendar.forecast = static_cast<int16_t>(ScriptRand() % 7 + 1);
    std::fill(std::begin(NewGameState.developerValues), std::end(NewGameState.developerValues), 0);
}

void InitNewGameVariables() {
    ScriptVarSetText(kVarNewLine, "\n");
    static constexpr int16_t kValues[][2] = {
        {275, 5},  {281, 10}, {282, 10}, {284, 2},  {279, 15}, {280, 15}, {272, 20}, {273, 20},
        {274, 4},  {287, 30}, {286, 30}, {271, 40}, {270, 60}, {95, 1},   {294, 5},  {293, 3},
        {131, 1},  {172, 2},  {132, 1},  {288, 10}, {289, 8},  {290, 20}, {291, 20}, {297, 4},
        {292, 15}, {256, -1030},
    };
    for (const auto& [var, value] : kValues) ScriptVarSetInt(var, value);
    // The table above holds whole numbers, so the one fractional value is set apart.
    ScriptVarSetDouble(kVarStartValue296, 0.5);
    std::copy(std::begin(CNewGameState::kDefaultAnswers), std::end(CNewGameState::kDefaultAnswers),
              NewGameState.setupAnswers);
}

void CreateWorldClans(int16_t choice) {
    if (choice == 4) GameCalendar.forecast = static_cast<int16_t>(7 + ScriptRand() % 2);
    FillNamePool(choice != 4);
    // The number is not passed on: these clans get 2 to 44 because the player's clan was made
    // first. Later code addresses them by fixed index.
    for (int i = 2; i <= 44; ++i) new CClan(true);

    static constexpr struct {
        ScriptVarId var;
        int16_t clan;
    } kClanVars[] = {
        {kVarWorldClan133, 5}, {kVarWorldClan146, 7}, {kVarWorldClan28, 8}, {kVarWorldClan29, 9},
        {kVarWorldClan30, 10}, {kVarWorldClan31, 11}, {kVarWorldClan32, 12}, {kVarWorldClan35, 13},
        {kVarWorldClan36, 14}, {kVarWorldClan38, 15}, {kVarWorldClan37, 16}, {kVarWorldClan141, 28},
        {kVarWorldClan50, 29}, {kVarWorldClan51, 30}, {kVarWorldClan77, 31}, {kVarWorldClan52, 32},
        {kVarWorldClan53, 33}, {kVarWorldClan49, 27}, {kVarWorldClan54, 34}, {kVarWorldClan55, 35},
        {kVarWorldClan56, 36}, {kVarWorldClan221, 37}, {kVarWorldClan57, 39}, {kVarWorldClan115, 40},
        {kVarWorldClan58, 41}, {kVarWorldClan253, 42}, {kVarWorldClan254, 43}, {kVarWorldClan59, 44},
    };
    // This run of variables follows a rule and needs no table rows: the clan is the variable's
    // number less 22, so variable 40 holds clan 18.
    for (int16_t v = kVarWorldClan39; v <= kVarWorldClan48; ++v) SetClanVar(v, v - 22);
    for (const auto& [var, clan] : kClanVars) SetClanVar(var, clan);

    CClan* player = PlayerClan();
    for (int c = 2; c <= 26; ++c) player->Relation(c).contact = 2;
    for (int c : {20, 7}) player->Relation(c).contact = 0;
    for (int c : {27, 29, 35, 36, 41, 42, 44}) player->Relation(c).contact = 1;

    // JoinTribe below uses the fixed id 1, so this must be the first tribe made since ClearTribes.
    CTribe* first = new CTribe(kFirstTribeName);
    ScriptVarSetValueWithText(kVarFirstTribe, kScriptTribeTag << 16 | first->id, kFirstTribeName);
    for (int c = 2; c <= 6; ++c) ClanByIndex(c)->JoinTribe(kTribeOne);
    player->kingFriction = 0;
}

void SetupNewGameWorld(int16_t choice) {
    CPlayerClan* player = ThePlayerClan();
    if (NewGameState.worldSetUp || !player) return;
    NewGameState.worldSetUp = true;
    CreateWorldClans(choice);
    // Read before SetStartingWealth and the tutorial start write the same variable. The placing
    // and the relations further down keep using this earlier value.
    const int b = ScriptVarGetInt(kVarDifficulty);
    if (choice != 0 && choice != 4) {
        player->SetNamesFromTable();
        player->SetStartingWealth(2);
    }
    ScriptVars[kVarPlayerClan] = ClanReference(player->index);
    // These values take the place of answers and must be set before ApplyClanHistory, which turns
    // them into thralls, shrines and lore.
    if (choice == 5) {
        player->clanType = kClanWar;
        ScriptVarSetInt(kVarNewGameMark256, 4);
        player->keepsThralls = true;
        player->mainDeity = 5;
        player->dawnAnswer = 9;
        ScriptVarSetInt(kVarStrangersAnswer, 1);
    }
    player->ApplyClanHistory(choice);
    // The player's clan needs land first, because PlaceNeighbours works outward from its zones.
    for (int c = 1; c <= 6; ++c) ClanByIndex(c)->HomeZone(-1, 3, false);
    PlaceNeighbours(*player, choice, b);
    PlaceRemainingClans();
    if (choice == 1 || choice == 2) SetupTribesAtNewGame(choice);
    // Waits until the clans have their land. RollRelations relies on the nearby marks.
    player->RecomputeNeighbours();
    const CShortList nextTo14 = ClanByIndex(14)->AdjacentClans();
    for (int16_t c : nextTo14.Items())
        if (c != player->index) ScriptVars[kVarClan14Neighbours].AddClan(c);
    RollRelations(*player, choice, b);
    ExploreStartingLand(*player);
}

void SetupTribesAtNewGame(int16_t choice) {
    for (int i = 0; i < 5; ++i) FormTribes();
    ScriptVarSetInt(kVarFirstTribesFormed, 4);
    ScriptVarSetBool(kVarFirstTribesFlag, true);
    CTribe* tribe = PlayerTribe();
    CClan* player = PlayerClan();
    if (!tribe || !player) return;
    if (choice == 2) {
        tribe->ChooseKing(player->index);
        player->kingPerson = 1;
        ScriptVarSetBool(kVarHoldsKingship, true);
    } else if (choice == 1) {
        // A tribe of the player's clan alone keeps it as king; any other member takes over.
        const bool others = std::any_of(tribe->members.begin(), tribe->members.end(),
                                        [&](const TribeMember& m) { return m.clan != player->index; });
        while (others && tribe->kingClan == player->index) tribe->ChooseKing(0);
    }
}

}  // namespace wymr
