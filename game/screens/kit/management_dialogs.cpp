/*
 * Each dialog finds its widgets and registers its handlers in the constructor, loads them from the
 * player clan in refreshDialog, and writes the choice back only when its confirm handler runs.
 * Slider callbacks and box handlers in between change captions, ticks and enabled states, never
 * the clan. Every handler that needs the clan fetches it again and returns if there is none.
 * Slaughter, thralls and the moot call finish() straight after the change; the weaponthanes dialog
 * first shows a result and leaves finish() to a second button.
 */
#include "game/screens/kit/management_dialogs.h"

#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/dialog_rules.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/localize.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/advice_view.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {


// Slaughter.

SlaughterController::SlaughterController() : ManagementDialog("SlaughterController", kScreenSlaughter, 6) {
    // The base dialog deletes the sliders, so these pointers must not be deleted here.
    cattleSlider = makeSlider("cattleSlider", "Cattle");
    horseSlider = makeSlider("horseSlider", "Horses");
    // Both sliders share one callback because the food preview depends on the two values together.
    for (RingSliderController* s : {cattleSlider, horseSlider})
        s->setChangeCallback(new MethodPtrHolder<SlaughterController>(this, &SlaughterController::updatePreview));
    slots<SlaughterController>({{"slaughter", &SlaughterController::slaughter}});
}

// Ranges are set before values so that an opening value is never placed in the range of an earlier
// refresh. Without a clan the widgets keep what they had.
void SlaughterController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    cattleSlider->setMinimum(0);
    cattleSlider->setMaximum(clan->cows);
    // The cattle slider opens at a suggestion worked out from the food needed until harvest, the
    // food in store and the herd; horses open at 0, so killing them takes a deliberate move.
    cattleSlider->setValue(slaughterOpening(clan->FoodNeedUntilHarvest(), clan->food, clan->cows));
    horseSlider->setMinimum(0);
    horseSlider->setMaximum(clan->horses);
    horseSlider->setValue(0);
    setCaption(contentChild("SCharvestDesc"), numberText(clan->HarvestEstimate()));
    setCaption(contentChild("SCherdsDesc"), numberText(clan->HerdFoodEstimate()));
    setCaption(contentChild("SChuntingDesc"), numberText(clan->HuntEstimate()));
    // Small layouts have no stats grid, so food and population get labels of their own. Population
    // counts children too: 300 from TotalPopulation() and 120 children show as 420.
    if (!large) {
        setCaption(contentChild("foodStockpile"), numberText(clan->food));
        setCaption(contentChild("populationValue"), numberText(clan->TotalPopulation() + clan->ChildCount()));
    }
    // The food label and the button are brought in line with the opening values.
    updatePreview();
}

// Food comes from both sliders at once. The button is live only when at least one animal is
// chosen, the same condition that slaughter() tests again.
void SlaughterController::updatePreview() {
    const int cattle = cattleSlider->value(), horses = horseSlider->value();
    setCaption(contentChild("foodValueLabel"), numberText(slaughterFood(cattle, horses)));
    setActionEnabled(cattle + horses > 0);
}

void SlaughterController::slaughter(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    // Both values are read before the herds change, so the food gained is computed from the same
    // numbers that are taken away.
    const int cattle = cattleSlider->value(), horses = horseSlider->value();
    if (!clan || cattle + horses <= 0) return;
    playSoundEffect("Slaughter");
    // A negative result from cowsAfterSlaughter leaves the herd as it is; any other result becomes
    // the new count.
    if (const int cows = cowsAfterSlaughter(clan->cows, cattle); cows >= 0) clan->cows = int16_t(cows);
    // SetHorses takes the number left, not the number killed: 12 horses with the slider at 5 gives
    // 7.
    clan->SetHorses(int16_t(clan->horses - horses));
    // The clan's own gain stops at its food ceiling instead of wrapping the count.
    clan->GainFood(int16_t(slaughterFood(cattle, horses)));
    finish();
}

// Thralls.

ThrallController::ThrallController() : ManagementDialog("ThrallController", kScreenThrall, 5) {
    // This slider holds the thralls the clan keeps, not those it frees.
    thrallSlider = makeSlider("thrallSlider", "");
    thrallSlider->setChangeCallback(new MethodPtrHolder<ThrallController>(this, &ThrallController::updateCaption));
    adoptBox = box("adoptBox");
    encourageBox = box("encourageBox");
    letThemBox = box("letThemBox");
    boxSlots<ThrallController>({{"radioButtonTapped", &ThrallController::boxTapped}});
    slots<ThrallController>({{"freeThralls", &ThrallController::freeThralls}});
}

void ThrallController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    const int total = clan->thralls.Total();
    thrallSlider->setMinimum(0);
    thrallSlider->setMaximum(total);
    // Opening at the full total means nobody is freed yet, so updateCaption starts with the button
    // disabled.
    thrallSlider->setValue(total);
    updateCaption();
    radioMode({adoptBox, encourageBox, letThemBox});
    // Adoption is the default on every refresh. SetChecked ticks this one box; the exclusive pass
    // after it clears the other two, which may still be ticked from an earlier refresh.
    if (adoptBox) adoptBox->SetChecked(true);
    checkExclusively(adoptBox, {adoptBox, encourageBox, letThemBox});
}

void ThrallController::updateCaption() {
    CPlayerClan* clan = ThePlayerClan();
    // The freed number is what the slider leaves out: with 10 thralls and the slider at 7, 3 go
    // free.
    const int freed = (clan ? clan->thralls.Total() : 0) - thrallSlider->value();
    setActionEnabled(freed != 0);
    setCaption(contentChild("freeCaption"), freeThrallsCaption(freed));
}

void ThrallController::boxTapped(zu::CZuUIElement* tapped, bool) { checkExclusively(tapped, {adoptBox, encourageBox, letThemBox}); }

void ThrallController::freeThralls(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    playSoundEffect("FreeThralls");
    // FreeThralls receives the slider's value, the number kept, not the difference shown in the
    // caption. Only two boxes are passed to thrallWay; the third way is the case where neither is
    // ticked.
    clan->FreeThralls(thrallSlider->value(), int16_t(thrallWay(isChecked(adoptBox), isChecked(encourageBox))));
    finish();
}

// Weaponthanes.

WeaponthaneController::WeaponthaneController() : ManagementDialog("WeaponthaneController", kScreenWeaponthane, 1) {
    slider = makeSlider("WeaponthanesSlider", "");
    slider->setChangeCallback(
        new MethodPtrHolder<WeaponthaneController>(this, &WeaponthaneController::updateOptions));
    farmerBox = box("recruiteFarmerBox");
    outsideBox = box("recruiteOutsideBox");
    giftsBox = box("offerGiftsBox");
    severanceBox = box("severancePlayBox");
    boxSlots<WeaponthaneController>({{"recruitingChanged", &WeaponthaneController::recruitingChanged}});
    // Two buttons serve two stages: changeValue applies the decision and shows its result, proceed
    // then ends the dialog.
    slots<WeaponthaneController>({{"changeValue", &WeaponthaneController::changeValue},
                                  {"proceed", &WeaponthaneController::proceed}});
}

void WeaponthaneController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    slider->setMinimum(0);
    slider->setMaximum(clan->WeaponthaneLimit());
    slider->setValue(clan->weaponthanes.healthy);
    // A recruiting source is ticked from the start, so raising the slider is enough to enable the
    // button.
    if (farmerBox) farmerBox->SetChecked(true);
    updateOptions();
}

void WeaponthaneController::updateOptions() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    // Everything is greyed first, then only the boxes that fit the slider's direction are enabled.
    // With 8 healthy weaponthanes, 10 offers the three recruiting boxes, 6 offers severance, and 8
    // leaves all four grey.
    for (CCheckBox* b : {farmerBox, outsideBox, giftsBox, severanceBox})
        if (b) b->setEnabled(false);
    const int wanted = slider->value(), now = clan->weaponthanes.healthy;
    if (wanted == now) {
        setActionEnabled(false);
        return;
    }
    setActionEnabled(true);
    if (wanted > now) {
        setCaption(actionButton, "Recruit");
        for (CCheckBox* b : {farmerBox, outsideBox, giftsBox})
            if (b) b->setEnabled(true);
        // This narrows the enabling above: recruiting needs farmers or outsiders as a source, and
        // gifts alone do not count.
        setActionEnabled(isChecked(farmerBox) || isChecked(outsideBox));
    } else {
        setCaption(actionButton, "Dismiss");
        if (severanceBox) severanceBox->setEnabled(true);
    }
}

void WeaponthaneController::recruitingChanged(zu::CZuUIElement*, bool) {
    setActionEnabled(isChecked(farmerBox) || isChecked(outsideBox));
}

void WeaponthaneController::changeValue(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    Tutorial::instance().hideBox();
    const int before = clan->weaponthanes.healthy;
    const bool farmers = isChecked(farmerBox), outside = isChecked(outsideBox);
    clan->ManageWeaponthanes(slider->value(), farmers, outside, isChecked(giftsBox), isChecked(severanceBox));
    // The result is measured from the clan, not taken from the slider, since the clan may end up
    // with another number than was asked for.
    const int change = clan->weaponthanes.healthy - before;
    const int die = change > 1 ? RollDie(2) : 0;
    if (change > 0) playSoundEffect("Recruit");
    else if (change < 0) playSoundEffect("Dismiss");
    showResult(weaponthaneOutcome(change, farmers, outside, die).c_str());
}

void WeaponthaneController::proceed(zu::CZuUIElement*) { finish(); }

// The moot.

MootController::MootController() : ManagementDialog("MootController", kScreenMoot, 6) {
    tribeName = contentChild("tribeName");
    tribalMood = contentChild("tribalMood");
    merits = box("merits");
    generous = box("generous");
    ill = box("ill");
    friends = box("friends");
    boxSlots<MootController>({{"radioButtonTapped", &MootController::boxTapped}});
    slots<MootController>({{"setPolicy", &MootController::setPolicy}});
}

void MootController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    // Tribe numbers start at 1. Without a valid tribe the name label keeps its text.
    if (const CTribe* tribe = clan->tribe >= 1 ? TribeById(clan->tribe) : nullptr; tribe && tribeName)
        setCaption(tribeName, tribe->name);
    const std::string ruler = clan->KingText();
    const char* word = tribalMoodWord(ScriptVarGetInt(248));
    setCaption(tribalMood, tribalMoodCaption(localizeString("TribalMood"), ruler, word));
    radioMode({merits, generous, ill, friends});
    // The index is the stored policy number, with an empty place at 0. Note the order: friends is
    // 3 and ill is 4, unlike the order of the box group.
    CCheckBox* const byPolicy[] = {nullptr, merits, generous, friends, ill};
    const int p = clan->moodPolicy;
    // Each box is set or cleared by the comparison, so no exclusive pass is needed. A policy
    // outside 1 to 4 leaves all of them unticked.
    for (int i = 1; i <= 4; ++i)
        if (byPolicy[i]) byPolicy[i]->SetChecked(i == p);
}

void MootController::boxTapped(zu::CZuUIElement* tapped, bool) { checkExclusively(tapped, {merits, generous, ill, friends}); }

void MootController::setPolicy(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    playSoundEffect("Moot");
    // The friends box is not passed: it is the case where the other three are unticked.
    clan->moodPolicy = mootPolicy(isChecked(merits), isChecked(generous), isChecked(ill));
    finish();
}

}  // namespace wymr
