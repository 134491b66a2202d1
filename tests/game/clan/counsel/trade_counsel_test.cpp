#include <functional>

#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class TradeCounselTest : public CounselTest {
protected:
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
    YearOmen = 12;
    ExpectIds(Advise(kCounselTrade),
              {"trade.permanent_route", "trade.sell_cattle",
               "trade.profit_reckon_about|trade.profit_reckon_around|trade.profit_hard_about|trade.profit_hard_around",
               "trade.t28_no_treasure", "trade.t30_raid", "trade.sit12_no_exploring", "trade.t8_fair_price"},
              "no partners yet");
    const std::string profit = p->adviceTexts[2];
    EXPECT_NE(profit.find(" our market will make a profit of "), std::string::npos) << profit;
    EXPECT_NE(profit.find(" 0 cows worth of goods this year."), std::string::npos) << "no market, no profit: " << profit;

    // Every partner the clan can keep: the temple must grow first.
    for (int c = 2; c <= 5; ++c) {
        p->Relation(c).tradeRoute = true;
        p->Relation(c).contact = 1;
    }
    ASSERT_EQ(p->TradeRouteCount(), p->TradeRouteCapacity());
    p->cows = 300;
    YearOmen = -1;
    ExpectIds(Advise(kCounselTrade), {"trade.enlarge_temple", "trade.buy_cattle"}, "all partners kept, a small herd");
}

TEST_F(TradeCounselTest, CaravanDialogNamesTheRichestClans) {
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
