/*
 * Shows its children through a movable offset, and decides whether a press scrolls the view or
 * belongs to the children. FilterEvent holds a press back until movement, time or release settles
 * it: a drag moves the offset directly and ends in a coast, while other presses are sent on
 * through the controller. OnUpdate then runs what needs time: the press delay, the pull back into
 * range, the animator and the fading of the bars. These paths share scrollOffset and change it
 * through ApplyOffset.
 */
#include "engine/ui/scroll/ui_scrollable_view.h"

#include <algorithm>

#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {
constexpr int32_t kPressDelayMs = 100;
constexpr int32_t kBarFadeMs = 1000;
// Overshoot follows the finger at 2560/4096.
constexpr int32_t kOvershoot = 2560;

int32_t ClampAxis(int32_t v, int32_t lo, int32_t hi) { return std::max(std::min(v, hi), lo); }

// The offsets along one axis that show content (start c, length cw) in a view of length vw;
// narrower content is centred.
void AxisRange(int32_t c, int32_t cw, int32_t vw, int32_t* lo, int32_t* hi) {
    // Content 300 long at 0 in a view of 100 gives 0 to 200. Content 60 long gives -20 for both
    // ends, which leaves 20 free on either side.
    if (vw < cw) {
        *lo = c;
        *hi = c + (cw - vw);
    } else {
        *lo = *hi = c - (vw - cw) / 2;
    }
}

// The part of the move from a to b (one axis) inside [lo, hi] and the part beyond it.
void SplitAxis(int32_t a, int32_t b, int32_t lo, int32_t hi, int32_t* inside, int32_t* outside) {
    // With a range of 0 to 200, a move from 150 to 260 splits into 50 inside and 60 beyond. When
    // both ends lie outside, the whole move counts as beyond, even if it crosses the range.
    bool aIn = lo <= a && a <= hi, bIn = lo <= b && b <= hi;
    if (aIn && bIn) {
        *inside = b - a, *outside = 0;
    } else if (!aIn && !bIn) {
        *inside = 0, *outside = b - a;
    } else if (aIn) {
        int32_t edge = ClampAxis(b, lo, hi);
        *inside = edge - a, *outside = b - edge;
    } else {
        int32_t edge = ClampAxis(a, lo, hi);
        *outside = edge - a, *inside = b - edge;
    }
}

int32_t Resisted(int32_t v) { return int32_t((int64_t(v) * kOvershoot) >> 12); }
}  // namespace

CZuUIScrollableView::CZuUIScrollableView() {
    CZuUIElementBucketScope scope;
    tracker = new ZuUIDragTracker();
    animator = new ZuUIScrollAnimator();
    SetUpdatable(true);
    SetClipped(true);
}

CZuUIScrollableView::~CZuUIScrollableView() {
    // Must come before the deletes, since it clears the tracker; it also takes the view off the
    // controller's handlers if a press is still open.
    EndPress();
    delete tracker;
    delete animator;
    DeleteBars();
}

// --- geometry

CZuUIRect CZuUIScrollableView::GetContentBounds() const {
    CZuUIRect u(0, 0, 0, 0);
    for (CZuUIElement* c : Children()) {
        CZuUIRect f = c->GetFrame();
        if (!f.IsEmpty()) u.Union(f);
    }
    return u;
}

CZuVec2 CZuUIScrollableView::Range::Clamp(CZuVec2 p) const {
    return {ClampAxis(p.x, lo.x, hi.x), ClampAxis(p.y, lo.y, hi.y)};
}

// Takes the bounds as an argument so that a caller which already has them need not walk the
// children again. With no content the range is a single negative offset, half the view's size.
CZuUIScrollableView::Range CZuUIScrollableView::RangeFor(const CZuUIRect& c, CZuVec2 v) {
    Range r;
    AxisRange(c.x, c.w, v.x, &r.lo.x, &r.hi.x);
    AxisRange(c.y, c.h, v.y, &r.lo.y, &r.hi.y);
    return r;
}

CZuUIScrollableView::Range CZuUIScrollableView::GetScrollRange() const { return RangeFor(GetContentBounds(), GetSize()); }

CZuVec2 CZuUIScrollableView::ClampScrollPosition(CZuVec2 p) const { return GetScrollRange().Clamp(p); }

void CZuUIScrollableView::CanScroll(bool* x, bool* y) const {
    CZuUIRect c = GetContentBounds();
    *x = GetSize().x < c.w;
    *y = GetSize().y < c.h;
}

void CZuUIScrollableView::ApplyOffset(CZuVec2 p) {
    // An unchanged offset ends here, so OnScrollPositionChanged is called for real moves and not
    // on each frame of a resting view.
    if (p == scrollOffset) return;
    scrollOffset = p;
    if (IsActive()) OnScrollPositionChanged();
}

void CZuUIScrollableView::SetScrollPosition(CZuVec2 offset) {
    animator->Stop();
    ApplyOffset(ClampScrollPosition(offset));
}

void CZuUIScrollableView::ScrollTo(CZuVec2 offset) {
    // The finger has priority: a scroll asked for during a drag is dropped, not queued. Otherwise
    // any running motion is stopped even if the view is already at the requested offset.
    if (dragging) return;
    animator->Stop();
    CZuVec2 to = ClampScrollPosition(offset);
    if (to == scrollOffset) return;
    barFade = kBarFadeMs;
    animator->Home(to, kZuUIHomingRate);
}

void CZuUIScrollableView::GetWorldTransform(CZuMat2D* out) const {
    CZuMat2D m{4096, 0, 0, 4096, GetPos()};
    if (HasTransform()) m = ZuMat2DCombine(GetTransform(), m);
    // The offset goes in ahead of the view's own transform and position, so it is measured in
    // content units and is itself scaled or turned with the view.
    m = ZuMat2DCombine(CZuMat2D{4096, 0, 0, 4096, {-scrollOffset.x, -scrollOffset.y}}, m);
    if (CZuUIElement* p = GetParent()) {
        CZuMat2D up;
        p->GetWorldTransform(&up);
        m = ZuMat2DCombine(m, up);
    }
    *out = m;
}

void CZuUIScrollableView::Measure(CZuVec2* out, CZuVec2 available) {
    CZuUIElement::Measure(out, available);
    // Capped at the space offered, because a view that grew to the size of its content would have
    // nothing to scroll.
    out->x = std::min(out->x, available.x);
    out->y = std::min(out->y, available.y);
}

void CZuUIScrollableView::OnSizeChanged() { UpdateBars(0); }

// --- rendering and hit tests

void CZuUIScrollableView::ApplyRenderState(ZuUIRenderContext* context) {
    CZuUIElement::ApplyRenderState(context);
    context->Translate({-scrollOffset.x, -scrollOffset.y});
}

void CZuUIScrollableView::Render(ZuUIRenderContext* parent) {
    ZuUIRenderContext scrolled;
    if (!DeriveRenderState(&scrolled, *parent)) return;
    RenderChildren(&scrolled);
    // The bars stay put above the moving children.
    ZuUIRenderContext fixed;
    fixed.Derive(*parent);
    // Calls the base version by name: this class's own override would add the scroll translation
    // and carry the bars along with the content.
    CZuUIElement::ApplyRenderState(&fixed);
    RenderContents(&fixed);
}

void CZuUIScrollableView::RenderContents(ZuUIRenderContext* context) {
    if (barFade < 1 || (!horizontalBar && !verticalBar)) return;
    // The bars' own fade is the modulation: a tint of the view or its parents does not reach them.
    context->modulation = CZuColour{255, 255, 255, uint8_t(std::min(255, barFade * 255 / kBarFadeMs))};
    bool x, y;
    CanScroll(&x, &y);
    if (x) ZuUIRenderDrawable(horizontalBar, context);
    if (y) ZuUIRenderDrawable(verticalBar, context);
}

void CZuUIScrollableView::DebugRender(ZuUIDebugRect* renderer) {
    if (renderer) renderer->Draw(CZuUIRect(scrollOffset, GetSize()), false, 0);
}

CZuUIElement* CZuUIScrollableView::GetElementAt(CZuVec2 point) {
    if (!IsVisible() || !GetFrame().ContainsPoint(point)) return nullptr;
    if (ContainsPoint(point)) return this;
    // From the parent's space to the content's: with the view at 50 and an offset of 30, a point
    // at 60 falls on content position 40.
    CZuVec2 content{point.x - GetPos().x + scrollOffset.x, point.y - GetPos().y + scrollOffset.y};
    CZuUIElement* hit = GetChildAt(content);
    return hit ? hit : this;
}

// --- scroll bars

void CZuUIScrollableView::BarRects(CZuUIRect* h, CZuUIRect* v) const {
    *h = *v = {};
    CZuVec2 size = GetSize();
    // The lengths below are divided by the view's size, so a view without extent has to leave here
    // with both rectangles empty.
    if (size.x == 0 || size.y == 0) return;
    // Read once for both bars: this runs every frame while they show.
    CZuUIRect c = GetContentBounds();
    Range r = RangeFor(c, size);
    CZuVec2 b = ZuUIReadOwn(const_cast<CZuUIScrollableView*>(this), "scrollBarSize", CZuVec2{8, 8});
    // Worked along the bar's own axis: a (view length), cw (content), s (range), t (thickness).
    auto bar = [&](bool vertical) -> CZuUIRect {
        int64_t a = vertical ? size.y : size.x, cw = vertical ? c.h : c.w;
        int64_t s = vertical ? r.hi.y - r.lo.y : r.hi.x - r.lo.x;
        int64_t off = vertical ? scrollOffset.y - r.lo.y : scrollOffset.x - r.lo.x;
        // The meaning of the size pair swaps with the axis: for the vertical bar x is the
        // thickness and y the least length, for the horizontal one the reverse.
        int32_t t = vertical ? b.x : b.y;
        // No range means that the content fits; it would also be a division by zero below.
        if (s <= 0) return {};
        int64_t len = std::max<int64_t>(vertical ? b.y : b.x, a * a / std::max(cw, a));
        // A view of 100 over content of 400 has a range of 300 and a bar 25 long; at offset 150
        // the bar starts at 150 * 75 / 300 = 37.
        int64_t p = off * (a - len) / s;
        // Past either end the bar shrinks against the edge instead of leaving the view. In the
        // same example an offset of -30 gives p = -7, so the length drops from 25 to 23 and the
        // bar starts at 0.
        if (p < 0) {
            len = len * std::max<int64_t>(0, a + p) / a;
            p = 0;
        } else if (p + len > a) {
            len = len * std::max<int64_t>(0, 2 * a - p - len) / a;
            p = a - len;
        }
        if (vertical) return CZuUIRect(size.x - t, int32_t(p), t, int32_t(len));
        return CZuUIRect(int32_t(p), size.y - t, int32_t(len), t);
    };
    *h = bar(false);
    *v = bar(true);
}

void CZuUIScrollableView::UpdateBars(int32_t deltaMs) {
    if (barFade <= 0) return;
    // A press holds the fade where it is. Calls with a time of 0 just place the bars anew, as
    // after a change of size or a drag step.
    if (!pressed) barFade = std::max(0, barFade - deltaMs);
    CZuUIRect h, v;
    BarRects(&h, &v);
    ZuUIPlaceDrawable(horizontalBar, {h.x, h.y}, {h.w, h.h});
    ZuUIPlaceDrawable(verticalBar, {v.x, v.y}, {v.w, v.h});
}

void CZuUIScrollableView::BuildBars() {
    CZuUIRect h, v;
    BarRects(&h, &v);
    ZuUIReplaceStyleDrawable(&horizontalBar, this, "horizontalScrollBar", {h.w, h.h});
    ZuUIReplaceStyleDrawable(&verticalBar, this, "verticalScrollBar", {v.w, v.h});
    ZuUIPlaceDrawable(horizontalBar, {h.x, h.y}, {h.w, h.h});
    ZuUIPlaceDrawable(verticalBar, {v.x, v.y}, {v.w, v.h});
}

void CZuUIScrollableView::DeleteBars() {
    ZuUIDeleteDrawable(&horizontalBar);
    ZuUIDeleteDrawable(&verticalBar);
}

void CZuUIScrollableView::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    ZuUIAnimateAsStyle(horizontalBar, context, "horizontalScrollBar");
    ZuUIAnimateAsStyle(verticalBar, context, "verticalScrollBar");
}

// --- lifecycle

void CZuUIScrollableView::RegisterActions() {
    using Slot = CZuUISlotN<CZuUIScrollableView, CZuUIElement*>;
    // The four slots are added together, so finding the first one shows that an earlier activation
    // has already registered them.
    if (FindSignalConnection(ZuStringHash("ScrollUp"))) return;
    AddNamedSlot(new Slot(this, &CZuUIScrollableView::ScrollUp, "ScrollUp"));
    AddNamedSlot(new Slot(this, &CZuUIScrollableView::ScrollDown, "ScrollDown"));
    AddNamedSlot(new Slot(this, &CZuUIScrollableView::ScrollLeft, "ScrollLeft"));
    AddNamedSlot(new Slot(this, &CZuUIScrollableView::ScrollRight, "ScrollRight"));
}

// One view height per call, counted from the present offset and not from the target of a running
// scroll, so two quick calls move less than two pages. ScrollTo clamps at the ends.
void CZuUIScrollableView::ScrollUp(CZuUIElement*) { ScrollTo({scrollOffset.x, scrollOffset.y - GetSize().y}); }
void CZuUIScrollableView::ScrollDown(CZuUIElement*) { ScrollTo({scrollOffset.x, scrollOffset.y + GetSize().y}); }
void CZuUIScrollableView::ScrollLeft(CZuUIElement*) { ScrollTo({scrollOffset.x - GetSize().x, scrollOffset.y}); }
void CZuUIScrollableView::ScrollRight(CZuUIElement*) { ScrollTo({scrollOffset.x + GetSize().x, scrollOffset.y}); }

void CZuUIScrollableView::Activate(bool on) {
    if (on) RegisterActions();
    CZuUIElement::Activate(on);
    if (on) {
        scrollToFocus = true;
        GetPropertyBool("scrollToFocus", &scrollToFocus, true);
        BuildBars();
    } else {
        DeleteBars();
    }
    // Runs in both directions, so that a press begun before the change cannot carry on after it.
    EndPress();
}

void CZuUIScrollableView::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    scrollToFocus = true;
    GetPropertyBool("scrollToFocus", &scrollToFocus, true);
    BuildBars();
}

// --- pointer input

void CZuUIScrollableView::Forward(CZuEvent* event) {
    CZuUIController* c = CZuUIController::Get();
    if (!c) return;
    // This view is itself a handler during a press, so the event it sends comes back to
    // FilterEvent, which knows it by this pointer. The previous value is put back afterwards so
    // that nested sends work.
    CZuEvent* outer = forwardedEvent;
    forwardedEvent = event;
    c->SendEvent(nullptr, event);
    forwardedEvent = outer;
}

// Gives the children the press late, at the point where the finger first came down and not where
// it is now. pressWithheld is cleared before sending, so code run by the delivery already sees the
// press as handed over.
void CZuUIScrollableView::ForwardPress() {
    lastForwardedPoint = tracker->startPoint;
    pressWithheld = false;
    CZuUIEventClick press(0, true, tracker->startPoint);
    Forward(&press);
}

void CZuUIScrollableView::ForwardMove(CZuVec2 at) {
    lastForwardedPoint = at;
    CZuUIEventPointerMove move(at);
    Forward(&move);
}

void CZuUIScrollableView::ForwardRelease(CZuVec2 at) {
    CZuUIEventClick release(0, false, at);
    Forward(&release);
    pressWithheld = true;
}

// Can be called with no press open: the handler is removed only when one is. The animator is left
// alone, which lets the coast started by OnRelease survive this call.
void CZuUIScrollableView::EndPress() {
    if (pressed)
        if (CZuUIController* c = CZuUIController::Get()) c->RemoveEventHandler(this);
    pressTime = 0;
    pressed = dragging = false;
    pressWithheld = true;
    lastForwardedPoint = {0, 0};
    if (tracker) tracker->Clear();
}

bool CZuUIScrollableView::OnPress(CZuUIEventClick* click) {
    pressed = true;
    pressTime = 0;
    dragging = false;
    pressWithheld = true;
    lastForwardedPoint = {0, 0};
    // Every later event passes here first, also once the pointer leaves the view.
    if (CZuUIController* c = CZuUIController::Get()) c->AddEventHandler(this);
    tracker->Begin(click->position, scrollOffset);
    // Touching moving content catches it where it is.
    animator->Stop();
    return true;
}

bool CZuUIScrollableView::OnMove(CZuUIEventPointerMove* move) {
    CZuVec2 at = move->position;
    tracker->AddPoint(at);
    bool canX, canY;
    CanScroll(&canX, &canY);
    int32_t dx = std::abs(at.x - tracker->startPoint.x), dy = std::abs(at.y - tracker->startPoint.y);
    int32_t t = ZuUIGetDragThreshold();
    if (!dragging) {
        // Only movement along an axis that can scroll starts a drag. This test comes first, so a
        // press already given to the children can still turn into one.
        if ((canX && dx > t) || (canY && dy > t)) {
            dragging = true;
            barFade = kBarFadeMs;
            // From here on, so that the content does not jump by the threshold.
            tracker->Begin(at, scrollOffset);
            animator->Stop();
            if (!pressWithheld) {
                pressWithheld = true;
                ForwardMove(at);
            }
        } else if ((dx > t || dy > t) && pressWithheld) {
            // Movement across the scrolling direction belongs to the children, such as a sideways
            // pull in a view that scrolls up and down. They get the press before the move so that
            // the order is right.
            ForwardPress();
            ForwardMove(at);
            return true;
        } else {
            // Either still within the threshold and undecided, or the children already have the
            // press and the move goes on to them the normal way.
            return false;
        }
    }
    CZuVec2 start = tracker->startOffset;
    // Worked from the start of the drag and not from the last offset; otherwise the resistance
    // would be applied again to overshoot already reduced. The offset runs against the finger,
    // hence start minus current point.
    CZuVec2 want{canX ? start.x + tracker->startPoint.x - at.x : start.x,
                 canY ? start.y + tracker->startPoint.y - at.y : start.y};
    Range r = GetScrollRange();
    int32_t inX, outX, inY, outY;
    SplitAxis(start.x, want.x, r.lo.x, r.hi.x, &inX, &outX);
    SplitAxis(start.y, want.y, r.lo.y, r.hi.y, &inY, &outY);
    // With a range of 0 to 200, a drag from 150 towards 260 lands on 150 + 50 + 37 = 237.
    ApplyOffset({start.x + inX + Resisted(outX), start.y + inY + Resisted(outY)});
    UpdateBars(0);
    return true;
}

bool CZuUIScrollableView::OnRelease(CZuUIEventClick* click) {
    bool consumed = true;
    if (dragging) {
        tracker->AddPoint(click->position);
        // Has to be read before EndPress below, which clears the tracker.
        CZuVec2 v = tracker->Velocity();
        bool canX, canY;
        CanScroll(&canX, &canY);
        dragging = false;
        barFade = kBarFadeMs;
        animator->Coast({canX ? -v.x : 0, canY ? -v.y : 0});
    } else if (pressWithheld) {
        // A tap that ended before the delay ran out: the children now get the whole sequence at
        // once, with a move between press and release if the finger shifted.
        ForwardPress();
        if (!(click->position == lastForwardedPoint)) ForwardMove(click->position);
        ForwardRelease(click->position);
    } else {
        consumed = false;
    }
    EndPress();
    return consumed;
}

bool CZuUIScrollableView::FilterEvent(CZuEvent* event) {
    // An event sent by Forward has come back; handling it as input again would hold back the very
    // press being delivered.
    if (event == forwardedEvent) return CZuUIElement::FilterEvent(event);
    switch (event->GetId()) {
        case kZuUIEventClick: {
            auto* click = static_cast<CZuUIEventClick*>(event);
            // Passes by other buttons, a second press during a press and a release without one, so
            // OnPress and OnRelease run in turn.
            if (click->button != 0 || click->pressed == pressed) return false;
            return click->pressed ? OnPress(click) : OnRelease(click);
        }
        case kZuUIEventPointerMove:
            return pressed && OnMove(static_cast<CZuUIEventPointerMove*>(event));
        default:
            return CZuUIElement::FilterEvent(event);
    }
}

// --- time

void CZuUIScrollableView::OnUpdate(int32_t deltaMs) {
    if (pressed) {
        tracker->AddTime(deltaMs);
        pressTime += deltaMs;
        // A finger that rests past the delay means the children, so they get the press while it is
        // still down.
        if (!dragging && pressWithheld && pressTime > kPressDelayMs) ForwardPress();
    } else if (Range r = GetScrollRange(); !r.Contains(scrollOffset)) {
        bool canX, canY;
        CanScroll(&canX, &canY);
        CZuVec2 home = r.Clamp(scrollOffset);
        CZuVec2 d{home.x - scrollOffset.x, home.y - scrollOffset.y};
        // At 16 ms this is 512 / 4096, an eighth of the way: 80 pixels out moves back by 10. An
        // axis that cannot scroll goes home in one step instead.
        CZuVec2 s = ZuUIClampedStep(d, deltaMs * 32);
        if (!canX) s.x = d.x;
        if (!canY) s.y = d.y;
        ApplyOffset({scrollOffset.x + s.x, scrollOffset.y + s.y});
        // Outside the range the velocity is braked here as well as by the normal coasting loss
        // below, or it would keep pushing against the pull back.
        animator->Slow(deltaMs * 32);
    }
    if (animator->active) {
        if (animator->IsCoasting()) animator->Slow(deltaMs * 16);
        CZuVec2 p = scrollOffset;
        animator->Advance(deltaMs, &p);
        ApplyOffset(p);
        // The content can shrink during a homing scroll and leave the target out of range. It is
        // then moved to the nearest valid offset, since the pull back above would otherwise work
        // against the animator.
        if (animator->homing && !GetScrollRange().Contains(scrollOffset)) {
            CZuVec2 to = ClampScrollPosition(animator->target);
            if (!(to == animator->target)) animator->Home(to, kZuUIHomingRate);
        }
    }
    UpdateBars(deltaMs);
}

// --- keys and focus

bool CZuUIScrollableView::HandleKey(CZuUIEventKey* event) {
    int32_t k = event->key;
    // Arrow keys scroll when following the focus is turned off, and on key release. The range test
    // relies on the four arrow codes lying together, with up the lowest and right the highest.
    if (scrollToFocus || event->pressed || k < kZuUIKeyUp || k > kZuUIKeyRight) return CZuUIElement::HandleKey(event);
    bool canX, canY;
    CanScroll(&canX, &canY);
    if (k == kZuUIKeyUp && canY) ScrollUp(this);
    if (k == kZuUIKeyDown && canY) ScrollDown(this);
    if (k == kZuUIKeyLeft && canX) ScrollLeft(this);
    if (k == kZuUIKeyRight && canX) ScrollRight(this);
    return true;
}

bool CZuUIScrollableView::HandleFocus(CZuUIEventFocus* event) {
    CZuUIElement* e = event->GetElement();
    if (!scrollToFocus || dragging || !event->gained || !e || !e->IsDescendantOf(this)) return false;
    CZuVec2 at{0, 0};
    // Carries the element's origin up through its parents and stops short of this view, which
    // leaves it in content coordinates, the same space as scrollOffset.
    for (CZuUIElement* p = e; p && p != this; p = p->GetParent()) {
        if (p->HasTransform()) at = p->GetTransform().TransformPoint(at);
        at = {at.x + p->GetPos().x, at.y + p->GetPos().y};
    }
    CZuVec2 v = GetSize(), size = e->GetSize();
    // The offsets that show the element whole; margins keep it off the edges.
    auto axis = [](int32_t ex, int32_t ew, int32_t vw, int32_t current) {
        int32_t lo, hi;
        if (ew < vw) {
            lo = ex + ew - vw;
            hi = ex;
        } else {
            lo = hi = ex - (vw - ew) / 2;
        }
        // An element 40 long at 250 in a view of 100 is whole from 190 to 250; the margin of 25
        // narrows that to 215 to 225, so a view at 0 scrolls to 215. A larger element is centred
        // and gets no margin.
        int32_t m = std::min((hi - lo) / 2, vw / 4);
        return ClampAxis(current, lo + m, hi - m);
    };
    ScrollTo({axis(at.x, size.x, v.x, scrollOffset.x), axis(at.y, size.y, v.y, scrollOffset.y)});
    // Not consumed, so the focus event goes on whether or not the view scrolls.
    return false;
}

}  // namespace zu
