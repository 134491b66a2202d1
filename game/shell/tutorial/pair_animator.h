// A pair of 16-bit values (a position or a size) moved from where it stands to a target over
// a duration, each axis on its own progress from 0 to 1. The value set is the one of the
// progress before the step, so the first step sets the start and the target comes when an
// axis arrives.
#pragma once

#include <functional>
#include <utility>

#include "engine/core/geom/geom.h"

namespace wymr {

class PairAnimator {
public:
    using Getter = std::function<zu::CZuVec2()>;
    using Setter = std::function<void(zu::CZuVec2)>;

    PairAnimator() = default;
    PairAnimator(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}

    void start(zu::CZuVec2 target, float duration) {
        if (!get_) return;
        progressX_ = progressY_ = 0.0f;
        start_ = get_();
        target_ = target;
        duration_ = duration;
        active_ = true;
    }
    // True once both axes have arrived.
    bool advance(float delta) {
        if (!active_) return false;
        zu::CZuVec2 value{lerp(start_.x, target_.x, progressX_), lerp(start_.y, target_.y, progressY_)};
        progressX_ = step(progressX_, delta);
        progressY_ = step(progressY_, delta);
        if (progressX_ >= 1.0f) value.x = target_.x;
        if (progressY_ >= 1.0f) value.y = target_.y;
        if (set_) set_(value);
        return progressX_ >= 1.0f && progressY_ >= 1.0f;
    }
    bool active() const { return active_; }
    zu::CZuVec2 target() const { return target_; }

private:
    static int32_t lerp(int32_t from, int32_t to, float p) {
        return static_cast<int16_t>(static_cast<float>(from) * (1.0f - p) + static_cast<float>(to) * p);
    }
    float step(float progress, float delta) const {
        const float next = duration_ > 0.0f ? progress + delta / duration_ : 1.0f;
        return next >= 1.0f ? 1.0f : next;
    }

    Getter get_;
    Setter set_;
    zu::CZuVec2 start_{0, 0}, target_{0, 0};
    float progressX_ = 0.0f, progressY_ = 0.0f;
    float duration_ = 0.0f;
    bool active_ = false;
};

}  // namespace wymr
