/*
 * Answers the tab queries from two constant tables that pair a label with two functions of the
 * clan model, one giving the rows as text and one giving the id behind a row. Shared templates
 * check the tab and row and then call through the table. The player clan is looked up on each text
 * or id query, so nothing is cached, and the two functions of a tab must list the same rows in the
 * same order.
 */
#include "game/screens/kit/clan_tabs.h"

#include <array>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"

namespace wymr {

namespace {

struct ClanTab {
    const char* label;
    const char* (*text)(CClan&);
    int16_t (*nth)(CClan&, int row);
};

// The tribe tabs come last, so that a clan outside a tribe can be offered the first five.
constexpr std::array<ClanTab, 7> kClanTabs = {{
    {"Known Clans", [](CClan& c) { return c.KnownClansText(nullptr); }, [](CClan& c, int n) { return c.NthKnownClan(n); }},
    {"Alliances", [](CClan& c) { return c.AlliesText(false); }, [](CClan& c, int n) { return c.NthAlly(n, false); }},
    {"Favors we Owe", [](CClan& c) { return c.FavorsOwedText(); }, [](CClan& c, int n) { return c.NthClanWeOwe(n); }},
    {"Favors Due", [](CClan& c) { return c.FavorsDueText(); }, [](CClan& c, int n) { return c.NthClanOwingFavor(n); }},
    {"Feuds", [](CClan& c) { return c.FeudsText(); }, [](CClan& c, int n) { return c.NthFeud(n); }},
    // Row 1 is the tribe's heading; the clan model counts the mates from 1.
    {"Our Tribe", [](CClan& c) { return c.TribeMembersText(); }, [](CClan& c, int n) { return c.NthTribeMate(n - 1); }},
    {"All Tribes", [](CClan&) { return AllTribesText(); }, [](CClan&, int n) { return NthTribe(n); }},
}};
// The count of entries before "Our Tribe"; it must change with the table.
constexpr size_t kTabsWithoutTribe = 5;

// Tab numbers are not shared with kClanTabs: "Favors Due" is 3 there and 1 here. The last entry is
// copied by position, with its heading shift, so row 2 asks for tribe mate 1.
constexpr std::array<ClanTab, 3> kSupportTabs = {{
    {"Alliances", [](CClan& c) { return c.AlliesText(true); }, [](CClan& c, int n) { return c.NthAlly(n, true); }},
    {"Favors Due", [](CClan& c) { return c.FavorsDueText(); }, [](CClan& c, int n) { return c.NthClanOwingFavor(n); }},
    kClanTabs[5],
}};
constexpr size_t kSupportTabsWithoutTribe = 2;

template <size_t N>
std::vector<std::string> labelsOf(const std::array<ClanTab, N>& tabs, size_t count) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < count && i < N; ++i) labels.emplace_back(tabs[i].label);
    return labels;
}

template <size_t N>
std::string textOf(const std::array<ClanTab, N>& tabs, int tab) {
    CClan* c = PlayerClan();
    if (!c || tab < 0 || tab >= int(N)) return "";
    const char* text = tabs[size_t(tab)].text(*c);
    return text ? text : "";
}

// Rows count from 1, and a model answer of zero or below becomes 0, which callers read as no clan.
template <size_t N>
int16_t clanOf(const std::array<ClanTab, N>& tabs, int tab, int row) {
    CClan* c = PlayerClan();
    if (!c || tab < 0 || tab >= int(N) || row < 1) return 0;
    const int16_t id = tabs[size_t(tab)].nth(*c, row);
    return id > 0 ? id : 0;
}

}  // namespace

// The flag limits only the labels; clanTabText and clanTabClan still answer for tabs 5 and 6.
std::vector<std::string> clanTabLabels(bool withTribeTabs) {
    return labelsOf(kClanTabs, withTribeTabs ? kClanTabs.size() : kTabsWithoutTribe);
}
std::string clanTabText(int tab) { return textOf(kClanTabs, tab); }
int16_t clanTabClan(int tab, int row) { return clanOf(kClanTabs, tab, row); }

std::vector<std::string> supportTabLabels(bool inTribe) {
    return labelsOf(kSupportTabs, inTribe ? kSupportTabs.size() : kSupportTabsWithoutTribe);
}
std::string supportTabText(int tab) { return textOf(kSupportTabs, tab); }
int16_t supportTabClan(int tab, int row) { return clanOf(kSupportTabs, tab, row); }

}  // namespace wymr
