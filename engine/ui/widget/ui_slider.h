// The slider: a marker dragged along a horizontal track over a bar that fills up to the
// value and a background; keys left and right step the value. Each change of "sliderValue"
// while active fires "OnSliderChanged", then a slider event. While a drag runs the slider
// is a global handler of the controller, so it follows the pointer off its own area.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;

class CZuUISlider : public CZuUIElement {
public:
    CZuUISlider() = default;
    ~CZuUISlider() override;
    const char* GetClassName() const override { return "CZuUISlider"; }

    bool FilterEvent(CZuEvent* event) override;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool IsFocusable() const override;
    void Activate(bool on) override;
    void AcceptContents(CZuUIElementVisitor* visitor) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick* event) override;
    bool HandlePointerMove(CZuUIEventPointerMove* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnSizeChanged() override;

    int16_t GetValue();
    void GetRange(int16_t* min, int16_t* max);
    // The value's place in the range, 4096ths.
    int16_t GetFraction();
    void SetValue(int16_t value);
    void SetFraction(int32_t fraction);
    void StepDown();
    void StepUp();
    // Moves the dragged marker to p plus the grab offset, kept on the track, and sets the
    // value from there; answers the marker's new position.
    CZuVec2 DragTo(CZuVec2 p);
    bool IsEnabled() const;

    IZuUIDrawable* bar = nullptr;
    IZuUIDrawable* marker = nullptr;
    IZuUIDrawable* background = nullptr;
    IZuUIDrawable* focus = nullptr;
    bool dragging = false;
    CZuVec2 grabOffset{0, 0};

private:
    struct Geometry {
        CZuVec2 markerPos, markerSize, barPos, barSize, backgroundPos, backgroundSize;
    };
    Geometry GetGeometry();
    CZuVec2 MarkerSize();
    void PlaceMarker(CZuVec2 pos);
    void CreateDrawables();
    void DeleteDrawables();
    void EndDrag();
};

}  // namespace zu
