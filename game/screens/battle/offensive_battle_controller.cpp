/*
 * Adds the raid's objectives to the shared battle page and turns the player's choices into one
 * RunRaid call. addObjectiveSection creates the boxes and leaves null the entries this raid does
 * not offer, so a box's index in the array keeps its meaning. Taps arrive in radioButtonTapped,
 * which leaves one box checked in a group. commitBattle then reads the groups, runs the raid,
 * queues the tutorial scene and ends the game screen.
 */
#include "game/screens/battle/offensive_battle_controller.h"

#include "game/clan/combat/raid_rules.h"
#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {

constexpr int kRaidTargetVariable = 33, kLastObjectiveVariable = 96, kTutorialGameVariable = 257;
// Before this step the tutorial waits for the raid's magic to be set.
constexpr int32_t kRaidMagicStep = 36;

void postRaidTutorialNext() { CNotificationCenter::instance().postNotification(notifTutorialNext); }

}  // namespace

OffensiveBattleController::OffensiveBattleController(int kind) {
    bindLayout("OffensiveBattleController");
    setBattle("OffensiveBattleController", kind);
}

bool OffensiveBattleController::targetTouchesOurLand() const {
    // A result of 0 or below counts as no target, so "Seize their land" is not offered.
    const int16_t target = ScriptClanIndex(ScriptVars[kRaidTargetVariable]);
    if (!clan || target <= 0) return false;
    // Looked up without making a record for a clan we have none of.
    const auto r = clan->relations.find(target);
    return r != clan->relations.end() && r->second.adjacent;
}

void OffensiveBattleController::addObjectiveSection(int& y) {
    addHeading("Objective", y);
    const bool second = battleKind == kSecondKind;
    // On small layouts every box takes a whole row.
    auto column = [&](int large) { return largeLayout ? large : 2; };
    // Plunder and Burn steads share a row on large layouts (columns 0 and 1). The second kind has
    // no Burn box, so Plunder takes the whole row with 2.
    objectiveBoxes[kPlunderBox] = addRadioButton("Plunder", y, column(second ? 2 : 0));
    if (!second) objectiveBoxes[kBurnBox] = addRadioButton("Burn steads", y, column(1));
    objectiveBoxes[kKillBox] = addRadioButton("Kill as many as possible", y, 2);
    if (!second && targetTouchesOurLand()) objectiveBoxes[kSeizeBox] = addRadioButton("Seize their land", y, 2);
    objectiveBoxes[kCaptivesBox] = addRadioButton("Take captives", y, column(0));
    objectiveBoxes[kSurvivalBox] = addRadioButton("Survival", y, column(1));
    objectiveBoxes[kPlunderBox]->SetChecked(true);
    // Only a starting value: commitBattle overwrites it with the code of the checked box.
    objective = ScriptVarGetInt(kLastObjectiveVariable);
    if (magicSlider) magicSlider->setChangeCallback(new MethodPtrHolder<OffensiveBattleController>(this, &OffensiveBattleController::magicChanged));
    // A clan with no magic has nothing to set on the slider, so the tutorial is moved on here
    // instead of by magicChanged. Step 35 still advances, step 36 does not.
    if (clan && clan->magic <= 0 && ScriptVars[kTutorialGameVariable].IsTrue() && Tutorial::instance().step() < kRaidMagicStep)
        postRaidTutorialNext();
}

void OffensiveBattleController::magicChanged() { postRaidTutorialNext(); }

void OffensiveBattleController::radioButtonTapped(zu::CZuUIElement* element, bool checked) {
    auto* box = dynamic_cast<CCheckBox*>(element);
    // Signals of a box that has just been unchecked stop here; only the newly checked box clears
    // its group.
    if (!box || !checked || !box->GetChecked()) return;
    keepExclusive(objectiveBoxes, element);
    keepExclusive(tacticBoxes, element);
}

int OffensiveBattleController::checkedObjective() const {
    // Indexed by the enum's order, not by the order on screen: Kill is box 3 and gives 2. Having
    // no box checked gives 7, as Survival does.
    static constexpr int kCodes[] = {1, 5, 4, 2, 3};
    const int i = firstChecked(objectiveBoxes);
    return i >= 0 && i < kSurvivalBox ? kCodes[i] : 7;
}

void OffensiveBattleController::commitBattle() {
    sacrifices = checkedSacrifices();
    objective = checkedObjective();
    tactic = checkedTactic();
    if (clan) clan->RunRaid(magicToSpend(), int16_t(sacrifices), int16_t(objective), tactic, int16_t(treasureChoice));
    toggleText();
    Tutorial::instance().hideBox();
    queueTutorialScene(kRaidTutorialScene);
    Game::instance().endGame(0);
}

}  // namespace wymr
