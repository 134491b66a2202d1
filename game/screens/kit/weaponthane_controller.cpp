/*
 * Compares the slider with the clan's healthy weaponthanes to decide whether the dialog recruits,
 * dismisses or does nothing. updateOptions redoes that comparison at each slider move and on
 * refresh, enabling the matching boxes and naming the button. changeValue hands the slider and all
 * ticks to the clan, measures what really changed and shows it as a sentence; the season goes on
 * only when proceed is tapped.
 */
#include "game/screens/kit/weaponthane_controller.h"

#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

// The tests run from the special cases to the general one, and their order matters. A change of 3
// with a die of 1 gives the "raise" sentence whatever the source; with a die of 2 it gives
// "promoted 3 farmers" for farmers alone and "recruited 3" otherwise.
std::string weaponthaneOutcome(int change, bool fromFarmers, bool fromOutside, int die) {
    if (change == 0) return "We were not able to recruit any weaponthanes.";
    if (change < 0) return formatString("We reduced our weaponthanes by %d.", -change);
    // With both sources ticked, a single recruit is described as promoted.
    if (change == 1) return fromFarmers ? "We promoted 1 new weaponthane." : "We attracted 1 new weaponthane.";
    if (die == 1) return formatString("We were able to raise %d weaponthanes.", change);
    if (fromFarmers && !fromOutside) return formatString("We promoted %d farmers to weaponthanes.", change);
    return formatString("We recruited %d new weaponthanes.", change);
}

WeaponthaneController::WeaponthaneController() : ManagementDialog("WeaponthaneController", kScreenWeaponthane, 1) {
    slider = makeSlider("WeaponthanesSlider", "");
    slider->setChangeCallback(
        new MethodPtrHolder<WeaponthaneController>(this, &WeaponthaneController::updateOptions));
    // The names must match the template's spelling exactly. A box that is not found is null, which
    // is why later uses test for it.
    farmerBox = box("recruiteFarmerBox");
    outsideBox = box("recruiteOutsideBox");
    giftsBox = box("offerGiftsBox");
    severanceBox = box("severancePlayBox");
    boxSlots<WeaponthaneController>({{"recruitingChanged", &WeaponthaneController::recruitingChanged}});
    slots<WeaponthaneController>({{"changeValue", &WeaponthaneController::changeValue},
                                  {"proceed", &WeaponthaneController::proceed}});
}

void WeaponthaneController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    slider->setMinimum(0);
    slider->setMaximum(clan->WeaponthaneLimit());
    // Opening at the present number means no change is pending, so updateOptions disables the
    // button.
    slider->setValue(clan->weaponthanes.healthy);
    if (farmerBox) farmerBox->SetChecked(true);
    updateOptions();
}

void WeaponthaneController::updateOptions() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    for (CCheckBox* b : {farmerBox, outsideBox, giftsBox, severanceBox})
        if (b) b->setEnabled(false);
    const int wanted = slider->value(), now = clan->weaponthanes.healthy;
    if (wanted == now) {
        setActionEnabled(false);
        // With nothing to change, the button keeps its last caption and all four boxes stay grey.
        return;
    }
    setActionEnabled(true);
    if (wanted > now) {
        setCaption(actionButton, "Recruit");
        for (CCheckBox* b : {farmerBox, outsideBox, giftsBox})
            if (b) b->setEnabled(true);
        setActionEnabled(isChecked(farmerBox) || isChecked(outsideBox));
    } else {
        setCaption(actionButton, "Dismiss");
        if (severanceBox) severanceBox->setEnabled(true);
    }
}

void WeaponthaneController::recruitingChanged(zu::CZuUIElement*, bool) {
    // A tick moves no slider, so the button's state is worked out here by the same source test as
    // in updateOptions.
    setActionEnabled(isChecked(farmerBox) || isChecked(outsideBox));
}

void WeaponthaneController::changeValue(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    Tutorial::instance().hideBox();
    // The count must be taken before ManageWeaponthanes alters it: 8 before and 10 after is a
    // change of 2, even if 12 were asked for.
    const int before = clan->weaponthanes.healthy;
    const bool farmers = isChecked(farmerBox), outside = isChecked(outsideBox);
    // All four ticks are passed whichever way the slider moved, including those of greyed boxes.
    clan->ManageWeaponthanes(slider->value(), farmers, outside, isChecked(giftsBox), isChecked(severanceBox));
    const int change = clan->weaponthanes.healthy - before;
    // The die is rolled only when the outcome text will read it; 0 stands for no roll.
    const int die = change > 1 ? RollDie(2) : 0;
    if (change > 0) playSoundEffect("Recruit");
    else if (change < 0) playSoundEffect("Dismiss");
    showResult(weaponthaneOutcome(change, farmers, outside, die).c_str());
}

void WeaponthaneController::proceed(zu::CZuUIElement*) { finish(); }

}  // namespace wymr
