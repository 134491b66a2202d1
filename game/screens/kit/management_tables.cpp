/*
 * Small lookups turn a calendar date, a screen kind or a clan into the names, captions and
 * pictures that the screens display. Seasons and blessing captions are arrays reached through
 * range checks, menu buttons a map, and the stats grid is built anew from the clan's current
 * figures at each call. The position in a table carries its meaning, so rows must not be reordered
 * alone.
 */
#include "game/screens/kit/management_tables.h"

#include <map>

#include "game/clan/record/clan.h"
#include "game/shell/text/format_string.h"

namespace wymr {

namespace {

// Indexed by the result of seasonIndex, so the order follows the calendar year.
constexpr SeasonRow kSeasons[6] = {
    {"Sea", "Sea Season", "WyMr/textures/M/SeaSeason.png"},
    {"Fire", "Fire Season", "WyMr/textures/M/FireSeason.png"},
    {"Earth", "Earth Season", "WyMr/textures/M/EarthSeason.png"},
    {"Dark", "Dark Season", "WyMr/textures/M/DarknessSeason.png"},
    {"Storm", "Storm Season", "WyMr/textures/M/StormSeason.png"},
    // Sacred Time has no picture of its own: the Storm season's stays.
    {"Sacred", "Sacred Time", "WyMr/textures/M/StormSeason.png"},
};

// Indexed by screen kind, 0 to 7. Kinds 0 and 7 share the scouting text.
constexpr const char* kBlessingCaptions[8] = {
    "These blessings affect scouting. Choose them in the Magic screen.",
    "These blessings affect Farming. Choose them in the Magic screen.",
    "These blessings affect Relations. Choose them in the Magic screen.",
    "These blessings affect Trade. Choose them in the Magic screen.",
    "These blessings affect War. Choose them in the Magic screen.",
    "These blessings affect Clan. Choose them in the Magic screen.",
    "Mythwalks correspond to myths. Sacrifice for Mysteries to learn them.",
    "These blessings affect scouting. Choose them in the Magic screen.",
};

}  // namespace

int seasonIndex(int date) {
    // A year is 11 units: two for each of five seasons and a last single one for Sacred Time. Date
    // 14 gives unit 3 and season 1, Fire; date 21 gives unit 10 and season 5.
    int unit = date % 11;
    // The remainder of a negative date is negative in C++; date -1 becomes unit 10, Sacred Time,
    // instead of a bad index.
    if (unit < 0) unit += 11;
    return unit / 2;
}

bool isSacredTime(int date) { return seasonIndex(date) == 5; }

// An index outside 0 to 5 falls back to the Sea row, so the reference is valid for any input.
const SeasonRow& seasonRow(int season) { return kSeasons[season < 0 || season > 5 ? 0 : season]; }

const char* menuButtonFor(int kind) {
    static const std::map<int, const char*> buttons = {
        {1, "MHButFarming"}, {2, "MHButRelations"}, {3, "MHButTrade"}, {4, "MHButWar"},
        {5, "MHButClan"},    {6, "MHButMagic"},     {7, "MHButMap"},   {8, "MHButLore"},
        {9, "MHButSaga"},    {10, "MHButControls"}, {222, "MHButManual"}};
    auto it = buttons.find(kind);
    return it == buttons.end() ? nullptr : it->second;
}

std::vector<const char*> menuButtonNames(bool large) {
    return {"MHButClan", "MHButFarming", "MHButMagic", "MHButRelations", "MHButTrade", "MHButWar",
            "MHButMap",  "MHButLore",    "MHButSaga",  large ? "MHButManual" : "MHButMoreInfo", "MHButControls"};
}

const char* blessingCaption(int kind) { return kind >= 0 && kind <= 7 ? kBlessingCaptions[kind] : ""; }

std::vector<std::string> blessingFilterSegments(int kind) {
    // Kind 6 has no "Known" segment, so a segment's index depends on the kind: 1 is "All" here but
    // "Known" elsewhere.
    if (kind == 6) return {"Performable", "All"};
    return {"Active", "Known", "All"};
}

const std::array<const char*, 7> leaderSkillSegments = {"Animals", "Bargaining", "Combat", "Custom",
                                                        "Leadership", "Magic", "Plants"};

// The labels pair by position with the lines of statsGridTexts; change both together.
const std::array<const char*, 6> statsGridLabelNames = {"SacredCows", "SacredFood",  "SacredPopulation",
                                                        "SacredGoods", "SacredMagic", "SacredWeaponthanes"};

// Population includes children, and weaponthanes are the whole total, not just the healthy ones.
std::array<std::string, 6> statsGridTexts(CClan& clan, bool large) {
    return {formatString("Cows: %d", clan.cows),
            formatString("Food: %d", clan.food),
            formatString("Population: %d", clan.TotalPopulation() + clan.ChildCount()),
            formatString("Goods: %d", clan.goods),
            formatString("Magic: %d", clan.magic),
            formatString(large ? "Weaponthanes: %d" : "Wpnthanes: %d", clan.weaponthanes.Total())};
}

}  // namespace wymr
