/*
 * Checks the advice on the trade screen and in the caravan dialog. The first suite reads whole
 * rings and full sentences, while the second walks single values over their limits: partners,
 * herds, riders, food, goods, skills and season. On the trade screen the steps are handed out in
 * turn, partners first, then what to sell or buy, then the expected profit, so the Bargaining
 * order of the ring decides who is still free for a later row. Tests that loop over clan states
 * rebuild the fixture for each case, since routes, blessings and script variables would otherwise
 * add up.
 */
#include <functional>
#include <set>

#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class TradeCounselTest : public CounselTest {
protected:
    // Contact is what brings a clan into the comparison of the richest; without it the dialog
    // answers caravan.no_clans. The clan must already exist, as the pointer is used unchecked.
    void Meet(int clan, int16_t cows, int16_t horses, int16_t food, int16_t goods) {
        p->Relation(clan).contact = 1;
        CClan* c = ClanByIndex(clan);
        c->cows = cows;
        c->horses = horses;
        c->food = food;
        c->goods = goods;
    }
    static std::string Plural(int clan) { return ClanByIndex(clan)->pluralName; }
};

TEST_F(TradeCounselTest, TradeScreenLinesBySeat) {
    Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 3)},
          {"Bor", 'm', 0, 0, WithSkill(kBargaining, 2.5)},
          {"Cai", 'm', 0, 0, WithSkill(kBargaining, 2.2)},
          {"Dag", 'm', 0, Traits({28}), kPlainSkills},
          {"Eir", 'f', 0, Traits({30}), kPlainSkills},
          {"Fro", 'm', 0, 0, kPlainSkills},
          {"Gud", 'm', 0, Traits({8}), kPlainSkills}});
    YearOmen = kOmenBadForExploring;
    ExpectIds(Advise(kCounselTrade),
              {"trade.permanent_route", "trade.sell_cattle",
               "trade.profit_reckon_about|trade.profit_reckon_around|trade.profit_hard_about|trade.profit_hard_around",
               "trade.t28_no_treasure", "trade.t30_raid", "trade.sit12_no_exploring", "trade.t8_fair_price"},
              "no partners yet");
    const std::string profit = p->adviceTexts[2];
    EXPECT_NE(profit.find(" our market will make a profit of "), std::string::npos) << profit;
    // The space before the 0 matters: without it, a profit of 10 cows would match too.
    EXPECT_NE(profit.find(" 0 cows worth of goods this year."), std::string::npos) << "no market, no profit: " << profit;

    // Every partner the clan can keep: the temple must grow first.
    for (int c = 2; c <= 5; ++c) {
        p->Relation(c).tradeRoute = true;
        p->Relation(c).contact = 1;
    }
    // The four routes to clans 2 to 5 must fill the capacity exactly. If the capacity changed, the
    // temple line would no longer be due, so the test stops here instead of failing later with a
    // misleading id.
    ASSERT_EQ(p->TradeRouteCount(), p->TradeRouteCapacity());
    p->cows = 300;
    YearOmen = kOmenNone;
    ExpectIds(Advise(kCounselTrade), {"trade.enlarge_temple", "trade.buy_cattle"}, "all partners kept, a small herd");
}

TEST_F(TradeCounselTest, CaravanDialogNamesTheRichestClans) {
    // Clan 2 leads in cows with 500, and clan 3 in horses (80), food (900) and goods (900). The
    // text joins neighbouring kinds of wealth held by one clan, which is why clan 3 gets a
    // sentence for horses and a second that begins with They.
    Meet(2, 500, 50, 100, 10);
    Meet(3, 400, 80, 900, 900);
    Meet(4, 100, 10, 50, 50);
    Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 3)},
          {"Bor", 'm', 0, 0, WithSkill(kBargaining, 2)},
          {"Cai", 'm', 0, 0, {3, 1, 3, 1, 1, 1, 3}},
          {"Dag", 'm', Deities({5}), 0, kPlainSkills},
          {"Eir", 'f', 0, 0, WithSkill(kMagic, 3)},
          {"Fro", 'm', 0, Traits({21}), kPlainSkills},
          {"Gud", 'm', 0, 0, kPlainSkills}});
    ExpectIds(Advise(kCounselCaravan),
              {"caravan.most_cows", "caravan.sell_buy_trade_goods", "bandits.safe", "caravan.sell_fine_horses",
               "caravan.learn_d9", "caravan.t21_traveling", ""},
              "spare horses to sell");
    EXPECT_EQ(p->adviceTexts[0], "The " + Plural(2) + " have the most cows. The " + Plural(3) +
                                     " have the most horses. They also have the most food and goods.");
    EXPECT_EQ(p->adviceTexts[1], "We should sell some horses and buy trade goods.");
    EXPECT_EQ(p->adviceTexts[5], "\"People get to know one another when traveling.\"");

    // Now clans 2 and 3 tie at 500 cows and 50 horses, so the earlier clan takes both. Food stays
    // with clan 3 at 900, and goods pass to clan 4, whose 50 beats the 10 of the others.
    Meet(3, 500, 50, 900, 10);
    Advise(kCounselCaravan);
    EXPECT_EQ(p->adviceTexts[0], "The " + Plural(2) + " have the most cows and horses. The " + Plural(3) +
                                     " have the most food. The " + Plural(4) + " have the most goods.")
        << "equal herds: the first clan in relation order";
}

TEST_F(TradeCounselTest, CaravanWithPlentyOfEverythingNeedsNoTrade) {
    Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 3)}, {"Bor", 'm', 0, 0, WithSkill(kBargaining, 2)}});
    p->goods = 200;
    ExpectIds(Advise(kCounselCaravan), {"caravan.no_clans", "caravan.enough_of_everything"}, "goods above 100");
    EXPECT_EQ(p->adviceTexts[1], "We probably have enough of everything, and don't need to trade right now.");
}

}  // namespace

namespace {

using namespace counsel_test;

class TradeBoundaryTest : public CounselTest {
protected:
    // Trade routes to clans 2..n+1 (the world grows as needed).
    static void Routes(CPlayerClan& c, int n) {
        while (ClanCount() < n + 1) new CClan(true);
        // Numbering starts at 2, so three routes reach clans 2, 3 and 4. The loop above ends only
        // because constructing a CClan raises ClanCount.
        for (int k = 2; k <= n + 1; ++k) c.Relation(k).tradeRoute = true, ClanByIndex(k)->active = true;
    }
    // Finds the first seat whose id starts with the given prefix and returns the text of that same
    // seat. With no match it returns an empty string, which then fails the caller's search for the
    // amount.
    static std::string Line(const char* id, const std::vector<std::string>& ids, const CPlayerClan& c) {
        for (size_t s = 0; s < ids.size(); ++s)
            if (ids[s].rfind(id, 0) == 0) return c.adviceTexts[s];
        return "";
    }
};

// Level 1 is 1-3 partners, 2 is 4-7, 3 is 8 or more; p counts the Trade points and 3 for the
// deity-9 blessing; variable 246 scales in percent.
TEST_F(TradeBoundaryTest, MarketProfitByLevel) {
    // The rows sit on the level edges: 3 and 4 partners give 5 and 17 cows before scaling, and 8
    // gives 70. For one partner, 2 Trade points and the blessing make p = 2 + 3 = 5 and lift 5
    // cows to 33. No partners means 0 whatever p is. At -80 percent 5 cows shrink to 1, which also
    // checks the singular.
    struct Case {
        int routes, tradePoints;
        bool blessing;
        int percent;
        const char* profit;
    } cases[] = {
        {0, 2, true, 0, "0 cows"},      {1, 0, false, 0, "5 cows"},     {3, 0, false, 10, "6 cows"},
        {1, 2, true, 0, "33 cows"},     {3, 0, false, -80, "1 cow"},    {4, 0, false, 0, "17 cows"},
        {7, 1, false, 0, "35 cows"},    {4, 0, false, -50, "8 cows"},   {8, 0, false, 0, "70 cows"},
        {8, 0, true, 0, "122 cows"},    {9, 1, false, 20, "105 cows"},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        Routes(*p, k.routes);
        p->clanFlags[MagicAreaSlot(MagicArea::Trade)] = static_cast<int16_t>(k.tradePoints);
        if (k.blessing) p->blessingCountdown[8][1] = 2;
        ScriptVarSetInt(kVarMarketProfitPercent, k.percent);
        Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 4)}, {"Bor", 'm', 0, 0, WithSkill(kBargaining, 3)},
              {"Cai", 'm', 0, 0, WithSkill(kBargaining, 2.5)}});
        const std::string line = Line("trade.profit_", Advise(kCounselTrade), *p);
        // The line has an about and an around wording, and either may come. The words on both
        // sides of the amount keep 5 cows from matching inside 35 cows.
        const bool named = line.find(" about " + std::string(k.profit) + " worth") != std::string::npos ||
                           line.find(" around " + std::string(k.profit) + " worth") != std::string::npos;
        EXPECT_TRUE(named) << k.routes << " routes, " << k.tradePoints << " points, " << k.percent << "%: " << line;
    }
}

TEST_F(TradeBoundaryTest, TradeScreen) {
    auto horses = [](int16_t n, std::function<void(CPlayerClan&)> more = {}) {
        return [=](CPlayerClan& c) {
            c.horses = n;
            if (more) more(c);
        };
    };
    // Bargaining 3 beats the leader's 2, so the asked member takes the partner step and the leader
    // is left with the next one.
    const Member trader = {"Tra", 'm', 0, 0, WithSkill(kBargaining, 3)};
    // Step 1 goes to the asked trader; 7 ring members are living healthy nobles, 20 weaponthanes.
    CheckSeat(kCounselTrade,
              {
                  {"4 partners of 4", trader, horses(20, [](CPlayerClan& c) { Routes(c, 4); }), "trade.enlarge_temple"},
                  {"3 partners of 4", trader, horses(20, [](CPlayerClan& c) { Routes(c, 3); }), "trade.permanent_route"},
                  {"7 of 7 with a great temple", trader, horses(20, [](CPlayerClan& c) {
                       Routes(c, 7);
                       // The great temple raises the limit, so seven partners bring no call to
                       // enlarge the temple, as four of four do without it.
                       c.greatTempleMask = DeityBit(kDeityTrade);
                   }),
                   "trade.permanent_route"},
                  {"5 partners of 4", trader, horses(28, [](CPlayerClan& c) { Routes(c, 5); }), "trade.sell_horses"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kBargaining, 2)});
    // Step 2 goes to the leader, the second best trader.
    auto population = [](int n, int16_t cows) {
        return [=](CPlayerClan& c) { SetPopulation(c, n), c.cows = cows, c.horses = 20, c.fields = 10; };
    };
    // Cattle are sold above 1.1 per person, so 1100 for 1000 people is still fine and 1101 is not.
    // Horses are spare beyond the riders: 20 weaponthanes and 7 healthy nobles make 27, so 28
    // sells. A sick noble lowers that to 26, and 27 sells. A nobles group of {5, 3, 0, 0} adds
    // only its first number, 20 + 5 + 7 = 32, so 33 sells. The final 0 reads the leader's seat.
    CheckSeat(kCounselTrade,
              {
                  {"1101 cows for 1000 people", trader, population(1000, 1101), "trade.sell_cattle"},
                  {"1100 cows for 1000 people", trader, population(1000, 1100), ""},
                  {"1000 people, 833 cows", trader, population(1000, 833), "trade.buy_cattle"},
                  {"horses 27 for 20 + 7 riders", trader, horses(27), ""},
                  {"horses 28 for 20 + 7 riders", trader, horses(28), "trade.sell_horses"},
                  {"horses 27, a sick noble", trader, horses(27, [](CPlayerClan& c) { c.persons[6].sickSeasons = 1; }),
                   "trade.sell_horses"},
                  {"horses 32 with 5 healthy in the nobles group", trader,
                   horses(32, [](CPlayerClan& c) { c.nobles = {5, 3, 0, 0}; }), ""},
                  {"horses 33 with 5 healthy in the nobles group", trader,
                   horses(33, [](CPlayerClan& c) { c.nobles = {5, 3, 0, 0}; }), "trade.sell_horses"},
                  {"a treasure", trader, horses(20, [](CPlayerClan& c) { c.treasures.AddTreasure(68); }), "trade.exchange_treasure"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kBargaining, 2)}, 0);
    // Step 3 onwards: the leader and the trader have spoken, the asked member is the first free.
    auto treasures = [](int n) {
        // Holding horses at 20 keeps the sale of horses out of these rows. The same treasure
        // number is added n times, and each copy counts, as the row with two expects the line for
        // more than one.
        return [=](CPlayerClan& c) {
            c.horses = 20;
            for (int k = 0; k < n; ++k) c.treasures.AddTreasure(68);
        };
    };
    auto omen = [](int code, std::function<void(CPlayerClan&)> more = {}) {
        return [=](CPlayerClan& c) {
            c.horses = 20;
            YearOmen = static_cast<int16_t>(code);
            if (more) more(c);
        };
    };
    const Member plain = {"Pln", 'm', 0, 0, kPlainSkills};
    // With Bargaining 0.5 the member is not the second trader.
    const Member t28 = {"Tre", 'm', 0, Traits({28}), WithSkill(kBargaining, 0.5)};
    const Member t29 = {"Tri", 'm', 0, Traits({29}), kPlainSkills};
    // The leader's Bargaining 4 secures the first step. Bargaining 2.5 is enough to speak of
    // profit and 2 is not. For omens 44 and 46, setting the matching script variable to 1 silences
    // the line, so the code in YearOmen alone does not decide it.
    CheckSeat(kCounselTrade,
              {
                  {"Bargaining 2.5", {"Bar", 'm', 0, 0, WithSkill(kBargaining, 2.5)}, horses(20),
                   "trade.profit_reckon_about|trade.profit_reckon_around|trade.profit_hard_about|trade.profit_hard_around"},
                  {"Bargaining 2", {"Bar", 'm', 0, 0, WithSkill(kBargaining, 2)}, horses(20), ""},
                  {"the rainbow", plain, horses(20, [](CPlayerClan&) { ScriptVarSetInt(kVarCaravanTradePercent, 1); }), "trade.rainbow"},
                  {"trait 28, no treasure", t28, treasures(0), "trade.t28_no_treasure"},
                  {"trait 28, one treasure", t28, treasures(1), "trade.t28_one_treasure"},
                  {"trait 28, two treasures", t28, treasures(2), "trade.t28_more_treasures"},
                  {"trait 29 without a tribe", t29, horses(20), "trade.t29_tribe"},
                  {"trait 29 in a tribe", t29, horses(20, [](CPlayerClan& c) { c.tribe = 1; }), ""},
                  {"the holy mountain, counting", plain, omen(44), "trade.sit44_mountain"},
                  {"the holy mountain, other targets", plain, omen(44, [](CPlayerClan&) { ScriptVarSetInt(kVarHolyMountainOmenCopy, 1); }), ""},
                  {"the northwest, counting", plain, omen(46), "trade.sit46_northwest"},
                  {"the northwest, other targets", plain, omen(46, [](CPlayerClan&) { ScriptVarSetInt(kVarNorthwestOmenCopy, 1); }), ""},
                  {"situation 3 says nothing here", plain, omen(3), ""},
                  {"situation 2", plain, omen(2), "trade.sit2_poor_goods"},
                  {"deity 6", {"Ear", 'm', Deities({6}), 0, kPlainSkills}, horses(20), "trade.d3_eat"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kBargaining, 4)}, 1);
}

// Trait 21's proverbs: all seven come up.
TEST_F(TradeBoundaryTest, SevenProverbs) {
    p->horses = 20;
    Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 3)}, {"Bor", 'm', 0, 0, WithSkill(kBargaining, 2)},
          {"Say", 'm', 0, Traits({21}), kPlainSkills}});
    std::set<std::string> said;
    // Each proverb has its own id, and the set drops repeats. If the seven are equally likely,
    // missing one in 300 draws has a chance of (6/7)^300, about 1 in 10^20. Any other line from
    // this seat would make an eighth entry and fail the test too.
    for (int n = 0; n < 300; ++n) said.insert(Advise(kCounselTrade)[2]);
    EXPECT_EQ(said.size(), 7u);
}

// The offer and what to buy: spare horses are more than 20 and more than the riders
// (weaponthanes + half of the nobles group and the living nobles).
TEST_F(TradeBoundaryTest, CaravanOffer) {
    // Both limits on horses must be passed: 20 horses with 1 rider fails the first, and 21 horses
    // with 21 riders fails the second. Goods above 100 end the wish to buy goods and become the
    // thing to sell when horses are wanted. A herd of 400 cows is too small to sell from, so food
    // or goods are offered instead.
    struct Case {
        const char* what;
        int16_t goods, horses, weaponthanes, cows, foodOverPeople;
        const char* line;
    } cases[] = {
        {"21 horses, 1 rider", 100, 21, 0, 900, 2000, "We should sell some horses and buy trade goods."},
        {"20 horses", 100, 20, 0, 900, 2000, "We should sell some cows and buy horses."},
        {"21 horses, 21 riders", 100, 21, 20, 900, 2000, "We should sell some cows and buy horses."},
        {"22 horses, 21 riders", 100, 22, 20, 900, 2000, "We should sell some horses and buy trade goods."},
        {"goods 101, spare horses", 101, 22, 20, 900, 2000, "We probably have enough of everything, and don't need to trade right now."},
        {"goods 101, no spare horses", 101, 20, 0, 900, 2000, "We should sell some trade goods and buy horses."},
        {"a small herd, food one short", 100, 20, 0, 400, -1, "We should sell some trade goods and buy food."},
        {"a small herd, food enough", 100, 20, 0, 400, 0, "We should sell some food and buy cattle."},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        p->goods = k.goods, p->horses = k.horses, p->cows = k.cows;
        p->weaponthanes = {k.weaponthanes, 0, 0, 0};
        // Farmers make up the rest of 320, so moving 20 people to the weaponthanes changes the
        // riders but not the number of mouths. The two nobles seated below count half, which gives
        // the 1 rider of the first row.
        p->farmers = {static_cast<int16_t>(320 - k.weaponthanes), 0, 0, 0};
        Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 4)}, {"Bor", 'm', 0, 0, WithSkill(kBargaining, 3)}});
        // Computed after the ring is seated, so the head count is final. Children eat as well: an
        // offset of 0 is just enough and -1 is one short.
        p->food = static_cast<int16_t>(p->TotalPopulation() + p->ChildCount() + k.foodOverPeople);
        Advise(kCounselCaravan);
        EXPECT_EQ(p->adviceTexts[1], k.line) << k.what;
    }
}

TEST_F(TradeBoundaryTest, CaravanDialog) {
    // The leader trades, the filler in seat 2 is the second trader and the one in seat 3 the
    // best against bandits; the asked member has Bargaining 0.5.
    auto with = [](std::function<void(CPlayerClan&)> f = {}) {
        return [=](CPlayerClan& c) {
            c.persons[2].skills[kBargaining - 1] = 3;
            c.persons[3].skills[kCombat - 1] = 9;
            if (f) f(c);
        };
    };
    auto omen = [&](int code, int seasonIndex) {
        return with([=](CPlayerClan&) {
            YearOmen = static_cast<int16_t>(code);
            // The date counts 11 units to a year and 2 to a season, so season index 3 of 1335 is
            // 14685 + 6 = 14691. The inner lambda copies its values because it runs after this
            // helper has returned.
            ScriptGameDate = static_cast<int16_t>(1335 * 11 + 2 * seasonIndex);
        });
    };
    // The low Bargaining keeps the asked member behind the filler in seat 2. When k is kBargaining
    // itself, the outer call replaces the 0.5, which the rows for Bargaining 2 and 1.9 rely on.
    auto skill = [](int k, double v) { return Member{"Ask", 'm', 0, 0, WithSkill(k, v, WithSkill(kBargaining, 0.5))}; };
    const Member plain = skill(kBargaining, 0.5);
    // Most limits are shown by a pair, such as Animals 3 against 2.9 or Magic 2.5 against 2.4.
    // Other rows keep the member and change the clan: 400 cows turn spare_cows into not_cows, and
    // food of 100 brings the food wording. Omen 9 speaks in season index 3 but not in 2, and omen
    // 50 changes its line between 3 and 4.
    CheckSeat(kCounselCaravan,
              {
                  {"Animals 3", skill(kAnimals, 3), with(), "caravan.spare_cows"},
                  {"Animals 3, a small herd", skill(kAnimals, 3), with([](CPlayerClan& c) { c.cows = 400; }), "caravan.not_cows"},
                  {"Animals 2.9", skill(kAnimals, 2.9), with(), ""},
                  {"deity 17", {"Ask", 'm', Deities({17}), 0, WithSkill(kBargaining, 0.5)}, with(), "caravan.spare_cows"},
                  {"Plants 3, food short", skill(kPlants, 3), with([](CPlayerClan& c) { c.food = 100; }), "caravan.buy_food"},
                  {"Plants 3, food enough", skill(kPlants, 3), with(), ""},
                  {"Bargaining 2", skill(kBargaining, 2), with(), "caravan.enough_to_sell"},
                  {"Bargaining 2, food short", skill(kBargaining, 2), with([](CPlayerClan& c) { c.food = 100; }),
                   "caravan.enough_to_sell_food"},
                  {"Bargaining 1.9", skill(kBargaining, 1.9), with(), ""},
                  {"Magic 2.5", skill(kMagic, 2.5), with(), "caravan.learn_d9"},
                  {"Magic 2.5, the blessing known", skill(kMagic, 2.5), with([](CPlayerClan& c) { c.blessingKnowledge[8][3] = 1; }), ""},
                  {"Magic 2.4", skill(kMagic, 2.4), with(), ""},
                  {"bitter weather in season index 3", plain, omen(9, 3), "caravan.sit9_bitter"},
                  {"bitter weather in season index 2", plain, omen(9, 2), ""},
                  {"mild weather in season index 3", plain, omen(10, 3), "caravan.sit10_mild"},
                  {"trading for cows in season index 4", plain, omen(50, 4), "caravan.sit50_last_chance"},
                  {"trading for cows in season index 3", plain, omen(50, 3), "caravan.sit50_cows"},
                  {"trait 21, food short", {"Say", 'm', 0, Traits({21}), WithSkill(kBargaining, 0.5)},
                   with([](CPlayerClan& c) { c.food = 100; }), "caravan.t21_grains"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kBargaining, 4)});
}

// Clan 31 and the factions have no herds to trade; clan 31 counts for food and goods.
TEST_F(TradeBoundaryTest, CaravanLeavesClan31OutOfTheHerds) {
    while (ClanCount() < 31) new CClan(true);
    // The kind defaults to 0, an ordinary clan; only the call for clan 3 passes another value.
    auto meet = [&](int clan, int16_t cows, int16_t horses, int16_t food, int16_t goods, int16_t kind = 0) {
        p->Relation(clan).contact = 1;
        CClan* c = ClanByIndex(clan);
        c->cows = cows, c->horses = horses, c->food = food, c->goods = goods, c->kind = kind;
    };
    meet(2, 100, 10, 50, 50);
    // Clan 3 is the richest in everything, yet its kind of 2 keeps it out of every comparison,
    // food and goods included. Clan 31 has 800 cows against 100, but the herds still go to clan 2,
    // while its 800 food and goods do win.
    meet(3, 900, 90, 900, 900, 2);
    meet(31, 800, 80, 800, 800);
    Ring({{"Ana", 'f', 0, 0, WithSkill(kBargaining, 3)}});
    Advise(kCounselCaravan);
    const std::string plural2 = ClanByIndex(2)->pluralName, plural31 = ClanByIndex(31)->pluralName;
    EXPECT_EQ(p->adviceTexts[0], "The " + plural2 + " have the most cows and horses. The " + plural31 + " have the most food and goods.");
}

}  // namespace
