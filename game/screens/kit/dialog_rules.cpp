/*
 * Computes dialog values and picks their wording from the arguments alone, with no state kept
 * between calls. The two food functions share one rate per head, so the slider's opening value and
 * the yield shown for it follow the same scale. Where several flags or limits could apply, the
 * first matching test decides, so the order of the tests is part of the rule.
 */
#include "game/screens/kit/dialog_rules.h"

#include <algorithm>

#include "game/shell/text/checked_format.h"
#include "game/shell/text/format_string.h"

namespace wymr {

namespace {
constexpr double kFoodPerHead = 1.6;
constexpr int kMostCows = 32000;
}  // namespace

// Need 100, food 60 and 40 cows give 40 / 1.6 = 25; fractions are dropped, so a shortfall of 41
// also gives 25. The inner max keeps the upper bound from falling below 0, which std::clamp
// requires.
int slaughterOpening(int need, int food, int cows) {
    if (food >= need) return 0;
    return std::clamp(int((need - food) / kFoodPerHead), 0, std::max(cows, 0));
}

int slaughterFood(int cattle, int horses) { return int(horses + kFoodPerHead * cattle); }

// 10 cows less 12 cattle is -2, which wraps to 65534 and returns -1.
int cowsAfterSlaughter(int cows, int cattle) {
    // Below zero wraps to a large unsigned count, which the rule turns away.
    const uint16_t left = uint16_t(cows - cattle);
    return left <= kMostCows ? int(left) : -1;
}

std::string freeThrallsCaption(int freed) {
    return freed == 1 ? std::string("Free 1 thrall.") : formatString("Free %d thralls.", freed);
}

int thrallWay(bool adopt, bool encourage) { return adopt ? 1 : encourage ? 2 : 3; }

// A die of 1 is tested before the sources, so it gives the "raise" text even when farmers were
// promoted.
std::string weaponthaneOutcome(int change, bool fromFarmers, bool fromOutside, int die) {
    if (change == 0) return "We were not able to recruit any weaponthanes.";
    if (change < 0) return formatString("We reduced our weaponthanes by %d.", -change);
    if (change == 1) return fromFarmers ? "We promoted 1 new weaponthane." : "We attracted 1 new weaponthane.";
    if (die == 1) return formatString("We were able to raise %d weaponthanes.", change);
    if (fromFarmers && !fromOutside) return formatString("We promoted %d farmers to weaponthanes.", change);
    return formatString("We recruited %d new weaponthanes.", change);
}

// The positive bands are tested from the top down and the negative ones from the bottom up: 65 is
// "splendid", -65 "ugly", -66 "grim", and -5 to 5 "reserved".
const char* tribalMoodWord(int32_t v) {
    if (v >= 66) return "jubilant";
    if (v >= 51) return "splendid";
    if (v >= 36) return "happy";
    if (v >= 21) return "contented";
    if (v >= 6) return "optimistic";
    if (v < -65) return "grim";
    if (v <= -51) return "ugly";
    if (v <= -36) return "gloomy";
    if (v <= -21) return "dissatisfied";
    if (v <= -6) return "worried";
    return "reserved";
}

int16_t mootPolicy(bool merits, bool generous, bool ill) { return merits ? 1 : generous ? 2 : ill ? 4 : 3; }

std::string tribalMoodCaption(const char* format, const std::string& ruler, const std::string& mood) {
    return formatText("TribalMood", format, ruler, mood);
}

OtherSideRow otherSideRow(int kind) {
    static constexpr OtherSideRow kRows[] = {
        {"Farming", "Farming Info", "Food", "FoodArch"},
        {"Relations", "Relations Info", "Relations", "RelationsArch"},
        {"Trade", "Trade Info.", "Trade", "TradeArch"},
        {"War", "War Info", "War", "WarArch"},
        {"Clan", "Clan Info", "Clan", "ClanArch"},
        {"Magic", "Magic Info", "Magic", "MagicArch"},
        {"Map", "Map Info", "Map", "MapArch"},
        {"Lore", "Lore Info", "Lore", "LoreArch"},
        {"Saga", "Saga Info", "SagaHelp", "SacredArch"},
        {"Controls", "Controls Info", "Controls", "LoreArch"},
    };
    // Kinds count from 1, so kind 1 reads row 0; a new row needs a higher bound here.
    if (kind < 1 || kind > 10) return {nullptr, nullptr, nullptr, nullptr};
    return kRows[kind - 1];
}

}  // namespace wymr
