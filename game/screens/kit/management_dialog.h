// The shape every management dialog shares: the template named after the dialog, on large
// layouts the stats grid and the shared advisor panel in the dialog's holder, on small ones
// the advice button; the background by device class; the back key as cancelDialog; and a
// decision that lets the season go on exactly once.
#pragma once

#include <initializer_list>
#include <vector>

#include "game/screens/kit/management_controller.h"

namespace wymr {

class CCheckBox;
class RingSliderController;

class ManagementDialog : public ManagementController {
public:
    // advisor: the ring seat that speaks first (0: the base's choice).
    ManagementDialog(const char* templateName, int kind, int advisor = 0, const char* adviceHolder = "FCAdviceView");
    ~ManagementDialog() override;

    void viewDidLoad() override;
    bool onBackPressed() override;
    // The base's refresh, the advice button's place on small layouts, then the dialog's own.
    void refreshFromClan() override;
    int advisorIndex() override { return advisor_ ? advisor_ : ManagementController::advisorIndex(); }
    virtual void refreshDialog() {}

    // A named box of the dialog's template, or null.
    CCheckBox* box(const char* name) const;
    // A ring slider in the named holder, deleted with the dialog.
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
    int kind_;
    int advisor_;
    std::vector<RingSliderController*> sliders_;
};

// A box of an exclusive group checked: the others of the group are unchecked; an unchecked
// box changes nothing.
void checkExclusively(zu::CZuUIElement* tapped, std::initializer_list<CCheckBox*> group);
// The boxes as a radio group: a ticked box stays ticked when tapped again.
void radioMode(std::initializer_list<CCheckBox*> boxes);
// A box enabled or greyed, its colours at alpha 255 or disabledAlpha.
void setBoxEnabled(CCheckBox* box, bool enabled, uint8_t disabledAlpha = 128);
bool isChecked(const CCheckBox* box);
// Enables or disables a button; nothing for any other element.
void setButtonEnabled(zu::CZuUIElement* button, bool on);

}  // namespace wymr
