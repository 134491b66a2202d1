#include "game/shell/root/screen_table.h"

#include <map>

namespace wymr {

namespace {

struct CounselRow {
    ScreenT kind;
    CounselTopic topic;
};

constexpr CounselRow kCounselRows[] = {
    {kScreenFood, kCounselFood},
    {kScreenRelations, kCounselRelations},
    {kScreenTrade, kCounselTrade},
    {kScreenWar, kCounselWar},
    {kScreenClan, kCounselClan},
    {kScreenMagic, kCounselMagic},
    {kScreenSacredTime, kCounselSacredTime},
    {kScreenSlaughter, kCounselSlaughter},
    {kScreenEmissary, kCounselEmissary},
    {kScreenCaravan, kCounselCaravan},
    {kScreenCattleRaid, kCounselCattleRaid},
    {kScreenRaid, kCounselRaid},
    {kScreenWeaponthane, kCounselWeaponthane},
    {kScreenHunter, kCounselHunter},
    {kScreenThrall, kCounselThrall},
    {kScreenFeast, kCounselFeast},
    {kScreenGifts, kCounselGifts},
    {kScreenSacrifice, kCounselSacrifice},
    {kScreenBuild, kCounselBuild},
    {kScreenMoot, kCounselMoot},
    {kScreenSendMythwalk, kCounselSendMythwalk},
    {kScreenFarmer, kCounselFarmer},
    {kScreenReorganize, kCounselReorganize},
    {kScreenFortify, kCounselFortify},
};

}  // namespace

ScreenRow& screenRow(int kind) {
    static std::map<int, ScreenRow> rows;
    return rows[kind];
}

CounselTopic counselTopic(int kind) {
    for (const CounselRow& row : kCounselRows)
        if (row.kind == kind) return row.topic;
    return kCounselNone;
}

CUIController* createScreen(int kind, int argument, int value) {
    const ScreenRow& row = screenRow(kind);
    return row.create ? row.create(argument, value) : nullptr;
}

}  // namespace wymr
