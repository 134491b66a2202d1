// The constant tables every management screen shares: the seasons by calendar date, the
// menu button that marks each screen, the blessing captions and filter segments, and the
// stats grid's lines for a clan.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace wymr {

class CClan;

struct SeasonRow {
    const char* name;     // the short word of the season bar
    const char* caption;  // the longer form shown after a refresh
    const char* picture;
};

// 0..5 from a date: (date mod 11) / 2; 5 is Sacred Time.
int seasonIndex(int date);
bool isSacredTime(int date);
const SeasonRow& seasonRow(int season);

// The menu button that shows a screen kind as current; null for a kind without one.
const char* menuButtonFor(int kind);
// Every button of the menu holder that opens a screen; moreInfo on small layouts in place of
// the manual.
std::vector<const char*> menuButtonNames(bool large);

// The blessing panel's caption for a screen kind (kind 0 shows the map's); empty past 7.
const char* blessingCaption(int kind);
std::vector<std::string> blessingFilterSegments(int kind);
// The leader picker's skill filter, in the order of the skill keys 1..7.
extern const std::array<const char*, 7> leaderSkillSegments;

// The six lines of the stats grid, in the grid's order: cows, food, population, goods, magic,
// weaponthanes (abridged on small layouts).
std::array<std::string, 6> statsGridTexts(CClan& clan, bool large);
extern const std::array<const char*, 6> statsGridLabelNames;

}  // namespace wymr
