/*
 * Moves integer values linearly from a start to a target, with progress running from 0 to 1 and
 * the caller supplying the time steps. Both animators share stepTowards and hand each value to a
 * setter. Neither stops itself on arrival; the caller has to act on the true result.
 */
#include "game/shell/widgets/tweens.h"

#include "engine/ui/element/ui_element.h"

namespace wymr {

namespace {

// The value at the progress before the step, then the step; at the end the target itself.
int stepTowards(int from, int to, float& progress, float step) {
    // From 0 to 100 in steps of 0.25 the calls give 0, 25, 50 and then 100: the fourth would give
    // 75, but its progress reaches 1.
    int value = int(float(from) * (1 - progress) + float(to) * progress);
    progress += step;
    if (progress >= 1) {
        progress = 1;
        value = to;
    }
    return value;
}

}  // namespace

bool ValueTween::step(float dt) {
    if (!running) return false;
    if (delay > 0) {
        // The step that uses up the delay sets no value, and its surplus time is dropped, so
        // movement begins with the next step.
        delay -= dt;
        return false;
    }
    delay = 0;
    const int value = stepTowards(from, to, progress, dt / duration);
    if (setter) setter(value);
    return progress >= 1;
}

zu::CZuSVec2 PairAnimator::positionOf(zu::CZuUIElement* element) {
    const zu::CZuVec2 p = element->GetPos();
    return {int16_t(p.x), int16_t(p.y)};
}

void PairAnimator::placeAt(zu::CZuUIElement* element, zu::CZuSVec2 position) {
    element->SetPos({position.x, position.y}, true);
}

void PairAnimator::bind(zu::CZuUIElement* target, Getter get, Setter set) {
    element_ = target;
    get_ = get;
    set_ = set;
}

void PairAnimator::start(zu::CZuSVec2 target, float duration) {
    if (!element_) return;
    progressX_ = progressY_ = 0;
    // Starting again in mid-movement continues from where the element is now. Without a getter the
    // start is (0, 0).
    start_ = get_ ? get_(element_) : zu::CZuSVec2{0, 0};
    target_ = target;
    duration_ = duration;
    active_ = true;
}

bool PairAnimator::advance(float d) {
    if (!active_) return false;
    // A duration of 0 arrives at the first step.
    const float step = duration_ > 0 ? d / duration_ : 1;
    const zu::CZuSVec2 value{int16_t(stepTowards(start_.x, target_.x, progressX_, step)),
                             int16_t(stepTowards(start_.y, target_.y, progressY_, step))};
    if (set_ && element_) set_(element_, value);
    return progressX_ >= 1 && progressY_ >= 1;
}

}  // namespace wymr
