// The shape every management dialog shares: the template named after the dialog, on large
// layouts the stats grid and the shared advisor panel in the dialog's holder, on small ones
// the advice button; the background by device class; the back key as cancelDialog; and
// leaving after a decision by the game's continue step.
#pragma once

#include <initializer_list>

#include "game/screens/management/management_controller.h"

namespace wymr {

class CCheckBox;

class ManagementDialog : public ManagementController {
public:
    ManagementDialog(const char* templateName, int kind, const char* adviceHolder = "FCAdviceView");

    void viewDidLoad() override;
    bool onBackPressed() override;
    // The base's refresh and, on small layouts, the advice button at SacredAdvice.
    void refreshFromClan() override;

    // A named box of the dialog's template, or null.
    CCheckBox* box(const char* name) const;

protected:
    // After the decision: no later signal reaches the dialog, and the season goes on.
    void leave();
    // Registers cancelDialog under the base's owner name.
    void registerCancel();

private:
    int kind_;
};

// A box of an exclusive group checked: the others of the group are unchecked; an unchecked
// box changes nothing.
void checkExclusively(zu::CZuUIElement* tapped, std::initializer_list<CCheckBox*> group);
// A box enabled or greyed, its colours at alpha 255 or disabledAlpha.
void setBoxEnabled(CCheckBox* box, bool enabled, uint8_t disabledAlpha = 128);
bool isChecked(CCheckBox* box);
// Enables or disables a button; nothing for any other element.
void setButtonEnabled(zu::CZuUIElement* button, bool on);

}  // namespace wymr
