// The amount chooser of the management dialogs: a slider over a copy of the "RingSlider"
// layout with a caption, a value and a limit readout and minus and plus buttons that step
// and repeat. Every change can go straight into a script variable and calls the owner back.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/element/ui_element.h"

namespace zu {
class CZuUISlider;
class CZuUILabel;
}  // namespace zu

namespace wymr {

class CButtonTap;
class PtrHolder;

// The one receiver of every ring slider's "SliderPosChanged", kept for the run.
class RingSliderReceiver : public zu::CZuUIElement {
public:
    RingSliderReceiver();
    ~RingSliderReceiver() override;
    const char* GetClassName() const override { return "RingSliderReceiver"; }
    void sliderPosChanged(zu::CZuUIElement* element, int16_t value);
};

class RingSliderController : public zu::CZuUIElement {
public:
    static constexpr int kDefaultVariable = 1365;
    static constexpr uint8_t kDisabledAlpha = 128;

    explicit RingSliderController(zu::CZuUIElement* holder);
    ~RingSliderController() override;
    const char* GetClassName() const override { return "RingSliderController"; }
    void Arrange(zu::CZuVec2 pos, zu::CZuVec2 size) override { zu::CZuUIElement::Arrange(pos, size); }
    void OnSizeChanged() override;

    void setCaption(const char* text);
    void setValue(int value);
    void setMinimum(int n);
    void setMaximum(int n);
    void bindVariable(int n);
    void increment();
    void decrement();
    void enable();
    void disable();
    // Takes the holder.
    void setChangeCallback(PtrHolder* holder);
    void onSliderPosChanged(zu::CZuUIElement* element, int16_t value);
    int16_t value() const;

    // The slider signal of every ring slider, to every live controller in order.
    static void sliderPosChanged(zu::CZuUIElement* element, int16_t value);
    // The layout the controllers copy; the "RingSlider" resource unless one is set.
    static void setPrototype(zu::CZuUIElement* prototype);
    static const std::vector<RingSliderController*>& live();

    zu::CZuUISlider* body = nullptr;
    zu::CZuUILabel* captionLabel = nullptr;
    zu::CZuUILabel* valueLabel = nullptr;
    zu::CZuUILabel* limitLabel = nullptr;
    zu::CZuUIElement* clone = nullptr;
    int16_t previousValue = 0;
    int boundVariable = kDefaultVariable;
    int16_t maximum = 0, minimum = 0;
    PtrHolder* changeCallback = nullptr;
    zu::CZuUIElement* holder = nullptr;
    CButtonTap* minusButton = nullptr;
    CButtonTap* plusButton = nullptr;

private:
    void showNumber(zu::CZuUILabel* label, int n);
    void setEnabled(bool on);
    void changed(int16_t value);
};

}  // namespace wymr
