/*
 * Moves a strip of pictures in, under the finger and out again, working on a private copy of its
 * rectangle and publishing the result through ctx.rectRef. init must come first: it copies the
 * context and calls start, which sets up the state that ticks and pointer events rely on. The
 * timed animations interpolate between two points, then finish hands ctx.nextState to the
 * listener. Touch is split in three: pointer records events, step turns them into movement or a
 * tap, and tick clamps the position and writes it out.
 */
#include "sdk/screens/image_sequence_animation.h"

#include <algorithm>
#include <cstdlib>

#include "framework/ostrel/src/common/lang/system.h"

namespace com::brightkeel::sdk::gui {

namespace {
constexpr float kSlopFactor = 0.05f;
constexpr float kRubberBand = -0.85f;
constexpr int64_t kMinStepMs = 1, kMaxStepMs = 100;

// Widened to 64 bits so that an edge beyond the int32 range does not wrap round in the
// comparisons.
int64_t stripRight(const GUIRect& r) { return int64_t{r.x} + r.width; }
int64_t stripBottom(const GUIRect& r) { return int64_t{r.y} + r.height; }
}  // namespace

bool containsRect(const GUIRect& outer, const GUIRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && stripRight(inner) <= stripRight(outer) &&
           stripBottom(inner) <= stripBottom(outer);
}

bool containsPoint(const GUIRect& r, int32_t x, int32_t y) {
    return r.x <= x && x <= stripRight(r) && r.y <= y && y <= stripBottom(r);
}

bool intersects(const GUIRect& a, const GUIRect& b) { return qmt::guilib::rectsTouch(a, b); }

Point overshoot(const GUIRect& r, const GUIRect& bounds) {
    if (containsRect(bounds, r)) return {};
    const auto along = [](int32_t start, int64_t end, int32_t boundsStart, int64_t boundsEnd) {
        // The start edge is tested first, so a span sticking out at both ends reports only its
        // start, as a negative number: 0..100 against 20..80 gives -20.
        if (start < boundsStart) return start - boundsStart;
        return end - boundsEnd > 0 ? static_cast<int32_t>(end - boundsEnd) : 0;
    };
    return {along(r.x, stripRight(r), bounds.x, stripRight(bounds)),
            along(r.y, stripBottom(r), bounds.y, stripBottom(bounds))};
}

// ---- the base ----

void ImageSequenceWidgetControllerAnimation::init(const ImageSequenceAnimationContext& context) {
    ctx = context;
    current = *ctx.rectRef;
    finished = false;
    start();
}

void ImageSequenceWidgetControllerAnimation::finish() {
    // The listener may replace this animation in its controller.
    const lang::DObjectPtr self(this);
    finished = true;
    if (ctx.onFinished.isSet()) ctx.onFinished.invoke(ctx.nextState);
}

GUIRect ImageSequenceWidgetControllerAnimation::moveBounds() {
    const int32_t w = current.width, h = current.height;
    // The cache is keyed by size alone, so area, anchor and settings are taken as fixed while the
    // size stays the same.
    if (w == boundsWidth_ && h == boundsHeight_) return bounds_;
    const int32_t a = ctx.anchor;
    // These bounds are exactly as large as the strip, which leaves it a single position, set by
    // the anchor.
    GUIRect b{a & 1   ? ctx.anchorX - w / 2
              : a & 8 ? ctx.anchorX - w
                      : ctx.anchorX,
              a & (2 | 64) ? ctx.anchorY - h / 2
              : a & 32     ? ctx.anchorY - h
                           : ctx.anchorY,
              w, h};
    if (ctx.settings.centred) {
        const bool row = mainIsX();
        const int32_t areaSize = row ? ctx.area.width : ctx.area.height;
        const int32_t t = areaSize - (row ? w : h);
        int32_t& position = row ? b.x : b.y;
        int32_t& extent = row ? b.width : b.height;
        if (t >= 0) {
            position = t / 2;
        } else {
            // A strip longer than the area gets room to scroll. With area 300 and strip 500, t is
            // -200 and the bounds run from -200 to 500, so the strip's start may lie between -200
            // and 0.
            position = t;
            extent = areaSize + 2 * -t;
        }
    }
    bounds_ = b;
    boundsWidth_ = w;
    boundsHeight_ = h;
    return b;
}

// ---- appear and disappear ----

Point AppearAnimation::target() {
    Point p{current.x, current.y};
    // Starting from 0 shows a long strip from its beginning; a short one is then pulled to the
    // middle by the overshoot below.
    if (ctx.settings.centred) (mainIsX() ? p.x : p.y) = 0;
    const GUIRect placed{p.x, p.y, current.width, current.height};
    const GUIRect bounds = moveBounds();
    if (!containsRect(bounds, placed)) {
        const Point o = overshoot(placed, bounds);
        p.x -= o.x;
        p.y -= o.y;
    }
    return p;
}

void AppearAnimation::start() {
    duration = ctx.settings.appearDuration;
    elapsed = 0;
    alphaFrom = 0;
    alphaTo = 255;
    to = target();
    from = mainIsX() ? Point{ctx.area.width, to.y} : Point{to.x, ctx.area.height};
}

void DisappearAnimation::start() {
    AppearAnimation::start();
    if (finished) return;
    duration = ctx.settings.disappearDuration;
    alphaFrom = 255;
    alphaTo = 0;
    // The base start has just computed the off-screen entry point in from; it becomes the
    // destination before from is overwritten with the strip's present position.
    to = from;
    from = Point{ctx.rectRef->x, ctx.rectRef->y};
}

void AppearAnimation::tick(int64_t elapsedMs) {
    if (finished) return;
    // Tested before elapsed grows, so the last tick lands exactly on the target, and a zero
    // duration never reaches the division.
    const bool done = elapsed >= duration;
    int32_t alpha = alphaTo;
    Point at = to;
    if (!done) {
        const float t = static_cast<float>(elapsed) / static_cast<float>(duration);
        elapsed += elapsedMs;
        // Eases in and out: a quarter of the way through, s is about 0.156, so a fade from 0 to
        // 255 stands at 39.
        const float s = (3.0f - 2.0f * t) * t * t;
        alpha = alphaFrom + static_cast<int32_t>(s * static_cast<float>(alphaTo - alphaFrom));
        at.x = from.x + static_cast<int32_t>(static_cast<float>(to.x - from.x) * s);
        at.y = from.y + static_cast<int32_t>(s * static_cast<float>(to.y - from.y));
    }
    *ctx.alphaRef = alpha;
    current.x = ctx.rectRef->x = at.x;
    current.y = ctx.rectRef->y = at.y;
    if (done) finish();
}

// ---- touch ----

void TouchController::resetTouch() {
    press = pointerAt = dragOffset = Point{};
    slop = GUIRect{};
    justPressed = tracking = releasePending = dragging = false;
}

void TouchController::start() {
    resetTouch();
    speedometer = new TouchSpeedometr();
    lastUpdate = 0;
}

bool TouchController::pointer(int32_t kind, int32_t x, int32_t y) {
    speedometer->onPointer(kind, x, y);
    const bool result = containsPoint(current, x, y);
    switch (kind) {
        case 0:
            if (tracking) {
                // A second press cancels the first: no tap, no drag.
                resetTouch();
                break;
            }
            {
                const int32_t side =
                    static_cast<int32_t>(kSlopFactor * static_cast<float>(std::min(ctx.area.width, ctx.area.height)));
                press = pointerAt = Point{x, y};
                // With an area of 800 by 480 the side is 24, so the finger may stray 12 pixels
                // each way before a drag begins.
                slop = GUIRect{x - side / 2, y - side / 2, side, side};
                justPressed = tracking = true;
            }
            break;
        case 1:
            if (!tracking) {
                resetTouch();
                break;
            }
            pointerAt = Point{x, y};
            tracking = false;
            // The release is acted on in the next step, which still needs dragging and dragOffset;
            // resetting here would lose them.
            releasePending = true;
            break;
        case 2:
            if (tracking) pointerAt = Point{x, y};
            break;
        default:
            resetTouch();
            break;
    }
    return result;
}

void TouchController::update() {
    const int64_t now = qmt::lang::DSystem::currentTimeMillis(false);
    // lastUpdate starts at 0, so the first difference is huge and step cuts it to 100 ms; abs
    // copes with a clock set back.
    const int64_t dt = std::abs(now - lastUpdate);
    lastUpdate = now;
    step(dt);
}

void TouchController::step(int64_t dt) {
    // A tap may close the sequence, which replaces this controller by the disappear animation.
    const lang::DObjectPtr self(this);
    dt = std::clamp(dt, kMinStepMs, kMaxStepMs);
    justPressed = false;
    if (tracking) {
        if (dragging && !containsRect(ctx.area, current)) {
            speedometer->update(dt);
            // Measured from the press each time, while current stays put, so the offset does not
            // accumulate between steps.
            dragOffset = Point{pointerAt.x - press.x, pointerAt.y - press.y};
            GUIRect probe = current;
            mainOf(probe) += mainOf(dragOffset);
            Point o = overshoot(probe, moveBounds());
            // Leaves 15 % of the excess visible: 100 pixels past the bounds become 15.
            if (const int32_t excess = mainOf(o); excess != 0)
                mainOf(dragOffset) += static_cast<int32_t>(kRubberBand * static_cast<float>(excess));
        } else if (!dragging) {
            dragging = containsPoint(current, press.x, press.y) && !containsPoint(slop, pointerAt.x, pointerAt.y);
        }
    } else {
        speedometer->update(dt);
        Point speed = speedometer->getSpeed();
        // The speed counts per second: 600 over 20 ms moves the strip 12 pixels.
        if (const int32_t v = mainOf(speed); v != 0) mainOf(current) += static_cast<int32_t>(dt * v / 1000);
    }
    if (releasePending) {
        releasePending = false;
        // A drag is committed to current even when it ends out of bounds; the next tick clamps it
        // back.
        if (dragging)
            mainOf(current) += mainOf(dragOffset);
        else if (ctx.onTap.isSet())
            ctx.onTap.invoke(pointerAt.x, pointerAt.y);
        resetTouch();
    }
}

void TouchController::tick(int64_t) {
    if (finished) return;
    current.width = ctx.rectRef->width;
    current.height = ctx.rectRef->height;
    const GUIRect bounds = moveBounds();
    if (!containsRect(bounds, current)) {
        const Point o = overshoot(current, bounds);
        current.x -= o.x;
        current.y -= o.y;
    }
    GUIRect& rect = *ctx.rectRef;
    rect.x = current.x;
    rect.y = current.y;
    // Added after the clamp, so the strip can be shown past its bounds during a drag while current
    // stays within them.
    mainOf(rect) += mainOf(dragOffset);
}

}  // namespace com::brightkeel::sdk::gui
