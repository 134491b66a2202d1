/*
 * Holds the queue of scenes, missions and events that wait for their countdown, and picks new
 * scenes for it. Entries are appended with a countdown, CountDownPendingEntries lowers them all,
 * and the due functions hand out the smallest once it reaches 0 or less. An entry that is handed
 * out stays in the queue until it is removed by id or by PrepareDueAttack. The pointers handed out
 * lead into the vector, so adding or removing entries invalidates them. Status and play counts
 * live in the scene file's arrays and are updated separately from the queue.
 */
#include "game/scene/pending/pending_queue.h"

#include <algorithm>
#include <cstddef>

#include "game/scene/dice/dice.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_eligibility.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/save/save_file.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

// Carries the previous picks, the forced scene and the off switch from one pick to the next; only
// the two previous picks go into the save file.
CScenePicking ScenePicking;

namespace {
std::vector<CPendingScene> g_queue;
// Scenes seen in any game of this run, while no store keeps them.
std::vector<int32_t> g_seenEver;
// While a store is set it answers alone, and the list above is neither read nor extended.
const CSeenSceneStore* g_seenStore = nullptr;

// Scene ids index the per-scene arrays only inside the file's range.
int16_t* StatusOf(int32_t id) {
    int16_t* status = SceneStatus();
    // Ids start at 1 and the array at 0, so scene 1 uses element 0.
    return status && id >= 1 && id <= SceneCount() ? &status[id - 1] : nullptr;
}
int16_t StatusValue(int32_t id) {
    const int16_t* s = StatusOf(id);
    return s ? *s : 0;
}
int16_t PlayCount(int32_t id) {
    int16_t* counts = ScenePlayCounts();
    return counts && id >= 1 && id <= SceneCount() ? counts[id - 1] : 0;
}
bool Played(int32_t id) { return PlayCount(id) > 0; }

// Ordinary scenes that do not use up the turn; see OccupiesTurn.
constexpr int32_t kTurnlessScenes[] = {76, 77, 78, 79, 81, 83, 84, 90, 93, 96, 97};

CPendingScene Entry(int32_t id, int32_t kind, int16_t countdown, int16_t strength, int16_t target) {
    CPendingScene e;
    e.id = id;
    e.kind = kind;
    e.countdown = countdown;
    e.strength = strength;
    e.mission.target = target;
    return e;
}
}  // namespace

void QueueScene(int32_t id, int16_t countdown) {
    // Scene 713 may wait only once, while other ids can be in the queue several times.
    if (id == 713 && IsScenePending(713)) return;
    g_queue.push_back(Entry(id, SceneKindOf(id), countdown, 0, 0));
    if (int16_t* status = StatusOf(id)) *status = kStatusQueued;
}

void QueuePendingMission(int32_t kind, int16_t countdown, int16_t target, int16_t strength) {
    // Missions and events have id 0, so only their kind tells them apart and a search by id cannot
    // single one out.
    g_queue.push_back(Entry(0, kind, countdown, strength, target));
}

void QueuePendingEvent(int32_t kind, int16_t countdown, int16_t target) {
    g_queue.push_back(Entry(0, kind, countdown, 0, target));
}

void QueueMissionEntry(int32_t kind, const CMissionInfo& mission) {
    CPendingScene e = Entry(0, kind, mission.travelTime, 0, 0);
    // The whole record replaces the one made by Entry, which is why the target passed above is
    // just 0.
    e.mission = mission;
    g_queue.push_back(e);
}

bool SceneSeenEver(int32_t id) {
    if (g_seenStore) return g_seenStore->seen(id);
    return std::find(g_seenEver.begin(), g_seenEver.end(), id) != g_seenEver.end();
}
void MarkSceneSeenEver(int32_t id) {
    // The early return keeps the list free of duplicates.
    if (SceneSeenEver(id)) return;
    if (g_seenStore) g_seenStore->mark(id);
    else g_seenEver.push_back(id);
}
void SetSeenSceneStore(const CSeenSceneStore* store) { g_seenStore = store; }
void ClearScenesSeenEver() { g_seenEver.clear(); }

void QueueSceneOnce(int32_t id, int16_t countdown) {
    if (SceneSeenEver(id)) return;
    // Marked when queued, not when played, so a second call does nothing even if the scene has not
    // come up yet.
    MarkSceneSeenEver(id);
    QueueScene(id, countdown);
}

bool IsScenePending(int32_t id) {
    return std::any_of(g_queue.begin(), g_queue.end(), [id](const CPendingScene& e) { return e.id == id; });
}

bool IsSceneAvailable(int32_t id) {
    const int16_t status = StatusValue(id);
    // A remaining cooldown of 1 to 4 still counts as available here, whereas PickSeasonalScene
    // demands that none is left.
    return status != kStatusQueued && status <= 4 && !IsScenePending(id);
}

// Removes one entry only, the one of this id that is due soonest; among equals the one queued
// first goes. The scene's status is not touched.
int16_t RemovePendingScene(int32_t id) {
    auto best = g_queue.end();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it)
        if (it->id == id && (best == g_queue.end() || it->countdown < best->countdown)) best = it;
    if (best == g_queue.end()) return kNoCountdown;
    const int16_t countdown = best->countdown;
    g_queue.erase(best);
    return countdown;
}

// Starts the at-once scenes that are due and drops them from the queue, then stops at the first
// entry of another sort. The result is the smallest countdown, and out is null when no entry lies
// below kNoCountdown.
int16_t FindDueEntry(const CPendingScene*& out) {
    for (;;) {
        int16_t smallest = kNoCountdown;
        out = nullptr;
        for (const CPendingScene& e : g_queue)
            if (e.countdown < smallest) {
                // The strict comparison lets the entry queued first win a tie.
                smallest = e.countdown;
                out = &e;
            }
        if (!out || out->countdown > 0 || (out->kind != kSceneKindAtOnce && out->kind != kSceneMarkerAtOnce) || out->id < 1 || out->id > 1761)
            return smallest;
        // The id is copied because removing the entry leaves out pointing at stale data. The entry
        // goes even when there is no current scene to start it.
        const int32_t id = out->id;
        if (CScene* scene = CurrentScene()) scene->StartScene(id);
        RemovePendingScene(id);
    }
}

const CPendingScene* TakeDuePendingEntry(int apply) {
    const CPendingScene* due = nullptr;
    // The call must stand first, since it sets due for the test that follows it.
    if (FindDueEntry(due) > 0 || !due) return nullptr;
    // The subtraction turns the read-only pointer into an index, which gives access to the entry
    // in place for the changes below.
    CPendingScene& entry = g_queue[static_cast<size_t>(due - g_queue.data())];
    // A seasonal entry is only a placeholder until now. Its scene is chosen when it falls due, and
    // the id may become 0 when nothing is picked.
    if (apply != 0 && entry.kind == kSceneKindSeasonalPick) {
        entry.id = PickSeasonalScene();
        entry.kind = kSceneKindOrdinary;
    }
    // Only apply = 1 reports a returning party to the clan; other nonzero values just settle the
    // seasonal pick.
    if (apply == 1 && (entry.kind == kMissionEmissary || entry.kind == kMissionCaravan || entry.kind == kMissionExploration))
        ClanLink().MissionReturns(entry);
    return &entry;
}

bool PrepareDueAttack(const CPendingScene* entry) {
    // Accepts only a pointer into the present queue, as the place computed from it is used for the
    // removal.
    if (!entry || g_queue.empty() || entry < g_queue.data() || entry >= g_queue.data() + g_queue.size()) return false;
    // By place: the clan rules below may queue more and move the array.
    const size_t place = static_cast<size_t>(entry - g_queue.data());
    const CPendingScene e = *entry;
    const int16_t t = e.Target();
    // A negative target is a tribe: -3 puts -3 into the opponent variable and loads tribe 3 as the
    // attacker. Otherwise the opponent variable receives a clan reference.
    if (t < 0) {
        ScriptVarSetInt(kVarOpponent, t);
        ScriptLoadTribe(static_cast<int16_t>(-t));
        ScriptVars[kVarAttackingTribe] = ScriptAccumulator;
    } else {
        ScriptLoadClan(t);
        ScriptVars[kVarOpponent] = ScriptAccumulator;
    }
    bool result = true;
    if (e.kind == kMissionCattleRaid) {
        ClanLink().SetRequestedObjective(0);
        // Only a cattle raid can give false; for the other kinds the result stays true.
        result = ClanLink().SpotsRaid(60, t);
    } else {
        ClanLink().SetRequestedObjective(e.strength);
    }
    // The entry itself, not merely one with the same id: events and raids all have id 0.
    g_queue.erase(g_queue.begin() + static_cast<std::ptrdiff_t>(place));
    return result;
}

bool OccupiesTurn(const CPendingScene& entry) {
    if (entry.kind == kSceneKindOrdinary)
        return std::find(std::begin(kTurnlessScenes), std::end(kTurnlessScenes), entry.id) == std::end(kTurnlessScenes);
    // Apart from ordinary scenes, only these two kinds take up the turn.
    return entry.kind == kMissionRaid || entry.kind == kMissionCattleRaid;
}

void CountDownPendingEntries(int units) {
    // Countdowns may fall below 0, and the most overdue entry is then found first.
    for (CPendingScene& e : g_queue) e.countdown = static_cast<int16_t>(e.countdown - units);
}

void DecrementSceneCooldowns() {
    int16_t* status = SceneStatus();
    // Only positive values drop, so a cooldown stops at 0.
    for (int i = 0; status && i < SceneCount(); ++i)
        if (status[i] > 0) --status[i];
}

void ClearPendingScenes() {
    g_queue.clear();
    int16_t* status = SceneStatus();
    int16_t* counts = ScenePlayCounts();
    // Both arrays must be present, or neither is cleared.
    for (int i = 0; status && counts && i < SceneCount(); ++i) status[i] = counts[i] = 0;
    // A new game picks from the whole Sacred Time list again.
    if (uint8_t* used = SacredTimeUsed())
        for (int k = 0; k < SacredTimeListLength(); ++k) used[k] = 0;
    // Also forgets a forced scene and the off switch, so either has to be set after this call.
    ScenePicking = {};
}

void QueueStartingScenes() {
    // A countdown of -1 makes this scene due at once, ahead of entries at 0.
    QueueScene(336, -1);
    // The roll is raised to at least 12, and the next one to at least 13, so neither scene can
    // come earlier.
    QueueScene(583, static_cast<int16_t>(std::max(RollDice(4, 7), 12)));
    QueueScene(594, static_cast<int16_t>(std::max(RollDice(6, 13), 13)));
}

bool DropPendingScene(int32_t id) {
    const size_t before = g_queue.size();
    // Drops every entry of the id, unlike RemovePendingScene, which takes one.
    std::erase_if(g_queue, [id](const CPendingScene& e) { return e.id == id; });
    return g_queue.size() != before;
}

const std::vector<CPendingScene>& PendingScenes() { return g_queue; }
// Empties the queue alone; statuses, play counts and the picking state stay.
void ClearPendingQueue() { g_queue.clear(); }

namespace {
// The Sacred Time rules that ask the player's clan: the pick, its replacement, or 0.
int32_t ClanSacredTimeRule(int32_t pick) {
    CClanLink& clan = ClanLink();
    switch (pick) {
    case 200: {
        const int strongest = clan.StrongestContactClan();
        // No scene when there is no such clan, or when it is the one held in the refused-clan
        // variable.
        return strongest == 0 || ScriptVars[kVarRefusedSacredTimeClan].ClanIndex() == strongest ? 0 : pick;
    }
    case 206: return clan.Tribe() != 0 ? 0 : pick;
    case 207: return clan.Tribe() == 0 ? 0 : pick;
    case 211:
    case 212: return clan.ContactWith(34) <= 1 || ScriptVarGetInt(kVarShortYearsLeft) != 0 ? 0 : pick;
    case 220:
    case 223: return clan.FeudCount() == 0 ? 0 : pick;
    case 232:
    case 233: return clan.Weaponthanes() <= 0 ? 0 : pick;
    case 242:
    case 243: {
        // The standing decides between the two scenes whichever was drawn: 6 or more gives 242, -6
        // or less gives 243, and a value between them, such as 5, gives none.
        const int x = clan.Standing();
        if (x >= 6) return 242;
        if (x <= -6) return 243;
        return 0;
    }
    case 1683: {
        const int person = clan.PersonWithTrait(1);
        if (person == 0) return 0;
        // The scene finds its person in the variable set below. Loading it also changes the
        // accumulator and the subject's sex.
        ScriptLoadPerson(kScriptPlayerClan, static_cast<int16_t>(person));
        ScriptVars[kVarSacredTimePerson] = ScriptAccumulator;
        return pick;
    }
    // Without contact with clan 31 the pick is replaced by 209 instead of being refused.
    case 1685: return clan.ContactWith(31) == 0 ? 209 : pick;
    default: return pick;
    }
}

// Seasonal attempts 11 to 14: a scene, or 0.
int32_t SpecialAttempt(int a) {
    CClanLink& clan = ClanLink();
    const int level = ScriptVarGetInt(kVarDifficulty);
    switch (a) {
    case 11:
        if (RollDie(2) == 1) {
            // The order sets the preference: 1731 is considered only when 1730 has been seen or is
            // not eligible.
            for (int32_t id : {1730, 1731})
                if (!SceneSeenEver(id) && IsSceneEligible(id)) {
                    MarkSceneSeenEver(id);
                    return id;
                }
            return 0;
        }
        if (SceneSeenEver(697)) return 0;
        MarkSceneSeenEver(697);
        return 697;
    case 12: {
        if (RollDie(4) != 1) return 0;
        if (GameSeason() == 2) return 474;
        constexpr int32_t kScenes[] = {1463, 1464, 1465, 1466, 1469, 544, 545, 546, 547, 550};
        // The order matters: a clan without a tribe rolls among the first five, and a clan with
        // one among all ten.
        return kScenes[RollDie(clan.Tribe() != 0 ? 10 : 5) - 1];
    }
    case 13: {
        // Passes once in level + 1 rolls: half the time at level 1, a quarter at level 3.
        if (RollDie(level + 1) != 1) return 0;
        if (clan.Magic() <= 0) return RollDie(2) == 1 ? 780 : 1340;
        if (clan.WoundedAndSick() > 15) return 1234;
        if (clan.ShortOfHorses() && clan.Tribe() == 0 && RollDie(2) == 1 && clan.Cows() > 100) return 1625;
        if (clan.Horses() <= clan.Weaponthanes() && RollDie(2) == 1) return 1243;
        // Scene 431 fills three of the ten places, so it comes up three times in ten.
        constexpr int32_t kScenes[] = {1238, 1241, 1275, 1251, 1257, 1470, 1242, 431, 431, 431};
        return kScenes[RollDie(10) - 1];
    }
    case 14: {
        // Passes more often as the level rises: one time in three at level 1, always at level 3.
        if (RollDie(3) > level) return 0;
        // The first hostile clan that matches decides, so the order of these tests is their
        // priority.
        if (clan.AttitudeTo(29) <= -75) return 683;
        if (clan.AttitudeTo(41) <= -75 && ScriptVarGetInt(kVarNoScenes907And963) == 0) return 907;
        if (clan.AttitudeTo(33) <= -75) return 906;
        if (clan.AttitudeTo(44) < -66) return 702;
        if (clan.AttitudeTo(40) < -66 && ScriptVarGetInt(kVarThreatThird) > 0) return 1462;
        if (clan.AttitudeTo(30) < -71) return 685;
        return 0;
    }
    default: return 0;
    }
}
}  // namespace

// Gives 0 unless the person exists, is alive and available, and the blocking variable is a plain 0
// without text. The story scenes are tried first; failing those, a die chooses a variant of scene
// 1717.
int32_t PickPersonScene() {
    CAdvisor person;
    const CScriptValue& chosen = ScriptVars[kVarPersonScenesBlocked];
    if (!ClanLink().PersonById(ScriptVars[kVarCreatedPerson265].PersonIndex(), person) || !chosen.EqualsInt(0) || chosen.HasText() ||
        !person.alive || !person.available)
        return 0;
    if (ScriptVarGetInt(kVarScenes1719Condition) >= 3 && ClanLink().ProsperityScore() > 4) {
        // The order matters: 1721 comes before the others when allowed, and 1719 and 1723 need
        // 1715 to have been played.
        if (!Played(1721) && ScriptVarGetInt(kVarPersonScene1721Allowed) > 0) return 1721;
        if (Played(1715)) {
            if (!Played(1719)) return 1719;
            if (!Played(1723) && !IsScenePending(1728) && person.age < 43) return 1723;
        }
    }
    int d = RollDie(13);
    // As long as 697 has never been seen, half of the calls force variant 1, whatever the die
    // above gave.
    if (RollDie(2) == 1 && !SceneSeenEver(697)) {
        MarkSceneSeenEver(697);
        d = 1;
    }
    bool accepted = false;
    switch (d) {
    case 1:
    // Roll 13 repeats variant 1, which so gets two chances in 13.
    case 13: accepted = !Played(697); break;
    case 2: accepted = IsSceneAvailable(1012); break;
    case 3: accepted = !IsScenePending(601); break;
    case 4: accepted = !Played(476); break;
    case 5: accepted = !Played(501); break;
    // Without an ownership function installed, the treasure counts as not owned.
    case 6: accepted = !(ScriptTreasureOwned && ScriptTreasureOwned(123)); break;
    case 7: accepted = IsSceneAvailable(1233); break;
    case 8: accepted = ScriptVarGetInt(kVarPersonVariant8Refused) == 0; break;
    case 9: accepted = !Played(1013); break;
    case 10: accepted = !Played(780); break;
    case 11: accepted = !Played(1143); break;
    case 12: accepted = !Played(1673) && ClanLink().Magic() > 0; break;
    default: break;
    }
    // A refused variant is not rolled again, so this attempt simply yields nothing.
    if (!accepted) return 0;
    // Scene 1717 serves all the variants, and this variable tells which one was chosen.
    ScriptVarSetInt(kVarPersonSceneVariant, d == 13 ? 1 : d);
    return 1717;
}

int MythwalkDeity(int n) {
    constexpr int kDeity[] = {11, 13, 15, 6, 7, 8, 5, 9, 14};
    // The table runs parallel to the scene table in MythwalkSceneIfAvailable: n = 4 is deity 6 and
    // scene 1538. A change to one needs the same change in the other.
    return n >= 1 && n <= 9 ? kDeity[n - 1] : 0;
}

int32_t MythwalkSceneIfAvailable(int n) {
    constexpr int32_t kScene[] = {1509, 1586, 1524, 1538, 1548, 1494, 1599, 1484, 1564};
    if (n < 1 || n > 9) return 0;
    return ClanLink().DeityLevel(MythwalkDeity(n)) >= 2 ? kScene[n - 1] : 0;
}

// Writes unlabelled values in the order in which LoadPendingScenes reads them. The two sizes come
// first so that the loader can reject a save before it fills anything.
void SavePendingScenes() {
    const int n = SceneCount();
    const int length = SacredTimeListLength();
    SaveFileWriteShort(static_cast<int16_t>(n));
    SaveFileWriteShort(static_cast<int16_t>(length));
    SaveFileWriteShort(static_cast<int16_t>(ScenePicking.previousSacredTimePick));
    SaveFileWriteShort(static_cast<int16_t>(ScenePicking.previousSeasonalPick));
    const uint8_t* used = SacredTimeUsed();
    // A missing array is written as false values, which keeps the number of entries right; the
    // counts and statuses below do likewise with 0.
    for (int k = 0; k < length; ++k) SaveFileWriteBool(used && used[k]);
    SaveFileWriteShort(static_cast<int16_t>(g_queue.size()));
    for (const CPendingScene& e : g_queue) {
        SaveFileWriteShort(static_cast<int16_t>(e.id));
        SaveFileWriteShort(static_cast<int16_t>(e.kind));
        SaveFileWriteShort(e.countdown);
        SaveFileWriteShort(e.strength);
        e.mission.Save();
    }
    const int16_t* counts = ScenePlayCounts();
    const int16_t* status = SceneStatus();
    for (int i = 0; i < n; ++i) SaveFileWriteShort(counts ? counts[i] : 0);
    for (int i = 0; i < n; ++i) SaveFileWriteShort(status ? status[i] : 0);
}

void LoadPendingScenes() {
    const int n = SceneCount();
    const int stored = SaveFileReadShort();
    // Besides the present number of scenes, two smaller ones are accepted. Scenes beyond the
    // stored number then keep the counts and statuses they already have.
    if (!(stored == n || ((stored == 1647 || stored == 1687) && stored <= n))) throw SaveCode("scen");
    const int length = SaveFileReadShort();
    if (length != SacredTimeListLength() && length != 53) throw SaveCode("rumo");
    ScenePicking.previousSacredTimePick = SaveFileReadShort();
    ScenePicking.previousSeasonalPick = SaveFileReadShort();
    uint8_t* used = SacredTimeUsed();
    for (int k = 0; k < length; ++k) {
        // The value is read even when there is no array to hold it, since the position in the file
        // must move on.
        const bool b = SaveFileReadBool();
        if (used) used[k] = b ? 1 : 0;
    }
    g_queue.clear();
    const int entries = SaveFileReadShort();
    for (int k = 0; k < entries; ++k) {
        CPendingScene e;
        e.id = SaveFileReadShort();
        e.kind = SaveFileReadShort();
        e.countdown = SaveFileReadShort();
        e.strength = SaveFileReadShort();
        e.mission.Load();
        g_queue.push_back(e);
    }
    int16_t* counts = ScenePlayCounts();
    int16_t* status = SceneStatus();
    for (int i = 0; i < stored; ++i) {
        const int16_t v = SaveFileReadShort();
        if (counts) counts[i] = v;
    }
    for (int i = 0; i < stored; ++i) {
        const int16_t v = SaveFileReadShort();
        if (status) status[i] = v;
    }
}

int32_t PickSacredTimeScene() {
    const int length = SacredTimeListLength();
    uint8_t* used = SacredTimeUsed();
    int k = RollDie(length) - 1;
    // A repeat is rolled again only once, so the same scene can still come twice running.
    if (SacredTimeListEntry(k) == ScenePicking.previousSacredTimePick) k = RollDie(length) - 1;
    int32_t pick = SacredTimeListEntry(k);
    ScenePicking.previousSacredTimePick = pick;
    // Remembered for every place in the list, but only scenes 202 to 205 and 208 are refused for
    // it.
    const bool entryUsed = used && k >= 0 && used[k];
    bool refused = false;
    switch (pick) {
    case 197:
    case 198: refused = ScriptVarGetInt(kVarShortYearsLeft) != 0; break;
    case 202:
    case 203:
    case 204:
    case 205: refused = entryUsed; break;
    case 208: refused = entryUsed || Played(909); break;
    case 244:
    case 245: {
        const int v = ScriptVarGetInt(kVarVictories);
        // From 5 to 15 victories neither scene fits. Below 5 the pick becomes 245 and above 15 it
        // becomes 244, whichever was drawn.
        if (v >= 5 && v <= 15) refused = true;
        else pick = v < 5 ? 245 : 244;
        break;
    }
    default: pick = ClanSacredTimeRule(pick); refused = pick == 0;
    }
    if (refused) {
        // A refusal also clears the previous pick, so the next call may draw any entry without a
        // second roll.
        ScenePicking.previousSacredTimePick = 0;
        return 0;
    }
    ScenePicking.previousSacredTimePick = pick;
    // Marks the place that was drawn, even when a rule has replaced its scene with another.
    if (used && k >= 0 && k < length) used[k] = 1;
    return pick;
}

// Tries a random scene on each pass, with special sources on certain attempts, until one gets
// through the checks. The result becomes the previous pick, which the next call will not repeat
// except through an exempt person scene or the final fallback.
int32_t PickSeasonalScene() {
    if (ScenePicking.seasonalScenesOff) return 0;
    int32_t result = 0;
    for (int a = 0;; ++a) {
        result = RollDie(SceneCount());
        bool exempt = false;
        // Person scenes have passed their own conditions and skip the common checks; a 0 from here
        // moves on to the next attempt.
        if (a == 7) {
            result = PickPersonScene();
            exempt = result == 1717 || result == 1719 || result == 1721 || result == 1723;
        } else if (a == 10) {
            if (ScriptVarGetInt(kVarHoldsKingship) != 0 && RollDie(3) == 1) {
                constexpr int32_t kScenes[] = {1393, 1394, 1395, 1677};
                result = kScenes[RollDie(4) - 1];
                // A kingship scene that has been played gives way to 1677.
                if (Played(result)) result = 1677;
            }
        } else if (a >= 11 && a <= 14) {
            // A special attempt without a result leaves the random scene drawn above in place.
            if (const int32_t special = SpecialAttempt(a)) result = special;
        } else if (a == 15) {
            if (RollDie(2) == 1 && ScriptVarGetInt(kVarWorstEnemiesAnswer) == 5) result = 464;
        }
        if (ScenePicking.forcedSeasonalScene != 0) {
            // A forced scene is used up by one attempt. It still faces the checks below, so one
            // that is not eligible is lost.
            result = ScenePicking.forcedSeasonalScene;
            ScenePicking.forcedSeasonalScene = 0;
        }
        // Being played more than three times bars a scene only in attempts 0 to 19; after that the
        // search settles for one that has been seen often.
        if (!exempt && result != 0 &&
            (StatusValue(result) > 0 || !IsSceneEligible(result) || (PlayCount(result) > 3 && a < 20) ||
             result == ScenePicking.previousSeasonalPick))
            result = 0;
        // Bounds the search: the last attempt settles on scene 1 without regard to its
        // eligibility.
        if (a + 1 >= kSeasonalPickAttempts) {
            result = 1;
            break;
        }
        if (result != 0) break;
    }
    ScenePicking.previousSeasonalPick = result;
    return result;
}

}  // namespace wymr
