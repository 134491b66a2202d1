// The farming screen (kind 1): the herds, the division of the clan's land between cropland,
// pasture and wildlands with two ring sliders that write the land at once, the expected
// harvest, herd and hunting yields of the division, and the slaughter dialog.
#pragma once

#include "game/screens/kit/management_controller.h"

namespace wymr {

class RingSliderController;

class FoodController : public ManagementController {
public:
    explicit FoodController(bool menuOnLoad = false);
    ~FoodController() override;

    void viewWillDisappear(bool animated) override;
    void refreshFromClan() override;

    // The cropland slider trades land with the pasture only; the pasture slider with the
    // wildlands only: the sum of the three stays.
    void croplandChanged();
    void pastureChanged();
    // Both sliders' ranges and values and the labels from the clan; the pasture slider
    // keeps the wildlands reserve and gives back pasture above its new maximum.
    void updateLand();
    void showSlaughterDialog(zu::CZuUIElement*);

    zu::CZuUIElement* cattleLabel = nullptr;
    zu::CZuUIElement* horsesLabel = nullptr;
    zu::CZuUIElement* sheepLabel = nullptr;
    zu::CZuUIElement* pigsLabel = nullptr;
    RingSliderController* croplandSlider = nullptr;
    RingSliderController* pastureSlider = nullptr;
    zu::CZuUIElement* wildlandsLabel = nullptr;
    zu::CZuUIElement* expectedHarvestLabel = nullptr;
    zu::CZuUIElement* expectedHerdsLabel = nullptr;
    zu::CZuUIElement* expectedHuntingLabel = nullptr;

private:
    void showCounts();
    void deleteSliders();
    // While the screen itself sets the sliders, their change calls are not the player's.
    bool settingSliders_ = false;
};

}  // namespace wymr
