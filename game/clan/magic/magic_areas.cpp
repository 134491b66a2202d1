// How many points each Sacred Time magic area can take this year: the clan type, the ring's
// worshippers, the tribe and, for the player, the year's omen and a few story states.
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/value/script_value.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

struct PlayerBlock {
    int16_t omen;  // kOmenNone: no omen blocks the area
    int16_t var;  // 0: no variable does
};
// Areas 1..12: the omen and the variable above 0 that leave the player no points.
constexpr PlayerBlock kBlocks[12] = {
    {kOmenNone, 0},
    {kOmenNoCropsMagic, kVarLostRitesArea1},
    {kOmenNoDiplomacyMagic, 0},
    {kOmenNoHealthMagic, 0},
    {kOmenNoHerdsMagic, kVarLostRitesArea2},
    {kOmenNone, 0},
    {kOmenNone, 0},
    {kOmenNoQuestsMagic, 0},
    {kOmenNoTradeMagic, 0},
    {kOmenNoWarMagic, kVarLostRitesArea7},
    {kOmenNone, 0},
    {kOmenNone, 0},
};

}  // namespace

int16_t CClan::MagicAreaPoints(int area) {
    if (area < 1 || area > 12) return 1;
    if (IsPlayer()) {
        const PlayerBlock& b = kBlocks[area - 1];
        if (YearOmen >= 0 && YearOmen == b.omen) return 0;
        if (b.var != 0 && ScriptVarGetInt(b.var) > 0) return 0;
    }
    auto w = [this](int d) { return RingHasWorshipper(DeityBit(d), false) ? 1 : 0; };
    const int years = YearsAsClanType();
    const int base = clanType == kClanPeace && years > 0 ? 2 : clanType == kClanWar ? 0 : 1;
    const bool inTribe = tribe > 0;
    int p = 0;
    switch (area) {
    case 1: p = base + w(4); break;
    case 2: p = base + (w(6) || w(3) ? 1 : 0); break;
    case 3: p = 1 + w(9) + w(11); break;
    case 4: p = 1 + w(4); break;
    case 5:
        p = base + w(17);
        if (p == 0) p = ScriptVars[kVarTutorial].IsTrue() && ScriptGameDate / 11 == 1329 ? 1 : 0;
        break;
    case 6: p = 1 + w(14); break;
    case 7: p = 1 + w(11) + (clanType == kClanPeace && years > 0 ? 1 : clanType == kClanWar ? -1 : 0); break;
    case 8: p = 1 + w(7) + (inTribe ? 1 : 0); break;
    case 9: p = 1 + w(9); break;
    case 10: {
        const int b = clanType == kClanPeace ? 0 : clanType == kClanBalanced ? 1 : years > 0 ? 2 : 1;
        p = b + (w(8) || w(5) || w(18) || w(19) ? 1 : 0);
        break;
    }
    case 11:
        if (!inTribe) return 0;
        p = (holdsKingship ? 2 : 1) - (KingIsDead() ? 1 : 0) + (ScriptVars[kVarChiefProtected].IsTrue() ? 1 : 0);
        break;
    case 12: p = !inTribe ? 0 : greatTempleMask != 0 ? 2 : 1; break;
    }
    return static_cast<int16_t>(p);
}

}  // namespace wymr
