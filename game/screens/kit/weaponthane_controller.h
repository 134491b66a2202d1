// The weaponthane dialog (kind 18), opened from the Clan and the War screens: a slider for the
// weaponthanes the clan keeps, the ways to recruit or the severance to dismiss, and the
// outcome shown before the season goes on.
#pragma once

#include <string>

#include "game/screens/kit/management_dialog.h"

namespace wymr {

class CCheckBox;
class RingSliderController;

// The weaponthane dialog's outcome; die is the roll of a die of 2, read only for a change
// above 1.
std::string weaponthaneOutcome(int change, bool fromFarmers, bool fromOutside, int die);

class WeaponthaneController : public ManagementDialog {
public:
    WeaponthaneController();
    void refreshDialog() override;
    void updateOptions();
    void recruitingChanged(zu::CZuUIElement*, bool);
    void changeValue(zu::CZuUIElement*);
    void proceed(zu::CZuUIElement*);

    RingSliderController* slider = nullptr;
    CCheckBox* farmerBox = nullptr;
    CCheckBox* outsideBox = nullptr;
    CCheckBox* giftsBox = nullptr;
    CCheckBox* severanceBox = nullptr;
};

}  // namespace wymr
