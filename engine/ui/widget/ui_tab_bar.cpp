/*
 * Keeps a list of radio buttons and the "selection" property in agreement. Activation builds the
 * buttons and then the layout that holds them, and a property change does so again with the focus
 * kept. A button that becomes selected sends an event up to HandleEvent, which finds its index and
 * calls Select; Select stores the index, sets the state of the buttons and reports.
 */
#include "engine/ui/widget/ui_tab_bar.h"

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/ui_radio_button.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

CZuUITabBar::~CZuUITabBar() { buttons_.Clear(); }

int32_t CZuUITabBar::GetSelection() {
    int32_t selection = -1;
    GetProperty("selection", &selection, false);
    return int16_t(selection);
}

void CZuUITabBar::Select(int32_t index, bool notify) {
    // Written without a property notification: that would build the buttons again.
    if (!Properties().SetProperty("selection", index)) return;
    // The index is stored before the buttons change because a button that gets selected sends its
    // own event, which can come back through HandleEvent to Select; that second call finds the
    // index already held and stops.
    if (IsActive())
        for (uint32_t i = 0; i < buttons_.Size(); ++i) buttons_[i]->SetSelected(int32_t(i) == index);
    if (!notify) return;
    // The signal's define carries the index in 16 bits.
    EmitSignal("OnTabBarSelected", static_cast<CZuUIElement*>(this), int16_t(index));
    CZuUIEventTabBarButton event(this, index);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUITabBar::BuildButtons() {
    int32_t selection = GetSelection();
    bool enabled = true;
    bool setsEnabled = GetPropertyBool("enabled", &enabled, false);
    ZuUIBuildStyledParts(this, "radioButtonStyles", true, &buttons_, [&](CZuUIRadioButton* b, uint32_t i) {
        b->SetSelected(int32_t(i) == selection);
        // Passed on just when the bar itself has the property, so that otherwise the buttons keep
        // what their styles say.
        if (setsEnabled) b->Properties().SetPropertyBool("enabled", enabled);
    });
}

void CZuUITabBar::BuildLayout() {
    CZuUILayoutHorizontal* layout;
    {
        CZuUIElementBucketScope scope;
        layout = new CZuUILayoutHorizontal();
    }
    layout->SetSizeToSpace(true);
    SetLayout(layout);
    int16_t spacing = 0;
    if (GetProperty("spacing", &spacing, false)) layout->SetSpacing(spacing);
    // The layout's spacing already stands between a spacer and its button.
    int32_t pad = ZuUIGetMargin(this).x - spacing;
    auto addSpacer = [layout, pad] { layout->AddLayoutItem(ZuUINewSpacer({pad, 0}), 0, 1, 1, {0, 0}); };
    // With margin 20 and spacing 8 the spacer is 12 wide and the spacing supplies the other 8. A
    // spacing as large as the margin leaves nothing to pad.
    if (pad > 0) addSpacer();
    for (CZuUIRadioButton* b : buttons_) layout->AddElement(b, 0, 1, 1, {0, 0});
    if (pad > 0) addSpacer();
}

void CZuUITabBar::DestroyButtons() { ZuUIDestroyParts(this, &buttons_); }

void CZuUITabBar::Activate(bool on) {
    CZuUIElement::Activate(on);
    ZuUIActivateParts(
        this, on,
        [this] {
            // The buttons come first: BuildLayout puts the contents of buttons_ into the new
            // layout.
            BuildButtons();
            BuildLayout();
        },
        [this] { DestroyButtons(); });
}

void CZuUITabBar::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    ZuUIRebuildPartsKeepingFocus(
        this, buttons_,
        [this] {
            BuildButtons();
            BuildLayout();
        },
        [this] { DestroyButtons(); });
}

void CZuUITabBar::OnChildRemoved(CZuUIElement* child) {
    int32_t i = ZuUIIndexOfPart(buttons_, child);
    // A button removed by other means must leave the list too, or later loops would reach an
    // element that is no longer the bar's.
    if (i >= 0) buttons_.Erase(uint32_t(i), uint32_t(i) + 1);
}

CZuUIElement* CZuUITabBar::GetFocusTarget() {
    if (CZuUIElement* focused = ZuUIFocusInside(this)) return focused;
    int32_t selection = GetSelection();
    // Without a selection the first button is the target; an index outside the list gives null.
    return GetButton(uint32_t(selection > 0 ? selection : 0));
}

bool CZuUITabBar::HandleEvent(void* event) {
    auto* e = static_cast<CZuEvent*>(event);
    // Events of buttons losing their selection carry a false value and pass on to the base, so
    // that one change does not lead to several selections.
    if (e && e->GetId() == kZuUIEventRadioButton && static_cast<CZuUIEventRadioButton*>(e)->value) {
        int32_t index = ZuUIIndexOfPart(buttons_, e->GetElement());
        // A radio button that is not a part of this bar gives -1, and its event is left to the
        // base.
        if (index >= 0) {
            Select(index, true);
            return true;
        }
    }
    return CZuUIElement::HandleEvent(event);
}

bool CZuUITabBar::HandleKey(CZuUIEventKey* event) {
    // Up and down leave the bar to its parents.
    if (event->key == kZuUIKeyUp || event->key == kZuUIKeyDown) return false;
    return CZuUIElement::HandleKey(event);
}

void CZuUITabBar::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    ForwardToStyleList(&Properties(), buttons_.Data(), buttons_.Size(), context, "radioButtonStyles");
}

}  // namespace zu
