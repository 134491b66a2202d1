// Words that describe a clan, its fortifications, and the other clans' seasonal raid choice.
#include <algorithm>
#include <string>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Turns a clan's numbers into words, keeps its fortifications, heals its wounded and sets the
// strength of seasonal raids. The clan's fortifications field is a bit mask over the table here,
// so a bit number gives the name, price and rating. NthBuildableFortification maps a list position
// to a bit, and both the price and the build step go through it, so they agree on what a position
// means. The texts built in the shared buffer overwrite one another, so a caller must use or copy
// one before asking for the next.
struct Fortification {
    const char* name;
    int16_t price;
    int16_t rating;
};
constexpr Fortification kFortifications[8] = {
    {"Ditch", 25, 1},          {"Hillfort", 0, 9},      {"Ramparts", 50, 3},    {"Stake Perimeter", 40, 2},
    {"Wooden Stockade", 75, 6}, {"Stone Wall", 150, 8}, {"Watch Tower", 10, 1}, {"Improved Stone Wall", 150, 10},
};
// These are places in the table and so bit numbers in the saved mask; reordering the table would
// change what existing saves mean.
constexpr int kHillfort = 1, kImprovedStoneWall = 7;
// Hillfort and Improved Stone Wall are left out, which leaves six, the divisor used for the
// achievement.
constexpr uint16_t kCountedFortifications = 0x7D;  // bits 0, 2, 3, 4, 5 and 6
// The leading zero makes this octal, so the value is 125, far beyond any list position the
// eight-entry table can give.
constexpr int16_t kBuildHillfortCode = 0175;

const char* InBuffer(const char* text) {
    SharedTextBuffer().Assign(text);
    return SharedTextBuffer().Text();
}

bool AmongClans(int index, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), index) != list.end();
}

}  // namespace

const char* CClan::MoodWord() const {
    struct Step {
        int above;
        const char* word;
    };
    // Both tables run from the extreme inwards and the first match wins: mood 40 fails 65 and 50,
    // passes 35 and is "happy".
    static constexpr Step kUp[] = {{65, "jubilant"}, {50, "splendid"}, {35, "happy"}, {20, "contented"}, {5, "optimistic"}};
    // Here the number is an upper bound. The tests are strict, so -20 is still "worried", and -5
    // to 5 is "reserved".
    static constexpr Step kDown[] = {{-65, "grim"}, {-50, "ugly"}, {-35, "gloomy"}, {-20, "dissatisfied"}, {-5, "worried"}};
    for (const Step& s : kUp)
        if (mood > s.above) return InBuffer(s.word);
    for (const Step& s : kDown)
        if (mood < s.above) return InBuffer(s.word);
    return InBuffer("reserved");
}

const char* CClan::ClanTypeName(int t) {
    static constexpr const char* kTypes[] = {"War clan.", "Balanced clan.", "Peace clan."};
    // An unknown type gives an empty text, which leaves ClanTypeText with just its opening words.
    return t >= 0 && t <= 2 ? kTypes[t] : "";
}

const char* CClan::ClanTypeText() const {
    CTextBuffer& b = SharedTextBuffer();
    b.Assign("This is a ");
    b.Append(ClanTypeName(clanType));
    return b.Text();
}

const char* CClan::WeaponWord() const { return InBuffer(swordTradition != 0 ? "Sword" : "Spear"); }

const char* CClan::MissileWord() const {
    if (AmongClans(index, {9, 34})) return InBuffer("arrows");
    if (index == 12) return InBuffer("rocks");
    if (AmongClans(index, {18, 21, 41})) return InBuffer("slingstones");
    if (index == 25) return InBuffer("javelins");
    return InBuffer("missiles");
}

const char* CClan::FortificationsText(bool built) const {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    for (int bit = 0; bit < 8; ++bit) {
        const bool has = (fortifications >> bit) & 1;
        // The list of what is missing skips Hillfort and Improved Stone Wall; the list of what is
        // built shows them.
        if (has != built || (!built && (bit == kHillfort || bit == kImprovedStoneWall))) continue;
        if (b.Length() > 0) b.Append("\n");
        b.Append(kFortifications[bit].name);
    }
    return b.Text();
}

// Counts n down over the free bits, passing over Hillfort. With Ditch and Ramparts built, position
// 2 passes Stake Perimeter and lands on bit 4, Wooden Stockade. Improved Stone Wall does count
// here, but as the last bit it does not shift the positions FortificationsText shows. A position
// of 0 or less, or past the end, gives -1.
int CClan::NthBuildableFortification(int16_t n) const {
    for (int bit = 0; bit < 8 && n > 0; ++bit) {
        if (bit == kHillfort || ((fortifications >> bit) & 1)) continue;
        if (--n == 0) return bit;
    }
    return -1;
}

int16_t CClan::NthBuildablePrice(int16_t n) const {
    const int bit = NthBuildableFortification(n);
    return bit < 0 ? 0 : kFortifications[bit].price;
}

int16_t CClan::BuildNthFortification(int16_t n) {
    // The Hillfort costs nothing and reports no achievement.
    if (n == kBuildHillfortCode) {
        fortifications |= 1u << kHillfort;
        return kBuildHillfortCode;
    }
    const int bit = NthBuildableFortification(n);
    if (bit < 0) return 0;
    fortifications = static_cast<uint16_t>(fortifications | 1u << bit);
    // The price is not checked against the goods: 100 goods less a price of 150 leave 0, not a
    // debt.
    goods = static_cast<int16_t>(std::clamp(goods - kFortifications[bit].price, 0, 32000));
    const int built = __builtin_popcount(fortifications & kCountedFortifications);
    // The result comes from the achievement report and is not the bit built. Three of the six
    // counted works report 50.
    return static_cast<int16_t>(ReportAchievement(35, built * 100 / 6));
}

int16_t CClan::FortificationRating(int16_t) const {
    int a = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((fortifications >> bit) & 1) a += kFortifications[bit].rating;
    // The percentage is added on top and the fraction dropped: a rating of 10 with 25 percent is
    // 12.5 and becomes 12. Treasure 63 comes afterwards, so its 2 points are not scaled.
    if (IsPlayer()) a = static_cast<int>(a * ScriptVarGetInt(kVarFortificationPercent) / 100.0 + a);
    if (treasures.TreasureOwned(63)) a += 2;
    return Sat16(a);
}

bool CClan::HasHolyPlace(uint32_t deityBits) const {
    return ((shrineMask | templeMask | greatTempleMask) & deityBits) != 0;
}

bool CClan::IsMounted() const { return !AmongClans(index, {29, 31, 32, 37, 41, 42}); }

bool CClan::IsFreeClan() const {
    return active && tribe == 0 && kind != kFactionClanKind && index != 31 && index != 32;
}

// Spends n in a fixed order: wounded persons at home, then wounded weaponthanes, and MovePeople
// gets the rest. With n at 5, two such persons and one weaponthane, 2 are passed on. A person
// costs one, however many seasons were left.
void CClan::HealWounded(int16_t n) {
    for (CPerson& p : persons) {
        if (n <= 0) return;
        if (p.status == kPersonHome && p.woundedSeasons > 0) {
            p.SetWoundedSeasons(0);
            --n;
        }
    }
    const int16_t k = std::min(n, weaponthanes.wounded);
    weaponthanes.wounded = static_cast<int16_t>(weaponthanes.wounded - k);
    weaponthanes.healthy = Sat16(weaponthanes.healthy + k);
    n = static_cast<int16_t>(n - k);
    if (n > 0) MovePeople(n, 3, 0);
}

int16_t CClan::SeasonalRaidStrength(int season) const {
    const CClan* player = PlayerClan();
    // Faction clans follow their own calendar, and active is not looked at for them.
    if (kind == kFactionClanKind) {
        switch (index) {
        case 34: return season <= 3 ? 5 : 0;
        case 41: return season == 4 ? 2 : season == 5 ? 5 : 0;
        // The conditions before the question mark belong together: any one of them gives 0. With
        // no player clan the first does not hold.
        case 42: return (player && player->tribe == 0) || season == 4 || ScriptVars[kVarClan42NoRaids].IsTrue() ? 0 : 5;
        case 37: return season == 2 ? 5 : 0;
        case 31:
        case 32: {
            if (season != 2 || !player) return 0;
            const auto r = player->relations.find(index);
            // A missing relation counts as no contact. Strength 2 also needs the player to have at
            // most 2 healthy weaponthanes.
            return r != player->relations.end() && r->second.contact > 0 && player->weaponthanes.healthy <= 2 ? 2 : 0;
        }
        default: return 0;
        }
    }
    if (!active) return 0;
    if (season == 2) return 2;
    if (season == 5 && index != 31 && index != 32) return 5;
    return 0;
}

}  // namespace wymr
