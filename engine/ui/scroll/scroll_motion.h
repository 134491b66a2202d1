// The motion under scrolling: the drag tracker keeps where a drag began and the pointer's
// movement over the last 200 ms; the animator coasts an offset with a velocity or homes it
// onto a target. Velocities are 12-bit fixed point, 4096 being one pixel per millisecond.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"

namespace zu {

// The approach rate of every homing motion of the library.
inline constexpr int32_t kZuUIHomingRate = 24;

struct ZuUIDragTracker {
    CZuVec2 startPoint{0, 0};
    CZuVec2 startOffset{0, 0};
    CZuVec2 lastPoint{0, 0};
    CZuVec2 motion{0, 0};
    int32_t motionTime = 0;

    void Begin(CZuVec2 point, CZuVec2 offset);
    void Clear() { *this = ZuUIDragTracker{}; }
    // A turn against the motion restarts it, so a flick back is not averaged away.
    void AddPoint(CZuVec2 p);
    void AddTime(int32_t deltaMs);
    CZuVec2 Velocity() const;
};

// (f * delta) >> 12 rounded toward zero, but at least one unit and never past delta.
int32_t ZuUIClampedStep(int32_t delta, int32_t f);
CZuVec2 ZuUIClampedStep(CZuVec2 delta, int32_t f);

struct ZuUIScrollAnimator {
    bool active = false;
    bool homing = false;
    CZuVec2 target{0, 0};
    CZuVec2 rate{0, 0};  // homing: the approach rate twice; coasting: the velocity

    void Stop() { *this = ZuUIScrollAnimator{}; }
    void Coast(CZuVec2 velocity);
    void Home(CZuVec2 to, int32_t r);
    bool IsCoasting() const { return active && !homing; }
    // Takes the clamped step of f off the rate on each axis.
    void Slow(int32_t f);
    // Moves *position by deltaMs of motion; stops once there is nothing left to move.
    void Advance(int32_t deltaMs, CZuVec2* position);
};

}  // namespace zu
