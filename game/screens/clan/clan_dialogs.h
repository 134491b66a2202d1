// The clan screen's five decision dialogs: recruiting farmers (kind 27), the feast (21), the
// gifts (22), the hunters (19) and the thralls (20). Each takes one decision about the clan's
// people and hands the season back to the game.
#pragma once

#include "game/screens/kit/management_dialog.h"

namespace wymr {

class CCheckBox;
class RingSliderController;

// The recruiting dialog's result texts, picked by a die of 2.
inline constexpr const char* kRecruitResults[2] = {
    "We began recruiting, knowing that it would take time for people to decide to join.",
    "We sent out word. It would take time for people to pick up and move."};

class FarmerController : public ManagementDialog {
public:
    FarmerController();
    void viewDidLoad() override;
    void refreshFromClan() override;
    int advisorIndex() override { return 7; }

    void radioButtonTapped(zu::CZuUIElement* box, bool);
    void checkboxTapped(zu::CZuUIElement*, bool) { updateButton(); }
    void recruit(zu::CZuUIElement*);
    void proceed(zu::CZuUIElement*);
    // The action button is enabled exactly while a source is chosen.
    void updateButton();
    // The source boxes' mask: 1 nearby, 2 any, 4 region, 8 tribe, 16 far.
    int sourceMask() const;

    CCheckBox* fromNearbyBox;
    CCheckBox* fromAnyBox;
    CCheckBox* fromTribeBox;
    CCheckBox* fromRegionBox;
    CCheckBox* fromFarBox;
    CCheckBox* landCattleBox;
    CCheckBox* landSheepBox;
    CCheckBox* landBox;
};

class FeastController : public ManagementDialog {
public:
    FeastController();
    void refreshFromClan() override;
    void radioButtonTapped(zu::CZuUIElement* box, bool);
    void holdFeast(zu::CZuUIElement*);
    // 1 small, 2 medium, 3 large; 10 more with the neighbours.
    int feastSize() const;

    CCheckBox* smallBox;
    CCheckBox* mediumBox;
    CCheckBox* largeBox;
    CCheckBox* neighborsBox;
};

class GiftsController : public ManagementDialog {
public:
    GiftsController();
    ~GiftsController() override;
    void refreshFromClan() override;
    void radioButtonTapped(zu::CZuUIElement* box, bool);
    void distributeGifts(zu::CZuUIElement*);
    void goodsChanged();
    // 3 both, 1 farmers, 2 weaponthanes.
    int recipients() const;

    RingSliderController* goodsSlider = nullptr;
    CCheckBox* farmersBox;
    CCheckBox* weaponthanesBox;
    CCheckBox* bothBox;
};

class HunterController : public ManagementDialog {
public:
    HunterController();
    ~HunterController() override;
    void refreshFromClan() override;
    void changeValue(zu::CZuUIElement*);
    void huntersChanged();

    RingSliderController* huntersSlider = nullptr;
};

// "Free 1 thrall." or "Free %d thralls." with the number freed.
std::string freeThrallsCaption(int freed);
// 1 adopt, 2 encourage, 3 let them go (also when no box is ticked).
int thrallWay(bool adopt, bool encourage);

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

}  // namespace wymr
