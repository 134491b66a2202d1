// A caravan at the end of its road: waylaid or robbed on the way, a gift delivered, or the cargo
// traded at the target's market for what the player asked for.
#include <algorithm>
#include <string>
#include <vector>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/missions/mission_rules.h"
#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Settles one caravan in a fixed order: a missing leader or target ends it, then the road may cost
// the cargo, then a gift is delivered or the market trades. Each ending turns the queue entry into
// its result scene, and the flags in the entry's purpose decide between gift and trade and name
// the wanted kinds. A trade turns the cargo into a value in cows, bargains over it, spends it on
// the target's surplus, gives back what was not spent and stores a sentence about it for the
// scene.
constexpr int32_t kWantsCattle = 2, kWantsFood = 8, kWantsGoods = 32, kWantsHorses = 128;

using mission::AddGuarded;
using mission::kGiftExchange;

// Amounts of the four trade kinds, used for the target's surplus, the purchase and the cargo given
// away. The order matters where a Lot is filled from a plain list.
struct Lot {
    int cows = 0, food = 0, goods = 0, horses = 0;
};

// "3 cattle, 2 Bushels of food and 1 cow worth of goods".
std::string LotText(const Lot& lot) {
    std::vector<std::string> parts;
    std::string s;
    // The comma chain belongs wholly to the if, so a kind with amount 0 adds no part. s is emptied
    // each time for the next kind.
    if (lot.cows) AppendCount(s, lot.cows, "cow", "cattle"), parts.push_back(s), s.clear();
    if (lot.food) AppendCount(s, lot.food, "Bushel", "Bushels"), s += " of food", parts.push_back(s), s.clear();
    if (lot.goods) AppendCount(s, lot.goods, "cow", "cows"), s += " worth of goods", parts.push_back(s), s.clear();
    if (lot.horses) AppendCount(s, lot.horses, "horse", "horses"), parts.push_back(s), s.clear();
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace

void CClan::TradeResults(CPendingScene& entry) {
    CMissionInfo& info = entry.mission;
    const auto becomes = [&entry](int32_t scene, int32_t sceneKind) { mission::Becomes(entry, scene, sceneKind); };
    CPerson* leader = Person(info.leader);
    // The range is checked before the lookup, and an index outside it is treated like a missing
    // clan.
    CClan* target = info.target >= 1 && info.target <= ClanCount() ? ClanByIndex(info.target) : nullptr;
    if (!leader || !target) {
        becomes(209, kSceneKindNews);
        return;
    }
    // The result text is cleared at the start, so an ending without a trade does not show the
    // sentence of an earlier caravan.
    ScriptVarSetInt(kVarCaravanResultText, 0);
    // This scene is the default, which a waylaid caravan or a gift replaces further down.
    becomes(136, kSceneKindNews);
    ScriptVarSetInt(kVarReturningCaravanSize, info.caravanType);
    ScriptVarSetInt(kVarCaravanTradeFlags, info.purpose);

    // An escort of 8 against a danger of 3 leaves 5, so a roll of 6 to 10 means trouble. An escort
    // that exceeds the danger by 10 always gets through.
    if (info.footmen + info.weaponthanes - mission::PassageDanger(info) < RollDie(10)) {
        // The treasure works only while no road danger is set. It is certain to help until scene
        // 138 has been played, and helps one time in three afterwards. A shielded caravan goes on
        // to its target as usual.
        const bool shielded = treasures.TreasureOwned(78) && ScriptVarGetInt(kVarRoadDanger) == 0 &&
                              (RollDie(3) == 1 || season::NeverPlayed(138));
        if (shielded) {
            if (season::NeverPlayed(138)) QueueScene(138, 0);
        } else {
            if (const int16_t robber = mission::Waylayer(*this, *target)) {
                if (CClan* r = ClanByIndex(robber)) {
                    // The whole cargo passes to the robbers, and the return below ends the mission
                    // before any trade.
                    AddGuarded(r->cows, info.cows);
                    AddGuarded(r->food, info.food);
                    r->SetGoods(r->goods + info.goods);
                    r->SetHorses(static_cast<int16_t>(r->horses + info.tradeHorses));
                    if (info.treasure) r->GainTreasure(info.treasure);
                }
                mission::SetWaylayerVariable(robber);
                info.treasure = 0;  // the robbers keep it
                becomes(144, kSceneKindNewsNoClose);
            } else {
                mission::SetWaylayerVariable(0);
                becomes(139, kSceneKindNewsNoClose);
            }
            MissionWaylaid(kMissionCaravan, info);
            return;
        }
    }
    mission::MarkRouteTo(*this, *target);

    if (info.purpose & kGiftExchange) {
        mission::SetTreasureVariable(kVarWaylaidTreasure, info.treasure);
        if (info.treasure) GainTreasure(info.treasure);
        if (IsHerdlessFactionIndex(info.target)) becomes(98, kSceneKindNews);
        else becomes(97, kSceneKindOrdinary);
        // The special gifts, by the clan each treasure is meant for, and the number of the one delivered.
        static constexpr struct {
            ScriptVarId clan;
            int16_t delivered;
        } kSpecialGifts[] = {{kVarGiftClanTreasure34, 3}, {kVarGiftClanTreasure38, 4}, {kVarGiftClanTreasure112, 1},
                             {kVarGiftClanTreasure125, 2}};
        // This comes after the ordinary gift scene has been chosen, because a match has to replace
        // it.
        for (const auto& g : kSpecialGifts)
            if (ScriptClanIndex(ScriptVars[g.clan]) == info.target) {
                ScriptVarSetInt(kVarSpecialGiftDelivered, g.delivered);
                becomes(961, kSceneKindNews);
            }
        return;
    }

    double foodRate = 0.5;
    // The variable counts twentieths of the normal rate: 10 makes a Bushel worth 0.25 cows instead
    // of 0.5. Below 1 the normal rate holds.
    if (info.target == 16 && ScriptVarGetInt(kVarClan16FoodRate) >= 1) foodRate = ScriptVarGetInt(kVarClan16FoodRate) / 20.0 * 0.5;
    // Everything is reckoned in cows, a horse as four. At the normal rate 20 food, 5 cows, 3 goods
    // and 2 horses make 10 + 5 + 3 + 8 = 26.
    int value = static_cast<int>(info.food * foodRate + info.cows + info.goods + 4 * info.tradeHorses);
    if (const int32_t v = ScriptVarGetInt(kVarCaravanCowsBonus)) value += v * info.cows / 100;
    // Variables 171 and 890 name a clan, by number or by reference.
    if (ScriptClanIndex(ScriptVars[kVarHorseTradeClan]) == info.target) value += 4 * info.tradeHorses;
    if (ScriptClanIndex(ScriptVars[kVarFoodValuingClan]) == info.target) value = static_cast<int>(info.food * foodRate * 0.5 + value);
    if (const int32_t v = ScriptVarGetInt(kVarCaravanTradePercent)) value += v * value / 100;
    // The value before bargaining is kept, because what is given back later must be reckoned
    // without the bargain's gain or loss.
    const int base = value;
    const int ours = (leader->yearsOnRing >= 1 ? 1 : 0) + static_cast<int>(leader->SkillRating(kBargaining)) +
                     (HasBlessing(kDeityTrade, 4, 3) ? 1 : 0);
    const int theirs = (target->HasBlessing(kDeityTrade, 4, 3) ? 5 : 4) + (info.target == 23 ? 1 : 0);
    int margin = 0;
    const bool won = OpposedRoll(ours, theirs, margin);
    // Each point of margin moves the value by 7.5 percent: 40 with a margin of 2 becomes 46 or 34.
    // The minimum of 1 also keeps the later division by traded from meeting zero.
    value = std::max(1, static_cast<int>(won ? value + value * 0.075 * margin : value - value * 0.075 * margin));
    const int traded = value;

    Lot spare{target->SpareCows(), target->SpareFood(), target->SpareGoods(), target->SpareHorses()};
    // An empty market is restocked for later visits, not this one.
    const int restock = ScriptVarGetInt(kVarDifficultyBonus);
    if (spare.cows == 0 && !IsHerdlessFactionIndex(info.target)) AddGuarded(target->cows, restock * 5 + 10);
    if (spare.food == 0) AddGuarded(target->food, restock * 10 + 20);
    if (spare.goods == 0) target->SetGoods(target->goods + restock * 5 + 10);
    if (spare.horses == 0) target->SetHorses(static_cast<int16_t>(target->horses + restock + 1));

    const int32_t wants = info.purpose;
    Lot bought;
    double foodBought = 0;
    // Each round buys one unit of every wanted kind, which spreads the value evenly: 5 for goods
    // and cattle buys 3 goods and 2 cows. It ends when the value is spent or a round buys nothing.
    for (bool more = true; value > 0 && more;) {
        more = false;
        if ((wants & kWantsGoods) && bought.goods < spare.goods) ++bought.goods, --value, more = true;
        if ((wants & kWantsCattle) && value > 0 && bought.cows < spare.cows) ++bought.cows, --value, more = true;
        // One point of value buys 1 / foodRate Bushels, two at the normal rate. The sum stays
        // fractional until the loop is over, so other rates do not lose a part in each round.
        if ((wants & kWantsFood) && value > 0 && foodBought < spare.food) foodBought += 1 / foodRate, --value, more = true;
        if ((wants & kWantsHorses) && bought.horses < spare.horses) {
            if (value >= 4) {
                ++bought.horses, value -= 4, more = true;
            } else if ((wants & (kWantsGoods | kWantsCattle | kWantsFood)) == 0) {
                // If only horses were wanted, a rest too small for another is changed into goods.
                // A value of 7 buys one horse and up to 3 goods. With other wants the rest is left
                // for them.
                const int g = std::min(value, spare.goods - bought.goods);
                bought.goods += std::max(0, g);
                value = 0;
                more = g > 0;
            }
        }
    }
    bought.food = static_cast<int>(foodBought);

    std::string text;
    if (bought.cows || bought.food || bought.goods || bought.horses) {
        // The unspent value is scaled back to its worth before bargaining: 6 left of 46, with a
        // base of 40, gives 5.
        int r = static_cast<int>(static_cast<double>(value) * base / traded);
        // Cargo is returned in the order food, cattle, horses, goods, each limited by what was
        // sent. With r = 5 and 4 Bushels at rate 0.5, all the food comes back for 2, and 3 remain
        // for the cattle.
        const int foodBack = std::min(info.food, static_cast<int16_t>(std::min<double>(r, info.food * foodRate) / foodRate));
        r -= static_cast<int>(foodBack * foodRate);
        const int cowsBack = std::clamp(r, 0, static_cast<int>(info.cows));
        r -= cowsBack;
        const int horsesBack = std::clamp(r / 4, 0, static_cast<int>(info.tradeHorses));
        r -= horsesBack * 4;
        const int goodsBack = std::clamp(r, 0, static_cast<int>(info.goods));
        AddGuarded(food, foodBack);
        AddGuarded(cows, cowsBack);
        SetHorses(static_cast<int16_t>(horses + horsesBack));
        SetGoods(goods + goodsBack);
        // The cargo is reduced to what was really given away. The sentence below reads these
        // fields, so this has to come before it.
        info.food = static_cast<int16_t>(info.food - foodBack);
        info.cows = static_cast<int16_t>(info.cows - cowsBack);
        info.tradeHorses = static_cast<int16_t>(info.tradeHorses - horsesBack);
        info.goods = static_cast<int16_t>(info.goods - goodsBack);

        AddGuarded(cows, bought.cows);
        AddGuarded(target->cows, -bought.cows);
        if (ScriptVarGetInt(kVarBoughtCowsRaiseMorale) != 0) farmersMood = static_cast<int16_t>(farmersMood + bought.cows);
        AddGuarded(food, bought.food);
        AddGuarded(target->food, -bought.food);
        SetGoods(goods + bought.goods);
        target->SetGoods(target->goods - bought.goods);
        SetHorses(static_cast<int16_t>(horses + bought.horses));
        target->SetHorses(static_cast<int16_t>(target->horses - bought.horses));

        text = entry.id == 97 ? std::string(leader->sex == 2 ? "She" : "He") + " traded " : "We traded ";
        text += LotText({info.cows, info.food, info.goods, info.tradeHorses}) + " for " + LotText(bought) + ".";
    } else {
        // Nothing was bought, so the entire cargo returns to our stores.
        SetGoods(goods + info.goods);
        AddGuarded(food, info.food);
        AddGuarded(cows, info.cows);
        SetHorses(static_cast<int16_t>(horses + info.tradeHorses));
        const bool herdless = IsHerdlessFactionIndex(info.target);
        text = "We weren't able to trade at all.";
        // The wandering clans keep no herds at all: their remarks are world content.
        const auto remark = [&](const std::string& herdlessRemark, const char* otherwise) {
            text += ' ';
            text += herdless && !herdlessRemark.empty() ? herdlessRemark.c_str() : otherwise;
        };
        // The herdless remark is given once, so a caravan that wanted both horses and cattle does
        // not get a second one.
        bool herdRemark = false;
        if ((wants & kWantsHorses) && spare.horses == 0) {
            remark(WorldLore("no_trade_horses_herdless"), "They weren't willing to part with any horses.");
            herdRemark = herdless;
        }
        if ((wants & kWantsCattle) && spare.cows == 0 && !herdRemark)
            remark(WorldLore("no_trade_cattle_herdless"), "They said they needed all their cattle.");
        // The reasons use the surplus noted before restocking, so a kind that has just been
        // refilled is still reported as lacking.
        if ((wants & kWantsFood) && spare.food == 0) text += " They couldn't spare any food.";
        if ((wants & kWantsGoods) && spare.goods == 0) text += " They had no surplus trade goods.";
    }
    ScriptVarSetText(kVarCaravanResultText, text);
}

}  // namespace wymr
