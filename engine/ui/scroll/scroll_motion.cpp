/*
 * Turns pointer movement into a release velocity, and a velocity or a target into steps of a
 * scroll offset. A drag runs through Begin, then AddPoint and AddTime as samples and time come in,
 * and ends with Velocity. Coast or Home then sets up the animator, and repeated Advance calls move
 * the caller's offset until the motion stops itself.
 */
#include "engine/ui/scroll/scroll_motion.h"

#include <cmath>

namespace zu {

namespace {
// v * f in 12-bit fixed point, rounded toward zero.
int32_t MulFixed(int32_t v, int32_t f) { return int32_t(int64_t(v) * f / 4096); }
}  // namespace

void ZuUIDragTracker::Begin(CZuVec2 point, CZuVec2 offset) {
    startPoint = lastPoint = point;
    startOffset = offset;
    motion = {0, 0};
    motionTime = 0;
}

void ZuUIDragTracker::AddPoint(CZuVec2 p) {
    CZuVec2 d{p.x - lastPoint.x, p.y - lastPoint.y};
    lastPoint = p;
    if (int64_t(d.x) * motion.x + int64_t(d.y) * motion.y < 0) {
        motion = d;
    } else {
        motion = {motion.x + d.x, motion.y + d.y};
    }
}

void ZuUIDragTracker::AddTime(int32_t deltaMs) {
    motionTime += deltaMs;
    if (motionTime <= 200) return;
    // 819200 is 200 * 4096, so r is 200 / motionTime in 12-bit. At 250 ms r is 3276 and a motion
    // of 100 shrinks to 79, which keeps the speed while older movement fades.
    int32_t r = 819200 / motionTime;
    motion = {int32_t(int64_t(r) * motion.x >> 12), int32_t(int64_t(r) * motion.y >> 12)};
    motionTime = 200;
}

CZuVec2 ZuUIDragTracker::Velocity() const {
    if (motionTime > 0)
        return {int32_t(int64_t(motion.x) * 4096 / motionTime), int32_t(int64_t(motion.y) * 4096 / motionTime)};
    // With no time counted there is nothing to divide by, so the direction alone is kept at a
    // fixed speed of 5000: (3, 4) gives (2999, 3999).
    if (motion.x == 0 && motion.y == 0) return {0, 0};
    // Worked out here rather than through the geometry tables, which need not be built.
    int64_t len = int64_t(std::llround(std::sqrt(double(motion.x) * motion.x + double(motion.y) * motion.y)));
    int64_t ux = int64_t(motion.x) * 4096 / len, uy = int64_t(motion.y) * 4096 / len;
    return {int32_t(ux * 5000 >> 12), int32_t(uy * 5000 >> 12)};
}

int32_t ZuUIClampedStep(int32_t delta, int32_t f) {
    if (delta == 0) return 0;
    int32_t s = MulFixed(delta, f);
    if (delta > 0) return s < 1 ? 1 : (s > delta ? delta : s);
    return s > -1 ? -1 : (s < delta ? delta : s);
}

CZuVec2 ZuUIClampedStep(CZuVec2 delta, int32_t f) { return {ZuUIClampedStep(delta.x, f), ZuUIClampedStep(delta.y, f)}; }

void ZuUIScrollAnimator::Coast(CZuVec2 velocity) {
    active = true;
    homing = false;
    rate = velocity;
}

void ZuUIScrollAnimator::Home(CZuVec2 to, int32_t r) {
    active = true;
    homing = true;
    target = to;
    rate = {r, r};
}

void ZuUIScrollAnimator::Slow(int32_t f) {
    CZuVec2 step = ZuUIClampedStep(rate, f);
    rate = {rate.x - step.x, rate.y - step.y};
}

void ZuUIScrollAnimator::Advance(int32_t deltaMs, CZuVec2* position) {
    if (!active) return;
    CZuVec2 step;
    if (homing) {
        step = ZuUIClampedStep(CZuVec2{target.x - position->x, target.y - position->y}, deltaMs * rate.x);
    } else {
        // A slow coast can round to no step, as 200 * 16 / 4096 does; it stays active until Slow
        // has used up the rate.
        step = {MulFixed(rate.x, deltaMs), MulFixed(rate.y, deltaMs)};
        if (rate.x == 0 && rate.y == 0) step = {0, 0};
    }
    // Arrived, or no velocity left: the motion ends here.
    if (step.x == 0 && step.y == 0 && (homing || (rate.x == 0 && rate.y == 0))) {
        Stop();
        return;
    }
    *position = {position->x + step.x, position->y + step.y};
}

}  // namespace zu
