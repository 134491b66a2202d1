// Holy places and blessings: each deity's holy-place level kept in four masks, what the clan
// knows of the deity's blessings and which of them are in force, permanently through a holy
// place or for a while after a sacrifice.
#include "game/clan/magic/blessing_tables.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/scene/pending/pending_queue.h"

namespace wymr {

namespace blessings {

constexpr uint8_t N = kNone;
// Row is the deity less one, column is a position 0..4, and the value is the slot of
// blessingKnowledge and blessingCountdown that belongs to that position. For deity 5, position 2
// uses slot 3. Position 0 is N in every row, and both filled positions of deity 16 share slot 0.
const uint8_t kPositionSlot[kDeities][5] = {
    {N, 1, N, N, N}, {N, N, N, N, N}, {N, 0, 1, N, N}, {N, 0, 1, N, N}, {N, 0, 3, 1, 2},
    {N, 0, 1, 3, 2}, {N, N, N, N, N}, {N, 0, 2, 1, 3}, {N, 0, 1, 2, 3}, {N, N, 0, N, N},
    {N, 1, 2, 3, N}, {N, N, N, N, N}, {N, 0, N, N, N}, {N, 1, 0, 2, N}, {N, 0, 1, 2, 3},
    {N, 0, N, N, 0}, {N, 0, 1, N, N}, {N, 1, 0, 2, N}, {N, 0, 1, N, N}, {N, 1, 2, 3, N},
};
// Positions in the order a holy place grants them. Rows shorter than four are filled with zeros,
// which do no harm because position 0 has no slot and the test against N skips it.
const int8_t kGrantOrder[kDeities][4] = {
    {1}, {}, {2, 1}, {2, 1}, {4, 2, 3, 1}, {2, 3, 4, 1}, {}, {1, 3, 4, 2}, {3, 2, 1, 4}, {2},
    {2, 1, 3}, {}, {1}, {1, 2, 3}, {2, 1, 3, 4}, {1}, {2, 1}, {2, 1, 3}, {1, 2}, {},
};

namespace {

// One bit per slot, lowest bit for slot 0: 7 names slots 0, 1 and 2. The next table does the same
// for positions, so 30 names positions 1 to 4. The two are separate from kPositionSlot and must be
// kept in step with it by hand.
constexpr uint8_t kNamedSlots[kDeities] = {7, 0, 3, 15, 15, 15, 3, 15, 15, 1, 15, 7, 3, 7, 15, 1, 3, 7, 3, 14};
constexpr uint8_t kNamedPositions[kDeities] = {2, 0, 6, 6, 30, 30, 0, 30, 30, 4, 14, 0, 2, 14, 30, 2, 6, 14, 6, 0};
constexpr int16_t kMaxLevel[kDeities] = {1, 0, 1, 2, 3, 3, 0, 3, 3, 1, 3, 0, 1, 2, 3, 1, 2, 2, 1, 1};

}  // namespace

bool SlotNamed(int d, int slot) { return ValidDeity(d) && slot >= 0 && slot < 4 && (kNamedSlots[d - 1] >> slot & 1); }
bool PositionNamed(int d, int position) {
    return ValidDeity(d) && position >= 0 && position < 5 && (kNamedPositions[d - 1] >> position & 1);
}
// 0 covers both an invalid deity and one without raisable holy places, and RaiseCheck refuses
// either at once.
int16_t MaxLevel(int d) { return ValidDeity(d) ? kMaxLevel[d - 1] : 0; }

int16_t RelatedMystery(int d) {
    // Indexed by the deity number itself, with an unused entry 0, unlike the tables above that use
    // the deity less one.
    static constexpr int16_t kRelatedMystery[kDeities + 1] = {0, 0, 0, 0, 11, 13, 15, 0, 6, 7, 0, 8,
                                                              0, 0, 0, 9, 0, 14, 0, 0, 0};
    return ValidDeity(d) ? kRelatedMystery[d] : 0;
}

// With several bits set the lowest deity wins; 0 means no deity matched.
int DeityOfBit(uint32_t bit) {
    for (int d = 1; d <= kDeities; ++d)
        if (bit & DeityBit(d)) return d;
    return 0;
}

}  // namespace blessings

using namespace blessings;

namespace {

// Upkeep by level 0..4 (an other holy place costs none).
constexpr int16_t kUpkeep[5] = {0, 5, 12, 25, 0};

// A change of the herd that would leave it outside 0..32000 is dropped.
void PayCows(CClan& c, int n) {
    const int left = c.cows - n;
    if (left >= 0 && left <= 32000) c.cows = static_cast<int16_t>(left);
}

// Clears the lowest granted position, which need not be the first one granted. Deity 5 is granted
// 4 and then 2, and a step down takes 2 away first.
void ClearFirstGrant(uint8_t (&granted)[5]) {
    for (uint8_t& g : granted)
        if (g != 0) {
            g = 0;
            return;
        }
}

void ChangeAttitudeOfClan36(CClan& c) {
    // Indexing the map creates an all-zero record when there is none yet, so the attitude then
    // starts from 0.
    CClanRelation& r = c.relations[36];
    r.attitude = Sat16(r.attitude + 5);
}

}  // namespace

void CClan::BuildShrine(uint32_t deityBit) {
    shrineMask |= deityBit;
    int d = DeityOfBit(deityBit);
    if (d == 0) return;
    const uint8_t* slots = kPositionSlot[d - 1];
    int8_t* known = blessingKnowledge[d - 1];
    // The first position in the grant order is preferred. If its blessing is still unknown, the
    // lowest position with a known one takes its place. For deity 5, with slot 2 unknown and slot
    // 0 known, position 1 is granted instead of 4. If nothing is known, the preferred position
    // stays and its blessing becomes known below.
    int k = kGrantOrder[d - 1][0];
    if (slots[k] != N && known[slots[k]] == 0) {
        for (int p = 0; p < 5; ++p)
            if (slots[p] != N && known[slots[p]] == 1) {
                k = p;
                break;
            }
    }
    if (slots[k] != N) known[slots[k]] = 1;
    templeBlessing[d - 1][k] = 1;
    if (d == 13) ChangeAttitudeOfClan36(*this);
}

// Position and slot index different arrays: the holy place's grants go by position, the sacrifice
// countdowns by slot. The caller has to pass a pair that belongs together in kPositionSlot.
bool CClan::HasBlessing(int deity, int position, int slot) const {
    if (deity < 1 || deity > kDeities || position < 0 || position > 4 || slot < 0 || slot > 4) return false;
    return templeBlessing[deity - 1][position] != 0 || blessingCountdown[deity - 1][slot] != 0;
}

int16_t CClan::TempleLevel(int d) const {
    const uint32_t bit = DeityBit(d);
    if (!ValidDeity(d)) return 0;
    // The highest mask wins, so a deity reads as one level even while a change has two bits set.
    // Level 4, the other holy place, counts only when no shrine or temple stands.
    return greatTempleMask & bit ? 3 : templeMask & bit ? 2 : shrineMask & bit ? 1 : otherHolyPlaceMask & bit ? 4 : 0;
}

void CClan::SetTempleLevel(int d, int level) {
    if (!ValidDeity(d) || level < 0 || level > 4) return;
    // Setting the level a deity already has would raise it a second time and leave two
    // bits set: nothing changes instead.
    if (level != 0 && TempleLevel(d) == level) return;
    const uint32_t bit = DeityBit(d);
    uint8_t(&granted)[5] = templeBlessing[d - 1];
    // Grants one more position: the first in the grant order whose blessing is known and not yet
    // granted. For deity 11, with position 2 granted and slot 1 known, position 1 follows. If
    // nothing qualifies, the level still changes but no blessing is added.
    auto grantOne = [&] {
        for (int8_t k : kGrantOrder[d - 1]) {
            const uint8_t s = kPositionSlot[d - 1][k];
            if (s != N && BlessingState(d, s) == 1 && granted[k] == 0) {
                granted[k] = 1;
                return;
            }
        }
    };
    switch (level) {
    case 0:
        greatTempleMask &= ~bit, templeMask &= ~bit, shrineMask &= ~bit, otherHolyPlaceMask &= ~bit;
        // Only the permanent grants end with the holy place; countdowns from sacrifices run on.
        for (uint8_t& g : granted) g = 0;
        break;
    case 1:
        greatTempleMask &= ~bit, otherHolyPlaceMask &= ~bit;
        // Stepping down from a temple costs nothing and takes one grant away. Any other start
        // counts as building, with payment and a first grant.
        if (templeMask & bit) {
            shrineMask |= bit, templeMask &= ~bit;
            ClearFirstGrant(granted);
        } else {
            RaiseHolyPlace(d);
            BuildShrine(bit);
        }
        break;
    case 2:
        if (greatTempleMask & bit) {
            ClearFirstGrant(granted);
            greatTempleMask &= ~bit;
        } else {
            RaiseHolyPlace(d);
            grantOne();
            if (d == 11) QueueScene(304, 2);
            if (d == 6) QueueScene(326, 2);
        }
        // Leaves the temple bit as the only one set, whatever level the deity came from and
        // whether or not RaiseHolyPlace acted.
        otherHolyPlaceMask &= ~bit, shrineMask &= ~bit, templeMask |= bit;
        break;
    case 3:
        RaiseHolyPlace(d);
        greatTempleMask |= bit;
        templeMask &= ~bit, shrineMask &= ~bit, otherHolyPlaceMask &= ~bit;
        grantOne();
        break;
    case 4:
        otherHolyPlaceMask |= bit;
        greatTempleMask &= ~bit, templeMask &= ~bit, shrineMask &= ~bit;
        break;
    }
}

// Moves one step up and pays for that step. The temple is tested before the shrine so that one
// call cannot climb twice. No great temple may stand here: SetTempleLevel returns early, clears
// the bit or takes another branch in that case.
void CClan::RaiseHolyPlace(int d) {
    if (d == kDeityChaos || !ValidDeity(d)) return;
    const uint32_t bit = DeityBit(d);
    if (templeMask & bit) {
        templeMask &= ~bit, greatTempleMask |= bit;
        SetGoods(goods - 100), PayCows(*this, 11);
    } else if (shrineMask & bit) {
        shrineMask &= ~bit, templeMask |= bit;
        SetGoods(goods - 50), PayCows(*this, 5);
    } else {
        shrineMask |= bit;
        SetGoods(goods - 10), PayCows(*this, 2);
        if (d == 13) ChangeAttitudeOfClan36(*this);
    }
}

// Returns 1 when the next level can be built, 0 when there is none, -1 for too little wealth, -2
// for too much upkeep and -3 for too few known blessings. Since cur is below max, and max is at
// most 3, the price lookup stays in range; level 4 always ends in 0.
int16_t CClan::RaiseCheck(int d, int16_t wealth) {
    const int16_t max = MaxLevel(d);
    const int16_t cur = TempleLevel(d);
    if (max == 0 || cur >= max) return 0;
    static constexpr int16_t kPrice[3] = {10, 50, 100};
    if (wealth < kPrice[cur]) return -1;
    // Only the added upkeep counts: going from level 2 to 3 adds 25 - 12 = 13, so a total of 40
    // needs support of at least 53.
    if (kUpkeep[cur + 1] - kUpkeep[cur] + HolyPlaceUpkeepTotal() > HolyPlaceSupport()) return -2;
    // Level n needs n known blessings at named positions, so a great temple needs three.
    return KnownPositionBlessings(d, 0) > cur ? 1 : -3;
}

int16_t CClan::CanRaiseHolyPlace(int d) { return RaiseCheck(d, goods); }

int16_t CClan::BuildCheck(int d) { return RaiseCheck(d, magic); }

int16_t CClan::HolyPlaceUpkeepTotal() const {
    int total = 0;
    for (int d = 1; d <= kDeities; ++d) {
        const int level = TempleLevel(d);
        if (level == 0) continue;
        total += kUpkeep[level];
        for (int16_t id : ring) {
            const CPerson* p = id > 0 ? Person(id) : nullptr;
            // Each worshipper in the ring who is at home saves one point per holy place of that
            // deity. Two temples cost 24, or 21 with three such worshippers. A level 4 place costs
            // 0, so here it can lower the total.
            if (p && p->Worships(d) && p->IsAvailableAtHome()) --total;
        }
    }
    return Sat16(total);
}

// A tenth of the people who back the clan: its own, a tenth of each ally and a sixth of each tribe
// mate. A clan that is both is counted in both ways.
int16_t CClan::HolyPlaceSupport() {
    int total = TotalPopulation();
    for (const auto& [c, r] : relations) {
        CClan* other = ClanByIndex(c);
        if (!other) continue;
        if (r.alliance != 0) total += other->TotalPopulation() / 10;
        if (tribe > 0 && other->tribe == tribe) total += other->TotalPopulation() / 6;
    }
    return static_cast<int16_t>(static_cast<int16_t>(total) / 10);
}

// A nonzero mode counts known slots 0..3 whether named or not; mode 0 counts named positions. The
// name test also keeps deity 16's shared slot from counting twice.
int16_t CClan::KnownPositionBlessings(int d, int mode) const {
    if (!ValidDeity(d)) return 0;
    const int8_t* known = blessingKnowledge[d - 1];
    int n = 0;
    if (mode != 0) {
        for (int s = 0; s < 4; ++s) n += known[s] == 1;
    } else {
        for (int k = 0; k < 5; ++k) {
            const uint8_t s = kPositionSlot[d - 1][k];
            n += PositionNamed(d, k) && s != N && known[s] == 1;
        }
    }
    return static_cast<int16_t>(n);
}

// 1 is known, 0 not yet known and -1 not to be had. Slot 4 is worked out from whether anything can
// be learned from the deity, so it changes as other knowledge does.
int16_t CClan::BlessingState(int d, int slot) {
    if (!ValidDeity(d) || slot < 0 || slot > 4) return 0;
    if (slot == 4) return CanLearnFromDeity(d) && blessingKnowledge[d - 1][4] != -1 ? 1 : -1;
    return SlotNamed(d, slot) ? blessingKnowledge[d - 1][slot] : -1;
}

bool CClan::IsBlessingActive(int d, int slot) const {
    if (!ValidDeity(d) || slot < 0 || slot > 4) return false;
    if (blessingCountdown[d - 1][slot] != 0) return true;
    for (int k = 0; k < 5; ++k)
        if (kPositionSlot[d - 1][k] == slot) return templeBlessing[d - 1][k] != 0;
    return false;
}

// Takes the deity less one, unlike the neighbouring methods, and ignores permanent grants.
bool CClan::IsPositionSacrificeActive(int deityLessOne, int position) const {
    if (deityLessOne < 0 || deityLessOne >= kDeities || position < 0 || position > 4) return false;
    const uint8_t s = kPositionSlot[deityLessOne][position];
    return s != N && blessingCountdown[deityLessOne][s] != 0;
}

int16_t CClan::ActiveBlessingCount(int d) const {
    if (!ValidDeity(d)) return 0;
    int n = 0;
    for (int i = 0; i < 5; ++i) n += templeBlessing[d - 1][i] != 0 || blessingCountdown[d - 1][i] != 0;
    return static_cast<int16_t>(n);
}

bool CClan::RecentlySacrificed(int d) const { return ValidDeity(d) && recentSacrifice[d - 1] != 0; }

// Deity 0 asks whether any deity of a fixed list has something to teach. For a single deity, a
// raisable deity level is enough, and so is any of slots 0..3 still at 0; slots at -1 do not
// count.
bool CClan::CanLearnFromDeity(int d) {
    if (d == 0) {
        for (int e : {1, 3, 4, 5, 6, 8, 9, 11, 13, 14, 15, 17, 18, 19})
            if (CanLearnFromDeity(e)) return true;
        return false;
    }
    if (!ValidDeity(d)) return false;
    if (const int16_t m = RelatedMystery(d); m != 0 && CanRaiseDeityLevel(m)) return true;
    if (d == kDeityKingGod && CanRaiseDeityLevel(5)) return true;
    if (d == mainDeity && CanRaiseDeityLevel(5)) return true;
    for (int s = 0; s < 4; ++s)
        if (blessingKnowledge[d - 1][s] == 0) return true;
    return false;
}

void CClan::ExtendBlessing(int d, int slot, int units) {
    if (!ValidDeity(d) || slot < 0 || slot > 4 || units <= 0) return;
    uint8_t& c = blessingCountdown[d - 1][slot];
    // Stops at 255, the most a byte holds: 200 units plus 100 give 255 and do not wrap to 44.
    c = static_cast<uint8_t>(c + units > 0xFF ? 0xFF : c + units);
}

void CClan::ClearClanFlags() {
    for (int16_t area = 1; area <= 12; ++area) SetClanFlag(area, 0);
}

void CPlayerClan::SetTempleLevel(int d, int level) {
    // The level changes first so that both reports run after the masks are updated. They run even
    // when the base method changed nothing.
    CClan::SetTempleLevel(d, level);
    ReportMysteryProgress();
    ReportHolyPlaceProgress();
}

void CPlayerClan::SetMagic(int16_t v) {
    magic = v;
    // Progress is a percentage of 25: magic 10 reports 40. Values up to 7 report nothing.
    if (v >= 25) ReportAchievement(29, 100);
    else if (v > 7) ReportAchievement(29, v * 100 / 25);
}

}  // namespace wymr
