/*
 * Turns a chosen number of cattle and horses into food for the player clan. Three free functions
 * hold the arithmetic apart from the dialog. refreshDialog sets the slider ranges and an opening
 * suggestion, each slider change runs updatePreview, and only the confirm, slaughter, writes to
 * the clan before it ends the dialog with finish.
 */
#include "game/screens/food/slaughter_controller.h"

#include <algorithm>
#include <cstdint>

#include "game/clan/record/clan.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {
constexpr double kFoodPerHead = 1.6;
constexpr int kMostCows = 32000;
}  // namespace

int slaughterOpening(int need, int food, int cows) {
    if (food >= need) return 0;
    // A need of 100 with 60 food is 40 short, which is 25 cattle, or 10 if the clan has only 10.
    // The division truncates, so the suggestion can fall a little short of the need. Raising a
    // negative cow count to 0 keeps the clamp's bounds in order, which std::clamp requires.
    return std::clamp(int((need - food) / kFoodPerHead), 0, std::max(cows, 0));
}

// The sum is truncated once, at the end: 3 horses and 4 cattle give 3 + 6.4 = 9.4, so 9 food.
int slaughterFood(int cattle, int horses) { return int(horses + kFoodPerHead * cattle); }

int cowsAfterSlaughter(int cows, int cattle) {
    // Below zero wraps to a large unsigned count, which the rule turns away.
    const uint16_t left = uint16_t(cows - cattle);
    // 5 cows less 8 wraps to 65533, above the limit, and gives -1.
    return left <= kMostCows ? int(left) : -1;
}

SlaughterController::SlaughterController() : ManagementDialog("SlaughterController", kScreenSlaughter, 6) {
    cattleSlider = makeSlider("cattleSlider", "Cattle");
    horseSlider = makeSlider("horseSlider", "Horses");
    for (RingSliderController* s : {cattleSlider, horseSlider})
        s->setChangeCallback(new MethodPtrHolder<SlaughterController>(this, &SlaughterController::updatePreview));
    slots<SlaughterController>({{"slaughter", &SlaughterController::slaughter}});
}

void SlaughterController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    cattleSlider->setMinimum(0);
    cattleSlider->setMaximum(clan->cows);
    cattleSlider->setValue(slaughterOpening(clan->FoodNeedUntilHarvest(), clan->food, clan->cows));
    horseSlider->setMinimum(0);
    horseSlider->setMaximum(clan->horses);
    horseSlider->setValue(0);
    setCaption(contentChild("SCharvestDesc"), numberText(clan->HarvestEstimate()));
    setCaption(contentChild("SCherdsDesc"), numberText(clan->HerdFoodEstimate()));
    setCaption(contentChild("SChuntingDesc"), numberText(clan->HuntEstimate()));
    if (!large) {
        setCaption(contentChild("foodStockpile"), numberText(clan->food));
        setCaption(contentChild("populationValue"), numberText(clan->TotalPopulation() + clan->ChildCount()));
    }
    // Called directly so that the food label and the button match the new values without relying
    // on the sliders to report them.
    updatePreview();
}

void SlaughterController::updatePreview() {
    const int cattle = cattleSlider->value(), horses = horseSlider->value();
    setCaption(contentChild("foodValueLabel"), numberText(slaughterFood(cattle, horses)));
    setActionEnabled(cattle + horses > 0);
}

void SlaughterController::slaughter(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    // Both values are read before the clan changes, so the herds and the food gained are reckoned
    // from the same numbers. The test for an empty choice repeats the one that disables the
    // button.
    const int cattle = cattleSlider->value(), horses = horseSlider->value();
    if (!clan || cattle + horses <= 0) return;
    playSoundEffect("Slaughter");
    if (const int cows = cowsAfterSlaughter(clan->cows, cattle); cows >= 0) clan->cows = int16_t(cows);
    clan->SetHorses(int16_t(clan->horses - horses));
    // The clan's own gain stops at its food ceiling instead of wrapping the count.
    clan->GainFood(int16_t(slaughterFood(cattle, horses)));
    finish();
}

}  // namespace wymr
