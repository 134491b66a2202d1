// The slider's value rules, handlers and drawing.
#include "sdk/guilib/gui_slider.h"

#include <algorithm>
#include <limits>

#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

using namespace GUISliderSkinPart;

namespace {
// Null for a missing action or a source that is not a slider; the handlers then do nothing.
GUISlider* sliderSource(const GUIActionPtr& action) {
    return action ? dynamic_cast<GUISlider*>(action->source.raw()) : nullptr;
}
}  // namespace

// The handlers are passed as plain callbacks without a slider of their own and find it again
// through the action's source.
GUISlider::GUISlider(int32_t sliderId) : GUIWidget() {
    id = sliderId;
    touchWhenDrag = true;
    const lang::DObjectPtr self(this);
    createAction(GUISpotEvent::GUI_SPOT_KEY_LEFT, 0, 0, self, onKeyLeft);
    createAction(GUISpotEvent::GUI_SPOT_KEY_RIGHT, 0, 0, self, onKeyRight);
    createAction(GUISpotEvent::GUI_SPOT_CLICK, 0, 0, self, onPointerAction);
    createAction(GUISpotEvent::GUI_SPOT_TOUCHING, 0, 0, self, onPointerAction);
}

// Does nothing while the slider is disabled. A positive v between two steps moves up to the next
// multiple, then the bounds apply: with step 5, 7 has remainder 2 and becomes 10, and with a
// maximum of 8 it ends at 8. A bound can thus be reached even if it is no multiple of the step.
void GUISlider::setValue(int32_t v, bool notify) {
    if (!isInState(GUIStateFlags::GUI_STATE_ENABLED)) return;
    const int32_t old = value;
    // A step of 0 (a layout file may give one) would divide by zero.
    const int32_t unit = step != 0 ? step : 1;
    // Held in 64 bits because adding a step to a value near the int32_t limit would overflow; the
    // clamp brings it back in range before the cast.
    int64_t wanted = v;
    if (const int32_t r = v % unit; r != 0) wanted = int64_t(v) + unit - r;
    // std::clamp needs its lower bound not to exceed the upper one. The inner max ensures that
    // even if the bounds are crossed, and the minimum then wins.
    wanted = std::clamp<int64_t>(wanted, minimum, std::max(minimum, maximum));
    // Stored before the event is fired, so a listener that reads the slider sees the new value.
    value = int32_t(wanted);
    if (value != old && notify)
        fireEvent(GUISpotEvent::GUI_SPOT_SLIDER_VALUE_CHANGED, false,
                  lang::DObjectPtr(new SActivationValueChanged(value)));
}

// A minimum above the maximum is ignored. Raising the value goes through setValue and so follows
// the step: a minimum of 3 with step 5 and enough room moves a value of 0 to 5.
void GUISlider::setMinimum(int32_t m) {
    if (m > maximum) return;
    minimum = m;
    if (value < m) setValue(m, true);
}

void GUISlider::setMaximum(int32_t m) {
    if (m < minimum) return;
    maximum = m;
    if (m < value) setValue(m, true);
}

// The track is the marker area of the background skin, or r itself if there is no usable marker. r
// is returned unconverted whatever toScreen says, so the caller must pass it in the coordinates it
// wants back: widget ones from onPointer, screen ones from the drawing methods.
GUIRect GUISlider::getTrackRect(const GUIRect& r, bool toScreen) {
    const GUIAnimationPtr background = getSkin(GUISkinPart::GUI_ANIM_BACKGROUND);
    if (!background) return r;
    const GUIRect marker = background->getMarkerRect();
    if (marker.width <= 0 || marker.height <= 0) return r;
    const GUIRect track = contentToWidget(marker, true);
    return toScreen ? localToScreen(track) : track;
}

bool GUISlider::onKeyLeft(const GUIActionPtr& action) {
    if (GUISlider* s = sliderSource(action)) s->setValue(s->value - s->step, true);
    return false;
}

bool GUISlider::onKeyRight(const GUIActionPtr& action) {
    if (GUISlider* s = sliderSource(action)) s->setValue(s->value + s->step, true);
    return false;
}

bool GUISlider::onPointerAction(const GUIActionPtr& action) {
    GUISlider* s = sliderSource(action);
    if (s && (action->eventId == GUISpotEvent::GUI_SPOT_CLICK || action->eventId == GUISpotEvent::GUI_SPOT_TOUCHING))
        s->onPointer(action);
    return false;
}

void GUISlider::onPointer(const GUIActionPtr& action) {
    // The class name is checked before the static_cast, since other events carry other activation
    // objects. Without click data there is no position and the call ends.
    const auto* click = action->activation && action->activation->instanceOf(u"GUIWidget::SActivationClick")
                            ? static_cast<const SActivationClick*>(action->activation.raw())
                            : nullptr;
    if (!click) return;
    const int32_t px = click->x, py = click->y;
    const GUIRect t = getTrackRect(contentRect, false);
    const bool inside = t.x <= px && px <= t.x + t.width && t.y <= py && py <= t.y + t.height;
    // Maps the position to a value. With bounds 0 and 10 and a track 100 wide, offset 50 gives 50
    // * 11 / 100 = 5. The far edge counts as inside, so offset 100 gives 11, which setValue clamps
    // to 10.
    if (action->eventId == GUISpotEvent::GUI_SPOT_TOUCHING && inside) {
        // An empty track has no positions to map.
        if (t.width > 0)
            setValue(saturatedInt((int64_t(px) - t.x) * (int64_t(maximum) - minimum + 1) / t.width), true);
        return;
    }
    // Clicks need the focus and act only beside the track, one step down on its left and
    // increment() on its right. A click between the two ends changes nothing here.
    if (action->eventId != GUISpotEvent::GUI_SPOT_CLICK || !isInState(GUIStateFlags::GUI_STATE_FOCUSED)) return;
    if (px < t.x) setValue(value - step, true);
    else if (px > t.x + t.width) increment();
}

int32_t GUISlider::filledWidth(const GUIRect& track) const {
    // Equal bounds: the value bar stays empty and the pictures stand at the track's start.
    if (maximum == minimum) return 0;
    // With bounds 0 and 10, a value of 5 on a track 200 wide gives 100. The product is formed in
    // 64 bits to avoid overflow.
    return saturatedInt(int64_t(value) * track.width / (int64_t(maximum) - minimum));
}

// Centres the picture on the end of the filled part, and vertically on the track. With the track
// at 10, 100 filled and a picture 20 wide, it starts at 10 + 100 - 10 = 100. frameSize selects
// which of the skin's two sizes is used for centring.
void GUISlider::drawAtValue(const DGraphicsPtr& g, int32_t part, bool frameSize, const GUIRect& screenArea) {
    const GUIAnimationPtr skin = getSkin(part);
    if (!skin) return;
    const GUIRect t = getTrackRect(screenArea, true);
    const GUIPoint size = frameSize ? skin->getFrameSize() : skin->getSize();
    skin->draw(g, t.x + filledWidth(t) - (size.x >> 1), t.y + ((t.height - size.y) >> 1), false, 0, 0);
}

void GUISlider::drawBackground(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    GUIWidget::drawBackground(g, x, y, width, height);
    if (const GUIAnimationPtr bar = getSkin(GUI_ANIM_SLIDER_VALUE_BAR)) {
        const GUIRect t = getTrackRect({x, y, width, height}, true);
        const int32_t filled = filledWidth(t);
        if (filled > 0) {
            // The clip belongs to the shared graphics object, so it is saved, narrowed to the
            // filled part while the bar is painted, and put back before the marker is drawn.
            const GUIRect saved = GUIEngine::getClip(g);
            GUIEngine::clipRect(g, {t.x, t.y, filled, t.height});
            bar->fill(g, t.x, t.y, filled, t.height);
            GUIEngine::setClip(g, saved);
        }
    }
    drawAtValue(g, GUI_ANIM_SLIDER_MARKER, true, {x, y, width, height});
}

// The dragger is drawn after the base frame and so lies over it, while the marker belongs to the
// background pass.
void GUISlider::drawFrame(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    GUIWidget::drawFrame(g, x, y, width, height);
    drawAtValue(g, GUI_ANIM_SLIDER_DRAGGER, false, {x, y, width, height});
}

void GUISlider::drawLabel(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    GUIWidget::drawLabel(g, x, y, width, height);
}

}  // namespace qmt::guilib
