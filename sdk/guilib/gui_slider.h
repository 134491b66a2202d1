// GUISlider: a horizontal slider whose value lies between a minimum and a maximum and moves
// in steps, driven by the left and right keys and the pointer through built-in handlers.
// Every change of the value fires GUI_SPOT_SLIDER_VALUE_CHANGED with the new value.
#pragma once

#include <cstdint>

#include "sdk/guilib/gui_widget.h"

namespace qmt::guilib {

namespace GUISliderSkinPart {
inline constexpr int32_t GUI_ANIM_SLIDER_VALUE_BAR = 0x100;
inline constexpr int32_t GUI_ANIM_SLIDER_DRAGGER = 0x101;
inline constexpr int32_t GUI_ANIM_SLIDER_MARKER = 0x102;
}  // namespace GUISliderSkinPart

class GUISlider final : public GUIWidget {
public:
    class SActivationValueChanged final : public lang::DObject {
    public:
        explicit SActivationValueChanged(int32_t value) : value(value) {}
        QMT_CLASS_NAME(GUISlider::SActivationValueChanged)
        int32_t value;
    };

    // Answers to the widget's class name, as a panel does.
    explicit GUISlider(int32_t id);

    void drawBackground(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void drawFrame(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void drawLabel(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) override;

    // Ignored while disabled; rounded up to the step, then clamped.
    void setValue(int32_t v, bool notify);
    void increment() { setValue(value + step, true); }
    void setMinimum(int32_t m);
    void setMaximum(int32_t m);
    // The background's marker rectangle when it has one, else r.
    GUIRect getTrackRect(const GUIRect& r, bool toScreen);
    void onPointer(const GUIActionPtr& action);

    static bool onKeyLeft(const GUIActionPtr& action);
    static bool onKeyRight(const GUIActionPtr& action);
    static bool onPointerAction(const GUIActionPtr& action);

    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t value = 0;
    int32_t step = 1;

private:
    // The filled width of the track; 0 when the bounds are equal.
    int32_t filledWidth(const GUIRect& track) const;
    // The skin's picture centred on the value's place on the track.
    void drawAtValue(const DGraphicsPtr& g, int32_t part, bool frameSize, const GUIRect& screenArea);
};
using GUISliderPtr = lang::DPtr<GUISlider>;

}  // namespace qmt::guilib
