/*
 * Turns queued touches, clicks, wheel steps and the Up and Down keys into zoom and tap calls on a
 * delegate, on top of a scrollable view. Touch records wait in a queue until OnUpdate replays them
 * in arrival order into the touch slots, whose count decides whether a motion is a pinch. A click
 * starts a delay that OnUpdate counts down before reporting a tap, and motion cancels that tap
 * through the shared pinching_ flag. The same timer measures how quickly wheel clicks follow each
 * other.
 */
#include "game/screens/map/zooming_scroll.h"

#include <cmath>

#include "engine/core/api.h"
#include "engine/ui/event/ui_event.h"

namespace wymr {

namespace {
constexpr int32_t kKeyPressedThisFrame = 2;
// A key press of Up or Down changes the zoom by a tenth.
constexpr float kKeyZoom = 10.0f;
constexpr float kWheelStep = 0.02f;
constexpr int32_t kWheelFastWindow = 1000;
constexpr int32_t kButtonPrimary = 0, kButtonMiddle = 2, kButtonWheelUp = 3, kButtonWheelDown = 4;

bool validTouch(int32_t id) { return id >= 0 && id < ZoomingScroll::kTouchSlots; }
}  // namespace

ZoomingScroll::ZoomingScroll() {
    wheelReversed_ = zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID) == kOsIdReversedWheel;
}

ZoomingScroll::~ZoomingScroll() = default;

zu::CZuManaged* ZoomingScroll::Create() { return new ZoomingScroll(); }

void ZoomingScroll::queueTouch(int32_t touchId, bool pressed, int32_t x, int32_t y, bool isMotion) {
    queue_.push_back({touchId, pressed, x, y, isMotion});
}

void ZoomingScroll::recount() {
    touchCount_ = 0;
    for (const Touch& t : touches_) touchCount_ += t.down;
}

// Truncated to whole pixels: slots at (0, 0) and (30, 40) give 50.
int32_t ZoomingScroll::slotDistance() const {
    const double dx = touches_[0].x - touches_[1].x, dy = touches_[0].y - touches_[1].y;
    return int32_t(std::sqrt(dx * dx + dy * dy));
}

// Ids index the slots: one outside them (a platform with more fingers) is dropped.
void ZoomingScroll::touchChanged(int32_t id, bool pressed, int32_t x, int32_t y) {
    pinching_ = false;
    if (!validTouch(id)) return;
    Touch& t = touches_[id];
    // A release keeps the slot's position, because a delayed tap still reads slot 0 afterwards.
    if (pressed) t = {x, y, true};
    else t.down = false;
    recount();
    if (touchCount_ >= 2)
        pinchCentre_ = {(touches_[0].x + touches_[1].x) / 2, (touches_[0].y + touches_[1].y) / 2};
}

void ZoomingScroll::touchMoved(int32_t id, int32_t x, int32_t y) {
    pinching_ = true;
    recount();
    // With fewer than two touches down the motion is not stored, so slot 0 keeps its press point.
    if (touchCount_ < 2 || !validTouch(id)) return;
    const int32_t before = slotDistance();
    touches_[id].x = x;
    touches_[id].y = y;
    const int32_t after = slotDistance();
    // Only slots 0 and 1 are measured, so moving a third finger yields a zoom of 0. The centre
    // stays where the last press or release left it.
    if (delegate_) delegate_->zoomBy(float(after - before), pinchCentre_.x, pinchCentre_.y);
}

void ZoomingScroll::OnUpdate(int32_t delta) {
    // Handlers may queue more: the records of this update are taken first.
    std::vector<TouchRecord> records;
    records.swap(queue_);
    for (const TouchRecord& r : records) {
        if (r.motion) touchMoved(r.id, r.x, r.y);
        else touchChanged(r.id, r.pressed, r.x, r.y);
    }
    if (clickPending_) {
        wheelTime_ += delta;
        if (wheelTime_ >= kTapDelay) {
            // The timer stops here until the next click resets it.
            wheelTime_ = kTapDelay;
            clickPending_ = false;
            if (!pinching_ && delegate_) delegate_->mapTapped(touches_[0].x, touches_[0].y);
        }
    }
    CZuUIScrollableView::OnUpdate(delta);
    if (!delegate_) return;
    if (zu::api::k7qKeyboardGetState(kKeyUp) & kKeyPressedThisFrame) delegate_->zoomBy(kKeyZoom, 0, 0);
    if (zu::api::k7qKeyboardGetState(kKeyDown) & kKeyPressedThisFrame) delegate_->zoomBy(-kKeyZoom, 0, 0);
}

bool ZoomingScroll::HandleClick(zu::CZuUIEventClick* event) {
    if (!event) return false;
    clickPending_ = true;
    // Quicker clicks zoom further: a wheelTime_ of 100 gives factor 10 and a step of 0.2. The test
    // for zero guards the division when two clicks fall within one update.
    const int32_t factor = wheelTime_ > 0 && wheelTime_ < kWheelFastWindow ? kWheelFastWindow / wheelTime_ : 1;
    const float step = float(factor) * kWheelStep * (wheelReversed_ ? -1.0f : 1.0f);
    wheelTime_ = 0;
    const zu::CZuVec2 p = event->position;
    switch (event->button) {
        case kButtonPrimary:
            touches_[0].x = p.x;
            touches_[0].y = p.y;
            break;
        case kButtonMiddle:
            if (delegate_) delegate_->resetZoom(p.x, p.y);
            break;
        case kButtonWheelUp:
            if (delegate_) delegate_->zoomIn(step, p.x, p.y);
            break;
        case kButtonWheelDown:
            if (delegate_) delegate_->zoomOut(step, p.x, p.y);
            break;
        default: break;
    }
    return false;
}

bool ZoomingScroll::FilterEvent(zu::CZuEvent* event) {
    // During a pinch, moves are consumed here so the base view does not handle them too.
    if (event && touchCount_ >= 2 &&
        (event->GetId() == zu::kZuUIEventPointerMove || event->GetId() == zu::kZuUIEventTouchMove))
        return true;
    return CZuUIScrollableView::FilterEvent(event);
}

}  // namespace wymr
