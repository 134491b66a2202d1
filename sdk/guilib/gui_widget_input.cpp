// A widget's part in input: the per-frame update pass, pointer tracking and the drag hit
// test, event dispatch, key repeat, the scroll position and focus navigation.
#include <cstdlib>

#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_widget.h"

namespace qmt::guilib {

using namespace GUIStateFlags;
using namespace GUISpotEvent;

namespace {
GUIWidget* childAt(const util::DVector& list, int32_t i) { return static_cast<GUIWidget*>(list.elementAt(i)); }
}  // namespace

// ---- the update pass and hit tests ----

void GUIWidget::update(const GUIRect& clip, const GUIRect& origin) {
    // Runs one pass for this widget and its subtree. Pointer hits are tested on the geometry as it
    // stood before the pass, then size, scroll bounds and scroll offset are brought up to date,
    // and the children follow because their positions depend on this widget's scrollPos.
    const GUIWidgetPtr self(this);
    const GUIPoint p = positionInParent({0, 0}, true);
    const GUIRect r{p.x + origin.x, p.y + origin.y, rect.width, rect.height};
    const GUIRect content{r.x + contentRect.x, r.y + contentRect.y, contentRect.width, contentRect.height};
    const GUIRect inner = clip.intersection(content);
    // A normal-layer widget can be hit only in the visible part of its content, a widget of
    // another layer over its whole rectangle whatever the clip.
    if (layer == GUILayer::GUI_LAYER_NORMAL) trackPointer(inner.x, inner.y, inner.width, inner.height);
    else trackPointer(r.x, r.y, r.width, r.height);
    updateLayout(false);
    layout();
    scrollStep();
    // Normal children are cut to this widget's content; the other two layers keep the clip that
    // came from above and may reach past its edges.
    updateLayer(GUILayer::GUI_LAYER_NORMAL, inner, r);
    updateLayer(GUILayer::GUI_LAYER_OVER_BORDER, clip, r);
    updateLayer(GUILayer::GUI_LAYER_SCREEN_TOP, clip, r);
    if (pendingState & GUI_STATE_MOVING) {
        // The moving mark that setBounds raises ends with this pass. The new state is committed
        // here only when selectSkins answers 0 for the transition skins.
        pendingState &= ~GUI_STATE_MOVING;
        if (selectSkins(true) == 0) commitState();
    }
}

void GUIWidget::updateLayer(int32_t layerIndex, const GUIRect& clip, const GUIRect& origin) {
    if (!visibleAnyState()) return;
    util::DVector& list = children(layerIndex);
    for (int32_t i = 0; i < list.size(); ++i) GUIWidgetPtr(childAt(list, i))->update(clip, origin);
}

void GUIWidget::trackPointer(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!visibleAnyState()) return;
    GUIEngine& engine = *GUIEngine::getInstance();
    const bool qualifies = (!transpForClicks && engine.pressStarted) || (!transpForDrag && engine.dragState == 2);
    if (!qualifies) return;
    const GUIPoint& pos = GUIEngine::pointerPos;
    // Both edges count, so x 5 with width 10 covers 5 to 15, and adjoining widgets share a border
    // position. A parent makes this call before its children do.
    if (x <= pos.x && pos.x <= x + width && y <= pos.y && pos.y <= y + height)
        engine.setPressedWidget(GUIWidgetPtr(this));
}

GUIWidgetPtr GUIWidget::findWidgetAt(const GUIRect& clip, const GUIRect& origin, int32_t px, int32_t py) {
    if (!visibleAnyState()) return nullptr;
    const GUIPoint p = positionInParent({0, 0}, true);
    const GUIRect r{p.x + origin.x, p.y + origin.y, rect.width, rect.height};
    GUIWidgetPtr found;
    // This widget is only the fallback, as a hit among the children replaces it. transpForDrag
    // rules out the widget itself, not its children, and they are searched even when the point
    // lies outside this rectangle.
    if (!transpForDrag && r.x <= px && px <= r.x + r.width && r.y <= py && py <= r.y + r.height) found = this;
    for (int32_t l = 0; l < GUILayer::kCount; ++l) {
        util::DVector& list = children(l);
        // The search doesn't stop at a hit, so among overlapping siblings the one earliest in the
        // list wins, and a later layer beats an earlier one.
        for (int32_t i = list.size() - 1; i >= 0; --i)
            if (GUIWidgetPtr hit = GUIWidgetPtr(childAt(list, i))->findWidgetAt(clip, r, px, py)) found = hit;
    }
    return found;
}

// ---- events and key repeat ----

bool GUIWidget::fireEvent(int32_t eventId, bool broadcast, const lang::DObjectPtr& activation) {
    const GUIWidgetPtr self(this);
    if (eventId == GUI_SPOT_OPEN) {
        GUIActionPtr restore(new GUIAction(GUIActionType::GUI_ACTION_RESTORE, 0, lang::DObjectPtr(this), nullptr));
        restore->post(self, eventId, activation, actionCallback);
    } else if (eventId == GUI_SPOT_RESIZE) {
        computeScrollBounds();
    }
    // Soft keys and direction keys stop at an unfocused widget, before the broadcast, so its
    // descendants don't get them through it either. The range tests rely on the event ids between
    // the named ends staying together.
    const bool focusOnly = (eventId >= GUI_SPOT_SOFTLEFT && eventId <= GUI_SPOT_SOFTRIGHT) ||
                           (eventId >= GUI_SPOT_KEY_UP && eventId <= GUI_SPOT_KEY_RIGHT);
    if (focusOnly && !(state & GUI_STATE_FOCUSED)) return false;
    bool posted = false;
    if (const GUIActionPtr action = getAction(eventId)) {
        action->post(self, eventId, activation, actionCallback);
        posted = true;
    }
    if (broadcast)
        visitChildren([&](GUIWidget& c) { return posted |= c.fireEvent(eventId, true, activation), false; });
    return posted;
}

bool GUIWidget::tick() {
    // Only focused widgets go on, and the walk ends at the first one that answers true, so one
    // pass serves at most one widget's repeat. Children come first unless tickSelfFirst turns that
    // round.
    if (!(state & GUI_STATE_FOCUSED)) return false;
    const GUIWidgetPtr self(this);
    if (!tickSelfFirst && tickChildren()) return true;
    if (lang::DSystem::currentTimeMillis(false) - lastRepeatTime > repeatInterval && fireRepeat()) return true;
    return tickSelfFirst && tickChildren();
}

bool GUIWidget::tickChildren() {
    return visitChildren([](GUIWidget& c) { return c.tick(); });
}

bool GUIWidget::fireRepeat() {
    struct HeldKey {
        // A reference, so each flag is read when its turn comes and a change made while an earlier
        // event is handled is seen.
        const bool& held;
        int32_t event;
    };
    const HeldKey keys[] = {
        {GUIEngine::keyUpHeld, GUI_SPOT_KEY_UP},       {GUIEngine::keyDownHeld, GUI_SPOT_KEY_DOWN},
        {GUIEngine::keyLeftHeld, GUI_SPOT_KEY_LEFT},   {GUIEngine::keyRightHeld, GUI_SPOT_KEY_RIGHT},
        {GUIEngine::softLeftHeld, GUI_SPOT_SOFTLEFT},  {GUIEngine::softRightHeld, GUI_SPOT_SOFTRIGHT},
        {GUIEngine::keySelectHeld, GUI_SPOT_SOFTMIDDLE},
    };
    bool posted = false;
    for (const HeldKey& k : keys) {
        if (!k.held) continue;
        if (fireEvent(k.event, false, nullptr)) posted = true;
        // Stamped even when nothing was posted, so an unanswered key also waits a full interval
        // before the next try.
        lastRepeatTime = lang::DSystem::currentTimeMillis(false);
    }
    if (GUIEngine::keyPressSeen) {
        if (fireEvent(GUI_SPOT_KEY_PRESS, false, lang::DObjectPtr(new SActivationKeyPress(GUIEngine::lastKeyCode))))
            posted = true;
        lastRepeatTime = lang::DSystem::currentTimeMillis(false);
    }
    return posted;
}

// ---- scrolling ----

void GUIWidget::computeScrollBounds() {
    GUIRect b{0, 0, 0, 0};
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    for (int32_t i = list.size() - 1; i >= 0; --i) {
        GUIWidgetPtr child(childAt(list, i));
        if (!(child->state & GUI_STATE_VISIBLE)) continue;
        child->updateLayout(false);
        // Unscrolled positions are needed, otherwise the bounds would shift with the very offset
        // they limit.
        const GUIPoint p = child->positionInParent({0, 0}, false);
        b = GUIEngine::unionRect(b, {p.x, p.y, child->rect.width, child->rect.height});
    }
    if (label) {
        const GUIPoint text = label->measure(contentRect.width);
        if (b.height < text.y) b.height = text.y;
        if (b.width < text.x) b.width = text.x;
    }
    const int32_t left = scrollPadding[0], top = scrollPadding[1], right = scrollPadding[2], bottom = scrollPadding[3];
    // Padding widens the range on both sides: x 0 and width 100 with 4 left and 6 right become x
    // -4 and width 110.
    b.x -= left;
    b.y -= top;
    b.width += left + right;
    b.height += top + bottom;
    scrollBounds = b;
}

GUIRect GUIWidget::getScrollBounds() {
    // A size below 1 is taken as not computed yet, so a widget whose bounds stay empty works them
    // out again on each call.
    if (scrollBounds.width < 1 || scrollBounds.height < 1) computeScrollBounds();
    return scrollBounds;
}

int32_t GUIWidget::clampScrollX(int32_t x) {
    const GUIRect b = getScrollBounds();
    // The upper limit comes first so that the lower one wins when the content is smaller than the
    // view. With bounds from 0 to 80 and a view 100 wide the upper limit is -20; x 5 drops to -20
    // and is then raised to 0.
    if (x > b.x + b.width - contentRect.width) x = b.x + b.width - contentRect.width;
    return x < b.x ? b.x : x;
}

int32_t GUIWidget::clampScrollY(int32_t y) {
    const GUIRect b = getScrollBounds();
    if (y > b.y + b.height - contentRect.height) y = b.y + b.height - contentRect.height;
    return y < b.y ? b.y : y;
}

// The step of a stepping operation: 0 asks for an eighth of the screen. Up and down repeat
// their step until the target passes the current offset, so there a step below 1 answers 0,
// which leaves the target alone; left and right take any step once.
int32_t GUIWidget::defaultStep(int32_t step, bool horizontal) const {
    if (!horizontal && step < 0) return 0;
    if (step != 0) return step;
    // A screen height under 8 gives 0 here, and the loops in scrollUp and scrollDown would never
    // end with a step of 0, hence the floor of 1.
    const int32_t eighth = (horizontal ? GUIEngine::getScreenWidth() : GUIEngine::getScreenHeight()) >> 3;
    return horizontal || eighth > 1 ? eighth : 1;
}

void GUIWidget::scrollBy(int32_t dx, int32_t dy) {
    // Counts from the target, not the position, so calls made while the scroll is still easing add
    // up.
    scrollTarget.x = clampScrollX(scrollTarget.x + dx);
    scrollTarget.y = clampScrollY(scrollTarget.y + dy);
}

void GUIWidget::scrollUp(int32_t step) {
    if (!(step = defaultStep(step, false))) return;
    // A pending downward scroll is walked back: position 100, target 130 and step 20 give 110,
    // then 90. Otherwise the step counts from the position, so repeated calls during the easing
    // don't pile up.
    if (scrollPos.y < scrollTarget.y) {
        while (scrollTarget.y > scrollPos.y) scrollTarget.y -= step;
    } else {
        scrollTarget.y = scrollPos.y - step;
    }
    scrollTarget.y = clampScrollY(scrollTarget.y);
}

void GUIWidget::scrollDown(int32_t step) {
    if (!(step = defaultStep(step, false))) return;
    if (scrollTarget.y < scrollPos.y) {
        while (scrollTarget.y < scrollPos.y) scrollTarget.y += step;
    } else {
        scrollTarget.y = scrollPos.y + step;
    }
    scrollTarget.y = clampScrollY(scrollTarget.y);
}

void GUIWidget::scrollLeft(int32_t step) {
    step = defaultStep(step, true);
    // Starts from the larger of the two: position 100, target 130 and step 20 give 110, so unlike
    // scrollUp this may leave the scroll still going right.
    scrollTarget.x = clampScrollX((scrollPos.x > scrollTarget.x ? scrollPos.x : scrollTarget.x) - step);
}

void GUIWidget::scrollRight(int32_t step) {
    step = defaultStep(step, true);
    scrollTarget.x = clampScrollX((scrollPos.x < scrollTarget.x ? scrollPos.x : scrollTarget.x) + step);
}

// These four methods use the stored bounds as they are and don't clamp; scrollStep later brings a
// target outside the range back.
void GUIWidget::scrollToLeft() { scrollTarget.x = scrollBounds.x; }
void GUIWidget::scrollToRight() { scrollTarget.x = scrollBounds.x + scrollBounds.width - contentRect.width; }
void GUIWidget::scrollToTop() { scrollTarget.y = scrollBounds.y; }
void GUIWidget::scrollToBottom() { scrollTarget.y = scrollBounds.y + scrollBounds.height - contentRect.height; }

namespace {
// One eased step of an offset towards its target: a short distance moves by an eighth of
// itself (at least a pixel), a long one jumps.
int32_t easedScroll(int32_t current, int32_t target, int32_t clampedTarget, int32_t extent) {
    const int32_t d = std::abs(clampedTarget - current);
    // The jump begins at three quarters of the view: with extent 100 a distance of 75 jumps, 74
    // moves 9 and 10 moves 1. It answers the raw target, which the caller has to clamp.
    if (d >= (extent >> 2) + (extent >> 1)) return target;
    const int32_t step = (d >> 3) > 1 ? d >> 3 : 1;
    return target > current ? current + step : current - step;
}
}  // namespace

void GUIWidget::scrollStep() {
    bool moved = false;
    if (scrollHorizontal && scrollPos.x != scrollTarget.x) {
        const int32_t x =
            clampScrollX(easedScroll(scrollPos.x, scrollTarget.x, clampScrollX(scrollTarget.x), contentRect.width));
        moved |= x != scrollPos.x;
        scrollPos.x = x;
    }
    if (scrollVertical && scrollPos.y != scrollTarget.y) {
        const int32_t y =
            clampScrollY(easedScroll(scrollPos.y, scrollTarget.y, clampScrollY(scrollTarget.y), contentRect.height));
        moved |= y != scrollPos.y;
        scrollPos.y = y;
    }
    if (!moved) {
        // At rest a target outside the range is pulled in. With target 500 and a limit of 300 the
        // position stops at 300 and the target then becomes 300, which ends the stepping.
        scrollTarget.y = clampScrollY(scrollTarget.y);
        scrollTarget.x = clampScrollX(scrollTarget.x);
        return;
    }
    fireEvent(GUI_SPOT_SCROLL, false, nullptr);
}

void GUIWidget::ensureChildVisible(const GUIWidgetPtr& child) {
    if (!child || child->parent.raw() != this) return;
    child->updateLayout(false);
    const GUIPoint p = child->positionInParent({0, 0}, true);
    const int32_t w = child->rect.width, h = child->rect.height;
    GUIRect v = contentRect;
    v.x += scrollPadding[0];
    v.y += scrollPadding[1];
    v.width -= scrollPadding[0] + scrollPadding[2];
    v.height -= scrollPadding[1] + scrollPadding[3];
    // A child wholly inside the padded view causes no scroll; one edge outside recentres both
    // axes.
    if (p.x >= v.x && p.y >= v.y && v.x + v.width >= p.x + w && v.y + v.height >= p.y + h) return;
    // p has the content origin added and the scroll offset taken off, and undoing both gives the
    // child's place in the content. With scrollPos.y 50, content y 10 and height 100, a child at
    // 130 of height 20 gives 50 + 10 + 130 - 10 - 50 = 130. The result isn't clamped here;
    // scrollStep does that.
    scrollTarget.y = scrollPos.y + (h >> 1) + p.y - contentRect.y - (contentRect.height >> 1);
    scrollTarget.x = scrollPos.x + (w >> 1) + p.x - contentRect.x - (contentRect.width >> 1);
}

void GUIWidget::setFocusedChild(const GUIWidgetPtr& child) {
    focusedChild = child;
    focusChangePending = false;
    ensureChildVisible(child);
}

void GUIWidget::restoreOnOpen() {
    const GUIWidgetPtr self(this);
    computeScrollBounds();
    selectSkins(false);
    updateLayout(false);
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    // The last focused child in list order is taken. This has to come before the offsets are set
    // below, as setFocusedChild may choose a new scroll target.
    for (int32_t i = list.size() - 1; i >= 0; --i) {
        GUIWidgetPtr child(childAt(list, i));
        if (!(child->state & GUI_STATE_FOCUSED)) continue;
        if (layer == GUILayer::GUI_LAYER_NORMAL) setState(GUI_STATE_FOCUSED, true);
        setFocusedChild(child);
        break;
    }
    if (scrollHorizontal) scrollPos.x = clampScrollX(scrollTarget.x);
    if (scrollVertical) scrollPos.y = clampScrollY(scrollTarget.y);
    scrollStep();
    fireEvent(GUI_SPOT_SCROLL, false, nullptr);
}

// ---- focus navigation ----

bool GUIWidget::isFocusCandidate(const GUIWidget& child) const {
    // tabOrder starts at -1, so a widget can't be reached by navigation until it is given another
    // value.
    return (child.state & GUI_STATE_VISIBLE) && ((child.state & GUI_STATE_ENABLED) || child.focusableWhenDisabled) &&
           child.tabOrder != -1;
}

void GUIWidget::focusChild(GUIWidget& child) {
    // Only asks for the state; focusedChild isn't written here, and a child of another layer is
    // left as it is.
    if (child.layer == GUILayer::GUI_LAYER_NORMAL) child.setState(GUI_STATE_FOCUSED, true);
}

void GUIWidget::focusFirst() {
    if (focusChangePending) return;
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    GUIWidgetPtr best;
    for (int32_t i = 0; i < list.size(); ++i) {
        GUIWidget* c = childAt(list, i);
        if (!isFocusCandidate(*c) || (best && c->tabOrder >= best->tabOrder)) continue;
        best = c;
        if (c->tabOrder == 0) break;
    }
    if (best) focusChild(*best);
}

void GUIWidget::focusLast() {
    if (focusChangePending) return;
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    GUIWidgetPtr best;
    for (int32_t i = 0; i < list.size(); ++i) {
        GUIWidget* c = childAt(list, i);
        if (isFocusCandidate(*c) && (!best || c->tabOrder > best->tabOrder)) best = c;
    }
    if (best) focusChild(*best);
}

// The nearest tab order after (forward) or before the focused child's; wraps around.
void GUIWidget::focusByTabOrder(bool forward) {
    // No new move starts while a focus change is pending; setFocusedChild clears the flag when it
    // stores the child.
    if (focusChangePending) return;
    if (!focusedChild) return forward ? focusFirst() : focusLast();
    const int32_t current = focusedChild->tabOrder;
    const int32_t adjacent = forward ? current + 1 : current - 1;
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    GUIWidgetPtr best;
    for (int32_t i = 0; i < list.size(); ++i) {
        GUIWidget* c = childAt(list, i);
        if (!isFocusCandidate(*c)) continue;
        const int32_t t = c->tabOrder;
        // The comparison is strict, so children that share a tab order aren't reached from each
        // other. With orders 1, 3, 3 and 7 and focus on a 3, forward picks 7; from 7 nothing is
        // left and focusFirst takes 1.
        if (forward ? t <= current : t >= current) continue;
        if (best && (forward ? t >= best->tabOrder : t <= best->tabOrder)) continue;
        best = c;
        if (t == adjacent) break;
    }
    if (best) focusChild(*best);
    else if (forward) focusFirst();
    else focusLast();
}

void GUIWidget::focusNext() { focusByTabOrder(true); }
void GUIWidget::focusPrevious() { focusByTabOrder(false); }

// Keeps the nearest candidate in the direction and a wrap-around one on the other side;
// both prefer the larger coordinate when moving towards less (up, left), else the smaller,
// with the distance across the axis as the second measure.
void GUIWidget::focusByDirection(bool vertical, bool towardsLess) {
    if (focusChangePending) return;
    if (!focusedChild) return towardsLess ? focusFirst() : focusLast();
    const GUIWidgetPtr current = focusedChild;
    current->updateLayout(false);
    const GUIRect f = current->rect;
    auto along = [vertical](const GUIRect& r) { return vertical ? r.y : r.x; };
    auto across = [vertical, &f](const GUIRect& r) { return std::abs(vertical ? f.x - r.x : f.y - r.y); };
    GUIWidgetPtr kept[2];  // ahead, behind
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    for (int32_t i = 0; i < list.size(); ++i) {
        GUIWidgetPtr c(childAt(list, i));
        if (!isFocusCandidate(*c)) continue;
        c->updateLayout(false);
        const GUIRect r = c->rect;
        // This also leaves out the focused child itself.
        if (along(r) == along(f)) continue;
        GUIWidgetPtr& k = kept[(along(r) < along(f)) == towardsLess ? 0 : 1];
        if (!k) {
            // Only the first candidate of a slot must overlap the focused child across the axis; a
            // later one must be no worse on both measures.
            if (vertical ? GUIEngine::overlapsHorizontally(f, r) : GUIEngine::overlapsVertically(f, r)) k = c;
            continue;
        }
        // Moving up from y 50 with candidates at 10, 30, 90 and 120 in one column, 30 replaces 10
        // ahead and 120 replaces 90 behind. Focus goes to 30; without the first two it wraps to
        // the far end, 120.
        const bool nearer = towardsLess ? along(r) >= along(k->rect) : along(r) <= along(k->rect);
        if (nearer && across(r) <= across(k->rect)) k = c;
    }
    if (GUIWidgetPtr target = kept[0] ? kept[0] : kept[1]) focusChild(*target);
    else if (towardsLess) focusFirst();
    else focusLast();
}

void GUIWidget::focusUp() { focusByDirection(true, true); }
void GUIWidget::focusDown() { focusByDirection(true, false); }
void GUIWidget::focusLeft() { focusByDirection(false, true); }
void GUIWidget::focusRight() { focusByDirection(false, false); }

}  // namespace qmt::guilib
