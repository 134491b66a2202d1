// Steps of animated values: a tween of one integer (a label's alpha, the menu's fades) and an
// animator of a pair of 16-bit values (a position), both moved by explicit time steps.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/geom/geom.h"

namespace zu {
class CZuUIElement;
}

namespace wymr {

class ValueTween {
public:
    // True once the target value was reached; the tween keeps running, so later steps keep
    // answering true with the target value. The value is the one of the progress before
    // the step.
    bool step(float dt);

    std::function<void(int)> setter;
    std::function<int()> getter;
    int from = 0, to = 0;
    bool running = false;
    float progress = 0;
    float duration = 0;  // seconds
    float delay = 0;
};

class PairAnimator {
public:
    using Getter = zu::CZuSVec2 (*)(zu::CZuUIElement*);
    using Setter = void (*)(zu::CZuUIElement*, zu::CZuSVec2);
    // The element's position (GetPos and SetPos).
    static zu::CZuSVec2 positionOf(zu::CZuUIElement* element);
    static void placeAt(zu::CZuUIElement* element, zu::CZuSVec2 position);

    void bind(zu::CZuUIElement* target, Getter get, Setter set);
    // From the current value; nothing without an element.
    void start(zu::CZuSVec2 target, float duration);
    // True only when both axes have arrived; the value is set on every advance.
    bool advance(float d);
    bool active() const { return active_; }
    zu::CZuSVec2 startValue() const { return start_; }
    zu::CZuSVec2 target() const { return target_; }

private:
    zu::CZuUIElement* element_ = nullptr;
    Getter get_ = nullptr;
    Setter set_ = nullptr;
    zu::CZuSVec2 start_{0, 0}, target_{0, 0};
    float progressX_ = 0, progressY_ = 0;
    float duration_ = 0;
    bool active_ = false;
};

}  // namespace wymr
