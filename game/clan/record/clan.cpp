/*
 * Keeps the registry of clans, builds new clans with their starting values and works out what a
 * clan can spare. A clan enters itself in the registry when constructed, and the first one becomes
 * the player's clan and connects the script hooks to the registry. Set-up then runs from general
 * to particular: kind, name, common values, dice-drawn extras and finally the changes for single
 * clan numbers. Clan numbers are 1-based places in the registry, and much of the set-up depends on
 * them. ClearClans deletes the clans and disconnects the hooks again.
 */
#include "game/clan/record/clan.h"

#include <algorithm>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/clan/record/tribe.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/script_world.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// The registry owns the clans through plain pointers. clanCount is kept apart from clans.size()
// because a clan under construction is already in the vector but not yet counted.
struct Registry {
    std::vector<CClan*> clans;
    int16_t clanCount = 0;
    CClan* playerClan = nullptr;
    int16_t playerClanIndex = 0;
    CShortList namePool;
    int16_t namePoolCount = 0;
    int16_t specialChiefNameIndex = 0;
    int16_t reservedPersonId = -1;
    int16_t lastBestPerson = -1;
    const CClan* lastBestPersonClan = nullptr;
    CScriptValue newlyDead;
    CScriptValue candidateSet;
};

Registry g_registry;

constexpr int kDeedAchievement = 42;

// What script values and dice see of the clans while the registry holds any.
class ClanScriptWorld : public CScriptWorld {
public:
    int ClanCount() const override { return static_cast<int>(g_registry.clans.size()); }
    // ClanByIndex falls back to the player's clan, so the pointer is not null while this world is
    // connected.
    const char* ClanName(int index) const override { return ClanByIndex(index)->name.c_str(); }
    // The id is looked up in the player's clan only. When nobody is found, the result is null and
    // *sex is left as it was.
    const char* PersonName(int id, uint16_t* sex) const override {
        const CPerson* p = g_registry.playerClan ? g_registry.playerClan->Person(id) : nullptr;
        if (!p) return nullptr;
        *sex = static_cast<uint16_t>(p->sex);
        return p->name.c_str();
    }
    const char* TreasureName(int kind) const override { return WorldTreasureName(kind); }
    int TribeCount() const override { return static_cast<int>(Tribes().size()); }
    const char* TribeName(int index) const override {
        const CTribe* t = TribeById(index);
        return t ? t->name.c_str() : "";
    }
};

const ClanScriptWorld g_clanWorld;

// Scripts call this through ScriptTreasureOwned; without a player's clan the answer is no.
bool PlayerOwnsTreasure(int kind) { return g_registry.playerClan && g_registry.playerClan->treasures.TreasureOwned(kind); }

}  // namespace

const std::vector<CClan*>& Clans() { return g_registry.clans; }
int16_t ClanCount() { return g_registry.clanCount; }
CClan* PlayerClan() { return g_registry.playerClan; }
int16_t PlayerClanIndex() { return g_registry.playerClanIndex; }
CShortList& NamePool() { return g_registry.namePool; }
// This and the other accessors that return a plain reference let callers write to the registry
// directly. FillNamePool takes a count above zero to mean that the pool is already filled.
int16_t& NamePoolCount() { return g_registry.namePoolCount; }
int16_t& SpecialChiefNameIndex() { return g_registry.specialChiefNameIndex; }
int16_t& ReservedPersonId() { return g_registry.reservedPersonId; }
int16_t& LastBestPerson() { return g_registry.lastBestPerson; }
const CClan*& LastBestPersonClan() { return g_registry.lastBestPersonClan; }
CScriptValue& NewlyDead() { return g_registry.newlyDead; }
CScriptValue& CandidateSet() { return g_registry.candidateSet; }

// With three clans, 3 gives slot 2, while 0 or 4 gives the player's clan, which is null before any
// clan exists. A clan in set-up isn't counted until SetupName ends, so its own number also gives
// the player's clan until then.
CClan* ClanByIndex(int n) {
    if (n >= 1 && n <= g_registry.clanCount && n <= static_cast<int>(g_registry.clans.size()))
        return g_registry.clans[static_cast<size_t>(n - 1)];
    return g_registry.playerClan;
}

// The hooks read the registry, so they are taken down with it. The name pool is kept; ResetClans
// empties that too. The next clan constructed becomes the player's.
void ClearClans() {
    for (CClan* c : g_registry.clans) delete c;
    g_registry.clans.clear();
    g_registry.clanCount = 0;
    g_registry.playerClan = nullptr;
    g_registry.playerClanIndex = 0;
    SetScriptWorld(nullptr);
    SetScriptAttributes(nullptr);
    ScriptTreasureOwned = nullptr;
}

void ResetClans() {
    ClearClans();
    ClearTribes();
    g_registry.namePool.Clear();
    g_registry.namePoolCount = 0;
    g_registry.clanCount = 0;
}

void FillNamePool(bool shuffle) {
    if (g_registry.namePoolCount > 0) return;
    const auto& table = World().clanNames;
    CShortList& pool = g_registry.namePool;
    for (size_t i = 0; i < table.size(); ++i) pool.Add(static_cast<int16_t>(i));
    // The count is the table's size and doesn't shrink as names are given out, so later calls
    // return at once until ResetClans.
    g_registry.namePoolCount = static_cast<int16_t>(table.size());
    if (!shuffle || pool.Empty()) return;
    // The loop below ends only if some name has at most 10 bytes; this check keeps it from
    // shuffling for ever.
    bool anyShort = false;
    for (const WorldNamePair& p : table) anyShort = anyShort || p.singular.size() <= 10;
    // The first entry names the player's clan; it wants a short name. With none to be had
    // one shuffle is all.
    do pool.Shuffle();
    while (anyShort && table[static_cast<size_t>(pool[0])].singular.size() > 10);
}

CClan::CClan(bool runSetup) {
    ring[0] = ring[1] = ring[2] = ring[3] = ring[4] = ring[5] = ring[6] = -1;
    // Clans after the first can fill the pool themselves, in table order. The first can't, so
    // FillNamePool has to run before it if it is to get a name from the pool.
    if (g_registry.namePoolCount == 0 && g_registry.clanCount != 0) FillNamePool(false);
    // From here on the registry owns the object and ClearClans will delete it, so a clan must be
    // created with new.
    g_registry.clans.push_back(this);
    index = static_cast<int16_t>(g_registry.clans.size());
    // This must come before RunSetup, which asks whether the clan is the player's and reads
    // playerClan.
    if (!g_registry.playerClan) {
        g_registry.playerClan = this;
        g_registry.playerClanIndex = index;
        SetScriptWorld(&g_clanWorld);
        SetScriptAttributes(ClanScriptAttributes());
        ScriptTreasureOwned = PlayerOwnsTreasure;
    }
    // Both ways count the clan exactly once: SetupName does it at the end of the set-up path.
    if (runSetup) RunSetup();
    else ++g_registry.clanCount;
}

// The clamp works on the int before it is narrowed: -5 becomes 0 and 40000 becomes 32000.
int16_t CClan::SetGoods(int v) {
    goods = static_cast<int16_t>(v < 0 ? 0 : v > 32000 ? 32000 : v);
    return goods;
}

// Zero and negative amounts are ignored; ChangeGoods is the one that takes losses.
void CClan::GainGoods(int16_t n) {
    if (n > 0) goods = Sat16(goods + n);
}

// The limit is tested before adding, so 29990 plus 500 gives 30490. From 30000 on the call changes
// nothing, whatever the sign of n.
void CClan::GainFood(int16_t n) {
    if (food < 30000) food = Sat16(food + n);
}

// The sum is an int, so a loss greater than the stock, such as 100 less 150, ends at 0.
int16_t CClan::ChangeGoods(int16_t n) {
    int v = goods + n;
    goods = Sat16(v < 0 ? 0 : v);
    return goods;
}

void CClan::SetClanFlag(int16_t area, uint8_t points) {
    if (area >= 1 && area <= 12) clanFlags[MagicAreaSlot(static_cast<MagicArea>(area))] = points;
}

// The plural name is not changed. For the player's clan the script variable must follow: its value
// holds the clan tag in the upper 16 bits and the index in the lower 16.
void CClan::SetName(const std::string& text) {
    name = text;
    if (this != g_registry.playerClan) return;
    ScriptVarSetValueWithText(kVarPlayerClan, kScriptClanTag << 16 | (index & 0xFFFF), name);
    TellStoryScreen(11);
}

void CClan::AddDeed(const std::string& text) {
    if (!deeds.empty()) deeds += "; ";
    deeds += text;
    // Each added deed reports the achievement, whichever clan it belongs to.
    ReportAchievement(kDeedAchievement, 100);
}

namespace {

// The two clan numbers treated this way get fixed spare amounts, whatever their real stocks.
bool Wanderers(const CClan& c) { return c.index == 31 || c.index == 32; }
int16_t NotBelowZero(int v) { return Sat16(v < 0 ? 0 : v); }

}  // namespace

// Nobles and weaponthanes are subtracted once more on top of the population, so a healthy one
// holds back two units of food. Each point of the difficulty bonus counts as 25 more food.
int16_t CClan::SpareFood() {
    if (Wanderers(*this)) return 20;
    return NotBelowZero(food + ScriptVarGetInt(kVarDifficultyBonus) * 25 - TotalPopulation() - ChildCount() - nobles.Total() -
                        NobleCount(5) - weaponthanes.Total());
}

int16_t CClan::SpareCows() {
    if (Wanderers(*this)) return 0;
    const int heads = TotalPopulation() + ChildCount();
    // The herd held back is the larger of nine tenths of a cow per head, rounded down, and two per
    // field. With 500 heads and 105 fields that is 450 rather than 210.
    return NotBelowZero(CattleKept() - std::max(static_cast<int>(heads * 0.9), fields * 2));
}

// Fifteen goods are held back: a stock of 100 spares 85, and one of 10 spares none.
int16_t CClan::SpareGoods() const { return Wanderers(*this) ? 20 : NotBelowZero(goods - 15); }

int16_t CClan::SpareHorses() const {
    if (Wanderers(*this)) return 0;
    // One horse is held back per weaponthane and one for every two nobles; the division drops the
    // remainder, so 27 nobles hold back 13.
    return NotBelowZero(horses - (weaponthanes.Total() + (nobles.Total() + NobleCount(5)) / 2));
}

// Only the healthy are taken from each group, since the sick and wounded come in through their own
// counts. Children are left out, which is why the spare calculations add them.
int16_t CClan::TotalPopulation() {
    int n = crafters.healthy + farmers.healthy + weaponthanes.healthy + hunters.healthy + NobleCount(0) +
            nobles.healthy + thralls.healthy + SickCount(true) + WoundedCount(true);
    return Sat16(n);
}

// The new-clan set-up.
void CClan::RunSetup() {
    // SetupName and the shrine rolls below depend on the kind, so it is settled first. Number 1 is
    // the player's, 27 to 44 are factions, and the rest, including those above 44, are ordinary.
    kind = index >= 27 && index <= 44 ? kFactionClanKind : index > 1 ? kOrdinaryClanKind : kPlayerClanKind;
    tribe = 0;
    SetupName();
    active = true;
    swordTradition = index % 2 == 0 ? 1 : 0;
    scriptFlag = true;
    cows = 800;
    // Each entry starts at 19 to 21.
    for (int16_t& c : children) c = static_cast<int16_t>(RollDie(3) + 18);
    clanType = kClanBalanced;
    crafters = {10, 0, 0, 0};
    fields = 105;
    scriptCount = 0;
    farmers = {415, 0, 0, 0};
    food = IsPlayer() ? 500 : 2000;
    goods = 100;
    greatTempleMask = 0;
    sowing = harvestWork = reserved1 = 0;
    horses = 50;
    weaponthanes = {10, 0, 0, 0};
    hunters = {8, 0, 0, 0};
    kingPerson = standing = cropBlight = 0;
    reserved3 = -1;
    lawPerson = -1;
    harvestBoost = 0;
    mainDeity = kDeityKingGod;
    fortifications = 0x11;
    for (uint8_t& f : clanFlags) f = 0;
    mood = 2;
    farmersMood = weaponthanesMood = 1;
    nobles = {26, 0, 0, 0};
    captivesHeld = 0;
    pasture = 55;
    manure = 0;
    enslaved = false;
    otherHolyPlaceMask = 0;
    raidStreak = 0;
    holdsKingship = false;
    kingFriction = 0;
    shrineMask = 0;
    reserved6 = 0;
    magic = 7;
    static constexpr int16_t kCrafts[7] = {3, 1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 7; ++i) crafts[i] = kCrafts[i];

    // What each deity's blessings are known as at the start: -1 closed, 0 to learn, 1 known.
    static constexpr int8_t kKnowledge[kDeities][5] = {
        {1, 0, 0, -1, 1},   {-1, -1, -1, -1, 1}, {0, 0, -1, -1, 1}, {0, 0, 0, 0, 1},    {0, 0, 0, 0, 1},
        {0, 0, 0, 0, 1},    {-1, -1, -1, -1, -1}, {0, 0, 0, 0, 1},   {0, 0, 0, 0, 1},    {0, -1, -1, -1, -1},
        {1, 0, 0, 0, 1},    {1, 1, 1, -1, -1},   {0, 0, -1, -1, 1}, {0, 0, 0, -1, 1},   {0, 0, 0, 0, 1},
        {-1, -1, -1, -1, -1}, {0, 0, -1, -1, 1}, {0, 0, 0, -1, 1},  {0, 0, -1, -1, 1},  {-1, -1, -1, -1, -1},
    };
    for (int d = 0; d < kDeities; ++d) {
        recentSacrifice[d] = 0;
        for (int s = 0; s < 5; ++s) {
            blessingCountdown[d][s] = 0;
            blessingKnowledge[d][s] = kKnowledge[d][s];
            templeBlessing[d][s] = 0;
        }
    }

    // Each pair is a deity and the sides of its die: deity 1 gets a shrine one time in four, deity
    // 9 one time in two. A die is rolled for each pair, whatever the earlier results.
    if (kind == kOrdinaryClanKind) {
        static constexpr int8_t kShrineRolls[][2] = {{1, 4}, {4, 4}, {5, 4}, {8, 4}, {9, 2},
                                                     {14, 3}, {11, 2}, {17, 3}, {18, 4}};
        for (const auto& r : kShrineRolls)
            if (RollDie(r[1]) == 1) BuildShrine(DeityBit(r[0]));
    }
    // Clans 9 and 21 are left out because SetupByIndex gives them temples of their own. Rows are
    // numbered from 0, so deity 6 is row 5 and deity 15 is row 14.
    if (index != 9 && index != 21 && !IsPlayer()) {
        int8_t* k6 = blessingKnowledge[5];
        uint8_t* t6 = templeBlessing[5];
        k6[1] = 1, t6[2] = 1;
        if (RollDie(2) == 1) k6[2] = 1, t6[4] = 1;
        else k6[3] = 1, t6[3] = 1;
        int8_t* k15 = blessingKnowledge[14];
        uint8_t* t15 = templeBlessing[14];
        k15[1] = 1, t15[2] = 1;
        if (RollDie(2) == 1) k15[0] = 1, t15[1] = 1;
        else k15[2] = 1, t15[3] = 1;
        templeMask = DeityBit(6) | DeityBit(kDeityKingGod);
    }
    thralls = {0, 0, 0, 0};
    keepsThralls = RollDie(3) == 1;
    warLeader = -1;
    wildLand = 80;
    if (!IsPlayer()) {
        for (int16_t& s : ring) s = -1;
        if (index >= 27) scriptFlag = false;
        for (int16_t& t : traits) t = static_cast<int16_t>(RollDie(3));
    }
    // This has to come last: its cases add to, subtract from or replace the values set above, and
    // would be overwritten if run earlier.
    SetupByIndex();
}

void CClan::SetupName() {
    const WorldContent& w = World();
    if (index == 7) {
        name = w.clan7.singular, pluralName = w.clan7.plural;
    } else if (index == 31 && !w.clan31Names.empty()) {
        // The die has five sides whatever the list's length, and the remainder keeps the index
        // inside it: with three names, a roll of 4 takes the first.
        const WorldNamePair& p = w.clan31Names[static_cast<size_t>(RollDie(5) - 1) % w.clan31Names.size()];
        name = p.singular, pluralName = p.plural;
    } else if (kind == kFactionClanKind && index != 31) {
        // Clan 27 takes entry 0 and clan 32 entry 5. A number past the end of the list leaves the
        // name as it was.
        size_t k = static_cast<size_t>(index - 27);
        if (k < w.factionNames.size()) name = w.factionNames[k].singular, pluralName = w.factionNames[k].plural;
    } else if (kind != kFactionClanKind && g_registry.namePoolCount > 0) {
        const CShortList& pool = g_registry.namePool;
        auto pairAt = [&](int16_t k) -> const WorldNamePair* {
            return k >= 0 && static_cast<size_t>(k) < w.clanNames.size() ? &w.clanNames[static_cast<size_t>(k)] : nullptr;
        };
        // A pool that is used up names no more clans.
        const WorldNamePair* p = g_registry.clanCount < pool.Size() ? pairAt(pool[g_registry.clanCount]) : nullptr;
        if (p) {
            name = p->singular;
            if (g_registry.playerClan && name == g_registry.playerClan->name && !pool.Empty()) {
                const WorldNamePair* last = pairAt(pool.Last());
                if (last) p = last, name = p->singular;
            }
            pluralName = p->plural;
        }
    }
    // Counting comes after the pool lookup, which uses the old count as its slot; counting earlier
    // would shift the names by one.
    ++g_registry.clanCount;
}

void CClan::SetupByIndex() {
    switch (index) {
    case 2: fortifications = kFortDitch | kFortHillfort | kFortWatchTower; break;
    // From the common start this leaves 700 cows and 315 healthy farmers.
    case 7:
        cows = Sat16(cows - 100);
        active = false;
        swordTradition = 0;
        clanType = kClanWar;
        farmers.healthy = Sat16(farmers.healthy - 100);
        break;
    case 8: keepsThralls = true; break;
    case 9:
        // The mask is assigned whole because this clan skipped the common temple step.
        templeMask = DeityBit(5) | DeityBit(6);
        swordTradition = 0;
        mainDeity = 5;
        templeBlessing[4][2] = templeBlessing[4][4] = 1;
        blessingKnowledge[4][2] = blessingKnowledge[4][3] = 1;
        horses = Sat16(horses + 20);
        break;
    // Twenty people change work, so the population stays the same: 395 farmers and 28 hunters.
    case 10:
        farmers.healthy = Sat16(farmers.healthy - 20);
        hunters.healthy = Sat16(hunters.healthy + 20);
        break;
    case 13: clanType = kClanWar; break;
    case 14: cows = Sat16(cows - 50); break;
    case 15:
        crafters.healthy = Sat16(crafters.healthy + 10);
        farmers.healthy = Sat16(farmers.healthy - 10);
        break;
    case 16:
        mainDeity = 6;
        BuildShrine(DeityBit(3));
        // RunSetup doesn't set this factor, so the doubling applies to the value the clan was
        // constructed with.
        harvestFactor *= 2.0;
        break;
    case 17:
        cows = Sat16(cows + 100);
        BuildShrine(DeityBit(kDeityCows));
        break;
    case 18: swordTradition = 1; break;
    case 19:
        // The bit is added so that the two temples from the common step remain; clan 24 does the
        // same.
        templeMask |= DeityBit(11);
        blessingKnowledge[10][1] = blessingKnowledge[10][2] = 1;
        templeBlessing[10][1] = templeBlessing[10][2] = 1;
        break;
    case 20:
    case 28:
    case 43: active = false; break;
    case 21:
        mainDeity = 2;
        swordTradition = 0;
        templeMask = DeityBit(2) | DeityBit(6);
        // The common step rolled 1 to 3 here, so only a 3 is lowered.
        if (traits[0] > 2) traits[0] = 2;
        break;
    case 22: clanType = kClanPeace; break;
    case 23:
        BuildShrine(DeityBit(kDeityTrade));
        // This swaps the first two crafts of the common start, 3 and 1.
        crafts[0] = 1, crafts[1] = 3;
        break;
    case 24:
        templeMask |= DeityBit(18);
        blessingKnowledge[17][0] = blessingKnowledge[17][1] = 1;
        templeBlessing[17][1] = templeBlessing[17][2] = 1;
        break;
    case 25: BuildShrine(DeityBit(19)); break;
    case 26:
        swordTradition = 1;
        clanType = kClanWar;
        BuildShrine(DeityBit(8));
        BuildShrine(DeityBit(18));
        break;
    default: break;
    }
}

}  // namespace wymr
