// Three numbers other rules read of the player's clan: its troubles (the year omen and the
// raids on it), its prosperity (the scene picks) and the size of its land (the advisors).
#include "game/clan/season/season_rules.h"

namespace wymr {

int CPlayerClan::TroubleCount() {
    const int16_t heads = PeopleCount();
    const int16_t yearly = Sat16(HarvestEstimate() + HerdFoodEstimate() + HuntEstimate());
    int n = 0;
    n += food < FoodNeedUntilHarvest() || yearly < heads;
    n += HerdIsSmall();
    n += weaponthanes.healthy < 6;
    n += goods < 25;
    n += farmers.healthy < 200;
    n += magic < -6;
    return n;
}

int CPlayerClan::ProsperityScore() {
    const int16_t heads = PeopleCount();
    int n = 0;
    n += food > FoodNeedUntilHarvest() + heads;
    if (HasSpareCattle()) n += 1 + (cows > heads * 1.25);
    n += HasSpareHorses();
    n += weaponthanes.healthy > 20;
    n += (goods > 100) + (goods > 200) + (goods > 300);
    n += magic > 10;
    n += ScriptVars[kVarTributePayers].ClanIndex() != 0;
    return n;
}

int CPlayerClan::LandSize() const {
    const int claim = landClaim == 2 ? 4 : landClaim == 3 ? 8 : landClaim == 4 ? 16 : 0;
    return 8 * zones.Size() + season::Var(kVarExtraLand) + claim;
}

}  // namespace wymr
