/*
 * Narrows the general raid dialog to cattle raids: its own target list, a cap on footmen and no
 * auxiliaries. RaidController does the shared work, and the overrides here supply the targets and
 * decide how the dialog closes.
 */
#include "game/screens/war/cattle_raid_controller.h"

#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {
constexpr int kCattleRaidFootmenKind = 5;
}  // namespace

CattleRaidController::CattleRaidController() : RaidController("CattleRaidController", "CattleRaidScreen") {
    screenKind = kScreenCattleRaid;
    missionKind = kMissionCattleRaid;
}

const char* CattleRaidController::targetsText(CClan& clan) { return clan.RaidTargetsText(); }

// Rows have to follow the order of the text from targetsText, since a row number is all that links
// the two.
int16_t CattleRaidController::nthTarget(CClan& clan, int row) {
    return clan.NthInList(CClan::RelationList::RaidTargets, row);
}

void CattleRaidController::refreshFromClan() {
    // Set before the base refresh, so whatever it does with the kinds sees those of the cattle
    // raid.
    screenKind = kScreenCattleRaid;
    missionKind = kMissionCattleRaid;
    RaidController::refreshFromClan();
    CClan* clan = PlayerClan();
    if (clan && footmenSlider) {
        // The smaller of the two limits wins: 40 available footmen give a maximum of 25, 12 give
        // 12.
        const int cap = std::min<int>(clan->AvailableFootmen(kCattleRaidFootmenKind), kFootmenCap);
        footmenSlider->setMaximum(cap);
        // A suggestion above the cap would still go out with the raid.
        if (footmenSlider->value() > cap) footmenSlider->setValue(cap);
    }
    ScriptVarSetInt(kVarAuxiliaries, 0);
}

void CattleRaidController::launch() {
    ScriptVarSetInt(kVarAuxiliaries, 0);
    CClan* clan = PlayerClan();
    if (clan && clan->CattleRaidSpotted()) {
        // The holder binds the argument true to startOffensiveBattle and goes to finish as the
        // follow-up step. Unspotted raiders, or no clan, take the plain finish below.
        finish(new MethodPtrHolder1<Game, void, bool>(&Game::instance(), &Game::startOffensiveBattle, true));
        return;
    }
    finish();
}

}  // namespace wymr
