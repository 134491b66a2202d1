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

#include "game/screens/management/management_controller.h"

namespace wymr {

class CCheckBox;
class RingSliderController;

class ManagementDialog : public ManagementController {
public:
    ManagementDialog(const char* className, int kind, int advisor);
    ~ManagementDialog() override;

    void viewDidLoad() override;
    void refreshFromClan() override;
    bool onBackPressed() override;
    int advisorIndex() override { return advisor_; }

    // The dialog's own part of the refresh.
    virtual void refreshDialog() {}

    // The confirm's end: no more signals reach the dialog and the season's
    // continue step is queued once.
    void finish();
    // A box of the layout, or null.
    CCheckBox* box(const char* name) const;
    // The holder of that name carrying a new ring slider, deleted with the dialog.
    RingSliderController* makeSlider(const char* holder, const char* caption);
    void setActionEnabled(bool on);

    const char* className;

protected:
    template <typename T>
    void slots(std::initializer_list<NamedSlot<T>> list) {
        registerSlots<T>(className, static_cast<T*>(this), list);
    }
    template <typename T>
    void boxSlots(std::initializer_list<NamedBoxSlot<T>> list) {
        registerBoxSlots<T>(className, static_cast<T*>(this), list);
    }

private:
    void deleteSliders();
    int kind_;
    int advisor_;
    std::vector<RingSliderController*> sliders_;
};

// The dialog's boxes as a radio group: a box ticked by the player unticks the others; a
// ticked box stays ticked when tapped again.
void radioMode(std::initializer_list<CCheckBox*> boxes);
void radioTapped(zu::CZuUIElement* tapped, std::initializer_list<CCheckBox*> boxes);
bool ticked(const CCheckBox* box);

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

// The dialog background path of a device class (ScreenMetrics).
const char* dialogBackground(int deviceClass);

}  // namespace wymr
