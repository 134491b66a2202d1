// The tab bar: one radio button per entry of "radioButtonStyles" in a horizontal layout
// that shares out the bar's width, exactly one of them selected ("selection"). A click on
// a button selects its index; each change made that way fires "OnTabBarSelected" (bar,
// index), then a tab-bar event. Any property change builds the buttons again.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class CZuUIRadioButton;

class CZuUITabBar : public CZuUIElement {
public:
    CZuUITabBar() = default;
    ~CZuUITabBar() override;
    const char* GetClassName() const override { return "CZuUITabBar"; }

    bool HandleEvent(void* event) override;
    using CZuUIElement::HandleEvent;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool CanTakeFocus() const override { return true; }
    CZuUIElement* GetFocusTarget() override;
    void Activate(bool on) override;
    bool HandleKey(CZuUIEventKey* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void OnChildRemoved(CZuUIElement* child) override;

    // "selection" as the bar uses it (16 bits), -1 for none.
    int32_t GetSelection();
    // Stores index in "selection" and, while active, selects only that button; notify
    // fires the signal and the event. Nothing happens when "selection" already holds index.
    void Select(int32_t index, bool notify);

    void BuildButtons();
    void BuildLayout();
    void DestroyButtons();

    uint32_t GetNumButtons() const { return buttons_.Size(); }
    CZuUIRadioButton* GetButton(uint32_t i) const { return i < buttons_.Size() ? buttons_[i] : nullptr; }

private:
    CZuArray<CZuUIRadioButton*> buttons_;
};

}  // namespace zu
