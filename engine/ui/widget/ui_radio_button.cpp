/*
 * Turns button events of its own into a selected state and swaps the look of the base button to
 * match. HandleEvent leads to SetSelected, which stores the state, reports it while active and
 * recolours the caption. Build, run on activation and after property changes, makes the selected
 * drawable and reads the selected colour, which rendering, hit testing and bounds then draw on
 * while the button is selected.
 */
#include "engine/ui/widget/ui_radio_button.h"

#include "engine/ui/render/ui_render.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

CZuUIRadioButton::~CZuUIRadioButton() { ZuUIDeleteDrawable(&selectedDrawable); }

bool CZuUIRadioButton::HandleEvent(void* event) {
    auto* e = static_cast<CZuEvent*>(event);
    if (e && e->GetId() == kZuUIEventButton && e->GetElement() == this) {
        // A click on a button that is already selected is consumed too, though SetSelected then
        // changes and reports nothing.
        SetSelected(true);
        return true;
    }
    return CZuUIButton::HandleEvent(event);
}

void CZuUIRadioButton::SetSelected(bool on) {
    if (selected == on) return;
    // Stored before the signal and the event, so that a listener asking IsSelected gets the new
    // state.
    selected = on;
    if (IsActive()) {
        EmitSignal("OnRadioButtonSelected", static_cast<CZuUIElement*>(this), on);
        CZuUIEventRadioButton event(this, on);
        if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
    }
    ApplyCaptionColour();
}

void CZuUIRadioButton::ApplyCaptionColour() {
    if (caption) caption->SetColour(selected ? selectedCaptionColour : captionColour);
}

void CZuUIRadioButton::Build() {
    ZuUIReplaceStyleDrawable(&selectedDrawable, this, "buttonSelected", GetSize());
    // The button keeps the colour its caption was built with.
    if (!caption) captionColour = {255, 255, 255, 255};
    // Without the property, the selected caption keeps the normal colour.
    selectedCaptionColour = ZuUIReadOwn(this, "selectedCaptionColour", captionColour);
    if (selected) ApplyCaptionColour();
}

void CZuUIRadioButton::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIButton::ApplyPropertySet(context);
    ZuUIAnimateAsStyle(selectedDrawable, context, "buttonSelected");
}

void CZuUIRadioButton::Activate(bool on) {
    CZuUIButton::Activate(on);
    if (on)
        Build();
    else
        ZuUIDeleteDrawable(&selectedDrawable);
}

void CZuUIRadioButton::OnPropertyChanged(uint32_t nameHash) {
    CZuUIButton::OnPropertyChanged(nameHash);
    Build();
}

void CZuUIRadioButton::RenderContents(ZuUIRenderContext* context) {
    if (!selected) {
        CZuUIButton::RenderContents(context);
        return;
    }
    // This path does not go through the base's rendering, so the disabled look, the caption and
    // the focus are handled here.
    if (!IsEnabled()) ZuUIModulateDisabled(this, context);
    // Without a selected drawable the down one stands in, and failing that the up one.
    ZuUIRenderDrawable(selectedDrawable ? selectedDrawable : down ? down : up, context);
    if (caption) {
        caption->SetColour(selectedCaptionColour);
        caption->Render(context);
    }
    ZuUIRenderFocus(focus, this, context);
}

bool CZuUIRadioButton::ContainsPoint(CZuVec2 point) const {
    // The selected drawable can only widen the area: a miss still asks the button.
    if (selected && selectedDrawable && selectedDrawable->ContainsPoint(point)) return true;
    return CZuUIButton::ContainsPoint(point);
}

void CZuUIRadioButton::GetDrawBounds(CZuUIRect* out) const {
    if (!selected || !selectedDrawable) {
        CZuUIButton::GetDrawBounds(out);
        return;
    }
    IZuUIDrawable* parts[] = {selectedDrawable, caption};
    *out = ZuUIJoinDrawableRects(parts, 2);
}

void CZuUIRadioButton::OnSizeChanged() {
    CZuUIButton::OnSizeChanged();
    if (selectedDrawable) selectedDrawable->SetSize(GetSize());
}

}  // namespace zu
