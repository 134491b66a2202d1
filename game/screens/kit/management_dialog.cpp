/*
 * Builds a management dialog from a layout template and supplies helpers for its sliders, check
 * boxes and buttons. The constructor clones the template and looks up the shared controls in it,
 * leaving null those the layout lacks. Each refreshFromClan runs the base's refresh first and ends
 * in refreshDialog, the dialog's own part.
 */
#include "game/screens/kit/management_dialog.h"

#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

ManagementDialog::ManagementDialog(const char* templateName, int kind, int advisor, const char* adviceHolder)
    : className(templateName), kind_(kind), advisor_(advisor) {
    // Must come before the lookups below, since contentChild searches this element.
    contentElement = cloneTemplate(templateName);
    AddChild(contentElement);
    if (large) buildStatsGrid(contentElement);
    attachDialogAdvice(large ? contentChild(adviceHolder) : nullptr);
    registerSlots<ManagementController>(kManagementOwner, this, {{"cancelDialog", &ManagementDialog::cancelDialogSlot}});
    actionButton = contentChild("FoodCrecruitBut");
    closeButton = contentChild("FCcloseBut");
    resultPanel = contentChild("FoodCresultDialog");
    resultLabel = contentChild("FoodCresultDialogLabel");
    resultButton = contentChild("FoodCresultDialogBut");
}

ManagementDialog::~ManagementDialog() {
    // The base and its content still stand here; each slider leaves its parent first, so no parent
    // keeps a pointer to a deleted child.
    for (RingSliderController* s : sliders_) {
        if (s->GetParent()) s->GetParent()->RemoveChild(s);
        delete s;
    }
}

// The dialog keeps ownership through sliders_, so callers must not delete the result.
RingSliderController* ManagementDialog::makeSlider(const char* holder, const char* caption) {
    RingSliderController* slider;
    {
        zu::CZuUIElementBucketScope bucket;
        slider = new RingSliderController(contentChild(holder));
    }
    slider->setCaption(caption);
    sliders_.push_back(slider);
    return slider;
}

void ManagementDialog::setActionEnabled(bool on) { setButtonEnabled(actionButton, on); }

void ManagementDialog::viewDidLoad() {
    // Set before the base loads, so that its viewDidLoad already sees this kind instead of 0.
    screenKind = kind_;
    setDialogBackground(1);
    ManagementController::viewDidLoad();
}

bool ManagementDialog::onBackPressed() {
    cancelDialog();
    return true;
}

void ManagementDialog::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    refreshDialog();
}

CCheckBox* ManagementDialog::box(const char* name) const { return dynamic_cast<CCheckBox*>(contentChild(name)); }

void radioMode(std::initializer_list<CCheckBox*> boxes) {
    for (CCheckBox* b : boxes)
        if (b) b->keepsChecked = true;
}

// Expects the tapped box to hold its new state: checking B clears A and C, while unchecking B
// returns early and changes nothing.
void checkExclusively(zu::CZuUIElement* tapped, std::initializer_list<CCheckBox*> group) {
    auto* box = dynamic_cast<CCheckBox*>(tapped);
    if (!box || !box->GetChecked()) return;
    for (CCheckBox* other : group)
        if (other && other != box) other->SetChecked(false);
}

// Only alpha changes: with disabledAlpha 100, red text stays red at 100, and enabling writes 255
// whatever the alpha was before.
void setBoxEnabled(CCheckBox* box, bool enabled, uint8_t disabledAlpha) {
    if (!box) return;
    box->setEnabled(enabled);
    const uint8_t alpha = enabled ? 255 : disabledAlpha;
    zu::CZuColour text{0, 0, 0, 255};
    zu::CZuUILabel::GetTextColour(box, &text);
    text.a = alpha;
    zu::CZuUILabel::SetTextColour(box, text);
    zu::CZuColour colour{255, 255, 255, 255};
    box->GetProperty("colour", &colour, false);
    colour.a = alpha;
    box->SetProperty("colour", colour);
}

// A null box counts as unchecked.
bool isChecked(const CCheckBox* box) { return box && const_cast<CCheckBox*>(box)->GetChecked(); }

void setButtonEnabled(zu::CZuUIElement* e, bool on) {
    if (auto* button = dynamic_cast<zu::CZuUIButton*>(e)) button->SetEnabled(on);
}

}  // namespace wymr
