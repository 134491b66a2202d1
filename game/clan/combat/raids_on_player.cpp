// The other clans' seasonal decision whether to raid the player, and who warns a raided
// clan in time.
#include "game/clan/combat/raid_rules.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

// A strength of 0 means no raid is considered this season; other values pass on as the kind of
// action that sets the base chance.
void CClan::SeasonalAction() {
    if (IsPlayer()) return;
    const int k = SeasonalRaidStrength(GameSeason());
    if (k) ConsiderRaidingPlayer(k);
}

// Builds a chance in percent step by step and rolls once against it. The halvings and doublings
// act only on what has been added so far, so moving a line changes the odds.
void CClan::ConsiderRaidingPlayer(int actionKind) {
    CPlayerClan* P = ThePlayerClan();
    if (!P || IsPlayer()) return;
    const bool ordinary = kind == kOrdinaryClanKind, faction = kind == kFactionClanKind;
    if (ScriptVars[kVarTutorial].IsTrue() || SetHasClan(ScriptVars[kVarNoRaidClans], index) || index == ScriptVars[kVarRaidedClanRemembered].ClanIndex() ||
        index == ScriptVars[kVarNoRaidClan375].ClanIndex() || (ordinary && ScriptVars[kVarNoClanRaids].IsTrue()) ||
        (index == 26 && ScriptVarGetInt(kVarClan26NoRaids) > 0) || (index == 34 && ScriptVarGetInt(kVarClan34NoRaids) > 0))
        return;
    // Read without creating: most clans have no record with the player yet.
    static const CClanRelation kNone{};
    // The record is the player's own about this clan, so grievance, attitude and alliance below
    // are read from the player's side.
    const auto found = P->relations.find(index);
    const CClanRelation& rel = found == P->relations.end() ? kNone : found->second;
    const int difficulty = ScriptVarGetInt(kVarDifficulty);
    int limit = 1332;
    bool early = true;
    if (ordinary) {
        if (difficulty == 1) limit = 1334;
        else if (difficulty == 2) limit = 1333;
        else if (difficulty != 3) early = false;
    }
    // Until the date divided by 11 reaches the limit, a clan without grievance stays at home.
    // Ordinary clans wait longest at difficulty 1 and skip this wait at a difficulty outside 1 to
    // 3.
    if (early && ScriptGameDate / 11 < limit && rel.grievance == 0) return;
    // A clan too weak to raid spends its turn gaining one weaponthane, so one with 3 gets to 5
    // after two such turns.
    if (weaponthanes.healthy < 5 || AvailableFootmen(kBattleRaid) < 32) {
        SetWeaponthanes(Sat16(weaponthanes.healthy + 1));
        return;
    }
    int h = actionKind == 2 ? 7 : 3;
    if (faction && index != 42) h = actionKind == 2 ? 14 : 6;
    // The result is cut to a whole number: at difficulty 1 a base of 6 becomes 3, at difficulty 2
    // a base of 14 becomes 13.
    if (faction) h = static_cast<int>(h - (4 - difficulty * 1.5));
    h -= 5 * RaidsOnPlayerThisSeason();
    if (crafts[5] >= 0) h += 1;  // the sixth craft is open
    if (clanType == kClanPeace) h /= 2;
    else if (clanType == kClanWar) h *= 2;
    h -= P->FortificationRating(0) / 2;
    if (index == ScriptVars[kVarLikelyRaider].ClanIndex()) h += 25;
    // Grievance 2 with attitude 30 gives 14 - 20, so the chance falls by 6.
    h += 7 * rel.grievance - (2 * rel.attitude) / 3;
    if (rel.alliance > 0) h -= 18;
    else if (rel.tradeRoute) h -= 5;
    if (rel.feud > 0) h += 5;
    if (enslaved) h += 10;
    if (P->weaponthanes.healthy < 5) h += 5;
    const int footmen = AvailableFootmen(kBattleRaid);
    if (weaponthanes.healthy <= 1) h = 0;
    else if (weaponthanes.healthy < 4 || footmen < 100) h /= 4;
    else if (weaponthanes.healthy < 8 || footmen < 150) h /= 2;
    const int w = P->StoredWealth();
    if (w > 2000) h += 5;
    if (w > 1200) h += 1;
    if (w < 500) h -= 5;
    if (ordinary) h /= 2;
    // Added after the halving for ordinary clans, so the omen gives them its full 10.
    if (YearOmen == kOmenOmensOfBattle) h += 10;
    if (P->tribe > 0 && tribe == P->tribe) h /= 2;
    // A raid at most six date steps ago leaves a tenth of the chance: 45 becomes 4. A negative
    // date does not count as a raid.
    if (ScriptGameDate - lastRaidMade.date <= 6 && lastRaidMade.date >= 0) h /= 10;
    if (P->tribe > 0 && ordinary && !rel.nearby) h -= 4;
    const int trouble = P->TroubleCount();
    if (trouble > difficulty) h -= trouble - difficulty;
    // With h at 12, rolls of 1 to 12 go on to the raid.
    if (h <= 0 || h < RollDie(100)) return;
    if (ordinary && !rel.nearby && P->tribe == 0 && rel.grievance <= 0) return;
    int32_t raidKind = kMissionCattleRaid;
    if (faction || !rel.nearby) {
        raidKind = kMissionRaid;
    } else {
        // A near clan raids in earnest on 2 or 3, or only on 3 with a trade route. Allies and
        // clans of the player's tribe take cattle only.
        const int r = RollDie(3);
        if (r != 1 && !(rel.alliance > 0) && !(rel.tradeRoute && r == 2) && !(P->tribe > 0 && tribe == P->tribe))
            raidKind = kMissionRaid;
    }
    // A full raid uses up the omen, while a cattle raid leaves it for the next clan. The bonus is
    // already in the chance by now.
    if (raidKind == kMissionRaid && YearOmen == kOmenOmensOfBattle) ClearYearOmen();
    QueuePendingEvent(raidKind, 0, index);
    // Each raid queued lowers the chance of clans considered later in the season by 5.
    ++RaidsOnPlayerThisSeason();
}

// Answers for a clan the player raids. A true result still leaves warner at 0, so the warning
// comes without a named clan. The odds are three in four for a clan with a tribe, else one in two.
bool CClan::FindWarner(int16_t raiderIndex, int16_t& warner) {
    warner = 0;
    CClan* player = PlayerClan();
    if (!player || raiderIndex != player->index) return false;
    if (player->Relation(index).nearby) return false;
    return tribe > 0 ? RollDie(4) > 1 : RollDie(2) > 1;
}

bool CPlayerClan::FindWarner(int16_t raiderIndex, int16_t& warner) {
    // The range test comes first because Relation and ClanByIndex are then called with this
    // number.
    if (raiderIndex <= 0 || raiderIndex > ClanCount() || Relation(raiderIndex).nearby || raiderIndex == 41 ||
        raiderIndex == 42)
        return false;
    CShortList candidates;
    const CShortList between = KnownClansBetween(*this, *ClanByIndex(raiderIndex));
    for (int16_t c : between.Items()) {
        const CClanRelation& r = Relation(c);
        // An alliance is enough even beside a feud; a clan of the same tribe qualifies only
        // without one.
        if (r.adjacent && (r.alliance > 0 || (r.feud < 1 && tribe > 0 && ClanByIndex(c)->tribe == tribe)))
            candidates.Add(c);
    }
    if (candidates.Empty()) {
        warner = 0;
        return false;
    }
    warner = candidates.RandomElement();
    return true;
}

}  // namespace wymr
