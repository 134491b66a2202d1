// The management dialogs with one slider or a row of boxes and a confirm button, opened over
// the current screen: slaughter (kind 12), thralls (20), weaponthanes (18) and the tribal moot
// (25). They share ManagementDialog: the layout named like the class, the stats grid and the
// shared advisor panel on large layouts or the advice button on small ones, the dialog
// background by device class, the back key as cancel, and a confirm that lets the season go
// on exactly once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/screens/kit/management_dialog.h"

namespace wymr {

class CCheckBox;
class RingSliderController;

class SlaughterController : public ManagementDialog {
public:
    SlaughterController();
    void refreshDialog() override;
    void updatePreview();
    void slaughter(zu::CZuUIElement*);

    RingSliderController* cattleSlider = nullptr;
    RingSliderController* horseSlider = nullptr;
};

class ThrallController : public ManagementDialog {
public:
    ThrallController();
    void refreshDialog() override;
    void updateCaption();
    void boxTapped(zu::CZuUIElement* box, bool);
    void freeThralls(zu::CZuUIElement*);

    RingSliderController* thrallSlider = nullptr;
    CCheckBox* adoptBox = nullptr;
    CCheckBox* encourageBox = nullptr;
    CCheckBox* letThemBox = nullptr;
};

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

class MootController : public ManagementDialog {
public:
    MootController();
    void refreshDialog() override;
    void boxTapped(zu::CZuUIElement* box, bool);
    void setPolicy(zu::CZuUIElement*);

    zu::CZuUIElement* tribeName = nullptr;
    zu::CZuUIElement* tribalMood = nullptr;
    CCheckBox* merits = nullptr;
    CCheckBox* generous = nullptr;
    CCheckBox* ill = nullptr;
    CCheckBox* friends = nullptr;
};

}  // namespace wymr
