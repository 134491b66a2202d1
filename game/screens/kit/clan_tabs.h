// The tabbed lists of the player clan's neighbours that several screens share: the clan lists
// of the relations and scene screens (known clans, alliances, favours, feuds, the tribe, all
// tribes) and the helper tabs of a raid (alliances with the friendly tribe, favours due, the
// tribe). A tab gives its rows as text and the clan of a row, both in the clan model's name
// order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wymr {

// The clan lists' tab that lists tribes: its rows name tribes, not clans.
inline constexpr int kAllTribesTab = 6;

// The clan lists' labels: five tabs, seven with the two tribe tabs.
std::vector<std::string> clanTabLabels(bool withTribeTabs);
// The rows of a tab; empty for a tab outside the table.
std::string clanTabText(int tab);
// The clan of row n (1-based) of a tab (a tribe on the all-tribes tab); 0 when the row gives
// none: past the list, the tribe tab's heading, a tab outside the table.
int16_t clanTabClan(int tab, int row);

// A raid's helper tabs: two, three in a tribe.
std::vector<std::string> supportTabLabels(bool inTribe);
std::string supportTabText(int tab);
int16_t supportTabClan(int tab, int row);

}  // namespace wymr
