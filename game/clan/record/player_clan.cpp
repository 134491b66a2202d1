// The player clan's own fields, its overrides of the clan operations and its save part.
#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/save/save_file.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Starting contents of deityList for a new game. The list is a bit mask, the same form of bits
// that BuildShrine passes to AddDeityToList.
constexpr uint32_t kNewGameDeityList = 0xEFBFA;
// The constructor copies all sixteen entries into mysteryLevel, but the save part covers only
// levels 1 to 15, so entry 0 never reaches a save file.
constexpr int32_t kNewGameMysteries[16] = {0, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1};
constexpr int kPlayerNamePairs = 60;
constexpr size_t kPlayerNameMax = 12;

using save_fields::Get;
using save_fields::Put;
void PutFlag(bool v) { SaveFileWriteBool(v); }
bool GetFlag() { return SaveFileReadBool(); }

}  // namespace

// Gives null when there is no player clan or when it is not a CPlayerClan, so callers must be
// ready for null.
CPlayerClan* ThePlayerClan() { return dynamic_cast<CPlayerClan*>(PlayerClan()); }

// With newGame false only the base constructor runs. None of the opening values are set and no
// dice are rolled for a name or treasure; LoadPlayerPart then fills the saved fields.
CPlayerClan::CPlayerClan(bool newGame) : CClan(newGame) {
    if (!newGame) return;
    kind = kPlayerClanKind;
    dawnAnswer = 6;
    earliestEvent = 8;
    deityList = kNewGameDeityList;
    lastReminder56 = lastReminder57 = lastEventDraw = lastMythwalkDate = gameStartDate = ScriptGameDate;
    firstYear = true;
    landClaim = 2;
    moodPolicy = 1;
    std::copy(std::begin(kNewGameMysteries), std::end(kNewGameMysteries), mysteryLevel);
    magic = 7;
    // Slots of the year-start snapshot: 0 holds cows, 3 horses and 5 all people, children added to
    // the population.
    yearStart[0] = cows;
    yearStart[3] = horses;
    yearStart[5] = Sat16(TotalPopulation() + ChildCount());
    lastVar109 = static_cast<uint32_t>(ScriptVarGetInt(kVarThreatUndead));
    keepsThralls = false;
    yearsAsClanType = 100;

    // A pair of at most 12 characters among the first 60; the draw only repeats while one
    // exists, so a table of long names cannot keep it going.
    const std::vector<WorldNamePair>& pairs = World().clanNames;
    // Never reaches past the table's end. An empty table gives n = 0, so anyShort is false and the
    // modulo by n below is not reached.
    const int n = std::min<int>(kPlayerNamePairs, static_cast<int>(pairs.size()));
    const bool anyShort = std::any_of(pairs.begin(), pairs.begin() + n,
                                      [](const WorldNamePair& p) { return p.singular.size() <= kPlayerNameMax; });
    if (anyShort) {
        const WorldNamePair* p;
        // The die gives 0 to 59 after the subtraction, and the modulo folds this into the table.
        // With 45 pairs a roll of 50 becomes 49 % 45 = 4, so the first 15 pairs come up twice as
        // often as the rest.
        do p = &pairs[static_cast<size_t>(RollDie(kPlayerNamePairs) - 1) % static_cast<size_t>(n)];
        while (p->singular.size() > kPlayerNameMax);
        SetName(p->singular);
        // A pair without a plural uses its singular for both.
        pluralName = p->plural.empty() ? p->singular : p->plural;
    }
    GainTreasure(15);
}

void CPlayerClan::BuildShrine(uint32_t deityBit) {
    CClan::BuildShrine(deityBit);
    AddDeityToList(deityBit);
}

// Decided purely by absence: the recorded king no longer has a seat in the ring. Without the
// kingship, or with no king recorded (SetKingship(false) stores -1), the answer is false.
bool CPlayerClan::KingIsDead() {
    if (!holdsKingship || kingPerson <= 0) return false;
    return std::find(std::begin(ring), std::end(ring), kingPerson) == std::end(ring);
}

// Sets the variable to 1 only if each ring seat holds a person who is available at home and whose
// deity no earlier seat has. The mask collects deity bits: after 001 and 100, a second 100
// overlaps and ends the check. An id without a person, or a deity without a bit, fails it too.
void CPlayerClan::CheckRingDeities() {
    uint32_t seen = 0;
    bool ok = true;
    for (int16_t id : ring) {
        const CPerson* p = Person(id);
        const uint32_t bit = p ? DeityBit(p->Deity()) : 0;
        if (!p || !p->IsAvailableAtHome() || bit == 0 || (seen & bit)) {
            ok = false;
            break;
        }
        seen |= bit;
    }
    ScriptVarSetInt(kVarSevenDeitiesRing, ok ? 1 : 0);
}

// Scripts read the points of areas 11 and 8 from variables, so each change is mirrored there;
// other areas go to the base alone.
void CPlayerClan::SetClanFlag(int16_t area, uint8_t points) {
    CClan::SetClanFlag(area, points);
    if (area == 11) ScriptVarSetInt(kVarMagicArea11Points, points);
    if (area == 8) ScriptVarSetInt(kVarMagicArea8Points, points);
}

// CTribe::ChooseKing takes the kingship from the old king before giving it to the new one, so
// choosing the player's clan again calls this with false and then true. holdsKingship is clear by
// the second call, and only the pending and never-played tests then keep the scene from being
// queued twice.
void CPlayerClan::SetKingship(bool b) {
    constexpr int32_t kKingScene = 1382;
    if (b) {
        const bool shortGame = ScriptVarGetInt(kVarGameLength) == 1;
        if (!holdsKingship && shortGame && !IsScenePending(kKingScene) && season::NeverPlayed(kKingScene))
            QueueScene(kKingScene, static_cast<int16_t>(RollDice(2, 5)));
        ScriptVarSetInt(kVarClearedAtKingship, 0);
    } else {
        kingPerson = -1;
    }
    ScriptVarSetInt(kVarHoldsKingship, b ? 1 : 0);
    // Assigned last because the test above needs to know whether the clan held the kingship before
    // this call.
    holdsKingship = b;
}

// Must compare before the base call, while wildLand is still the old amount. The variable serves
// as both record and marker: going from 40 to 35 under a promise stores 40, and being nonzero it
// keeps later losses from queuing the scene again.
void CPlayerClan::SetWildLand(int16_t v) {
    if (v < wildLand && (ScriptVars[kVarWildlandPromise].IsTrue() || ScriptVars[kVarSecondWildlandPromise].IsTrue()) && ScriptVarGetInt(kVarBrokenPromiseWildland) == 0) {
        ScriptVarSetInt(kVarBrokenPromiseWildland, wildLand);
        QueueScene(341, 1);
    }
    CClan::SetWildLand(v);
}

// Like the next four overrides, this lets the base change the stock and then adds n to a yearly
// tally. The tally takes n as passed in, whatever the stock ends up as.
void CPlayerClan::ConsumeFood(int16_t n) {
    CClan::ConsumeFood(n);
    foodEatenThisYear = Sat16(foodEatenThisYear + n);
}

void CPlayerClan::GainGoods(int16_t n) {
    CClan::GainGoods(n);
    goodsMadeThisYear = Sat16(goodsMadeThisYear + n);
}

void CPlayerClan::GainFood(int16_t n) {
    CClan::GainFood(n);
    foodMadeThisYear = Sat16(foodMadeThisYear + n);
}

void CPlayerClan::AddNewborns(int16_t n) {
    CClan::AddNewborns(n);
    newbornsThisYear = Sat16(newbornsThisYear + n);
}

void CPlayerClan::LoseFood(int16_t n) {
    CClan::LoseFood(n);
    foodSpoiledThisYear = Sat16(foodSpoiledThisYear + n);
}

// The tally is a net figure: +30 followed by -10 leaves 20. The return value is read back after
// SetGoods, so it is the amount actually stored.
int16_t CPlayerClan::ChangeGoods(int16_t n) {
    SetGoods(goods + n);
    goodsTradedThisYear = Sat16(goodsTradedThisYear + n);
    return goods;
}

// Lowers the cap to the number of thralls but never raises it: a cap of 12 with 9 thralls becomes
// 9, and stays 9 if more arrive. Once none are left, morale goes to 0 and the enslaved mark is
// cleared from clans 2 to 44, or to the last clan if there are fewer.
void CPlayerClan::ThrallsChanged() {
    ScriptVarSetInt(kVarThrallCap, std::min(ScriptVarGetInt(kVarThrallCap), thralls.Total()));
    if (thralls.Total() > 0) return;
    ScriptVarSetInt(kVarThrallMorale, 0);
    for (int c = 2; c <= std::min<int>(44, ClanCount()); ++c) ClanByIndex(c)->enslaved = false;
}

// The base part comes first in the stream, and Load has to read in the same order.
void CPlayerClan::Save() const {
    CClan::Save();
    SavePlayerPart();
}

void CPlayerClan::Load() {
    CClan::Load();
    LoadPlayerPart();
}

// The stream has no field tags, so order and width here must match LoadPlayerPart exactly; one
// field added on one side only would shift everything after it. deityList and lastVar109 are
// written as whole ints, while mystery levels are narrowed to 16 bits.
void CPlayerClan::SavePlayerPart() const {
    Put(goodsMadeThisYear), Put(dawnAnswer), Put(ringGapSince), Put(chiefSeatGapSince);
    SaveFileWriteInt(static_cast<int32_t>(deityList));
    Put(earliestEvent), Put(lastReminder56), Put(lastReminder57);
    PutFlag(firstYear);
    Put(foodEatenThisYear), Put(foodMadeThisYear), Put(foodSpoiledThisYear);
    PutFlag(harvestFlagA);
    Put(sacredTimeCounter), Put(huntersShortSince), Put(foodShortSince), Put(landClaim);
    Put(lastEventDraw), Put(lastReportYear), Put(moodPolicy), Put(adultsAdded);
    Put(newbornsThisYear), Put(startingClanType), Put(battlesThisYear), Put(noWeaponthanesSince);
    PutFlag(harvestFlagB);
    for (int16_t v : yearStart) Put(v);
    SaveFileWriteInt(static_cast<int32_t>(lastVar109));
    Put(lastMythwalkDate);
    for (bool f : mythwalkActive) PutFlag(f);
    for (bool f : mythwalkDone) PutFlag(f);
    Put(goodsTradedThisYear), Put(gameStartDate), Put(yearsAsClanType), Put(startExploredHexes);
    for (int m = 1; m <= 15; ++m) Put(static_cast<int16_t>(mysteryLevel[m]));
}

// The comma operator evaluates left to right, which keeps these reads in file order. Passing
// several Get() calls as arguments of one function would lose that guarantee.
void CPlayerClan::LoadPlayerPart() {
    goodsMadeThisYear = Get(), dawnAnswer = Get(), ringGapSince = Get(), chiefSeatGapSince = Get();
    deityList = static_cast<uint32_t>(SaveFileReadInt());
    earliestEvent = Get(), lastReminder56 = Get(), lastReminder57 = Get();
    firstYear = GetFlag();
    foodEatenThisYear = Get(), foodMadeThisYear = Get(), foodSpoiledThisYear = Get();
    harvestFlagA = GetFlag();
    sacredTimeCounter = Get(), huntersShortSince = Get(), foodShortSince = Get(), landClaim = Get();
    lastEventDraw = Get(), lastReportYear = Get(), moodPolicy = Get(), adultsAdded = Get();
    newbornsThisYear = Get(), startingClanType = Get(), battlesThisYear = Get(), noWeaponthanesSince = Get();
    harvestFlagB = GetFlag();
    for (int16_t& v : yearStart) v = Get();
    lastVar109 = static_cast<uint32_t>(SaveFileReadInt());
    lastMythwalkDate = Get();
    for (bool& f : mythwalkActive) f = GetFlag();
    for (bool& f : mythwalkDone) f = GetFlag();
    goodsTradedThisYear = Get(), gameStartDate = Get(), yearsAsClanType = Get(), startExploredHexes = Get();
    for (int m = 1; m <= 15; ++m) mysteryLevel[m] = Get();
    // These three are not in the save file, so they are reset here rather than carried over from
    // the game played before loading.
    mapStartCount = 0;
    scene68SeenLast = scene68Seen = false;
}

}  // namespace wymr
