// The slaughter dialog (kind 12), opened from the Food screen: two sliders for the cattle and
// the horses to slaughter, the food they give and the clan's food estimates; confirming turns
// them into food once and lets the season go on.
#pragma once

#include "game/screens/kit/management_dialog.h"

namespace wymr {

class RingSliderController;

// The cattle slider's opening value: the shortfall below need in cattle (1.6 food a head),
// at most cows; 0 when food reaches the need.
int slaughterOpening(int need, int food, int cows);
// Food from slaughtered cattle and horses: truncate(horses + 1.6 x cattle).
int slaughterFood(int cattle, int horses);
// The cows left after the slaughter, or -1 when the count would go below zero (then the
// cows stay as they are).
int cowsAfterSlaughter(int cows, int cattle);

class SlaughterController : public ManagementDialog {
public:
    SlaughterController();
    void refreshDialog() override;
    void updatePreview();
    void slaughter(zu::CZuUIElement*);

    RingSliderController* cattleSlider = nullptr;
    RingSliderController* horseSlider = nullptr;
};

}  // namespace wymr
