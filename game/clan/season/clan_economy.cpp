// The clans' small economy: what the crafters make, the trade routes and the market, the
// upkeep of the holy places, and the simple choices of the clans the player does not lead.
#include <algorithm>

#include "game/clan/season/season_rules.h"
#include "game/clan/world/world_content.h"

namespace wymr {

using namespace season;

// Adds the bonuses to a fixed 3 + 1, so the lowest capacity is 4. A tribe member with temple level
// 2, one of the two blessings and 2 trade magic points gets 2 + 4 + 1 + 1 + 1 = 9. Holding both
// blessings still raises base just once.
int16_t CClan::TradeRouteCapacity() {
    const int base = HasBlessing(kDeityTrade, 2, 1) || HasBlessing(kDeityTrade, 4, 3) ? 4 : 3;
    return static_cast<int16_t>(TempleLevel(kDeityTrade) + base + (tribe > 0 ? 1 : 0) + (MagicPoints(MagicArea::Trade) > 1 ? 1 : 0) + 1);
}

// Builds sum, the goods one crafter earns, from dice, cuts it for wealth and then multiplies it by
// the crafters. It draws random numbers, so a second call is a new roll and not the same income
// again.
double CClan::GoodsIncome() {
    const bool greatTemple9 = TempleLevel(kDeityTrade) == 3;
    // This makes 4 to 6 dice: one fewer outside a tribe, one more with a level 3 temple. Each of
    // them adds 0.8 to 1.7.
    const int k = 5 + (greatTemple9 ? 1 : 0) - (tribe > 0 ? 0 : 1);
    double sum = 0;
    for (int i = 0; i < k; ++i) sum += RollDie(10) / 10.0 + 0.7;
    for (int i = 2; i <= 6; ++i)
        if (crafts[i] >= 0) sum += (RollDice(3, 5) - 3) / 20.0;
    // The highest threshold stands first and the loop stops at its first match, so a single factor
    // applies: 800 goods pass 750 and give 0.5. In rising order every clan above 150 goods would
    // get 0.9.
    static constexpr struct {
        int above;
        double factor;
    } kWealth[] = {{1125, 0.3}, {900, 0.4}, {750, 0.5}, {600, 0.6}, {450, 0.7}, {300, 0.8}, {150, 0.9}};
    for (const auto& w : kWealth)
        if (goods > w.above) {
            sum *= w.factor;
            break;
        }
    const int c = CrafterLimit();
    // Crafters above the limit earn a third of sum each: with a limit of 6, 9 crafters and a sum
    // of 5, that is 3 * 5 / 3 + 6 * 5 = 35.
    double income = (crafters.healthy - c) * sum / 3 + c * sum;
    if (IsPlayer()) income *= 1 + Var(kVarCraftersGoodsPercent) / 100.0;
    return income;
}

void CClan::TradeRoutesUpkeep(int32_t season) {
    int n = TradeRouteCount();
    const int cap = TradeRouteCapacity();
    // While scene 63 is still pending no further routes are cut, so its list of lost partners is
    // not overwritten before it is shown.
    if (IsPlayer() && cap < n && !IsScenePending(63)) {
        CShortList partners;
        for (const auto& [c, r] : relations)
            if (r.tradeRoute && c >= 1 && c <= ClanCount() && ClanByIndex(c)->active) partners.Add(c);
        // The shuffle makes the partners that are lost a random choice, as the loop below takes
        // them from the front.
        partners.Shuffle();
        CScriptValue lost;
        lost.MakeSet();
        for (int i = 0; i < n - cap && i < partners.Size(); ++i) {
            relations[partners[i]].tradeRoute = 0;
            lost.AddClan(partners[i]);
        }
        ScriptVars[kVarDroppedRouteClans] = lost;
        QueueScene(63, 0);
    }
    // n was counted before the cut, so it is brought down to the capacity here. This also holds
    // when scene 63 was pending and nothing was cut.
    if (IsPlayer()) n = std::min(n, cap);
    double m = IsPlayer() ? 1 + Var(kVarMarketProfitPercent) / 100.0 : 1;
    // The poorer the clan, the better the profit: 550 goods give 1.3, and with a player bonus of
    // 20 percent m is 1.2 * 1.3 = 1.56. It is fixed before the first gain, so the gains below do
    // not lower it for each other.
    m *= goods < 501 ? 1.5 : goods < 601 ? 1.3 : goods < 751 ? 1.2 : goods < 1001 ? 1.1 : 1;
    const int tradePoints = MagicPoints(MagicArea::Trade);
    const int a = tradePoints + (HasBlessing(kDeityTrade, 2, 1) ? RollDie(2) : 0);
    const int market = MarketLevel();
    // A level 1 market pays in season 2 alone; from level 2 on it pays at each call, with smaller
    // dice.
    if (market == 1 && season == 2) ChangeGoods(Trunc(RollDice(a + 1, 12) * m));
    if (market >= 2) {
        ChangeGoods(Trunc(RollDice(market == 2 ? a + 1 : a + 2, 3) * m));
        if (HasBlessing(11, 3, 3)) ChangeGoods(1);
    }
    if (HasBlessing(kDeityTrade, 3, 2)) {
        const int f = HasBlessing(kDeityTrade, 4, 3) ? 1 : 0;
        const int v = food + RollDice(f + n + 1, tradePoints + 5);
        // A gain that would take food past 32000 is dropped whole, not cut to fit.
        if (v <= 32000) food = static_cast<int16_t>(v);
    }
    if (season == 2) {
        if (HasBlessing(11, 3, 3)) ChangeGoods(Trunc(TradeRouteCount() * m));
        if (index == 23) ChangeGoods(Trunc(Var(kVarClan23MarketGoods) * m));
    }
}

// Adds up what the holy places cost, gives one up if the clan can't pay, then charges the cost and
// credits the great temples. The cost is not worked out again after a loss, so the place given up
// is still charged this time.
void CPlayerClan::HolyPlaceUpkeep() {
    int cowsDue = 0, goodsDue = 0;
    for (int d = 1; d <= kDeities; ++d) {
        const int level = TempleLevel(d);
        const bool cheap = level == 3 && d == kDeityTrade && Owns(*this, 99);
        goodsDue += cheap ? 6 : kHolyPlaceGoods[level];
        cowsDue += cheap ? 3 : kHolyPlaceCows[level];
    }
    ScriptVarSetInt(kVarHolyPlaceCowsCost, cowsDue);
    ScriptVarSetInt(kVarHolyPlaceGoodsCost, goodsDue);
    if (CattleKept() < cowsDue || goods < goodsDue) {
        // Draws one deity from the mask at random. Deities count from 1, which leaves 0 free to
        // mean that the mask was empty.
        auto pick = [](uint32_t mask) {
            CShortList found;
            for (int16_t d = 1; d <= kDeities; ++d)
                if (mask & DeityBit(d)) found.Add(d);
            return found.Empty() ? int16_t{0} : found[RollDie(found.Size()) - 1];
        };
        // Shrines go first. A temple is touched only when there is no shrine, and then it drops to
        // level 1 instead of vanishing.
        int16_t d = pick(shrineMask);
        int32_t scene = 67;
        if (d != 0) {
            SetTempleLevel(d, 0);
        } else if ((d = pick(templeMask)) != 0) {
            scene = 71;
            SetTempleLevel(d, 1);
            uint8_t(&granted)[5] = templeBlessing[d - 1];
            bool kept = false;
            // Keeps the first blessing that is set and clears those after it: {0, 2, 0, 3, 1}
            // becomes {0, 2, 0, 0, 0}.
            for (uint8_t& g : granted) {
                if (g != 0 && kept) g = 0;
                kept = kept || g != 0;
            }
        }
        if (d != 0) {
            ScriptVarSetValueWithText(kVarAbandonedHolyPlaceDeity, d, WorldDeityName(d));
            QueueScene(scene, -1);
        }
    }
    if (cows - cowsDue <= 32000) cows = static_cast<int16_t>(std::max(0, cows - cowsDue));
    SetGoods(goods - goodsDue);
    int great = 0;
    // Counted after the possible loss above, so a temple that has just been lowered brings no
    // standing or magic.
    for (int d = 1; d <= kDeities; ++d) great += TempleLevel(d) == 3;
    standing = Sat16(standing + great);
    if (great > 0) SetMagic(static_cast<int16_t>(magic + great));
}

// Hands the clan's magic out anew, one point at a time. The order of the calls is the order of
// priority, since the later areas get only what the earlier ones left.
void CClan::SpendMagic() {
    auto raise = [this](int area) {
        const int points = MagicPoints(static_cast<MagicArea>(area));
        // An area that is already full takes nothing and costs no magic, so the point stays for
        // the next area.
        if (points < MagicAreaPoints(area)) {
            SetClanFlag(static_cast<int16_t>(area), static_cast<uint8_t>(points + 1));
            magic = Sat16(magic - 1);
        }
    };
    ClearClanFlags();
    // The favourite area of these clans comes before the reserve is looked at, so they spend on it
    // even with their last point.
    if (magic > 0) {
        switch (index) {
        case 17: raise(5); break;
        case 10: raise(6); break;
        case 21:
        case 23: raise(9); break;
        case 18:
        case 26: raise(10); break;
        default: break;
        }
    }
    const int reserve = traits[0] == 3 ? 3 : traits[3] == 3 ? 1 : 2;
    // Despite the name this is no loop: one call raises an area by one point at most. With 5 magic
    // and a reserve of 2, three raises succeed and the later calls do nothing.
    auto raiseWhile = [&](int area, bool when = true) {
        if (when && magic - reserve > 0) raise(area);
    };
    raiseWhile(2);
    raiseWhile(5);
    raiseWhile(10);
    raiseWhile(10, traits[0] == 3);
    raiseWhile(9);
    raiseWhile(4, WoundedCount(true) > 10);
    raiseWhile(4, SickCount(true) > 15 || WoundedCount(true) > 20);
    for (int area : {3, 6, 2, 5, 9, 1, 3}) raiseWhile(area);
}

// The clan's choices in order of urgency. Most steps return once they act, so a clan seldom does
// more than one large thing in a call.
void CClan::OtherClanDecisions() {
    const int date = ScriptGameDate;
    if (date % 11 == 10) {
        const int limit = CrafterLimit();
        if (crafters.healthy > limit) {
            // Half of the surplus, rounded up, goes back to the farms: 15 crafters with a limit of
            // 10 send 3. This step stands above the player check and so applies to the player's
            // clan too.
            const int d = (crafters.healthy - limit + 1) / 2;
            SetCrafters(static_cast<int16_t>(crafters.healthy - d));
            farmers.healthy = Sat16(farmers.healthy + d);
        }
    }
    if (IsPlayer()) return;
    const int s = SeasonOfDate(date);
    const int heads = HeadCount(*this);
    // A misfortune: 5 chances in 20 in season 2, 2 in season 5 and 1 in the others. Column 3 holds
    // the wounded, as the healing step below shows.
    if (RollDie(20) <= (s == 2 ? 5 : s == 5 ? 2 : 1)) {
        MovePeople(static_cast<int16_t>(RollDice(2, 10)), 0, 3);
        SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy - RollDice(2, 3) + 1));
        cows = static_cast<int16_t>(std::max(0, cows - RollDice(3, 6)));
        horses = static_cast<int16_t>(std::max(0, horses - RollDie(6) + 1));
        return;
    }
    if (RollDie(100) == 1) {
        SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy - RollDie(3)));
        farmers.healthy = static_cast<int16_t>(std::max(0, farmers.healthy - RollDie(10) + 1));
    }
    // 880 people count as hungry at 80 food or less. Each unit of goods buys 2 food, for at most
    // three quarters of a unit per head; cows are given up only when there are no goods.
    if (food < 50 || heads / 11 >= food) {
        if (goods > 0) {
            const int b = std::min<int>(goods, static_cast<int>(heads * 0.75));
            food = Trunc(b * 2 + food);
            SetGoods(goods - b);
            return;
        }
        if (cows > 200) {
            food = Sat16(food + 50);
            cows = static_cast<int16_t>(cows - 50);
            return;
        }
    }
    if (NeedsWeaponthanes()) {
        const int t = weaponthanes.Total(), limit = WeaponthaneLimit();
        if (t < limit) {
            // Two dice in their order: one for the extra recruit, then the three-sided one.
            const int extra = RollDie(Var(kVarDifficulty) + 1) < 2 ? 1 : 0;
            // With a limit of 30, an extra recruit, a roll of 2 and 20 weaponthanes, d is 30 + 1 -
            // 2 - 20 = 9, at a price of 27 goods. Half of them, rounded down, leave the farmers.
            const int d = limit + extra - RollDie(3) - t;
            if (d > 0 && goods >= 3 * d && t < horses && RollDie(2) == 1) {
                SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy + d));
                farmers.healthy = Sat16(farmers.healthy - d / 2);
                goods = static_cast<int16_t>(goods - 3 * d);
                return;
            }
        }
    }
    // Column 2 is the sick and 3 the wounded; one unit of goods heals one person. The turn ends
    // here even when there were no goods to spend.
    for (int column : {2, 3}) {
        const int hurt = column == 2 ? SickCount(false) : WoundedCount(false);
        if (hurt > 20 && RollDie(2) == 1) {
            const int d = std::min<int>(goods, hurt);
            if (d > 0) {
                goods = static_cast<int16_t>(goods - d);
                MovePeople(static_cast<int16_t>(d), column, 0);
            }
            return;
        }
    }
    // Each threshold lies well above its price, so building does not empty the stores. With 60
    // goods the first two are considered and the third is not.
    static constexpr struct {
        int bit;
        double above;
        int price;
    } kForts[] = {{6, 20, 10}, {0, 50, 25}, {4, 112.5, 75}};
    for (const auto& f : kForts)
        if (!(fortifications & (1u << f.bit)) && goods > f.above && RollDie(4) == 1) {
            fortifications = static_cast<uint16_t>(fortifications | 1u << f.bit);
            SetGoods(goods - f.price);
            return;
        }
    // The last resort is trade: 50 goods for 50 cows or 40 goods for 10 horses. The horses are
    // also looked at when the roll for cows fails.
    if (cows < heads && goods > 50 && RollDie(3) == 1) {
        ChangeCows(*this, 50);
        goods = static_cast<int16_t>(goods - 50);
    } else if (goods > 500 || ((weaponthanes.healthy > horses || horses < 40) && goods >= 40)) {
        horses = Sat16(horses + 10);
        goods = static_cast<int16_t>(goods - 40);
    }
}

}  // namespace wymr
