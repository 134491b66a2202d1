// The clan's counted people: six population groups and the children by age, and the rules
// that move people between a group's counts, kill and wound them, and estimate fighters.
#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// The groups in the order of the sickness and recovery draws.
CPopulationGroup* const* DrawOrder(CClan& c, CPopulationGroup* (&out)[6]) {
    out[0] = &c.farmers, out[1] = &c.weaponthanes, out[2] = &c.nobles;
    out[3] = &c.crafters, out[4] = &c.hunters, out[5] = &c.thralls;
    return out;
}

// Lowers the script variable to the weaponthanes that exist, and never raises it.
void CapPlayerWeaponthaneVar(CClan& c) {
    if (c.IsPlayer()) {
        int total = c.weaponthanes.Total();
        if (ScriptVarGetInt(kVarWeaponthaneCap) > total) ScriptVarSetInt(kVarWeaponthaneCap, total);
    }
}

}  // namespace

int16_t CClan::ChildCount() const {
    int n = 0;
    for (int16_t c : children) n += c;
    return Sat16(n);
}

// The groups hold only counted people; persons with records of their own come in only when asked
// for.
int16_t CClan::SickCount(bool withPersons) const {
    int n = thralls.sick + nobles.sick + hunters.sick + weaponthanes.sick + farmers.sick + crafters.sick;
    if (withPersons) n += NobleCount(2);
    return Sat16(n);
}

int16_t CClan::WoundedCount(bool withPersons) const {
    int n = thralls.wounded + nobles.wounded + hunters.wounded + weaponthanes.wounded + farmers.wounded +
            crafters.wounded;
    if (withPersons)
        for (const CPerson& p : persons)
            if (p.IsLiving() && p.woundedSeasons > 0) ++n;
    return Sat16(n);
}

int16_t CClan::BlessingLevy() {
    // Position 1 of deity 19 uses slot 0, so the levy comes from either the holy place or a
    // sacrifice.
    if (!HasBlessing(19, 1, 0)) return 0;
    double f = clanType == kClanWar ? 0.075 : clanType == kClanPeace ? 0.025 : 0.05;
    // The fraction is cut off: 500 people in a war clan give 37, not 37.5.
    return static_cast<int16_t>(TotalPopulation() * f);
}

// Half the healthy people outside the weaponthanes and thralls, scaled by clan type: 70 percent
// for peace, 80 for the middle type, and for war 80 plus 2 per year up to seven years, so 94 at
// most. The levy is added after the scaling and is not reduced by it.
int16_t CClan::AvailableFootmen(int kindOfMission) {
    int x = (crafters.healthy + hunters.healthy + NobleCount(0) + nobles.healthy + farmers.healthy) / 2;
    if (kindOfMission == 5) x -= crafters.healthy / 2;
    if (clanType == kClanPeace) x = static_cast<int>(x * 0.7);
    else if (clanType != kClanWar) x = static_cast<int>(x * 0.8);
    else {
        int years = YearsAsClanType();
        x = static_cast<int>(((years < 7 ? years : 7) * 0.02 + 0.8) * x);
    }
    return Sat16(x + BlessingLevy());
}

// A fifth of the same half that AvailableFootmen starts from, once the levy is taken out: 400
// healthy people and a levy of 20 give 200 - 20 = 180, and so 36.
int16_t CClan::MaxAuxiliaries() {
    int base = (NobleCount(0) + nobles.healthy + hunters.healthy + farmers.healthy + crafters.healthy) / 2 -
               BlessingLevy();
    return static_cast<int16_t>(base * 0.2);
}

int16_t CClan::WeaponthaneLimit() const {
    int t = weaponthanes.Total();
    // Room to grow shrinks with size: up to 10 for fewer than seven, then four more, two more
    // above 20 and one more above 25. Every added weaponthane needs 3 goods, so 20 weaponthanes
    // with 9 goods reach 23, not 24.
    int e = t > 25 ? t + 1 : t > 20 ? t + 2 : t >= 7 ? t + 4 : 10;
    if (goods / 3 < e - t) e = t + goods / 3;
    // Horses left after half the nobles have one each and the sick and wounded weaponthanes keep
    // theirs.
    int h = horses - (NobleCount(5) + nobles.Total()) / 2 - weaponthanes.sick - weaponthanes.wounded;
    int limit = h < e ? h : e;
    // The limit is not allowed below the present healthy count, so a lack of horses or goods
    // dismisses nobody.
    return Sat16(limit > weaponthanes.healthy ? limit : weaponthanes.healthy);
}

// For the player the result is the script variable after capping, not the new healthy count; other
// clans get the healthy count back.
int16_t CClan::SetWeaponthanes(int16_t v) {
    weaponthanes.healthy = v < 0 ? 0 : v;
    if (!IsPlayer()) return weaponthanes.healthy;
    CapPlayerWeaponthaneVar(*this);
    return static_cast<int16_t>(ScriptVarGetInt(kVarWeaponthaneCap));
}

void CClan::SetThralls(int16_t v) {
    thralls.healthy = v < 0 ? 0 : v;
    ThrallsChanged();
}

int16_t CClan::CraftCapacity() const {
    bool greatTemple = (greatTempleMask & DeityBit(kDeityTrade)) != 0;
    return tribe > 0 ? (greatTemple ? 6 : 5) : (greatTemple ? 5 : 4);
}

// Besides storing the count, fits the crafts to CraftCapacity, which depends on tribe and temple
// and not on the number of crafters. Above capacity, one call removes at most one from crafts[1]
// and one from crafts[0].
void CClan::SetCrafters(int16_t v) {
    crafters.healthy = v;
    auto sum = [this] {
        int s = crafts[0] > 0 ? crafts[0] : 0;
        for (int i = 1; i < 7; ++i)
            if (crafts[i] > 0) s += crafts[i];
        return s;
    };
    int c = CraftCapacity(), s = sum();
    if (c < s) {
        if (crafts[1] > 0) --crafts[1];
        if (c < sum() && crafts[0] > 0) --crafts[0];
    } else if (c > s) {
        int x = c - s;
        // Spare capacity fills crafts[0] up to 4 before crafts[1]. With capacity 5 and only
        // crafts[0] at 3, the result is 4 and 1.
        for (int i = 0; i < 2 && x > 0; ++i)
            if (crafts[i] < 4) {
                int step = x < 4 - crafts[i] ? x : 4 - crafts[i];
                crafts[i] = static_cast<int16_t>(crafts[i] + step);
                x -= step;
            }
    }
}

// Growth is all newborn, at age 0. A cut takes one child from each age in turn, round after round,
// so that no single age bears it all.
void CClan::SetChildTotal(int16_t v) {
    int t = ChildCount();
    if (t < v) {
        children[0] = Sat16(children[0] + (v - t));
        return;
    }
    int take = t - v;
    while (take > 0) {
        bool any = false;
        for (int age = 0; age < 15 && take > 0; ++age)
            if (children[age] > 0) --children[age], --take, any = true;
        // Nobody is left to take, as happens when the wanted total is negative; without this the
        // loop would not end.
        if (!any) break;
    }
}

bool CClan::WeaponthanesFallSick(int16_t n) { return MoveHealthyWeaponthanes(n, weaponthanes.sick); }
bool CClan::WeaponthanesWounded(int16_t n) { return MoveHealthyWeaponthanes(n, weaponthanes.wounded); }

// Returns true only when all n could be moved. With fewer healthy, all of them move and the result
// is false. The reference must be another count of the weaponthanes, as in the two callers above.
bool CClan::MoveHealthyWeaponthanes(int16_t n, int16_t& to) {
    if (n <= 0) return false;
    if (weaponthanes.healthy >= n) {
        SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy - n));
        to = Sat16(to + n);
        return true;
    }
    to = Sat16(to + weaponthanes.healthy);
    weaponthanes.healthy = 0;
    return false;
}

// Moves people between counts of their own group, choosing the group by chance in proportion to
// its size. A target of -1 removes them from the clan.
void CClan::MovePeople(int16_t count, int from, int to) {
    if (count == 0 || from < 0 || from > 3 || to < -1 || to > 3) return;
    CPopulationGroup* groups[6];
    DrawOrder(*this, groups);
    int n = count;
    auto columnTotal = [&](int column) {
        int s = 0;
        for (CPopulationGroup* g : groups) s += (*g)[column];
        return s;
    };
    if (from == 0) {
        int cap = TotalPopulation() - columnTotal(3) - columnTotal(2);
        if (n > cap) n = cap;
    } else if (from == 2 || from == 3) {
        int cap = columnTotal(from);
        if (n > cap) n = cap;
    }
    int g = columnTotal(from);
    if (n > g) n = g;
    if (g <= 0 || n <= 0) return;
    while (n > 0) {
        // With 30 farmers and 10 weaponthanes in the column, a roll of 35 picks the weaponthanes.
        // The die keeps its first size while the column empties, so a late roll can pass everyone
        // left; it then falls to the farmers, or is repeated if they have none.
        int r = RollDie(g), running = 0;
        CPopulationGroup* chosen = &farmers;
        for (CPopulationGroup* grp : groups) {
            running += (*grp)[from];
            if (running >= r) {
                chosen = grp;
                break;
            }
        }
        if ((*chosen)[from] <= 0) chosen = &farmers;
        if ((*chosen)[from] > 0) {
            --(*chosen)[from];
            if (to >= 0) (*chosen)[to] = Sat16((*chosen)[to] + 1);
            --n;
        } else if (columnTotal(from) <= 0) {
            break;  // every count drawn from is empty: nobody is left to move
        }
    }
}

bool CClan::KillAdults(int16_t n, bool withWeaponthanes) {
    if (n < 1) return false;
    const int living = LivingPersonCount();
    auto hs = [](const CPopulationGroup& g) { return g.healthy + g.sick; };
    // The weights are worked out again for each death because the previous one changed the groups.
    // If nobody is left the result is false, but the deaths so far stand.
    for (int death = 0; death < n; ++death) {
        int w = NobleCount(2) + NobleCount(0) + WoundedCount(true) + (thralls.healthy - living) + thralls.sick +
                hs(nobles) + hs(hunters) + hs(weaponthanes) + hs(farmers) + hs(crafters);
        if (!withWeaponthanes) w -= weaponthanes.Total();
        if (w <= 0) return false;
        int r = RollDie(w);
        CPopulationGroup* walk[5] = {&crafters, &nobles, withWeaponthanes ? &weaponthanes : nullptr, &hunters, &thralls};
        CPopulationGroup* victim = &farmers;
        // The roll is used up group by group, and what remains after the walk falls to the
        // farmers. With 10 crafters and 5 nobles, a roll of 12 leaves 2 and then -3, so a noble
        // dies.
        for (CPopulationGroup* g : walk) {
            if (!g) continue;
            r -= g->Total();
            if (r < 0) {
                victim = g;
                break;
            }
        }
        // The first count above zero gives up the person, so the healthy go before the rest.
        for (int column = 0; column < 4; ++column)
            if ((*victim)[column] > 0) {
                --(*victim)[column];
                break;
            }
        // Sets the same value again only to bring the player's script variable down to the new
        // total.
        if (victim == &weaponthanes) SetWeaponthanes(weaponthanes.healthy);
    }
    ThrallsChanged();
    return true;
}

// Draws only among the healthy, so nobody is wounded twice. Running out of them returns false and
// keeps the wounds already dealt.
bool CClan::WoundAdults(int16_t n) {
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        int w = nobles.healthy + thralls.healthy + hunters.healthy + weaponthanes.healthy + farmers.healthy +
                crafters.healthy;
        if (w <= 0) return false;
        int r = RollDie(w);
        CPopulationGroup* walk[5] = {&crafters, &nobles, &weaponthanes, &hunters, &thralls};
        CPopulationGroup* victim = &farmers;
        for (CPopulationGroup* g : walk) {
            r -= g->healthy;
            if (r < 0) {
                victim = g;
                break;
            }
        }
        // A roll that outlasts the walk ends at the farmers even when none is healthy; the test
        // keeps their count from going below zero.
        if (victim->healthy > 0) {
            --victim->healthy;
            victim->wounded = Sat16(victim->wounded + 1);
        }
    }
    if (weaponthanes.healthy < 0) weaponthanes.healthy = 0;
    CapPlayerWeaponthaneVar(*this);
    ThrallsChanged();
    return true;
}

}  // namespace wymr
