// The checkbox: a caption with a box at its right edge, inside "margin", that toggles
// "checked" on every pointer release and on the OK key's release; each change while active
// fires "OnCheckboxChecked", then a checkbox event.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;

class CZuUICheckbox : public CZuUIElement {
public:
    CZuUICheckbox() = default;
    ~CZuUICheckbox() override;
    const char* GetClassName() const override { return "CZuUICheckbox"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool IsFocusable() const override { return true; }
    void Activate(bool on) override;
    void AcceptContents(CZuUIElementVisitor* visitor) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnSizeChanged() override;

    bool GetChecked();
    void SetChecked(bool on);
    void ConnectOnCheckboxChecked(const char* handlerName, const char* ownerName, bool matchClass);

    IZuUIDrawable* box = nullptr;
    IZuUIDrawable* cross = nullptr;
    IZuUIDrawable* focus = nullptr;
    IZuUIDrawable* text = nullptr;
    IZuUIDrawable* background = nullptr;

private:
    struct Geometry {
        CZuVec2 boxPos, boxSize, textPos, textSize;
    };
    Geometry GetGeometry();
    CZuVec2 BoxSize();
    void CreateDrawables();
    void DeleteDrawables();
};

}  // namespace zu
