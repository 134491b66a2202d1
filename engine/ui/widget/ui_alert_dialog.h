// The alert dialog builds itself from its properties: a label of "labelStyle" and one
// button per entry of "buttonStyles", stacked in a vertical layout with "spacing" and the
// vertical part of "margin" above and below. A click on one of its buttons becomes the
// signal "OnAlertDialogButtonClick" (dialog, index), then an alert-dialog event. Any
// property change builds everything again; the focus stays on the button of that index.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;
class CZuUILabel;
class CZuUIButton;

class CZuUIAlertDialog : public CZuUIElement {
public:
    CZuUIAlertDialog();
    ~CZuUIAlertDialog() override;
    const char* GetClassName() const override { return "CZuUIAlertDialog"; }

    bool HandleEvent(void* event) override;
    using CZuUIElement::HandleEvent;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool CanTakeFocus() const override { return true; }
    CZuUIElement* GetFocusTarget() override;
    void Activate(bool on) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnChildRemoved(CZuUIElement* child) override;
    void OnSizeChanged() override;

    void BuildChildren();
    void BuildLayout();
    // Deletes what BuildChildren made (other children stay).
    void DestroyChildren();

    CZuUILabel* GetLabel() const { return label_; }
    uint32_t GetNumButtons() const { return buttons_.Size(); }
    CZuUIButton* GetButton(uint32_t i) const { return i < buttons_.Size() ? buttons_[i] : nullptr; }
    IZuUIDrawable* GetBackground() const { return background_; }

private:
    int32_t IndexOfButton(const CZuUIElement* element) const;

    IZuUIDrawable* background_ = nullptr;
    CZuUILabel* label_ = nullptr;
    CZuArray<CZuUIButton*> buttons_;
};

}  // namespace zu
