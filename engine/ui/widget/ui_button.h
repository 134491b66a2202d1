// The button: one of three state visuals (up, down, disabled), a focus visual and a
// caption. A press of the primary pointer button or of the OK key that is released inside
// the button while it is enabled is a click: the signal "OnButtonClick", then a button event.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;

class CZuUIButton : public CZuUIElement {
public:
    CZuUIButton() = default;
    ~CZuUIButton() override;
    const char* GetClassName() const override { return "CZuUIButton"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool IsFocusable() const override;
    void Activate(bool on) override;
    void AcceptContents(CZuUIElementVisitor* visitor) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick* event) override;
    bool HandlePointerEnter(CZuUIEventPointerEnter* event) override;
    bool HandlePointerLeave(CZuUIEventPointerLeave* event) override;
    bool HandleFocus(CZuUIEventFocus* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnSizeChanged() override;

    bool IsEnabled() const;
    // Writes "enabled" without a rebuild; only the caption colour follows.
    void SetEnabled(bool on);
    bool IsPressed() const { return pressed; }
    void SetPressed(bool on);
    void SetPressedState(bool on);
    void ConnectOnButtonClick(const char* handlerName, const char* ownerName, bool matchClass);
    void DisconnectOnButtonClick(const char* handlerName, const char* ownerName, bool matchClass);
    // The visual shown now: disabled, down or up (which may be null).
    IZuUIDrawable* CurrentVisual() const;

    IZuUIDrawable* up = nullptr;
    IZuUIDrawable* down = nullptr;
    IZuUIDrawable* focus = nullptr;
    IZuUIDrawable* disabled = nullptr;
    IZuUIDrawable* caption = nullptr;
    CZuColour captionColour{255, 255, 255, 255};
    bool pressed = false;

private:
    void CreateDrawables();
    void DeleteDrawables();
    void UpdateCaptionColour();
};

}  // namespace zu
