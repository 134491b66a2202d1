// The player's answers to the scene's choices, turned into the accumulator the suspended code
// reads when it resumes, and the missions the map and dialog screens send off.
#include <algorithm>
#include <cmath>

#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/value/script_world.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {
int Var(int16_t n) { return ScriptVarGetInt(n); }
int16_t VarShort(int16_t n) { return ScriptVars[n].ToShort(); }
}  // namespace

// Turns the answer into the value that the suspended code finds in the accumulator. A negative
// answer skips the choice's own handling and takes its value from a script variable instead. The
// switch reads choiceKind itself, not ChoiceKind(), which would hide the paid cattle and goods
// choice.
void CScene::ApplyChoiceAnswer(int a) {
    if (a < 0) {
        ScriptSetInt(Var(kVarChoiceNegativeAnswer));
        interpreter_.ClearPendingOperator();
        leaderPickRequested = 0;
        return;
    }
    switch (choiceKind) {
    case kChoiceClan: ScriptLoadClan(static_cast<int16_t>(a)); break;
    case kChoiceTribe: ScriptLoadTribe(static_cast<int16_t>(a)); break;
    case kChoiceDeity:
        // The deity becomes a single bit. The limit of 31 keeps the shift off the sign bit: 30
        // still gives a positive number.
        ScriptSetInt(a >= 0 && a < 31 ? 1 << a : 0);
        ScriptAccumulator.SetText(ClanLink().DeityName(a));
        // Deity 12 is hidden for the question only: the deity lists show it again.
        hideDeity12 = 0;
        break;
    case kChoicePerson: ScriptLoadPerson(kScriptPlayerClan, static_cast<int16_t>(a)); break;
    case kChoiceTreasure:
        ScriptSetInt(a);
        ScriptAccumulator.SetText(ScriptWorld().TreasureName(a));
        break;
    case kChoiceWeaponthanes:
        // Footmen left from an earlier choice would otherwise march along, since StartMission
        // reads both variables.
        ScriptVarSetInt(kVarFootmen, 0);
        ScriptVarSetInt(kVarWeaponthanes, a);
        ScriptSetInt(a);
        break;
    case kChoiceCattleGoodsThralls:
    case kChoicePaidCattleGoods: {
        const int thralls = Var(kVarOfferedThralls);
        // These two kinds pay at once; kChoiceCattleGoods below only adds up the offer.
        ClanLink().PayOffering(Var(kVarOfferedCows), Var(kVarOfferedGoods), thralls > 0 ? thralls : 0);
        if (thralls > 0) QueueScene(147, 0);
        // A thrall counts as 10: 5 cows, 3 goods and 2 thralls make 28.
        ScriptSetInt(Var(kVarOfferedGoods) + 10 * thralls + Var(kVarOfferedCows));
        break;
    }
    case kChoiceCattleGoods: ScriptSetInt(Var(kVarOfferedCows) + Var(kVarOfferedGoods)); break;
    case kChoiceCattleFoodGoods:
    // Food counts half and the sum is cut: 7 food, 2 cows and 4 goods give 9.5, so 9.
    case kChoiceSmallOffering: ScriptSetInt(static_cast<int32_t>(std::trunc(0.5 * Var(kVarOfferedFood) + Var(kVarOfferedCows) + Var(kVarOfferedGoods)))); break;
    case kChoiceRaidParty:
    case kChoiceParty: ScriptSetInt((ScriptVars[kVarFootmen] + ScriptVars[kVarWeaponthanes]).ToInt()); break;
    // A horse counts as 4: 2 goods, 3 horses and 1 cow make 15.
    case kChoiceCattleGoodsHorses: ScriptSetInt(Var(kVarOfferedGoods) + 4 * Var(kVarOfferedHorses) + Var(kVarOfferedCows)); break;
    default: ScriptSetInt(a);
    }
}

void CScene::SetAccumulatorFromSelection(const std::vector<int>& positions) {
    // An empty selection, or a choice kind other than the two below, leaves this 0.
    ScriptSetInt(0);
    for (int p : positions) {
        // Positions come from the screen: only those inside the offered list count.
        if (p < 1 || p > static_cast<int>(choiceList.size())) continue;
        const int16_t item = choiceList[static_cast<size_t>(p - 1)];
        // A treasure is stored with its tag in the high 16 bits and its number in the low 16. The
        // cast to uint16_t keeps a negative number from spreading its sign over the tag.
        if (choiceKind == kChoiceClans)
            ScriptAccumulator.AddClan(item);
        else if (choiceKind == kChoiceTreasures)
            ScriptAccumulator.AddMember(static_cast<int32_t>(kScriptTreasureTag) << 16 | static_cast<uint16_t>(item));
    }
}

// Fills in what all missions share and then the fields of the given kind, which may replace shared
// ones.
void CScene::StartMission(int32_t kind) {
    CMissionInfo m;
    m.Clear();
    m.leader = VarShort(kVarMissionLeader);
    m.target = VarShort(kVarOpponent);
    m.purpose = VarShort(kVarMissionPurpose);
    m.travelTime = 1;
    m.weaponthanes = VarShort(kVarWeaponthanes);
    // No more horses go than there are riders or than the clan owns: 12 weaponthanes with 8 horses
    // take 8.
    m.horses = static_cast<int16_t>(std::min<int>(VarShort(kVarWeaponthanes), ClanLink().Horses()));
    m.footmen = VarShort(kVarFootmen);
    if (kind == kMissionEmissary) {
        m.cows = VarShort(kVarOfferedCows);
        m.food = VarShort(kVarOfferedFood);
        m.goods = VarShort(kVarOfferedGoods);
        m.tradeHorses = VarShort(kVarOfferedHorses);
    } else if (kind == kMissionCaravan) {
        m.caravanType = VarShort(kVarCaravanSize);
    } else if (kind == kMissionExploration) {
        m.purpose = 1;
        // One variable serves as both zone and travel time, replacing the 1 set above.
        m.exploreZone = m.travelTime = VarShort(kVarMissionPlaceOrTreasure);
        m.destX = VarShort(kVarExplorationX);
        m.destY = VarShort(kVarExplorationY);
    }
    // The entry is queued only when the dispatch succeeds, so a refused mission leaves nothing
    // waiting.
    if (ClanLink().DispatchMission(kind, m)) QueueMissionEntry(kind, m);
}

}  // namespace wymr
