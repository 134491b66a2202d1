// The radio button: a button with a selected state. Its own click selects it; it never
// deselects itself (its group does). Selected, it draws "buttonSelected" and its caption in
// "selectedCaptionColour"; each change while active fires "OnRadioButtonSelected", then a
// radio-button event that reaches its parents.
#pragma once

#include "engine/ui/widget/ui_button.h"

namespace zu {

class CZuUIRadioButton : public CZuUIButton {
public:
    CZuUIRadioButton() = default;
    ~CZuUIRadioButton() override;
    const char* GetClassName() const override { return "CZuUIRadioButton"; }

    bool HandleEvent(void* event) override;
    using CZuUIButton::HandleEvent;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    void Activate(bool on) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void OnSizeChanged() override;

    bool IsSelected() const { return selected; }
    void SetSelected(bool on);
    void Build();

    IZuUIDrawable* selectedDrawable = nullptr;
    bool selected = false;
    // The caption colour of the button as built (white without a caption), and when selected.
    CZuColour selectedCaptionColour{255, 255, 255, 255};

private:
    void ApplyCaptionColour();
};

}  // namespace zu
