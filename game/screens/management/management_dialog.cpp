/*
 * Builds and runs the parts that management dialogs have in common, with a few helpers for their
 * check boxes and buttons. The constructor clones the dialog's template and then either moves one
 * shared advice panel into it, on large layouts, or adds an advice button. Loading sets the screen
 * kind and background before the base takes over. A dialog ends either through the cancel path,
 * which the back key also uses, or through a decision, which drops its delegates and queues the
 * game's next step.
 */
#include "game/screens/management/management_dialog.h"

#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/check_box.h"

namespace wymr {

namespace {

constexpr char kBaseOwner[] = "ManagementController";

const char* backgroundPath() {
    switch (ScreenMetrics::instance().deviceClass()) {
    case kDeviceLarge: return "WyMr/textures/M/DialogBackground1_ipad.png";
    case kDeviceSmall: return "WyMr/textures/Common/DialogBackground.png";
    default: return "WyMr/textures/M/DialogBackground1.png";
    }
}

}  // namespace

// The advice panel is created by the first large dialog and reused afterwards. An element has one
// parent, so the panel is taken out of its old parent before it joins this dialog's holder. If the
// template lacks the named holder, the panel stays where it was, though its advisable is already
// this dialog.
ManagementDialog::ManagementDialog(const char* templateName, int kind, const char* adviceHolder) : kind_(kind) {
    contentElement = cloneTemplate(templateName);
    AddChild(contentElement);
    if (large) {
        buildStatsGrid(contentElement);
        if (!theAdviceView) {
            zu::CZuUIElementBucketScope bucket;
            theAdviceView = new AdviceView();
        }
        theAdviceView->setAdvisable(this);
        adviceAnchor = contentChild(adviceHolder);
        if (adviceAnchor) {
            if (theAdviceView->GetParent()) theAdviceView->GetParent()->RemoveChild(theAdviceView);
            adviceAnchor->AddChild(theAdviceView);
        }
    } else {
        addAdviceButton();
    }
}

void ManagementDialog::registerCancel() {
    registerSlots<ManagementController>(kBaseOwner, this, {{"cancelDialog", &ManagementDialog::cancelDialogSlot}});
}

// The kind is set before the base's viewDidLoad runs, so the base already finds it in place. A
// template without a CCBackGround image simply keeps its own look.
void ManagementDialog::viewDidLoad() {
    screenKind = kind_;
    if (auto* background = dynamic_cast<zu::CZuUIImage*>(contentChild("CCBackGround")))
        background->SetTexture(loadTexture(backgroundPath(), false, false));
    ManagementController::viewDidLoad();
}

bool ManagementDialog::onBackPressed() {
    cancelDialog();
    return true;
}

void ManagementDialog::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
}

CCheckBox* ManagementDialog::box(const char* name) const { return dynamic_cast<CCheckBox*>(contentChild(name)); }

// The continue step is queued with no delay instead of being called here, so the handler that took
// the decision does not run it from inside itself.
void ManagementDialog::leave() {
    removeDelegates();
    CDeferredCalls::instance().add(new MethodPtrHolder<Game>(&Game::instance(), &Game::continueAfterDecision), 0);
}

// With boxes A, B and C where A was checked, a tap that checks B clears A and leaves C clear. Null
// entries in the group are skipped, so a box missing from a template needs no test by the caller.
void checkExclusively(zu::CZuUIElement* tapped, std::initializer_list<CCheckBox*> group) {
    auto* box = dynamic_cast<CCheckBox*>(tapped);
    if (!box || !box->GetChecked()) return;
    for (CCheckBox* other : group)
        if (other && other != box) other->SetChecked(false);
}

// Only the alpha of the two colours changes; red, green and blue are read back first and written
// again. Enabling always writes alpha 255, so a box that began with a lower alpha does not get it
// back.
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
    box->SetPropertyNotify("colour", colour);
}

bool isChecked(CCheckBox* box) { return box && box->GetChecked(); }

void setButtonEnabled(zu::CZuUIElement* e, bool on) {
    if (auto* button = dynamic_cast<zu::CZuUIButton*>(e)) button->SetEnabled(on);
}

}  // namespace wymr
