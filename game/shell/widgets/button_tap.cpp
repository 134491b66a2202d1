/*
 * Turns presses on a button into single taps or a run of repeats. HandleClick starts and ends the
 * hold, OnUpdate counts its time and ContainsPoint breaks it off when the pointer leaves. The
 * callbacks belong to the button, which deletes them.
 */
#include "game/shell/widgets/button_tap.h"

#include <cstdio>

#include "engine/ui/event/ui_event.h"
#include "game/shell/frame/deferred_calls.h"
#include "engine/core/util/trace.h"

namespace wymr {

CButtonTap::CButtonTap() { SetUpdatable(true); }

CButtonTap::~CButtonTap() {
    delete tapCallback;
    delete repeatCallback;
}

void CButtonTap::setTapCallback(PtrHolder* holder) {
    delete tapCallback;
    tapCallback = holder;
}

void CButtonTap::setRepeatCallback(PtrHolder* holder) {
    delete repeatCallback;
    repeatCallback = holder;
}

bool CButtonTap::HandleClick(zu::CZuUIEventClick* event) {
    if (!tapEnabled) return true;
    const bool handled = zu::CZuUIButton::HandleClick(event);
    if (!event) return handled;
    heldTime = 0;
    if (event->pressed) {
        held = true;
    } else {
        held = false;
        // A hold that has already repeated ends without a further tap, so the release does not add
        // one step too many.
        if (!repeated && tapCallback) tapCallback->call();
    }
    repeated = false;
    return handled;
}

void CButtonTap::OnUpdate(int32_t delta) {
    if (!held) return;
    heldTime += delta;
    if (heldTime < kFirstRepeat) return;
    // Time beyond the limit is dropped: with updates of 320 the first repeat comes at 5120, the
    // next eight updates later at 2500 + 2560 = 5060.
    heldTime = kRepeatRestart;
    repeated = true;
    if (repeatCallback) repeatCallback->call();
}

bool CButtonTap::ContainsPoint(zu::CZuVec2 point) const {
    const zu::CZuVec2 size = GetSize();
    if (point.x < 0 || point.y < 0 || point.x > size.x || point.y > size.y) {
        heldTime = 0;
        held = false;
    }
    return zu::CZuUIButton::ContainsPoint(point);
}

zu::CZuManaged* CButtonTap::Create() { return new CButtonTap(); }

RingSlider::RingSlider() { zu::trace("Rign Slider \n"); }

zu::CZuManaged* RingSlider::Create() { return new RingSlider(); }

}  // namespace wymr
