// What the management screens do to the player's clan: weaponthanes raised or dismissed,
// thralls freed or offered, gifts, feasts, farmers recruited, the clan reorganised and the
// ring set. The screens compose their own result messages; outcomes told as stories go
// through the scenes queued here.
#include <algorithm>
#include <cmath>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/tribe.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

using season::ChangeCows;
using season::Owns;
using season::Var;

namespace {

// Applies the choices of the management screens to the clan's counts, moods and stores, rolling
// dice where the outcome is open. Results that are told as a story are queued as scenes, and the
// script variables belonging to them are filled before the scene is queued. SetClanType judges the
// ring as it stands, so a new ring has to be set with SetRing first if it is to count.
constexpr int kTrickster = 7;

int16_t Add(int16_t v, int d) { return Sat16(v + d); }

// Takes n from the healthy count, what is missing from the sick count; what was healthy.
int16_t TakeHealthyThenSick(CPopulationGroup& g, int n) {
    // With 5 healthy and 4 sick, taking 7 leaves 0 healthy and 2 sick and returns 5. The wounded
    // are not touched.
    const int16_t healthy = g.healthy;
    if (healthy >= n) {
        g.healthy = static_cast<int16_t>(healthy - n);
    } else {
        g.sick = static_cast<int16_t>(std::max(0, g.sick - (n - healthy)));
        g.healthy = 0;
    }
    return static_cast<int16_t>(std::min<int>(healthy, n));
}

// Held as thralls by a clan we feud with: freed thralls will not stay among their captors' foes.
bool FeudsWithEnslavedClan(const CClan& c) {
    for (const auto& [index, relation] : c.relations)
        if (relation.feud != 0 && index >= 1 && index <= ClanCount() && ClanByIndex(index)->enslaved) return true;
    return false;
}

bool IsRecruitingSource(const CClan& us, int16_t index) {
    // The range test has to come first, since the index is used for the lookup right after it.
    if (index < 1 || index > ClanCount() || index == us.index) return false;
    const CClan* c = ClanByIndex(index);
    return c->active && c->kind != kFactionClanKind;
}

void StorePersonRef(int16_t var, int16_t id) {
    // The loader leaves its reference in ScriptAccumulator, so it must be copied out before
    // anything else is loaded.
    ScriptLoadPerson(kScriptPlayerClan, id);
    ScriptVars[var] = ScriptAccumulator;
}

}  // namespace

// newTotal is compared with the healthy weaponthanes only. A lower number dismisses, a higher one
// recruits as far as the goods and the chosen sources allow, so the new total may not be reached.
void CPlayerClan::ManageWeaponthanes(int16_t newTotal, bool fromFarmers, bool fromOutside, bool offerGifts,
                                     bool severancePay) {
    const int16_t before = weaponthanes.healthy;
    const int d = newTotal - before;
    if (d < 0) {
        // In a band of fewer than 15 each dismissal is felt even with full severance. Going from
        // 12 to 9 costs 3 mood here, and 3 more below unless the pay was complete.
        if (before < 15) weaponthanesMood = Add(weaponthanesMood, d);
        SetWeaponthanes(newTotal);
        if (severancePay) {
            // Paid in full, those who stay bear no grudge; a part payment empties the stores and they do.
            if (goods >= -d) {
                SetGoods(goods + d);
                return;
            }
            SetGoods(0);
        }
        if (weaponthanes.healthy > 0) weaponthanesMood = Add(weaponthanesMood, d);
        return;
    }
    // A recruit costs 3 goods, or 4 with gifts, and the cap keeps the bill within the stores. With
    // 20 goods and gifts at most 5 can come, for 15 + 5 goods.
    const int cap = offerGifts ? goods / 4 : goods / 3;
    const int g = std::min(d, cap);
    int v = 0;
    if (fromOutside) {
        // When both sources are open, outsiders may fill the larger half: 3 places out of 5.
        // Farmers then take all the places that the outsiders left empty, not just their own half.
        const int l = fromFarmers ? g - g / 2 : g;
        v = std::min(RollDie(10), l);
        if (Owns(*this, 117)) v = std::min(v + 3, l);
    }
    int p = 0;
    if (fromFarmers) {
        // Never more farmers than there are.
        p = std::clamp(g - v, 0, static_cast<int>(std::max<int16_t>(farmers.healthy, 0)));
        farmers.healthy = static_cast<int16_t>(farmers.healthy - p);
    }
    const int m = v + p;
    if (m == 0) return;
    SetWeaponthanes(Add(weaponthanes.healthy, m));
    SetGoods(goods - 3 * m);
    if (offerGifts) SetGoods(goods - m);
}

// newTotal is the number of thralls to keep, counted over the whole group.
void CPlayerClan::FreeThralls(int16_t newTotal, int16_t choice) {
    const int n = thralls.Total() - newTotal;
    if (n <= 0) return;
    bool join;
    // A feud overrides the player's choice. Otherwise 1 lets them join, 2 sends them away, and any
    // other choice leaves it to the combined morale of thralls and farmers.
    if (FeudsWithEnslavedClan(*this)) {
        join = false;
    } else if (choice == 1 || choice == 2) {
        join = choice == 1;
    } else {
        join = Var(kVarThrallMorale) + farmersMood > 0;
        if (join) farmersMood = Add(farmersMood, n);
    }
    const int16_t joined = TakeHealthyThenSick(thralls, n);
    // Only those taken from the healthy count become farmers; the sick who were freed are not
    // added.
    if (join) farmers.healthy = Add(farmers.healthy, joined);
    QueueScene(join ? 73 : 72, -1);
    ThrallsChanged();
}

int16_t CPlayerClan::GiveGifts(int16_t amount, int16_t group) {
    // The gain flattens as gifts grow: 10 goods give 2, 20 give 5 and 50 give 10. A gift to both
    // groups halves it for each, rounded down, so 20 goods give 2 and 2.
    int c = amount <= 10 ? amount / 5 : amount <= 20 ? amount / 4 : (amount - 20) / 6 + 5;
    if (group == 1) {
        farmersMood = Add(farmersMood, c);
    } else if (group == 2) {
        weaponthanesMood = Add(weaponthanesMood, c);
    } else {
        c /= 2;
        farmersMood = Add(farmersMood, c);
        weaponthanesMood = Add(weaponthanesMood, c);
    }
    return SetGoods(goods - amount);
}

void CPlayerClan::HoldFeast(int16_t size) {
    int b = size, k = 0;
    // From 11 upwards the neighbours are guests too, and only the part above 10 counts as the
    // size. Size 13 gives 3 to our mood and 3 to each neighbour's attitude.
    if (size >= 11) {
        b = size - 10;
        for (auto& [index, relation] : relations) {
            if (!relation.adjacent) continue;
            relation.attitude = Add(relation.attitude, b);
            ++k;
        }
    }
    mood = Add(mood, b);
    if (Owns(*this, 133)) mood = Add(mood, 2);
    // Every neighbour adds one to the scale of the meal. With b = 3, four neighbours and 588
    // people, q is 14: 42 food and 14 cattle.
    const double q = (b + k) * PeopleCount() / 294.0;
    int u = static_cast<int>(std::trunc(3 * q));
    if (u > food) {
        // What the stores lack is slaughtered.
        ChangeCows(*this, food - u);
        u = food;
    }
    ConsumeFood(static_cast<int16_t>(u));
    // This reads the herd after any slaughter for missing food, so both losses add up. Truncating
    // what is left rounds the loss up: 100 cows and q = 2.5 leave 97.
    const int left = static_cast<int>(std::trunc(cows - q));
    ChangeCows(*this, left - cows);
}

// sources is a set of bits, each tried independently. No farmers are added here: the total goes
// into a script variable and scene 50 is queued.
void CPlayerClan::RecruitFarmers(int16_t sources) {
    const int o = Var(kVarRecruitOffer);
    if (o == 2) farmersMood = Add(farmersMood, -5);
    if (o == 3) farmersMood = Add(farmersMood, -10);
    const int16_t heads = PeopleCount();
    // A small clan gets a bonus and a large one a penalty; from 600 to 900 people it is 0.
    const int s = heads > 1400 ? -4 : heads > 1200 ? -2 : heads > 900 ? -1 : heads < 400 ? 2 : heads < 600 ? 1 : 0;
    int recruits = 0, tally = 0;
    if (sources & 1) {
        for (auto& [index, relation] : relations) {
            if (!IsRecruitingSource(*this, index) || !relation.adjacent) continue;
            // With an offer of 1 and no size modifier this is 10 minus the roll, so a roll of 4
            // brings 6 recruits and costs 6 attitude. A failed attempt still costs 1.
            const int f = o + 2 * s - RollDie(15) + 9;
            if (f > 0) {
                relation.attitude = Add(relation.attitude, -f);
                recruits += f;
                tally += 12 - RollDie(12);
            } else {
                relation.attitude = Add(relation.attitude, -1);
            }
        }
    }
    if (sources & 2) {
        for (auto& [index, relation] : relations) {
            if (!IsRecruitingSource(*this, index)) continue;
            // Here a large clan is hampered, but a small one gets no bonus.
            const int f = o + std::min(s, 0) + 7 - RollDie(20);
            if (f <= 0) continue;
            recruits += f;
            // Losing one or two people improves the attitude by 1, three to five leave it as it
            // was, and nine cost 2.
            relation.attitude = Add(relation.attitude, 1 - f / 3);
            tally += 12 - RollDie(12);
        }
    }
    if (sources & 4) {
        const int f = RollDice(o, 10) + 2 * s - 3;
        if (f > 0) recruits += f, tally += RollDie(6) + f + s;
    }
    if (sources & 8) {
        const CTribe* t = TribeById(tribe);
        const int members = t ? static_cast<int>(t->members.size()) : 0;
        const int f = RollDice(o, members) + 2 * s;
        if (f > 0) recruits += f, tally += RollDie(6) + f + s;
        // Asking the tribe costs this mood even if nobody comes.
        ScriptVarSetInt(kVarTribalMood, Var(kVarTribalMood) - 5);
    }
    if (sources & 16) {
        const int f = RollDice(o + 2, 6) + 2 * s;
        if (f > 0) {
            mood = Add(mood, -std::min(f, 10));
            recruits += f;
        }
    }
    if (recruits <= 0) {
        QueueScene(51, 1);
        return;
    }
    ScriptVarSetInt(kVarFarmersRecruited, recruits);
    // A large clan's negative modifier can pull the tally below zero, so it is floored here.
    ScriptVarSetInt(kVarRecruitingTally, std::max(tally, 0));
    QueueScene(50, 1);
}

void CPlayerClan::SacrificeThralls(int16_t n) {
    if (n <= 0) return;
    // Each enslaved clan reacts once and by the same amount, however many thralls are sacrificed.
    for (int c = 2; c <= std::min<int>(44, ClanCount()); ++c) {
        if (!ClanByIndex(c)->enslaved) continue;
        CClanRelation& r = Relation(c);
        r.attitude = Add(r.attitude, -13);
        r.resentment = Add(r.resentment, 1);
    }
    ScriptVarSetInt(kVarThrallMorale, Var(kVarThrallMorale) - RollDice(n, 8));
    int left = n;
    // The sick go first, then the wounded, then the healthy: with 2 sick and 1 wounded, a
    // sacrifice of 5 takes 2 healthy.
    for (int16_t* count : {&thralls.sick, &thralls.wounded, &thralls.healthy}) {
        const int taken = std::clamp<int>(*count, 0, left);
        *count = static_cast<int16_t>(*count - taken);
        left -= taken;
    }
    ThrallsChanged();
}

void CPlayerClan::SetClanType(int16_t t) {
    // Keeping the type skips only the year count and the saga entry; everything after this block
    // happens at every reorganisation.
    if (t != clanType) {
        clanType = t;
        SetYearsAsClanType(0);
        CTextBuffer& b = SharedTextBuffer();
        b.Assign("We reorganized as a ");
        b.Append(ClanTypeName(t));
        SagaLog().CloseEntry();
        SagaLog().Append(b.Text(), ScriptGameDate / 11);
    }
    if (YearOmen == kOmenUndeadRaid) {
        // The pending scene is dropped before it is queued again, so it cannot wait twice.
        DropPendingScene(388);
        QueueScene(388, -100);
        ClearYearOmen();
    }
    // Good mood loses a tenth, rounded down, so 15 becomes 13. Bad mood stays.
    if (mood > 0) mood = static_cast<int16_t>(mood * 0.9);
    DropPendingScene(491);
    for (CPerson& p : persons) p.ClearRingYearsIfOff();
    CheckRingDeities();

    if (const CPerson* q = Person(ring[0])) {
        const bool trickster = q->Worships(kTrickster);
        bool challenged = false;
        BestLeadership(-2);
        if (const CPerson* p = Person(LastBestPerson())) {
            const double e = (p->SkillRating(kLeadership) - q->SkillRating(kLeadership)) * 10.0;
            // The candidate must be off the ring and clearly better. A lead of 0.3 gives e = 3, so
            // only a roll of 1 or 2 brings the challenge, while a lead of 1.1 always does.
            if (p->ringSeat == -1 && RollDie(10) < static_cast<int>(e)) {
                StorePersonRef(624, LastBestPerson());
                QueueScene(491, static_cast<int16_t>(trickster ? RollDie(2) + 2 : RollDie(5) + 4));
                challenged = true;
            }
        }
        // A trickster chief always draws a challenger from outside the ring.
        if (!challenged && trickster) {
            BestLeadership(-4);
            if (Person(LastBestPerson())) {
                StorePersonRef(624, LastBestPerson());
                QueueScene(491, static_cast<int16_t>(RollDie(2) + 2));
            }
        }
        if (trickster) {
            QueueScene(532, static_cast<int16_t>(RollDie(2) + 3));
            ReportAchievement(31, 100);
        }
    }
    const int8_t known = RingHasWorshipper(DeityBit(kTrickster), false) ? 1 : 0;
    // The knowledge follows the present ring: it is set back to 0 when no such worshipper sits
    // there.
    blessingKnowledge[kTrickster - 1][0] = blessingKnowledge[kTrickster - 1][1] = known;
}

void CPlayerClan::SetRing(const int16_t (&seats)[kRingSeats]) {
    // The old chief is kept before the seats are overwritten, for the comparison at the end.
    const int16_t chief = ring[0];
    // Everyone is unseated first, so those who are not in the new ring keep no seat number.
    for (CPerson& p : persons) p.SetRingSeat(-1);
    for (int s = 0; s < kRingSeats; ++s) {
        ring[s] = seats[s];
        // Persons number their seats from 1 while ring is indexed from 0. A seat of -1 stays
        // empty.
        if (CPerson* p = seats[s] != -1 ? Person(seats[s]) : nullptr) p->SetRingSeat(static_cast<int16_t>(s + 1));
    }
    if (ring[0] != chief) ScriptVarSetInt(kVarRingSeat1Changed, 0);
}

}  // namespace wymr
