// Counsel of the Trade screen and of the Caravan dialog.
#include "game/clan/counsel/counsel_frame.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// Cows' worth of goods the market brings in a year.
int MarketProfit(CPlayerClan& c) {
    // The percent works as a multiplier on the whole yield: 20 gives 1.2, and 0 leaves the yield
    // unchanged.
    const double m = 1 + ScriptVarGetInt(kVarMarketProfitPercent) / 100.0;
    const int p = c.MagicPoints(MagicArea::Trade) + (c.HasBlessing(kDeityTrade, 2, 1) ? 3 : 0);
    // Levels 2 and 3 share the rate of 17.5, but level 3 starts from a higher base. With p = 3 and
    // no percent, the levels bring 22, 70 and 122, the last cut down from 122.5 by the cast. Any
    // other level brings nothing.
    switch (c.MarketLevel()) {
    case 1: return static_cast<int>((p + 1) * 5.5 * m);
    case 2: return static_cast<int>((p + 1) * 17.5 * m);
    case 3: return static_cast<int>((p + 4) * 17.5 * m);
    default: return 0;
    }
}

}  // namespace

// The two bargaining lines come first, then three rounds over the seats that are still free. The
// order of the rounds is therefore the order of importance, and a member who matches nothing in
// one round can still speak in the next.
void CPlayerClan::AdviseTrade() {
    Frame f(*this);
    const int partners = TradeRouteCount(), most = TradeRouteCapacity();
    // Stays -1 when the route line is not given, so the best bargainer of all is then free to give
    // the goods line below.
    int16_t leaveOut = -1;
    if (partners <= most) {
        const Best trader = f.BestOf(kBargaining);
        f.Say(trader.slot, partners == most && TempleLevel(kDeityTrade) < 3 ? "trade.enlarge_temple" : "trade.permanent_route");
        leaveOut = trader.person;
    }
    const Best trader = f.BestOf(kBargaining, leaveOut);
    // Only the first need that holds is spoken, and none may hold. Selling cattle takes both a
    // surplus and enough manure: with 300 people, 320 cows are too few to sell from, while 340
    // will do if the yield covers the oxen needed.
    if (HerdIsSmall()) f.Say(trader.slot, "trade.buy_cattle");
    else if (cows > 1.1 * f.population && ManureYield() >= OxenNeeded(false)) f.Say(trader.slot, "trade.sell_cattle");
    else if (horses > nobles.healthy + NobleCount(0) + weaponthanes.healthy) f.Say(trader.slot, "trade.sell_horses");
    else if (treasures.TreasureTotal() >= 1) f.Say(trader.slot, "trade.exchange_treasure");

    // These live outside the lambda so that they last from member to member. Once a line is spent,
    // its condition fails and later members fall through to the rows below it.
    bool profitOnce = false, rainbowOnce = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kBargaining) > 2 && !profitOnce) {
            profitOnce = true;
            const bool reckon = OneIn(2), about = OneIn(2);
            f.Say(s, reckon ? (about ? "trade.profit_reckon_about" : "trade.profit_reckon_around")
                            : (about ? "trade.profit_hard_about" : "trade.profit_hard_around"),
                  {Num(MarketProfit(*this))});
        } else if (ScriptVars[kVarCaravanTradePercent].IsTrue() && !rainbowOnce) {
            rainbowOnce = true;
            f.Say(s, "trade.rainbow");
        } else if (Trait(p, 17)) f.Say(s, "trade.t17_d9");
        else if (Trait(p, 21)) {
            static constexpr const char* kProverbs[7] = {"trade.t21_proverb1", "trade.t21_proverb2", "trade.t21_proverb3",
                                                         "trade.t21_proverb4", "trade.t21_proverb5", "trade.t21_proverb6",
                                                         "trade.t21_proverb7"};
            // A roll of 1 to 7 becomes an index of 0 to 6, so the die and the length of the array
            // must change together.
            f.Say(s, kProverbs[RollDie(7) - 1]);
        } else if (Trait(p, 28)) {
            const int held = treasures.TreasureTotal();
            f.Say(s, held == 0 ? "trade.t28_no_treasure" : held == 1 ? "trade.t28_one_treasure" : "trade.t28_more_treasures");
        } else if (Trait(p, 29) && tribe == 0) f.Say(s, "trade.t29_tribe");
        else if (Trait(p, 30)) f.Say(s, "trade.t30_raid");
        else if (Trait(p, 25)) f.Say(s, OneIn(2) ? "trade.t25_richer" : "trade.t25_crafts");
    });

    bool once = false;
    // The situation belongs to the whole clan, so the flag keeps several members from repeating
    // the same line. An unlisted situation, or an exploration omen whose test fails, leaves the
    // line null and the seat untouched.
    f.EachFree([&](int s, const CPerson&) {
        const char* line = nullptr;
        switch (f.situation) {
        case 6: line = "trade.sit6_ill_omen"; break;
        case 5: line = "trade.sit5_wealth"; break;
        case 1: line = "trade.sit1_good_year"; break;
        case 2: line = "trade.sit2_poor_goods"; break;
        case 12: line = "trade.sit12_no_exploring"; break;
        case 11: line = "trade.sit11_explore"; break;
        case 38: line = "trade.sit38_reputation"; break;
        case 47: line = "trade.sit47_rare_things"; break;
        case 44: if (ExplorationOmen44()) line = "trade.sit44_mountain"; break;
        case 46: if (ExplorationOmen46()) line = "trade.sit46_northwest"; break;
        case 51: line = "trade.sit51_explore"; break;
        case 50: line = "trade.sit50_cows"; break;
        default: break;
        }
        if (line && !once) once = true, f.Say(s, line);
    });

    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 2)) f.Say(s, "trade.t2_take");
        else if (Trait(p, 12)) f.Say(s, OneIn(2) ? "trade.t12_loom" : "trade.t12_pottery");
        else if (Trait(p, 3)) f.Say(s, "trade.t3_exploring");
        else if (Trait(p, 5)) f.Say(s, "trade.t5_ambushed");
        else if (Trait(p, 8)) f.Say(s, "trade.t8_fair_price");
        else if (Trait(p, 14)) f.Say(s, OneIn(2) ? "trade.t14_hard_earned" : "trade.t14_goods_keep");
        else if (p.Worships(3) || p.Worships(6)) f.Say(s, "trade.d3_eat");
    });
}

// Surveys the known clans for the richest in each good, picks what to offer, and lets the two best
// bargainers speak on these. Other members follow, and the Trade counsel comes last for the seats
// left over.
void CPlayerClan::AdviseCaravan() {
    Frame f(*this);
    const bool foodShort = food < f.population, herdSmall = HerdIsSmall(), spareHorses = HasSpareHorses();
    // Zero means that no clan has been found yet; it cannot clash with a real id, because the loop
    // skips ids below 1.
    int mostCows = 0, mostHorses = 0, mostFood = 0, mostGoods = 0;
    int cowsTop = 0, horsesTop = 0, foodTop = 0, goodsTop = 0;
    for (const auto& [c, r] : relations) {
        // The range check must come before the lookup by index.
        if (r.contact == 0 || c < 1 || c > ClanCount()) continue;
        const CClan* other = ClanByIndex(c);
        if (!other->active) continue;
        const bool faction = other->kind == kFactionClanKind;
        // Ordinary clans compete in both groups and factions in neither, except 31, which is left
        // out for cows and horses but counted for food and goods.
        if (!faction && c != 31) {
            // The first candidate is taken even if it owns none, and a tie keeps the earlier clan:
            // herds of 0, 40 and 40 settle on the second.
            if (!mostCows || other->cows > cowsTop) cowsTop = other->cows, mostCows = c;
            if (!mostHorses || other->horses > horsesTop) horsesTop = other->horses, mostHorses = c;
        }
        if (!faction || c == 31) {
            if (!mostFood || other->food > foodTop) foodTop = other->food, mostFood = c;
            if (!mostGoods || other->goods > goodsTop) goodsTop = other->goods, mostGoods = c;
        }
    }
    // The first match wins, so 120 goods are offered even when there are spare horses. With 80
    // goods, no spare horses, a small herd and enough food, the offer is food.
    const char* offer = goods > 100      ? "caravan.offer_trade_goods"
                        : spareHorses    ? "caravan.offer_horses"
                        : herdSmall && foodShort ? "caravan.offer_trade_goods"
                        : herdSmall      ? "caravan.offer_food"
                                         : "caravan.offer_cows";
    const std::string offerWords = CounselText(offer);

    const Best trader = f.BestOf(kBargaining);
    // Cows and horses are set in one branch, food and goods in another, so testing one of each
    // pair covers all four.
    if (mostCows && mostFood) {
        auto plural = [](int c) { return ClanByIndex(c)->pluralName; };
        // Each piece is compared with the one before it, so a clan that leads twice running is not
        // named again. Leaders 4, 4, 7, 7 name clan 4 for cows and clan 7 for food, with the short
        // joining phrases for horses and goods.
        std::string text = Frame::Text("caravan.most_cows", {plural(mostCows)});
        text += mostHorses == mostCows ? Frame::Text("caravan.and_horses") : Frame::Text("caravan.most_horses", {plural(mostHorses)});
        text += mostFood == mostHorses ? Frame::Text("caravan.also_food") : Frame::Text("caravan.most_food", {plural(mostFood)});
        text += mostGoods == mostFood ? Frame::Text("caravan.and_goods") : Frame::Text("caravan.most_goods", {plural(mostGoods)});
        f.SayText(trader.slot, "caravan.most_cows", text);
    } else {
        f.Say(trader.slot, "caravan.no_clans");
    }
    const Best second = f.BestOf(kBargaining, trader.person);
    // Wrapped in a string to compare the characters; two equal literals need not share an address.
    const bool tradeGoods = std::string(offer) == "caravan.offer_trade_goods";
    // Shortages are tested in order of urgency, food first. The line about having enough is
    // reached only with food, herd and horses all in order and more than 100 goods.
    f.Say(second.slot, foodShort      ? "caravan.sell_buy_food"
                       : herdSmall    ? "caravan.sell_buy_cattle"
                       : !spareHorses ? "caravan.sell_buy_horses"
                       : tradeGoods   ? "caravan.enough_of_everything"
                                      : "caravan.sell_buy_trade_goods",
          {offerWords});
    AdviseOnBandits(true);

    bool rainbowOnce = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (ScriptVars[kVarCaravanTradePercent].IsTrue() && !rainbowOnce) rainbowOnce = true, f.Say(s, "caravan.rainbow");
        else if (Skill(p, kAnimals) >= 3 || p.Worships(kDeityCows)) f.Say(s, herdSmall ? "caravan.not_cows" : "caravan.spare_cows");
        else if (Skill(p, kPlants) >= 3 && foodShort) f.Say(s, "caravan.buy_food");
        else if (p.Worships(5)) f.Say(s, spareHorses ? "caravan.sell_fine_horses" : "caravan.add_horses");
        else if (Skill(p, kBargaining) >= 2) f.Say(s, foodShort ? "caravan.enough_to_sell_food" : "caravan.enough_to_sell", {offerWords});
    });
    if (BlessingState(kDeityTrade, 3) == 0) f.Say(f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) >= 2.5; }), "caravan.learn_d9");

    bool once = false;
    // Some lines need a bargainer, so a member who does not qualify is passed over and the next
    // free seat is tried, until one line has been given.
    for (int s = 0; s < kRingSeats && !once; ++s) {
        if (!f.Free(s)) continue;
        const CPerson& p = f.Member(s);
        const bool bargainer = Skill(p, kBargaining) > 2;
        const char* line = nullptr;
        switch (f.situation) {
        case 5: if (bargainer) line = "caravan.sit5_good_omens"; break;
        case 6: if (bargainer) line = "caravan.sit6_bad_luck"; break;
        case 9: if (f.seasonIndex == 3) line = "caravan.sit9_bitter"; break;
        case 10: if (f.seasonIndex == 3) line = "caravan.sit10_mild"; break;
        case 47: line = "caravan.sit47_hoard"; break;
        case 46: if (ExplorationOmen46()) line = "caravan.sit46_northwest"; break;
        case 50: line = f.seasonIndex == 4 ? "caravan.sit50_last_chance" : "caravan.sit50_cows"; break;
        default: break;
        }
        if (line) once = true, f.Say(s, line);
    }
    f.Say(f.FirstFree([](const CPerson& p) { return Trait(p, 21); }),
          food < f.population ? "caravan.t21_grains" : "caravan.t21_traveling");
    // Runs last so that the lines particular to the caravan get the first choice of speakers.
    AdviseTrade();
}

}  // namespace wymr
