/*
 * Builds a message box out of child widgets and turns a click on one of its buttons into an answer
 * that carries the button's index. BuildChildren has to run before BuildLayout, because the layout
 * is filled from label_ and buttons_. Those two are this class's own pointers to elements that
 * also sit in the tree, so OnChildRemoved must drop a pointer when its child leaves. The
 * background is a drawable and not a child, so it is rendered, measured, resized and deleted here.
 */
#include "engine/ui/widget/ui_alert_dialog.h"

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

CZuUIAlertDialog::CZuUIAlertDialog() { SetSizeToContent(true); }

CZuUIAlertDialog::~CZuUIAlertDialog() {
    buttons_.Clear();
    ZuUIDeleteDrawable(&background_);
}

int32_t CZuUIAlertDialog::IndexOfButton(const CZuUIElement* element) const { return ZuUIIndexOfPart(buttons_, element); }

void CZuUIAlertDialog::BuildChildren() {
    CZuUIStyle labelStyle;
    // The result is not checked: without a "labelStyle" the label is still made, with a
    // default-constructed style.
    GetProperty("labelStyle", &labelStyle, false);
    {
        CZuUIElementBucketScope scope;
        label_ = new CZuUILabel();
    }
    label_->SetName("^labelStyle");
    label_->SetStyle(labelStyle);
    AddChild(label_);

    ZuUIBuildStyledParts(this, "buttonStyles", false, &buttons_, [](CZuUIButton*, uint32_t) {});
    ZuUIReplaceStyleDrawable(&background_, this, "background", GetSize());
}

void CZuUIAlertDialog::BuildLayout() {
    CZuUILayoutVertical* layout;
    {
        CZuUIElementBucketScope scope;
        layout = new CZuUILayoutVertical();
    }
    layout->SetSizeToSpace(true);
    SetLayout(layout);
    int16_t spacing = 0;
    if (GetProperty("spacing", &spacing, true)) layout->SetSpacing(spacing);
    // With margin.y 10 and spacing 4 the pad is 6, and 6 plus the spacing of 4 gives the full 10.
    // With margin.y 3 the pad is 0 and no spacer is added.
    CZuSVec2 margin = ZuUIGetMargin(this);
    // The layout's spacing already stands between the spacers and their neighbours.
    int32_t pad = margin.y >= spacing ? margin.y - spacing : 0;
    auto addSpacer = [layout, pad] { layout->AddLayoutItem(ZuUINewSpacer({0, pad}), 0, 1, 1, {0, 0}); };
    if (pad > 0) addSpacer();
    layout->AddElement(label_, 0, 1, 1, {0, 0});
    for (CZuUIButton* b : buttons_) layout->AddElement(b, 0, 1, 1, {0, 0});
    if (pad > 0) addSpacer();
}

void CZuUIAlertDialog::DestroyChildren() {
    ZuUIDeleteDrawable(&background_);
    // OnChildRemoved clears label_ when it is told of the label, so the pointer is held in a local
    // for the delete.
    if (CZuUILabel* label = label_) {
        RemoveChild(label);
        delete label;
    }
    label_ = nullptr;
    ZuUIDestroyParts(this, &buttons_);
}

void CZuUIAlertDialog::Activate(bool on) {
    CZuUIElement::Activate(on);
    ZuUIActivateParts(
        this, on,
        [this] {
            BuildChildren();
            BuildLayout();
        },
        [this] { DestroyChildren(); });
}

void CZuUIAlertDialog::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    ZuUIRebuildPartsKeepingFocus(
        this, buttons_,
        [this] {
            BuildChildren();
            BuildLayout();
        },
        [this] { DestroyChildren(); });
}

CZuUIElement* CZuUIAlertDialog::GetFocusTarget() {
    // Focus that is already inside the dialog stays where it is; otherwise the first button gets
    // it, or null is returned when there are no buttons.
    if (CZuUIElement* focused = ZuUIFocusInside(this)) return focused;
    return buttons_.Size() > 0 ? buttons_[0] : nullptr;
}

bool CZuUIAlertDialog::HandleEvent(void* event) {
    auto* e = static_cast<CZuEvent*>(event);
    // A null event, another event id and a button that is not in buttons_ all give -1 and go to
    // the base class.
    int32_t index = e && e->GetId() == kZuUIEventButton ? IndexOfButton(e->GetElement()) : -1;
    if (index < 0) return CZuUIElement::HandleEvent(event);
    EmitSignal("OnAlertDialogButtonClick", static_cast<CZuUIElement*>(this), int16_t(index));
    CZuUIEventAlertDialogButton reply(this, index);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &reply);
    return true;
}

void CZuUIAlertDialog::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    ZuUIAnimateAsStyle(background_, context, "background");
    ForwardToStyleList(&Properties(), buttons_.Data(), buttons_.Size(), context, "buttonStyles");
}

void CZuUIAlertDialog::RenderContents(ZuUIRenderContext* context) { ZuUIRenderDrawable(background_, context); }

void CZuUIAlertDialog::GetDrawBounds(CZuUIRect* out) const {
    if (background_)
        background_->GetRect(out);
    else
        *out = CZuUIRect(0, 0, 0, 0);
}

void CZuUIAlertDialog::MeasureContent(CZuVec2* out, CZuVec2 available) {
    *out = {0, 0};
    // The background is measured without bounds, so the space on offer does not limit the result.
    if (background_) background_->Measure(out, {kZuUIUnbounded, kZuUIUnbounded});
}

void CZuUIAlertDialog::OnChildRemoved(CZuUIElement* child) {
    if (child && child == label_) {
        label_ = nullptr;
        return;
    }
    int32_t i = IndexOfButton(child);
    // Later buttons move down by one, so the index reported for them changes too.
    if (i >= 0) buttons_.Erase(uint32_t(i), uint32_t(i) + 1);
}

void CZuUIAlertDialog::OnSizeChanged() {
    if (background_) background_->SetSize(GetSize());
}

}  // namespace zu
