/*
 * Lets the player divide the clan's land with two ring sliders and shows the herds and the yields
 * expected from that division. The constructor builds everything from the template, and
 * refreshFromClan loads the clan's figures into the sliders and labels. A player's move of a
 * slider writes the land at once and ends in updateLand, which resets both ranges, because land
 * given to one use changes what the other slider can reach. settingSliders_ is the shared guard
 * that tells these programmatic settings from the player's moves.
 */
#include "game/screens/food/food_controller.h"

#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {

constexpr char kFoodOwner[] = "FoodController";

RingSliderController* makeSlider(zu::CZuUIElement* holder, const char* caption) {
    RingSliderController* slider;
    {
        zu::CZuUIElementBucketScope bucket;
        slider = new RingSliderController(holder);
    }
    slider->setCaption(caption);
    return slider;
}

}  // namespace

FoodController::FoodController(bool openMenuOnLoad) : ManagementController(openMenuOnLoad) {
    contentElement = cloneTemplate("FoodController");
    AddChild(contentElement);
    buildSharedParts(true);
    croplandSlider = makeSlider(contentChild("RingSlider1"), "Cropland");
    pastureSlider = makeSlider(contentChild("RingSlider2"), "Pasture");
    croplandSlider->setChangeCallback(new MethodPtrHolder<FoodController>(this, &FoodController::croplandChanged));
    pastureSlider->setChangeCallback(new MethodPtrHolder<FoodController>(this, &FoodController::pastureChanged));
    cattleLabel = contentChild("FCcattle");
    horsesLabel = contentChild("FChorses");
    sheepLabel = contentChild("FCsheep");
    pigsLabel = contentChild("FCpigs");
    wildlandsLabel = contentChild("FCWildlandsCount");
    expectedHarvestLabel = contentChild("FCexpectedHarvest");
    expectedHerdsLabel = contentChild("FCexpectedHerds");
    expectedHuntingLabel = contentChild("FCexpectedHunting");
    registerSlots<FoodController>(kFoodOwner, this, {{"showSlaughterDialog", &FoodController::showSlaughterDialog}});
    screenKind = kScreenFood;
    // The qualified call runs the base step straight from the constructor, once the labels,
    // sliders and slot are in place.
    ManagementController::viewDidLoad();
}

FoodController::~FoodController() { deleteSliders(); }

void FoodController::deleteSliders() {
    // Looping over the members' addresses lets each be nulled after deletion, so the destructor
    // finds nothing left when viewWillDisappear has already run. A slider leaves its parent first,
    // or the parent would keep a pointer to freed memory.
    for (RingSliderController** slider : {&croplandSlider, &pastureSlider}) {
        if (!*slider) continue;
        if ((*slider)->GetParent()) (*slider)->GetParent()->RemoveChild(*slider);
        delete *slider;
        *slider = nullptr;
    }
}

void FoodController::viewWillDisappear(bool animated) {
    deleteSliders();
    ManagementController::viewWillDisappear(animated);
}

void FoodController::showCounts() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    setCaption(wildlandsLabel, numberText(clan->wildLand));
    setCaption(expectedHarvestLabel, numberText(clan->HarvestEstimate()));
    setCaption(expectedHerdsLabel, numberText(clan->HerdFoodEstimate()));
    setCaption(expectedHuntingLabel, numberText(clan->HuntEstimate()));
    setCaption(cattleLabel, numberText(clan->cows));
    setCaption(horsesLabel, numberText(clan->horses));
    setCaption(sheepLabel, numberText(clan->SheepCount()));
    setCaption(pigsLabel, numberText(clan->PigCount()));
}

void FoodController::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    // The guard covers the range calls as well as the values: a change call from a half-set slider
    // would otherwise be written into the clan's land.
    settingSliders_ = true;
    if (croplandSlider) {
        croplandSlider->setMinimum(0);
        // Cropland can grow until the pasture is used up: 30 fields and 20 pasture give a range of
        // 0 to 50.
        croplandSlider->setMaximum(clan->pasture + clan->fields);
        croplandSlider->setValue(clan->fields);
    }
    if (pastureSlider) {
        pastureSlider->setMinimum(0);
        pastureSlider->setMaximum(clan->wildLand + clan->pasture);
        pastureSlider->setValue(clan->pasture);
    }
    settingSliders_ = false;
    showCounts();
}

void FoodController::croplandChanged() {
    CPlayerClan* clan = ThePlayerClan();
    if (settingSliders_ || !clan || !croplandSlider) return;
    const int v = croplandSlider->value();
    // The pasture is worked out first because it needs the old field count. With 30 fields, 20
    // pasture and the slider at 35, pasture becomes 15, then fields 35.
    clan->pasture = Sat16(clan->pasture + clan->fields - v);
    clan->fields = int16_t(v);
    updateLand();
}

void FoodController::pastureChanged() {
    CPlayerClan* clan = ThePlayerClan();
    if (settingSliders_ || !clan || !pastureSlider) return;
    const int v = pastureSlider->value();
    // The wildlands likewise take the difference before pasture is overwritten: 40 wild, 20
    // pasture and a slider at 25 leave 35 wild and 25 pasture.
    clan->SetWildLand(Sat16(clan->wildLand + clan->pasture - v));
    clan->pasture = int16_t(v);
    updateLand();
}

void FoodController::updateLand() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    settingSliders_ = true;
    if (croplandSlider) {
        croplandSlider->setMaximum(clan->pasture + clan->fields);
        croplandSlider->setValue(clan->fields);
    }
    // With 20 pasture, 40 wild and a reserve of 10 the maximum is 50. A reserve larger than both
    // together gives 0, not a negative range.
    const int pastureMax = std::max(0, clan->pasture + clan->wildLand - clan->WildlandsReserve());
    if (pastureSlider) {
        pastureSlider->setMaximum(pastureMax);
        pastureSlider->setValue(std::min<int>(clan->pasture, pastureMax));
    }
    settingSliders_ = false;
    // Pasture above the new maximum goes back to the wildlands, through the pasture rule.
    if (pastureSlider && clan->pasture > pastureMax) {
        // This needs the guard already cleared, and it reads the lowered slider value. With 20
        // pasture, no wildlands and a reserve of 5, the slider stands at 15, so 5 goes back to the
        // wild. The nested updateLand then finds pasture within the maximum, if the reserve is
        // unchanged, and shows the labels, hence the return.
        pastureChanged();
        return;
    }
    showCounts();
}

void FoodController::showSlaughterDialog(zu::CZuUIElement*) {
    openDialog(kScreenSlaughter, "SlaughterUp");
}

}  // namespace wymr
