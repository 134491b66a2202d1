/*
 * Maps a 16-bit value in a range to a marker position and back. GetFraction turns the value into
 * 4096ths and GetGeometry turns those into places for the drawables; DragTo goes the other way,
 * from a pointer position through SetFraction to SetValue. SetValue is where keys and drags meet:
 * it clamps, stores and, while active, moves the drawables and reports. A drag starts and ends in
 * HandleClick, and EndDrag also runs on deactivation and destruction so that the controller drops
 * its handler.
 */
#include "engine/ui/widget/ui_slider.h"

#include <algorithm>

#include "engine/ui/anim/ui_anim_value.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {
// n * 4096 / length, exact for lengths that are whole 4096ths.
int32_t FractionOf(int32_t n, int32_t length) {
    // length must not be 0; both callers return before that. 50 of 200 gives 204800 / 200 = 1024.
    // The product takes 64 bits because an n from 524288 up would pass int32.
    return length % 4096 == 0 ? n / (length / 4096) : int32_t(int64_t(n) * 4096 / length);
}
}  // namespace

CZuUISlider::~CZuUISlider() {
    EndDrag();
    DeleteDrawables();
}

void CZuUISlider::DeleteDrawables() {
    for (IZuUIDrawable** d : {&focus, &background, &marker, &bar}) ZuUIDeleteDrawable(d);
}

void CZuUISlider::EndDrag() {
    if (!dragging) return;
    dragging = false;
    if (CZuUIController* c = CZuUIController::Get()) c->RemoveEventHandler(this);
}

bool CZuUISlider::IsEnabled() const { return ZuUIIsEnabled(this); }

bool CZuUISlider::IsFocusable() const { return IsEnabled(); }

CZuUISlider::Geometry CZuUISlider::GetGeometry() {
    CZuVec2 size = GetSize();
    CZuVec2 s = MarkerSize();
    CZuSVec2 m = ZuUIGetMargin(this);
    bool overlaps = ZuUIReadOwn(this, "markerOverlaps", true);
    int32_t f = GetFraction();
    Geometry g;
    g.markerSize = s;
    // For a slider 232 wide with an overlapping marker 32 wide, no margin and fraction 2048, the
    // marker stands at 100 and the bar runs from 16 to 116, the marker's centre.
    g.markerPos = {f * (size.x - s.x) >> 12, (size.y - s.y) >> 1};
    int32_t w = size.x - 2 * m.x - (overlaps ? s.x : 0);
    g.barSize = {w * f >> 12, size.y - 2 * m.y};
    g.barPos = {m.x + (overlaps ? s.x >> 1 : 0), (size.y - g.barSize.y) >> 1};
    g.backgroundSize = {size.x - (overlaps ? s.x : 0), size.y};
    g.backgroundPos = {overlaps ? s.x >> 1 : 0, 0};
    return g;
}

CZuVec2 CZuUISlider::MarkerSize() { return ZuUIReadOwn(this, "markerSize", CZuVec2{32, 32}); }

// The focus visual rides on the marker.
void CZuUISlider::PlaceMarker(CZuVec2 pos) {
    if (marker) marker->SetPos(pos);
    if (focus) focus->SetPos(pos);
}

void CZuUISlider::CreateDrawables() {
    Geometry g = GetGeometry();
    ZuUIReplaceStyleDrawable(&marker, this, "marker", g.markerSize, "image", false);
    ZuUIReplaceStyleDrawable(&bar, this, "bar", g.barSize);
    ZuUIReplaceStyleDrawable(&background, this, "background", g.backgroundSize);
    ZuUIReplaceStyleDrawable(&focus, this, "focus", g.markerSize);
    // The calls above give the new drawables their sizes; their positions come from here.
    OnSizeChanged();
}

void CZuUISlider::OnSizeChanged() {
    Geometry g = GetGeometry();
    ZuUIPlaceDrawable(marker, g.markerPos, g.markerSize);
    ZuUIPlaceDrawable(bar, g.barPos, g.barSize);
    ZuUIPlaceDrawable(background, g.backgroundPos, g.backgroundSize);
    ZuUIPlaceDrawable(focus, g.markerPos, g.markerSize);
}

void CZuUISlider::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on) {
        CreateDrawables();
        return;
    }
    DeleteDrawables();
    EndDrag();
}

bool CZuUISlider::FilterEvent(CZuEvent* event) {
    if (dragging) return HandleEvent(static_cast<void*>(event));
    return CZuUIElement::FilterEvent(event);
}

void CZuUISlider::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    bool resized = ZuUIAnimatedChange<CZuVec2>(context, "markerSize");
    // With |= the margin is asked about even when markerSize has changed; || would skip the second
    // call.
    resized |= ZuUIAnimatedChange<CZuSVec2>(context, "margin");
    if (resized) OnSizeChanged();
    ZuUIAnimateAsStyle(marker, context, "marker");
    ZuUIAnimateAsStyle(bar, context, "bar");
    ZuUIAnimateAsStyle(background, context, "background");
    ZuUIAnimateAsStyle(focus, context, "focus");
}

void CZuUISlider::AcceptContents(CZuUIElementVisitor* visitor) {
    if (bar) visitor->VisitContents(this, bar);
}

bool CZuUISlider::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyLeft && event->key != kZuUIKeyRight) return CZuUIElement::HandleKey(event);
    // The release of the key is consumed as well, but just the press steps.
    if (event->pressed) event->key == kZuUIKeyLeft ? StepDown() : StepUp();
    return true;
}

bool CZuUISlider::HandleClick(CZuUIEventClick* event) {
    bool consumed = CZuUIElement::HandleClick(event);
    if (!marker) return consumed;
    // A second press during a drag, or a release without one, is consumed with no effect.
    if (event->pressed == dragging) return true;
    CZuUIController* c = CZuUIController::Get();
    if (event->pressed) {
        dragging = true;
        CZuVec2 at = marker->GetPos();
        // A marker at 100 gripped at 110 gives -10, so a pointer at 150 puts it at 140 and the
        // marker does not jump when it is grabbed.
        grabOffset = {at.x - event->position.x, at.y - event->position.y};
        if (c) c->AddEventHandler(this);
        return true;
    }
    // The drag ends before the last value is set, so a listener of that change finds dragging
    // false.
    EndDrag();
    DragTo(event->position);
    // On release the marker settles on the place of the stored value instead of staying where the
    // pointer left it.
    PlaceMarker(GetGeometry().markerPos);
    return true;
}

bool CZuUISlider::HandlePointerMove(CZuUIEventPointerMove* event) {
    if (!dragging || !marker) return false;
    // SetValue, called inside DragTo, may put the marker at the place of the value; this moves it
    // back to the pointer, so that it glides between steps.
    PlaceMarker(DragTo(event->position));
    return true;
}

CZuVec2 CZuUISlider::DragTo(CZuVec2 p) {
    CZuVec2 s = MarkerSize();
    int32_t start = 0, end = GetSize().x - s.x, length = end - start;
    int32_t x = p.x + grabOffset.x;
    if (x < start) x = start;
    if (x >= end) x = end;
    CZuVec2 out{x, marker ? marker->GetPos().y : 0};
    // A slider no wider than its marker has no track to measure along, so the value stays as it
    // is.
    if (length <= 0) return out;
    int16_t min, max;
    GetRange(&min, &max);
    // Half a step, so that truncating the value lands on the nearest step.
    int32_t half = max != min ? 2048 / (max - min) : 0;
    // On a track of 400 with range 0 to 100, x 199 gives 2037; plus a half step of 20 that is
    // 2057, which SetFraction turns into 50, where 2037 would give 49.
    SetFraction(FractionOf(x - start, length) + half);
    return out;
}

void CZuUISlider::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    CreateDrawables();
}

void CZuUISlider::RenderContents(ZuUIRenderContext* context) {
    if (!IsEnabled()) ZuUIModulateDisabled(this, context);
    ZuUIRenderDrawable(background, context);
    ZuUIRenderDrawable(bar, context);
    ZuUIRenderDrawable(marker, context);
    ZuUIRenderFocus(focus, this, context);
}

// The hit area is the marker alone, not the track, and a disabled slider has none.
bool CZuUISlider::ContainsPoint(CZuVec2 point) const { return IsEnabled() && marker && marker->ContainsPoint(point); }

void CZuUISlider::GetDrawBounds(CZuUIRect* out) const {
    IZuUIDrawable* parts[] = {marker, bar, background};
    *out = ZuUIJoinDrawableRects(parts, 3);
}

void CZuUISlider::MeasureContent(CZuVec2* out, CZuVec2 available) {
    *out = {available.x, MarkerSize().y};
}

void CZuUISlider::GetRange(int16_t* min, int16_t* max) {
    *min = ZuUIReadOwn(this, "sliderMin", int16_t(0));
    *max = ZuUIReadOwn(this, "sliderMax", int16_t(100));
}

int16_t CZuUISlider::GetValue() {
    int16_t v = 0;
    if (GetProperty("sliderValue", &v, false)) return v;
    return ZuUIReadOwn(this, "sliderMin", int16_t(0));
}

int16_t CZuUISlider::GetFraction() {
    int16_t min, max;
    GetRange(&min, &max);
    int16_t range = int16_t(max - min);
    // An empty or inverted range answers 0, which also keeps FractionOf from dividing by 0.
    if (range <= 0) return 0;
    return int16_t(FractionOf(GetValue() - min, range));
}

void CZuUISlider::SetValue(int16_t v) {
    int16_t min, max;
    GetRange(&min, &max);
    // The maximum wins: in an inverted range, with min above max, the value becomes max.
    if (std::max(v, min) >= max)
        v = max;
    else if (v < min)
        v = min;
    // Read before the write, to tell a real change from a repeated value. An unset value reads as
    // the minimum, so storing the minimum first reports nothing.
    int16_t was = GetValue();
    Properties().SetPropertyInt16("sliderValue", v);
    if (was == v || !IsActive()) return;
    Geometry g = GetGeometry();
    // The drawables move before the signal and the event go out, so listeners meet a slider that
    // already shows v.
    PlaceMarker(g.markerPos);
    if (bar) bar->SetSize(g.barSize);
    EmitSignal("OnSliderChanged", static_cast<CZuUIElement*>(this), v);
    CZuUIEventSlider event(this, v);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUISlider::SetFraction(int32_t f) {
    if (f < 0) f = 0;
    // The top must be a full 4096 to reach the maximum: with range 0 to 100, 4095 would come out
    // as 99. The half step DragTo adds can also pass 4096 and is cut here.
    if (f > 4095) f = 4096;
    int16_t min, max;
    GetRange(&min, &max);
    SetValue(int16_t(min + (f * int16_t(max - min) >> 12)));
}

void CZuUISlider::StepDown() { SetValue(int16_t(GetValue() - ZuUIReadOwn(this, "sliderStep", int16_t(1)))); }
void CZuUISlider::StepUp() { SetValue(int16_t(GetValue() + ZuUIReadOwn(this, "sliderStep", int16_t(1)))); }

}  // namespace zu
